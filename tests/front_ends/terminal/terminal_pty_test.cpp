// The terminal front end on a real pseudo-terminal: a harness program that
// waits for keys runs on the slave side; the test types into the master.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string HarnessPath() {
  const char* dir = std::getenv("VRZ_BINARY_DIR");
  return std::string(dir != nullptr ? dir : VRZ_BINARY_DIR) + "/harness_terminal_keys";
}

// A program running on the slave side of a new pty, as its controlling
// terminal; the test holds the master and keeps a slave open to read the
// slave's modes after the program has gone.
class PtyProgram {
 public:
  explicit PtyProgram(std::vector<std::string> arguments, bool stdinFromNull = false) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master_, 0);
    ::grantpt(master_);
    ::unlockpt(master_);
    const std::string slaveName = ::ptsname(master_);
    slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ::ioctl(master_, TIOCSWINSZ, &size);
    ::tcgetattr(slave_, &before_);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      // A sanitizer's own fault handler would turn a SIGSEGV into an exit.
      ::setenv("ASAN_OPTIONS", "handle_segv=0", 1);
      const int fd = ::open(slaveName.c_str(), O_RDWR);
      ::ioctl(fd, TIOCSCTTY, 0);
      const int input = stdinFromNull ? ::open("/dev/null", O_RDONLY) : fd;
      ::dup2(input, 0);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      std::vector<char*> argv;
      std::string path = HarnessPath();
      argv.push_back(path.data());
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
  }
  ~PtyProgram() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
      Drain(0);
    }
  }

  // Reads what the program wrote until `text` shows up after the first
  // `from` bytes (true) or the time runs out.
  bool ReadUntil(std::string_view text, int timeoutMs = 5000, size_t from = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (output_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      if (!Drain(static_cast<int>(left.count()))) return false;
    }
    return true;
  }

  // Waits for the program to end, reading its output meanwhile. The wait
  // status, or -1 if it did not end in time.
  int WaitForEnd(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (Drain(50)) {
        }
        return status;
      }
      Drain(20);
    }
    return -1;
  }

  // Waits for the program to stop (a stop signal), reading its output
  // meanwhile; false if it did not stop in time.
  bool WaitForStop(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WUNTRACED | WNOHANG) == pid_ && WIFSTOPPED(status)) {
        while (Drain(50)) {
        }
        return true;
      }
      Drain(20);
    }
    return false;
  }

  termios Modes() const {
    termios modes{};
    ::tcgetattr(slave_, &modes);
    return modes;
  }
  const termios& ModesBefore() const { return before_; }
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }
  void CloseMaster() {
    ::close(master_);
    master_ = -1;
  }

 private:
  bool Drain(int timeoutMs) {
    if (master_ < 0) return false;
    pollfd fd{master_, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0 || (fd.revents & POLLIN) == 0) return false;
    char buffer[8192];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string output_;
};

std::string LogPath(const char* name) {
  return ::testing::TempDir() + "/terminal_keys_" + name + "_" + std::to_string(::getpid());
}

