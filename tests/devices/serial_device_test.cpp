#include "devices/serial_device.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>

#include "support/headless_machine.h"
#include "support/headless_front_end.h"
#include "pc/link_notice.h"
#include "devices/meter_model.h"
#include "pc/program_end.h"
#include "support/fake_serial_system.h"
#include "support/pty_pair.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

namespace vrz {
namespace {

using testing::PtyPair;

// A machine whose COM1 is the device at `path`, on the system's calls or
// on `system`.
class SerialDeviceTest : public ::testing::Test {
 protected:
  void Attach(const std::string& path, SerialSystem* system = nullptr) {
    machine = testing::MakeHeadlessMachine();
    notice = std::make_unique<LinkNotice>(machine->video, *machine->frontEnd);
    auto ports = std::make_unique<PcSerialPorts>(*machine->frontEnd, machine->console);
    auto link = std::make_unique<SerialDevice>(path, system != nullptr ? *system : posix,
                                               *machine->frontEnd, notice.get());
    device = link.get();
    ports->Attach(uart::kCom1Base, std::move(link));
    machine->uart = std::move(ports);
  }
  UartBus& bus() { return *machine->uart; }
  std::string NoticeRow() const {
    std::string row;
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      row.push_back(static_cast<char>(machine->video.text.At(column, LinkNotice::kTextRow).character));
    }
    return row;
  }
  std::string Problem() {
    EXPECT_NE(device, nullptr);
    return device->OpenProblem();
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

  // A fake for the next Attach; the machine made on the last one goes first.
  testing::FakeSerialSystem& NewFake() {
    machine.reset();
    fake_ = std::make_unique<testing::FakeSerialSystem>();
    return *fake_;
  }

  PosixSerialSystem posix;
  std::unique_ptr<testing::FakeSerialSystem> fake_;
  PtyPair pty;
  std::unique_ptr<Machine> machine;
  std::unique_ptr<LinkNotice> notice;
  SerialDevice* device = nullptr;
};

TEST_F(SerialDeviceTest, CommandsGoOnTheWireExactly) {
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  const std::pair<std::string_view, std::string> commands[] = {
      {kIdentifyCommand, "\x3F\x54\x59\x0D"},
      {kModeQueryCommand, "\x3F\x53\x54\x0D"},
      {kReadingCommand, "\x3F\x52\x44\x20\x70\x48\x0D"},
  };
  for (const auto& [command, wire] : commands) {
    pty.Send("=RD 7.02 pH\r");
    ASSERT_TRUE(Exchange(bus(), "COM1", command, 2000));
    EXPECT_EQ(MeterReply, "=RD 7.02 pH");
    EXPECT_EQ(pty.Receive(wire.size() + 1, 100), wire) << "no line feed, nothing added";
  }
}

// A pseudo-terminal keeps speed and stop bits but is always 8 bits without
// parity; the other formats are checked on the translation itself below.
TEST_F(SerialDeviceTest, InitPortSetsSpeedAndRawLine) {
  const std::pair<int16_t, speed_t> rates[] = {{9600, B9600}, {2400, B2400}};
  for (auto [baud, speed] : rates) {
    InitPort(bus(), "COM1", baud, 8, 1, 'n');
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
  InitPort(bus(), "COM1", 4800, 8, 2, 'n');
  EXPECT_NE(DeviceSettings().c_cflag & CSTOPB, 0u);
}

// What the registers program reaches the device's termios settings: the
// divisor and LCR as the UART decodes them, on a device whose settings were
// a terminal's (canonical, echo, flow control, hang-up on close).
TEST_F(SerialDeviceTest, LineControlAndDivisorBecomeTermios) {
  struct Case {
    uint8_t lineControl, divisor;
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
    testing::FakeSerialSystem& fake = NewFake();
    fake.deviceSettings.c_cflag |= CRTSCTS | PARENB;
    Attach("/dev/ttyUSB0", &fake);
    bus().Write(0x3FB, 0x80);
    bus().Write(0x3F8, c.divisor);
    bus().Write(0x3F9, 0x00);
    EXPECT_TRUE(fake.settingsSet.empty()) << "nothing applied while the latch is open";
    bus().Write(0x3FB, c.lineControl);
    bus().Write(0x3FC, 0x0B);
    ASSERT_EQ(fake.settingsSet.size(), 1u);
    const termios& t = fake.deviceSettings;
    EXPECT_EQ(t.c_cflag & (CSIZE | CSTOPB | PARENB | PARODD), c.flags) << int{c.lineControl};
    EXPECT_EQ(::cfgetospeed(&t), c.speed) << int{c.divisor};
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u) << "no flow control, no hang-up on close";
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    using Call = testing::FakeSerialSystem::ModemCall;
    EXPECT_EQ(fake.modemCalls, (std::vector<Call>{{TIOCM_DTR | TIOCM_RTS, true}}));
  }
}

// When the program ends, the device is closed as programmed: no hang-up on
// close, nothing set back, DTR and RTS not lowered.
TEST_F(SerialDeviceTest, ThePortStaysAsProgrammedWhenTheProgramEnds) {
  {
    // A serial tty hangs up on close by default (a pty's slave does not).
    termios settings = DeviceSettings();
    settings.c_cflag |= HUPCL;
    const int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &settings), 0);
    ::close(fd);
    ASSERT_NE(DeviceSettings().c_cflag & HUPCL, 0u);
  }
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  EXPECT_EQ(DeviceSettings().c_cflag & HUPCL, 0u) << "closing would drop DTR and RTS";
  testing::FakeSerialSystem& fake = NewFake();
  Attach("/dev/ttyUSB0", &fake);
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  const size_t settings = fake.settingsSet.size();
  const size_t modemCalls = fake.modemCalls.size();
  machine.reset();
  EXPECT_EQ(fake.closes, 1);
  EXPECT_EQ(fake.settingsSet.size(), settings);
  EXPECT_EQ(fake.modemCalls.size(), modemCalls);
  EXPECT_EQ(fake.deviceSettings.c_cflag & HUPCL, 0u);
}

