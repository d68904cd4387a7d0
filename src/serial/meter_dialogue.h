#pragma once

#include <string>
#include <string_view>

#include "pc/serial_link.h"
#include "pc/uart.h"

namespace vrz {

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

// One command, one reply into MeterReply. When the line is lost and comes
// back before the reply's CR, the receiver is emptied and the command sent
// again: the reply cut by the loss is begun anew. False (MeterReply empty)
// when no full reply came within `timeoutMs`, the port cannot work or the
// name selects nothing.
bool Exchange(UartBus& bus, std::string_view portName, std::string_view command,
              int timeoutMs = -1);

// The number text of a reply: its 5th to its (length - 3)th characters;
// empty for a reply of 7 characters or fewer.
std::string ReadingText(std::string_view reply);

// Why the port cannot reach the meter, as one French line naming the device
// and the reason (permission, lock, missing device); empty when it can or
// when there is nothing to tell (`descriptions` null).
std::string PortProblem(PortDescriptions* descriptions, std::string_view portName);

// After a failed identification, one French line naming the device asked
// and what came back: nothing within kIdentifyTimeoutMs (`replied` false),
// or `reply` (control bytes shown as "?"). It fits the row with a column
// to spare, the device cut from its front and a long reply from its end;
// empty when there is no device to name.
std::string IdentificationFailureText(PortDescriptions* descriptions, std::string_view portName,
                                      bool replied, std::string_view reply);

}  // namespace vrz
