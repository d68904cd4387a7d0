/*
 * Turns the emulated screens into PNG files. The text screen and framebuffer writers render to
 * packed 0x00RRGGBB pixels and hand them to WriteRgbPng, which repacks them and calls libpng's
 * simplified API.
 */
#include "support/snapshot.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "pc/render.h"

namespace vrz {

bool WriteRgbPng(const uint32_t* pixels, int width, int height, const std::string& path) {
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  // Each pixel becomes three bytes in red, green, blue order, and the casts drop the higher bits:
  // 0x00AA5500 is stored as AA, 55, 00.
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  // libpng requires the structure zeroed and its version set before the write; the row stride of 0
  // passed below means packed rows.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return written;
}

bool WriteTextScreenPng(const TextScreen& screen, const std::string& path) {
  const std::vector<uint32_t> image = RenderTextScreen(screen, true, false);
  return WriteRgbPng(image.data(), kTextScreenWidth, kTextScreenHeight, path);
}

bool WriteFramebufferPng(const Framebuffer& framebuffer, const std::string& path) {
  const std::vector<uint32_t> image = RenderFramebuffer(framebuffer);
  return WriteRgbPng(image.data(), Framebuffer::kWidth, Framebuffer::kHeight, path);
}

}  // namespace vrz
