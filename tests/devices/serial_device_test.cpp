#include "devices/serial_device.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "support/machine_fixture.h"
#include "support/headless_front_end.h"
#include "pc/link_notice.h"
#include "devices/meter_model.h"
#include "pc/program_end.h"
#include "support/pty_pair.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

namespace vrz {
namespace {

using testing::PtyPair;

// The scripted keyboard on the real clock: a wait between two attempts to
// reopen a device takes real time, as it does with a person at the keyboard.
class RealTimeFrontEnd : public HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  int Wait(std::span<WaitFd> fds, int timeoutMs) override {
    if (fds.empty() && timeoutMs >= 0) {
      ::poll(nullptr, 0, timeoutMs);
      return 0;
    }
    return HeadlessFrontEnd::Wait(fds, timeoutMs);
  }
  int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

// A machine whose COM1 is the device at `path`.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void Attach(const std::string& path, bool realTime = false) {
    if (realTime) {
      machine = std::make_unique<Machine>([](Video& video, KeyboardData& keyboard) {
        return std::make_unique<RealTimeFrontEnd>(video, keyboard);
      });
    } else {
      machine = testing::MakeHeadlessMachine();
    }
    notice = std::make_unique<LinkNotice>(machine->video, *machine->frontEnd);
    auto ports = std::make_unique<PcSerialPorts>(*machine->frontEnd, machine->console);
    auto channel = std::make_unique<SerialDeviceUart>(path, *machine->frontEnd,
                                                      machine->console, notice.get());
    device = channel.get();
    ports->Attach(uart::kCom1Base, std::move(channel));
    machine->uart = std::move(ports);
  }
  void SetUp() override {
    ASSERT_FALSE(pty.path().empty());
    Attach(pty.path());
  }
  void TearDown() override {
    machine.reset();
    notice.reset();
  }

  termios DeviceSettings() const {
    termios settings{};
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &settings), 0);
    ::close(fd);
    return settings;
  }

  // Waits until the program's side of the line holds what was sent to it.
  void AwaitArrival() const {
    const int probe = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    pollfd watch{probe, POLLIN, 0};
    ::poll(&watch, 1, 2000);
    ::close(probe);
  }

  PtyPair pty;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<LinkNotice> notice;
  SerialDeviceUart* device = nullptr;
};

TEST_F(SerialDeviceTest, CommandsGoOnTheWireExactly) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  const std::pair<std::string_view, std::string> commands[] = {
      {kIdentifyCommand, "\x3F\x54\x59\x0D"},
      {kModeQueryCommand, "\x3F\x53\x54\x0D"},
      {kReadingCommand, "\x3F\x52\x44\x20\x70\x48\x0D"},
  };
  for (const auto& [command, wire] : commands) {
    pty.Send("=RD 7.02 pH\r");
    ASSERT_TRUE(Exchange(*machine, "COM1", command, 2000));
    EXPECT_EQ(MeterReply, "=RD 7.02 pH");
    EXPECT_EQ(pty.Receive(wire.size() + 1, 100), wire) << "no line feed, nothing added";
  }
}

// A pseudo-terminal keeps speed and stop bits but is always 8 bits without
// parity; the other formats are checked on the translation itself below.
TEST_F(SerialDeviceTest, InitPortSetsSpeedAndRawLine) {
  const std::pair<int16_t, speed_t> rates[] = {{9600, B9600}, {2400, B2400}};
  for (auto [baud, speed] : rates) {
    InitPort(*machine, "COM1", baud, 8, 1, 'n');
    const termios t = DeviceSettings();
    EXPECT_EQ(::cfgetospeed(&t), speed) << baud;
    EXPECT_EQ(::cfgetispeed(&t), speed) << baud;
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB), tcflag_t{CS8}) << baud;
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 1);
  }
  InitPort(*machine, "COM1", 4800, 8, 2, 'n');
  EXPECT_NE(DeviceSettings().c_cflag & CSTOPB, 0u);
}

TEST(SerialDeviceSettings, LineControlAndDivisorBecomeTermios) {
  struct Case {
    int lineControl, divisor;
    tcflag_t flags;  // CSIZE, CSTOPB, PARENB, PARODD
    speed_t speed;
  };
  const Case cases[] = {
      {0x03, 0x0C, CS8, B9600},
      {0x03, 0x30, CS8, B2400},
      {0x1E, 0x18, CS7 | CSTOPB | PARENB, B4800},
      {0x08, 0x60, CS5 | PARENB | PARODD, B1200},
      {0x0D, 0xC0, CS6 | CSTOPB | PARENB | PARODD, B600},
      {0x03, 0x40, CS8, B1800},
      {0x03, 0x3A, CS8, B1800},  // 2000 baud: the nearest speed the system has
  };
  for (const Case& c : cases) {
    termios t{};
    t.c_cflag = CRTSCTS | CS5 | PARENB;
    t.c_iflag = IXON | IXOFF | ICRNL;
    t.c_lflag = ICANON | ECHO;
    SerialDeviceUart::TranslateRegisters(t, c.lineControl, c.divisor);
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD), c.flags) << c.lineControl;
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << c.divisor;
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
}

