/*
 * Checks the path from screen copies to window pixels. ChangedAreas compares two copies and gives
 * the rectangles to repaint, BlinkingAreas gives those that a blink phase alters, and PaintPicture
 * fills such a rectangle in a full-size pixel buffer. CopyGraphArea brings one part of a graph up
 * to date from another. Rectangles are in picture pixels, and lists are compared in order, upper
 * rows first.
 */
#include "front_ends/window/window_picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "pc/render.h"

namespace vrz {
namespace {

// Picture coordinates of text cell (column, row), counted from 1.
PictureRect Cells(int row, int firstColumn, int lastColumn) {
  // Cells are 8 by 16 pixels and both end columns are included: Cells(3, 5, 9) starts at x 32, 32
  // pixels below kPictureTextTop, and is 5 * 8 = 40 wide.
  return PictureRect{(firstColumn - 1) * 8, kPictureTextTop + (row - 1) * 16,
                     (lastColumn - firstColumn + 1) * 8, 16};
}

// Both copies start out equal, as the first test's empty answer shows, so a test sets only the
// differences it is about.
struct Copies {
  std::unique_ptr<ScreenCopy> before = std::make_unique<ScreenCopy>();
  std::unique_ptr<ScreenCopy> after = std::make_unique<ScreenCopy>();
};

TEST(WindowPicture, TextChangesAreRunsOfCellsPerRow) {
  Copies c;
  EXPECT_TRUE(ChangedAreas(*c.before, *c.after).empty());

  c.after->text.At(5, 3).character = 'x';
  // An attribute alone counts as a change. Columns 6 to 8 are the same in both copies, yet row 3
  // gives one run from 5 to 9, not two.
  c.after->text.At(9, 3).attribute = 0x1E;
  c.after->text.At(80, 25).character = 'z';
  EXPECT_EQ(ChangedAreas(*c.before, *c.after),
            (std::vector<PictureRect>{Cells(3, 5, 9), Cells(25, 80, 80)}));
}

TEST(WindowPicture, CursorMoveRepaintsItsOldAndNewCells) {
  Copies c;
  c.before->text.cursorColumn = 10;
  c.before->text.cursorRow = 2;
  c.after->text.cursorColumn = 11;
  c.after->text.cursorRow = 4;
  EXPECT_EQ(ChangedAreas(*c.before, *c.after),
            (std::vector<PictureRect>{Cells(2, 10, 10), Cells(4, 11, 11)}));
}

TEST(WindowPicture, GraphChangesAreTheBoxAroundChangedPixels) {
  Copies c;
  // Both copies must be in graphics mode, or the mode change alone would ask for the whole
  // picture.
  c.before->graphics = c.after->graphics = true;
  c.after->graph.At(270, 140) = 14;
  c.after->graph.At(20, 300) = 14;
  // Both end pixels belong to the box: x 20 to 270 is 251 wide, y 140 to 300 is 161 high.
  EXPECT_EQ(ChangedAreas(*c.before, *c.after),
            (std::vector<PictureRect>{PictureRect{20, 140, 251, 161}}));
}

TEST(WindowPicture, GraphChangesAreLookedForOnlyWhereTheGraphWasWritten) {
  Copies c;
  c.before->graphics = c.after->graphics = true;
  c.after->graph.At(270, 140) = 14;
  c.after->graph.At(20, 300) = 14;  // outside: never written, so never looked at
  c.after->graph.At(639, 150) = 11;
  // The area spans x 200 to 639 and y 100 to 199, so two of the three pixels count: x 270 to 639
  // is 370 wide, y 140 to 150 is 11 high.
  EXPECT_EQ(ChangedAreas(*c.before, *c.after, PictureRect{200, 100, 440, 100}),
            (std::vector<PictureRect>{PictureRect{270, 140, 370, 11}}));
  EXPECT_TRUE(ChangedAreas(*c.before, *c.after, PictureRect{0, 0, 100, 100}).empty());
  EXPECT_TRUE(ChangedAreas(*c.before, *c.after, PictureRect{}).empty());
}

TEST(WindowPicture, CopyingAGraphAreaCopiesThatAreaOnly) {
  Copies c;
  c.before->graph.pixels.fill(3);
  const PictureRect area{10, 20, 30, 5};
  CopyGraphArea(c.before->graph, area, c.after->graph);
  int copied = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const bool inside = x >= 10 && x < 40 && y >= 20 && y < 25;
      EXPECT_EQ(c.after->graph.At(x, y), inside ? 3 : 0) << x << "," << y;
      copied += c.after->graph.At(x, y) == 3;
    }
  }
  EXPECT_EQ(copied, 30 * 5);
  CopyGraphArea(c.before->graph, kWholePicture, c.after->graph);
  EXPECT_EQ(c.after->graph.pixels, c.before->graph.pixels);
}

