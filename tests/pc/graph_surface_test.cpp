/*
 * Draws through the graphics surface of a headless machine and then reads the framebuffer back, as
 * single pixels or as a count of non-zero ones. The fixture starts the console and opens the
 * surface, so its tests begin on a black 640 by 480 screen, and the parameterised clipping cases
 * share that start. The last two tests skip the fixture because they need the open to fail, which
 * has to be arranged before OpenSurface runs. That failure shows up at the next drawing operation,
 * as a message followed by a thrown ProgramEnd.
 */
#include "pc/graph_surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "pc/fonts.h"
#include "pc/program_end.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;

class GraphSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc.machine.console.Start();
    graph.OpenSurface();
    ASSERT_TRUE(graph.IsOpen());
  }
  // Counts pixels, not drawing operations: where shapes overlap a pixel counts once, and anything
  // drawn in colour 0 does not count.
  int CountLit() const {
    int lit = 0;
    for (uint8_t p : pc.machine.video.graph.pixels) lit += p != 0;
    return lit;
  }
  HeadlessMachine pc;
  GraphSurface& graph = pc.machine.graph;
};

TEST_F(GraphSurfaceTest, OpensBlackWithColour15AndSize1) {
  EXPECT_EQ(CountLit(), 0);
  EXPECT_EQ(graph.colour(), 15);
  EXPECT_EQ(graph.textSize(), 1);
  EXPECT_TRUE(pc.machine.video.graphicsMode);
  EXPECT_LT(graph.RegisterDisplayDriver(), 0);  // already open
}

TEST_F(GraphSurfaceTest, LineIncludesBothEnds) {
  graph.UseColour(14);
  graph.DrawLine(268, 140, 272, 140);
  graph.DrawLine(270, 138, 270, 142);
  // Two lines of 5 pixels share the crossing at (270, 140), so 5 + 5 - 1 = 9.
  EXPECT_EQ(CountLit(), 9);
  for (int x = 268; x <= 272; ++x) EXPECT_EQ(pc.Pixel(x, 140), 14);
  for (int y = 138; y <= 142; ++y) EXPECT_EQ(pc.Pixel(270, y), 14);
}

struct ClipCase {
  // The 16-bit type lets a case reach both extremes. A line from INT16_MIN to INT16_MAX spans
  // 65535, a difference that itself no longer fits in 16 bits.
  int16_t x1, y1, x2, y2;
  int lit;  // pixels that show
};

class LineClipTest : public GraphSurfaceTest, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(LineClipTest, ClipsToTheScreen) {
  const ClipCase& c = GetParam();
  graph.DrawLine(c.x1, c.y1, c.x2, c.y2);
  EXPECT_EQ(CountLit(), c.lit);
}

// The diagonals follow from their equations. From (-10, -10) to (9, 9) only x = 0 to 9 shows, 10
// pixels. The full falling diagonal has y = x, so the 480 rows limit it. The full rising one has x
// + y = -1, so no point has both coordinates on the screen. The last case is a vertical line far
// off the left edge.
INSTANTIATE_TEST_SUITE_P(
    Edges, LineClipTest,
    ::testing::Values(ClipCase{INT16_MIN, 0, INT16_MAX, 0, 640},         // whole top row
                      ClipCase{INT16_MIN, 479, INT16_MAX, 479, 640},     // bottom row
                      ClipCase{0, INT16_MIN, 0, INT16_MAX, 480},         // left column
                      ClipCase{639, INT16_MAX, 639, INT16_MIN, 480},     // right column
                      ClipCase{-5, 100, -1, 100, 0},                     // left of the screen
                      ClipCase{640, 100, 700, 100, 0},                   // right of it
                      ClipCase{100, -3, 100, -1, 0},                     // above
                      ClipCase{100, 480, 100, 481, 0},                   // below
                      ClipCase{618, 10, 622, 10, 5},                     // wholly inside
                      ClipCase{637, 10, 641, 10, 3},                     // cut at the right
                      ClipCase{20, -2, 20, 2, 3},                        // cut at the top
                      ClipCase{-10, -10, 9, 9, 10},                      // diagonal from outside
                      ClipCase{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX, 480},
                      ClipCase{INT16_MAX, INT16_MIN, INT16_MIN, INT16_MAX, 0},
                      ClipCase{INT16_MIN, INT16_MAX, INT16_MIN, INT16_MAX, 0}));

