#include "pc/graph_surface.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "pc/fonts.h"
#include "pc/program_end.h"

namespace vrz {

GraphSurface::GraphSurface(Video& video, FrontEnd& frontEnd, ShowFailureLine showFailureLine)
    : video_(video), frontEnd_(frontEnd), showFailureLine_(std::move(showFailureLine)) {}

int GraphSurface::RegisterDisplayDriver() { return open_ ? -1 : 0; }

void GraphSurface::OpenSurface() {
  if (open_) return;
  if (!frontEnd_.OpenGraphics()) {
    failed_ = true;  // said nothing now: the next operation reports it
    return;
  }
  failed_ = false;
  open_ = true;
  video_.graph.pixels.fill(0);
  video_.MarkGraph(0, 0, Framebuffer::kWidth, Framebuffer::kHeight);
  video_.graphicsMode = true;
  colour_ = 15;
  textSize_ = 1;
  ++video_.version;
  frontEnd_.ScreenChanged();
}

void GraphSurface::RequireOpen() {
  if (open_) return;
  showFailureLine_("Graphics error: graphics not initialized");
  frontEnd_.Flush();
  throw ProgramEnd{1};
}

void GraphSurface::CloseSurface() {
  RequireOpen();
  open_ = false;
  video_.graphicsMode = false;
  for (TextCell& cell : video_.text.cells) cell = TextCell{' ', 0x07};
  video_.text.cursorColumn = 1;
  video_.text.cursorRow = 1;
  frontEnd_.CloseGraphics();
  ++video_.version;
  frontEnd_.ScreenChanged();
}

void GraphSurface::UseColour(int colour) {
  RequireOpen();
  colour_ = static_cast<uint8_t>(colour & 0x0F);
}

void GraphSurface::UseTextSize(int size) {
  RequireOpen();
  textSize_ = size < 1 ? 1 : size;
}

void GraphSurface::PutPixel(int x, int y) {
  if (x < 0 || y < 0 || x >= Framebuffer::kWidth || y >= Framebuffer::kHeight) return;
  video_.graph.At(x, y) = colour_;
}

void GraphSurface::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  RequireOpen();
  // Bresenham over the whole 16-bit line; points off the screen are skipped.
  // Clip the straight cases first so the common lines cost only what shows.
  int ax = x1, ay = y1, bx = x2, by = y2;
  video_.MarkGraph(std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + 1, std::max(ay, by) + 1);
  if (ay == by) {
    if (ay >= 0 && ay < Framebuffer::kHeight) {
      int from = std::max(std::min(ax, bx), 0), to = std::min(std::max(ax, bx), Framebuffer::kWidth - 1);
      for (int x = from; x <= to; ++x) video_.graph.At(x, ay) = colour_;
    }
  } else if (ax == bx) {
    if (ax >= 0 && ax < Framebuffer::kWidth) {
      int from = std::max(std::min(ay, by), 0), to = std::min(std::max(ay, by), Framebuffer::kHeight - 1);
      for (int y = from; y <= to; ++y) video_.graph.At(ax, y) = colour_;
    }
  } else {
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int error = dx + dy;
    for (;;) {
      PutPixel(ax, ay);
      if (ax == bx && ay == by) break;
      const int twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        ax += sx;
      }
      if (twice <= dx) {
        error += dx;
        ay += sy;
      }
    }
  }
  ++video_.version;
  frontEnd_.ScreenChanged();
}

void GraphSurface::DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  DrawLine(x1, y1, x2, y1);
  DrawLine(x2, y1, x2, y2);
  DrawLine(x2, y2, x1, y2);
  DrawLine(x1, y2, x1, y1);
}

