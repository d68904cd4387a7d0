#pragma once

#include <cstdint>

namespace vrz {

// On Windows a wait's descriptor (WaitFd::fd) is a waitable handle: the
// event of an overlapped read, say. Windows keeps kernel handles within 32
// bits so that they may be truncated and sign-extended back; these two do
// that, with HANDLE as the void* it is.
inline int WaitFdFromHandle(void* handle) {
  return static_cast<int>(reinterpret_cast<intptr_t>(handle));
}
inline void* HandleFromWaitFd(int fd) {
  return reinterpret_cast<void*>(static_cast<intptr_t>(fd));
}

}  // namespace vrz
