#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/front_end.h"
#include "pc/keyboard_data.h"

namespace vrz {

// The system's one blocking call under every front end's wait: poll(2) on
// POSIX (front_ends/posix/poll_wait.cpp), the handles' wait on Windows
// (front_ends/windows/handle_wait.cpp).
class SystemWait {
 public:
  enum class Woke {
    kReady,        // one descriptor at least has `ready` set
    kTimedOut,     // the time given has passed
    kInterrupted,  // a signal came in (EINTR), or a wake with nothing to show
    kFailed,       // the system cannot wait on these
  };
  virtual ~SystemWait() = default;
  // Blocks until one of `fds` is ready or `timeoutMs` has passed (-1: no
  // limit); sets every descriptor's `ready`, 0 for those not ready.
  virtual Woke Block(std::span<WaitFd> fds, int timeoutMs) = 0;
};

// This platform's SystemWait.
std::unique_ptr<SystemWait> MakeSystemWait();

// What a front end does in a wait; the waiting itself is WaitLoop's.
class WaitingFrontEnd {
 public:
  virtual ~WaitingFrontEnd() = default;
  // The clock the wait's deadline is on (the front end's NowMs).
  virtual int64_t NowMs() = 0;
  // Once, as the wait starts: shows the latest screen.
  virtual void WaitStarts() {}
  // Feeds into the keyboard data the input already there, without a system
  // call that blocks: at the start of the wait and after each wake.
  virtual void TakeInput() = 0;
  // Before each block: draws what is due; returns in how many milliseconds
  // the front end must act on its own again (a frame, a lone Esc to time
  // out), -1 never.
  virtual int64_t BeforeBlock() { return -1; }
  // Appends the front end's own descriptors (its input, its wake-ups) to
  // those the next block watches.
  virtual void AddOwnFds(std::vector<WaitFd>& fds) = 0;
  // After a block: the front end's own descriptors as AddOwnFds gave them,
  // with their `ready`; it reads those that are.
  virtual void OwnFdsReady(std::span<const WaitFd> own) = 0;
};

// The one wait of every front end, written once: until input has been fed
// into the keyboard data (its change count moves), one of the caller's
// descriptors is ready, or the deadline `timeoutMs` from now has passed
// (-1: no limit). Blocks in the system only, with the caller's descriptors
// and the front end's own, for no longer than the deadline and the front
// end's own next duty; a signal or a wake with nothing to show only makes it
// look again. Looks once at the descriptors even with a 0 timeout.
class WaitLoop {
 public:
  WaitLoop(WaitingFrontEnd& frontEnd, std::unique_ptr<SystemWait> system)
      : frontEnd_(frontEnd), system_(std::move(system)) {}
  // It names the front end that holds it: neither copied nor moved.
  WaitLoop(const WaitLoop&) = delete;
  WaitLoop& operator=(const WaitLoop&) = delete;

  // FrontEnd::Wait: the number of the caller's descriptors ready, each with
  // its `ready` set (all 0 when it returns for input or the deadline).
  int Wait(const KeyboardData& keyboard, std::span<WaitFd> fds, int timeoutMs);
  // Looks at the front end's own descriptors without blocking and reads
  // those ready (FrontEnd::PollInput).
  void LookWithoutWaiting();

 private:
  // One block on `fds` and the front end's own; the front end reads its own.
  // Returns how many of `fds` are ready, or -1 when the system failed.
  int BlockOnce(std::span<WaitFd> fds, int timeoutMs);

  WaitingFrontEnd& frontEnd_;
  std::unique_ptr<SystemWait> system_;
  std::vector<WaitFd> all_;  // kept: a wait runs at every byte of the line
};

}  // namespace vrz
