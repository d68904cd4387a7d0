#include "serial/meter_dialogue.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
                  std::string& text, int timeoutMs, ExchangeWatch* watch) {
  text.clear();
  text.reserve(kReplyCapacity);
  const int64_t deadline = timeoutMs < 0 ? -1 : bus.NowMs() + timeoutMs;
  const bool watchQuiet = watch != nullptr && watch->quietMs >= 0 && watch->onQuiet;
  int64_t quietAt = watchQuiet ? bus.NowMs() + watch->quietMs : -1;
  for (;;) {
    int64_t wake = deadline;
    if (quietAt >= 0 && (wake < 0 || quietAt < wake)) wake = quietAt;
    int left = -1;
    if (wake >= 0) left = static_cast<int>(std::max<int64_t>(0, wake - bus.NowMs()));
    uint8_t byte = 0;
    switch (ReceiveCharWatchingLine(bus, portName, byte, left)) {
      case Reception::kNone: {
        const int64_t now = bus.NowMs();
        if (quietAt >= 0 && now >= quietAt && (deadline < 0 || now < deadline)) {
          // Only told: the wait goes on, with what came so far.
          quietAt = -1;
          watch->onQuiet();
          continue;
        }
        text.clear();
        return false;
      }
      case Reception::kLineBack:
        ClearReceiver(bus, portName);
        if (watch != nullptr) {
          watch->lineCameBack = true;
          if (watch->onLineBack) watch->onLineBack();
        }
        text.clear();
        SendText(bus, portName, command);
        if (watchQuiet) quietAt = bus.NowMs() + watch->quietMs;
        continue;
      case Reception::kByte:
        break;
    }
    if (byte == '\r') return true;
    if (text.size() < kReplyCapacity) text.push_back(static_cast<char>(byte));
  }
}

// The reply as it may be shown: control bytes (NUL, CR, LF, ESC...) as "?".
std::string Printable(std::string_view reply) {
  std::string shown(reply);
  for (char& c : shown) {
    if (static_cast<uint8_t>(c) < 0x20) c = '?';
  }
  return shown;
}

// The device as a notice names it, and the preposition before it: "de
// /dev/ttyUSB0", but "du pH-m\x8Atre simul\x82" for a name that begins with
// the article "le ". Empty when there is no device to name.
std::string DeviceOf(PortDescriptions* descriptions, std::string_view portName,
                     std::string& from) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || descriptions == nullptr) return {};
  std::string name = descriptions->DeviceName(base);
  constexpr std::string_view kArticle = "le ";
  from = "de ";
  if (name.substr(0, kArticle.size()) == kArticle) {
    from = "du ";
    name.erase(0, kArticle.size());
  }
  return name;
}

// The last column stays free: a line that filled it would push the line
// end after it one row further.
constexpr size_t kRoom = TextScreen::kColumns - 1;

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
  return ReceiveReply(bus, portName, {}, text, timeoutMs, nullptr);
}

bool Exchange(UartBus& bus, std::string_view portName, std::string_view command,
              int timeoutMs, ExchangeWatch* watch) {
  // A change of the line before this command is no concern of its reply,
  // only of whoever watches for a device that may have changed.
  if (LineCameBack(bus, portName) && watch != nullptr) {
    watch->lineCameBack = true;
    if (watch->onLineBack) watch->onLineBack();
  }
  SendText(bus, portName, command);
  return ReceiveReply(bus, portName, command, MeterReply, timeoutMs, watch);
}

std::string ReadingText(std::string_view reply) {
  if (reply.size() <= 7) return {};
  return std::string(reply.substr(4, reply.size() - 7));
}

