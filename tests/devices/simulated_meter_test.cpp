/*
 * Checks the simulated pH meter at two levels. The first tests hand bytes and times straight to a
 * MeterModel and compare the replies. The later ones go through the serial driver and the
 * machine's clock: Exchange sends a command and leaves the answer in the shared MeterReply, while
 * a line read from the console tells the meter the volume added.
 */
#include "devices/simulated_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "support/headless_machine.h"
#include "support/test_serial_ports.h"
#include "devices/meter_model.h"
#include "pc/program_end.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

namespace vrz {
namespace {

// Feeds the command a byte at a time, all at the one time nowMs, and joins whatever each byte
// brings back; an empty result means that the meter did not answer.
std::string Ask(MeterModel& meter, std::string_view command, int64_t nowMs = 0) {
  std::string reply;
  for (char c : command) reply += meter.Receive(static_cast<uint8_t>(c), nowMs);
  return reply;
}

TEST(MeterModel, TitrationCurveOfStrongAcidAndBase) {
  // The values are those of 10 ml of 0.1 mol/l acid with base of the same strength: at 5 ml, (1 -
  // 0.5) / 15 = 0.0333 mol/l of acid is left, so pH 1.477; at 20 ml the excess of base is 1 / 30,
  // the same 0.0333, so 14 - 1.477 = 12.523.
  const std::pair<double, double> points[] = {
      {0, 1.00}, {5, 1.477}, {9, 2.279}, {10, 7.00}, {11, 11.68}, {20, 12.523},
  };
  for (auto [ml, ph] : points) EXPECT_NEAR(MeterModel::TitrationPh(ml), ph, 0.005) << ml;
  for (double ml = 0; ml < 30; ml += 0.25) {
    EXPECT_LT(MeterModel::TitrationPh(ml), MeterModel::TitrationPh(ml + 0.25)) << ml;
  }
}

TEST(MeterModel, RepliesToTheThreeCommands) {
  MeterModel meter;
  EXPECT_NE(Ask(meter, "?TY\r").find("PHM210"), std::string::npos);
  EXPECT_EQ(Ask(meter, "?ST\r"), "=ST pH\r");
  EXPECT_TRUE(std::regex_match(Ask(meter, "?RD pH\r"), std::regex("=RD [0-9]+\\.[0-9]{2} pH\r")));
  EXPECT_EQ(Ask(meter, "\n?ST\r"), "=ST pH\r") << "a line feed is not part of a command";
  EXPECT_EQ(Ask(meter, "?ST"), "") << "nothing before the CR";

  MeterSettings mv;
  mv.millivoltMode = true;
  MeterModel millivolts(mv);
  EXPECT_EQ(Ask(millivolts, "?ST\r"), "=ST mV\r");
  // The query still says pH; the reply's unit and its single decimal follow the meter's mode.
  EXPECT_TRUE(std::regex_match(Ask(millivolts, "?RD pH\r"),
                               std::regex("=RD -?[0-9]+\\.[0-9] mV\r")));

  MeterSettings quiet;
  quiet.silent = true;
  MeterModel silent(quiet);
  EXPECT_EQ(Ask(silent, "?TY\r?ST\r?RD pH\r"), "");
}

TEST(MeterModel, FixedReadingsHoldOrCycle) {
  MeterSettings list;
  list.readings = {7.02, 7.1, 12.4};
  MeterModel holding(list);
  // Set only after holding was built, so the two meters differ in this alone. The fourth question,
  // past the end of the list, shows it: 12.40 again, or back to 7.02.
  list.cycleReadings = true;
  MeterModel cycling(list);
  const char* held[] = {"=RD 7.02 pH\r", "=RD 7.10 pH\r", "=RD 12.40 pH\r", "=RD 12.40 pH\r"};
  const char* cycled[] = {"=RD 7.02 pH\r", "=RD 7.10 pH\r", "=RD 12.40 pH\r", "=RD 7.02 pH\r"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Ask(holding, "?RD pH\r"), held[i]);
    EXPECT_EQ(Ask(cycling, "?RD pH\r"), cycled[i]);
  }
}

TEST(MeterModel, ReadingSettlesOverTwoSecondsWithLittleNoise) {
  MeterModel meter;
  meter.ObserveLine("10", 1000);
  EXPECT_LT(meter.SettledPh(1100), 4.0) << "not there at once";
  EXPECT_NEAR(meter.SettledPh(3000), 7.0, 0.1);
  EXPECT_NEAR(meter.SettledPh(10000), 7.0, 1e-9);
  for (int i = 0; i < 50; ++i) {
    // The first 11 characters are "=RD 7.00 pH", without the CR.
    const double reading = std::stod(ReadingText(Ask(meter, "?RD pH\r", 20000).substr(0, 11)));
    // With two decimals this lets 6.99 to 7.01 pass and stops 7.02.
    EXPECT_NEAR(reading, 7.0, 0.0151);
  }
  for (const char* ignored : {"1000", "", "1,5", "abc", "-3", "12.5 ml"}) {
    meter.ObserveLine(ignored, 30000);
    EXPECT_EQ(meter.volume(), 10) << ignored;
  }
}

// The in-process meter behind COM1, as the demo runs it.
class SimulatedPortTest : public ::testing::Test {
 protected:
  SimulatedPortTest() : machine(testing::MakeHeadlessMachine()) {
    // Set before the ports are attached, so that a test can tell whether the simulated meter keeps
    // an observer already in place.
    machine->console.lineObserver = [this](std::string_view line) { observed += line; };
    testing::AttachTestSerialPorts(*machine, "sim", "sim");
    InitPort(*machine->uart, "COM1", 9600, 8, 1, 'n');
    ClearReceiver(*machine->uart, "COM1");
  }
  std::unique_ptr<Machine> machine;
  std::string observed;
};

TEST_F(SimulatedPortTest, IdentifiesAndFollowsTheVolumesTyped) {
  ASSERT_TRUE(Exchange(*machine->uart, "COM1", kIdentifyCommand, kIdentifyTimeoutMs));
  EXPECT_NE(MeterReply.find(kMeterIdentity), std::string::npos);
  ASSERT_TRUE(Exchange(*machine->uart, "COM1", kModeQueryCommand));
  EXPECT_EQ(MeterReply, kPhModeReply);
  ASSERT_TRUE(Exchange(*machine->uart, "COM1", kReadingCommand));
  EXPECT_NEAR(std::stod(ReadingText(MeterReply)), 1.0, 0.02);

  testing::Headless(*machine).Type("12.5\r");
  EXPECT_EQ(machine->console.ReadLine(), "12.5");
  EXPECT_EQ(observed, "12.5") << "an observer already there is still told";
  double reading = 0;
  const int64_t start = machine->frontEnd->NowMs();
  // Longer than the two seconds of settling; the exchanges themselves have to move the clock on.
  while (machine->frontEnd->NowMs() - start < 3000) {
    ASSERT_TRUE(Exchange(*machine->uart, "COM1", kReadingCommand));
    reading = std::stod(ReadingText(MeterReply));
  }
  EXPECT_NEAR(reading, MeterModel::TitrationPh(12.5), 0.05);
}

TEST_F(SimulatedPortTest, RepliesTakeTheTimeOfTheLine) {
  // 7 + 12 bytes of 10 bits at 9600 baud, and the meter's own delay: a
  // reading loop cannot run faster than a real meter would let it.
  const int64_t start = machine->frontEnd->NowMs();
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(Exchange(*machine->uart, "COM1", kReadingCommand));
  const int64_t perExchange = (machine->frontEnd->NowMs() - start) / 20;
  // 190 bits at 9600 baud last 19.8 ms, cut to whole milliseconds; at 2400 baud, below, they last
  // 79.2.
  EXPECT_GE(perExchange, 19);
  EXPECT_LE(perExchange, 60);
  InitPort(*machine->uart, "COM2", 2400, 8, 1, 'n');
  const int64_t slow = machine->frontEnd->NowMs();
  ASSERT_TRUE(Exchange(*machine->uart, "COM2", kReadingCommand));
  EXPECT_GE(machine->frontEnd->NowMs() - slow, 79);
}

TEST_F(SimulatedPortTest, ClearReceiverDropsAReplyNotYetRead) {
  SendText(*machine->uart, "COM1", kIdentifyCommand);
  testing::Headless(*machine).clockMs += 1000;  // the reply is all there
  ClearReceiver(*machine->uart, "COM1");
  uint8_t byte = 0;
  // Without the clear, the first byte of the reply would be read here.
  EXPECT_FALSE(ReceiveChar(*machine->uart, "COM1", byte, 500));
}

TEST_F(SimulatedPortTest, BreakEndsTheWaitForASilentMeter) {
  auto& frontEnd = testing::Headless(*machine);
  SendText(*machine->uart, "COM1", "?XX");  // no CR: the meter waits for more
  frontEnd.DeliverAtAnyWait(true);
  frontEnd.Break();
  try {
    uint8_t byte = 0;
    ReceiveChar(*machine->uart, "COM1", byte);
    FAIL() << "the break should have ended the program";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 255);
  }
}

}  // namespace
}  // namespace vrz
