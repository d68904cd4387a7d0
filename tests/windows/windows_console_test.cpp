#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "front_ends/windows_console/windows_console_front_end.h"
#include "pc/end_notes.h"
#include "pc/keyboard_data.h"
#include "pc/video.h"

namespace vrz {
namespace {

// The console as the tests see it: the cells written, the cursor, the
// events waiting, whether it was given back.
class FakeConsole final : public ConsoleCalls {
 public:
  struct State {
    bool taken = false;
    bool givenBack = false;
    bool refuse = false;
    std::array<CHAR_INFO, 80 * 25> cells{};
    int cellsWritten = 0;
    int cursorColumn = -1;
    int cursorRow = -1;
    bool cursorVisible = false;
    std::vector<INPUT_RECORD> input;
    HANDLE inputEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE breakEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  };
  explicit FakeConsole(State& state) : state_(state) {}

  bool Take() override {
    state_.taken = !state_.refuse;
    return state_.taken;
  }
  void GiveBack() override { state_.givenBack = state_.taken; }
  void WriteCells(const CHAR_INFO* cells, int column, int row, int count) override {
    for (int i = 0; i < count; ++i) state_.cells[static_cast<size_t>(row * 80 + column + i)] = cells[i];
    state_.cellsWritten += count;
  }
  void SetCursor(int column, int row, bool visible) override {
    state_.cursorColumn = column;
    state_.cursorRow = row;
    state_.cursorVisible = visible;
  }
  HANDLE InputHandle() override { return state_.inputEvent; }
  HANDLE BreakHandle() override { return state_.breakEvent; }
  std::vector<INPUT_RECORD> ReadInput() override {
    ::ResetEvent(state_.inputEvent);
    return std::exchange(state_.input, {});
  }
  void LockStates(bool& capsLock, bool& numLock, bool& scrollLock) override {
    capsLock = false;
    numLock = true;
    scrollLock = false;
  }
  void SetTitle(const wchar_t*) override {}

 private:
  State& state_;
};

class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frontEnd_ = WindowsConsoleFrontEnd::Open(video_, keyboard_, std::make_unique<FakeConsole>(console_));
    ASSERT_NE(frontEnd_, nullptr);
  }
  const CHAR_INFO& Cell(int column, int row) const {
    return console_.cells[static_cast<size_t>((row - 1) * 80 + column - 1)];
  }
  void Key(uint16_t virtualKey, wchar_t character, DWORD control = 0, WORD repeat = 1,
           bool down = true) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = repeat;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    record.Event.KeyEvent.dwControlKeyState = control;
    console_.input.push_back(record);
    ::SetEvent(console_.inputEvent);
  }
  std::vector<uint16_t> Keys() {
    std::vector<uint16_t> words;
    uint16_t word = 0;
    while (keyboard_.PopKey(word)) words.push_back(word);
    return words;
  }

  Video video_;
  KeyboardData keyboard_;
  FakeConsole::State console_;
  std::unique_ptr<WindowsConsoleFrontEnd> frontEnd_;
};

// Each CP437 character is its Unicode one whatever the console's code
// page; the PC's attribute is the console's (blink as bright background).
TEST_F(WindowsConsoleTest, CellsShowCp437InTheirColours) {
  struct Case {
    uint8_t character;
    uint8_t attribute;
    wchar_t shown;
  };
  const Case cases[] = {
      {'A', 0x07, L'A'},      {0x82, 0x1E, L'\u00e9'}, {0xC9, 0x4F, L'\u2554'},
      {0x01, 0x70, L'\u263a'}, {0xF8, 0x8F, L'\u00b0'}, {0x00, 0x07, L' '},
  };
  int column = 1;
  for (const Case& c : cases) video_.text.At(column++, 3) = TextCell{c.character, c.attribute};
  frontEnd_->Flush();
  column = 1;
  for (const Case& c : cases) {
    EXPECT_EQ(Cell(column, 3).Char.UnicodeChar, c.shown) << column;
    EXPECT_EQ(Cell(column, 3).Attributes, c.attribute) << column;
    ++column;
  }
  EXPECT_EQ(console_.cellsWritten, 80 * 25);
  // Then only what changed: one run of one row.
  video_.text.At(10, 7).character = 'x';
  video_.text.At(12, 7).character = 'y';
  frontEnd_->Flush();
  EXPECT_EQ(console_.cellsWritten, 80 * 25 + 3);
  EXPECT_EQ(Cell(12, 7).Char.UnicodeChar, L'y');
}

