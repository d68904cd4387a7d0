#pragma once

#include <poll.h>

#include <vector>

#include "front_ends/front_end_wait.h"

namespace vrz {

// The wait's system call on POSIX: poll(2) over the descriptors, each one's
// events as poll takes them and what poll reported as its ready flags (a
// hang-up, an error and a closed descriptor all as kHungUp).
class PollWait final : public SystemWait {
 public:
  using PollCall = int (*)(pollfd* fds, nfds_t count, int timeoutMs);
  // `call` is poll(2) itself but in the tests, which make it fail.
  explicit PollWait(PollCall call = &::poll) : call_(call) {}
  Woke Block(std::span<WaitFd> fds, int timeoutMs) override;

 private:
  PollCall call_;
  std::vector<pollfd> polled_;
};

}  // namespace vrz
