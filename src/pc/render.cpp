/*
 * Paints the text screen or the graph framebuffer into a buffer of the caller's, through one table
 * of 16 colours built at compile time. Text goes cell by cell: the public functions work out where
 * a cell begins, PaintCell settles its colours, blinking and cursor, and PaintRow writes eight
 * pixels at a time. A full redraw and the redraw of one cell share PaintCell, so their pixels
 * agree. The models are only read, and the caller supplies the blink phases.
 */
#include "pc/render.h"

#include <array>
#include <cstddef>

#include "pc/fonts.h"
#include "pc/palette.h"

namespace vrz {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kCursorRows = 2;

// Packs each colour with red on top: r 0xAA, g 0x55, b 0x00 becomes 0x00AA5500.
constexpr std::array<uint32_t, 16> MakePaletteTable() {
  std::array<uint32_t, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<uint32_t>(kPalette[i].r) << 16 |
               static_cast<uint32_t>(kPalette[i].g) << 8 | kPalette[i].b;
  }
  return table;
}
constexpr std::array<uint32_t, 16> kPaletteRgb = MakePaletteTable();

// Branch-free so that the eight pixels of a glyph row go out together.
void PaintRow(uint8_t bits, uint32_t foreground, uint32_t background, uint32_t* out) {
  const uint32_t difference = foreground ^ background;
  for (int x = 0; x < kCellWidth; ++x) {
    // `ink` is all ones for a set bit and zero for a clear one, so the XOR below gives the
    // foreground or leaves the background. Bit 7 is the leftmost pixel.
    const uint32_t ink = 0u - ((static_cast<uint32_t>(bits) >> (7 - x)) & 1u);
    out[x] = background ^ (difference & ink);
  }
}

void PaintCell(const TextScreen& screen, int column, int row, bool blinkVisible,
               bool cursorVisible, uint32_t* cellOrigin, int pitchPixels) {
  const TextCell& cell = screen.At(column, row);
  const uint32_t foreground = kPaletteRgb[cell.attribute & 0x0F];
  // Bit 7 is kept out of the background because it means blinking: attribute 0x9E is colour 14 on
  // colour 1, blinking.
  const uint32_t background = kPaletteRgb[(cell.attribute >> 4) & 0x07];
  const bool glyphShown = blinkVisible || (cell.attribute & 0x80) == 0;
  const bool cursorHere =
      cursorVisible && column == screen.cursorColumn && row == screen.cursorRow;
  const uint8_t* glyph = Glyph8x16(cell.character);
  for (int y = 0; y < kCellHeight; ++y) {
    uint8_t bits = glyphShown ? glyph[y] : 0;
    // Applied after the blink test, so the cursor still shows, in rows 14 and 15, over a glyph
    // that is hidden at the moment.
    if (cursorHere && y >= kCellHeight - kCursorRows) bits = 0xFF;
    PaintRow(bits, foreground, background, cellOrigin + y * pitchPixels);
  }
}

}  // namespace

uint32_t PaletteRgb(uint8_t colour) { return kPaletteRgb[colour & 0x0F]; }

void RenderTextCell(const TextScreen& screen, int column, int row, bool blinkVisible,
                    bool cursorVisible, uint32_t* out, int pitchPixels) {
  // Columns and rows count from 1. A cell outside the screen has to be turned away, as row 0 would
  // be painted 16 lines before `out`.
  if (column < 1 || column > TextScreen::kColumns || row < 1 || row > TextScreen::kRows) return;
  PaintCell(screen, column, row, blinkVisible, cursorVisible,
            out + (row - 1) * kCellHeight * pitchPixels + (column - 1) * kCellWidth,
            pitchPixels);
}

void RenderTextScreen(const TextScreen& screen, bool blinkVisible, bool cursorVisible,
                      uint32_t* out, int pitchPixels) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    uint32_t* rowOrigin = out + (row - 1) * kCellHeight * pitchPixels;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      PaintCell(screen, column, row, blinkVisible, cursorVisible,
                rowOrigin + (column - 1) * kCellWidth, pitchPixels);
    }
  }
}

void RenderFramebuffer(const Framebuffer& framebuffer, uint32_t* out, int pitchPixels) {
  const uint8_t* source = framebuffer.pixels.data();
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    uint32_t* line = out + y * pitchPixels;
    // The mask keeps the index inside the 16 colours. Source rows are packed, while the output
    // rows lie `pitchPixels` apart.
    for (int x = 0; x < Framebuffer::kWidth; ++x) line[x] = kPaletteRgb[source[x] & 0x0F];
    source += Framebuffer::kWidth;
  }
}

std::vector<uint32_t> RenderTextScreen(const TextScreen& screen, bool blinkVisible,
                                       bool cursorVisible) {
  std::vector<uint32_t> image(kTextScreenWidth * kTextScreenHeight);
  RenderTextScreen(screen, blinkVisible, cursorVisible, image.data(), kTextScreenWidth);
  return image;
}

std::vector<uint32_t> RenderFramebuffer(const Framebuffer& framebuffer) {
  std::vector<uint32_t> image(Framebuffer::kWidth * Framebuffer::kHeight);
  RenderFramebuffer(framebuffer, image.data(), Framebuffer::kWidth);
  return image;
}

}  // namespace vrz
