#include "front_ends/terminal/terminal_front_end.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "pc/cp437.h"
#include "pc/monotonic_clock.h"
#include "front_ends/terminal/terminal_modes.h"

namespace vrz {

namespace {

// Shown instead of the screen while the terminal is too small for it.
constexpr std::string_view kTooSmallMessage = "Agrandissez le terminal \xC3\xA0 80 \xC3\x97 25";
// Shown in the terminal while the graph is up in its window, so that the
// user knows where to look and that typing here still counts.
constexpr std::string_view kGraphHint =
    "Le graphe est dans la fen\xC3\xAAtre VRZ : tapez les volumes ici ou dans la fen\xC3\xAAtre.";

// The first `columns` characters of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, int columns) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (count++ == columns) return text.substr(0, i);
  }
  return text;
}

void AppendMove(int row, int column, std::string& out) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

bool ShowsSomething(const TextCell& cell) {
  const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
  return !blank || (cell.attribute & 0x70) != 0;
}

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(Video& video, KeyboardData& keyboard, int inFd, int outFd,
                                   DesktopDisplay display)
    : video_(video), keyboard_(keyboard), inFd_(inFd), outFd_(outFd), display_(display) {
  modesEntered_ = terminal_modes::Enter(inFd, outFd);
  QuerySize();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  if (!ended_) WriteOut(pendingOutput_);
  window_.reset();
  if (modesEntered_) terminal_modes::Leave();
}

int64_t TerminalFrontEnd::NowMs() { return MonotonicNowMs(); }

// ---- Keyboard -------------------------------------------------------------

void TerminalFrontEnd::ReadKeys() {
  char buffer[4096];
  const ssize_t count = ::read(inFd_, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) {
    InputClosed();
    return;
  }
  decoded_.clear();
  decoder_.Feed(std::string_view(buffer, static_cast<size_t>(count)), decoded_);
  Deliver(decoded_);
  escapeDeadline_ = decoder_.Pending() ? NowMs() + kEscapeDelayMs : -1;
}

// The terminal was closed (or its input ended): the program is asked to
// stop, as with the break key, and the terminal is no longer polled.
void TerminalFrontEnd::InputClosed() {
  if (inputClosed_) return;
  inputClosed_ = true;
  keyboard_.RequestBreak();
}

void TerminalFrontEnd::ExpireEscape() {
  if (escapeDeadline_ < 0 || NowMs() < escapeDeadline_) return;
  escapeDeadline_ = -1;
  decoded_.clear();
  decoder_.Timeout(decoded_);
  Deliver(decoded_);
}

namespace {

// A key that meets a full buffer waits in the overflow rather than being lost.
bool TryPush(KeyboardData& keyboard, const KeyEvent& key) {
  if (keyboard.KeyBufferFull()) return false;
  keyboard.Apply(key);
  return true;
}

}  // namespace

void TerminalFrontEnd::Deliver(const std::vector<PcKeyPress>& presses) {
  for (const PcKeyPress& press : presses) {
    // The PC's lock states are the program's, not the terminal's: the key
    // words come from the shift state as it is when the key arrives.
    for (const KeyEvent& key : PressPcKey(press, keyboard_.ShiftState())) {
      if (key.kind == KeyEvent::Kind::kBreak) {
        overflow_.clear();
        keyboard_.Apply(key);
        continue;
      }
      if (overflow_.empty() && TryPush(keyboard_, key)) continue;
      if (overflow_.size() < kOverflowKeys) {
        overflow_.push_back(key);
      } else {
        Bell();  // the PC beeps when its buffer is full; the key is lost
      }
    }
  }
}

void TerminalFrontEnd::MoveOverflow() {
  while (!overflow_.empty() && TryPush(keyboard_, overflow_.front())) overflow_.pop_front();
}

// ---- Waiting --------------------------------------------------------------

void TerminalFrontEnd::HandleSignalNotes() {
  const int fd = terminal_modes::SignalFd();
  char notes[64];
  bool resized = false;
  bool continued = false;
  for (;;) {
    const ssize_t count = ::read(fd, notes, sizeof notes);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    for (ssize_t i = 0; i < count; ++i) {
      resized |= notes[i] == 'W';
      continued |= notes[i] == 'C';
    }
  }
  if (continued) terminal_modes::Reapply();
  if (resized || continued) {
    QuerySize();
    if (ownedShown_) redrawAll_ = true;
  }
}

