// The measurement loop over the serial device of the system, its system
// calls played by the fake serial system: an adapter pulled out during an
// Enter, another device behind the same name after a replug.
#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devices/serial_device.h"
#include "devices/serial_port_assembly.h"
#include "pc/link_notice.h"
#include "sequence/program.h"
#include "support/program_run.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"
#include "support/fake_serial_system.h"
#include "support/headless_front_end.h"

namespace vrz {
namespace {

// The scripted keyboard typing each volume whole when the loop waits for a
// line, and letting the test look at every other wait.
class LoopKeyboard : public HeadlessFrontEnd {
 public:
  using HeadlessFrontEnd::HeadlessFrontEnd;
  std::deque<std::string> volumes = {"5", "1000"};
  std::function<void(std::span<WaitFd> fds, int timeoutMs)> onWait;
  int Wait(std::span<WaitFd> fds, int timeoutMs) override {
    if (fds.empty() && timeoutMs < 0 && !volumes.empty()) {
      TypeAhead(volumes.front() + "\r");
      volumes.pop_front();
      return 0;
    }
    if (onWait) onWait(fds, timeoutMs);
    return HeadlessFrontEnd::Wait(fds, timeoutMs);
  }
};

constexpr const char* kAdapter = "/dev/serial/by-id/usb-FTDI_FT232R_A9XYZ123-if00-port0";

class LoopOnDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AttachPorts(machine, kAdapter, "sim",
                [this](int, const std::string& setting, LinkNotice& notice) {
                  return std::make_unique<SerialDevice>(setting, fake, *machine.frontEnd, &notice);
                });
    fake.onWrite = [this](const std::string& bytes) {
      // One command a write; each answered by whichever device is plugged in.
      heardBy[plugged] += bytes;
      const std::string reply = plugged == 0 ? meter(bytes) : other(bytes);
      if (!reply.empty()) fake.SendFromMeter(reply);
    };
    InitPort(*machine.uart, "COM1", 9600, 8, 1, 'n');
    run.PortName = "COM1";
    machine.graph.OpenSurface();
  }
  void Run() {
    NoBackup backup;
    RunMeasurementLoop(machine.console, machine.graph, *machine.uart,
                       machine.portDescriptions.get(), &machine.linkNotice, backup, run);
  }
  void Enter() { keys().TypeAhead("\r"); }
  LoopKeyboard& keys() { return static_cast<LoopKeyboard&>(*machine.frontEnd); }
  std::string Notice() const {
    return machine.linkNotice.Showing() ? machine.linkNotice.text() : std::string();
  }
  int Readings(int device) const {
    const std::string& heard = heardBy[device];
    int count = 0;
    for (size_t at = heard.find("?RD pH\r"); at != std::string::npos;
         at = heard.find("?RD pH\r", at + 1)) {
      ++count;
    }
    return count;
  }

  testing::FakeSerialSystem fake;
  Machine machine{[](Video& video, KeyboardData& keyboard) -> std::unique_ptr<FrontEnd> {
    return std::make_unique<LoopKeyboard>(video, keyboard);
  }};
  RunState run;
  int plugged = 0;  // 0: the meter, 1: the other device
  std::string heardBy[2];
  std::function<std::string(const std::string&)> meter, other;
};

// The adapter goes while the user presses Enter on a reading still to come;
// it is back a second later. The Enter confirms nothing: the meter is asked
// who it is, its first reading shows, and the Enter typed after it counts.
TEST_F(LoopOnDeviceTest, AnEnterTypedWhileTheLinkIsLostConfirmsNothing) {
  std::vector<std::string> noticesAtReopen;
  fake.beforeOpen = [&](int) { noticesAtReopen.push_back(Notice()); };
  meter = [&](const std::string& command) -> std::string {
    if (command == "?TY\r") return "=TY TACUSSEL PHM210\r";
    const int n = Readings(0);
    if (n == 2) {
      Enter();
      fake.HangUp();
      fake.openErrors = {ENOENT, ENOENT};  // back at the third attempt
      return "";
    }
    if (n == 1) return "=RD 7.00 pH\r";
    if (n == 3) return "=RD 9.00 pH\r";  // the first reading after the reconnection
    if (n == 4) Enter();
    return "=RD 9.50 pH\r";
  };
  Run();
  EXPECT_EQ(heardBy[0], "?RD pH\r?RD pH\r?TY\r?RD pH\r?RD pH\r");
  ASSERT_EQ(noticesAtReopen.size(), 3u) << "two failed attempts, then the return";
  EXPECT_EQ(noticesAtReopen[2].rfind("Liaison perdue", 0), 0u) << noticesAtReopen[2];
  EXPECT_EQ(run.MeasurementCount, 1);
  EXPECT_DOUBLE_EQ(run.MeasurementTable[1].ph, 9.50)
      << "not 9.00, the first reading after the reconnection, that nobody saw";
  EXPECT_EQ(Notice(), "");
}

// Another device comes behind the adapter's name when it is plugged in
// again: it is named on the notice with what it answered, never asked for a
// reading; once the meter is back on the line it is identified and read.
TEST_F(LoopOnDeviceTest, ADifferentDeviceBehindTheSameNameIsNeverRead) {
  std::string noticeDuringThePause;
  meter = [&](const std::string& command) -> std::string {
    if (command == "?TY\r") return "=TY TACUSSEL PHM210\r";
    const int n = Readings(0);
    if (n == 1) return "=RD 7.00 pH\r";
    if (n == 2) {
      Enter();
      plugged = 1;  // what answers after the replug
      fake.HangUp();
      return "";
    }
    if (n == 3) return "=RD 9.00 pH\r";
    if (n == 4) Enter();
    return "=RD 9.50 pH\r";
  };
  other = [&](const std::string& command) -> std::string {
    Enter();
    return command == "?TY\r" ? "$GPGGA,1\r" : "=RD 3.00 pH\r";
  };
  keys().onWait = [&](std::span<WaitFd> fds, int timeoutMs) {
    // The pause before the device is asked again: the meter is plugged back.
    if (plugged != 1 || fds.empty() || fds[0].events != 0 || timeoutMs != kIdentifyAgainMs) return;
    noticeDuringThePause = Notice();
    plugged = 0;
    fake.HangUp();
  };
  Run();
  EXPECT_EQ(heardBy[1], "?TY\r") << "no reading asked of the other device";
  EXPECT_EQ(noticeDuringThePause, "R\x82ponse de ...XYZ123-if00-port0 : \"$GPGGA,1\" (le pH-m\x8Atre "
                                  "doit r\x82pondre PHM210)");
  EXPECT_EQ(heardBy[0], "?RD pH\r?RD pH\r?TY\r?RD pH\r?RD pH\r");
  EXPECT_EQ(fake.openedPaths, (std::vector<std::string>(3, kAdapter)));
  EXPECT_DOUBLE_EQ(run.MeasurementTable[1].ph, 9.50);
  EXPECT_EQ(Notice(), "");
}

}  // namespace
}  // namespace vrz
