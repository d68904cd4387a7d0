#pragma once

#include <poll.h>

#include "pc/front_end.h"

namespace vrz {

// A wait's descriptor as poll takes it, and what poll reported as the wait's
// ready flags.
inline pollfd ToPollFd(const WaitFd& fd) {
  short events = 0;
  if ((fd.events & WaitFd::kReadable) != 0) events |= POLLIN;
  if ((fd.events & WaitFd::kWritable) != 0) events |= POLLOUT;
  return pollfd{fd.fd, events, 0};
}

inline uint8_t ReadyFlags(short revents) {
  uint8_t ready = 0;
  if ((revents & POLLIN) != 0) ready |= WaitFd::kReadable;
  if ((revents & POLLOUT) != 0) ready |= WaitFd::kWritable;
  if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ready |= WaitFd::kHungUp;
  return ready;
}

}  // namespace vrz
