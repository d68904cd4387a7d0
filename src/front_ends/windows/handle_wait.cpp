#include "front_ends/windows/handle_wait.h"

#include <chrono>
#include <vector>

#include "devices/windows/wait_handle.h"

namespace vrz {

int WaitOnHandles(std::span<WaitFd> fds, int timeoutMs, std::span<const HANDLE> inputs,
                  bool messages, bool& inputReady) {
  inputReady = false;
  std::vector<HANDLE> handles;
  handles.reserve(fds.size() + inputs.size());
  for (WaitFd& fd : fds) {
    fd.ready = 0;
    handles.push_back(static_cast<HANDLE>(HandleFromWaitFd(fd.fd)));
  }
  handles.insert(handles.end(), inputs.begin(), inputs.end());
  const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  const DWORD count = static_cast<DWORD>(handles.size());
  DWORD result;
  if (messages) {
    result = ::MsgWaitForMultipleObjectsEx(count, handles.data(), timeout, QS_ALLINPUT,
                                           MWMO_INPUTAVAILABLE);
  } else if (count == 0) {
    ::Sleep(timeout);
    return 0;
  } else {
    result = ::WaitForMultipleObjects(count, handles.data(), FALSE, timeout);
  }
  if (result == WAIT_TIMEOUT || result == WAIT_FAILED) return 0;
  if (messages && result == WAIT_OBJECT_0 + count) inputReady = true;
  // The wait names only the first handle signalled: look at each, without
  // waiting (the events of overlapped I/O are manual-reset, a look leaves
  // them as they are).
  int ready = 0;
  for (size_t i = 0; i < fds.size(); ++i) {
    if (::WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) {
      fds[i].ready = fds[i].events;
      ++ready;
    }
  }
  for (HANDLE input : inputs) {
    if (::WaitForSingleObject(input, 0) == WAIT_OBJECT_0) inputReady = true;
  }
  return ready;
}

int64_t SteadyNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vrz
