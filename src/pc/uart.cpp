/*
 * Plays the registers of the two serial ports on top of links that only carry bytes. PcSerialPorts
 * turns a port number into one of its Uart8250 objects and an offset, and each register access
 * begins with Service, which brings the modem status up to date with the link. Received bytes are
 * tied to the line status: a status read that shows data ready entitles the next data read to one
 * byte, so a reader must alternate the two. WaitLineStatus sleeps in the front end until the link,
 * the line or the deadline has something to report.
 */
#include "pc/uart.h"

#include <algorithm>
#include <limits>

#include "pc/console.h"
#include "pc/front_end.h"

namespace vrz {
namespace {

constexpr uint8_t kLineDeltas = uart::kDeltaCts | uart::kDeltaDsr | uart::kDeltaDcd;
constexpr uint8_t kLineUp = uart::kCts | uart::kDsr | uart::kDcd;
constexpr uint8_t kNoInterruptPending = 0x01;

// Turns a wake time into a wait: none stays -1, a time already past gives 0, and 1250 seen from
// 1000 gives 250. The cap keeps a distant time within an int.
int MsUntil(int64_t nowMs, int64_t wakeMs) {
  if (wakeMs < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(wakeMs - nowMs, 0, std::numeric_limits<int>::max()));
}

}  // namespace

Uart8250::Uart8250(FrontEnd& frontEnd, Console& console)
    : frontEnd_(frontEnd), console_(console) {}

Uart8250::~Uart8250() = default;

// Takes over the link, or leaves the port without one when it is null. The change count is read
// now so that changes from before the plugging do not show as modem deltas.
void Uart8250::Plug(std::unique_ptr<SerialLink> link) {
  link_ = std::move(link);
  seenLineChanges_ = link_ ? link_->LineChanges() : 0;
}

LineSettings Uart8250::Settings() const {
  LineSettings settings;
  const int divisor = dlm_ << 8 | dll_;
  settings.baudRate = divisor > 0 ? uart::kBaseRate / divisor : 0;
  // For instance, 0x03 in the line control register means 8 data bits, 1 stop bit and no parity,
  // and 0x1A means 7 data bits, 1 stop bit and even parity.
  settings.dataBits = 5 + (lcr_ & 0x03);
  settings.stopBits = (lcr_ & 0x04) != 0 ? 2 : 1;
  if ((lcr_ & 0x08) == 0) {
    settings.parity = 'n';
  } else {
    settings.parity = (lcr_ & 0x10) != 0 ? 'e' : 'o';
  }
  return settings;
}

void Uart8250::Service() {
  if (!link_) return;
  // Asked before LineChanges, because State may try a lost line again, and a change made there is
  // then counted in this same pass.
  linkState_ = link_->State();
  const bool up = linkState_ == LinkState::kUp;
  const uint32_t changes = link_->LineChanges();
  if (changes != seenLineChanges_) {
    seenLineChanges_ = changes;
    msr_ |= kLineDeltas;
  }
  // The level bits are rebuilt each time, but the deltas stay until the modem status is read. A
  // line lost and back between two calls still leaves its deltas.
  msr_ = static_cast<uint8_t>((msr_ & kLineDeltas) | (up ? kLineUp : 0));
}

bool Uart8250::PullReceived() {
  // The buffer is refilled only once it has been read to its end, so bytes still waiting are not
  // overwritten.
  if (!ReceiverEmpty()) return true;
  if (!link_) return false;
  rxHead_ = rxTail_ = 0;
  rxTail_ = link_->Receive(std::span<uint8_t>(received_));
  return !ReceiverEmpty();
}

bool Uart8250::SendBacklogged() const { return link_ && link_->SendBacklogged(); }

uint8_t Uart8250::ReadRegister(uint16_t offset) {
  Service();
  // While this bit is set, the offsets of the data and interrupt enable registers reach the two
  // divisor bytes instead.
  const bool latch = (lcr_ & uart::kDivisorLatch) != 0;
  switch (offset) {
    case uart::kRbr:
      if (latch) return dll_;
      if (dataReadyShown_ && !ReceiverEmpty()) {
        rbr_ = received_[rxHead_++];
      } else {
        // Not waited for: whatever came is dropped with the register.
        if (PullReceived()) rbr_ = received_[rxTail_ - 1];
        // With three bytes waiting and no status read before, the caller gets the third and the
        // other two are gone. With none waiting, the previous byte is returned again.
        rxHead_ = rxTail_ = 0;
        if (link_) link_->DiscardReceived();
      }
      dataReadyShown_ = false;
      return rbr_;
    case uart::kIer:
      return latch ? dlm_ : ier_;
    case uart::kIir:
      // The interrupt enable register is stored and read back, but has no effect on this answer.
      return kNoInterruptPending;
    case uart::kLcr:
      return lcr_;
    case uart::kMcr:
      return mcr_;
    case uart::kLsr: {
      dataReadyShown_ = PullReceived();
      uint8_t status = dataReadyShown_ ? uart::kDataReady : 0;
      // A port with no link counts as not backlogged, so a program polling for room to send does
      // not hang on it.
      if (!SendBacklogged()) status |= uart::kTransmitterEmpty | uart::kTransmitterIdle;
      return status;
    }
    case uart::kMsr: {
      // Copied before the deltas are cleared, so each change of the line is reported to one read
      // only.
      const uint8_t status = msr_;
      msr_ &= static_cast<uint8_t>(~kLineDeltas);
      return status;
    }
    case uart::kScr:
      return scr_;
    default:
      return 0xFF;
  }
}

void Uart8250::WriteRegister(uint16_t offset, uint8_t value) {
  Service();
  const bool latch = (lcr_ & uart::kDivisorLatch) != 0;
  switch (offset) {
    case uart::kThr:
      if (latch) {
        dll_ = value;
      } else if (link_) {
        link_->Send(value);
      }
      break;
    case uart::kIer:
      (latch ? dlm_ : ier_) = value;
      break;
    case uart::kLcr:
      lcr_ = value;
      // Rate and format take effect once the divisor latch is closed again.
      if (link_ && (value & uart::kDivisorLatch) == 0) link_->Configure(Settings());
      break;
    case uart::kMcr:
      mcr_ = value;
      if (link_) link_->SetModemLines((value & uart::kDtr) != 0, (value & uart::kRts) != 0);
      break;
    case uart::kScr:
      scr_ = value;
      break;
    default:
      break;
  }
}

// A negative timeout means no limit. A change of the line also ends the wait with true, even with
// no byte there, so the caller has to read the status registers to learn what happened. A dead
// link gives false at once.
bool Uart8250::WaitLineStatus(uint8_t bits, int timeoutMs) {
  const bool receive = (bits & uart::kDataReady) != 0;
  const bool transmit = (bits & uart::kTransmitterEmpty) != 0;
  const int64_t deadline = timeoutMs < 0 ? -1 : frontEnd_.NowMs() + timeoutMs;
  const uint32_t changesBefore = link_ ? link_->LineChanges() : 0;
  for (;;) {
    // What the link said here is kept by Service: no second asking.
    Service();
    if (link_ && seenLineChanges_ != changesBefore) return true;
    if (link_ && linkState_ == LinkState::kDead) return false;
    if (receive && PullReceived()) return true;
    if (transmit && !SendBacklogged()) return true;

    LinkWait wait = link_ ? link_->WaitFor(receive, transmit) : LinkWait{};
    int64_t wake = wait.wakeAtMs;
    // The earlier of the two times wins, and -1 counts as no time at all: wake 500 with deadline
    // 300 gives 300.
    if (deadline >= 0 && (wake < 0 || deadline < wake)) wake = deadline;
    // No clock read for a wait without a limit (each byte of a reply).
    const int64_t now = wake >= 0 ? frontEnd_.NowMs() : 0;
    // Settled before the wait, so a timeout of 0 still passes once through Wait and CheckBreak.
    const bool timeIsUp = deadline >= 0 && now >= deadline;
    wait.fd.ready = 0;
    // When the time is up this is one last look, without sleeping.
    if (wait.fd.fd >= 0) {
      frontEnd_.Wait(std::span<WaitFd>(&wait.fd, 1), MsUntil(now, wake));
    } else {
      frontEnd_.Wait({}, MsUntil(now, wake));
    }
    console_.CheckBreak();
    if (wait.fd.fd >= 0) link_->WaitEnded(wait.fd.ready);
    if (timeIsUp || (deadline >= 0 && frontEnd_.NowMs() >= deadline)) {
      Service();
      if (link_ && seenLineChanges_ != changesBefore) return true;
      // A byte that came in during the last sleep still counts as success.
      return (receive && PullReceived()) || (transmit && !SendBacklogged());
    }
  }
}

PcSerialPorts::PcSerialPorts(FrontEnd& frontEnd, Console& console)
    : frontEnd_(frontEnd), com1_(frontEnd, console), com2_(frontEnd, console) {}

PcSerialPorts::~PcSerialPorts() = default;

// With a base that is neither COM1 nor COM2 nothing takes the link, and it is destroyed on return.
void PcSerialPorts::Attach(uint16_t base, std::unique_ptr<SerialLink> link) {
  if (Uart8250* uart = UartAt(base)) uart->Plug(std::move(link));
}

Uart8250* PcSerialPorts::UartAt(uint16_t base) {
  if (base == uart::kCom1Base) return &com1_;
  if (base == uart::kCom2Base) return &com2_;
  return nullptr;
}

Uart8250* PcSerialPorts::Find(uint16_t port, uint16_t& offset) {
  for (uint16_t base : {uart::kCom1Base, uart::kCom2Base}) {
    // Each port covers eight addresses: base + 5 gives offset 5, and base + 8 is already outside.
    // `offset` is left alone when no port matches.
    if (port >= base && port < base + 8) {
      offset = static_cast<uint16_t>(port - base);
      return UartAt(base);
    }
  }
  return nullptr;
}

uint8_t PcSerialPorts::Read(uint16_t port) {
  uint16_t offset = 0;
  if (Uart8250* uart = Find(port, offset)) return uart->ReadRegister(offset);
  return 0xFF;  // no device at that port
}

void PcSerialPorts::Write(uint16_t port, uint8_t value) {
  uint16_t offset = 0;
  if (Uart8250* uart = Find(port, offset)) uart->WriteRegister(offset, value);
}

// Takes the base address itself, not any register's port; another value gives false without
// waiting.
bool PcSerialPorts::WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) {
  Uart8250* uart = UartAt(base);
  return uart != nullptr && uart->WaitLineStatus(bits, timeoutMs);
}

int64_t PcSerialPorts::NowMs() { return frontEnd_.NowMs(); }

}  // namespace vrz
