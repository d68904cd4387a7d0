#pragma once

#include <cstdint>
#include <vector>

#include "pc/video.h"

namespace vrz {

// The models turned into 0x00RRGGBB pixels with the VGA palette, ready for a
// 32-bit XRGB8888 picture. `out` points at the
// top-left pixel; `pitchPixels` is the distance between rows, in pixels.

// The text screen in the 8 x 16 font: 640 x 400 pixels.
inline constexpr int kTextScreenWidth = TextScreen::kColumns * 8;
inline constexpr int kTextScreenHeight = TextScreen::kRows * 16;

// The palette colour as 0x00RRGGBB (only the low 4 bits of `colour` count).
uint32_t PaletteRgb(uint8_t colour);

// Foreground is attribute bits 0-3, background bits 4-6. While `blinkVisible`
// is false a cell with bit 7 set shows only its background. When
// `cursorVisible`, the cursor cell's two bottom rows are painted in that
// cell's foreground colour; the caller blinks the cursor by alternating it.
// A cursor off the screen shows nowhere.
void RenderTextScreen(const TextScreen& screen, bool blinkVisible, bool cursorVisible,
                      uint32_t* out, int pitchPixels);

// One text cell, for front ends that redraw only what changed.
void RenderTextCell(const TextScreen& screen, int column, int row, bool blinkVisible,
                    bool cursorVisible, uint32_t* out, int pitchPixels);

// The 640 x 480 framebuffer.
void RenderFramebuffer(const Framebuffer& framebuffer, uint32_t* out, int pitchPixels);

// Whole images in fresh buffers, rows packed.
std::vector<uint32_t> RenderTextScreen(const TextScreen& screen, bool blinkVisible,
                                       bool cursorVisible);
std::vector<uint32_t> RenderFramebuffer(const Framebuffer& framebuffer);

}  // namespace vrz
