#pragma once

#include <cstdint>
#include <vector>

#include "pc/render.h"
#include "pc/video.h"

namespace vrz {

// The window's picture of the PC's screen: 640 x 480 in both modes, so that a
// mode change keeps the window's size; the 640 x 400 text screen sits centred
// between two black bands.
inline constexpr int kPictureWidth = Framebuffer::kWidth;
inline constexpr int kPictureHeight = Framebuffer::kHeight;
inline constexpr int kPictureTextTop = (kPictureHeight - kTextScreenHeight) / 2;

// The window's own copy of the screen it shows; the program keeps the original.
struct ScreenCopy {
  bool graphics = false;
  uint64_t version = 0;
  TextScreen text;
  Framebuffer graph;
};

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PictureRect&) const = default;
};

inline constexpr PictureRect kWholePicture{0, 0, kPictureWidth, kPictureHeight};

// The parts of the picture that differ between two copies in the same mode:
// in text mode a run of cells per row (the cursor's old and new cells
// included), in graphics mode the box around the changed pixels, looked for
// only within `graphChanged` (where the graph was written).
std::vector<PictureRect> ChangedAreas(const ScreenCopy& before, const ScreenCopy& after,
                                      const PictureRect& graphChanged = kWholePicture);

// The graph as the picture's box (the same pixels), and the pixels of one
// such box copied from one graph to another.
inline PictureRect GraphArea(const GraphBox& box) {
  return box.Empty() ? PictureRect{} : PictureRect{box.left, box.top, box.right - box.left,
                                                   box.bottom - box.top};
}
void CopyGraphArea(const Framebuffer& from, const PictureRect& area, Framebuffer& to);

// The parts that change when blinking text and the cursor toggle (text mode;
// nothing in graphics mode, where nothing blinks).
std::vector<PictureRect> BlinkingAreas(const ScreenCopy& screen);

// Paints `area` of the picture into `picture` (kPictureWidth x kPictureHeight,
// rows packed). Text is painted by whole cells; the cursor shows, and
// blinking cells show their glyph, while `blinkOn`.
void PaintPicture(const ScreenCopy& screen, bool blinkOn, const PictureRect& area,
                  uint32_t* picture);

}  // namespace vrz
