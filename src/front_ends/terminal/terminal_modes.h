#pragma once

#include <string_view>

namespace vrz::terminal_modes {

// The keyboard of a terminal in raw mode: no echo, no line editing, no
// signal keys, no XON/XOFF, no CR/NL translation, so that every key reaches
// the program (Ctrl+C included, as the break key). The saved modes come back
// on every way out: Leave, exit(), a stop (SIGTSTP), and the signals that end
// the process (the first step of front_ends/posix/ending_signals, which then
// ends it by the signal).
//
// Saves the modes of `inFd` and switches it to raw (when it is a terminal),
// installs the handlers and remembers `outFd` for the restore bytes. Only one
// terminal is entered at a time; false if one already is.
bool Enter(int inFd, int outFd);
// Whether Enter switched a terminal to raw mode.
bool Raw();
// Bytes written to the terminal just before its modes are restored, at the
// end and at a stop (colours reset, cursor shown, cursor below the last
// screen). Kept where a signal
// handler can read them safely; longer than 256 bytes is cut.
void SetRestoreBytes(std::string_view bytes);
// The restore bytes a signal would write now.
std::string_view CurrentRestoreBytes();
// Writes the restore bytes, restores the saved modes and the former signal
// actions. Harmless when not entered.
void Leave();
// Switches to raw mode again (the process was stopped and continued).
void Reapply();
// Readable when a window size change ('W') or a continue after a stop ('C')
// came in: one byte each, read them all. -1 when not entered.
int SignalFd();

}  // namespace vrz::terminal_modes