TEST_F(WindowsConsoleTest, TheCursorFollowsAndHidesOffTheScreen) {
  video_.text.cursorColumn = 5;
  video_.text.cursorRow = 20;
  frontEnd_->Flush();
  EXPECT_EQ(console_.cursorColumn, 4);
  EXPECT_EQ(console_.cursorRow, 19);
  EXPECT_TRUE(console_.cursorVisible);
  video_.text.cursorRow = 26;
  frontEnd_->Flush();
  EXPECT_FALSE(console_.cursorVisible);
}

// Key events become key words; the program's lock states start as the
// keyboard's (Num Lock on here).
TEST_F(WindowsConsoleTest, KeyEventsReachTheKeyBuffer) {
  EXPECT_NE(keyboard_.ShiftState() & KeyboardData::kNumLock, 0);
  Key('A', L'a');
  Key('A', L'a', 0, 1, false);
  Key(VK_F1, 0);
  Key(VK_NUMPAD7, L'7');         // the keypad, Num Lock on: the digit, once
  Key(VK_UP, 0, ENHANCED_KEY);   // the cursor block
  Key('B', L'b', 0, 3);          // held: three of them
  Key(VK_RETURN, L'\r');
  Key(VK_SHIFT, 0, SHIFT_PRESSED);
  std::array<WaitFd, 0> none{};
  EXPECT_EQ(frontEnd_->Wait(none, 0), 0);
  EXPECT_EQ(Keys(), (std::vector<uint16_t>{'a', 0x3B00, '7', 0x4800, 'b', 'b', 'b', '\r'}));
  EXPECT_NE(keyboard_.ShiftState() & KeyboardData::kLeftShift, 0);
}

// Ctrl+C comes as a key (the console's input is raw), Ctrl+Break through
// the console's handler: both are the break key.
TEST_F(WindowsConsoleTest, CtrlCAndCtrlBreakAreTheBreak) {
  Key('C', 0x03, LEFT_CTRL_PRESSED);
  frontEnd_->PollInput();
  EXPECT_TRUE(keyboard_.BreakRequested());
  keyboard_.ClearBreak();
  ::SetEvent(console_.breakEvent);
  std::array<WaitFd, 0> none{};
  frontEnd_->Wait(none, -1);  // the break's event ends the wait
  EXPECT_TRUE(keyboard_.BreakRequested());
  EXPECT_EQ(::WaitForSingleObject(console_.breakEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(WindowsConsoleTest, TheConsoleIsGivenBackAtTheEnd) {
  EXPECT_TRUE(console_.taken);
  EXPECT_FALSE(console_.givenBack);
  frontEnd_->ProgramEnded(0, EndNotes{});
  EXPECT_TRUE(console_.givenBack);
  console_.givenBack = false;
  frontEnd_.reset();
  EXPECT_TRUE(console_.givenBack);  // every end, the destructor's included
}

TEST(WindowsConsoleOpenTest, NoConsoleNoFrontEnd) {
  Video video;
  KeyboardData keyboard;
  FakeConsole::State state;
  state.refuse = true;
  EXPECT_EQ(WindowsConsoleFrontEnd::Open(video, keyboard, std::make_unique<FakeConsole>(state)),
            nullptr);
}

}  // namespace
}  // namespace vrz
