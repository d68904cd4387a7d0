#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"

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
void InitPort(Machine& machine, std::string_view portName, int16_t baudRate, int16_t dataBits,
              int16_t stopBits, char parity);

// Writes THR once LSR shows the transmitter empty.
void SendChar(Machine& machine, std::string_view portName, uint8_t byte);

// Reads RBR once LSR shows a byte received. False when `timeoutMs` (-1: no
// limit) passed first or the port cannot work; `byte` is then unchanged, as
// it is for a name that selects nothing.
bool ReceiveChar(Machine& machine, std::string_view portName, uint8_t& byte,
                 int timeoutMs = -1);

// One RBR read without looking at LSR: whatever was received before the
// dialogue is thrown away.
void ClearReceiver(Machine& machine, std::string_view portName);

// The divisor-latch low byte for a rate, 0 for a rate outside the table.
uint8_t DivisorFor(int baudRate);
// The line-control value for a format, -1 for one outside the tables.
int LineControlFor(int dataBits, int stopBits, char parity);

}  // namespace vrz