TEST(WindowPicture, ModeChangeRepaintsEverything) {
  Copies c;
  c.after->graphics = true;
  EXPECT_EQ(ChangedAreas(*c.before, *c.after), std::vector<PictureRect>{kWholePicture});
}

TEST(WindowPicture, BlinkingAreasAreTheCursorAndBlinkingCells) {
  Copies c;
  ScreenCopy& s = *c.after;
  s.text.cursorColumn = 40;
  s.text.cursorRow = 13;
  s.text.At(10, 5).attribute = 0x8C;
  s.text.At(12, 5).attribute = 0x8C;
  // Column 11 does not blink but is bridged by the run from 10 to 12.
  EXPECT_EQ(BlinkingAreas(s), (std::vector<PictureRect>{Cells(5, 10, 12), Cells(13, 40, 40)}));
  s.graphics = true;
  EXPECT_TRUE(BlinkingAreas(s).empty());
}

TEST(WindowPicture, TextSitsBetweenBlackBandsAndBlinks) {
  Copies c;
  ScreenCopy& s = *c.after;
  for (TextCell& cell : s.text.cells) cell = TextCell{0xDB, 0x1E};  // yellow blocks on blue
  s.text.At(1, 1).attribute = 0x9C;                                 // blinking light red
  s.text.cursorColumn = 80;
  s.text.cursorRow = 25;
  // A filler that no expected colour equals, so a pixel left unpainted shows up.
  std::vector<uint32_t> picture(kPictureWidth * kPictureHeight, 0x123456);
  auto at = [&](int x, int y) { return picture[static_cast<size_t>(y) * kPictureWidth + x]; };

  PaintPicture(s, true, kWholePicture, picture.data());
  EXPECT_EQ(at(0, 0), 0x000000u);
  EXPECT_EQ(at(639, kPictureTextTop - 1), 0x000000u);
  EXPECT_EQ(at(0, kPictureTextTop), 0xFF5555u);  // the blinking cell, shown
  EXPECT_EQ(at(8, kPictureTextTop), 0xFFFF55u);
  EXPECT_EQ(at(639, kPictureTextTop + 399), 0xFFFF55u);
  EXPECT_EQ(at(0, kPictureTextTop + 400), 0x000000u);
  EXPECT_EQ(at(639, 479), 0x000000u);

  PaintPicture(s, false, Cells(1, 1, 1), picture.data());
  EXPECT_EQ(at(0, kPictureTextTop), 0x0000AAu);  // hidden: only its blue background
  EXPECT_EQ(at(8, kPictureTextTop), 0xFFFF55u);  // the cell beside is untouched
}

TEST(WindowPicture, GraphFillsThePictureInPaletteColours) {
  Copies c;
  ScreenCopy& s = *c.after;
  s.graphics = true;
  s.graph.At(0, 0) = 14;
  s.graph.At(639, 479) = 11;
  s.graph.At(100, 200) = 12;
  std::vector<uint32_t> picture(kPictureWidth * kPictureHeight, 0x123456);
  PaintPicture(s, false, kWholePicture, picture.data());
  EXPECT_EQ(picture[0], 0xFFFF55u);
  EXPECT_EQ(picture[200 * kPictureWidth + 100], 0xFF5555u);
  EXPECT_EQ(picture[479 * kPictureWidth + 639], 0x55FFFFu);
  EXPECT_EQ(picture[1], 0x000000u);

  // A part only: pixels outside it keep what they had.
  std::vector<uint32_t> part(kPictureWidth * kPictureHeight, 0x123456);
  // The buffer is still laid out as the whole picture: the pixel lands at 200 * 640 + 100 =
  // 128100, not at index 0.
  PaintPicture(s, false, PictureRect{100, 200, 1, 1}, part.data());
  EXPECT_EQ(part[200 * kPictureWidth + 100], 0xFF5555u);
  EXPECT_EQ(part[0], 0x123456u);
}

}  // namespace
}  // namespace vrz
