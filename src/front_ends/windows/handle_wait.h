#pragma once

#include <windows.h>

#include <climits>
#include <span>
#include <vector>

#include "front_ends/front_end_wait.h"

namespace vrz {

// A WaitFd that stands for the thread's window messages rather than a
// handle: ready when a message waits (no handle has this value).
constexpr int kThreadMessagesFd = INT_MIN;

// The wait's system call on Windows: the handles the descriptors stand for
// (see devices/windows/wait_handle.h; the program's overlapped I/O, the
// console's input, the break key's event) and, when one of them is
// kThreadMessagesFd, the thread's window messages. Each descriptor whose handle is signalled gets
// as `ready` the events it asked for.
class HandleWait final : public SystemWait {
 public:
  Woke Block(std::span<WaitFd> fds, int timeoutMs) override;

 private:
  std::vector<HANDLE> handles_;
  std::vector<size_t> handleFds_;  // which descriptor each handle is
};

}  // namespace vrz
