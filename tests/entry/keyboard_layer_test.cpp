/*
 * Runs the keyboard helpers against a scripted keyboard and an in-memory text screen, then
 * compares the cells, colours, cursor, shift bytes and insert flag they leave behind. Keys typed
 * ahead are there at once, while other script steps are played as the code under test polls or
 * waits, so a helper that waits once too often runs the script dry and throws. The later tests
 * build on the earlier ones: the wait loop is judged by the status line and insert flag that the
 * painter is first checked for alone. The insert flag and the placement counter live outside the
 * fixture and outlast a single test.
 */
#include "entry/keyboard_layer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "entry_fixture.h"
#include "pc/program_end.h"

namespace vrz::testing {
namespace {

using KB = KeyboardData;

class KeyboardLayerTest : public EntryTest {};

TEST_F(KeyboardLayerTest, FlushKeyboardDropsTypedAheadKeysBothBytesOfExtendedOnes) {
  keys.TypeAhead("ab");
  keyboard.PushKey(0, 0x3B);  // F1
  keyboard.PushKey('c');
  FlushKeyboard(console);
  EXPECT_FALSE(console.KeyPending());

  // Half an extended key read: its second byte, held by the console, goes too.
  keyboard.PushKey(0, 0x48);
  // Reading the leading 0 leaves 0x48 with the console, so a flush that emptied only the
  // keyboard's own queue would fail here.
  ASSERT_EQ(console.ReadKey(), 0);
  FlushKeyboard(console);
  EXPECT_FALSE(console.KeyPending());
}

TEST_F(KeyboardLayerTest, FlushKeyboardKeepsKeysTypedAfterIt) {
  keys.TypeAhead("ab");
  keys.Idle(3);  // one key test for each key and the one that finds none
  keys.Type("c");
  FlushKeyboard(console);
  EXPECT_EQ(console.ReadKey(), 'c');
}

TEST_F(KeyboardLayerTest, FlushKeyboardWithNothingPendingReturnsAtOnce) {
  FlushKeyboard(console);  // an exhausted script would throw if it waited
  EXPECT_FALSE(keyboard.KeyPending());
}

TEST_F(KeyboardLayerTest, WriteHighlightedLeavesLightGreyOnBlackWhateverCameBefore) {
  console.SetTextColour(30);  // yellow, blinking
  console.SetBackground(1);
  console.MoveCursor(3, 4);
  WriteHighlighted(console, "CAPS");
  EXPECT_EQ(Cells(3, 4, 4), "CAPS");
  // The four letters fill columns 3 to 6, which puts the cursor on 7. Neither the blink nor the
  // background set above may show in 0x70.
  for (int c = 3; c < 7; ++c) EXPECT_EQ(AttributeAt(c, 4), 0x70) << c;
  EXPECT_EQ(console.Attribute(), 0x07);
  EXPECT_EQ(Cursor(), std::make_pair(7, 4));
}

TEST_F(KeyboardLayerTest, WriteHighlightedCutsTextAt255Characters) {
  console.MoveCursor(1, 1);
  WriteHighlighted(console, std::string(300, 'x'));
  // 255 cells: three full rows and 15 cells of the fourth.
  EXPECT_EQ(Cursor(), std::make_pair(16, 4));
  // Column 15 holds the last x and column 16 is still blank, so a cut one character early or late
  // is caught.
  EXPECT_EQ(Cells(15, 4, 2), "x ");
}

TEST_F(KeyboardLayerTest, SetKeyboardFlagsWritesTheShiftWordOnceOrNotAtAll) {
  struct Case {
    char caps, num, ins;
    std::optional<uint16_t> word;  // nothing: the shift bytes stay
  };
  const Case cases[] = {
      {'C', 'N', 'I', 0x00E0}, {'C', 'N', ' ', 0x0060}, {'C', ' ', 'I', 0x00C0},
      {'C', 'x', ' ', 0x0040}, {' ', 'N', 'I', 0x00A0}, {' ', 'N', 'i', 0x0020},
      {' ', ' ', 'I', 0x0080}, {' ', 'n', ' ', 0x0000}, {'c', 'N', 'I', std::nullopt},
      {'N', 'N', 'I', std::nullopt}, {'\0', ' ', 'I', std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("caps '") + c.caps + "' num '" + c.num + "' ins '" + c.ins + "'");
    keyboard.WriteShiftWord(0x0513);  // Scroll Lock and both shifts, something held
    SetKeyboardFlags(keyboard, c.caps, c.num, c.ins);
    // Both bytes are compared because a write replaces the whole word: for 0x0060 the old 0x13 and
    // 0x05 must be gone, while a refused call must leave both.
    const uint16_t expected = c.word.value_or(0x0513);
    EXPECT_EQ(keyboard.ShiftState(), expected & 0xFF);
    EXPECT_EQ(keyboard.SecondShiftState(), expected >> 8);
  }
}

struct StatusCase {
  uint8_t state;
  const char* line;  // nullptr: nothing painted
  int insertFlag;    // -1: unchanged
};
// GoogleTest finds this by argument lookup and uses it to describe a failing parameter. The state
// is widened to int because a uint8_t would print as a character.
void PrintTo(const StatusCase& c, std::ostream* out) { *out << "shift state " << int{c.state}; }

class ShowKeyStatusTest : public KeyboardLayerTest,
                          public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ShowKeyStatusTest, PaintsTheFixedSlotsOrNothing) {
  const StatusCase& c = GetParam();
  // Something already on row 25, column 80 included, and a caller's colour.
  for (int column = 60; column <= 80; ++column) video.text.At(column, 25) = {'#', 0x1E};
  // Holds 160 characters: row 24 at 0 to 79 and row 25 at 80 to 159. Column 80 of row 25 is
  // therefore index 159.
  const std::string before = Cells(1, 24, 80) + Cells(1, 25, 80);
  // Starting from both values shows that a painted state really sets the flag and a skipped one
  // really leaves it alone.
  for (int previous : {0, 1}) {
    InsertFlag = static_cast<uint8_t>(previous);
    keyboard.WriteShiftWord(c.state);
    console.SetTextColour(14);
    ShowKeyStatus(console, keyboard);
    if (c.line == nullptr) {
      EXPECT_EQ(Cells(1, 24, 80) + Cells(1, 25, 80), before);
      EXPECT_EQ(InsertFlag, previous);
      // The cursor has moved to the status line even though nothing was painted, so a caller must
      // put it back in either case.
      EXPECT_EQ(Cursor(), std::make_pair(65, 25));
      continue;
    }
    EXPECT_EQ(StatusLine(), c.line);
    EXPECT_EQ(Cells(80, 25, 1), before.substr(159, 1)) << "column 80 is never written";
    EXPECT_EQ(Cells(1, 25, 64), before.substr(80, 64));
    EXPECT_EQ(InsertFlag, c.insertFlag);
    EXPECT_EQ(Cursor(), std::make_pair(80, 25));
    // Words black on light grey; blanks in the colours of the moment, so
    // light grey on black once a word has been written.
    bool afterWord = false;
    // For "     NUM       ", columns 65 to 69 keep 0x0E, 70 to 72 are 0x70 and 73 to 79 are 0x07.
    for (int column = 65; column <= 79; ++column) {
      const bool inWord = c.line[column - 65] != ' ';
      const uint8_t expected = inWord ? 0x70 : afterWord ? 0x07 : 0x0E;
      EXPECT_EQ(AttributeAt(column, 25), expected) << "column " << column;
      afterWord = afterWord || inWord;
    }
  }
}

// The first eight states are the combinations of 0x20, 0x40 and 0x80. The others have some further
// bit set, and that alone stops the painting, even beside a lock bit.
INSTANTIATE_TEST_SUITE_P(
    States, ShowKeyStatusTest,
    ::testing::Values(StatusCase{0x00, "               ", 0},
                      StatusCase{0x20, "     NUM       ", 0},
                      StatusCase{0x40, "CAPS           ", 0},
                      StatusCase{0x60, "CAPS NUM       ", 0},
                      StatusCase{0x80, "         Insert", 1},
                      StatusCase{0xA0, "     NUM Insert", 1},
                      StatusCase{0xC0, "CAPS     Insert", 1},
                      StatusCase{0xE0, "CAPS NUM Insert", 1},
                      StatusCase{KB::kScrollLock, nullptr, -1},
                      StatusCase{KB::kInsert | KB::kScrollLock, nullptr, -1},
                      StatusCase{KB::kCapsLock | KB::kLeftShift, nullptr, -1},
                      StatusCase{KB::kNumLock | KB::kCtrl, nullptr, -1},
                      StatusCase{KB::kAlt, nullptr, -1}, StatusCase{0xFF, nullptr, -1}));

TEST_F(KeyboardLayerTest, MapExtendedKeyTurnsTheCursorBlockIntoControlCodes) {
  struct Case {
    uint8_t scan, code;
  };
  // The last row and the one before it from ';' on are codes that pass through unchanged: ';' is
  // 0x3B and '.' is 0x2E. Scan codes 0x51 and 0x00 both give 0, so the result cannot tell them
  // apart.
  const Case cases[] = {
      {0x47, 7},    {0x48, 5},    {0x49, 0x12}, {0x4B, 0x13}, {0x4D, 4},
      {0x4F, 0x0F}, {0x50, 0x18}, {0x51, 0},    {0x52, 0x16}, {0x53, 0x7F},
      {0x3B, ';'},  {0x2E, '.'},  {0x4C, 0x4C}, {0x00, 0},    {0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    keyboard.PushKey(0, c.scan);
    // The leading 0 has to be read first, since the mapper fetches only the second byte.
    ASSERT_EQ(console.ReadKey(), 0);
    // 0xAA is not an expected result in the table, so a key left unset fails in each case.
    uint8_t key = 0xAA;
    MapExtendedKey(console, key);
    EXPECT_EQ(key, c.code) << "scan " << int{c.scan};
    EXPECT_FALSE(console.KeyPending());
  }
}

// Counts the cursor placements WaitForKey makes and puts the cursor on a
// recognisable cell.
int placements = 0;
void PlaceAtTen(Console& console) {
  ++placements;
  console.MoveCursor(10, 10);
}

class WaitForKeyTest : public KeyboardLayerTest {
 protected:
  // The counter is shared by the tests here, and they compare it with exact numbers, so each one
  // has to start from 0.
  WaitForKeyTest() { placements = 0; }
};

TEST_F(WaitForKeyTest, KeyAlreadyThereReturnsAfterOneRefreshWithoutReadingIt) {
  keyboard.WriteShiftWord(0xA0);
  keys.TypeAhead("7");
  WaitForKey(console, keyboard, PlaceAtTen);
  EXPECT_EQ(placements, 1);
  EXPECT_EQ(StatusLine(), "     NUM Insert");
  EXPECT_EQ(Cursor(), std::make_pair(10, 10));
  EXPECT_EQ(console.ReadKey(), '7');
}

TEST_F(WaitForKeyTest, RepaintsAtEachShiftChangeWhileWaiting) {
  keyboard.WriteShiftWord(0x80);
  keys.SetShift(KB::kCapsLock, true);
  keys.SetShift(KB::kCapsLock, true);  // no change: no repaint
  keys.ToggleShift(KB::kNumLock);
  int waits = 0;
  keys.onWait = [&] {
    ++waits;
    EXPECT_EQ(Cursor(), std::make_pair(10, 10)) << "the cursor is back before each wait";
  };
  keys.Type("x");
  WaitForKey(console, keyboard, PlaceAtTen);
  // Four script steps make four waits, but only three placements: the first paint, Caps Lock on
  // and Num Lock on. The repeated Caps Lock changes nothing.
  EXPECT_EQ(waits, 4);
  EXPECT_EQ(placements, 3);
  EXPECT_EQ(StatusLine(), "CAPS NUM Insert");
  EXPECT_EQ(InsertFlag, 1);
  EXPECT_EQ(console.ReadKey(), 'x');
}

TEST_F(WaitForKeyTest, InsPressedWhileWaitingRepaintsBeforeTheKeyIsRead) {
  keyboard.WriteShiftWord(0x80);
  keys.TypeInsert();
  WaitForKey(console, keyboard, PlaceAtTen);
  // Ins acts twice: it flips the insert bit, 0x80 to 0, which forces a second refresh, and it also
  // queues an extended key, which ends the wait and is still unread afterwards.
  EXPECT_EQ(placements, 2);
  EXPECT_EQ(StatusLine(), std::string(15, ' '));
  EXPECT_EQ(InsertFlag, 0);
  EXPECT_EQ(keyboard.ShiftState(), 0);
  EXPECT_EQ(console.ReadKey(), 0);
  EXPECT_EQ(console.ReadKey(), KB::kInsScan);
}

TEST_F(WaitForKeyTest, ScrollLockWhileWaitingOnlyMovesTheCursorThereAndBack) {
  keyboard.WriteShiftWord(0xC0);
  keys.ToggleShift(KB::kScrollLock);
  keys.onWait = [&] { EXPECT_EQ(StatusLine(), "CAPS     Insert"); };
  keys.Type("q");
  WaitForKey(console, keyboard, PlaceAtTen);
  // The new bit counts as a change, so the painter runs again, but it paints nothing with Scroll
  // Lock on. The old words and the flag stay, and the second placement brings the cursor back from
  // row 25.
  EXPECT_EQ(placements, 2);
  EXPECT_EQ(StatusLine(), "CAPS     Insert");
  EXPECT_EQ(InsertFlag, 1);
  EXPECT_EQ(Cursor(), std::make_pair(10, 10));
}

TEST_F(WaitForKeyTest, BreakWhileWaitingEndsTheProgramWithCaretC) {
  keys.Break();
  try {
    WaitForKey(console, keyboard, PlaceAtTen);
    FAIL() << "WaitForKey returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  // The echo lands where the placement callback left the cursor, not on the status line.
  EXPECT_EQ(Cells(10, 10, 2), "^C");
}

}  // namespace
}  // namespace vrz::testing
