/*
 * Checks the serial port driver register by register. The recording UART logs each read, write and
 * wait with its port and value, and most tests compare that log with the exact sequence expected,
 * since the order of accesses is part of what the driver must get right. What LSR, RBR and MSR
 * return can be scripted, and `onWait` lets a test change the line while the driver is waiting.
 * Set-up and port selection come first, then sending, receiving and watching the line.
 */
#include "serial/port_driver.h"

#include <gtest/gtest.h>

#include "support/recording_uart.h"

namespace vrz {
namespace {

using testing::RecordingUart;
using Op = RecordingUart::Op;
using Access = RecordingUart::Access;

class PortDriverTest : public ::testing::Test {
 protected:
  RecordingUart bus;
  RecordingUart* uart = &bus;
};

TEST_F(PortDriverTest, InitPortWritesTheFiveRegistersInOrder) {
  InitPort(bus, "COM1", 9600, 8, 1, 'n');
  InitPort(bus, "COM2", 2400, 8, 1, 'n');
  // LCR 0x80 sets the divisor latch bit, which turns the next two writes into the low and high
  // divisor bytes. LCR 0x03 clears it again and sets 8 data bits, no parity and 1 stop bit; MCR
  // 0x0B comes last. The divisor is 115200 / baud: 9600 gives 12 (0x0C), 2400 gives 48 (0x30).
  const std::vector<Access> expected = {
      {Op::kWrite, 0x3FB, 0x80}, {Op::kWrite, 0x3F8, 0x0C}, {Op::kWrite, 0x3F9, 0x00},
      {Op::kWrite, 0x3FB, 0x03}, {Op::kWrite, 0x3FC, 0x0B},
      {Op::kWrite, 0x2FB, 0x80}, {Op::kWrite, 0x2F8, 0x30}, {Op::kWrite, 0x2F9, 0x00},
      {Op::kWrite, 0x2FB, 0x03}, {Op::kWrite, 0x2FC, 0x0B},
  };
  EXPECT_EQ(uart->accesses, expected);
}

TEST_F(PortDriverTest, RateTableAndLineControlCodes) {
  // 2000 baud does not divide evenly: 115200 / 2000 = 57.6, rounded to 58 (0x3A). The largest
  // divisor, 192 for 600 baud, still fits the low byte.
  const std::pair<int, uint8_t> rates[] = {{600, 0xC0},  {1200, 0x60}, {1800, 0x40},
                                           {2000, 0x3A}, {2400, 0x30}, {3600, 0x20},
                                           {4800, 0x18}, {9600, 0x0C}};
  for (auto [baud, divisor] : rates) {
    uart->accesses.clear();
    InitPort(bus, "COM1", static_cast<int16_t>(baud), 8, 1, 'n');
    ASSERT_EQ(uart->accesses.size(), 5u) << baud;
    // Access 1 is the low divisor byte, just after the LCR write that opens the latch.
    EXPECT_EQ(uart->accesses[1].value, divisor) << baud;
  }
  struct Format {
    int data, stop;
    char parity;
    uint8_t lcr;
  };
  // The code is data bits minus 5, plus 0x04 for two stop bits, plus 0x08 for odd or 0x18 for even
  // parity. So 7, 2, 'e' gives 0x02 + 0x04 + 0x18 = 0x1E.
  const Format formats[] = {{7, 2, 'e', 0x1E}, {8, 1, 'n', 0x03}, {5, 1, 'n', 0x00},
                            {6, 2, 'o', 0x0D}, {7, 1, 'o', 0x0A}, {8, 2, 'e', 0x1F}};
  for (const Format& f : formats) {
    uart->accesses.clear();
    InitPort(bus, "COM2", 9600, static_cast<int16_t>(f.data), static_cast<int16_t>(f.stop),
             f.parity);
    ASSERT_EQ(uart->accesses.size(), 5u);
    EXPECT_EQ(uart->accesses[3], (Access{Op::kWrite, 0x2FB, f.lcr}))
        << f.data << f.stop << f.parity;
  }
}

TEST_F(PortDriverTest, NamesAndValuesOutsideTheTablesTouchNothing) {
  struct Case {
    const char* name;
    int baud, data, stop;
    char parity;
  };
  // Each row has one argument outside its table. The parity letter is case-sensitive, and 19200 is
  // refused although a divisor exists for it.
  const Case cases[] = {
      {"COM3", 9600, 8, 1, 'n'}, {"COM", 9600, 8, 1, 'n'},  {"", 9600, 8, 1, 'n'},
      {"COM1", 9601, 8, 1, 'n'}, {"COM1", 19200, 8, 1, 'n'}, {"COM1", 9600, 9, 1, 'n'},
      {"COM1", 9600, 4, 1, 'n'}, {"COM1", 9600, 8, 3, 'n'},  {"COM1", 9600, 8, 1, 'N'},
      {"COM1", 9600, 8, 1, 'x'}, {"COM1", 0, 8, 1, 'n'},
  };
  for (const Case& c : cases) {
    InitPort(bus, c.name, static_cast<int16_t>(c.baud), static_cast<int16_t>(c.data),
             static_cast<int16_t>(c.stop), c.parity);
    EXPECT_TRUE(uart->accesses.empty()) << c.name << " " << c.baud << " " << c.parity;
  }
  // A marker value, to show that the receiving calls leave the byte alone when no port is
  // selected.
  uint8_t byte = 0x55;
  SendChar(bus, "COM3", 'A');
  EXPECT_FALSE(ReceiveChar(bus, "COM3", byte)) << "no byte came";
  EXPECT_EQ(ReceiveCharWatchingLine(bus, "COM3", byte), Reception::kNone);
  EXPECT_FALSE(LineCameBack(bus, "COM3"));
  // This name is too short to have a fourth character.
  ClearReceiver(bus, "CO");
  EXPECT_EQ(byte, 0x55);
  EXPECT_TRUE(uart->accesses.empty());
  EXPECT_TRUE(uart->sent.empty());
}

TEST_F(PortDriverTest, OnlyTheFourthCharacterSelects) {
  // '1' gives 0x3F8, '2' gives 0x2F8 and '0' gives no port. The characters around the fourth do
  // not count, so "COM12" is the first port.
  EXPECT_EQ(PortBase("XYZ1"), 0x3F8);
  EXPECT_EQ(PortBase("com2 and more"), 0x2F8);
  EXPECT_EQ(PortBase("COM12"), 0x3F8);
  EXPECT_EQ(PortBase("COM0"), 0);
  InitPort(bus, "abc1", 2400, 8, 1, 'n');
  ASSERT_EQ(uart->accesses.size(), 5u);
  EXPECT_EQ(uart->accesses[0].port, 0x3FB);
}

TEST_F(PortDriverTest, SendCharWritesThrOnlyAfterTransmitterEmpty) {
  // Bit 0x20 is the one that allows a write. The second value, 0x41, has other bits set, so a
  // driver that tested for a nonzero LSR would write too early.
  uart->lsrScript = {0x00, 0x01 | 0x40, 0x20};  // busy, busy (other bits), empty
  SendChar(bus, "COM1", 'Q');
  const std::vector<Access> expected = {
      {Op::kRead, 0x3FD, 0x00}, {Op::kWait, 0x3F8, 0x20}, {Op::kRead, 0x3FD, 0x41},
      {Op::kWait, 0x3F8, 0x20}, {Op::kRead, 0x3FD, 0x20}, {Op::kWrite, 0x3F8, 'Q'},
  };
  EXPECT_EQ(uart->accesses, expected);
}

TEST_F(PortDriverTest, ReceiveCharReadsRbrOnlyAfterDataReadyEvenWithAStaleByte) {
  // A read of RBR before data ready would return 'S'. The value 0x3E has bits 1 to 5 set but not
  // bit 0, so the driver must wait once more; 0x21 has bit 0.
  uart->staleRbr = 'S';
  uart->lsrScript = {0x20, 0x3E, 0x21};  // errors and THRE are not data ready
  uart->rbrScript = {'R'};
  uint8_t byte = 0;
  ASSERT_TRUE(ReceiveChar(bus, "COM2", byte));
  EXPECT_EQ(byte, 'R');
  const std::vector<Access> expected = {
      {Op::kRead, 0x2FD, 0x20}, {Op::kWait, 0x2F8, 0x01}, {Op::kRead, 0x2FD, 0x3E},
      {Op::kWait, 0x2F8, 0x01}, {Op::kRead, 0x2FD, 0x21}, {Op::kRead, 0x2F8, 'R'},
  };
  EXPECT_EQ(uart->accesses, expected);
}

TEST_F(PortDriverTest, ReceiveCharTimesOutWithTheByteUnchanged) {
  uint8_t byte = 0x42;
  EXPECT_FALSE(ReceiveChar(bus, "COM1", byte, 100));
  EXPECT_EQ(byte, 0x42);
  // After a time-out RBR must not have been read at all, since it could hold a stale byte.
  for (const Access& a : uart->accesses) {
    EXPECT_FALSE(a.op == Op::kRead && a.port == 0x3F8) << "RBR read";
  }
}

// The dialogue's wait also looks at MSR between LSR and each wait, and ends
// when the line was lost and is back (a delta bit with DSR up).
TEST_F(PortDriverTest, WatchingTheLineReadsMsrBetweenLsrAndEachWait) {
  uart->lsrScript = {0x20, 0x20};
  uart->onWait = [this] { uart->modemDeltas = uart::kDeltaDsr | uart::kDeltaDcd; };
  uint8_t byte = 0x42;
  EXPECT_EQ(ReceiveCharWatchingLine(bus, "COM1", byte, 100), Reception::kLineBack);
  EXPECT_EQ(byte, 0x42);
  const uint8_t up = uart::kCts | uart::kDsr | uart::kDcd;
  // The first MSR read shows no change, so the driver waits, and the hook sets the change bits
  // during that wait. The second read gives `up` with 0x02 (DSR changed) and 0x08 (DCD changed),
  // which ends the call before its time is up.
  const std::vector<Access> expected = {
      {Op::kRead, 0x3FD, 0x20}, {Op::kRead, 0x3FE, up},          {Op::kWait, 0x3F8, 0x01},
      {Op::kRead, 0x3FD, 0x20}, {Op::kRead, 0x3FE, up | 0x0A},
  };
  EXPECT_EQ(uart->accesses, expected);
  EXPECT_FALSE(LineCameBack(bus, "COM1")) << "reading MSR cleared the deltas";

  struct Case {
    uint8_t msr;
    bool back;
  };
  // A change of DSR (0x02) or DCD (0x08) counts only when DSR itself (0x20) is up in the same
  // reading.
  const Case cases[] = {
      {0x02 | 0x20, true},  {0x08 | 0x80, false},  // DCD alone is not DSR
      {0x08 | 0xA0, true},  {0x02 | 0x08, false},  // lost, not back yet
      {0xB0, false},        {0x01 | 0xB0, false},  // no change; only CTS changed
  };
  for (const Case& c : cases) {
    uart->msrScript = {c.msr};
    EXPECT_EQ(LineCameBack(bus, "COM2"), c.back) << int{c.msr};
  }
}

TEST_F(PortDriverTest, ClearReceiverIsOneRbrReadWithoutLsr) {
  uart->incoming = "x";
  ClearReceiver(bus, "COM1");
  // Unlike ReceiveChar, the read is unconditional and drops a single byte.
  const std::vector<Access> expected = {{Op::kRead, 0x3F8, 'x'}};
  EXPECT_EQ(uart->accesses, expected);
}

}  // namespace
}  // namespace vrz
