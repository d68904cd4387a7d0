/*
 * Turns console calls into changes of the shared text cells and cursor, then bumps the video
 * version and notifies the front end. Keys travel the other way: the front end is polled or waited
 * on, and ReadKey takes what has reached the keyboard data. ReadLine is built on ReadKey and
 * echoes either through Write or into an attached surface. A break leaves this code as a
 * ProgramEnd exception, so nearly any output or key call may throw.
 */
#include "pc/console.h"

#include <algorithm>

#include "pc/program_end.h"

namespace vrz {

namespace {
constexpr uint8_t kBel = 7;
constexpr uint8_t kBs = 8;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kCtrlS = 0x13;
constexpr size_t kLineCapacity = 126;
}  // namespace

// Keeps references only, so the video, the keyboard and the front end must outlive the console.
Console::Console(Video& video, KeyboardData& keyboard, FrontEnd& frontEnd)
    : video_(video), keyboard_(keyboard), frontEnd_(frontEnd) {}

void Console::Changed() {
  ++video_.version;
  frontEnd_.ScreenChanged();
}

void Console::Start() {
  video_.graphicsMode = false;
  const TextScreen& text = video_.text;
  // The starting colours are those of the cell under the cursor; the mask drops the blink bit, so
  // 0x87 would give 0x07.
  attribute_ = static_cast<uint8_t>(text.At(text.cursorColumn, text.cursorRow).attribute & 0x7F);
  Changed();
}

void Console::MoveCursor(int column, int row) {
  if (column < 1 || column > TextScreen::kColumns || row < 1 || row > TextScreen::kRows) return;
  video_.text.cursorColumn = column;
  video_.text.cursorRow = row;
  Changed();
}

void Console::ClearScreen() {
  CheckBreak();
  for (TextCell& cell : video_.text.cells) cell = TextCell{' ', attribute_};
  video_.text.cursorColumn = 1;
  video_.text.cursorRow = 1;
  video_.textScreenOwned = true;
  Changed();
}

void Console::ClearToEndOfLine() {
  CheckBreak();
  TextScreen& text = video_.text;
  for (int column = text.cursorColumn; column <= TextScreen::kColumns; ++column) {
    text.At(column, text.cursorRow) = TextCell{' ', attribute_};
  }
  Changed();
}

void Console::SetTextColour(int colour) {
  const bool blink = colour >= 16;
  // The second modulo brings negative colours into 0-15: -1 gives 15. With attribute 0x17, colour
  // 20 gives 4 plus blink, hence 0x94.
  const int value = ((colour % 16) + 16) % 16;
  attribute_ = static_cast<uint8_t>((attribute_ & 0x70) | value | (blink ? 0x80 : 0));
}

void Console::SetBackground(int colour) {
  const int value = ((colour % 8) + 8) % 8;
  // The mask keeps the blink bit and the text colour: with attribute 0x07, colour 9 becomes 1 and
  // gives 0x17.
  attribute_ = static_cast<uint8_t>((attribute_ & 0x8F) | value << 4);
}

void Console::HighIntensity() { attribute_ |= 0x08; }
void Console::LowIntensity() { attribute_ &= static_cast<uint8_t>(~0x08); }

void Console::ScrollUp() {
  auto& cells = video_.text.cells;
  // The ranges overlap, but a forward copy is right because the destination starts before the
  // source.
  std::copy(cells.begin() + TextScreen::kColumns, cells.end(), cells.begin());
  std::fill(cells.end() - TextScreen::kColumns, cells.end(), TextCell{' ', attribute_});
}

void Console::LineFeed() {
  TextScreen& text = video_.text;
  if (text.cursorRow == TextScreen::kRows) {
    ScrollUp();
  } else {
    ++text.cursorRow;
  }
}

void Console::PutCell(uint8_t character) {
  TextScreen& text = video_.text;
  text.At(text.cursorColumn, text.cursorRow) = TextCell{character, attribute_};
  // The wrap happens at once, not at the next character: filling column 80 of the bottom row
  // scrolls the screen immediately.
  if (++text.cursorColumn > TextScreen::kColumns) {
    text.cursorColumn = 1;
    LineFeed();
  }
}

void Console::Write(std::string_view bytes) {
  // Checked once, before the first byte, so a text is written whole or not at all.
  CheckBreak();
  TextScreen& text = video_.text;
  for (unsigned char c : bytes) {
    switch (c) {
      case kBel:
        frontEnd_.Bell();
        break;
      case kBs:
        if (text.cursorColumn > 1) --text.cursorColumn;
        break;
      case kCr:
        text.cursorColumn = 1;
        break;
      case kLf:
        LineFeed();
        break;
      default:
        PutCell(c);
    }
  }
  frontEnd_.ConsoleWrote(bytes);
  Changed();
}

void Console::WriteChar(uint8_t character) {
  const char c = static_cast<char>(character);
  Write(std::string_view(&c, 1));
}

void Console::WriteLineEnd() { Write("\r\n"); }

void Console::CheckBreak() {
  if (!keyboard_.BreakRequested()) return;
  // The request must be cleared before "^C" is written: Write calls CheckBreak itself and would
  // otherwise recurse without end. The flush comes before the throw because nothing after it runs.
  keyboard_.ClearBreak();
  keyboard_.DropPendingKeys();
  pendingScan_ = -1;
  Write("^C\r\n");
  frontEnd_.Flush();
  throw ProgramEnd{255};
}

bool Console::KeyPending() {
  CheckBreak();
  if (pendingScan_ >= 0) return true;
  frontEnd_.PollInput();
  // Polling may have brought in a break, so it is checked again before answering.
  CheckBreak();
  return keyboard_.KeyPending();
}

uint8_t Console::ReadKey() {
  CheckBreak();
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  uint16_t word = 0;
  while (!keyboard_.PopKey(word)) WaitForInput();
  const auto character = static_cast<uint8_t>(word & 0xFF);
  if (character == 0) {
    // The word holds the character in its low byte and the second byte above it: 0x3B00 returns 0
    // now and 0x3B at the next call. As that byte may itself be 0, "none" is -1.
    pendingScan_ = word >> 8;
    return 0;
  }
  return character;
}

void Console::WaitForInput() {
  frontEnd_.Wait({}, -1);
  CheckBreak();
}

void Console::Echo(uint8_t character) {
  if (echo_ != nullptr && echo_->TakesEcho()) {
    TextScreen& text = video_.text;
    echo_->EchoCell(text.cursorColumn, text.cursorRow, character, attribute_ & 0x0F);
    if (++text.cursorColumn > TextScreen::kColumns) {
      text.cursorColumn = 1;
      // On the bottom row the cursor goes back to column 1 without scrolling, which would move the
      // cells of the hidden text screen.
      if (text.cursorRow < TextScreen::kRows) ++text.cursorRow;
    }
    Changed();
  } else {
    WriteChar(character);
  }
}

void Console::EchoControl(uint8_t character) {
  if (echo_ != nullptr && echo_->TakesEcho()) {
    TextScreen& text = video_.text;
    if (character == kBs && text.cursorColumn > 1) --text.cursorColumn;
    if (character == kCr) text.cursorColumn = 1;
    if (character == kLf && text.cursorRow < TextScreen::kRows) ++text.cursorRow;
    Changed();
  } else {
    WriteChar(character);
  }
}

std::string Console::ReadLine() {
  std::string line;
  // A backspace only moves the cursor, so the character is blanked with a space, and a second
  // backspace returns to its place.
  auto eraseLast = [&] {
    if (line.empty()) return;
    line.pop_back();
    EchoControl(kBs);
    Echo(' ');
    EchoControl(kBs);
  };
  // Copies from the previous line at the position already reached. After "abcd", with "x" typed,
  // Ctrl+D adds "b" and Ctrl+F adds "bcd".
  auto recall = [&](size_t count) {
    while (count-- > 0 && line.size() < previousLine_.size() && line.size() < kLineCapacity) {
      const auto c = static_cast<uint8_t>(previousLine_[line.size()]);
      line.push_back(static_cast<char>(c));
      Echo(c);
    }
  };
  for (;;) {
    const uint8_t key = ReadKey();
    if (key == 0) {
      ReadKey();  // the second byte of an extended key: ignored
      continue;
    }
    if (key == kCr) break;
    if (key >= 32) {
      if (line.size() < kLineCapacity) {
        line.push_back(static_cast<char>(key));
        Echo(key);
      }
      continue;
    }
    switch (key) {
      case kBs:
      case kCtrlS:
        eraseLast();
        break;
      case kEsc:
      case kCtrlA:
        while (!line.empty()) eraseLast();
        break;
      case kCtrlD:
        recall(1);
        break;
      case kCtrlF:
        recall(kLineCapacity);
        break;
      default:
        break;  // other control keys, Ctrl+Z among them, are ignored
    }
  }
  EchoControl(kCr);
  EchoControl(kLf);
  // An empty line replaces the previous one too, leaving nothing to recall; a break throws earlier
  // and keeps the old line.
  previousLine_ = line;
  if (lineObserver) lineObserver(line);
  return line;
}

void Console::StartTone(int hz) {
  if (hz <= 18) return;
  frontEnd_.StartTone(hz);
}

void Console::StopTone() { frontEnd_.StopTone(); }

void Console::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  const int64_t end = frontEnd_.NowMs() + milliseconds;
  for (int64_t now = frontEnd_.NowMs(); now < end; now = frontEnd_.NowMs()) {
    // Wait may return before its time is up, so the remaining time is worked out again until the
    // deadline. Breaks are not checked here: one that arrives meanwhile stays pending until the
    // next checked call.
    frontEnd_.Wait({}, static_cast<int>(end - now));
  }
}

}  // namespace vrz
