// The readings of the measurement loop against a scripted meter on a
// recording UART: what each reply shows, what an Enter does on it, what the
// entry keeps, and what the link notice says of a meter that answers badly.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/link_notice.h"
#include "sequence/program.h"
#include "serial/meter_dialogue.h"
#include "support/headless_machine.h"
#include "support/recording_uart.h"

namespace vrz {
namespace {

using testing::HeadlessMachine;

// The meter: each command heard (up to its CR) is handed to `answer`, whose
// result goes onto the line at once ("" for none). Waits with a limit that
// nothing ends move the clock by their limit: time passes only where the
// program would sleep.
class ScriptedMeter : public testing::RecordingUart {
 public:
  std::function<std::string(const std::string& command)> answer;
  std::vector<std::string> commands;
  std::vector<int> waitLimits;  // of each wait for a byte, in order

  void Write(uint16_t port, uint8_t value) override {
    RecordingUart::Write(port, value);
    if ((port & 7) != uart::kThr) return;
    command_.push_back(static_cast<char>(value));
    if (value != '\r') return;
    commands.push_back(command_);
    command_.clear();
    if (answer) incoming += answer(commands.back());
  }
  bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) override {
    accesses.push_back({Op::kWait, base, bits});
    if ((bits & uart::kDataReady) != 0) waitLimits.push_back(timeoutMs);
    if (onWait) onWait();
    const bool woken =
        !incoming.empty() || modemDeltas != 0 || (bits & uart::kTransmitterEmpty) != 0;
    if (woken) return true;
    if (timeoutMs >= 0) {
      clockMs += timeoutMs;
      return false;
    }
    throw std::runtime_error("the program would wait for ever on the scripted meter");
  }
  int Readings() const {
    return static_cast<int>(std::count(commands.begin(), commands.end(), "?RD pH\r"));
  }

 private:
  std::string command_;
};

class NamedPorts : public PortDescriptions {
 public:
  std::string OpenProblem(uint16_t) override { return {}; }
  std::string DeviceName(uint16_t base) override {
    return base == uart::kCom1Base ? "/dev/ttyUSB0" : std::string();
  }
};

class KeptPoints : public TitrationBackup {
 public:
  void Keep(const MeasurementTable& table, int16_t count) override {
    kept = table;
    this->count = count;
  }
  void Release() override {}
  MeasurementTable kept;
  int16_t count = 0;
};

// The live value's place and what lies right of it, wide enough for any
// text the loop draws there.
constexpr int kLiveLeft = 300, kLiveTop = 350, kLiveBottom = 376;

std::vector<uint8_t> LiveArea(const Framebuffer& graph) {
  std::vector<uint8_t> pixels;
  for (int y = kLiveTop; y < kLiveBottom; ++y) {
    for (int x = kLiveLeft; x < Framebuffer::kWidth; ++x) pixels.push_back(graph.At(x, y));
  }
  return pixels;
}

// The live area as it is with `text` drawn as the live value ("": none).
std::vector<uint8_t> LiveAreaShowing(const std::string& text) {
  HeadlessMachine reference;
  reference.machine.graph.OpenSurface();
  if (!text.empty()) {
    reference.machine.graph.UseTextSize(2);
    reference.machine.graph.UseColour(11);
    reference.machine.graph.DrawText(390, 356, text);
  }
  return LiveArea(reference.machine.video.graph);
}

// One measurement loop on the scripted meter: the volume 5, then 1000.
struct LoopRig {
  LoopRig() {
    pc.machine.graph.OpenSurface();
    run.PortName = "COM1";
    // The volumes, each typed whole at the loop's wait for a line.
    pc.keys.onWait = [this] {
      if (volumes.empty()) return;
      std::vector<HeadlessFrontEnd::Event> keys;
      for (char c : volumes.front() + "\r") keys.push_back({KeyEvent::Character(c)});
      pc.keys.Step(std::move(keys));
      volumes.pop_front();
    };
  }

