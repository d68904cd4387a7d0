/*
 * Drives the text console of a headless machine and checks the screen cells, the cursor, the
 * sounds and the values handed back. A test with input queues its keys on pc.keys first, then
 * calls the read, then looks at the screen through pc. Positions count from 1 on a screen of 80
 * columns by 25 rows. MoveCursor and AttributeAt take the column first, but Row takes the row,
 * then the column, then a length. A break request comes out as a thrown ProgramEnd from a read or
 * a write, so those tests catch it.
 */
#include "pc/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/program_end.h"
#include "support/headless_machine.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;

class ConsoleTest : public ::testing::Test {
 protected:
  // ClearScreen leaves the cursor at column 1, row 1, and tests that write without moving it first
  // rely on that.
  void SetUp() override {
    console.Start();
    console.ClearScreen();
  }
  HeadlessMachine pc;
  // Refers to the console inside pc, so pc has to stay declared above it: members are initialised
  // in the order of declaration.
  Console& console = pc.machine.console;
};

TEST_F(ConsoleTest, StartsLightGreyOnBlack) { EXPECT_EQ(console.Attribute(), 0x07); }

// From column 78, "abc" fills columns 78 to 80 and "d" goes to column 1 of row 4, which leaves the
// cursor at column 2.
TEST_F(ConsoleTest, WritesWrapPastColumn80InCurrentColours) {
  console.SetTextColour(14);
  console.MoveCursor(78, 3);
  console.Write("abcd");
  EXPECT_EQ(pc.Row(3, 78, 3), "abc");
  EXPECT_EQ(pc.Row(4, 1, 1), "d");
  EXPECT_EQ(pc.AttributeAt(1, 4), 0x0E);
  EXPECT_EQ(console.CursorColumn(), 2);
  EXPECT_EQ(console.CursorRow(), 4);
}

// Filling column 80 of row 25 scrolls at once, without waiting for another character: "top" is
// lost, "second" moves up to row 1 and the X to row 24. The new bottom row takes attribute 0x17,
// background 1 over text colour 7.
TEST_F(ConsoleTest, WritingTheLastCellScrollsWithBlankRowInCurrentColours) {
  console.MoveCursor(1, 1);
  console.Write("top");
  console.MoveCursor(1, 2);
  console.Write("second");
  console.SetBackground(1);
  console.MoveCursor(80, 25);
  console.Write("X");
  EXPECT_EQ(pc.TrimmedRow(1), "second");
  EXPECT_EQ(pc.Row(24, 80, 1), "X");
  EXPECT_EQ(pc.TrimmedRow(25), "");
  EXPECT_EQ(pc.AttributeAt(1, 25), 0x17);
  EXPECT_EQ(console.CursorRow(), 25);
  EXPECT_EQ(console.CursorColumn(), 1);
}

TEST_F(ConsoleTest, LineFeedOnLastRowScrolls) {
  console.MoveCursor(5, 25);
  console.Write("bottom\n");
  EXPECT_EQ(pc.Row(24, 5, 6), "bottom");
  EXPECT_EQ(console.CursorColumn(), 11);  // LF keeps the column
  EXPECT_EQ(console.CursorRow(), 25);
}

TEST_F(ConsoleTest, ControlCharacters) {
  console.MoveCursor(1, 5);
  // The first backspace stays at column 1. After "ab", two backspaces move back without erasing, X
  // replaces the a, and Y, after the carriage return, replaces the X; the b survives, giving "Yb".
  console.Write("\bab\b\bX\rY\a");
  EXPECT_EQ(pc.Row(5, 1, 2), "Yb");
  EXPECT_EQ(pc.keys.bells, 1);
  console.Write("\r\n");
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 6);
}

TEST_F(ConsoleTest, MoveCursorOffScreenIsIgnored) {
  console.MoveCursor(10, 10);
  // Each of the first four pairs is one step outside a single limit, so each edge is checked by
  // itself.
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}}) {
    console.MoveCursor(column, row);
    EXPECT_EQ(console.CursorColumn(), 10);
    EXPECT_EQ(console.CursorRow(), 10);
  }
}

TEST_F(ConsoleTest, Colours) {
  struct Case {
    int colour, background;
    uint8_t attribute;
  };
  // The attribute holds the text colour in bits 0 to 3, the background in bits 4 to 6 and blinking
  // in bit 7. Colour 19 is 16 + 3, so it gives 0x80 + 3 = 0x83; background 15 keeps its low three
  // bits, hence 0x7F.
  for (const Case& c : {Case{19, 0, 0x83}, Case{15, 15, 0x7F}, Case{0, 8, 0x00}, Case{4, 3, 0x34},
                        Case{31, 1, 0x9F}}) {
    console.SetTextColour(c.colour);
    console.SetBackground(c.background);
    EXPECT_EQ(console.Attribute(), c.attribute) << c.colour << "/" << c.background;
  }
  console.SetTextColour(3);
  console.SetBackground(0);
  console.HighIntensity();
  EXPECT_EQ(console.Attribute(), 0x0B);
  console.LowIntensity();
  // The second call shows that the intensity bit is cleared, not toggled: 0x0B becomes 0x03 and
  // stays there.
  console.LowIntensity();
  EXPECT_EQ(console.Attribute(), 0x03);
}

