/*
 * Starts the built meter program as a child process, talks to it over the pseudo-terminal it
 * names, and checks its replies, pacing, deliberate misbehaviour and exit. VrzMeter owns the
 * process and the pipe from its standard output, whose first line is the device path. The path
 * then goes either to Connect, which puts an emulated machine's COM1 on it so that Ask can use the
 * program's own dialogue code, or to RawExchange, which compares bytes without that code. Two
 * further tests stand apart: one looks at the libraries the tool links, the other at a notice
 * drawn over the screen and taken away again.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/headless_machine.h"
#include "pc/link_notice.h"
#include "devices/serial_back_ends.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

extern char** environ;

namespace vrz {
namespace {

// tools/vrz-meter run as a teacher would, its device given to COM1.
class VrzMeter {
 public:
  // Returns once the meter has printed its first line or closed its output, so the device can be
  // used straight away without a sleep. If the pipe or the spawn fails, or the tool exits without
  // printing, path() is empty, and Connect's first assertion reports it.
  explicit VrzMeter(std::vector<std::string> options) {
    const std::string tool = std::string(VRZ_BINARY_DIR) + "/vrz-meter";
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The pointers lead into `tool` and `options`, which both outlive the spawn call. The list
    // must end in a null pointer.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& option : options) argv.push_back(option.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, tool.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
    path_ = ReadLine();
  }
  ~VrzMeter() { Stop(); }

  // Stops the meter and returns what it printed after the device path.
  std::string Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      // Death by the signal itself does not count as clean: the meter has to catch SIGTERM and
      // exit with 0.
      exitedCleanly_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
      pid_ = -1;
    }
    std::string rest;
    char buffer[512];
    ssize_t got;
    // The read ends at end of file, which can come because the constructor closed the parent's
    // copy of the write end.
    while (output_ >= 0 && (got = ::read(output_, buffer, sizeof buffer)) > 0) {
      rest.append(buffer, static_cast<size_t>(got));
    }
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    return rest;
  }

  const std::string& path() const { return path_; }
  bool exitedCleanly() const { return exitedCleanly_; }

 private:
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  pid_t pid_ = -1;
  int output_ = -1;
  std::string path_;
  // Means something only after Stop() has reaped the process; until then it is false.
  bool exitedCleanly_ = false;
};

class VrzMeterTest : public ::testing::Test {
 protected:
  void Connect(const VrzMeter& meter, int16_t baud = 9600) {
    // A failed assertion here leaves only Connect, not the test that called it.
    ASSERT_EQ(meter.path().rfind("/dev/pts/", 0), 0u) << meter.path();
    machine = testing::MakeHeadlessMachine();
    AttachSerialPorts(*machine, meter.path(), "sim");
    InitPort(*machine->uart, "COM1", baud, 8, 1, 'n');
    ClearReceiver(*machine->uart, "COM1");
    ASSERT_EQ(PortProblem(machine->portDescriptions.get(), "COM1"), "");
  }
  // A failed exchange is recorded but does not stop the test; the string returned is then whatever
  // MeterReply holds.
  std::string Ask(std::string_view command) {
    EXPECT_TRUE(Exchange(*machine->uart, "COM1", command, 2000)) << command;
    return MeterReply;
  }
  std::unique_ptr<Machine> machine;
};

TEST_F(VrzMeterTest, AnswersTheDialogueAndPrintsWhatItHears) {
  VrzMeter meter({"--verbose"});
  Connect(meter);
  EXPECT_NE(Ask(kIdentifyCommand).find("PHM210"), std::string::npos);
  EXPECT_EQ(Ask(kModeQueryCommand), "=ST pH");
  EXPECT_NEAR(std::stod(ReadingText(Ask(kReadingCommand))), 1.0, 0.02);
  machine.reset();
  const std::string heard = meter.Stop();
  // The verbose output gives the bytes heard in hexadecimal, one command to a line, with the
  // closing carriage return (0D) included.
  EXPECT_NE(heard.find("3F 54 59 0D\n"), std::string::npos) << heard;
  EXPECT_NE(heard.find("3F 52 44 20 70 48 0D\n"), std::string::npos) << heard;
  EXPECT_TRUE(meter.exitedCleanly());
}

TEST_F(VrzMeterTest, FixedReadingsMillivoltsAndVolumeFile) {
  {
    VrzMeter meter({"--readings", "7.02,7.10"});
    Connect(meter);
    EXPECT_EQ(Ask(kReadingCommand), "=RD 7.02 pH");
    EXPECT_EQ(Ask(kReadingCommand), "=RD 7.10 pH");
    // Two readings were given and three are asked for: the last one is repeated once the list runs
    // out.
    EXPECT_EQ(Ask(kReadingCommand), "=RD 7.10 pH");
  }
  {
    VrzMeter meter({"--mv"});
    Connect(meter);
    EXPECT_EQ(Ask(kModeQueryCommand), "=ST mV");
    EXPECT_EQ(Ask(kReadingCommand).substr(Ask(kReadingCommand).size() - 3), " mV");
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("vrz-volume-" + std::to_string(::getpid()));
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("20\n", f);
    std::fclose(f);
    // With noise and settling at 0 the reading depends on the volume alone, so it can be compared
    // as an exact string.
    VrzMeter meter({"--volume-file", file.string(), "--noise", "0", "--settle", "0"});
    Connect(meter);
    EXPECT_EQ(Ask(kReadingCommand), "=RD 12.52 pH");
  }
  std::filesystem::remove(file);
}

TEST_F(VrzMeterTest, SilentMeterAndSymbolicLink) {
  const auto link = std::filesystem::temp_directory_path() /
                    ("vrz-meter-link-" + std::to_string(::getpid()));
  VrzMeter meter({"--silent", "--link", link.string()});
  // The link is looked up as soon as the path has been read, so the meter must create it before
  // printing that line.
  ASSERT_EQ(std::filesystem::read_symlink(link).string(), meter.path());
  Connect(meter);
  EXPECT_FALSE(Exchange(*machine->uart, "COM1", kIdentifyCommand, 200));
  machine.reset();
  meter.Stop();
  EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link goes with the meter";
}

TEST_F(VrzMeterTest, BaudDelayPacesTheReplies) {
  VrzMeter meter({"--baud", "2400"});
  Connect(meter, 2400);
  // One reading before the clock starts, so that only the three in the loop are timed.
  Ask(kReadingCommand);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) Ask(kReadingCommand);
  // 7 + 12 bytes of 10 bits at 2400 baud: 79 ms a reading.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3 * 78));
}

// The device as a raw line: `command` written, then the bytes read until
// `count` have come (or 5 s without a byte).
std::string RawExchange(const std::string& path, const std::string& command, size_t count) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return "(no device)";
  // Raw mode matters for the comparison: a terminal's usual settings may echo input, turn a
  // carriage return into a newline and hold bytes back until a line is complete.
  termios raw{};
  ::tcgetattr(fd, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(fd, TCSANOW, &raw);
  std::string bytes;
  if (::write(fd, command.data(), command.size()) == static_cast<ssize_t>(command.size())) {
    while (bytes.size() < count) {
      pollfd watch{fd, POLLIN, 0};
      if (::poll(&watch, 1, 5000) <= 0) break;
      char buffer[4096];
      // Never asks for more than is still missing, so the result is at most `count` bytes long; a
      // shorter one means a timeout, an error or a closed line.
      const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (got <= 0) break;
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  return bytes;
}

// The ways to misbehave, for trying the program against a bad line.
TEST(VrzMeterMisbehaviour, OtherIdentityRepliesWithNoNumberLineEndsAndFloods) {
  {
    // The escapes reach the tool as text and are decoded there, since a program argument cannot
    // hold a zero byte.
    VrzMeter meter({"--identity", "=TY GPS\\x07", "--readings", "7.02", "--unreadable",
                    "=RD a\\0c pH", "--unreadable-every", "2"});
    EXPECT_EQ(RawExchange(meter.path(), "?TY\r", 9), "=TY GPS\x07\r");
    EXPECT_EQ(RawExchange(meter.path(), "?ST\r", 7), "=ST pH\r") << "the rest as before";
    // Every second reading is the unreadable one: 12 + 11 + 12 = 35 bytes. The length is given to
    // std::string because the zero byte would otherwise end it.
    EXPECT_EQ(RawExchange(meter.path(), "?RD pH\r?RD pH\r?RD pH\r", 35),
              std::string("=RD 7.02 pH\r=RD a\0c pH\r=RD 7.02 pH\r", 35));
  }
  const std::pair<std::string, std::string> ends[] = {
      {"lf", "=RD 7.02 pH\n"}, {"crlf", "=RD 7.02 pH\r\n"}, {"none", "=RD 7.02 pH"}};
  for (const auto& [end, bytes] : ends) {
    VrzMeter meter({"--readings", "7.02", "--reading-end", end});
    // The identity still ends in a carriage return: the option changes the end of readings only.
    EXPECT_EQ(RawExchange(meter.path(), "?TY\r", 20), "=TY TACUSSEL PHM210\r") << end;
    EXPECT_EQ(RawExchange(meter.path(), "?RD pH\r", bytes.size()), bytes) << end;
  }
  VrzMeter flood({"--flood", "100000"});
  const std::string flooded = RawExchange(flood.path(), "?RD pH\r", 100000);
  EXPECT_EQ(flooded.size(), 100000u) << "all of it, however little the line takes at once";
  EXPECT_EQ(flooded.find_first_not_of('x'), std::string::npos);
  // A bad escape is refused with the usage.
  VrzMeter refused({"--unreadable", "\\q"});
  EXPECT_EQ(refused.path(), "");
}

// The meter is a small tool for any machine with a serial port: it needs
// neither the window's libraries nor the snapshots'.
TEST(VrzMeterTool, LinksNeitherSdlNorPng) {
  const std::string command = "ldd " + std::string(VRZ_BINARY_DIR) + "/vrz-meter 2>&1";
  std::FILE* ldd = ::popen(command.c_str(), "r");
  ASSERT_NE(ldd, nullptr);
  std::string libraries;
  char line[512];
  while (std::fgets(line, sizeof line, ldd) != nullptr) libraries += line;
  // Without this check and the next, a failed ldd would list nothing and the two absences below
  // would pass.
  ASSERT_EQ(::pclose(ldd), 0) << libraries;
  EXPECT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("SDL"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("png"), std::string::npos) << libraries;
}

TEST(LinkNoticeTest, LiesOverTheScreenAndPutsItBack) {
  auto machine = testing::MakeHeadlessMachine();
  LinkNotice notice(machine->video, *machine->frontEnd);
  Video& video = machine->video;
  // A character under the notice, so that putting back blanks would not be enough to pass.
  video.text.At(3, LinkNotice::kTextRow) = {'A', 0x1E};
  const TextScreen textBefore = video.text;
  notice.Show("Liaison perdue");
  EXPECT_EQ(video.text.At(1, LinkNotice::kTextRow).character, 'L');
  EXPECT_EQ(video.text.At(14, LinkNotice::kTextRow).character, 'e');
  // Shown again without a Clear between: what comes back must be the screen from before the first
  // notice, not the first notice itself.
  notice.Show("Liaison perdue (autre raison)");
  notice.Clear();
  EXPECT_EQ(video.text.cells, textBefore.cells);

  video.graphicsMode = true;
  // The same check in graphics mode, with a pixel set inside the area the notice covers.
  video.graph.At(100, LinkNotice::kGraphTop + 3) = 14;
  const Framebuffer graphBefore = video.graph;
  notice.Show("Liaison perdue");
  EXPECT_NE(video.graph.pixels, graphBefore.pixels);
  notice.Clear();
  EXPECT_EQ(video.graph.pixels, graphBefore.pixels);
}

}  // namespace
}  // namespace vrz