TEST_F(GraphSurfaceTest, BoxIsFourLines) {
  graph.UseColour(14);
  graph.DrawBox(20, 340, 470, 380);
  EXPECT_EQ(pc.Pixel(20, 340), 14);
  EXPECT_EQ(pc.Pixel(470, 380), 14);
  EXPECT_EQ(pc.Pixel(245, 340), 14);
  EXPECT_EQ(pc.Pixel(20, 360), 14);
  EXPECT_EQ(pc.Pixel(470, 360), 14);
  EXPECT_EQ(pc.Pixel(245, 360), 0);
  // The horizontal sides are 470 - 20 + 1 = 451 pixels with the corners, the vertical ones add the
  // 39 rows from 341 to 379, and the inside stays black.
  EXPECT_EQ(CountLit(), 2 * 451 + 2 * 39);
}

TEST_F(GraphSurfaceTest, TextPaintsOnlyTheGlyphBits) {
  graph.UseColour(3);
  graph.DrawLine(0, 3, 20, 3);  // something under the text that must survive
  graph.UseColour(11);
  graph.DrawText(0, 0, "\xDB_");
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(pc.Pixel(x, y), 11) << x << "," << y;
  EXPECT_EQ(pc.Pixel(9, 3), 3);  // between the strokes of "_": unchanged
  const uint8_t* underline = Glyph8x8('_');
  for (int x = 0; x < 8; ++x) {
    // The line drawn earlier lies on row 3, so on row 7 the clear bits of the glyph leave black.
    // The top bit of a glyph byte is its leftmost pixel.
    EXPECT_EQ(pc.Pixel(8 + x, 7), (underline[7] & (0x80 >> x)) ? 11 : 0);
  }
}

TEST_F(GraphSurfaceTest, SizeTwoScalesEachBitToASquare) {
  graph.UseTextSize(2);
  graph.DrawText(390, 356, "\xDB");
  EXPECT_EQ(pc.Pixel(390, 356), 15);
  // An 8 by 8 glyph at size 2 covers 16 by 16 pixels, so the last one is at 390 + 15, 356 + 15 and
  // the count is 16 * 16 = 256.
  EXPECT_EQ(pc.Pixel(405, 371), 15);
  EXPECT_EQ(pc.Pixel(406, 356), 0);
  EXPECT_EQ(pc.Pixel(390, 372), 0);
  EXPECT_EQ(CountLit(), 256);
}

