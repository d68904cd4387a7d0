/*
 * Runs EditField on a scripted keyboard and checks what it leaves behind. Play queues keys and
 * Edit runs the field on them until Enter closes it or the script runs dry; the second way leaves
 * the field open, so its state in mid-edit can be inspected. The checks read the shared globals
 * such as FieldText and FieldPos, the screen cells and colours, the cursor and the count of bells.
 * Where the state between keys matters, keys.onWait looks at it before each key is taken.
 */
#include "entry/field_editor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "entry/keyboard_layer.h"
#include "entry_fixture.h"
#include "pc/program_end.h"

namespace vrz::testing {
namespace {

using namespace std::string_literals;
using KB = KeyboardData;

// kind is 'N' for a number field and 'A' for a text field. Row and column count from 1, and the
// cell just after the width is blanked when the field closes.
struct Field {
  const char* name;
  char kind;
  const char* defaultText;
  uint8_t row;
  int16_t column;
  int16_t width;
};

// The program's three fields.
constexpr Field kBaud{"baud", 'N', "9600", 12, 50, 4};
constexpr Field kDrive{"drive", 'A', "A", 5, 56, 1};
constexpr Field kName{"name", 'A', "", 10, 46, 8};

// Keys in a script: a NUL introduces the second byte of an extended key;
// "\0\x52" is the Ins key, which also toggles the Insert bit.
const std::string kHomeKey = "\0\x47"s;
// The s suffix keeps the leading NUL: made from a plain literal, the string would end before it
// and be empty.
const std::string kLeftKey = "\0\x4B"s;
const std::string kRightKey = "\0\x4D"s;
const std::string kEndKey = "\0\x4F"s;
const std::string kInsKey = "\0\x52"s;
const std::string kDelKey = "\0\x53"s;

// Cells of an open field that hold no text show the byte B0, not a space, so a test can tell empty
// from blanked.
std::string Fill(int count) { return std::string(static_cast<size_t>(count), '\xB0'); }
std::string Repeat(const std::string& key, int count) {
  std::string keys;
  for (int i = 0; i < count; ++i) keys += key;
  return keys;
}

class FieldEditorTest : public EntryTest {
 protected:
  // Each NUL takes the byte after it as a scan code, so a script must not end in a NUL.
  void Play(const std::string& script) {
    for (size_t i = 0; i < script.size(); ++i) {
      const auto c = static_cast<uint8_t>(script[i]);
      if (c != 0) {
        keys.Type(std::string(1, static_cast<char>(c)));
      } else if (static_cast<uint8_t>(script[++i]) == KB::kInsScan) {
        keys.TypeInsert();
      } else {
        keys.TypeExtended(static_cast<uint8_t>(script[i]));
      }
    }
  }
  // Runs the field on the keys queued so far: true when Enter closed it,
  // false when it was left waiting for a key the script does not have.
  bool Edit(const Field& field, uint8_t capsLock = 0) {
    // Only the end of the script is caught: a ProgramEnd, as after a break, passes on to the test.
    try {
      EditField(console, keyboard, field.kind, field.defaultText, field.row, field.column,
                field.width, capsLock);
      return true;
    } catch (const ScriptExhausted&) {
      return false;
    }
  }
  std::string FieldCells(const Field& field) const {
    return Cells(field.column, field.row, field.width);
  }
};

class ProgramFieldTest : public FieldEditorTest, public ::testing::WithParamInterface<Field> {};

TEST_P(ProgramFieldTest, EnterAtOnceReturnsTheDefaultAndLeavesItShown) {
  const Field& field = GetParam();
  const std::string defaultText = field.defaultText;
  const int length = static_cast<int>(defaultText.size());
  console.SetTextColour(field.kind == 'N' ? 15 : 6);  // the caller's colour
  Play("\r");
  ASSERT_TRUE(Edit(field));

  EXPECT_EQ(FieldText, defaultText);
  EXPECT_EQ(Cells(field.column, field.row, field.width + 1),
            defaultText + std::string(static_cast<size_t>(field.width - length) + 1, ' '));
  // The default was written in the caller's colour at high intensity.
  for (int i = 0; i < length; ++i) {
    // Intensity is bit 8 of the attribute: colour 6 becomes 0x0E, while 15 has it already.
    EXPECT_EQ(AttributeAt(field.column + i, field.row), field.kind == 'N' ? 0x0F : 0x0E);
  }
  for (int i = length; i <= field.width; ++i) EXPECT_EQ(AttributeAt(field.column + i, field.row), 0x07);
  EXPECT_EQ(FieldTemplate, std::string(static_cast<size_t>(field.width - length), ' '));
  EXPECT_EQ(Cursor(), std::make_pair(1, field.row + 1));
  EXPECT_EQ(console.Attribute(), 0x07);
  // The lock states forced for the field stay, and the status line shows them.
  EXPECT_EQ(keyboard.ShiftState(), field.kind == 'N' ? 0xA0 : 0x80);
  EXPECT_EQ(StatusLine(), field.kind == 'N' ? "     NUM Insert" : "         Insert");
  EXPECT_EQ(keys.bells, 0);
}

TEST_P(ProgramFieldTest, OpensOnTheFirstCellWhateverTheLastFieldLeft) {
  const Field& field = GetParam();
  // Leftovers of an earlier field, which opening must clear. With no key queued, Edit stops at the
  // first wait.
  FieldText = "7";
  FieldPos = 3;
  ASSERT_FALSE(Edit(field));
  EXPECT_EQ(Cursor(), std::make_pair(int{field.column}, int{field.row}));
  EXPECT_EQ(FieldText, "");
  EXPECT_EQ(FieldPos, 1);
  const std::string shown = field.defaultText;
  EXPECT_EQ(FieldCells(field), shown.empty() ? Fill(field.width) : shown);
}

INSTANTIATE_TEST_SUITE_P(Fields, ProgramFieldTest, ::testing::Values(kBaud, kDrive, kName),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FieldEditorTest, FirstCharacterWipesTheDefault) {
  Play("2");
  ASSERT_FALSE(Edit(kBaud));
  EXPECT_EQ(FieldCells(kBaud), "2" + Fill(3));
  EXPECT_EQ(FieldText, "2");
  EXPECT_EQ(Cursor(), std::make_pair(51, 12));
  for (int column = 50; column < 54; ++column) EXPECT_EQ(AttributeAt(column, 12), 0x07);
}

// The default is only shown, not held as text, so FieldText is empty in every case. Even x, which
// a number field refuses, wipes it from the screen.
TEST_F(FieldEditorTest, EditingKeysAsFirstKeyWipeTheDefaultButInsDoesNot) {
  struct Case {
    std::string key;
    std::string cells;
  };
  const Case cases[] = {
      {kRightKey, Fill(4)}, {kLeftKey, Fill(4)}, {kHomeKey, Fill(4)}, {kEndKey, Fill(4)},
      {"\x1b", Fill(4)},    {"\b", Fill(4)},     {kDelKey, Fill(4)},  {"\x04", Fill(4)},
      {"x", Fill(4)},       {kInsKey, "9600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("key " + std::to_string(static_cast<uint8_t>(c.key.back())));
    Play(c.key);
    ASSERT_FALSE(Edit(kBaud));
    EXPECT_EQ(FieldCells(kBaud), c.cells);
    EXPECT_EQ(FieldText, "");
    EXPECT_EQ(Cursor(), std::make_pair(50, 12));
  }
}

// Enter on an empty text gives back the default but does not draw it again: the cells keep their
// fill characters and only the trailing blank is added.
TEST_F(FieldEditorTest, EscThenEnterReturnsTheDefaultOverFillCharacters) {
  for (const std::string& keys : {"\x1b\r"s, "24\x1b\r"s}) {
    Play(keys);
    ASSERT_TRUE(Edit(kBaud));
    EXPECT_EQ(FieldText, "9600");
    EXPECT_EQ(Cells(50, 12, 5), Fill(4) + " ");
    EXPECT_EQ(Cursor(), std::make_pair(1, 13));
  }
}

TEST_F(FieldEditorTest, OneCellFieldInInsertAndOverwriteMode) {
  struct Seen {
    std::string text;
    int bells;
    int column;
  };
  std::vector<Seen> seen;
  // Called before each key is taken, so entry i shows the effect of the keys before key i; five
  // keys give five entries.
  keys.onWait = [&] { seen.push_back({FieldText, keys.bells, console.CursorColumn()}); };
  Play("b" "c" + kInsKey + "c" "\r");
  ASSERT_TRUE(Edit(kDrive));
  const std::vector<std::tuple<std::string, int, int>> expected = {
      {"", 0, 56},   // the default shown, not taken
      {"b", 1, 56},  // fills the field: bell, the cursor stays on it
      {"b", 2, 56},  // insert mode: refused with the bell
      {"b", 3, 56},  // Ins on a full field sounds too
      {"c", 4, 56},  // overwrite mode: replaced, with the bell
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(std::tie(seen[i].text, seen[i].bells, seen[i].column), expected[i]) << "key " << i;
  }
  EXPECT_EQ(FieldText, "c");
  EXPECT_EQ(keys.bells, 4) << "Enter makes no sound";
  EXPECT_EQ(Cells(56, 5, 2), "c ");
}

TEST_F(FieldEditorTest, CapsLockOpensTheTextFieldWithCapsOn) {
  Play("\r");
  ASSERT_TRUE(Edit(kName, 1));
  // 0x80 for Insert plus 0x40 for Caps Lock.
  EXPECT_EQ(keyboard.ShiftState(), 0xC0);
  EXPECT_EQ(StatusLine(), "CAPS     Insert");
}

TEST_F(FieldEditorTest, EditingKeysInTheNameField) {
  struct Case {
    const char* what;
    std::string keys;
    std::string text;
    // The cursor's cell, counted from 1.
    int pos;
    std::string cells;
    int bells = 0;
  };
  // Backspace takes the character before the cursor: "abcd" leaves the cursor on cell 5, two Lefts
  // on 3, and b goes. On a full field the cursor stands on the last letter, so Backspace takes g,
  // not h. A bell sounds when a letter fills the field and again when one is refused for want of
  // room, hence 2 for the insert into a full field.
  const Case cases[] = {
      {"Backspace at the start", "abc" + kHomeKey + "\b", "abc", 1, "abc" + Fill(5)},
      {"Backspace in the middle", "abcd" + kLeftKey + kLeftKey + "\b", "acd", 2, "acd" + Fill(5)},
      {"Backspace at the end", "abc\b", "ab", 3, "ab" + Fill(6)},
      {"Backspace on a full field", "abcdefgh\b", "abcdefh", 7, "abcdefh" + Fill(1), 1},
      {"Del at the start", "abc" + kHomeKey + kDelKey, "bc", 1, "bc" + Fill(6)},
      {"Del in the middle", "abcd" + kLeftKey + kLeftKey + kDelKey, "abd", 3, "abd" + Fill(5)},
      {"Del past the end", "abc" + kDelKey, "abc", 4, "abc" + Fill(5)},
      {"Ctrl+Backspace", "abc" + kHomeKey + "\x7f", "bc", 1, "bc" + Fill(6)},
      {"Right stops after the text", "ab" + kHomeKey + Repeat(kRightKey, 3), "ab", 3,
       "ab" + Fill(6)},
      {"Right stops on the last cell", "abcdefgh" + kHomeKey + Repeat(kRightKey, 9), "abcdefgh",
       8, "abcdefgh", 1},
      {"Left stops on the first cell", "ab" + Repeat(kLeftKey, 4), "ab", 1, "ab" + Fill(6)},
      {"Ctrl+S and Ctrl+D", "abc\x13\x13\x04", "abc", 3, "abc" + Fill(5)},
      {"End after the text", "abc" + kHomeKey + kEndKey, "abc", 4, "abc" + Fill(5)},
      {"End on a full field", "abcdefgh" + kHomeKey + kEndKey, "abcdefgh", 8, "abcdefgh", 1},
      {"Ctrl+G and Ctrl+O", "abc\x07" "x\x0f", "xabc", 5, "xabc" + Fill(4)},
      {"insert in the middle", "ac" + kLeftKey + "b", "abc", 3, "abc" + Fill(5)},
      {"insert into a full field", "abcdefgh" + kHomeKey + "x", "abcdefgh", 1, "abcdefgh", 2},
      {"overwrite in the middle", "abc" + kHomeKey + kInsKey + "x", "xbc", 2, "xbc" + Fill(5)},
      {"overwrite past the end", kInsKey + "ab", "ab", 3, "ab" + Fill(6)},
      {"Esc empties the field", "abc\x1b", "", 1, Fill(8)},
      {"Up, Down, PgUp, PgDn, Tab enter nothing", "ab\0\x48\0\x50\0\x49\0\x51\t"s, "ab", 3,
       "ab" + Fill(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    keys.bells = 0;
    Play(c.keys);
    ASSERT_FALSE(Edit(kName));
    EXPECT_EQ(FieldText, c.text);
    EXPECT_EQ(FieldPos, c.pos);
    EXPECT_EQ(FieldCells(kName), c.cells);
    EXPECT_EQ(Cursor(), std::make_pair(kName.column + c.pos - 1, int{kName.row}));
    EXPECT_EQ(keys.bells, c.bells);
  }
}

TEST_F(FieldEditorTest, TextFieldTakesLettersAndAccentsButNotAGraveAOrTilde) {
  // Ten characters are typed; \x85 and ~ are dropped without a sound, and the eight left just fill
  // the field.
  Play("a\x82\x85~Z\x87\x88\x8A\xF8}" "\r");
  ASSERT_TRUE(Edit(kName));
  EXPECT_EQ(FieldText, "a\x82Z\x87\x88\x8A\xF8}");
  EXPECT_EQ(keys.bells, 1) << "only the eighth character, which filled the field";
}

TEST_F(FieldEditorTest, NumberFieldRefusesLettersSilentlyWhileThereIsRoom) {
  // The refused a and \x82 make no sound because the text never gets beyond three of its four
  // cells.
  Play("9a6\x82" ".\r");
  ASSERT_TRUE(Edit(kBaud));
  EXPECT_EQ(FieldText, "96.");
  EXPECT_EQ(keys.bells, 0);
}

TEST_F(FieldEditorTest, FullNumberFieldSoundsForEveryKeyButEnter) {
  // The fourth digit fills the field (bell 1), x is refused (2), Ins switches to overwriting (3)
  // and 5 replaces the last 0 (4).
  Play("2400x" + kInsKey + "5\r");
  ASSERT_TRUE(Edit(kBaud));
  EXPECT_EQ(FieldText, "2405");
  EXPECT_EQ(keys.bells, 4);
}

TEST_F(FieldEditorTest, LockChangesWhileWaitingRepaintTheStatusLineAndReturnTheCursor) {
  Play("1");
  keys.ToggleShift(KB::kCapsLock);
  Play("2");
  // A number field opens with Num Lock on, so this turns it off and NUM goes from the status line.
  // Painting that line must leave the cursor back at column 52.
  keys.ToggleShift(KB::kNumLock);
  ASSERT_FALSE(Edit(kBaud));
  EXPECT_EQ(StatusLine(), "CAPS     Insert");
  EXPECT_EQ(FieldText, "12");
  EXPECT_EQ(FieldCells(kBaud), "12" + Fill(2));
  EXPECT_EQ(Cursor(), std::make_pair(52, 12));
}

TEST_F(FieldEditorTest, ScrollLockFreezesTheStatusLineAndTheMode) {
  Play("a");
  keys.ToggleShift(KB::kScrollLock);
  // b goes in after a, then c before them: "cab", with the cursor on cell 2, where x later
  // replaces a.
  Play(kInsKey + "b" + kHomeKey + "c");  // Ins unseen: still inserting
  keys.ToggleShift(KB::kScrollLock);
  Play("x");  // Insert now off and shown so: overwriting
  ASSERT_FALSE(Edit(kName));
  EXPECT_EQ(FieldText, "cxb");
  EXPECT_EQ(StatusLine(), std::string(15, ' '));
  EXPECT_EQ(InsertFlag, 0);
}

TEST_F(FieldEditorTest, BreakWhileEditingEndsTheProgram) {
  Play("12");
  keys.Break();
  try {
    Edit(kBaud);
    FAIL() << "the field returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
  EXPECT_EQ(Cells(52, 12, 2), "^C");
}

// Whether the screen still shows `before` outside the field, its trailing
// blank and the status line.
bool SameOutside(const TextScreen& now, const TextScreen& before, int row, int column,
                 int width) {
  // Two bytes a cell leave no room for padding, whose stray values would upset the memcmp.
  static_assert(sizeof(TextCell) == 2);
  TextScreen patched = now;
  // The cells that may differ are copied back from before, so one comparison covers the rest;
  // column + width is the trailing blank.
  for (int c = column; c <= column + width; ++c) patched.At(c, row) = before.At(c, row);
  for (int c = 65; c <= 79; ++c) patched.At(c, 25) = before.At(c, 25);
  return std::memcmp(patched.cells.data(), before.cells.data(), sizeof(before.cells)) == 0;
}

void FillScreen(Video& video) {
  for (TextCell& cell : video.text.cells) cell = {'#', 0x1E};
}

TEST_F(FieldEditorTest, FieldThatDoesNotFitIsClampedToItsRow) {
  struct Case {
    uint8_t row;
    int16_t column, width;
    int expectedRow, expectedColumn, expectedWidth;
  };
  // The trailing blank must fit on the 80-column row: at column 78 a width of 8 comes down to 2,
  // for cells 78 and 79 and the blank in 80. A width below 1 becomes 1, 40 becomes 32, columns are
  // kept within 1 to 79, and row 0 becomes 1.
  const Case cases[] = {
      {3, 78, 8, 3, 78, 2}, {3, 1, 0, 3, 1, 1},  {3, 1, -7, 3, 1, 1},    {3, 1, 40, 3, 1, 32},
      {3, -5, 4, 3, 1, 4},  {3, 100, 4, 3, 79, 1}, {0, 10, 4, 1, 10, 4}, {3, 79, 1, 3, 79, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + ", " + std::to_string(c.column) + ", " +
                 std::to_string(c.width));
    FillScreen(video);
    const TextScreen before = video.text;
    Play(std::string(40, 'k') + "\r");
    EditField(console, keyboard, 'A', "", c.row, c.column, c.width, 0);
    EXPECT_EQ(FieldText, std::string(static_cast<size_t>(c.expectedWidth), 'k'));
    EXPECT_TRUE(SameOutside(video.text, before, c.expectedRow, c.expectedColumn, c.expectedWidth));
    EXPECT_EQ(Cursor(), std::make_pair(1, c.expectedRow + 1));
  }
}

TEST_F(FieldEditorTest, DefaultLongerThanTheFieldIsCutToIt) {
  FillScreen(video);
  Play("\r");
  EditField(console, keyboard, 'N', "123456", 12, 50, 4, 0);
  EXPECT_EQ(FieldText, "1234");
  EXPECT_EQ(Cells(50, 12, 6), "1234 #");
}

// Up to 10,000 keys of every sort in each field: the editor keeps to its
// cells, its text to its width, and the screen to what it says.
TEST_F(FieldEditorTest, RandomKeysStayInsideTheField) {
  const std::string statusLines[] = {
      "               ", "     NUM       ", "CAPS           ", "CAPS NUM       ",
      "         Insert", "     NUM Insert", "CAPS     Insert", "CAPS NUM Insert",
  };
  for (const Field& field : {kBaud, kDrive, kName}) {
    SCOPED_TRACE(field.name);
    // Seeded anew for each field, so all three get the same keys and a failure can be run again.
    std::mt19937 random(20240611);
    auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    const uint8_t scans[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x53, 0x3B, 0x2E};
    const uint8_t shiftMasks[] = {KB::kCapsLock, KB::kNumLock, KB::kScrollLock, KB::kAlt,
                                  KB::kCtrl,     KB::kLeftShift, KB::kRightShift};
    for (int i = 0; i < 10000; ++i) {
      const int kind = pick(0, 99);
      if (kind < 45) {
        keys.Type(std::string(1, static_cast<char>(pick(0x20, 0xFF))));
      } else if (kind < 60) {
        // 13 is Enter, so each field gets about 10000 x 0.15 / 32 = 47 of them, well above the 10
        // closings asked for at the end.
        const int control = pick(1, 32);
        keys.Type(std::string(1, static_cast<char>(control == 32 ? 0x7F : control)));
      } else if (kind < 75) {
        keys.TypeExtended(scans[pick(0, std::size(scans) - 1)]);
      } else if (kind < 82) {
        keys.TypeExtended(static_cast<uint8_t>(pick(0, 255)));
      } else if (kind < 90) {
        keys.TypeInsert();
      } else if (kind < 95) {
        keys.ToggleShift(shiftMasks[pick(0, std::size(shiftMasks) - 1)]);
      } else {
        keys.SetShift(shiftMasks[pick(0, std::size(shiftMasks) - 1)], pick(0, 1) == 1);
      }
    }

    FillScreen(video);
    const TextScreen before = video.text;
    std::string fault;
    auto check = [&] {
      const int length = static_cast<int>(FieldText.size());
      const std::string cells = FieldCells(field);
      const std::string status = StatusLine();
      if (length > field.width) return "text longer than the field: " + FieldText;
      // One past the text, but held on the last cell when the field is full: width 8 allows 1 to 4
      // for three letters and 1 to 8 for eight.
      if (FieldPos < 1 || FieldPos > std::min(length + 1, int{field.width})) {
        return "cursor cell " + std::to_string(FieldPos);
      }
      if (Cursor() != std::make_pair(field.column + FieldPos - 1, int{field.row})) {
        // The lambda names no return type, so each return must be a std::string; hence the s
        // suffix on the bare literals.
        return "cursor not on its cell"s;
      }
      // With no text, the cells may still show the default, so they are compared only once there
      // is some.
      if (length > 0 && cells != FieldText + Fill(field.width - length)) {
        return "cells '" + cells + "' for text '" + FieldText + "'";
      }
      // The fill pattern can still be there if Scroll Lock was on when the field opened and kept
      // the status line from being painted.
      if (status != "###############" &&
          std::find(std::begin(statusLines), std::end(statusLines), status) ==
              std::end(statusLines)) {
        return "status line '" + status + "'";
      }
      // The trailing blank is only ever written when the field closes.
      const TextCell trailing = video.text.At(field.column + field.width, field.row);
      // After the first closing the blank stays there, while before still holds the # pattern;
      // both are therefore accepted.
      if (trailing != before.At(field.column + field.width, field.row) &&
          trailing != TextCell{' ', 0x07}) {
        return "trailing cell written while editing"s;
      }
      if (!SameOutside(video.text, before, field.row, field.column, field.width)) {
        return "written outside the field"s;
      }
      return ""s;
    };
    keys.onWait = [&] {
      if (fault.empty()) fault = check();
    };
    int closed = 0;
    // Each Enter among the keys closes the field, and the next round opens it again on the rest;
    // running out of keys ends the loop.
    while (Edit(field)) {
      ++closed;
      EXPECT_LE(FieldText.size(), static_cast<size_t>(field.width));
      EXPECT_EQ(Cursor(), std::make_pair(1, field.row + 1));
      EXPECT_EQ(console.Attribute(), 0x07);
    }
    // keys outlives this round, but the callback refers to its local fault and check.
    keys.onWait = nullptr;
    EXPECT_EQ(fault, "");
    EXPECT_GT(closed, 10) << "Enter is among the keys";
  }
}

}  // namespace
}  // namespace vrz::testing