TEST_F(SerialDeviceTest, AByteAfterTheCrStartsTheNextReply) {
  InitPort(bus(), "COM1", 2400, 8, 1, 'n');
  pty.Send("=ST pH\r\n");
  ASSERT_TRUE(Exchange(bus(), "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "=ST pH");
  pty.Send("=ST pH\r");
  ASSERT_TRUE(Exchange(bus(), "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "\n=ST pH");
}

TEST_F(SerialDeviceTest, ClearReceiverDropsWhatCameBeforeTheDialogue) {
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  pty.Send("=RD 9.99 pH\r=RD 9.99 pH\rjunk");  // a meter that spoke unasked
  AwaitArrival();
  ClearReceiver(bus(), "COM1");
  pty.Send("=TY PHM210\r");
  ASSERT_TRUE(Exchange(bus(), "COM1", kIdentifyCommand, 2000));
  EXPECT_EQ(MeterReply, "=TY PHM210");
}

TEST_F(SerialDeviceTest, SilentMeterTimesOutAndLaterExchangesStillWork) {
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  pty.Send("=TY PHM2");  // never ended
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Exchange(bus(), "COM1", kIdentifyCommand, 300));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(MeterReply, "");
  EXPECT_EQ(Problem(), "");
  pty.Send("=ST pH\r");  // what came before the time-out is gone with it
  ASSERT_TRUE(Exchange(bus(), "COM1", kModeQueryCommand, 2000));
  EXPECT_EQ(MeterReply, "=ST pH");
}

TEST_F(SerialDeviceTest, BreakKeyEndsAWaitOnTheLine) {
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  auto& frontEnd = testing::Headless(*machine);
  frontEnd.DeliverAtAnyWait(true);
  frontEnd.Break();
  try {
    Exchange(bus(), "COM1", kReadingCommand);
    FAIL() << "the exchange should have ended the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
}

TEST_F(SerialDeviceTest, DevicesThatCannotBeOpenedAreNamedWithTheirReason) {
  const std::string missing = "/nonexistent/ttyUSB9";
  Attach(missing);
  const std::string problem = Problem();
  EXPECT_NE(problem.find(missing), std::string::npos) << problem;
  EXPECT_NE(problem.find("n'existe pas"), std::string::npos) << problem;
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  MeterReply = "old";
  EXPECT_FALSE(Exchange(bus(), "COM1", kIdentifyCommand)) << "a dead port returns at once";
  EXPECT_EQ(MeterReply, "");

  char file[] = "/tmp/vrz-not-a-tty-XXXXXX";
  const int fd = ::mkstemp(file);
  ASSERT_GE(fd, 0);
  Attach(file);
  EXPECT_NE(Problem().find("n'est pas un port s\x82rie"), std::string::npos);
  ::close(fd);
  ::unlink(file);
}

TEST_F(SerialDeviceTest, ALockedDeviceSaysAnotherProgramUsesTheMeter) {
  const int other = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  const std::string problem = Problem();
  EXPECT_NE(problem.find(pty.path()), std::string::npos) << problem;
  EXPECT_NE(problem.find("un autre programme utilise d\x82j\x85 le pH-m\x8Atre"),
            std::string::npos)
      << problem;
  ::close(other);

  // Once ours, the device is locked against the next program.
  Attach(pty.path());
  ASSERT_EQ(Problem(), "");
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
      {EISDIR, "c'est un dossier, pas un port s\x82rie"},
      {ENOTDIR, "n'est pas un dossier"},
      {ELOOP, "liens symboliques"},
      {EMFILE, "trop de fichiers sont ouverts"},
      {EIO, "erreur d'entr\x82" "e-sortie"},
      {EPROTO, "erreur syst\x8Ame " + std::to_string(EPROTO)},
  };
  for (const auto& [error, words] : cases) {
    const std::string text = SerialDevice::OpenFailureText("/dev/ttyUSB0", error);
    EXPECT_EQ(text.rfind("Impossible d'ouvrir /dev/ttyUSB0 : ", 0), 0u) << text;
    EXPECT_NE(text.find(words), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Every reason the user reads is French: no text of the system's own.
    for (const std::string& shown : {text, SerialDevice::LostLineText("/dev/ttyUSB0", error)}) {
      EXPECT_EQ(shown.find(std::strerror(error)), std::string::npos) << shown;
      EXPECT_EQ(shown.find('('  + std::string(std::strerror(error))), std::string::npos);
    }
  }
}

TEST_F(SerialDeviceTest, ADirectoryIsNamedInFrench) {
  Attach(std::filesystem::temp_directory_path().string());
  const std::string problem = Problem();
  EXPECT_NE(problem.find("c'est un dossier, pas un port s\x82rie"), std::string::npos) << problem;
  EXPECT_EQ(problem.find("Is a directory"), std::string::npos) << problem;
}

// The line lost during an exchange, in the ways an adapter goes (the device
// hangs up after part of the reply, a read fails, the command's write
// fails), a first attempt to reopen that fails, and the device back: the
// device reopens every retryMs with the same settings, the dialogue sends
// its command again and the cut reply is not kept. The notice shows while
// the line is lost, and row 24 is as it was once it is back. No sleeps: the
// clock is the scripted keyboard's.
TEST_F(SerialDeviceTest, ReconnectsWhenTheDeviceComesBack) {
  enum class Loss { kHangUp, kReadError, kWriteError };
  const std::string unplugged = "adaptateur d\x82" "branch\x82 ?";
  struct Case {
    Loss loss;
    int reopenError;
    std::string reason;  // told after the failed attempt to reopen
  };
  const Case cases[] = {
      {Loss::kHangUp, ENOENT, unplugged},
      {Loss::kReadError, ENXIO, unplugged},
      {Loss::kHangUp, EACCES, "acc\x8As refus\x82"},
      {Loss::kWriteError, EWOULDBLOCK, "port utilis\x82 par un autre programme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testing::FakeSerialSystem& fake = NewFake();
    Attach("/dev/ttyUSB0", &fake);
    machine->video.text.At(3, LinkNotice::kTextRow) = {'A', 0x1E};
    const TextScreen before = machine->video.text;
    InitPort(bus(), "COM1", 9600, 8, 1, 'n');
    const size_t settingsBefore = fake.settingsSet.size();
    const size_t modemCallsBefore = fake.modemCalls.size();

    std::vector<int64_t> openTimes;
    std::vector<std::string> noticeAtOpen;
    fake.beforeOpen = [&](int) {
      openTimes.push_back(machine->frontEnd->NowMs());
      noticeAtOpen.push_back(notice->Showing() ? notice->text() : "");
    };
    bool lost = false;
    int commands = 0;
    fake.onWrite = [&](const std::string&) {
      ++commands;
      if (commands == 1) {
        fake.SendFromMeter("=RD 3.00 pH\r");
      } else if (!lost) {
        fake.SendFromMeter("=RD 4.");  // and then the adapter goes
      } else {
        fake.SendFromMeter("=RD 5.25 pH\r");  // the command again, on the new line
      }
    };
    fake.onRead = [&](const std::string& bytes) {
      if (bytes != "=RD 4." || lost) return;
      lost = true;
      fake.openErrors = {c.reopenError};
      if (c.loss == Loss::kHangUp) {
        fake.HangUp();
      } else {
        fake.readErrors = {EIO};
        fake.SendFromMeter("x");  // what the failed read would have taken
      }
    };
    ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand));
    EXPECT_EQ(MeterReply, "=RD 3.00 pH");
    if (c.loss == Loss::kWriteError) {
      lost = true;
      fake.writeErrors = {EIO};
      fake.openErrors = {c.reopenError};
    }

    ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 5000));
    EXPECT_EQ(MeterReply, "=RD 5.25 pH") << "the cut reply is not kept";
    const size_t commandsHeard = c.loss == Loss::kWriteError ? 3 : 4;
    EXPECT_EQ(fake.heard().size(), 7 * (commandsHeard - 1));
    for (size_t size : fake.writeSizes) EXPECT_EQ(size, 7u) << "a command in one write";
    EXPECT_EQ(fake.opens, 3) << "first open, failed attempt, the line back";
    ASSERT_EQ(openTimes.size(), 2u);
    EXPECT_EQ(openTimes[1] - openTimes[0], 500) << "reopened every half second";
    EXPECT_EQ(noticeAtOpen[0], "Liaison perdue (/dev/ttyUSB0 : " + unplugged +
                                   "), nouvel essai...");
    EXPECT_NE(noticeAtOpen[1].find(c.reason), std::string::npos) << noticeAtOpen[1];
    EXPECT_FALSE(notice->Showing()) << "the notice goes when the line is back";
    EXPECT_EQ(machine->video.text.cells, before.cells) << "row 24 put back";
    EXPECT_EQ(device->LineChanges(), 2u);
    ASSERT_EQ(fake.settingsSet.size(), settingsBefore + 1) << "the settings applied again";
    EXPECT_EQ(::cfgetospeed(&fake.deviceSettings), B9600);
    EXPECT_EQ(fake.modemCalls.size(), modemCallsBefore + 1) << "DTR and RTS raised again";

    // And the dialogue goes on.
    fake.onWrite = [&](const std::string&) { fake.SendFromMeter("=RD 5.30 pH\r"); };
    ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 2000));
    EXPECT_EQ(MeterReply, "=RD 5.30 pH");
  }
}

