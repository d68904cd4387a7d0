/*
 * Renders text screens and framebuffers to RGB pixels and compares them with the fonts' glyph bits
 * and the palette. The text tests fill cells of the fixture's screen, render it with the blink
 * phase and cursor chosen by hand, and check whole cells. One test renders into a caller's wider
 * buffer to check the pitch and the redraw of a single cell. The framebuffer test covers the
 * sixteen colour numbers.
 */
#include "pc/render.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/fonts.h"

namespace vrz {
namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kBrown = 0xAA5500;
constexpr uint32_t kLightGrey = 0xAAAAAA;
constexpr uint32_t kLightCyan = 0x55FFFF;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kWhite = 0xFFFFFF;

// A rendered text screen with the pixels of one cell at hand.
class TextRenderTest : public ::testing::Test {
 protected:
  std::vector<uint32_t> Render(bool blinkVisible, bool cursorVisible) {
    return RenderTextScreen(screen, blinkVisible, cursorVisible);
  }
  // Cells count from 1 and pixels within a cell from 0. The last pixel of cell (80, 25) is (24 *
  // 16 + 15) * 640 + 79 * 8 + 7 = 255999, the end of a 640 by 400 image. Nothing is range-checked,
  // so callers must pass a cell on the screen.
  static uint32_t Pixel(const std::vector<uint32_t>& image, int column, int row, int x, int y) {
    return image[((row - 1) * 16 + y) * kTextScreenWidth + (column - 1) * 8 + x];
  }
  // Whether the cell shows the glyph in `foreground` on `background`.
  static ::testing::AssertionResult ShowsGlyph(const std::vector<uint32_t>& image, int column,
                                                int row, uint8_t character, uint32_t foreground,
                                                uint32_t background, int rows = 16) {
    // Only the first `rows` rows are compared, which lets the cursor test leave out the two rows
    // the cursor covers. The first wrong pixel ends the comparison and is named in the message.
    const uint8_t* glyph = Glyph8x16(character);
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < 8; ++x) {
        const uint32_t expected = (glyph[y] & (0x80 >> x)) ? foreground : background;
        const uint32_t actual = Pixel(image, column, row, x, y);
        if (actual != expected) {
          return ::testing::AssertionFailure()
                 << "pixel (" << x << ", " << y << ") is " << std::hex << actual << ", not "
                 << expected;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Checks the rows from `fromY` up to but not including `toY`, so 0 and 16 mean the whole cell.
  static ::testing::AssertionResult Filled(const std::vector<uint32_t>& image, int column,
                                           int row, int fromY, int toY, uint32_t colour) {
    for (int y = fromY; y < toY; ++y)
      for (int x = 0; x < 8; ++x)
        if (Pixel(image, column, row, x, y) != colour)
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
  }

  TextScreen screen;
};

TEST_F(TextRenderTest, CellsShowGlyphInForegroundOnBackground) {
  screen.At(1, 1) = {'A', MakeAttribute(14, 1, false)};
  screen.At(80, 25) = {0x82, MakeAttribute(11, 6, false)};
  // Bright colours in the background bits' place: only bits 4-6 count.
  screen.At(40, 12) = {'#', 0x7F};
  const std::vector<uint32_t> image = Render(true, false);
  ASSERT_EQ(image.size(), size_t{640} * 400);
  EXPECT_TRUE(ShowsGlyph(image, 1, 1, 'A', kYellow, kBlue));
  EXPECT_TRUE(ShowsGlyph(image, 80, 25, 0x82, kLightCyan, kBrown));
  // Attribute 0x7F splits into foreground 15, white, and background 7, light grey.
  EXPECT_TRUE(ShowsGlyph(image, 40, 12, '#', kWhite, kLightGrey));
  // Untouched cells: light grey blanks on black.
  EXPECT_TRUE(Filled(image, 2, 1, 0, 16, kBlack));
}

TEST_F(TextRenderTest, BlinkingCellShowsOnlyItsBackgroundInTheOffPhase) {
  screen.At(5, 3) = {'X', MakeAttribute(15, 4, true)};
  screen.At(6, 3) = {'Y', MakeAttribute(15, 4, false)};
  const std::vector<uint32_t> on = Render(true, false);
  // Same screen with only the blink phase changed, so a difference between the two images comes
  // from blinking alone.
  const std::vector<uint32_t> off = Render(false, false);
  EXPECT_TRUE(ShowsGlyph(on, 5, 3, 'X', kWhite, 0xAA0000));
  EXPECT_TRUE(Filled(off, 5, 3, 0, 16, 0xAA0000));
  EXPECT_TRUE(ShowsGlyph(off, 6, 3, 'Y', kWhite, 0xAA0000)) << "a steady cell does not blink";
}

TEST_F(TextRenderTest, CursorIsTheTwoBottomRowsInTheCellsForeground) {
  screen.At(10, 7) = {'g', MakeAttribute(14, 1, false)};
  screen.cursorColumn = 10;
  screen.cursorRow = 7;
  const std::vector<uint32_t> shown = Render(true, true);
  EXPECT_TRUE(ShowsGlyph(shown, 10, 7, 'g', kYellow, kBlue, 14));
  // Rows 14 and 15 are solid in the cell's own foreground, whatever the glyph has there.
  EXPECT_TRUE(Filled(shown, 10, 7, 14, 16, kYellow));
  EXPECT_TRUE(ShowsGlyph(shown, 11, 7, ' ', kLightGrey, kBlack)) << "only the cursor cell";
  const std::vector<uint32_t> hidden = Render(true, false);
  EXPECT_TRUE(ShowsGlyph(hidden, 10, 7, 'g', kYellow, kBlue));
}

TEST_F(TextRenderTest, CursorOffTheScreenShowsNowhere) {
  const std::vector<uint32_t> plain = Render(true, false);
  // One step outside each edge of the 80 by 25 grid: left, right, top and bottom.
  for (auto [column, row] : {std::pair{0, 1}, {81, 1}, {1, 0}, {1, 26}}) {
    screen.cursorColumn = column;
    screen.cursorRow = row;
    EXPECT_EQ(Render(true, true), plain) << column << ", " << row;
  }
}

TEST_F(TextRenderTest, HonoursThePitchAndOneCellRedraw) {
  // A texture wider than the screen: rows start pitch pixels apart and the
  // pixels past the screen's width stay as they were.
  constexpr int kPitch = 700;
  // Differs from the colours the renderer is expected to write here, so a stray write past column
  // 639 would show.
  constexpr uint32_t kUntouched = 0x123456;
  screen.At(80, 2) = {0xDB, MakeAttribute(10, 0, false)};
  std::vector<uint32_t> texture(kPitch * kTextScreenHeight, kUntouched);
  RenderTextScreen(screen, true, false, texture.data(), kPitch);
  // Text row 2 covers y = 16 to 31, and column 80 ends at x = 639, right beside the first pixel
  // that must stay untouched.
  for (int y = 16; y < 32; ++y) {
    EXPECT_EQ(texture[y * kPitch + 639], 0x55FF55u);
    EXPECT_EQ(texture[y * kPitch + 640], kUntouched);
  }
  // The scan line just above the block belongs to text row 1, which is blank.
  EXPECT_EQ(texture[15 * kPitch + 639], kBlack);

  // Redrawing one cell touches that cell only.
  screen.At(80, 2) = {' ', MakeAttribute(0, 5, false)};
  // Copied before the redraw, as the reference for the pixels outside the cell.
  std::vector<uint32_t> before = texture;
  RenderTextCell(screen, 80, 2, true, false, texture.data(), kPitch);
  for (int i = 0; i < kPitch * kTextScreenHeight; ++i) {
    const int x = i % kPitch;
    const int y = i / kPitch;
    // Column 80 starts at 79 * 8 = 632. The x range stops at 640, so the padding up to the pitch
    // counts as outside.
    const bool inCell = x >= 632 && x < 640 && y >= 16 && y < 32;
    // The new cell is a blank on background 5, so its pixels take that one colour.
    ASSERT_EQ(texture[i], inCell ? 0xAA00AAu : before[i]) << x << ", " << y;
  }
  RenderTextCell(screen, 81, 2, true, false, texture.data(), kPitch);  // ignored
}

TEST(FramebufferRenderTest, EveryColourNumberBecomesItsPaletteColour) {
  Framebuffer framebuffer;
  const uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                 0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  // Spreads the colours over separate rows and columns, from (0, 0) to (600, 450), so a swapped or
  // shifted index would miss them.
  for (int colour = 0; colour < 16; ++colour) framebuffer.At(colour * 40, colour * 30) = colour;
  framebuffer.At(639, 479) = 14;
  const std::vector<uint32_t> image = RenderFramebuffer(framebuffer);
  ASSERT_EQ(image.size(), size_t{640} * 480);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(image[colour * 30 * 640 + colour * 40], expected[colour]) << colour;
    EXPECT_EQ(PaletteRgb(static_cast<uint8_t>(colour)), expected[colour]);
  }
  // The very last pixel, (639, 479), checks that the final row and column are converted.
  EXPECT_EQ(image[640 * 480 - 1], kYellow);
  EXPECT_EQ(image[1], kBlack);
}

}  // namespace
}  // namespace vrz