std::string IdentificationFailureText(PortDescriptions* descriptions, std::string_view portName,
                                      bool replied, std::string_view reply) {
  std::string from;
  const std::string name = DeviceOf(descriptions, portName, from);
  if (name.empty()) return {};
  if (!replied) {
    const std::string seconds = std::to_string(kIdentifyTimeoutMs / 1000);
    return OnOneRow("Aucune r\x82ponse " + from, name, " en " + seconds + " s", kRoom);
  }
  const std::string shown = Printable(reply);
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

std::string SilentMeterText(PortDescriptions* descriptions, std::string_view portName) {
  const std::string seconds = " depuis " + std::to_string(kReadingQuietMs / 1000) + " s";
  std::string from;
  const std::string name = DeviceOf(descriptions, portName, from);
  if (name.empty()) return "Pas de r\x82ponse du pH-m\x8Atre" + seconds;
  // The simulated meter names itself: "du pH-m\x8Atre simul\x82".
  if (from == "du ") return OnOneRow("Pas de r\x82ponse du ", name, seconds, kRoom);
  return OnOneRow("Pas de r\x82ponse du pH-m\x8Atre (", name, ")" + seconds, kRoom);
}

std::string UnreadableReplyText(std::string_view reply) {
  const std::string before = "R\x82ponse illisible du pH-m\x8Atre : \"";
  const size_t room = kRoom - before.size() - 1;
  return before + CutEnd(Printable(reply), room) + "\"";
}

MeterReadings::MeterReadings(UartBus& bus, std::string portName, PortDescriptions* ports,
                             LinkNotice* notice)
    : bus_(bus), portName_(std::move(portName)), ports_(ports), notice_(notice) {}

void MeterReadings::Tell(Told what, const std::string& text) {
  if (notice_ == nullptr) return;
  // Another's notice (the line lost) stays, and whatever this had told is
  // gone with what it covered.
  const bool ours = told_ != Told::kNothing && notice_->Showing() && notice_->text() == toldText_;
  if (notice_->Showing() && !ours) {
    told_ = Told::kNothing;
    return;
  }
  if (what == Told::kNothing) {
    if (ours) notice_->Clear();
    told_ = Told::kNothing;
    return;
  }
  told_ = what;
  if (ours && toldText_ == text.substr(0, TextScreen::kColumns)) return;
  notice_->Show(text);
  toldText_ = notice_->text();
}

void MeterReadings::IdentifyAgain() {
  const uint16_t base = PortBase(portName_);
  if (base == 0) return;
  for (;;) {
    // What the line held before belongs to the device that was.
    ClearReceiver(bus_, portName_);
    const int64_t startMs = bus_.NowMs();
    const bool replied = vrz::Exchange(bus_, portName_, kIdentifyCommand, kIdentifyTimeoutMs);
    if (MeterReply.find(kMeterIdentity) != std::string::npos) {
      Tell(Told::kNothing);
      return;
    }
    // Not even a wait: the port cannot work, no answer will ever come.
    if (!replied && bus_.NowMs() - startMs < kIdentifyTimeoutMs) return;
    std::string text = IdentificationFailureText(ports_, portName_, replied, MeterReply);
    if (text.empty()) {
      text = "L'appareil branch\x82 ne r\x82pond pas comme le pH-m\x8Atre (" +
             std::string(kMeterIdentity) + ")";
    }
    Tell(Told::kNotTheMeter, text);
    // A device that answers at once is not asked again without a pause; a
    // change of the line ends the pause.
    if (replied) (void)bus_.WaitLineStatus(base, 0, kIdentifyAgainMs);
  }
}

bool MeterReadings::Exchange() {
  ExchangeWatch watch;
  watch.quietMs = kReadingQuietMs;
  watch.onQuiet = [this] { Tell(Told::kSilence, SilentMeterText(ports_, portName_)); };
  watch.onLineBack = [this] {
    unreadableSinceMs_ = -1;
    IdentifyAgain();
    askedAtMs_ = bus_.NowMs();
  };
  askedAtMs_ = bus_.NowMs();
  const bool replied = vrz::Exchange(bus_, portName_, kReadingCommand, -1, &watch);
  // A reply, readable or not, ends the silence; what it holds is Taken's.
  if (replied && told_ == Told::kSilence) Tell(Told::kNothing);
  return watch.lineCameBack;
}

void MeterReadings::Taken(bool readable) {
  if (readable) {
    unreadableSinceMs_ = -1;
    Tell(Told::kNothing);
    return;
  }
  if (unreadableSinceMs_ < 0) unreadableSinceMs_ = askedAtMs_;
  if (bus_.NowMs() - unreadableSinceMs_ >= kReadingQuietMs) {
    Tell(Told::kUnreadable, UnreadableReplyText(MeterReply));
  }
}

std::string PortProblem(PortDescriptions* descriptions, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  if (base == 0 || descriptions == nullptr) return {};
  return descriptions->OpenProblem(base);
}

}  // namespace vrz