TEST_F(ConsoleTest, ClearScreenAndClearToEndOfLineUseCurrentColours) {
  console.Write("hello world");
  console.SetBackground(4);
  console.MoveCursor(6, 1);
  // Blanks from the cursor's own column to column 80, leaving the cursor where it was.
  console.ClearToEndOfLine();
  EXPECT_EQ(pc.TrimmedRow(1), "hello");
  EXPECT_EQ(pc.AttributeAt(80, 1), 0x47);
  EXPECT_EQ(console.CursorColumn(), 6);
  console.ClearScreen();
  EXPECT_EQ(pc.AttributeAt(1, 1), 0x47);
  EXPECT_EQ(pc.AttributeAt(80, 25), 0x47);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 1);
}

TEST_F(ConsoleTest, ReadKeyGivesExtendedKeysAsZeroThenScanCode) {
  pc.keys.TypeExtended(0x4B);
  pc.keys.Type("a");
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_TRUE(console.KeyPending());  // the second byte counts as pending
  EXPECT_EQ(console.ReadKey(), 0x4B);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_FALSE(console.KeyPending());
}

struct ReadLineCase {
  const char* name;
  std::string previous;  // the line read before, for recall
  std::string typed;     // \x01.. control keys; \0 + scan for extended keys
  std::string line;
  std::string screen;  // row 2 after the echo
};

class ReadLineTest : public ConsoleTest, public ::testing::WithParamInterface<ReadLineCase> {};

TEST_P(ReadLineTest, EditsAndEchoes) {
  const ReadLineCase& c = GetParam();
  // Reads the earlier line on row 1, so that recall has something to draw on and row 2 holds just
  // the echo under test.
  if (!c.previous.empty()) {
    pc.keys.Type(c.previous + "\r");
    console.MoveCursor(1, 1);
    console.ReadLine();
  }
  for (size_t i = 0; i < c.typed.size(); ++i) {
    if (c.typed[i] == '\0') {
      // Takes two characters of the case at once, so a \0 in typed must be followed by a scan
      // code.
      pc.keys.TypeExtended(static_cast<uint8_t>(c.typed[++i]));
    } else {
      pc.keys.Type(c.typed.substr(i, 1));
    }
  }
  pc.keys.Type("\r");
  console.MoveCursor(1, 2);
  EXPECT_EQ(console.ReadLine(), c.line);
  EXPECT_EQ(pc.TrimmedRow(2), c.screen);
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 3);
}

// Recall takes the character at the same position in the previous line: after "xyz", Ctrl-D brings
// the fourth character of "abcdef", the d. Some literals are split so that a following letter is
// not read as part of the hex escape, and the extended-key case gives its length, 6, because a
// plain C string would end at the first \0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadLineTest,
    ::testing::Values(
        ReadLineCase{"plain", "", "12.5", "12.5", "12.5"},
        ReadLineCase{"backspace", "", "12x\b5", "125", "125"},
        ReadLineCase{"ctrl_s_erases", "", "ab\x13", "a", "a"},
        ReadLineCase{"backspace_on_empty", "", "\b\ba", "a", "a"},
        ReadLineCase{"esc_erases_line", "", "abc\x1b" "d", "d", "d"},
        ReadLineCase{"ctrl_a_erases_line", "", "abc\x01" "e", "e", "e"},
        ReadLineCase{"ctrl_d_recalls_one", "12.5", "\x04\x04", "12", "12"},
        ReadLineCase{"ctrl_f_recalls_rest", "12.5", "1\x06", "12.5", "12.5"},
        ReadLineCase{"recall_from_same_position", "abcdef", "xyz\x04", "xyzd", "xyzd"},
        ReadLineCase{"recall_past_previous_end", "ab", "abc\x06", "abc", "abc"},
        ReadLineCase{"control_keys_ignored", "", "a\x1a\x02\x07\x09" "b", "ab", "ab"},
        ReadLineCase{"extended_keys_ignored", "", std::string("a\0\x4B" "b\0\x53", 6), "ab", "ab"},
        ReadLineCase{"cp437_kept", "", "\x82t\x82", "\x82t\x82", "\x82t\x82"}),
    [](const auto& info) { return info.param.name; });

