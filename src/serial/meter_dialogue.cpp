#include "serial/meter_dialogue.h"

#include <cstdint>

#include "serial/port_driver.h"

namespace vrz {

std::string MeterReply;

void SendText(Machine& machine, std::string_view portName, std::string_view text) {
  for (char c : text) SendChar(machine, portName, static_cast<uint8_t>(c));
}

bool ReceiveLine(Machine& machine, std::string_view portName, std::string& text, int timeoutMs) {
  text.clear();
  text.reserve(kReplyCapacity);
  const uint16_t base = PortBase(portName);
  if (base == 0 || !machine.uart) return true;
  FrontEnd& frontEnd = *machine.frontEnd;
  const int64_t deadline = DeadlineAfter(frontEnd, timeoutMs);
  uint32_t reconnections = machine.uart->Reconnections(base);
  for (;;) {
    uint8_t byte = 0;
    if (!ReceiveChar(machine, portName, byte, RemainingMs(frontEnd, deadline))) {
      text.clear();
      return false;
    }
    // The line was lost and the command sent again: what came before the
    // loss belongs to a reply that will not be finished.
    const uint32_t now = machine.uart->Reconnections(base);
    if (now != reconnections) {
      reconnections = now;
      text.clear();
    }
    if (byte == '\r') return true;
    if (text.size() < kReplyCapacity) text.push_back(static_cast<char>(byte));
  }
}

bool Exchange(Machine& machine, std::string_view portName, std::string_view command,
              int timeoutMs) {
  SendText(machine, portName, command);
  return ReceiveLine(machine, portName, MeterReply, timeoutMs);
}

std::string ReadingText(std::string_view reply) {
  if (reply.size() <= 7) return {};
  return std::string(reply.substr(4, reply.size() - 7));
}

std::string PortProblem(Machine& machine, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || !machine.uart) return {};
  return machine.uart->Problem(base);
}

}  // namespace vrz