std::vector<std::string> ReadLog(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void ExpectModesRestored(const PtyProgram& program) {
  const termios now = program.Modes();
  const termios& before = program.ModesBefore();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_EQ(now.c_cflag, before.c_cflag);
}

TEST(TerminalOnPty, KeyboardIsRawWhileTheProgramRuns) {
  PtyProgram program({});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  const termios modes = program.Modes();
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(modes.c_iflag & (IXON | IXOFF | ICRNL | INLCR), 0u);
  program.Type("\x03");
  const int status = program.WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

// Bytes typed into the terminal reach the program as the PC's key words.
TEST(TerminalOnPty, TypedBytesBecomePcKeys) {
  const std::string log = LogPath("typed");
  PtyProgram program({"--log", log});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  struct Step {
    std::string bytes;
    std::vector<std::string> keys;
  };
  const std::vector<Step> steps = {
      {"a\xc3\xa9", {"c 61", "c 82"}},
      {"\x1b[A\x1bOB\x1b[1~\x1b[4~", {"x 48", "x 50", "x 47", "x 4F"}},
      {"\x1b[5~\x1b[6~\x1b[3~\x1b[D\x1b[C", {"x 49", "x 51", "x 53", "x 4B", "x 4D"}},
      {"\x1bOP\x1b[21~\x1b"
       "c",
       {"x 3B", "x 44", "x 2E"}},
      {"\r\n\x7f\x08", {"c 0D", "c 0D", "c 08", "c 08"}},
      {"\x13\x11\x04\x06\x16\x1a", {"c 13", "c 11", "c 04", "c 06", "c 16", "c 1A"}},
      {"\x1b", {"c 1B"}},  // Esc alone, after the short delay
      {"\x1b[2~", {"x 52"}},
  };
  std::vector<std::string> expected;
  for (const Step& step : steps) {
    program.Type(step.bytes);
    expected.insert(expected.end(), step.keys.begin(), step.keys.end());
    // Each step is shown before the next is typed: an Esc must stand alone.
    for (int i = 0; i < 100 && ReadLog(log).size() < expected.size(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  program.Type("\x03");
  ASSERT_TRUE(WIFEXITED(program.WaitForEnd()));
  EXPECT_EQ(ReadLog(log), expected);
  std::remove(log.c_str());
}

TEST(TerminalOnPty, CapsLockTurnsTheCaseOfLetters) {
  const std::string log = LogPath("caps");
  PtyProgram program({"--log", log, "--caps"});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  program.Type("aZ1");
  for (int i = 0; i < 100 && ReadLog(log).size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  program.Type("\x03");
  program.WaitForEnd();
  EXPECT_EQ(ReadLog(log), (std::vector<std::string>{"c 41", "c 7A", "c 31"}));
  std::remove(log.c_str());
}

// The break key and the ending signals all leave the terminal as it was,
// with the colours reset and the cursor shown.
struct Ending {
  const char* name;
  int signal;  // 0: Ctrl+C typed
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class TerminalEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(TerminalEnding, RestoresTheTerminal) {
  PtyProgram program({});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  if (GetParam().signal == 0) {
    program.Type("\x03");
  } else {
    ::kill(program.Pid(), GetParam().signal);
  }
  const int status = program.WaitForEnd();
  if (GetParam().signal == 0) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_NE(program.Output().find("^C"), std::string::npos);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), GetParam().signal);
  }
  ExpectModesRestored(program);
  const std::string& output = program.Output();
  const size_t reset = output.rfind("\x1b[0m\x1b[?25h");
  ASSERT_NE(reset, std::string::npos);
  // The prompt comes on row 2, under "PRET" (and "^C" after it on a break).
  EXPECT_EQ(output.substr(reset), "\x1b[0m\x1b[?25h\x1b[2;1H");
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminalEnding,
                         ::testing::Values(Ending{"Break", 0}, Ending{"Sigterm", SIGTERM},
                                           Ending{"Sighup", SIGHUP}, Ending{"Sigint", SIGINT},
                                           Ending{"SigsegvSent", SIGSEGV}),
                         [](const auto& info) { return std::string(info.param.name); });

// Stopped (Ctrl+Z in the shell), the program leaves the terminal as it does
// at its end, so that the shell's lines look as usual; continued, it takes
// the terminal back: raw keys, the screen drawn again.
TEST(TerminalOnPty, StopGivesTheTerminalBackAndContinueTakesItAgain) {
  PtyProgram program({});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  ::kill(program.Pid(), SIGTSTP);
  ASSERT_TRUE(program.WaitForStop());
  ExpectModesRestored(program);
  const std::string stopped = program.Output();
  const size_t reset = stopped.rfind("\x1b[0m\x1b[?25h");
  ASSERT_NE(reset, std::string::npos) << "colours and cursor left as the program had them";
  EXPECT_EQ(stopped.substr(reset), "\x1b[0m\x1b[?25h\x1b[2;1H");

  ::kill(program.Pid(), SIGCONT);
  ASSERT_TRUE(program.ReadUntil("\x1b[2J", 5000, stopped.size()));
  ASSERT_TRUE(program.ReadUntil("PRET", 5000, program.Output().rfind("\x1b[2J")));
  EXPECT_EQ(program.Modes().c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  program.Type("\x03");
  const int status = program.WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  ExpectModesRestored(program);
}

// The end notes come after the terminal is restored, below the last screen
// where the prompt would have come, in UTF-8; a break still says them.
TEST(TerminalOnPty, EndNotesComeWhereThePromptWouldCome) {
  const std::string folder = "/media/\xC3\xA9l\xC3\xA8ve/CLE";  // UTF-8, as the system has it
  for (const bool flow : {false, true}) {
    SCOPED_TRACE(flow ? "flow" : "screen");
    std::vector<std::string> arguments = {"--saved", folder + "/ESSAI.RRR", "--saved",
                                          folder + "/ESSAI.XLS"};
    if (flow) arguments.push_back("--flow");
    PtyProgram program(arguments);
    ASSERT_TRUE(program.ReadUntil("PRET"));
    program.Type("\x03");
    const int status = program.WaitForEnd();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    ExpectModesRestored(program);
    const std::string said = "Fichiers enregistr\xC3\xA9s : " + folder + "/ESSAI.RRR, " + folder +
                             "/ESSAI.XLS\r\n";  // the terminal's own line end again
    const std::string& output = program.Output();
    if (flow) {
      EXPECT_EQ(output.substr(output.size() - std::min(output.size(), said.size() + 4)),
                "^C\r\n" + said);
    } else {
      const size_t reset = output.rfind("\x1b[0m\x1b[?25h");
      ASSERT_NE(reset, std::string::npos);
      EXPECT_EQ(output.substr(reset), "\x1b[0m\x1b[?25h\x1b[2;1H" + said);
    }
  }
}

TEST(TerminalOnPty, BurstOfKeysThenBreak) {
  PtyProgram program({});
  ASSERT_TRUE(program.ReadUntil("PRET"));
  std::string burst;
  for (int i = 0; i < 10000; ++i) burst += (i % 2 == 0) ? "7" : "\x1b[A";
  program.Type(burst + "\x03");
  const int status = program.WaitForEnd(20000);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  ExpectModesRestored(program);
}

// A closed input ends the program as a break does, instead of spinning.
TEST(TerminalOnPty, EndOfInputEndsTheProgram) {
  PtyProgram program({}, /*stdinFromNull=*/true);
  const int status = program.WaitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
}

TEST(TerminalOnPty, FlowWritesFollowTheTerminalsCursor) {
  PtyProgram program({"--flow"});
  ASSERT_TRUE(program.ReadUntil("PRET\r\n"));
  program.Type("\x03");
  program.WaitForEnd();
  // Nothing clears or moves: the text comes where the cursor was.
  EXPECT_EQ(program.Output().rfind("\x1b[", program.Output().find("PRET")), std::string::npos);
  EXPECT_EQ(program.Output().find("\x1b[2J"), std::string::npos);
  ExpectModesRestored(program);
}

}  // namespace