void TerminalFrontEnd::QuerySize() {
  winsize size{};
  if ((::ioctl(outFd_, TIOCGWINSZ, &size) == 0 || ::ioctl(inFd_, TIOCGWINSZ, &size) == 0) &&
      size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
  tooSmall_ = columns_ > 0 && (columns_ < TextScreen::kColumns || rows_ < TextScreen::kRows);
}

void TerminalFrontEnd::TakeInput() {
  MoveOverflow();
  ExpireEscape();
}

int64_t TerminalFrontEnd::BeforeBlock() {
  int64_t wake = DrawIfDue();
  if (escapeDeadline_ >= 0) {
    const int64_t escapeIn = std::max<int64_t>(0, escapeDeadline_ - NowMs());
    if (wake < 0 || escapeIn < wake) wake = escapeIn;
  }
  return wake;
}

void TerminalFrontEnd::AddOwnFds(std::vector<WaitFd>& fds) {
  const auto add = [&fds](int fd) {
    fds.push_back(WaitFd{fd, WaitFd::kReadable, 0});
    return static_cast<int>(fds.size()) - 1;
  };
  const int first = static_cast<int>(fds.size());
  inputIndex_ = inputClosed_ ? -1 : add(inFd_) - first;
  const int signalFd = terminal_modes::SignalFd();
  signalIndex_ = signalFd >= 0 ? add(signalFd) - first : -1;
  windowIndex_ = window_ ? add(window_->WakeFd()) - first : -1;
}

void TerminalFrontEnd::OwnFdsReady(std::span<const WaitFd> own) {
  if (inputIndex_ >= 0) {
    const uint8_t ready = own[static_cast<size_t>(inputIndex_)].ready;
    if ((ready & WaitFd::kReadable) != 0) {
      ReadKeys();
    } else if ((ready & WaitFd::kHungUp) != 0) {
      InputClosed();
    }
  }
  if (signalIndex_ >= 0 && own[static_cast<size_t>(signalIndex_)].ready != 0) HandleSignalNotes();
  if (windowIndex_ >= 0 && window_ && own[static_cast<size_t>(windowIndex_)].ready != 0) {
    window_->PumpInput();
  }
}

int TerminalFrontEnd::Wait(std::span<WaitFd> fds, int timeoutMs) {
  return waitLoop_.Wait(keyboard_, fds, timeoutMs);
}

void TerminalFrontEnd::PollInput() {
  waitLoop_.LookWithoutWaiting();
  MoveOverflow();
  ExpireEscape();
  DrawIfDue();
}

// ---- Drawing --------------------------------------------------------------

bool TerminalFrontEnd::DrawPending() const {
  if (!pendingOutput_.empty()) return true;
  if (video_.version != shownVersion_) return video_.textScreenOwned || window_ != nullptr;
  return video_.textScreenOwned && (!ownedShown_ || redrawAll_);
}

int TerminalFrontEnd::DrawIfDue() {
  if (!DrawPending()) return -1;
  const int64_t since = NowMs() - lastDrawMs_;
  if (since >= kFrameMs) {
    DrawNow();
    return -1;
  }
  return static_cast<int>(kFrameMs - since);
}

void TerminalFrontEnd::ScreenChanged() {
  // A program busy writing without waiting still gets its screen shown.
  const int64_t now = NowMs();
  if (firstPendingMs_ < 0) {
    firstPendingMs_ = now;
  } else if (now - firstPendingMs_ >= kFrameMs && now - lastDrawMs_ >= kFrameMs) {
    DrawNow();
  }
}

void TerminalFrontEnd::Flush() {
  if (DrawPending()) DrawNow();
}

// The terminal was just cleared: neither the screen, nor a message, nor the
// hint is on it any more.
void TerminalFrontEnd::ShowsNothing() {
  smallShown_ = false;
  graphHintShown_ = false;
  painter_.Invalidate();
}

void TerminalFrontEnd::PaintOwnedScreen(std::string& out) {
  if (!ownedShown_) {
    // The first clear of the screen: what the terminal showed goes up into
    // its scrollback, and the screen takes the terminal from its top.
    const int rows = rows_ > 0 ? rows_ : TextScreen::kRows;
    out += "\x1b[0m";
    AppendMove(rows, 1, out);
    out.append(static_cast<size_t>(rows), '\n');
    out += "\x1b[H";
    ownedShown_ = true;
    redrawAll_ = false;
    ShowsNothing();
  } else if (redrawAll_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    redrawAll_ = false;
    ShowsNothing();
  }
  if (tooSmall_) {
    if (!smallShown_) {
      out += "\x1b[0m\x1b[H\x1b[2J";
      ShowsNothing();
      out += FirstCharacters(kTooSmallMessage, columns_);
      smallShown_ = true;
    }
    return;
  }
  // The graph surface hides the text screen; at the end its last state shows.
  if (video_.graphicsMode && !ended_) {
    if (!graphHintShown_) {
      out += "\x1b[0m\x1b[H\x1b[2J";
      ShowsNothing();
      out += FirstCharacters(kGraphHint, columns_);
      graphHintShown_ = true;
      promptRow_ = 2;  // the shell's lines, at a stop or a signal, come under it
    }
    painter_.HideCursor(out);
    return;
  }
  if (graphHintShown_) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    ShowsNothing();
  }
  painter_.Paint(video_.text, true, out);
  const TextScreen& text = video_.text;
  int lastRow = 0;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      if (ShowsSomething(text.At(column, row))) {
        lastRow = row;
        break;
      }
    }
  }
  const int cursorRow = text.cursorColumn > 1 ? text.cursorRow + 1 : text.cursorRow;
  promptRow_ = std::max(lastRow + 1, cursorRow);
}

