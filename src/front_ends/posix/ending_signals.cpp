#include "front_ends/posix/ending_signals.h"

#include <atomic>
#include <cerrno>

namespace vrz::ending_signals {

namespace {

// Read by the handler through atomics.
std::array<std::atomic<Hook>, kStepCount> gHooks{};
std::atomic<int> gEndingSignal{0};  // the first that came; 0: none yet
bool gInstalled = false;

void OnEndingSignal(int signal) {
  const int savedErrno = errno;
  int first = 0;
  if (gEndingSignal.compare_exchange_strong(first, signal)) {
    first = signal;
    for (std::atomic<Hook>& slot : gHooks) {
      if (const Hook hook = slot.exchange(nullptr); hook != nullptr) hook();
    }
  }
  // A second signal that came during the steps (a write to a closed pipe,
  // say) ends the process by the first, already raised and pending.
  ::signal(first, SIG_DFL);
  ::raise(first);
  errno = savedErrno;
}

}  // namespace

void Install() {
  if (gInstalled) return;
  gInstalled = true;
  struct sigaction action{};
  action.sa_handler = OnEndingSignal;
  // No other ending signal cuts into the steps.
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kSignals) {
    struct sigaction current{};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    if (current.sa_handler == SIG_IGN && (current.sa_flags & SA_SIGINFO) == 0) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void SetHook(Step step, Hook hook) { gHooks[static_cast<size_t>(step)].store(hook); }

}  // namespace vrz::ending_signals
