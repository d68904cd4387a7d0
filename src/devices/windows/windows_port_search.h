#pragma once

#include <string>
#include <vector>

namespace vrz {

// One serial port as Windows lists it (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM):
// the driver's device ("\Device\VCP0" for an FTDI adapter, "\Device\Serial0"
// for a port on the board) and the COM name it was given ("COM5").
struct SerialCommEntry {
  std::string device;
  std::string port;
};

// The serial ports Windows lists now; none when the list cannot be read.
std::vector<SerialCommEntry> ListedSerialPorts();

// The Windows port that COM`number` (1 or 2) stands for when no VRZ_COMn
// names one: the `number`th USB-serial adapter, by COM number (COM3 before
// COM10), so that one adapter is COM1 whatever number Windows gave it;
// else COM`number` itself. The ports on the board and Bluetooth's serial
// links (\Device\Serial<n>, \Device\BthModem<n>) are no adapters.
std::string ChooseWindowsPort(int number, const std::vector<SerialCommEntry>& listed);

}  // namespace vrz
