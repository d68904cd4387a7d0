#include "serial/meter_dialogue.h"

#include <algorithm>
#include <cstdint>

#include "serial/port_driver.h"

namespace vrz {
namespace {

// Receives the reply to `command` (empty: none was sent) up to its CR. A
// line lost and back means the reply in progress will never be finished:
// it is dropped with whatever the receiver holds, and the command goes
// again.
bool ReceiveReply(UartBus& bus, std::string_view portName, std::string_view command,
                  std::string& text, int timeoutMs) {
  text.clear();
  text.reserve(kReplyCapacity);
  const int64_t deadline = timeoutMs < 0 ? -1 : bus.NowMs() + timeoutMs;
  for (;;) {
    int left = -1;
    if (deadline >= 0) left = static_cast<int>(std::max<int64_t>(0, deadline - bus.NowMs()));
    uint8_t byte = 0;
    switch (ReceiveCharWatchingLine(bus, portName, byte, left)) {
      case Reception::kNone:
        text.clear();
        return false;
      case Reception::kLineBack:
        text.clear();
        ClearReceiver(bus, portName);
        SendText(bus, portName, command);
        continue;
      case Reception::kByte:
        break;
    }
    if (byte == '\r') return true;
    if (text.size() < kReplyCapacity) text.push_back(static_cast<char>(byte));
  }
}

}  // namespace

std::string MeterReply;

void SendText(UartBus& bus, std::string_view portName, std::string_view text) {
  for (char c : text) SendChar(bus, portName, static_cast<uint8_t>(c));
}

bool ReceiveLine(UartBus& bus, std::string_view portName, std::string& text, int timeoutMs) {
  return ReceiveReply(bus, portName, {}, text, timeoutMs);
}

bool Exchange(UartBus& bus, std::string_view portName, std::string_view command,
              int timeoutMs) {
  // A change of the line before this command is no concern of its reply.
  (void)LineCameBack(bus, portName);
  SendText(bus, portName, command);
  return ReceiveReply(bus, portName, command, MeterReply, timeoutMs);
}

std::string ReadingText(std::string_view reply) {
  if (reply.size() <= 7) return {};
  return std::string(reply.substr(4, reply.size() - 7));
}

std::string PortProblem(PortDescriptions* descriptions, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || descriptions == nullptr) return {};
  return descriptions->OpenProblem(base);
}

}  // namespace vrz
