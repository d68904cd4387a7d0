// The screen painter against a small model of a terminal that interprets
// what it writes, and the front end's waiting on a pty in this process.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <random>
#include <string>

#include "pc/cp437.h"
#include "front_ends/terminal/screen_painter.h"
#include "front_ends/terminal/terminal_front_end.h"

namespace vrz {
namespace {

// Just enough of an ECMA-48 terminal for what the painter writes: cursor
// position, erase to end of line, colours, cursor visibility, UTF-8 text.
// Anything else fails the test.
class TerminalModel {
 public:
  struct Cell {
    char32_t character = ' ';
    int colour = -1, background = -1;
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };

  void Feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[');
        size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        ASSERT_LT(end, bytes.size());
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end + 1;
        continue;
      }
      char32_t c = static_cast<unsigned char>(bytes[i]);
      size_t length = 1;
      if (c >= 0xF0) length = 4, c &= 0x07;
      else if (c >= 0xE0) length = 3, c &= 0x0F;
      else if (c >= 0xC0) length = 2, c &= 0x1F;
      for (size_t k = 1; k < length; ++k) c = c << 6 | (bytes[i + k] & 0x3F);
      i += length;
      Put(c);
    }
  }

  const Cell& At(int column, int row) const { return cells_[(row - 1) * 80 + column - 1]; }
  int column = 1, row = 1;
  bool cursorVisible = true;

 private:
  void Put(char32_t c) {
    ASSERT_GE(c, 0x20u) << "control byte written to the screen";
    if (pendingWrap_) {
      column = 1;
      ++row;
      pendingWrap_ = false;
    }
    ASSERT_LE(row, 25);
    cells_[(row - 1) * 80 + column - 1] = Cell{c, colour_, background_, blink_};
    if (column == 80) {
      pendingWrap_ = true;
    } else {
      ++column;
    }
  }

  void Control(const std::string& parameters, char final) {
    pendingWrap_ = false;
    if (final == 'H') {
      const size_t semicolon = parameters.find(';');
      row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
      column = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
    } else if (final == 'K') {
      ASSERT_TRUE(parameters.empty());
      for (int c = column; c <= 80; ++c) {
        cells_[(row - 1) * 80 + c - 1] = Cell{' ', colour_, background_, blink_};
      }
    } else if (final == 'm') {
      size_t start = 0;
      while (start <= parameters.size()) {
        size_t end = parameters.find(';', start);
        if (end == std::string::npos) end = parameters.size();
        const int code = end > start ? std::stoi(parameters.substr(start, end - start)) : 0;
        if (code == 0) colour_ = background_ = -1, blink_ = false;
        else if (code == 5) blink_ = true;
        else if (code >= 30 && code <= 37) colour_ = code - 30;
        else if (code >= 90 && code <= 97) colour_ = code - 90 + 8;
        else if (code >= 40 && code <= 47) background_ = code - 40;
        else ADD_FAILURE() << "SGR " << code;
        start = end + 1;
      }
    } else if (parameters == "?25" && (final == 'h' || final == 'l')) {
      cursorVisible = final == 'h';
    } else {
      ADD_FAILURE() << "sequence " << parameters << final;
    }
  }

  std::array<Cell, 80 * 25> cells_{};
  int colour_ = -1, background_ = -1;
  bool blink_ = false;
  bool pendingWrap_ = false;
};

constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// The terminal shows exactly the screen: glyphs, colours, blink, cursor.
void ExpectShows(const TerminalModel& terminal, const TextScreen& screen) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const TextCell& cell = screen.At(column, row);
      const TerminalModel::Cell& shown = terminal.At(column, row);
      const int colour = cell.attribute & 0x0F;
      const int expectedColour = (colour & 8) + kAnsiColour[colour & 7];
      const bool blank = cell.character == ' ' || cell.character == 0 || cell.character == 0xFF;
      ASSERT_EQ(blank ? char32_t{' '} : kCp437ToUnicode[cell.character],
                shown.character == 0xA0 ? char32_t{' '} : shown.character)
          << "column " << column << " row " << row;
      ASSERT_EQ(shown.background, kAnsiColour[(cell.attribute >> 4) & 7])
          << "column " << column << " row " << row;
      if (!blank) {
        ASSERT_EQ(shown.colour, expectedColour) << "column " << column << " row " << row;
        ASSERT_EQ(shown.blink, (cell.attribute & 0x80) != 0)
            << "column " << column << " row " << row;
      }
    }
  }
  EXPECT_EQ(terminal.column, screen.cursorColumn);
  EXPECT_EQ(terminal.row, screen.cursorRow);
}

