#pragma once

#include "devices/recovery_calls.h"
#include "main/settings.h"
#include "pc/machine.h"

namespace vrz {

// The front end that `settings.display` names ("terminal" or "window");
// "": the terminal when standard input and output are terminals, else a
// window. Another value is refused in French before anything shows.
Machine::FrontEndFactory SelectFrontEnd(const Settings& settings);

// The serial ports and drives the program uses, from the settings:
// COM1 and COM2 (a device path or "sim"; "": the USB-serial adapters found
// when the port is opened, else /dev/ttyS0 and /dev/ttyS1), the device tree
// they are looked for in, the drives.
void AttachBackEnds(Machine& machine, const Settings& settings);

// The recovery store's calls on this system.
RecoveryCalls& SystemRecoveryCalls();

}  // namespace vrz
