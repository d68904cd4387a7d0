#pragma once

#include <cstdint>

namespace vrz {

// The code page 437 glyphs: one byte a row, bit 7 the leftmost pixel.
// 8 x 8 for the graph surface's text, 8 x 16 for text cells.
const uint8_t* Glyph8x8(uint8_t character);
const uint8_t* Glyph8x16(uint8_t character);

}  // namespace vrz