// A path chosen when the device is first opened is asked for once: the
// reconnection reopens that same device, even when the choice would now
// give another (a second adapter plugged in meanwhile).
TEST_F(SerialDeviceTest, APathChosenAtTheFirstOpenIsKeptForReconnections) {
  testing::FakeSerialSystem& fake = NewFake();
  machine = testing::MakeHeadlessMachine();
  auto ports = std::make_unique<PcSerialPorts>(*machine->frontEnd, machine->console);
  std::vector<std::string> choices = {"/dev/serial/by-id/usb-B", "/dev/serial/by-id/usb-A"};
  int asked = 0;
  auto link = std::make_unique<SerialDevice>(
      [&] { return choices[static_cast<size_t>(asked++)]; }, fake, *machine->frontEnd);
  device = link.get();
  ports->Attach(uart::kCom1Base, std::move(link));
  machine->uart = std::move(ports);
  EXPECT_EQ(asked, 0) << "nothing chosen before the port is used";

  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  EXPECT_EQ(asked, 1);
  fake.onWrite = [&](const std::string&) { fake.SendFromMeter("=RD 7.00 pH\r"); };
  ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 2000));
  fake.HangUp();
  ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 2000));
  EXPECT_EQ(MeterReply, "=RD 7.00 pH");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(device->DeviceName(), "/dev/serial/by-id/usb-B");
  EXPECT_EQ(fake.openedPaths,
            (std::vector<std::string>{"/dev/serial/by-id/usb-B", "/dev/serial/by-id/usb-B"}));
}

