#pragma once

#include <csignal>

#include <array>

namespace vrz::ending_signals {

// The signals whose default action ends the process (or dumps its core).
inline constexpr std::array kSignals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                        SIGUSR1, SIGUSR2, SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,
                                        SIGABRT, SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ};

// What the process does when one of them comes, in this order: the
// terminal front end gives the terminal back as the shell had it, then the
// composition root says its last words (where the points are kept) below it.
enum class Step { kRestoreTerminal, kSayLastWords };
inline constexpr int kStepCount = 2;

// A step: async-signal-safe (write(2), tcsetattr(3) and the like).
using Hook = void (*)();

// The one rule at an ending signal: each step set runs, once in all, then
// the signal's default action is put back and the signal raised again. It
// is blocked while the handler runs, so it takes effect as the handler
// returns: the process ends by that signal and its exit status says so,
// whether the signal was sent (kill), came from the kernel (a terminal's
// Ctrl+C or hang-up: sent once, with a positive si_code as a fault has) or
// is a fault. A second ending signal during the steps (a write to a closed
// pipe, say) runs none of them again, and the process still ends by the
// first.
//
// Installs the handler on every signal of kSignals that the process does
// not ignore (ignored at start, under nohup say, it stays ignored). Again:
// nothing more.
void Install();
// Sets the hook of `step`; nullptr: the step does nothing.
void SetHook(Step step, Hook hook);

}  // namespace vrz::ending_signals
