#include "pc/uart.h"

#include <algorithm>
#include <limits>

#include "pc/console.h"
#include "pc/front_end.h"

namespace vrz {

int64_t DeadlineAfter(FrontEnd& frontEnd, int timeoutMs) {
  return timeoutMs < 0 ? -1 : frontEnd.NowMs() + timeoutMs;
}

int RemainingMs(FrontEnd& frontEnd, int64_t deadlineMs) {
  if (deadlineMs < 0) return -1;
  const int64_t left = deadlineMs - frontEnd.NowMs();
  return static_cast<int>(std::clamp<int64_t>(left, 0, std::numeric_limits<int>::max()));
}

bool WaitUntil(FrontEnd& frontEnd, Console& console, int64_t deadlineMs) {
  const int left = RemainingMs(frontEnd, deadlineMs);
  if (left == 0) return false;
  frontEnd.Wait({}, left);
  console.CheckBreak();
  return deadlineMs < 0 || frontEnd.NowMs() < deadlineMs;
}

PcSerialPorts::PcSerialPorts(FrontEnd& frontEnd, Console& console)
    : frontEnd_(frontEnd), console_(console) {}

PcSerialPorts::~PcSerialPorts() = default;

void PcSerialPorts::Attach(uint16_t base, std::unique_ptr<UartChannel> channel) {
  if (base == uart::kCom1Base) com1_ = std::move(channel);
  if (base == uart::kCom2Base) com2_ = std::move(channel);
}

UartChannel* PcSerialPorts::ChannelAt(uint16_t base) {
  if (base == uart::kCom1Base) return com1_.get();
  if (base == uart::kCom2Base) return com2_.get();
  return nullptr;
}

UartChannel* PcSerialPorts::Find(uint16_t port, uint16_t& offset) {
  for (uint16_t base : {uart::kCom1Base, uart::kCom2Base}) {
    if (port >= base && port < base + 8) {
      offset = static_cast<uint16_t>(port - base);
      return ChannelAt(base);
    }
  }
  return nullptr;
}

uint8_t PcSerialPorts::Read(uint16_t port) {
  uint16_t offset = 0;
  if (UartChannel* channel = Find(port, offset)) return channel->ReadRegister(offset);
  return offset == uart::kLsr ? uart::kTransmitterEmpty : 0xFF;
}

void PcSerialPorts::Write(uint16_t port, uint8_t value) {
  uint16_t offset = 0;
  if (UartChannel* channel = Find(port, offset)) channel->WriteRegister(offset, value);
}

bool PcSerialPorts::WaitLineStatus(uint16_t base, uint8_t bits, int timeoutMs) {
  if (UartChannel* channel = ChannelAt(base)) return channel->WaitLineStatus(bits, timeoutMs);
  if ((bits & uart::kTransmitterEmpty) != 0) return true;
  // Nothing is plugged in: sleep on the keyboard until the time runs out.
  const int64_t deadline = DeadlineAfter(frontEnd_, timeoutMs);
  while (WaitUntil(frontEnd_, console_, deadline)) {
  }
  return false;
}

std::string PcSerialPorts::Problem(uint16_t base) {
  if (UartChannel* channel = ChannelAt(base)) return channel->Problem();
  return {};
}

uint32_t PcSerialPorts::Reconnections(uint16_t base) {
  if (UartChannel* channel = ChannelAt(base)) return channel->Reconnections();
  return 0;
}

}  // namespace vrz