TEST_F(SerialDeviceTest, LostLineNoticeAppearsOncePerChange) {
  testing::FakeSerialSystem& fake = NewFake();
  Attach("/dev/ttyUSB0", &fake);
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  ASSERT_EQ(machine->video.text.At(1, LinkNotice::kTextRow).character, ' ');
  const TextScreen before = machine->video.text;
  fake.HangUp();
  fake.openErrors = {ENOENT, ENOENT, ENOENT, ENOENT, ENOENT, ENOENT};
  const uint64_t version = machine->video.version;
  EXPECT_FALSE(Exchange(bus(), "COM1", kReadingCommand, 2200));
  EXPECT_TRUE(notice->Showing());
  EXPECT_EQ(NoticeRow().rfind("Liaison perdue", 0), 0u);
  EXPECT_FALSE(device->Connected());
  EXPECT_EQ(fake.opens, 1 + 5) << "one attempt every half second";
  // Several attempts failed the same way: shown once, not once per attempt.
  EXPECT_EQ(machine->video.version, version + 1);

  fake.onWrite = [&](const std::string&) { fake.SendFromMeter("=RD 7.00 pH\r"); };
  ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 2000));
  EXPECT_EQ(MeterReply, "=RD 7.00 pH");
  EXPECT_FALSE(notice->Showing());
  EXPECT_EQ(machine->video.text.cells, before.cells) << "row 24 is blank again";
}