TEST(TerminalScreenPainter, TerminalShowsEveryStateOfTheScreen) {
  TextScreen screen;
  ScreenPainter painter;
  TerminalModel terminal;
  std::string out;
  painter.Paint(screen, true, out);
  terminal.Feed(out);
  ExpectShows(terminal, screen);

  std::mt19937 random(2718);
  for (int step = 0; step < 300; ++step) {
    // Runs of text, single cells, blinking cells, blank tails, a full clear.
    const int kind = static_cast<int>(random() % 5);
    const auto attribute = static_cast<uint8_t>(random());
    const int row = static_cast<int>(random() % 25) + 1;
    const int column = static_cast<int>(random() % 80) + 1;
    if (kind == 0) {
      for (TextCell& cell : screen.cells) cell = TextCell{' ', attribute};
    } else if (kind == 1) {
      for (int c = column; c <= 80; ++c) screen.At(c, row) = TextCell{' ', attribute};
    } else {
      const int length = kind == 2 ? 1 : static_cast<int>(random() % 30) + 1;
      for (int c = column; c < column + length && c <= 80; ++c) {
        screen.At(c, row) = TextCell{static_cast<uint8_t>(random()), attribute};
      }
    }
    screen.cursorColumn = column;
    screen.cursorRow = row;
    out.clear();
    painter.Paint(screen, true, out);
    terminal.Feed(out);
    ExpectShows(terminal, screen);
    if (HasFatalFailure()) FAIL() << "after step " << step;
  }
}

TEST(TerminalScreenPainter, WritesOnlyWhatChanged) {
  TextScreen screen;
  ScreenPainter painter;
  std::string out;
  painter.Paint(screen, true, out);
  out.clear();
  painter.Paint(screen, true, out);
  EXPECT_EQ(out, "") << "nothing changed, nothing written";

  screen.At(40, 12) = TextCell{0x82, 0x1E};  // é, yellow on blue
  painter.Paint(screen, true, out);
  EXPECT_EQ(out, "\x1b[12;40H\x1b[93;44m\xc3\xa9\x1b[H");

  out.clear();
  painter.Paint(screen, false, out);
  EXPECT_EQ(out, "\x1b[?25l");
}

// ---- The front end on a pty in this process --------------------------------

class TerminalWait : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave_, 0);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &size);
    frontEnd_ = std::make_unique<TerminalFrontEnd>(video_, keyboard_, slave_, slave_);
  }
  void TearDown() override {
    frontEnd_.reset();
    ::close(slave_);
    ::close(master_);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string Keys() {
    std::string keys;
    for (uint16_t word = 0; keyboard_.PopKey(word);) {
      if ((word & 0xFF) != 0) {
        keys.push_back(static_cast<char>(word & 0xFF));
      } else {
        keys.append("<").append(std::to_string(word >> 8)).append(">");
      }
    }
    return keys;
  }

  Video video_;
  KeyboardData keyboard_;
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<TerminalFrontEnd> frontEnd_;
};

TEST_F(TerminalWait, ReturnsWhenAKeyArrives) {
  Type("7");
  EXPECT_EQ(frontEnd_->Wait({}, 5000), 0);
  EXPECT_EQ(Keys(), "7");
}

TEST_F(TerminalWait, ReturnsWhenACallersFdIsReady) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
  WaitFd fd{pipeFds[0], WaitFd::kReadable, 0};
  EXPECT_EQ(frontEnd_->Wait(std::span<WaitFd>(&fd, 1), 5000), 1);
  EXPECT_NE(fd.ready & WaitFd::kReadable, 0);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

TEST_F(TerminalWait, TimesOutWithNothingToDo) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(frontEnd_->Wait({}, 40), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
  EXPECT_EQ(Keys(), "");
}

TEST_F(TerminalWait, EscAloneArrivesAfterTheShortDelay) {
  Type("\x1b");
  for (int i = 0; i < 10 && !keyboard_.KeyPending(); ++i) frontEnd_->Wait({}, 1000);
  EXPECT_EQ(Keys(), "\x1b");
}

// More keys than the BIOS buffer holds: none lost, none out of order.
TEST_F(TerminalWait, KeysBeyondTheBufferWaitTheirTurn) {
  const std::string typed = "0123456789abcdefghijklmnopqrstuvwxyz\x1b[A";
  Type(typed);
  std::string keys;
  for (int i = 0; i < 100 && keys.size() < 38; ++i) {
    frontEnd_->Wait({}, 1000);
    keys += Keys();
  }
  EXPECT_EQ(keys, "0123456789abcdefghijklmnopqrstuvwxyz<72>");
}

// An Ins behind a full buffer waits its turn with its toggle: the Insert
// state changes only when its key word can follow the keys before it.
TEST_F(TerminalWait, InsBeyondTheBufferTogglesInItsTurn) {
  Type("0123456789abcde\x1b[2~");
  for (int i = 0; i < 10 && !keyboard_.KeyBufferFull(); ++i) frontEnd_->Wait({}, 1000);
  ASSERT_TRUE(keyboard_.KeyBufferFull());
  frontEnd_->Wait({}, 0);
  EXPECT_EQ(keyboard_.ShiftState() & KeyboardData::kInsert, 0);
  EXPECT_EQ(Keys(), "0123456789abcde");
  for (int i = 0; i < 10 && !keyboard_.KeyPending(); ++i) frontEnd_->Wait({}, 1000);
  EXPECT_EQ(Keys(), "<82>");
  EXPECT_NE(keyboard_.ShiftState() & KeyboardData::kInsert, 0);
}

TEST_F(TerminalWait, BreakKeyRequestsTheBreak) {
  Type("ab\x03");
  for (int i = 0; i < 10 && !keyboard_.BreakRequested(); ++i) frontEnd_->Wait({}, 1000);
  EXPECT_TRUE(keyboard_.BreakRequested());
}

}  // namespace
}  // namespace vrz
