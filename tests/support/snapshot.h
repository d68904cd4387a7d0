#pragma once

#include <cstdint>
#include <string>

#include "pc/video.h"

namespace vrz {

// PNG pictures of the screens, for looking at what a test produced. The text
// screen is drawn with blinking cells shown and no cursor. False when the
// file could not be written.
bool WriteTextScreenPng(const TextScreen& screen, const std::string& path);
bool WriteFramebufferPng(const Framebuffer& framebuffer, const std::string& path);

// Any 0x00RRGGBB image with rows packed.
bool WriteRgbPng(const uint32_t* pixels, int width, int height, const std::string& path);

}  // namespace vrz
