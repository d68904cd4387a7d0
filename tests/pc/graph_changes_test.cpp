// Every write to the graph screen marks the box it wrote: a front end copies
// and redraws only that, so a pixel changed outside it would never show.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/link_notice.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;

// One way of changing the graph screen and the box it should mark. Boxes are half open: right and
// bottom lie one past the last pixel, so a line on row 140 marks 140 to 141. A default box is
// empty.
struct GraphWrite {
  std::string name;
  std::function<void(Machine&, LinkNotice&)> write;
  GraphBox marked;  // the box expected to be marked
};

TEST(GraphChanges, EachWriteMarksTheBoxItChanged) {
  // Marks are clipped to the screen: the line from -50 to 700 marks 0 to 640. The echo is placed
  // by text cells of 8 by 16 pixels, so column 7, row 23 starts at (7 - 1) * 8 = 48 and (23 - 1) *
  // 16 = 352.
  const GraphWrite writes[] = {
      {"a line across the screen, off it at both ends",
       [](Machine& m, LinkNotice&) { m.graph.DrawLine(-50, 140, 700, 140); },
       {0, 140, 640, 141}},
      {"a vertical line", [](Machine& m, LinkNotice&) { m.graph.DrawLine(20, 300, 20, 10); },
       {20, 10, 21, 301}},
      {"a slanting line", [](Machine& m, LinkNotice&) { m.graph.DrawLine(30, 40, 25, 60); },
       {25, 40, 31, 61}},
      {"a line wholly off the screen",
       [](Machine& m, LinkNotice&) { m.graph.DrawLine(-30, -5, -1, -40); }, {}},
      {"a box", [](Machine& m, LinkNotice&) { m.graph.DrawBox(100, 100, 199, 149); },
       {100, 100, 200, 150}},
      {"large digits, the last one past the right edge (not drawn)",
       [](Machine& m, LinkNotice&) {
         // Size 2 makes cells of 16 by 16. Two fit, ending at 600 + 32 = 632; a third would end at
         // 648, past 640, so it adds nothing to the mark.
         m.graph.UseTextSize(2);
         m.graph.DrawText(600, 356, "\xDB\xDB\xDB");
       },
       {600, 356, 632, 372}},
      {"blank text still covers its cells",
       [](Machine& m, LinkNotice&) {
         // Colour 0 on the ground of 9 does change pixels, so the two 8 by 8 cells must be marked.
         m.graph.UseColour(0);
         m.graph.DrawText(48, 354, "\xDB\xDB");
       },
       {48, 354, 64, 362}},
      {"the line input's echo",
       [](Machine& m, LinkNotice&) { m.graph.EchoCell(7, 23, '5', 14); },
       {48, 352, 56, 368}},
      {"the link notice, shown and cleared",
       [](Machine&, LinkNotice& notice) {
         notice.Show("Liaison perdue");
         notice.Clear();
       },
       {0, LinkNotice::kGraphTop, 640, LinkNotice::kGraphTop + LinkNotice::kGraphHeight}},
  };
  for (const GraphWrite& write : writes) {
    SCOPED_TRACE(write.name);
    HeadlessMachine pc;
    Video& video = pc.machine.video;
    LinkNotice notice(video, *pc.machine.frontEnd);
    pc.machine.console.Start();
    pc.machine.graph.OpenSurface();
    EXPECT_EQ(video.TakeGraphChanges(), kWholeGraph) << "opening clears the whole graph";
    // Something under every write, so that blank writes change pixels too.
    video.graph.pixels.fill(9);
    // Copied after the direct fill, which is the test's own ground and not a write under test. The
    // marks from opening were taken above, so what is taken next comes from the write alone.
    const Framebuffer before = video.graph;

    write.write(pc.machine, notice);

    const GraphBox marked = video.TakeGraphChanges();
    EXPECT_EQ(marked, write.marked);
    // Counted rather than expected pixel by pixel, so that a wrong box gives one failure and not
    // thousands.
    int changedOutside = 0;
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      for (int x = 0; x < Framebuffer::kWidth; ++x) {
        const bool inside = x >= marked.left && x < marked.right && y >= marked.top &&
                            y < marked.bottom;
        if (!inside && video.graph.At(x, y) != before.At(x, y)) ++changedOutside;
      }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(video.TakeGraphChanges().Empty()) << "taken once";
  }
}

// Text drawn again as it is (the live reading's caption, at every reading)
// changes no pixel and marks nothing; of a text drawn with one character
// different, only that character's cell.
TEST(GraphChanges, TextDrawnAgainMarksOnlyTheCellsItChanged) {
  struct Redraw {
    const char* first;
    const char* again;
    GraphBox marked;
  };
  // Cells are 8 pixels wide here. "7.02" and "7.13" differ in their third and fourth characters,
  // so the mark runs from 300 + 16 = 316 to 300 + 32 = 332.
  const Redraw redraws[] = {
      {"Valider", "Valider", {}},
      {"7.02", "7.13", {316, 400, 332, 408}},
      {"\xDB\xDB", " \xDB", {}},  // a space paints no pixel
      {"AB", "\xDB" "B", {300, 400, 308, 408}},
  };
  for (const Redraw& redraw : redraws) {
    SCOPED_TRACE(redraw.again);
    HeadlessMachine pc;
    Video& video = pc.machine.video;
    pc.machine.console.Start();
    pc.machine.graph.OpenSurface();
    pc.machine.graph.DrawText(300, 400, redraw.first);
    (void)video.TakeGraphChanges();
    const Framebuffer before = video.graph;
    // The version must rise even when the redraw marks nothing, as with "Valider", so a higher
    // version does not by itself mean that a pixel changed.
    const uint64_t version = video.version;
    pc.machine.graph.DrawText(300, 400, redraw.again);
    EXPECT_EQ(video.TakeGraphChanges(), redraw.marked);
    EXPECT_GT(video.version, version);
    int changedOutside = 0;
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      for (int x = 0; x < Framebuffer::kWidth; ++x) {
        const GraphBox& m = redraw.marked;
        const bool inside = x >= m.left && x < m.right && y >= m.top && y < m.bottom;
        if (!inside && video.graph.At(x, y) != before.At(x, y)) ++changedOutside;
      }
    }
    EXPECT_EQ(changedOutside, 0);
  }
}

// An empty box adds nothing, whichever side it is on. If the first Add merged with the zeros of
// the default box, the left edge would be 0 and not 10. Otherwise the smaller left and top and the
// larger right and bottom are kept: 10 and 5 give 5, 40 and 50 give 50.
TEST(GraphChanges, BoxesAddUpToTheBoxAroundThem) {
  GraphBox box;
  box.Add({});
  EXPECT_TRUE(box.Empty());
  box.Add({10, 20, 30, 40});
  EXPECT_EQ(box, (GraphBox{10, 20, 30, 40}));
  box.Add({5, 30, 12, 50});
  EXPECT_EQ(box, (GraphBox{5, 20, 30, 50}));
  box.Add({});
  EXPECT_EQ(box, (GraphBox{5, 20, 30, 50}));
}

}  // namespace
}  // namespace vrz
