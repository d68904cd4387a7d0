#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vrz::courbe {

// An indexed-colour PNG of our own making, the same bytes on every
// platform: 4 bits a pixel for at most 16 colours, 8 for up to 256,
// compressed by a small deflate (LZ77 matches, the fixed Huffman codes), no
// library needed.
// `indices` holds width x height palette numbers, row by row; `palette`
// one 0xRRGGBB a colour. Empty if the picture does not fit the format.
std::string IndexedPng(int width, int height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& palette);

// The zlib stream of `bytes` (a deflate with its header and Adler-32).
std::string ZlibCompress(const std::string& bytes);

}  // namespace vrz::courbe
