/*
 * Runs a front end's wait as a loop: take input, test for the end, let the front end draw, block.
 * BlockOnce puts the caller's descriptors first in all_ and the front end's after them. That order
 * lets it hand each side its own flags.
 */
#include "front_ends/front_end_wait.h"

#include <algorithm>
#include <climits>

namespace vrz {

int WaitLoop::BlockOnce(std::span<WaitFd> fds, int timeoutMs) {
  all_.assign(fds.begin(), fds.end());
  frontEnd_.AddOwnFds(all_);
  const SystemWait::Woke woke = system_->Block(all_, timeoutMs);
  if (woke != SystemWait::Woke::kReady) {
    for (WaitFd& fd : all_) fd.ready = 0;
  }
  int ready = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    fds[i].ready = all_[i].ready;
    if (fds[i].ready != 0) ++ready;
  }
  if (woke == SystemWait::Woke::kReady) {
    frontEnd_.OwnFdsReady(std::span<const WaitFd>(all_).subspan(fds.size()));
  }
  return woke == SystemWait::Woke::kFailed ? -1 : ready;
}

int WaitLoop::Wait(const KeyboardData& keyboard, std::span<WaitFd> fds, int timeoutMs) {
  frontEnd_.WaitStarts();
  // Counted before the first TakeInput, so input already there ends the wait without a block.
  const uint64_t before = keyboard.ChangeCount();
  const int64_t deadline = timeoutMs < 0 ? -1 : frontEnd_.NowMs() + timeoutMs;
  bool looked = false;  // the descriptors are looked at once even with no time
  for (;;) {
    frontEnd_.TakeInput();
    const bool inputCame = keyboard.ChangeCount() != before;
    if (inputCame || (looked && deadline >= 0 && frontEnd_.NowMs() >= deadline)) {
      for (WaitFd& fd : fds) fd.ready = 0;
      return 0;
    }
    const int64_t ownIn = frontEnd_.BeforeBlock();
    int64_t timeout = deadline < 0 ? -1 : std::max<int64_t>(0, deadline - frontEnd_.NowMs());
    // The shorter limit wins, -1 counting as none: 500 ms left and a duty in 16 block for 16.
    if (ownIn >= 0 && (timeout < 0 || ownIn < timeout)) timeout = ownIn;
    const int ready = BlockOnce(fds, static_cast<int>(std::min<int64_t>(timeout, INT_MAX)));
    looked = true;
    if (ready > 0) return ready;
    // BlockOnce has already cleared the caller's flags.
    if (ready < 0) return 0;  // the system cannot wait on these: no spinning here
  }
}

void WaitLoop::LookWithoutWaiting() { BlockOnce({}, 0); }

}  // namespace vrz