TEST_F(SerialDeviceTest, AByteAfterTheCrStartsTheNextReply) {
  InitPort(*machine, "COM1", 2400, 8, 1, 'n');
  pty.Send("=ST pH\r\n");
  ASSERT_TRUE(Exchange(*machine, "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "=ST pH");
  pty.Send("=ST pH\r");
  ASSERT_TRUE(Exchange(*machine, "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "\n=ST pH");
}

TEST_F(SerialDeviceTest, ClearReceiverDropsWhatCameBeforeTheDialogue) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  pty.Send("=RD 9.99 pH\r=RD 9.99 pH\rjunk");  // a meter that spoke unasked
  AwaitArrival();
  ClearReceiver(*machine, "COM1");
  pty.Send("=TY PHM210\r");
  ASSERT_TRUE(Exchange(*machine, "COM1", kIdentifyCommand, 2000));
  EXPECT_EQ(MeterReply, "=TY PHM210");
}

TEST_F(SerialDeviceTest, SilentMeterTimesOutAndLaterExchangesStillWork) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  pty.Send("=TY PHM2");  // never ended
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Exchange(*machine, "COM1", kIdentifyCommand, 300));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(MeterReply, "");
  EXPECT_EQ(PortProblem(*machine, "COM1"), "");
  pty.Send("=ST pH\r");  // what came before the time-out is gone with it
  ASSERT_TRUE(Exchange(*machine, "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "=ST pH");
}

TEST_F(SerialDeviceTest, BreakKeyEndsAWaitOnTheLine) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  auto& frontEnd = testing::Headless(*machine);
  frontEnd.DeliverAtAnyWait(true);
  frontEnd.Break();
  try {
    Exchange(*machine, "COM1", kReadingCommand);
    FAIL() << "the exchange should have ended the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
}

TEST_F(SerialDeviceTest, DevicesThatCannotBeOpenedAreNamedWithTheirReason) {
  const std::string missing = "/nonexistent/ttyUSB9";
  Attach(missing);
  const std::string problem = PortProblem(*machine, "COM1");
  EXPECT_NE(problem.find(missing), std::string::npos) << problem;
  EXPECT_NE(problem.find("n'existe pas"), std::string::npos) << problem;
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  MeterReply = "old";
  EXPECT_FALSE(Exchange(*machine, "COM1", kIdentifyCommand)) << "a dead port returns at once";
  EXPECT_EQ(MeterReply, "");

  char file[] = "/tmp/vrz-not-a-tty-XXXXXX";
  const int fd = ::mkstemp(file);
  ASSERT_GE(fd, 0);
  Attach(file);
  EXPECT_NE(PortProblem(*machine, "COM1").find("n'est pas un port s\x82rie"), std::string::npos);
  ::close(fd);
  ::unlink(file);
}

TEST_F(SerialDeviceTest, ALockedDeviceSaysAnotherProgramUsesTheMeter) {
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string problem = PortProblem(*machine, "COM1");
  EXPECT_NE(problem.find(pty.path()), std::string::npos) << problem;
  EXPECT_NE(problem.find("un autre programme utilise d\x82j\x85 le pH-m\x8Atre"),
            std::string::npos)
      << problem;
  ::close(other);

  // Once ours, the device is locked against the next program.
  Attach(pty.path());
  ASSERT_EQ(PortProblem(*machine, "COM1"), "");
  const int second = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  EXPECT_NE(::flock(second, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ::close(second);
}

TEST(SerialDeviceTexts, OpenFailuresInFrench) {
  const std::pair<int, std::string> cases[] = {
      {EACCES, "groupe dialout puis se reconnecter"},
      {EPERM, "groupe dialout"},
      {ENOENT, "n'existe pas"},
      {EBUSY, "un autre programme"},
      {EWOULDBLOCK, "un autre programme"},
      {ENOTTY, "n'est pas un port"},
      {EMFILE, "erreur syst\x8Ame 24"},
  };
  for (const auto& [error, words] : cases) {
    const std::string text = SerialDeviceUart::OpenFailureText("/dev/ttyUSB0", error);
    EXPECT_EQ(text.rfind("Impossible d'ouvrir /dev/ttyUSB0 : ", 0), 0u) << text;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

// The adapter is unplugged while the program waits for a reply, and comes
// back: the device path (here a symbolic link) leads to a new line, the
// command goes out again and its reply ends the exchange.
TEST_F(SerialDeviceTest, ReconnectsWhenTheDeviceComesBack) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("vrz-reconnect-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto link = dir / "meter";
  std::filesystem::remove(link);
  std::filesystem::create_symlink(pty.path(), link);
  Attach(link.string(), /*realTime=*/true);
  device->retryMs = 20;
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');

  pty.Send("=RD 3.00 pH\r");
  ASSERT_TRUE(Exchange(*machine, "COM1", kReadingCommand, 2000));
  EXPECT_EQ(MeterReply, "=RD 3.00 pH");
  ASSERT_EQ(pty.Receive(7), "?RD pH\r");

  PtyPair second;
  std::string heardOnSecond;
  std::thread meter([&] {
    // The command arrives, a partial reply goes out, then the adapter goes.
    pty.Receive(7);
    pty.Send("=RD 4.");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Unplugged, the adapter's link goes first, as udev removes it; a link
    // left on the closed pty could lead to another program's new pty.
    std::filesystem::remove(link);
    pty.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto fresh = dir / "meter.new";
    std::filesystem::create_symlink(second.path(), fresh);
    std::filesystem::rename(fresh, link);
    heardOnSecond = second.Receive(7, 3000);
    second.Send("=RD 5.25 pH\r");
  });
  const bool answered = Exchange(*machine, "COM1", kReadingCommand, 5000);
  meter.join();
  ASSERT_TRUE(answered);
  EXPECT_EQ(MeterReply, "=RD 5.25 pH") << "the cut reply is not kept";
  EXPECT_EQ(heardOnSecond, "?RD pH\r");
  EXPECT_EQ(device->Reconnections(), 1u);
  EXPECT_FALSE(notice->Showing()) << "the notice goes when the line is back";
  const termios t = [&] {
    termios settings{};
    const int fd = ::open(second.path().c_str(), O_RDWR | O_NOCTTY);
    ::tcgetattr(fd, &settings);
    ::close(fd);
    return settings;
  }();
  EXPECT_EQ(::cfgetospeed(&t), B9600) << "the settings are applied again";
  EXPECT_EQ(t.c_lflag & ICANON, 0u);

  // And the dialogue goes on.
  second.Send("=RD 5.30 pH\r");
  ASSERT_TRUE(Exchange(*machine, "COM1", kReadingCommand, 2000));
  EXPECT_EQ(MeterReply, "=RD 5.30 pH");
  std::filesystem::remove_all(dir);
}

TEST_F(SerialDeviceTest, LostLineNoticeAppearsOncePerChange) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  device->retryMs = 50;
  pty.Close();  // nothing comes back
  const std::string before = machine->video.text.At(1, LinkNotice::kTextRow).character == ' '
                                 ? "blank" : "other";
  const uint64_t version = machine->video.version;
  EXPECT_FALSE(Exchange(*machine, "COM1", kReadingCommand, 400));
  EXPECT_TRUE(notice->Showing());
  EXPECT_NE(notice->text().find("Liaison perdue"), std::string::npos) << notice->text();
  EXPECT_FALSE(device->Connected());
  // Several attempts failed the same way: shown once, not once per attempt.
  EXPECT_EQ(machine->video.version, version + 1);
  EXPECT_EQ(before, "blank");
}

// Bad replies: random bytes, NULs, a flood without CR, a meter that talks
// unasked. The reply never holds more than 255 bytes and does not grow.
TEST_F(SerialDeviceTest, FloodsAndGarbageKeepTheReplyBounded) {
  InitPort(*machine, "COM1", 9600, 8, 1, 'n');
  std::string flood(100000, 'x');
  for (size_t i = 0; i < flood.size(); i += 7) flood[i] = static_cast<char>(i * 31 % 256);
  for (char& c : flood) {
    if (c == '\r') c = '\n';
  }
  std::thread meter([&] {
    pty.Send(flood + "\r");
    pty.Send(std::string(300, '\0') + "\r");
  });
  ASSERT_TRUE(Exchange(*machine, "COM1", kReadingCommand, 10000));
  EXPECT_EQ(MeterReply, flood.substr(0, 255));
  const size_t capacity = MeterReply.capacity();
  ASSERT_TRUE(Exchange(*machine, "COM1", kReadingCommand, 10000));
  meter.join();
  EXPECT_EQ(MeterReply, std::string(255, '\0'));
  EXPECT_EQ(MeterReply.capacity(), capacity) << "memory flat";
  EXPECT_LE(capacity, 2 * kReplyCapacity);
}

}  // namespace
}  // namespace vrz