// A surface that takes the echo while told to, and records each cell.
struct RecordingEchoSurface final : EchoSurface {
  struct Cell {
    int column, row;
    uint8_t character, colour;
    // Needed to compare whole vectors of cells in one expectation.
    bool operator==(const Cell&) const = default;
  };
  bool takesEcho = true;
  std::vector<Cell> cells;
  bool TakesEcho() const override { return takesEcho; }
  void EchoCell(int column, int row, uint8_t character, uint8_t colour) override {
    cells.push_back({column, row, character, colour});
  }
};

TEST_F(ConsoleTest, ReadLineEchoesIntoTheSurfaceWhileItTakesTheEcho) {
  RecordingEchoSurface surface;
  console.AttachEchoSurface(&surface);
  console.SetTextColour(30);  // blinking yellow: the cells get the colour alone
  console.MoveCursor(7, 23);
  pc.keys.Type("1x\b5\r");
  EXPECT_EQ(console.ReadLine(), "15");
  using Cell = RecordingEchoSurface::Cell;
  // The backspace is echoed as a space over the x at column 8, and the 5 then lands on that same
  // cell. Colour 30 is 16 + 14, so 14 remains without the blink.
  EXPECT_EQ(surface.cells, (std::vector<Cell>{{7, 23, '1', 14}, {8, 23, 'x', 14},
                                              {8, 23, ' ', 14}, {8, 23, '5', 14}}));
  EXPECT_EQ(pc.Row(23, 7, 2), "  ");  // the text screen keeps what it had
  EXPECT_EQ(console.CursorColumn(), 1);
  EXPECT_EQ(console.CursorRow(), 24);

  // The surface stays attached but now declines, so the next read must echo to the text screen and
  // add no cell.
  surface.takesEcho = false;
  pc.keys.Type("2\r");
  console.MoveCursor(1, 5);
  EXPECT_EQ(console.ReadLine(), "2");
  EXPECT_EQ(pc.TrimmedRow(5), "2");
  EXPECT_EQ(surface.cells.size(), 4u);
}

TEST_F(ConsoleTest, ReadLineKeepsAtMost126Characters) {
  // The four characters past the limit are dropped, yet the carriage return after them still ends
  // the line.
  pc.keys.Type(std::string(130, 'x') + "\r");
  console.MoveCursor(1, 1);
  EXPECT_EQ(console.ReadLine(), std::string(126, 'x'));
  EXPECT_EQ(console.CursorRow(), 3);  // 126 cells echoed: two rows, then the line end
}

TEST_F(ConsoleTest, ReadLineToldToObserver) {
  std::string seen;
  // The view is copied into seen, because it does not own the characters it shows.
  console.lineObserver = [&](std::string_view line) { seen = line; };
  pc.keys.Type("7.5\r");
  console.ReadLine();
  EXPECT_EQ(seen, "7.5");
}

TEST_F(ConsoleTest, BreakAtKeyReadDropsKeysShowsCaretCAndEnds255) {
  console.MoveCursor(1, 4);
  pc.keys.TypeAhead("abc");
  // The break is already pending when ReadKey is called, so it must win over the three keys typed
  // ahead.
  pc.machine.keyboard.RequestBreak();
  try {
    console.ReadKey();
    FAIL() << "no end";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  EXPECT_EQ(pc.Row(4, 1, 2), "^C");
  EXPECT_EQ(console.CursorRow(), 5);
  EXPECT_FALSE(pc.machine.keyboard.KeyPending());
}

TEST_F(ConsoleTest, BreakWhileWaitingForAKeyIsNoticed) {
  pc.keys.Break();
  EXPECT_THROW(
      {
        try {
          console.ReadLine();
        } catch (const ProgramEnd& end) {
          EXPECT_EQ(end.status, 255);
          // Thrown again so that EXPECT_THROW sees the exception once its status has been checked.
          throw;
        }
      },
      ProgramEnd);
}

TEST_F(ConsoleTest, BreakIsNoticedAtTheNextWrite) {
  pc.machine.keyboard.RequestBreak();
  EXPECT_THROW(console.Write("x"), ProgramEnd);
  // With "^C" in the first two columns, the x cannot have been written ahead of it.
  EXPECT_EQ(pc.Row(1, 1, 2), "^C");
}

// The PC timer divides about 1193182 Hz by a 16-bit number: 18 Hz would need about 66288, over
// 65535, while 19 Hz needs about 62799. Stopping the tone is recorded as 0.
TEST_F(ConsoleTest, LowTonesLeaveTheSpeakerAlone) {
  console.StartTone(10);
  console.StartTone(18);
  console.StartTone(19);
  console.StopTone();
  EXPECT_EQ(pc.keys.tones, (std::vector<int>{19, 0}));
}

TEST_F(ConsoleTest, PauseWaitsOnTheFrontEndClock) {
  const int64_t before = pc.keys.NowMs();
  console.Pause(3000);
  // An exact match is possible because both readings come from the front end's clock, not from
  // real time.
  EXPECT_EQ(pc.keys.NowMs() - before, 3000);
}

}  // namespace
}  // namespace vrz
