#pragma once

#include <cstdint>
#include <string_view>

#include "pc/uart.h"

namespace vrz {

// The serial port programmed and polled through its 8250 registers. A port
// is named by a text whose fourth character selects it: 1 for COM1 (0x3F8),
// 2 for COM2 (0x2F8); any other name selects nothing and the operations do
// nothing.

// The base I/O port the name selects, 0 for none.
uint16_t PortBase(std::string_view portName);

// Programs rate and format: LCR 0x80, DLL, DLM 0, LCR format, MCR 0x0B, in
// that order. A rate, data bits, stop bits or parity outside the tables
// writes nothing.
void InitPort(UartBus& bus, std::string_view portName, int16_t baudRate, int16_t dataBits,
              int16_t stopBits, char parity);

// Writes THR once LSR shows the transmitter empty.
void SendChar(UartBus& bus, std::string_view portName, uint8_t byte);

// Reads RBR once LSR shows a byte received. False, with `byte` unchanged,
// when no byte came: `timeoutMs` (-1: no limit) passed first, the port
// cannot work, or the name selects nothing.
bool ReceiveChar(UartBus& bus, std::string_view portName, uint8_t& byte, int timeoutMs = -1);

// What ended a wait for a byte that also watches the line.
enum class Reception { kByte, kNone, kLineBack };

// ReceiveChar that also ends when MSR shows the line lost and back again
// (a delta bit with DSR up), so that the dialogue can begin its exchange
// anew. MSR is read between LSR and each wait; reading it clears the deltas.
Reception ReceiveCharWatchingLine(UartBus& bus, std::string_view portName, uint8_t& byte,
                                  int timeoutMs = -1);

// Whether MSR shows the line lost and back since MSR was last read; the
// read clears what it shows.
bool LineCameBack(UartBus& bus, std::string_view portName);

// One RBR read without looking at LSR: whatever was received before the
// dialogue is thrown away.
void ClearReceiver(UartBus& bus, std::string_view portName);

// The divisor-latch low byte for a rate, 0 for a rate outside the table.
uint8_t DivisorFor(int baudRate);
// The line-control value for a format, -1 for one outside the tables.
int LineControlFor(int dataBits, int stopBits, char parity);

}  // namespace vrz
