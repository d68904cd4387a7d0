/*
 * Works out which rectangles of the fixed-size picture need repainting, and paints them. The
 * mailbox compares its pending screen with the window's copy through ChangedAreas and brings the
 * graph up to date with CopyGraphArea; the painter asks BlinkingAreas what a blink touches and has
 * PaintPicture draw it. Text rows and columns count from 1, pixels from 0, and a rectangle's right
 * and bottom edges lie just outside it. Nothing is kept between calls.
 */
#include "front_ends/window/window_picture.h"

#include <algorithm>
#include <cstring>

namespace vrz {

namespace {

constexpr int kCellWidth = kTextScreenWidth / TextScreen::kColumns;
constexpr int kCellHeight = kTextScreenHeight / TextScreen::kRows;

// Both columns are inclusive: columns 3 to 5 start at two cell widths and are three wide. Row 1
// starts below the top band, at y 40.
PictureRect CellSpan(int row, int firstColumn, int lastColumn) {
  return PictureRect{(firstColumn - 1) * kCellWidth, kPictureTextTop + (row - 1) * kCellHeight,
                     (lastColumn - firstColumn + 1) * kCellWidth, kCellHeight};
}

bool IsCursorCell(const TextScreen& screen, int column, int row) {
  return column == screen.cursorColumn && row == screen.cursorRow;
}

// One run of cells per row, from the first to the last cell that `marked` picks.
template <typename Marked>
std::vector<PictureRect> RowSpans(Marked marked) {
  std::vector<PictureRect> areas;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    // Columns start at 1, so 0 can mean that nothing is marked yet. Marks in columns 3 and 7 give
    // one span from 3 to 7, unmarked cells included: some extra painting in return for at most one
    // rectangle per row.
    int first = 0, last = 0;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (!marked(column, row)) continue;
      if (first == 0) first = column;
      last = column;
    }
    if (first != 0) areas.push_back(CellSpan(row, first, last));
  }
  return areas;
}

}  // namespace

void CopyGraphArea(const Framebuffer& from, const PictureRect& area, Framebuffer& to) {
  if (area.width <= 0 || area.height <= 0) return;
  if (area == kWholePicture) {
    to.pixels = from.pixels;
    return;
  }
  // Pixels are one byte each, so the width is also the byte count. The area is not clipped here
  // and must lie inside the graph.
  for (int y = area.y; y < area.y + area.height; ++y) {
    const size_t start = static_cast<size_t>(y) * Framebuffer::kWidth + static_cast<size_t>(area.x);
    std::memcpy(&to.pixels[start], &from.pixels[start], static_cast<size_t>(area.width));
  }
}

