#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/serial_link.h"
#include "pc/uart.h"

namespace vrz {

class LinkNotice;

// The three commands the meter understands, each with its final CR.
inline constexpr std::string_view kIdentifyCommand = "?TY\r";
inline constexpr std::string_view kModeQueryCommand = "?ST\r";
inline constexpr std::string_view kReadingCommand = "?RD pH\r";

// What the replies must be: the identification contains the first, the mode
// reply equals the second.
inline constexpr std::string_view kMeterIdentity = "PHM210";
inline constexpr std::string_view kPhModeReply = "=ST pH";

// How long the identification may wait for its reply; later exchanges wait
// without limit, since a meter may be slow.
inline constexpr int kIdentifyTimeoutMs = 3000;

// During the readings: how long the meter may go without a reply, or with
// replies that hold no number, before the link notice says so; and the
// pause between two identifications of a device that did not answer as the
// meter after a reconnection.
inline constexpr int kReadingQuietMs = 3000;
inline constexpr int kIdentifyAgainMs = 1000;

// The longest reply kept; further bytes before the CR are dropped.
inline constexpr size_t kReplyCapacity = 255;

// The last reply line from the meter, without its CR.
extern std::string MeterReply;

// Sends every byte of `text`, nothing added.
void SendText(UartBus& bus, std::string_view portName, std::string_view text);

// Receives up to a CR into `text` (every byte but the CR kept, at most 255).
// A line lost and back meanwhile drops what came before the loss. False when
// no full line came: `timeoutMs` (-1: no limit) passed before the CR, the
// port cannot work, or the name selects nothing; `text` is then empty.
bool ReceiveLine(UartBus& bus, std::string_view portName, std::string& text,
                 int timeoutMs = -1);

// What an exchange also looks out for while it waits for its reply.
struct ExchangeWatch {
  // Called once when `quietMs` have gone by with no full reply since the
  // command went out (counted again each time it goes again); -1: never.
  // The wait goes on after it.
  int quietMs = -1;
  std::function<void()> onQuiet;
  // Called when the line has been lost and is back (a change seen just
  // before the command counts too), before the command goes (again): the
  // device now on the line may not be the one that was.
  std::function<void()> onLineBack;
  // Set when that happened.
  bool lineCameBack = false;
};

// One command, one reply into MeterReply. When the line is lost and comes
// back before the reply's CR, the receiver is emptied and the command sent
// again: the reply cut by the loss is begun anew. False (MeterReply empty)
// when no full reply came within `timeoutMs`, the port cannot work or the
// name selects nothing.
bool Exchange(UartBus& bus, std::string_view portName, std::string_view command,
              int timeoutMs = -1, ExchangeWatch* watch = nullptr);

// The reading requests of the measurement loop, and what the link notice
// says of them while the line is up: a meter that has not answered for
// kReadingQuietMs, replies that have held no number for as long (with what
// came back), and after the line was lost and back, a device that does not
// answer the identification as the meter. Each notice goes when its cause
// does; while the line is lost the notice line is the device's.
class MeterReadings {
 public:
  MeterReadings(UartBus& bus, std::string portName, PortDescriptions* ports, LinkNotice* notice);

  // "?RD pH" exchanged into MeterReply, waiting without limit. When the line
  // was lost and is back, the device is first identified as at the set-up,
  // again and again until it answers as the meter, and only then asked for
  // a reading: true then, for a reading from a line that came back.
  bool Exchange();
  // What the caller made of MeterReply: a reading, or a reply with no number.
  void Taken(bool readable);

 private:
  enum class Told { kNothing, kSilence, kUnreadable, kNotTheMeter };

  void IdentifyAgain();
  // Shows `text` for `what` (kNothing: takes its own notice away) where the
  // notice line is free or already says what this told; never over the
  // device's.
  void Tell(Told what, const std::string& text = {});

  UartBus& bus_;
  std::string portName_;
  PortDescriptions* ports_;
  LinkNotice* notice_;
  Told told_ = Told::kNothing;  // what the notice line says for this
  std::string toldText_;
  int64_t askedAtMs_ = 0;         // when the last request went out
  int64_t unreadableSinceMs_ = -1;  // the request that got the first of the unreadable replies
};

// The number text of a reply: its 5th to its (length - 3)th characters;
// empty for a reply of 7 characters or fewer.
std::string ReadingText(std::string_view reply);

// Why the port cannot reach the meter, as one French line naming the device
// and the reason (permission, lock, missing device); empty when it can or
// when there is nothing to tell (`descriptions` null).
std::string PortProblem(PortDescriptions* descriptions, std::string_view portName);

// The notice for a meter silent during the readings: "Pas de réponse du
// pH-m\x8Atre (/dev/ttyUSB0) depuis 3 s", on one row.
std::string SilentMeterText(PortDescriptions* descriptions, std::string_view portName);

// The notice for replies that hold no number: "R\x82ponse illisible du
// pH-m\x8Atre : "=RD abc pH"", control bytes shown as "?", a long reply
// cut from its end so that the line fits its row.
std::string UnreadableReplyText(std::string_view reply);

// After a failed identification, one French line naming the device asked
// and what came back: nothing within kIdentifyTimeoutMs (`replied` false),
// or `reply` (control bytes shown as "?"). It fits the row with a column
// to spare, the device cut from its front and a long reply from its end;
// empty when there is no device to name.
std::string IdentificationFailureText(PortDescriptions* descriptions, std::string_view portName,
                                      bool replied, std::string_view reply);

}  // namespace vrz
