// The screen painter against a small model of a terminal that interprets
// what it writes, and the front end's waiting on a pty in this process.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "front_ends/terminal/screen_painter.h"
#include "front_ends/terminal/terminal_front_end.h"
#include "front_ends/terminal/terminal_modes.h"
#include "support/terminal_model.h"

namespace vrz {
namespace {

using vrz::testing::TerminalModel;

// The painter writes nothing the strict model does not know.
TerminalModel StrictTerminal() { return TerminalModel({.rows = 25, .strict = true}); }

// The terminal shows exactly the screen: glyphs, colours, blink, cursor.
void ExpectShows(const TerminalModel& terminal, const TextScreen& screen) {
  const auto blank = [](uint8_t c) { return c == ' ' || c == 0 || c == 0xFF; };
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const TextCell& cell = screen.At(column, row);
      const TerminalModel::Cell& shown = terminal.At(column, row);
      ASSERT_EQ(blank(cell.character) ? ' ' : cell.character,
                blank(shown.character) ? ' ' : shown.character)
          << "column " << column << " row " << row;
      ASSERT_TRUE(shown.backgroundSet) << "column " << column << " row " << row;
      ASSERT_EQ(shown.attribute & 0x70, cell.attribute & 0x70)
          << "column " << column << " row " << row;
      if (!blank(cell.character)) {
        ASSERT_TRUE(shown.colourSet) << "column " << column << " row " << row;
        ASSERT_EQ(shown.attribute & 0x8F, cell.attribute & 0x8F)
            << "column " << column << " row " << row;
      }
    }
  }
  EXPECT_EQ(terminal.cursorColumn(), screen.cursorColumn);
  EXPECT_EQ(terminal.cursorRow(), screen.cursorRow);
}

TEST(TerminalScreenPainter, TerminalShowsEveryStateOfTheScreen) {
  TextScreen screen;
  ScreenPainter painter;
  TerminalModel terminal = StrictTerminal();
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
    if (HasFailure()) FAIL() << "after step " << step;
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
  // What the front end has written to the terminal so far.
  std::string Written() {
    std::string bytes;
    for (pollfd fd{master_, POLLIN, 0}; ::poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;) {
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
    return bytes;
  }
  void Resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &size);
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

// The terminal is redrawn whole after a resize or a continue: while the graph
// is in its window, the line that says so comes back with it.
TEST_F(TerminalWait, GraphHintComesBackAfterTheTerminalIsRedrawn) {
  const std::string hint =
      "Le graphe est dans la fen\x88tre VRZ : tapez les volumes ici ou dans la fen\x88tre.";
  struct Case {
    const char* name;
    int signal;
    bool tooSmallFirst;  // the terminal was too small for a while, then resized back
  };
  for (const Case& test : {Case{"resized", SIGWINCH, false}, Case{"continued", SIGCONT, false},
                           Case{"too small, then resized", SIGWINCH, true}}) {
    SCOPED_TRACE(test.name);
    frontEnd_.reset();
    frontEnd_ = std::make_unique<TerminalFrontEnd>(video_, keyboard_, slave_, slave_);
    Written();
    TerminalModel terminal;
    video_.textScreenOwned = true;
    video_.graphicsMode = true;
    ++video_.version;
    frontEnd_->Flush();
    terminal.Feed(Written());
    ASSERT_EQ(terminal.TrimmedRow(1), hint) << terminal.Dump();
    // Stopped or ended by a signal now, the shell's lines come under the hint.
    EXPECT_EQ(std::string(terminal_modes::CurrentRestoreBytes()), "\x1b[0m\x1b[?25h\x1b[2;1H");
    if (test.tooSmallFirst) {
      Resize(60, 20);
      ::raise(SIGWINCH);
      frontEnd_->Wait({}, 0);
      frontEnd_->Flush();
      terminal.Feed(Written());
      ASSERT_EQ(terminal.TrimmedRow(1).rfind("Agrandissez le terminal", 0), 0u) << terminal.Dump();
      Resize(80, 25);
    }
    ::raise(test.signal);
    frontEnd_->Wait({}, 0);
    frontEnd_->Flush();
    terminal.Feed(Written());
    EXPECT_EQ(terminal.TrimmedRow(1), hint) << terminal.Dump();
    EXPECT_FALSE(terminal.cursorVisible());
  }
}

// A signal may end or stop the process the moment a frame shows: the bytes
// that leave the terminal under that frame are set before it goes out. The
// frame goes to a full pipe here, so that the front end is still writing it
// when the first of its bytes comes out.
TEST_F(TerminalWait, RestoreBytesAreSetBeforeTheFrameGoesOut) {
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const int capacity = ::fcntl(pipeFds[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  frontEnd_.reset();
  frontEnd_ = std::make_unique<TerminalFrontEnd>(video_, keyboard_, slave_, pipeFds[1]);
  const std::string filler(static_cast<size_t>(capacity), 'x');
  ASSERT_EQ(::write(pipeFds[1], filler.data(), filler.size()), capacity);
  // A screen that takes several times the pipe to draw.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      video_.text.At(column, row) = TextCell{0x82, static_cast<uint8_t>(row * 80 + column)};
    }
  }
  video_.textScreenOwned = true;
  ++video_.version;
  std::thread drawing([&] {
    frontEnd_->Flush();
    frontEnd_.reset();
    ::close(pipeFds[1]);  // the end of what is written
  });
  std::string read(static_cast<size_t>(capacity) + 1, '\0');
  size_t got = 0;
  while (got < read.size()) {
    const ssize_t n = ::read(pipeFds[0], read.data() + got, read.size() - got);
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  // The frame's first byte is out; the front end still waits to write the rest.
  EXPECT_EQ(std::string(terminal_modes::CurrentRestoreBytes().substr(0, 10)), "\x1b[0m\x1b[?25h");
  char rest[4096];
  while (::read(pipeFds[0], rest, sizeof rest) > 0) {
  }
  drawing.join();
  ::close(pipeFds[0]);
}

}  // namespace
}  // namespace vrz