// An adapter's path by id is long: the notice keeps its reason and its end
// in sight by shortening the path from its front.
TEST_F(SerialDeviceTest, TheWholeNoticeShowsForALongDevicePath) {
  const std::string path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
  testing::FakeSerialSystem& fake = NewFake();
  Attach(path, &fake);
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  fake.HangUp();
  fake.openErrors = {ENOENT};
  EXPECT_FALSE(Exchange(bus(), "COM1", kReadingCommand, 100));
  const std::string row = NoticeRow();
  EXPECT_EQ(row.rfind("Liaison perdue (..."), 0u) << row;
  EXPECT_NE(row.find("A1B2C3-if00-port0 : adaptateur d\x82" "branch\x82 ?), nouvel essai..."),
            std::string::npos)
      << row;
  for (const std::string& text :
       {SerialDevice::LostLineText(std::string(300, 'x'), EACCES),
        SerialDevice::LostLineText(std::string(300, 'x'), 0), SerialDevice::LostLineText(path, 0),
        SerialDevice::LostLineText(path, EPROTO)}) {
    EXPECT_LE(text.size(), 80u) << text;
    EXPECT_TRUE(text.ends_with("nouvel essai...") || text.ends_with(")")) << text;
  }
  EXPECT_EQ(SerialDevice::LostLineText("/dev/ttyUSB0", 0),
            "Liaison avec le pH-m\x8Atre r\x82tablie (/dev/ttyUSB0)");
}

