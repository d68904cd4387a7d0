/*
 * Drives the emulated serial ports through their I/O addresses, as a DOS program would, against a
 * fake link on COM1. Register writes end up as calls that the link records, and bytes or line
 * states placed in the link come back through register reads. The waiting tests run on the
 * headless machine's own clock, so they can check exactly how long a wait slept.
 */
#include "pc/uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/headless_machine.h"

namespace vrz {
namespace {

// A link that records what the UART hands it and delivers what the test
// puts in `incoming`.
class RecordingLink : public SerialLink {
 public:
  std::vector<LineSettings> configured;
  std::vector<std::pair<bool, bool>> modemLines;
  std::string sent;
  std::string incoming;
  int discards = 0;
  bool backlogged = false;
  LinkState state = LinkState::kUp;
  // A running total, not a flag: tests raise it to tell the UART how often the line has changed so
  // far.
  uint32_t changes = 0;
  // -1 means the link has no time at which it wants to be woken.
  int64_t wakeAtMs = -1;
  std::function<void()> onWait;  // what happens while the UART sleeps

  void Configure(const LineSettings& settings) override { configured.push_back(settings); }
  void SetModemLines(bool dtr, bool rts) override { modemLines.emplace_back(dtr, rts); }
  void Send(uint8_t byte) override { sent.push_back(static_cast<char>(byte)); }
  bool SendBacklogged() const override { return backlogged; }
  // Hands over as much as fits and keeps the rest for the next call. With nothing incoming it
  // returns 0.
  size_t Receive(std::span<uint8_t> into) override {
    const size_t count = std::min(into.size(), incoming.size());
    std::copy_n(incoming.begin(), count, into.begin());
    incoming.erase(0, count);
    return count;
  }
  void DiscardReceived() override {
    ++discards;
    incoming.clear();
  }
  LinkWait WaitFor(bool, bool) override {
    // Runs before wakeAtMs is copied, so the callback can set the wake time for this very wait.
    if (onWait) onWait();
    LinkWait wait;
    wait.wakeAtMs = wakeAtMs;
    return wait;
  }
  void WaitEnded(uint8_t) override {}
  LinkState State() override { return state; }
  uint32_t LineChanges() const override { return changes; }
};

class UartTest : public ::testing::Test {
 protected:
  // The raw pointers are taken before ownership moves: the link goes to the ports and the ports go
  // to the machine. They stay valid while the machine keeps those ports.
  UartTest() : machine(testing::MakeHeadlessMachine()) {
    auto ports = std::make_unique<PcSerialPorts>(*machine->frontEnd, machine->console);
    auto recording = std::make_unique<RecordingLink>();
    link = recording.get();
    ports->Attach(uart::kCom1Base, std::move(recording));
    bus = ports.get();
    machine->uart = std::move(ports);
  }
  std::unique_ptr<Machine> machine;
  PcSerialPorts* bus;
  RecordingLink* link;
};

TEST_F(UartTest, TheDivisorAndFormatReachTheLinkWhenTheLatchCloses) {
  // Bit 7 of the line control register opens the divisor latch, which turns offsets 0 and 1 into
  // the divisor's low and high bytes.
  bus->Write(0x3FB, 0x80);
  bus->Write(0x3F8, 0x0C);
  bus->Write(0x3F9, 0x00);
  EXPECT_TRUE(link->configured.empty());
  EXPECT_TRUE(link->sent.empty()) << "with the latch open, offset 0 is the divisor";
  EXPECT_EQ(bus->Read(0x3F8), 0x0C);
  // Closing the latch applies both settings. Divisor 12 gives 115200 / 12 = 9600 baud, and 0x1E
  // means 7 data bits, 2 stop bits and even parity.
  bus->Write(0x3FB, 0x1E);
  // Bits 0 and 1 of 0x0B raise DTR and RTS.
  bus->Write(0x3FC, 0x0B);
  ASSERT_EQ(link->configured.size(), 1u);
  EXPECT_EQ(link->configured[0], (LineSettings{9600, 7, 2, 'e'}));
  EXPECT_EQ(link->modemLines, (std::vector<std::pair<bool, bool>>{{true, true}}));
  EXPECT_EQ(bus->Read(0x3FB), 0x1E);
  EXPECT_EQ(bus->Read(0x3FC), 0x0B);

  struct Case {
    uint8_t lcr, dll;
    LineSettings settings;
  };
  // The last divisor does not divide evenly: 0x3A is 58, and 115200 / 58 is rounded down to 1986.
  const Case cases[] = {
      {0x03, 0x30, {2400, 8, 1, 'n'}}, {0x08, 0x60, {1200, 5, 1, 'o'}},
      {0x0D, 0xC0, {600, 6, 2, 'o'}},  {0x03, 0x3A, {1986, 8, 1, 'n'}},
  };
  for (const Case& c : cases) {
    bus->Write(0x3FB, 0x80);
    // Only the low byte is written, as the high byte is still 0 from above.
    bus->Write(0x3F8, c.dll);
    bus->Write(0x3FB, c.lcr);
    EXPECT_EQ(link->configured.back(), c.settings) << int{c.lcr};
  }
}

TEST_F(UartTest, ThrGoesToTheLinkAndLsrShowsWhatCame) {
  bus->Write(0x3FB, 0x03);
  bus->Write(0x3F8, 'Q');
  EXPECT_EQ(link->sent, "Q");
  EXPECT_EQ(bus->Read(0x3FD), 0x60) << "transmitter empty and idle, nothing received";
  link->backlogged = true;
  // A backlog in the link clears both transmitter bits, 0x20 and 0x40, so a program polling them
  // holds back.
  EXPECT_EQ(bus->Read(0x3FD), 0x00);
  link->backlogged = false;
  link->incoming = "ab";
  EXPECT_EQ(bus->Read(0x3FD), 0x61);
  EXPECT_EQ(bus->Read(0x3F8), 'a');
  // Data ready stays set because 'b' is still to be read.
  EXPECT_EQ(bus->Read(0x3FD), 0x61);
  EXPECT_EQ(bus->Read(0x3F8), 'b');
  EXPECT_EQ(bus->Read(0x3FD), 0x60);
}

TEST_F(UartTest, ReadingRbrWithoutDataReadyEmptiesTheReceiver) {
  bus->Write(0x3FB, 0x03);
  link->incoming = "xyz";
  // This status read moves "xyz" from the link into the receiver, so "more" arrives behind it.
  EXPECT_EQ(bus->Read(0x3FD) & 0x01, 0x01);
  link->incoming = "more";
  EXPECT_EQ(bus->Read(0x3F8), 'x') << "after data ready: one byte";
  // No status read came between the two, so this one drops 'y' and 'z' as well as the link's
  // "more".
  EXPECT_EQ(bus->Read(0x3F8), 'z') << "not waited for: all dropped, the last one shown";
  EXPECT_EQ(link->discards, 1);
  EXPECT_EQ(bus->Read(0x3FD) & 0x01, 0x00) << "what the link held is gone too";
}

TEST_F(UartTest, ModemStatusShowsTheLineAndEachChange) {
  const uint8_t up = uart::kCts | uart::kDsr | uart::kDcd;
  const uint8_t deltas = uart::kDeltaCts | uart::kDeltaDsr | uart::kDeltaDcd;
  EXPECT_EQ(bus->Read(0x3FE), up);
  link->state = LinkState::kLost;
  link->changes = 1;
  EXPECT_EQ(bus->Read(0x3FE), deltas) << "dropped";
  EXPECT_EQ(bus->Read(0x3FE), 0x00) << "the deltas are cleared by the read";
  link->state = LinkState::kUp;
  link->changes = 3;  // back, lost and back again between two reads
  // Two further changes still give a single set of delta bits, next to the restored line state.
  EXPECT_EQ(bus->Read(0x3FE), up | deltas);
  EXPECT_EQ(bus->Read(0x3FE), up);
}

TEST_F(UartTest, AWaitEndsWhenTheLineChangesOrTheTimeRunsOut) {
  auto& keys = testing::Headless(*machine);
  link->onWait = [&] {
    link->wakeAtMs = keys.clockMs + 500;  // a lost line's next attempt
    if (keys.clockMs >= 1000) link->changes = 1;
  };
  // The callback runs at 0, 500 and 1000 ms and each time asks for a wake 500 ms later. The third
  // run also reports a line change, which ends the wait at 1500. The result is true although no
  // data came, so a caller must look at the status again.
  EXPECT_TRUE(bus->WaitLineStatus(uart::kCom1Base, uart::kDataReady, -1));
  EXPECT_EQ(keys.clockMs, 1500) << "slept until the link's times, three times";

  link->onWait = nullptr;
  link->wakeAtMs = -1;
  EXPECT_FALSE(bus->WaitLineStatus(uart::kCom1Base, uart::kDataReady, 300));
  EXPECT_EQ(keys.clockMs, 1800);
  link->state = LinkState::kDead;
  // A dead link ends the wait even with -1, which sets no time limit.
  EXPECT_FALSE(bus->WaitLineStatus(uart::kCom1Base, uart::kDataReady, -1)) << "at once";
  EXPECT_EQ(keys.clockMs, 1800);
}

TEST_F(UartTest, APortWithNothingPluggedInSendsIntoTheVoid) {
  auto& keys = testing::Headless(*machine);
  bus->Write(0x2FB, 0x03);
  bus->Write(0x2F8, 'A');
  EXPECT_EQ(bus->Read(0x2FD), 0x60);
  EXPECT_EQ(bus->Read(0x2FE), 0x00) << "no DSR, no carrier";
  EXPECT_EQ(bus->Read(0x2FB), 0x03);
  EXPECT_TRUE(bus->WaitLineStatus(uart::kCom2Base, uart::kTransmitterEmpty, -1));
  EXPECT_FALSE(bus->WaitLineStatus(uart::kCom2Base, uart::kDataReady, 200));
  // The wait for the transmitter took no time, so the clock shows only the 200 ms that ran out
  // waiting for data.
  EXPECT_EQ(keys.clockMs, 200);
  EXPECT_EQ(bus->Read(0x500), 0xFF) << "no UART at that port";
  // False at once despite the missing time limit, so a wrong port address cannot hang the caller.
  EXPECT_FALSE(bus->WaitLineStatus(0x500, uart::kTransmitterEmpty, -1));
}

}  // namespace
}  // namespace vrz
