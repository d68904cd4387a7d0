#pragma once

namespace vrz {

// Thrown to leave the program with an exit status. Only RunProgram catches it,
// so every end unwinds through the same place and the front end can restore
// the terminal or keep the window's last screen.
struct ProgramEnd {
  int status;
};

}  // namespace vrz