// At line rate: a command leaves in one write, when the program waits for
// the reply; a read is made only when the wait said there is something, and
// takes all there is.
TEST_F(SerialDeviceTest, OneWritePerCommandAndNoReadWithoutReadiness) {
  testing::FakeSerialSystem& fake = NewFake();
  Attach("/dev/ttyUSB0", &fake);
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  ClearReceiver(bus(), "COM1");
  fake.onWrite = [&](const std::string&) { fake.SendFromMeter("=RD 7.02 pH\r"); };
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 1000));
    EXPECT_EQ(MeterReply, "=RD 7.02 pH");
  }
  EXPECT_EQ(fake.writeSizes, (std::vector<size_t>{7, 7, 7}));
  EXPECT_EQ(fake.reads, 3) << "one read a reply";
  EXPECT_EQ(fake.emptyReads, 0);
}

// A signal that interrupts the open, a write or a read (EINTR) changes
// nothing: the call is made again, the command leaves whole, the reply comes
// in and the line is never taken for lost.
TEST_F(SerialDeviceTest, AnInterruptedCallIsMadeAgain) {
  const auto exchange = [&](bool interrupted) {
    testing::FakeSerialSystem& fake = NewFake();
    if (interrupted) fake.openErrors = {EINTR};
    Attach("/dev/ttyUSB0", &fake);
    InitPort(bus(), "COM1", 9600, 8, 1, 'n');
    ClearReceiver(bus(), "COM1");
    if (interrupted) {
      fake.writeErrors = {EINTR};
      fake.readErrors = {EINTR};
    }
    fake.onWrite = [&](const std::string&) { fake.SendFromMeter("=RD 7.02 pH\r"); };
    EXPECT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 1000));
    EXPECT_TRUE(fake.writeErrors.empty() && fake.readErrors.empty()) << "never interrupted";
    return std::tuple(MeterReply, fake.heard(), fake.writeSizes, fake.opens - interrupted,
                      device->LineChanges(), notice->Showing(), Problem());
  };
  const auto plain = exchange(false);
  EXPECT_EQ(std::get<0>(plain), "=RD 7.02 pH");
  EXPECT_EQ(exchange(true), plain);
}

// Bad replies: random bytes, NULs, a flood without CR, a meter that talks
// unasked. The reply never holds more than 255 bytes and does not grow.
TEST_F(SerialDeviceTest, FloodsAndGarbageKeepTheReplyBounded) {
  InitPort(bus(), "COM1", 9600, 8, 1, 'n');
  std::string flood(100000, 'x');
  for (size_t i = 0; i < flood.size(); i += 7) flood[i] = static_cast<char>(i * 31 % 256);
  for (char& c : flood) {
    if (c == '\r') c = '\n';
  }
  std::thread meter([&] {
    pty.Send(flood + "\r");
    pty.Send(std::string(300, '\0') + "\r");
  });
  ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 10000));
  EXPECT_EQ(MeterReply, flood.substr(0, 255));
  const size_t capacity = MeterReply.capacity();
  ASSERT_TRUE(Exchange(bus(), "COM1", kReadingCommand, 10000));
  meter.join();
  EXPECT_EQ(MeterReply, std::string(255, '\0'));
  EXPECT_EQ(MeterReply.capacity(), capacity) << "memory flat";
  EXPECT_LE(capacity, 2 * kReplyCapacity);
}

}  // namespace
}  // namespace vrz
