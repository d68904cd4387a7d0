/*
 * Makes one poll call of each Block, over a copy of the descriptors in polled_ kept in the same
 * order, so that results go back by index.
 */
#include "front_ends/posix/poll_wait.h"

#include <cerrno>

namespace vrz {

namespace {

short PollEvents(uint8_t events) {
  short polled = 0;
  if ((events & WaitFd::kReadable) != 0) polled |= POLLIN;
  if ((events & WaitFd::kWritable) != 0) polled |= POLLOUT;
  return polled;
}

uint8_t ReadyFlags(short revents) {
  uint8_t ready = 0;
  if ((revents & POLLIN) != 0) ready |= WaitFd::kReadable;
  if ((revents & POLLOUT) != 0) ready |= WaitFd::kWritable;
  // poll reports these three even when not asked for; POLLIN with POLLHUP gives kReadable and
  // kHungUp together.
  if ((revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) ready |= WaitFd::kHungUp;
  return ready;
}

}  // namespace

SystemWait::Woke PollWait::Block(std::span<WaitFd> fds, int timeoutMs) {
  polled_.clear();
  for (const WaitFd& fd : fds) polled_.push_back(pollfd{fd.fd, PollEvents(fd.events), 0});
  const int result = call_(polled_.data(), polled_.size(), timeoutMs);
  for (size_t i = 0; i < fds.size(); ++i) {
    // On a timeout or failure every flag becomes 0, so none is left from an earlier block.
    fds[i].ready = result > 0 ? ReadyFlags(polled_[i].revents) : 0;
  }
  if (result > 0) return Woke::kReady;
  if (result == 0) return Woke::kTimedOut;
  // EAGAIN: the kernel was short of memory for a moment; look again.
  return errno == EINTR || errno == EAGAIN ? Woke::kInterrupted : Woke::kFailed;
}

std::unique_ptr<SystemWait> MakeSystemWait() { return std::make_unique<PollWait>(); }

}  // namespace vrz
