#pragma once

#include <string>
#include <string_view>

#include "pc/end_notes.h"

namespace vrz {

// The text as one word of a Windows command line, for cmd.exe and for the
// program's own reading of it (CommandLineToArgvW): as it is when every
// character is plainly safe, else in double quotes (backslashes before the
// closing quote doubled). Empty when no quoting can keep it as it is: a
// double quote, a control character, or what cmd or PowerShell expands even
// inside double quotes (% ! $ `).
std::string WindowsCommandWord(std::string_view text);

// The curve command as an invite de commandes takes it: `program` (the
// vrz-courbe.exe beside vrz.exe, or empty) and the file in Windows words;
// where no word keeps the file's path, the line says to drop the file on
// vrz-courbe.exe.
CurveCommandForm WindowsCurveCommand(std::string program);

}  // namespace vrz
