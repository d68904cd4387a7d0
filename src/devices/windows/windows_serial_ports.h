#pragma once

#include <string>

#include "pc/machine.h"

namespace vrz {

// Gives the machine its serial ports on Windows: COM1 and COM2 stand for the
// Windows ports named (VRZ_COM1 and VRZ_COM2: "COM5", "\\.\COM12"; unset:
// the first and second USB-serial adapters, else COM1 and COM2 themselves),
// or for the simulated meter when the name is "sim". Sets machine.uart and the descriptions of the ports; the lost-line
// notice lies over the machine's screen.
void AttachWindowsSerialPorts(Machine& machine, const std::string& com1, const std::string& com2);

}  // namespace vrz
