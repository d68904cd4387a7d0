#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "pc/serial_link.h"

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
inline constexpr uint16_t kIer = 1;  // divisor latch off
inline constexpr uint16_t kDlm = 1;  // divisor latch on
inline constexpr uint16_t kIir = 2;  // read
inline constexpr uint16_t kLcr = 3;
inline constexpr uint16_t kMcr = 4;
inline constexpr uint16_t kLsr = 5;
inline constexpr uint16_t kMsr = 6;
inline constexpr uint16_t kScr = 7;

inline constexpr uint8_t kDivisorLatch = 0x80;      // LCR bit 7
inline constexpr uint8_t kDataReady = 0x01;         // LSR bit 0
inline constexpr uint8_t kTransmitterEmpty = 0x20;  // LSR bit 5 (THRE)
inline constexpr uint8_t kTransmitterIdle = 0x40;   // LSR bit 6 (TEMT)
inline constexpr uint8_t kDtr = 0x01;               // MCR bits
inline constexpr uint8_t kRts = 0x02;
// MSR: the modem lines and, in the low bits, whether each changed since
// MSR was last read (reading MSR clears them).
inline constexpr uint8_t kDeltaCts = 0x01;
inline constexpr uint8_t kDeltaDsr = 0x02;
inline constexpr uint8_t kDeltaDcd = 0x08;
inline constexpr uint8_t kCts = 0x10;
inline constexpr uint8_t kDsr = 0x20;
inline constexpr uint8_t kDcd = 0x80;

// The UART's clock divided by 16: the rate for a divisor of 1.
inline constexpr int kBaseRate = 115200;
}  // namespace uart

// The PC's serial ports as 8250 registers, reached by I/O port number.
class UartBus {
 public:
  virtual ~UartBus() = default;

  virtual uint8_t Read(uint16_t port) = 0;
  virtual void Write(uint16_t port, uint8_t value) = 0;

  // Sleeps until the LSR of the UART at `base` may show one of `bits` or
  // its MSR a change of the line (the caller reads them again to know), or
  // until `timeoutMs` has passed (-1: no limit). Returns false when the time
  // ran out or the port can never show them (a device that could not be
  // opened). Never spins.
  virtual bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) = 0;

  // Milliseconds on the clock the waits are timed by.
  virtual int64_t NowMs() = 0;
};

// One 8250: its registers, with a link to the outside world plugged in (or
// nothing: then it is ready to send into the void and never receives).
// Bytes received wait in the UART until read through RBR; a read of RBR
// that did not wait for data ready empties the receiver, as the one-byte
// register of the 8250 was emptied. While the link is up, MSR shows CTS,
// DSR and DCD; each time the line is lost or back, their delta bits are set.
class Uart8250 {
 public:
  Uart8250(FrontEnd& frontEnd, Console& console);
  ~Uart8250();

  void Plug(std::unique_ptr<SerialLink> link);
  SerialLink* link() { return link_.get(); }

  uint8_t ReadRegister(uint16_t offset);
  void WriteRegister(uint16_t offset, uint8_t value);
  bool WaitLineStatus(uint8_t bits, int timeoutMs);

  // The rate and format the registers program now.
  LineSettings Settings() const;

 private:
  void Service();        // the link's state into MSR (and linkState_)
  bool PullReceived();   // what the link has into the receiver; false when empty
  bool ReceiverEmpty() const { return rxHead_ == rxTail_; }
  bool SendBacklogged() const;

  FrontEnd& frontEnd_;
  Console& console_;
  std::unique_ptr<SerialLink> link_;

  uint8_t lcr_ = 0;
  uint8_t mcr_ = 0;
  uint8_t dll_ = 0;
  uint8_t dlm_ = 0;
  uint8_t ier_ = 0;
  uint8_t scr_ = 0;
  uint8_t msr_ = 0;
  uint8_t rbr_ = 0;
  bool dataReadyShown_ = false;
  uint32_t seenLineChanges_ = 0;   // the link's count at the last Service
  LinkState linkState_ = LinkState::kUp;  // the link's state at the last Service

  std::array<uint8_t, 4096> received_{};
  size_t rxHead_ = 0;
  size_t rxTail_ = 0;
};

// The bus of a PC with COM1 and COM2. A port with nothing attached reads as
// a UART with nothing plugged in: ready to send, never a byte received.
class PcSerialPorts : public UartBus {
 public:
  PcSerialPorts(FrontEnd& frontEnd, Console& console);
  ~PcSerialPorts() override;

  void Attach(uint16_t base, std::unique_ptr<SerialLink> link);
  // The UART at a base port, null for a base that is not COM1 or COM2.
  Uart8250* UartAt(uint16_t base);

  uint8_t Read(uint16_t port) override;
  void Write(uint16_t port, uint8_t value) override;
  bool WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) override;
  int64_t NowMs() override;

 private:
  Uart8250* Find(uint16_t port, uint16_t& offset);

  FrontEnd& frontEnd_;
  Uart8250 com1_;
  Uart8250 com2_;
};

}  // namespace vrz
