/*
 * Runs the PC's screen and keyboard on the Windows console, with the graph in a separate window.
 * For input, ReadKeys turns the break event and the console's records into key events and applies
 * them to keyboard_. For output, Flush compares video_.text with shown_, the copy of what the
 * console already has, and writes the stretch that changed in a row. The wait loop drives both
 * through the hooks it calls back on this object. Open comes first, as it takes the console that
 * ProgramEnded or the destructor gives back.
 */
#include "front_ends/windows_console/windows_console_front_end.h"

#include <algorithm>
#include <array>
#include <string>

#include "front_ends/windows/handle_wait.h"
#include "front_ends/windows/standard_streams.h"
#include "front_ends/windows/windows_keys.h"
#include "pc/cp437.h"
#include "pc/monotonic_clock.h"
#include "devices/windows/wait_handle.h"

namespace vrz {

CHAR_INFO ConsoleCell(const TextCell& cell) {
  CHAR_INFO out{};
  out.Char.UnicodeChar = static_cast<WCHAR>(kCp437ToUnicode[cell.character]);
  out.Attributes = cell.attribute;
  return out;
}

std::vector<KeyEvent> ConsoleKeyEvents(const KEY_EVENT_RECORD& record, uint8_t shiftState,
                                       uint16_t& lastDown) {
  WindowsKey key;
  key.down = record.bKeyDown != FALSE;
  key.virtualKey = record.wVirtualKeyCode;
  // A down record for the key already down is a repetition: after a release, two down records of
  // key 65 give false, then true. The release clears lastDown, so the next press is new.
  key.repeat = key.down && lastDown == key.virtualKey;
  lastDown = key.down ? key.virtualKey : 0;
  key.scanCode = static_cast<uint8_t>(record.wVirtualScanCode);
  key.extended = (record.dwControlKeyState & ENHANCED_KEY) != 0;
  key.shift = (record.dwControlKeyState & SHIFT_PRESSED) != 0;
  key.ctrl = (record.dwControlKeyState & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  key.alt = (record.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const WORD count = std::max<WORD>(record.wRepeatCount, 1);
  bool handled = false;
  std::vector<KeyEvent> events = MapWindowsKey(key, shiftState, handled);
  if (handled) {
    // A record may stand for several presses of a key held down.
    key.repeat = true;
    // With wRepeatCount 3 the key is mapped three times, the last two as repetitions. A release is
    // mapped once whatever its count.
    for (WORD i = 1; key.down && i < count; ++i) {
      for (const KeyEvent& event : MapWindowsKey(key, shiftState, handled)) events.push_back(event);
    }
    return events;
  }
  const char16_t character = static_cast<char16_t>(record.uChar.UnicodeChar);
  // A key not taken above acts through its character, on the way down only, or its release would
  // type it again; 0 means it has none.
  if (!key.down || character == 0) return events;
  for (WORD i = 0; i < count; ++i) {
    for (const KeyEvent& event : MapWindowsCharacter(character, shiftState)) {
      events.push_back(event);
    }
  }
  return events;
}

WindowsConsoleFrontEnd::WindowsConsoleFrontEnd(Video& video, KeyboardData& keyboard,
                                               std::unique_ptr<ConsoleCalls> calls)
    : video_(video), keyboard_(keyboard), calls_(std::move(calls)) {}

std::unique_ptr<WindowsConsoleFrontEnd> WindowsConsoleFrontEnd::Open(
    Video& video, KeyboardData& keyboard, std::unique_ptr<ConsoleCalls> calls) {
  if (!calls->Take()) return nullptr;
  // From here on the destructor gives the console back, whatever happens next.
  std::unique_ptr<WindowsConsoleFrontEnd> self(
      new WindowsConsoleFrontEnd(video, keyboard, std::move(calls)));
  self->calls_->SetTitle(L"VRZ");
  bool caps = false;
  bool num = false;
  bool scroll = false;
  self->calls_->LockStates(caps, num, scroll);
  for (const KeyEvent& event : LockStateEvents(caps, num, scroll)) keyboard.Apply(event);
  return self;
}

std::unique_ptr<FrontEnd> MakeWindowsConsoleFrontEnd(Video& video, KeyboardData& keyboard) {
  return WindowsConsoleFrontEnd::Open(video, keyboard, std::make_unique<Win32ConsoleCalls>());
}

WindowsConsoleFrontEnd::~WindowsConsoleFrontEnd() {
  StopTone();
  calls_->GiveBack();
}

int64_t WindowsConsoleFrontEnd::NowMs() { return MonotonicNowMs(); }

void WindowsConsoleFrontEnd::ReadKeys() {
  // Tested without waiting, and ahead of the queued keys. The event does not reset itself: left
  // signalled, it would give a break again at each call.
  if (::WaitForSingleObject(calls_->BreakHandle(), 0) == WAIT_OBJECT_0) {
    ::ResetEvent(calls_->BreakHandle());
    keyboard_.Apply(KeyEvent::Break());
  }
  for (const INPUT_RECORD& record : calls_->ReadInput()) {
    if (record.EventType != KEY_EVENT) continue;
    // The shift state is asked anew for each record, so that a lock key earlier in the same batch
    // counts for the keys after it.
    for (const KeyEvent& event :
         ConsoleKeyEvents(record.Event.KeyEvent, keyboard_.ShiftState(), lastDown_)) {
      keyboard_.Apply(event);
    }
  }
  if (graph_) graph_->PumpMessages();
}

int WindowsConsoleFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  return waitLoop_.Wait(keyboard_, fds, timeoutMs);
}

void WindowsConsoleFrontEnd::AddOwnFds(std::vector<WaitFd>& fds) {
  fds.push_back(WaitFd{WaitFdFromHandle(calls_->InputHandle()), WaitFd::kReadable, 0});
  fds.push_back(WaitFd{WaitFdFromHandle(calls_->BreakHandle()), WaitFd::kReadable, 0});
  if (graph_) fds.push_back(WaitFd{kThreadMessagesFd, WaitFd::kReadable, 0});
}

void WindowsConsoleFrontEnd::OwnFdsReady(std::span<const WaitFd> own) {
  for (const WaitFd& fd : own) {
    // One ReadKeys serves all the sources, so the first one ready is enough.
    if (fd.ready != 0) {
      ReadKeys();
      return;
    }
  }
}

void WindowsConsoleFrontEnd::PollInput() { ReadKeys(); }

void WindowsConsoleFrontEnd::ShowText() {
  const TextScreen& screen = video_.text;
  std::array<CHAR_INFO, TextScreen::kColumns> row{};
  for (int y = 1; y <= TextScreen::kRows; ++y) {
    // The run of cells that changed in this row, written in one call.
    int first = 0;
    int last = -1;
    for (int x = 1; x <= TextScreen::kColumns; ++x) {
      // Until a first pass is done shown_ says nothing about the console, so each cell counts as
      // changed.
      if (shownOnce_ && screen.At(x, y) == shown_.At(x, y)) continue;
      if (last < 0) first = x;
      last = x;
    }
    if (last < 0) continue;
    // The run also takes the unchanged cells in between: changes at columns 10 and 14 of row 3
    // send five cells to column 9, row 2, as the console counts from 0.
    for (int x = first; x <= last; ++x) row[static_cast<size_t>(x - first)] = ConsoleCell(screen.At(x, y));
    calls_->WriteCells(row.data(), first - 1, y - 1, last - first + 1);
  }
  const bool cursorMoved = !shownOnce_ || screen.cursorColumn != shown_.cursorColumn ||
                           screen.cursorRow != shown_.cursorRow;
  const bool onScreen = screen.cursorColumn >= 1 && screen.cursorColumn <= TextScreen::kColumns &&
                        screen.cursorRow >= 1 && screen.cursorRow <= TextScreen::kRows;
  if (cursorMoved || onScreen != cursorShown_) {
    calls_->SetCursor(screen.cursorColumn - 1, screen.cursorRow - 1, onScreen);
    cursorShown_ = onScreen;
  }
  shown_ = screen;
  shownOnce_ = true;
}

void WindowsConsoleFrontEnd::Flush() {
  ShowText();
  if (graph_) graph_->Present(video_, true);
}

bool WindowsConsoleFrontEnd::OpenGraphics() {
  if (!graph_) graph_ = Win32Window::Open(keyboard_, L"VRZ \u2014 courbe");
  return graph_ != nullptr;
}

void WindowsConsoleFrontEnd::CloseGraphics() { graph_.reset(); }

void WindowsConsoleFrontEnd::StartTone(int hz) { tone_.Start(hz); }

void WindowsConsoleFrontEnd::StopTone() { tone_.Stop(); }

void WindowsConsoleFrontEnd::Bell() { tone_.Bell(); }

// The order matters: the last screen goes out while the program's buffer still exists, and the
// lines are written once the user's screen is back, where they stay. The destructor's later
// GiveBack finds nothing left to do.
void WindowsConsoleFrontEnd::ProgramEnded(int /*status*/, const EndNotes& notes) {
  StopTone();
  Flush();
  graph_.reset();
  calls_->GiveBack();
  for (const std::string& line : notes.Lines()) {
    WriteStreamText(STD_OUTPUT_HANDLE, StreamTextFromCp437(line + "\n"));
  }
}

}  // namespace vrz
