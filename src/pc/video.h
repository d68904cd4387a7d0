#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace vrz {

// Attribute byte of a text cell: bits 0-3 text colour, 4-6 background, 7 blink.
constexpr uint8_t MakeAttribute(uint8_t colour, uint8_t background, bool blink) {
  return static_cast<uint8_t>((colour & 0x0F) | (background & 0x07) << 4 | (blink ? 0x80 : 0));
}

struct TextCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const TextCell&) const = default;
};

// The 80 x 25 colour text screen as the video memory holds it, and the cursor.
// Rows and columns count from 1 in every accessor.
struct TextScreen {
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  std::array<TextCell, kColumns * kRows> cells{};
  int cursorColumn = 1;
  int cursorRow = 1;

  TextCell& At(int column, int row) { return cells[(row - 1) * kColumns + (column - 1)]; }
  const TextCell& At(int column, int row) const {
    return cells[(row - 1) * kColumns + (column - 1)];
  }
};

// The 640 x 480 graph screen: one colour number (0-15) per pixel.
struct Framebuffer {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  std::array<uint8_t, kWidth * kHeight> pixels{};

  uint8_t& At(int x, int y) { return pixels[y * kWidth + x]; }
  uint8_t At(int x, int y) const { return pixels[y * kWidth + x]; }
};

// A box of the graph screen in pixels: columns [left, right), rows [top, bottom).
struct GraphBox {
  int left = 0, top = 0, right = 0, bottom = 0;

  bool Empty() const { return left >= right || top >= bottom; }
  // Grows to hold `other` too.
  void Add(const GraphBox& other) {
    if (other.Empty()) return;
    if (Empty()) {
      *this = other;
      return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
  }
  bool operator==(const GraphBox&) const = default;
};

inline constexpr GraphBox kWholeGraph{0, 0, Framebuffer::kWidth, Framebuffer::kHeight};

// What the display shows: the text screen, or the framebuffer while the
// graph surface is open. Both live on, whichever is shown.
struct Video {
  TextScreen text;
  Framebuffer graph;
  bool graphicsMode = false;
  // False until the program first clears the text screen: until then a
  // terminal shows writes in its own flow, after the shell's prompt.
  bool textScreenOwned = false;
  // Bumped on every change so that front ends redraw only when needed.
  uint64_t version = 0;

  // Whoever writes `graph` marks the box it wrote, so that a front end
  // copies and redraws only that (the graph is 300 kB; a reading changes a
  // few thousand pixels). The box is clipped to the screen.
  void MarkGraph(int left, int top, int right, int bottom) {
    graphChanged.Add(GraphBox{std::max(left, 0), std::max(top, 0),
                              std::min(right, Framebuffer::kWidth),
                              std::min(bottom, Framebuffer::kHeight)});
  }
  // The box changed since the last call (taken by the one front end that shows the graph).
  GraphBox TakeGraphChanges() { return std::exchange(graphChanged, GraphBox{}); }
  GraphBox graphChanged;
};

}  // namespace vrz
