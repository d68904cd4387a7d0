#pragma once

#include <string>
#include <vector>

namespace vrz {

// The lines the process says on standard error if a signal ends it before
// the program could say its end notes (SIGTERM, SIGHUP, a crash): where the
// points measured so far are kept. Kept ready in a buffer so that the
// signal handler only writes it.

// Installs the handlers: on POSIX the last step at an ending signal
// (front_ends/posix/ending_signals.h), after the terminal's restore.
void InstallLastWords();

// The lines to say from now on (CP437, written in UTF-8); none: nothing.
void SetLastWords(const std::vector<std::string>& cp437Lines);

}  // namespace vrz
