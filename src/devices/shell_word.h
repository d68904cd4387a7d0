#pragma once

#include <string>
#include <string_view>

#include "pc/end_notes.h"

namespace vrz {

// The text as one word for a POSIX shell: as it is when every character is
// plainly safe there, else in single quotes with each ' written '\''.
std::string ShellWord(std::string_view text);

// The curve command as a POSIX shell takes it: `program` (vrz-courbe, found
// on the PATH) and the file in shell words, always a command.
CurveCommandForm ShellCurveCommand(std::string program = "vrz-courbe");

}  // namespace vrz
