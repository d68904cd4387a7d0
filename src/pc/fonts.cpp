#include "pc/fonts.h"

namespace vrz {

namespace {

// Generated from free bitmap fonts by tools/fonts/convert.py; sources and
// licences in src/pc/fonts/README.md.
constexpr uint8_t kGlyphs8x8[256][8] = {
#include "pc/fonts/font8x8.inc"
};

constexpr uint8_t kGlyphs8x16[256][16] = {
#include "pc/fonts/font8x16.inc"
};

}  // namespace

const uint8_t* Glyph8x8(uint8_t character) { return kGlyphs8x8[character]; }
const uint8_t* Glyph8x16(uint8_t character) { return kGlyphs8x16[character]; }

}  // namespace vrz
