#pragma once

#include <string>

#include "pc/machine.h"

namespace vrz::testing {

// The machine's serial ports as this platform's program attaches them, for
// the tests written for both: COM1 and COM2 stand for the devices named, or
// for the simulated meter ("sim").
void AttachTestSerialPorts(Machine& machine, const std::string& com1, const std::string& com2);

}  // namespace vrz::testing