  // The loop over the meter's replies, one per reading request in order (the
  // last one given again for every later request); "?TY" finds the meter.
  // Before the reply to reading n is given, `beforeReply(n)` runs (n from 1):
  // the screen then shows what the reply before left.
  void Run(std::vector<std::string> replies, std::function<void(int)> beforeReply = {}) {
    meter.answer = [this, replies, beforeReply](const std::string& command) -> std::string {
      if (command != "?RD pH\r") return "=TY TACUSSEL PHM210\r";
      const int n = meter.Readings();
      if (beforeReply) beforeReply(n);
      return replies[std::min<size_t>(static_cast<size_t>(n - 1), replies.size() - 1)];
    };
    Run();
  }
  // The loop over `meter.answer` as the test set it.
  void Run() {
    RunMeasurementLoop(pc.machine.console, pc.machine.graph, meter, &ports,
                       &pc.machine.linkNotice, backup, run);
  }
  // Typed now: seen once the reading awaited has been drawn.
  void Enter() { pc.keys.TypeAhead("\r"); }
  std::string Notice() const {
    return pc.machine.linkNotice.Showing() ? pc.machine.linkNotice.text() : std::string();
  }
  double Kept() const { return run.MeasurementTable[1].ph; }

  HeadlessMachine pc;
  ScriptedMeter meter;
  NamedPorts ports;
  KeptPoints backup;
  RunState run;
  std::deque<std::string> volumes = {"5", "1000"};
};

class MeasurementLoopTest : public ::testing::Test {
 protected:
  std::unique_ptr<LoopRig> rig = std::make_unique<LoopRig>();
  ScriptedMeter& meter = rig->meter;
};

// Reading 1 is readable (6.50), reading 2 is the reply under test with an
// Enter typed while it was awaited, reading 3 (8.25) has an Enter too.
TEST(MeasurementLoopReplies, EachAgainstWhatIsShownWhatEnterDoesAndWhatIsKept) {
  struct Case {
    const char* what;
    std::string reply;  // with its CR
    std::string shown;  // the live value; "" for no reading
    double ph;          // kept for a reading shown
  };
  const Case cases[] = {
      {"a plain reading", "=RD 7.02 pH\r", "7.02", 7.02},
      {"a negative one", "=RD -1.50 pH\r", "-1.50", -1.5},
      {"above 14", "=RD 14.70 pH\r", "14.70", 14.7},
      {"twelve characters: a space before the number", "=RD  7.02 pH\r", "7.02", 7.02},
      {"a line feed after the CR before it", "\n=RD 7.02 pH\r", "7.02", 7.02},
      {"letters", "=RD abc pH\r", "", 0},
      {"nan", "=RD   nan pH\r", "", 0},
      {"an exponent beyond the range", "=RD 1E+999 pH\r", "", 0},
      {"NUL bytes", std::string("=RD \0\0\0\0 pH\r", 13), "", 0},
      {"a CR alone", "\r", "", 0},
      {"too short for a number", "=RD pH\r", "", 0},
      {"a decimal comma", "=RD 7,02 pH\r", "", 0},
      {"a device that is not the meter", "=ER\r", "", 0},
      {"garbage", "\x1B[2J\xFF\xFE\x01\x02\x03\r", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopRig rig;
    std::vector<uint8_t> afterReply2;
    double keptAfterReply2 = -99;
    rig.Run({"=RD 6.50 pH\r", c.reply, "=RD 8.25 pH\r"}, [&](int n) {
      if (n == 2) rig.Enter();
      if (n == 3) {
        afterReply2 = LiveArea(rig.pc.machine.video.graph);
        keptAfterReply2 = rig.Kept();
        rig.Enter();
      }
    });
    const bool readable = !c.shown.empty();
    ASSERT_EQ(rig.run.MeasurementCount, 1);
    EXPECT_EQ(rig.meter.Readings(), readable ? 2 : 3) << "an Enter on no reading is discarded";
    EXPECT_DOUBLE_EQ(rig.Kept(), readable ? c.ph : 8.25);
    EXPECT_EQ(rig.backup.count, 1);
    EXPECT_DOUBLE_EQ(rig.backup.kept[1].ph, rig.Kept()) << "the point kept is the one stored";
    if (!readable) {
      EXPECT_TRUE(afterReply2 == LiveAreaShowing("")) << "the live value is erased";
      EXPECT_DOUBLE_EQ(keptAfterReply2, 6.5) << "the entry keeps the reading before";
    }
    EXPECT_EQ(rig.Notice(), "") << "no notice within the first 3 s";
  }
}

TEST_F(MeasurementLoopTest, AReadableReplyShowsItsValueAsTheDosProgramDid) {
  std::vector<uint8_t> shown;
  rig->Run({"=RD -1.50 pH\r", "=RD 12.40 pH\r"}, [&](int n) {
    if (n == 2) {
      shown = LiveArea(rig->pc.machine.video.graph);
      rig->Enter();
    }
  });
  EXPECT_TRUE(shown == LiveAreaShowing("-1.50"));
  EXPECT_TRUE(LiveArea(rig->pc.machine.video.graph) == LiveAreaShowing("")) << "gone after Enter";
  EXPECT_DOUBLE_EQ(rig->Kept(), 12.4);
}

// Readable and unreadable at every reply, a second apart: each unreadable
// one blanks the value and eats its Enter, each readable one shows its own;
// the notice never comes, since no 3 s go by without a readable reply.
TEST_F(MeasurementLoopTest, RepliesAlternatingReadableAndUnreadable) {
  std::vector<std::string> replies;
  for (int i = 0; i < 10; ++i) {
    replies.push_back("=RD 7.0" + std::to_string(i) + " pH\r");
    replies.push_back("=RD ?.?? pH\r");
  }
  replies.push_back("=RD 9.99 pH\r");
  int erased = 0, shownRight = 0;
  rig->Run(replies, [&](int n) {
    meter.clockMs += 1000;
    if (n >= 2) {
      const std::vector<uint8_t> area = LiveArea(rig->pc.machine.video.graph);
      const bool afterUnreadable = n % 2 == 1;
      if (afterUnreadable && area == LiveAreaShowing("")) ++erased;
      if (!afterUnreadable && area == LiveAreaShowing("7.0" + std::to_string((n - 2) / 2))) {
        ++shownRight;
      }
    }
    EXPECT_EQ(rig->Notice(), "") << "reading " << n;
    if (n % 2 == 0 || n == 21) rig->Enter();  // on each unreadable one, and on the last
  });
  EXPECT_EQ(erased, 10);
  EXPECT_EQ(shownRight, 10);
  EXPECT_EQ(meter.Readings(), 21);
  EXPECT_DOUBLE_EQ(rig->Kept(), 9.99);
}

// Unreadable replies for 3 s: the notice says what came back, quoted
// safely, and goes at the next readable reply with the screen put back.
TEST_F(MeasurementLoopTest, UnreadableRepliesForThreeSecondsAreTold) {
  std::vector<uint8_t> bandBefore;
  std::vector<std::string> notices;  // as each reply before left it
  const auto& pixels = rig->pc.machine.video.graph.pixels;
  const auto band = pixels.begin() + LinkNotice::kGraphTop * Framebuffer::kWidth;
  const std::string garbage = std::string("=RD \0bc\x07 pH\r", 12);
  rig->Run({"=RD 6.50 pH\r", garbage, garbage, garbage, garbage, "=RD 7.25 pH\r"}, [&](int n) {
    if (n == 1) bandBefore.assign(band, band + Framebuffer::kWidth * LinkNotice::kGraphHeight);
    notices.push_back(rig->Notice());
    meter.clockMs += 1000;
    if (n == 7) rig->Enter();
  });
  const std::string told = "R\x82ponse illisible du pH-m\x8Atre : \"=RD ?bc? pH\"";
  // Reading 2 was asked at 1 s: when reading 4's reply comes, at 4 s, 3 s
  // have gone by without a readable one.
  EXPECT_EQ(notices, (std::vector<std::string>{"", "", "", "", told, told, ""}));
  EXPECT_DOUBLE_EQ(rig->Kept(), 7.25);
  EXPECT_TRUE(std::equal(bandBefore.begin(), bandBefore.end(), band))
      << "what the notice covered is back";
}

// A meter that answers at once, with no number, for 3 s and more: each
// reading costs the same drawing as the one before, the notice drawn once,
// not at every reply.
TEST_F(MeasurementLoopTest, AnInstantMeterWithNoNumberCostsTheSameEachReading) {
  std::vector<std::string> replies(399, "=RD abc pH\r");
  replies.push_back("=RD 7.00 pH\r");
  std::vector<uint64_t> versions;  // of the screen, at each reply
  std::string noticeAtTheEnd;
  rig->Run(replies, [&](int n) {
    versions.push_back(rig->pc.machine.video.version);
    meter.clockMs += 10;
    if (n == 1) rig->pc.keys.Idle(450);  // a key test in each cycle, with no key
    if (n == 400) {
      noticeAtTheEnd = rig->Notice();
      rig->Enter();
    }
  });
  ASSERT_EQ(versions.size(), 400u);
  std::vector<uint64_t> costs;
  for (size_t i = 2; i < versions.size(); ++i) costs.push_back(versions[i] - versions[i - 1]);
  const uint64_t usual = costs.front();
  EXPECT_EQ(std::count(costs.begin(), costs.end(), usual), static_cast<long>(costs.size()) - 1);
  EXPECT_EQ(std::count(costs.begin(), costs.end(), usual + 1), 1) << "the notice drawn once";
  EXPECT_EQ(noticeAtTheEnd, UnreadableReplyText("=RD abc pH"));
  EXPECT_DOUBLE_EQ(rig->Kept(), 7.0);
}

TEST(UnreadableReplyText, QuotesControlBytesAndCutsALongReply) {
  EXPECT_EQ(UnreadableReplyText("=RD abc pH"),
            "R\x82ponse illisible du pH-m\x8Atre : \"=RD abc pH\"");
  EXPECT_EQ(UnreadableReplyText(std::string("\0\r\n\x1B", 4)),
            "R\x82ponse illisible du pH-m\x8Atre : \"????\"");
  const std::string line = UnreadableReplyText(std::string(255, 'x'));
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line.substr(line.size() - 5), "x...\"");
  EXPECT_EQ(UnreadableReplyText(""), "R\x82ponse illisible du pH-m\x8Atre : \"\"");
}

// No full reply (nothing, a reply ended by a line feed, 100 kB without a
// CR): after 3 s the notice names the device; the wait goes on, blocking
// with no limit (one wait of 3 s, then one without limit: no spin), and the
// reply, when it comes, takes the notice away.
TEST(MeasurementLoopSilence, ASilentMeterIsToldAfterThreeSecondsAndTheWaitGoesOn) {
  const std::string silences[] = {"", "=RD 7.02 pH\n", std::string(100 * 1024, 'x')};
  for (const std::string& silence : silences) {
    SCOPED_TRACE(silence.size());
    LoopRig rig;
    ScriptedMeter& meter = rig.meter;
    std::string noticeDuringTheWait;
    size_t waitsBefore = 0;
    bool waiting = false;
    meter.answer = [&](const std::string&) -> std::string {
      const int n = meter.Readings();
      if (n == 2) {
        waitsBefore = meter.waitLimits.size();
        waiting = true;
        return silence;
      }
      if (n == 4) rig.Enter();  // once 7.10 shows
      return n == 1 ? "=RD 6.50 pH\r" : "=RD 7.10 pH\r";
    };
    meter.onWait = [&] {
      // The 3 s go by first; in the wait with no limit after them, the end
      // of what came, and a reading.
      if (!waiting || meter.waitLimits.back() >= 0) return;
      waiting = false;
      noticeDuringTheWait = rig.Notice();
      meter.incoming = "\r=RD 7.10 pH\r";
    };
    rig.Run();
    EXPECT_EQ(noticeDuringTheWait, "Pas de r\x82ponse du pH-m\x8Atre (/dev/ttyUSB0) depuis 3 s");
    const std::vector<int> limits(meter.waitLimits.begin() + static_cast<long>(waitsBefore),
                                  meter.waitLimits.begin() + static_cast<long>(waitsBefore) + 2);
    EXPECT_EQ(limits, (std::vector<int>{3000, -1}));
    EXPECT_EQ(rig.Notice(), "") << "the reply takes it away";
    EXPECT_EQ(rig.run.MeasurementCount, 1);
    EXPECT_DOUBLE_EQ(rig.Kept(), 7.10);
  }
}

TEST(SilentMeterText, NamesTheDeviceOnOneRow) {
  NamedPorts named;
  EXPECT_EQ(SilentMeterText(&named, "COM1"),
            "Pas de r\x82ponse du pH-m\x8Atre (/dev/ttyUSB0) depuis 3 s");
  EXPECT_EQ(SilentMeterText(nullptr, "COM1"), "Pas de r\x82ponse du pH-m\x8Atre depuis 3 s");
  class Simulated : public NamedPorts {
    std::string DeviceName(uint16_t) override { return "le pH-m\x8Atre simul\x82"; }
  } simulated;
  EXPECT_EQ(SilentMeterText(&simulated, "COM1"),
            "Pas de r\x82ponse du pH-m\x8Atre simul\x82 depuis 3 s");
  class Long : public NamedPorts {
    std::string DeviceName(uint16_t) override {
      return "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0-and-more-and-more";
    }
  } longName;
  const std::string line = SilentMeterText(&longName, "COM1");
  EXPECT_EQ(line.size(), 79u);
  EXPECT_EQ(line.substr(0, 31), "Pas de r\x82ponse du pH-m\x8Atre (...");
}

// The line lost and back in the middle of a reading (MSR: DSR changed, up
// again): the device is asked "?TY" before any reading; keys typed meanwhile
// are discarded, and the first reading from the line as it is now shows
// before an Enter can take it.
TEST_F(MeasurementLoopTest, AfterTheLineCameBackTheMeterIsIdentifiedAndItsFirstReadingSeen) {
  bool cutting = false;
  meter.onWait = [&] {
    // The line goes and comes back before the reply's end; the user presses
    // Enter meanwhile.
    if (!cutting) return;
    cutting = false;
    rig->Enter();
    meter.modemDeltas = uart::kDeltaDsr | uart::kDeltaDcd;
  };
  meter.answer = [&](const std::string& command) -> std::string {
    if (command == "?TY\r") return "=TY TACUSSEL PHM210\r";
    const int n = meter.Readings();
    if (n == 2) {
      cutting = true;
      return "=RD 7.";
    }
    if (n == 3) return "=RD 9.00 pH\r";  // the first reading from the line back
    if (n == 4) rig->Enter();
    return "=RD 9.50 pH\r";
  };
  rig->Run();
  EXPECT_EQ(meter.commands, (std::vector<std::string>{"?RD pH\r", "?RD pH\r", "?TY\r",
                                                      "?RD pH\r", "?RD pH\r"}));
  EXPECT_DOUBLE_EQ(rig->Kept(), 9.50) << "the Enter typed while the line was lost confirms nothing";
}

// After the line came back, a device that does not answer as the meter is
// named on the notice and asked again (after a pause when it answers at
// once) until the meter answers; no reading is asked of it, and the keys
// typed meanwhile count for nothing.
TEST_F(MeasurementLoopTest, ADeviceThatIsNotTheMeterAfterTheLineCameBackIsNeverRead) {
  std::vector<std::string> notices;  // at each identification
  std::vector<int64_t> times;
  meter.answer = [&](const std::string& command) -> std::string {
    if (command == "?TY\r") {
      notices.push_back(rig->Notice());
      times.push_back(meter.clockMs);
      rig->Enter();
      if (notices.size() == 1) return "GPS 1.0\r";
      if (notices.size() == 2) return "";  // then nothing for 3 s
      return "=TY TACUSSEL PHM210\r";
    }
    const int n = meter.Readings();
    if (n == 2) {
      meter.modemDeltas = uart::kDeltaDsr;  // lost and back after this reply
      return "=RD 7.00 pH\r";
    }
    if (n == 3) return "=RD 9.00 pH\r";
    if (n == 4) rig->Enter();
    return "=RD 9.50 pH\r";
  };
  rig->Run();
  EXPECT_EQ(meter.commands, (std::vector<std::string>{"?RD pH\r", "?RD pH\r", "?TY\r", "?TY\r",
                                                      "?TY\r", "?RD pH\r", "?RD pH\r"}));
  const std::string expected = " (le pH-m\x8Atre doit r\x82pondre PHM210)";
  EXPECT_EQ(notices, (std::vector<std::string>{
                         "", "R\x82ponse de /dev/ttyUSB0 : \"GPS 1.0\"" + expected,
                         "Aucune r\x82ponse de /dev/ttyUSB0 en 3 s"}));
  EXPECT_EQ(times, (std::vector<int64_t>{0, kIdentifyAgainMs, kIdentifyAgainMs + 3000}));
  EXPECT_EQ(rig->Notice(), "") << "gone once the meter answers";
  EXPECT_DOUBLE_EQ(rig->Kept(), 9.50);
}

}  // namespace
}  // namespace vrz
