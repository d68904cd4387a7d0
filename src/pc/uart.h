#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vrz {

class Console;
class FrontEnd;

// The 8250 UART registers the program uses: base I/O ports and offsets.
namespace uart {
inline constexpr uint16_t kCom1Base = 0x3F8;
inline constexpr uint16_t kCom2Base = 0x2F8;

inline constexpr uint16_t kRbr = 0;  // read, divisor latch off
inline constexpr uint16_t kThr = 0;  // write, divisor latch off
inline constexpr uint16_t kDll = 0;  // divisor latch on
inline constexpr uint16_t kDlm = 1;  // divisor latch on
inline constexpr uint16_t kLcr = 3;
inline constexpr uint16_t kMcr = 4;
inline constexpr uint16_t kLsr = 5;

inline constexpr uint8_t kDivisorLatch = 0x80;     // LCR bit 7
inline constexpr uint8_t kDataReady = 0x01;        // LSR bit 0
inline constexpr uint8_t kTransmitterEmpty = 0x20; // LSR bit 5
inline constexpr uint8_t kDtr = 0x01;              // MCR bits
inline constexpr uint8_t kRts = 0x02;

// The UART's clock divided by 16: the rate for a divisor of 1.
inline constexpr int kBaseRate = 115200;
}  // namespace uart

// The PC's serial ports as 8250 registers, reached by I/O port number.
class UartBus {
 public:
  virtual ~UartBus() = default;

  virtual uint8_t Read(uint16_t port) = 0;
  virtual void Write(uint16_t port, uint8_t value) = 0;

  // Sleeps until the LSR of the UART at `base` may show one of `bits` (the
  // caller reads LSR again to know), or until `timeoutMs` has passed (-1: no
  // limit). Returns false when the time ran out or the port can never show
  // them (a device that could not be opened). Never spins.
  virtual bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) = 0;

  // What keeps the port at `base` from working, as one French line for the
  // user; empty when it works.
  virtual std::string Problem(uint16_t /*base*/) { return {}; }

  // Counts the times the line at `base` was lost and found again: a reply
  // cut by a lost line is begun anew, as the command is sent again.
  virtual uint32_t Reconnections(uint16_t /*base*/) { return 0; }
};

// One UART behind the bus, its registers by offset from its base.
class UartChannel {
 public:
  virtual ~UartChannel() = default;
  virtual uint8_t ReadRegister(uint16_t offset) = 0;
  virtual void WriteRegister(uint16_t offset, uint8_t value) = 0;
  virtual bool WaitLineStatus(uint8_t bits, int timeoutMs) = 0;
  virtual std::string Problem() { return {}; }
  virtual uint32_t Reconnections() { return 0; }
};

// The bus of a PC with COM1 and COM2: a channel may stand at each base. A
// port with nothing attached reads as a UART with nothing plugged in: ready to
// send, never a byte received.
class PcSerialPorts : public UartBus {
 public:
  PcSerialPorts(FrontEnd& frontEnd, Console& console);
  ~PcSerialPorts() override;

  void Attach(uint16_t base, std::unique_ptr<UartChannel> channel);
  UartChannel* ChannelAt(uint16_t base);

  uint8_t Read(uint16_t port) override;
  void Write(uint16_t port, uint8_t value) override;
  bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) override;
  std::string Problem(uint16_t base) override;
  uint32_t Reconnections(uint16_t base) override;

 private:
  UartChannel* Find(uint16_t port, uint16_t& offset);

  FrontEnd& frontEnd_;
  Console& console_;
  std::unique_ptr<UartChannel> com1_;
  std::unique_ptr<UartChannel> com2_;
};

// Waits on the front end until `deadlineMs` (-1: no limit), noticing the
// break key; the wait every serial back end makes when it has no fd to watch
// or is between two attempts. Returns false once the deadline has passed.
bool WaitUntil(FrontEnd& frontEnd, Console& console, int64_t deadlineMs);

// The deadline `timeoutMs` from now on the front end's clock; -1 stays -1.
int64_t DeadlineAfter(FrontEnd& frontEnd, int timeoutMs);
// What is left of `deadlineMs` as a poll time-out (-1 stays -1, never below 0).
int RemainingMs(FrontEnd& frontEnd, int64_t deadlineMs);

}  // namespace vrz
