#pragma once

#include "pc/machine.h"

namespace vrz {

// The front end named by VRZ_DISPLAY ("terminal" or "window");
// unset: the terminal when standard input and output are terminals, else a
// window.
Machine::FrontEndFactory SelectFrontEnd();

// The serial ports and drives the program uses, from the environment.
void AttachBackEnds(Machine& machine);

}  // namespace vrz