// At every size each set bit of the glyph is a square of the colour and
// every other pixel keeps what was under it.
TEST_F(GraphSurfaceTest, EachSizePaintsExactlyTheScaledGlyphBits) {
  const std::string text = "pH 7.02_\xDB\x7F";
  for (const int size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    graph.UseColour(5);
    // Repainting the ground wipes the smaller text of the round before. It is wide enough for the
    // largest size: 10 characters of 24 pixels from x = 100 end at 339.
    for (int16_t y = 100; y < 100 + 8 * size; ++y) graph.DrawLine(96, y, 400, y);
    graph.UseColour(12);
    graph.UseTextSize(size);
    graph.DrawText(100, 100, text);
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t* glyph = Glyph8x8(static_cast<uint8_t>(text[i]));
      for (int y = 0; y < 8 * size; ++y) {
        for (int x = 0; x < 8 * size; ++x) {
          // Dividing by the size maps a screen pixel back to its glyph bit: at size 3, x = 7 falls
          // in bit column 2, mask 0x20.
          const bool set = (glyph[y / size] & (0x80 >> (x / size))) != 0;
          const int px = 100 + static_cast<int>(i) * 8 * size + x;
          ASSERT_EQ(pc.Pixel(px, 100 + y), set ? 12 : 5) << i << ": " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(pc.Pixel(99, 100), 5);
  }
}

TEST_F(GraphSurfaceTest, CharactersThatDoNotFitAreNotDrawn) {
  graph.UseTextSize(2);
  // Each character is 16 wide, so the 38th ends at 20 + 38 * 16 - 1 = 627, and a 39th would end at
  // 643, past the last column 639.
  graph.DrawText(20, 460, std::string(50, '\xDB'));  // 38 fit: the 38th ends at x = 627
  EXPECT_EQ(pc.Pixel(627, 470), 15);
  EXPECT_EQ(pc.Pixel(628, 470), 0);
  EXPECT_EQ(CountLit(), 38 * 256);
  graph.UseTextSize(1);
  // The first character would cover x = -4 to 3 and is left out whole, but it still advances the
  // position: the second lands on 4 to 11 and adds the 64 pixels counted below.
  graph.DrawText(-4, 100, "\xDB\xDB");  // the first pokes out on the left
  graph.DrawText(100, 475, "\xDB");     // this one out at the bottom
  graph.DrawText(INT16_MAX, INT16_MAX, "\xDB\xDB");
  // 300 characters of 8 pixels advance only 2400 from INT16_MIN, still far left of the screen.
  graph.DrawText(INT16_MIN, INT16_MIN, std::string(300, '\xDB'));
  EXPECT_EQ(CountLit(), 38 * 256 + 64);
  EXPECT_EQ(pc.Pixel(4, 100), 15);
  EXPECT_EQ(pc.Pixel(3, 100), 0);
}

TEST_F(GraphSurfaceTest, LineInputEchoesIntoWholeCells) {
  Console& console = pc.machine.console;
  console.SetTextColour(15);
  graph.UseColour(14);
  // The 8-row underscore covers y = 356 to 363, inside the 16-row cell the echo will use, so the
  // zeros expected below show that the echo clears the cell's background too.
  graph.DrawText(48, 356, "_");
  // Cells count from 1: column 7, row 23 begins at x = 6 * 8 = 48, y = 22 * 16 = 352.
  console.MoveCursor(7, 23);
  // The keys are queued first, so ReadLine finds a complete line waiting.
  pc.keys.Type("1\r");
  EXPECT_EQ(console.ReadLine(), "1");
  const uint8_t* glyph = Glyph8x16('1');
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(pc.Pixel(48 + x, 352 + y), (glyph[y] & (0x80 >> x)) ? 15 : 0) << x << "," << y;
    }
  }
  EXPECT_EQ(pc.Row(23, 7, 1), " ");  // the echo does not go into the text screen
}

TEST_F(GraphSurfaceTest, CloseReturnsToABlankTextScreen) {
  pc.machine.console.Write("left over");
  graph.CloseSurface();
  EXPECT_FALSE(pc.machine.video.graphicsMode);
  EXPECT_EQ(pc.TrimmedRow(1), "");
  EXPECT_EQ(graph.RegisterDisplayDriver(), 0);
}

TEST(GraphSurfaceFailure, NextOperationAfterAFailedOpenEndsWithStatus1) {
  HeadlessMachine pc;
  // Must be set before OpenSurface, which is where the missing graphics mode is met.
  pc.keys.graphicsAvailable = false;
  pc.machine.console.Start();
  pc.machine.console.ClearScreen();
  pc.machine.graph.OpenSurface();  // silent
  EXPECT_EQ(pc.TrimmedRow(1), "");
  try {
    pc.machine.graph.UseColour(15);
    // Reached only if UseColour returns instead of throwing.
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(pc.TrimmedRow(1), "Graphics error: graphics not initialized");
}

TEST(GraphSurfaceFailure, TheMessageIsShownWhereTheOwnerSays) {
  Video video;
  KeyboardData keyboard;
  HeadlessFrontEnd frontEnd(video, keyboard);
  frontEnd.graphicsAvailable = false;
  std::vector<std::string> shown;
  // The view is copied into a string of its own, so the check after the throw does not depend on
  // how long the message's storage lives.
  GraphSurface graph(video, frontEnd, [&](std::string_view line) { shown.emplace_back(line); });
  graph.OpenSurface();
  EXPECT_FALSE(graph.TakesEcho());
  EXPECT_TRUE(shown.empty());
  try {
    graph.DrawLine(0, 0, 10, 10);
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
  }
  EXPECT_EQ(shown, std::vector<std::string>{"Graphics error: graphics not initialized"});
}

}  // namespace
}  // namespace vrz
