#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "devices/simulated_meter.h"
#include "pc/machine.h"

namespace vrz {

// Gives the machine its serial ports: COM1 and COM2 stand for the device
// paths given (a serial device, a USB adapter, a pseudo-terminal), or for
// the simulated meter when the path is "sim". An empty path is chosen when
// the port is first opened: the first USB-serial adapter under `deviceRoot`
// for COM1, the second for COM2, else the built-in port (ChooseSerialPort).
// Sets machine.uart and the descriptions of the devices
// (machine.portDescriptions); the lost-line notice lies over the machine's
// screen.
void AttachSerialPorts(Machine& machine, const std::string& com1, const std::string& com2,
                       const std::filesystem::path& deviceRoot = "/");

}  // namespace vrz
