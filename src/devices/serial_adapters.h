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

// The device behind COM`number` (1 or 2): `setting` (the value of
// VRZ_COM1 or VRZ_COM2) when it is set and not empty, taken as it is (a
// device path or "sim"); else the `number`th adapter found now; else the
// built-in port <deviceRoot>/dev/ttyS0 or ttyS1. A null setting is an unset
// variable.
std::string ChooseSerialPort(int number, const char* setting,
                             const std::filesystem::path& deviceRoot = "/");

}  // namespace vrz
