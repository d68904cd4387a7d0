/*
 * Passes serial port calls straight to Win32 and turns most outcomes into 0 or the Windows error
 * code. The caller owns the handle and each OVERLAPPED, which must stay alive, with its buffer,
 * until the operation has ended. Read, Write and WaitEvent start an operation; Result collects it.
 */
#include "devices/windows/windows_serial_calls.h"

namespace vrz {
namespace {

// Must directly follow the API call. ERROR_IO_PENDING also comes back as nonzero, though it means
// the operation has started.
uint32_t Outcome(BOOL done) { return done ? 0 : ::GetLastError(); }

}  // namespace

uint32_t Win32SerialCalls::Open(const std::wstring& path, HANDLE& port) {
  // Share mode 0 gives this handle the port alone.
  port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
  return port == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
}

uint32_t Win32SerialCalls::GetState(HANDLE port, DCB& dcb) {
  dcb.DCBlength = sizeof dcb;
  return Outcome(::GetCommState(port, &dcb));
}

uint32_t Win32SerialCalls::SetState(HANDLE port, const DCB& dcb) {
  // SetCommState takes a non-const pointer, so it gets a copy.
  DCB copy = dcb;
  return Outcome(::SetCommState(port, &copy));
}

uint32_t Win32SerialCalls::SetTimeouts(HANDLE port, const COMMTIMEOUTS& timeouts) {
  COMMTIMEOUTS copy = timeouts;
  return Outcome(::SetCommTimeouts(port, &copy));
}

uint32_t Win32SerialCalls::Escape(HANDLE port, DWORD function) {
  return Outcome(::EscapeCommFunction(port, function));
}

uint32_t Win32SerialCalls::SetMask(HANDLE port, DWORD events) {
  return Outcome(::SetCommMask(port, events));
}

uint32_t Win32SerialCalls::WaitEvent(HANDLE port, DWORD& events, OVERLAPPED& overlapped) {
  return Outcome(::WaitCommEvent(port, &events, &overlapped));
}

uint32_t Win32SerialCalls::Read(HANDLE port, void* bytes, DWORD count, OVERLAPPED& overlapped) {
  return Outcome(::ReadFile(port, bytes, count, nullptr, &overlapped));
}

uint32_t Win32SerialCalls::Write(HANDLE port, const void* bytes, DWORD count,
                                 OVERLAPPED& overlapped) {
  return Outcome(::WriteFile(port, bytes, count, nullptr, &overlapped));
}

uint32_t Win32SerialCalls::Result(HANDLE port, OVERLAPPED& overlapped, DWORD& moved, bool wait) {
  // Without `wait`, an unfinished operation gives ERROR_IO_INCOMPLETE.
  moved = 0;
  return Outcome(::GetOverlappedResult(port, &overlapped, &moved, wait ? TRUE : FALSE));
}

void Win32SerialCalls::Cancel(HANDLE port) { ::CancelIo(port); }

uint32_t Win32SerialCalls::Purge(HANDLE port, DWORD flags) {
  return Outcome(::PurgeComm(port, flags));
}

void Win32SerialCalls::Close(HANDLE port) { ::CloseHandle(port); }

}  // namespace vrz