void TerminalFrontEnd::DrawNow() {
  std::string out;
  out.swap(pendingOutput_);
  if (video_.textScreenOwned) PaintOwnedScreen(out);
  shownVersion_ = video_.version;
  // Set before the frame goes out: a signal that comes once it shows must
  // leave the terminal under it.
  if (modesEntered_) terminal_modes::SetRestoreBytes(EndingBytes());
  WriteOut(out);
  lastDrawMs_ = NowMs();
  firstPendingMs_ = -1;
  if (window_) window_->Show();
}

// What leaves the terminal as a shell expects it: default colours, the
// cursor shown and below the last screen, so that the prompt comes under it.
std::string TerminalFrontEnd::EndingBytes() const {
  if (!ownedShown_) return {};
  std::string out = "\x1b[0m\x1b[?25h";
  const int rows = rows_ > 0 ? rows_ : TextScreen::kRows;
  if (tooSmall_) {
    out += "\r\n";
  } else if (promptRow_ <= rows) {
    AppendMove(promptRow_, 1, out);
  } else {
    AppendMove(rows, 1, out);
    out += "\r\n";
  }
  return out;
}

void TerminalFrontEnd::WriteOut(const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && !outputBroken_) {
    const ssize_t written = ::write(outFd_, data, left);
    if (written > 0) {
      data += written;
      left -= static_cast<size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && errno == EAGAIN) {
      pollfd writable{outFd_, POLLOUT, 0};
      ::poll(&writable, 1, 1000);
    } else {
      outputBroken_ = true;  // the terminal is gone; its input end says so too
    }
  }
}

void TerminalFrontEnd::ConsoleWrote(std::string_view bytes) {
  if (video_.textScreenOwned || ended_) return;
  for (unsigned char c : bytes) {
    switch (c) {
      case 7:
        break;  // the console rings the bell itself
      case 8:
      case 10:
      case 13:
        pendingOutput_.push_back(static_cast<char>(c));
        break;
      default:
        AppendCp437AsUtf8(pendingOutput_, c);
    }
  }
}

void TerminalFrontEnd::Bell() {
  // A burst of bells would only stutter: one at most every 200 ms.
  const int64_t now = NowMs();
  if (now - lastBellMs_ < 200) return;
  lastBellMs_ = now;
  pendingOutput_.push_back('\a');
}

bool TerminalFrontEnd::OpenGraphics() {
  window_ = OpenGraphicsWindow(video_, keyboard_, display_);
  return window_ != nullptr;
}

void TerminalFrontEnd::CloseGraphics() { window_.reset(); }

void TerminalFrontEnd::ProgramEnded(int, const EndNotes& notes) {
  if (ended_) return;
  ended_ = true;
  DrawNow();
  window_.reset();
  if (modesEntered_) {
    terminal_modes::SetRestoreBytes(EndingBytes());
    terminal_modes::Leave();
    modesEntered_ = false;
  } else {
    WriteOut(EndingBytes());
  }
  std::string said;
  for (const std::string& line : notes.Lines()) {
    for (unsigned char c : line) AppendCp437AsUtf8(said, c);
    said += '\n';  // the terminal's modes are its own again
  }
  WriteOut(said);
}

}  // namespace vrz
