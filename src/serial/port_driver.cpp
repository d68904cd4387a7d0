/*
 * Drives a serial port through the registers of an 8250 UART: turns settings into register values,
 * sets the port up and moves single bytes in either direction. Functions given a port name look
 * its base up at each call, and a name that selects none touches no register. Both receive
 * functions share one loop and differ in whether a returning line interrupts the wait.
 */
#include "serial/port_driver.h"

#include <algorithm>

namespace vrz {
namespace {

// Reading the modem status clears its change bits, so a return of the line is reported once, to
// whichever caller reads first. DSR falling gives a change with DSR off, hence false; DSR rising
// gives true.
bool LineBackIn(uint8_t modemStatus) {
  const bool changed = (modemStatus & (uart::kDeltaDsr | uart::kDeltaDcd)) != 0;
  return changed && (modemStatus & uart::kDsr) != 0;
}

Reception Receive(UartBus& bus, uint16_t base, uint8_t& byte, int timeoutMs, bool watchLine) {
  const int64_t deadline = timeoutMs < 0 ? -1 : bus.NowMs() + timeoutMs;
  // A byte already waiting is delivered before a change of the line is looked at.
  while ((bus.Read(base + uart::kLsr) & uart::kDataReady) == 0) {
    if (watchLine && LineBackIn(bus.Read(base + uart::kMsr))) return Reception::kLineBack;
    int left = -1;
    if (deadline >= 0) left = static_cast<int>(std::max<int64_t>(0, deadline - bus.NowMs()));
    // The back end sleeps where the 8250 loop spun on LSR.
    if (!bus.WaitLineStatus(base, uart::kDataReady, left)) return Reception::kNone;
  }
  byte = bus.Read(base + uart::kRbr);
  return Reception::kByte;
}

}  // namespace

uint16_t PortBase(std::string_view portName) {
  if (portName.size() < 4) return 0;
  if (portName[3] == '1') return uart::kCom1Base;
  if (portName[3] == '2') return uart::kCom2Base;
  return 0;
}

// The divisor is 115200 / baud, rounded: 9600 gives 12 (0x0C), 2000 gives 57.6, hence 58 (0x3A).
uint8_t DivisorFor(int baudRate) {
  struct Rate {
    int baud;
    uint8_t divisor;
  };
  static constexpr Rate kRates[] = {{600, 0xC0},  {1200, 0x60}, {1800, 0x40}, {2000, 0x3A},
                                    {2400, 0x30}, {3600, 0x20}, {4800, 0x18}, {9600, 0x0C}};
  for (const Rate& rate : kRates) {
    if (rate.baud == baudRate) return rate.divisor;
  }
  return 0;
}

// 8 data bits, 1 stop bit and 'n' give 0x03. Refusal is -1 because 0 is a valid result (5, 1,
// 'n').
int LineControlFor(int dataBits, int stopBits, char parity) {
  if (dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2)) return -1;
  int parityCode = 0;
  switch (parity) {
    case 'n': parityCode = 0x00; break;
    case 'o': parityCode = 0x08; break;
    case 'e': parityCode = 0x18; break;
    default: return -1;
  }
  return (dataBits - 5) | (stopBits == 2 ? 0x04 : 0x00) | parityCode;
}

void InitPort(UartBus& bus, std::string_view portName, int16_t baudRate, int16_t dataBits,
              int16_t stopBits, char parity) {
  const uint8_t divisor = DivisorFor(baudRate);
  const int lineControl = LineControlFor(dataBits, stopBits, parity);
  const uint16_t base = PortBase(portName);
  if (base == 0 || divisor == 0 || lineControl < 0) return;
  bus.Write(base + uart::kLcr, uart::kDivisorLatch);
  bus.Write(base + uart::kDll, divisor);
  bus.Write(base + uart::kDlm, 0x00);
  // Also closes the divisor latch, the value being at most 0x1F; until then the data register's
  // address reaches the divisor.
  bus.Write(base + uart::kLcr, static_cast<uint8_t>(lineControl));
  bus.Write(base + uart::kMcr, 0x0B);
}

void SendChar(UartBus& bus, std::string_view portName, uint8_t byte) {
  const uint16_t base = PortBase(portName);
  if (base == 0) return;
  while ((bus.Read(base + uart::kLsr) & uart::kTransmitterEmpty) == 0) {
    // A failed wait drops the byte, and the caller is not told.
    if (!bus.WaitLineStatus(base, uart::kTransmitterEmpty, -1)) return;
  }
  bus.Write(base + uart::kThr, byte);
}

bool ReceiveChar(UartBus& bus, std::string_view portName, uint8_t& byte, int timeoutMs) {
  const uint16_t base = PortBase(portName);
  if (base == 0) return false;
  return Receive(bus, base, byte, timeoutMs, false) == Reception::kByte;
}

Reception ReceiveCharWatchingLine(UartBus& bus, std::string_view portName, uint8_t& byte,
                                  int timeoutMs) {
  const uint16_t base = PortBase(portName);
  if (base == 0) return Reception::kNone;
  return Receive(bus, base, byte, timeoutMs, true);
}

bool LineCameBack(UartBus& bus, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  return base != 0 && LineBackIn(bus.Read(base + uart::kMsr));
}

void ClearReceiver(UartBus& bus, std::string_view portName) {
  const uint16_t base = PortBase(portName);
  if (base == 0) return;
  (void)bus.Read(base + uart::kRbr);
}

}  // namespace vrz