std::vector<PictureRect> ChangedAreas(const ScreenCopy& before, const ScreenCopy& after,
                                      const PictureRect& graphChanged) {
  if (before.graphics != after.graphics) return {kWholePicture};
  if (!after.graphics) {
    // A moved cursor changes two cells whose characters may be the same as before: the old one
    // must lose it and the new one show it.
    const bool cursorMoved = before.text.cursorColumn != after.text.cursorColumn ||
                             before.text.cursorRow != after.text.cursorRow;
    return RowSpans([&](int column, int row) {
      if (cursorMoved &&
          (IsCursorCell(before.text, column, row) || IsCursorCell(after.text, column, row))) {
        return true;
      }
      return !(before.text.At(column, row) == after.text.At(column, row));
    });
  }
  const int x0 = std::clamp(graphChanged.x, 0, kPictureWidth);
  const int y0 = std::clamp(graphChanged.y, 0, kPictureHeight);
  // The lower bound x0 keeps the width from going negative. An area at x -10 of width 5 becomes 0
  // to 0; its rows compare equal over no bytes, and the result is empty.
  const int x1 = std::clamp(graphChanged.x + graphChanged.width, x0, kPictureWidth);
  const int y1 = std::clamp(graphChanged.y + graphChanged.height, y0, kPictureHeight);
  int top = -1, bottom = -1, left = kPictureWidth, right = -1;
  for (int y = y0; y < y1; ++y) {
    const uint8_t* a = &before.graph.pixels[static_cast<size_t>(y) * Framebuffer::kWidth];
    const uint8_t* b = &after.graph.pixels[static_cast<size_t>(y) * Framebuffer::kWidth];
    if (std::memcmp(a + x0, b + x0, static_cast<size_t>(x1 - x0)) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
    // Neither scan needs a bound: memcmp has just found a difference between x0 and x1, and both
    // stop there at the latest.
    int x = x0;
    while (a[x] == b[x]) ++x;
    left = std::min(left, x);
    x = x1 - 1;
    while (a[x] == b[x]) --x;
    right = std::max(right, x);
  }
  if (top < 0) return {};
  // The edges found are inclusive, hence the + 1. Differences at x 5 to 8 in row 10 and at x 20 in
  // row 12 give {5,10,16,3}.
  return {PictureRect{left, top, right - left + 1, bottom - top + 1}};
}

std::vector<PictureRect> BlinkingAreas(const ScreenCopy& screen) {
  if (screen.graphics) return {};
  return RowSpans([&](int column, int row) {
    // The top attribute bit marks a blinking character. The cursor's cell is included whatever its
    // attribute, as the cursor toggles too.
    return IsCursorCell(screen.text, column, row) ||
           (screen.text.At(column, row).attribute & 0x80) != 0;
  });
}

void PaintPicture(const ScreenCopy& screen, bool blinkOn, const PictureRect& area,
                  uint32_t* picture) {
  const int x0 = std::clamp(area.x, 0, kPictureWidth);
  const int y0 = std::clamp(area.y, 0, kPictureHeight);
  const int x1 = std::clamp(area.x + area.width, 0, kPictureWidth);
  const int y1 = std::clamp(area.y + area.height, 0, kPictureHeight);
  // An area empty or wholly outside the picture stops here, so the code below can rely on at least
  // one pixel, and x1 - 1 and y1 - 1 lie inside.
  if (x0 >= x1 || y0 >= y1) return;
  if (screen.graphics) {
    for (int y = y0; y < y1; ++y) {
      const uint8_t* source = &screen.graph.pixels[static_cast<size_t>(y) * Framebuffer::kWidth];
      uint32_t* line = picture + static_cast<size_t>(y) * kPictureWidth;
      for (int x = x0; x < x1; ++x) line[x] = PaletteRgb(source[x]);
    }
    return;
  }
  // The bands above and below the text screen stay black.
  for (int y = y0; y < y1; ++y) {
    if (y >= kPictureTextTop && y < kPictureTextTop + kTextScreenHeight) continue;
    std::fill_n(picture + static_cast<size_t>(y) * kPictureWidth + x0, x1 - x0, 0u);
  }
  // Cells are placed relative to the text screen's own corner, while the line pitch stays the
  // picture's.
  uint32_t* textOrigin = picture + static_cast<size_t>(kPictureTextTop) * kPictureWidth;
  const int firstRow = std::max(1, (y0 - kPictureTextTop) / kCellHeight + 1);
  // y1 is exclusive, so y1 - 1 is the last line wanted: an area ending exactly on a cell's lower
  // edge does not draw the next row. An area starting in the bottom band gets a first row past the
  // last, and the loop does nothing.
  const int lastRow = std::min(TextScreen::kRows, (y1 - 1 - kPictureTextTop) / kCellHeight + 1);
  const int firstColumn = x0 / kCellWidth + 1;
  const int lastColumn = (x1 - 1) / kCellWidth + 1;
  // Needed because division rounds toward zero: with y1 at 40 the last row comes out as -1 /
  // kCellHeight + 1 = 1, and row 1 would be drawn for an area that lies entirely in the top band.
  if (y1 <= kPictureTextTop) return;
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = firstColumn; column <= lastColumn; ++column) {
      // A cell is drawn whole even if the area only touches it, so pixels outside the area may be
      // written too.
      RenderTextCell(screen.text, column, row, blinkOn, blinkOn, textOrigin, kPictureWidth);
    }
  }
}

}  // namespace vrz
