#include "platform/fonts.h"

#include <array>

namespace vrz {

// Stand-in glyphs until the real font tables land: a hollow box for every
// character but the blank.
namespace {
struct Tables {
  std::array<std::array<uint8_t, 8>, 256> small{};
  std::array<std::array<uint8_t, 16>, 256> large{};
  Tables() {
    for (int c = 0; c < 256; ++c) {
      if (c == 0 || c == 32 || c == 255) continue;
      small[c] = {0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};
      for (int r = 2; r < 14; ++r) large[c][r] = 0x42;
      large[c][2] = large[c][13] = 0x7E;
    }
  }
};
const Tables& Get() {
  static const Tables tables;
  return tables;
}
}  // namespace

const uint8_t* Glyph8x8(uint8_t character) { return Get().small[character].data(); }
const uint8_t* Glyph8x16(uint8_t character) { return Get().large[character].data(); }

}  // namespace vrz
