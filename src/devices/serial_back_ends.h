#pragma once

#include <string>

#include "pc/machine.h"

namespace vrz {

// Gives the machine its serial ports: COM1 and COM2 stand for the device
// paths given (a serial device, a USB adapter, a pseudo-terminal), or for
// the simulated meter when the path is "sim". Sets machine.uart and the
// descriptions of the devices (machine.portDescriptions); the lost-line
// notice lies over the machine's screen.
void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2);

// The device path or "sim" for a port from the environment variable `name`,
// `fallback` when it is unset or empty.
std::string SerialPortSetting(const char* name, const char* fallback);

}  // namespace vrz
