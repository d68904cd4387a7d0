#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vrz {

// The USB-serial adapters plugged into this machine, as the device paths to
// open, in an order that stays the same from one run to the next:
// - the links under <deviceRoot>/dev/serial/by-id, sorted by name; a link
//   names one adapter whatever ttyUSB number the kernel gave it this time,
//   so a reconnected adapter is found again under the same path;
// - when that folder gives none (no udev, as in many containers):
//   <deviceRoot>/dev/ttyUSB0, ttyUSB1, ... then ttyACM0, ttyACM1, ..., by
//   number (ttyUSB10 comes after ttyUSB9).
// Only entries that lead to a character device count: a dangling link, a
// link loop, a regular file or a folder is left out, and a folder that
// cannot be read gives nothing. Nothing is opened, so no adapter sees its
// DTR line move.
std::vector<std::string> UsbSerialAdapters(const std::filesystem::path& deviceRoot = "/");

// The devices behind the PC's two serial ports.
struct SerialPortChoice {
  std::string com1;
  std::string com2;
};

// COM1 is `com1Setting` (the value of VRZ_COM1) when it is set and not
// empty, else the first adapter, else /dev/ttyS0; COM2 is `com2Setting`,
// else the second adapter, else /dev/ttyS1. A null setting is an unset
// variable. A setting is taken as it is (a device path or "sim").
SerialPortChoice ChooseSerialPorts(const char* com1Setting, const char* com2Setting,
                                   const std::filesystem::path& deviceRoot = "/");

}  // namespace vrz
