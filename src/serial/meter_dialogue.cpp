#include "serial/meter_dialogue.h"

#include <algorithm>
#include <cstdint>

#include "pc/link_notice.h"
#include "pc/video.h"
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

// `text` cut from its end ("...") to at most `room` characters.
std::string CutEnd(std::string_view text, size_t room) {
  constexpr std::string_view kEllipsis = "...";
  if (text.size() <= room) return std::string(text);
  if (room <= kEllipsis.size()) return std::string(kEllipsis.substr(0, room));
  return std::string(text.substr(0, room - kEllipsis.size())) + std::string(kEllipsis);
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

std::string IdentificationFailureText(PortDescriptions* descriptions, std::string_view portName,
                                      bool replied, std::string_view reply) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || descriptions == nullptr) return {};
  std::string name = descriptions->DeviceName(base);
  if (name.empty()) return {};
  // "de /dev/ttyUSB0", but "du" for a name that begins with the article "le ".
  constexpr std::string_view kArticle = "le ";
  std::string from = "de ";
  if (name.substr(0, kArticle.size()) == kArticle) {
    from = "du ";
    name.erase(0, kArticle.size());
  }
  // The last column stays free: a line that filled it would push the line
  // end after it one row further.
  constexpr size_t kRoom = TextScreen::kColumns - 1;
  if (!replied) {
    const std::string seconds = std::to_string(kIdentifyTimeoutMs / 1000);
    return OnOneRow("Aucune r\x82ponse " + from, name, " en " + seconds + " s", kRoom);
  }
  std::string shown(reply);
  for (char& c : shown) {
    if (static_cast<uint8_t>(c) < 0x20) c = '?';
  }
  const std::string before = "R\x82ponse " + from;
  const std::string after =
      "\" (le pH-m\x8Atre doit r\x82pondre " + std::string(kMeterIdentity) + ")";
  const size_t fixed = before.size() + 4 + after.size();  // 4: the " : \"" between
  const size_t room = fixed < kRoom ? kRoom - fixed : 0;
  // Each gets what it needs when both fit; else the shorter keeps what it
  // needs up to half the room and the other has the rest.
  size_t nameRoom = name.size();
  if (name.size() + shown.size() > room) {
    const size_t half = room / 2;
    if (name.size() <= half) {
      nameRoom = name.size();
    } else if (shown.size() <= half) {
      nameRoom = room - shown.size();
    } else {
      nameRoom = room - half;
    }
  }
  const size_t replyRoom = room - std::min(room, nameRoom);
  return before + FitPath(name, nameRoom) + " : \"" + CutEnd(shown, replyRoom) + after;
}

std::string PortProblem(PortDescriptions* descriptions, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || descriptions == nullptr) return {};
  return descriptions->OpenProblem(base);
}

}  // namespace vrz
