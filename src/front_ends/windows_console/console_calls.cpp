/*
 * Takes over the process's console through Win32 calls and puts it back afterwards. Take notes the
 * user's input mode, screen and title, then shows a screen buffer of its own; GiveBack undoes that
 * once, also from the destructor. Cells and cursor go to that buffer, so they need a successful
 * Take first. Ctrl+Break comes in on a system thread and reaches the front end only as a signalled
 * event.
 */
#include "front_ends/windows_console/console_calls.h"

#include "pc/video.h"

namespace vrz {
namespace {

// The break key's event, for the console's handler thread.
HANDLE gBreakEvent = nullptr;

// Runs on a thread Windows makes, so it only signals; the front end's thread does the rest. FALSE
// leaves other events, such as the window closing, to the next handler.
BOOL WINAPI OnConsoleBreak(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  ::SetEvent(gBreakEvent);
  return TRUE;  // the program ends by itself, its files written or not
}

}  // namespace

Win32ConsoleCalls::Win32ConsoleCalls() {
  // Manual reset: it stays signalled until ReadKeys resets it. The handler gets no object to work
  // on, hence one event for the whole process.
  if (gBreakEvent == nullptr) gBreakEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Win32ConsoleCalls::~Win32ConsoleCalls() { GiveBack(); }

HANDLE Win32ConsoleCalls::BreakHandle() { return gBreakEvent; }

bool Win32ConsoleCalls::Take() {
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  userScreen_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (!::GetConsoleMode(input_, &userInputMode_)) return false;
  screen_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen_ == INVALID_HANDLE_VALUE) return false;
  // The window first, then the buffer: a buffer never gets smaller than
  // its window.
  const SMALL_RECT window{0, 0, TextScreen::kColumns - 1, TextScreen::kRows - 1};
  const COORD size{TextScreen::kColumns, TextScreen::kRows};
  ::SetConsoleWindowInfo(screen_, TRUE, &window);
  ::SetConsoleScreenBufferSize(screen_, size);
  ::SetConsoleWindowInfo(screen_, TRUE, &window);
  ::SetConsoleActiveScreenBuffer(screen_);
  ::SetConsoleMode(input_, ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
  userTitle_.assign(1024, L'\0');
  // The call returns the length without the terminator: a title of 3 characters leaves 4 elements,
  // the last one the zero that SetConsoleTitleW needs.
  userTitle_.resize(::GetConsoleTitleW(userTitle_.data(), 1024) + 1);
  ::SetConsoleCtrlHandler(OnConsoleBreak, TRUE);
  taken_ = true;
  return true;
}

void Win32ConsoleCalls::GiveBack() {
  if (!taken_) return;
  taken_ = false;
  ::SetConsoleCtrlHandler(OnConsoleBreak, FALSE);
  ::SetConsoleActiveScreenBuffer(userScreen_);
  ::SetConsoleMode(input_, userInputMode_);
  if (!userTitle_.empty()) ::SetConsoleTitleW(userTitle_.data());
  ::CloseHandle(screen_);
  screen_ = nullptr;
}

void Win32ConsoleCalls::WriteCells(const CHAR_INFO* cells, int column, int row, int count) {
  SMALL_RECT area{static_cast<SHORT>(column), static_cast<SHORT>(row),
                  static_cast<SHORT>(column + count - 1), static_cast<SHORT>(row)};
  ::WriteConsoleOutputW(screen_, cells, COORD{static_cast<SHORT>(count), 1}, COORD{0, 0}, &area);
}

void Win32ConsoleCalls::SetCursor(int column, int row, bool visible) {
  // The PC's cursor: two lines at the bottom of the cell.
  const CONSOLE_CURSOR_INFO cursor{15, visible ? TRUE : FALSE};
  ::SetConsoleCursorInfo(screen_, &cursor);
  // Off the grid the cursor is only hidden: ShowText's column and row are then no cell of the
  // buffer.
  if (visible) {
    ::SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)});
  }
}

std::vector<INPUT_RECORD> Win32ConsoleCalls::ReadInput() {
  DWORD count = 0;
  // ReadConsoleInputW waits when the queue is empty, so the count is asked first.
  if (!::GetNumberOfConsoleInputEvents(input_, &count) || count == 0) return {};
  std::vector<INPUT_RECORD> records(count);
  DWORD read = 0;
  if (!::ReadConsoleInputW(input_, records.data(), count, &read)) return {};
  records.resize(read);
  return records;
}

void Win32ConsoleCalls::LockStates(bool& capsLock, bool& numLock, bool& scrollLock) {
  capsLock = (::GetKeyState(VK_CAPITAL) & 1) != 0;
  numLock = (::GetKeyState(VK_NUMLOCK) & 1) != 0;
  scrollLock = (::GetKeyState(VK_SCROLL) & 1) != 0;
}

void Win32ConsoleCalls::SetTitle(const wchar_t* title) { ::SetConsoleTitleW(title); }

}  // namespace vrz