namespace {

// Sets `count` pixels from `line` to `colour`; whether any was another colour.
bool Fill(uint8_t* line, size_t count, uint8_t colour) {
  bool changed = false;
  for (size_t i = 0; i < count; ++i) changed |= line[i] != colour;
  if (changed) std::memset(line, colour, count);
  return changed;
}

// For each pattern of `bitsPerWord` glyph bits (the leftmost first), the
// eight pixels they cover at `size` pixels a bit: 0xFF where a bit is set,
// in the order the pixels lie in memory (a little-endian word).
template <int bitsPerWord, int size>
constexpr std::array<uint64_t, 1 << bitsPerWord> PixelMasks() {
  std::array<uint64_t, 1 << bitsPerWord> masks{};
  for (unsigned bits = 0; bits < masks.size(); ++bits) {
    for (int pixel = 0; pixel < 8; ++pixel) {
      if ((bits & (1u << (bitsPerWord - 1 - pixel / size))) != 0) {
        masks[bits] |= uint64_t{0xFF} << (8 * pixel);
      }
    }
  }
  return masks;
}
constexpr auto kByteMasks = PixelMasks<8, 1>();    // a glyph row at size 1
constexpr auto kNibbleMasks = PixelMasks<4, 2>();  // half a glyph row at size 2

// Sets the pixels of `mask` in the eight at `at` to `fill` (the colour in
// each byte); whether any of them changed.
bool PutMasked(uint8_t* at, uint64_t mask, uint64_t fill) {
  uint64_t pixels;
  std::memcpy(&pixels, at, sizeof pixels);
  const uint64_t drawn = (pixels & ~mask) | (fill & mask);
  std::memcpy(at, &drawn, sizeof drawn);
  return drawn != pixels;
}

}  // namespace

void GraphSurface::DrawText(int16_t x, int16_t y, std::string_view text) {
  RequireOpen();
  const int size = textSize_;
  const int cell = 8 * size;
  const uint64_t fill = uint64_t{colour_} * 0x0101010101010101u;
  // The sizes the program uses are drawn eight pixels at a time.
  const bool wordWise = std::endian::native == std::endian::little && (size == 1 || size == 2);
  long left = x;
  for (unsigned char c : text) {
    const long top = y;
    // A character that does not fit entirely on the screen is not drawn.
    if (left >= 0 && top >= 0 && left + cell <= Framebuffer::kWidth &&
        top + cell <= Framebuffer::kHeight) {
      // Each set bit is a size x size square of the colour; the other pixels
      // stay. Only a cell whose pixels changed is marked: the live reading's
      // caption, drawn again at every reading, costs the front end nothing.
      const uint8_t* glyph = Glyph8x8(c);
      bool changed = false;
      for (int row = 0; row < 8; ++row) {
        const unsigned bits = glyph[row];
        if (bits == 0) continue;
        uint8_t* line = &video_.graph.At(static_cast<int>(left), static_cast<int>(top) + row * size);
        if (wordWise) {
          for (int sy = 0; sy < size; ++sy, line += Framebuffer::kWidth) {
            if (size == 1) {
              changed |= PutMasked(line, kByteMasks[bits], fill);
            } else {
              changed |= PutMasked(line, kNibbleMasks[bits >> 4], fill);
              changed |= PutMasked(line + 8, kNibbleMasks[bits & 0x0F], fill);
            }
          }
          continue;
        }
        // Other sizes: each run of set bits as one stretch a pixel row.
        for (int bit = 0; bit < 8;) {
          if ((bits & (0x80u >> bit)) == 0) {
            ++bit;
            continue;
          }
          int end = bit + 1;
          while (end < 8 && (bits & (0x80u >> end)) != 0) ++end;
          for (int sy = 0; sy < size; ++sy) {
            changed |= Fill(line + sy * Framebuffer::kWidth + bit * size,
                            static_cast<size_t>((end - bit) * size), colour_);
          }
          bit = end;
        }
      }
      if (changed) {
        video_.MarkGraph(static_cast<int>(left), static_cast<int>(top),
                         static_cast<int>(left) + cell, static_cast<int>(top) + cell);
      }
    }
    left += cell;
  }
  ++video_.version;
  frontEnd_.ScreenChanged();
}

void GraphSurface::EchoCell(int column, int row, uint8_t character, uint8_t colour) {
  if (!open_) return;
  const int left = 8 * (column - 1), top = 16 * (row - 1);
  if (left < 0 || top < 0 || left + 8 > Framebuffer::kWidth || top + 16 > Framebuffer::kHeight) return;
  video_.MarkGraph(left, top, left + 8, top + 16);
  const uint8_t* glyph = Glyph8x16(character);
  for (int r = 0; r < 16; ++r) {
    for (int bit = 0; bit < 8; ++bit) {
      video_.graph.At(left + bit, top + r) = (glyph[r] & (0x80 >> bit)) ? (colour & 0x0F) : 0;
    }
  }
  ++video_.version;
  frontEnd_.ScreenChanged();
}

}  // namespace vrz
