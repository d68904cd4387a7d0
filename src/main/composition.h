#pragma once

#include "pc/machine.h"

namespace vrz {

// The front end named by VRZ_DISPLAY ("terminal" or "window");
// unset: the terminal when standard input and output are terminals, else a
// window.
Machine::FrontEndFactory SelectFrontEnd();

// The serial ports and drives the program uses, from the environment:
// VRZ_COM1 and VRZ_COM2 (a device path or "sim"; unset: the USB-serial
// adapters found when the port is opened, else /dev/ttyS0 and /dev/ttyS1),
// VRZ_DEVICE_ROOT (where the device tree is looked for; "/" unless a test
// gives its own), the VRZ_DRIVE_ variables.
void AttachBackEnds(Machine& machine);

}  // namespace vrz
