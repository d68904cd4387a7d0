/*
 * Turns a list of descriptors into one Win32 wait and marks the ready ones in place. Block refills
 * its two parallel vectors on every call, so one object serves one thread at a time.
 */
#include "front_ends/windows/handle_wait.h"

#include "devices/windows/wait_handle.h"

namespace vrz {

SystemWait::Woke HandleWait::Block(std::span<WaitFd> fds, int timeoutMs) {
  handles_.clear();
  handleFds_.clear();
  WaitFd* messages = nullptr;
  for (size_t i = 0; i < fds.size(); ++i) {
    fds[i].ready = 0;
    if (fds[i].fd == kThreadMessagesFd) {
      messages = &fds[i];
      continue;
    }
    handles_.push_back(static_cast<HANDLE>(HandleFromWaitFd(fds[i].fd)));
    // The message entry takes no slot, so positions shift: with messages at index 1 of three,
    // handleFds_ is {0, 2} and a result of WAIT_OBJECT_0 + 2 means messages.
    handleFds_.push_back(i);
  }
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  const DWORD count = static_cast<DWORD>(handles_.size());
  DWORD result;
  if (messages != nullptr) {
    // MWMO_INPUTAVAILABLE also wakes for input already seen but left in the queue.
    result = ::MsgWaitForMultipleObjectsEx(count, handles_.data(), timeout, QS_ALLINPUT,
                                           MWMO_INPUTAVAILABLE);
  } else if (count == 0) {
    ::Sleep(timeout);
    return Woke::kTimedOut;
  } else {
    result = ::WaitForMultipleObjects(count, handles_.data(), FALSE, timeout);
  }
  if (result == WAIT_TIMEOUT) return Woke::kTimedOut;
  if (result == WAIT_FAILED) return Woke::kFailed;
  bool any = false;
  if (messages != nullptr && result == WAIT_OBJECT_0 + count) {
    messages->ready = messages->events;
    any = true;
  }
  // The wait names only the first handle signalled: look at each, without
  // waiting (the events of overlapped I/O are manual-reset, a look leaves
  // them as they are).
  for (size_t h = 0; h < handles_.size(); ++h) {
    // The handle the result names is not waited on again: an auto-reset event was already consumed
    // by the first wait.
    if (result == WAIT_OBJECT_0 + h || ::WaitForSingleObject(handles_[h], 0) == WAIT_OBJECT_0) {
      WaitFd& fd = fds[handleFds_[h]];
      fd.ready = fd.events;
      any = true;
    }
  }
  return any ? Woke::kReady : Woke::kInterrupted;
}

std::unique_ptr<SystemWait> MakeSystemWait() { return std::make_unique<HandleWait>(); }

}  // namespace vrz
