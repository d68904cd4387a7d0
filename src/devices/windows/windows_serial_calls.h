#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vrz {

// The calls a COM port is driven with, behind a seam so that tests can make
// them fail (an adapter pulled, a port another program holds). Each returns
// 0 or the Windows error code; an overlapped call still under way returns
// ERROR_IO_PENDING, and its result ERROR_IO_INCOMPLETE until it is done.
class WindowsSerialCalls {
 public:
  virtual ~WindowsSerialCalls() = default;

  // CreateFileW for reading and writing, shared with nobody, overlapped.
  virtual uint32_t Open(const std::wstring& path, HANDLE& port) = 0;
  virtual uint32_t GetState(HANDLE port, DCB& dcb) = 0;        // GetCommState
  virtual uint32_t SetState(HANDLE port, const DCB& dcb) = 0;  // SetCommState
  virtual uint32_t SetTimeouts(HANDLE port, const COMMTIMEOUTS& timeouts) = 0;
  // EscapeCommFunction: SETDTR, CLRDTR, SETRTS, CLRRTS.
  virtual uint32_t Escape(HANDLE port, DWORD function) = 0;
  virtual uint32_t SetMask(HANDLE port, DWORD events) = 0;  // SetCommMask
  // WaitCommEvent: ends when one of the masked events (a byte received)
  // happens, or has happened since the last such wait ended.
  virtual uint32_t WaitEvent(HANDLE port, DWORD& events, OVERLAPPED& overlapped) = 0;
  virtual uint32_t Read(HANDLE port, void* bytes, DWORD count, OVERLAPPED& overlapped) = 0;
  virtual uint32_t Write(HANDLE port, const void* bytes, DWORD count,
                         OVERLAPPED& overlapped) = 0;
  // GetOverlappedResult: the bytes the call moved, waiting for its end or not.
  virtual uint32_t Result(HANDLE port, OVERLAPPED& overlapped, DWORD& moved, bool wait) = 0;
  virtual void Cancel(HANDLE port) = 0;                     // CancelIo
  virtual uint32_t Purge(HANDLE port, DWORD flags) = 0;     // PurgeComm
  virtual void Close(HANDLE port) = 0;
};

// The real calls.
class Win32SerialCalls final : public WindowsSerialCalls {
 public:
  uint32_t Open(const std::wstring& path, HANDLE& port) override;
  uint32_t GetState(HANDLE port, DCB& dcb) override;
  uint32_t SetState(HANDLE port, const DCB& dcb) override;
  uint32_t SetTimeouts(HANDLE port, const COMMTIMEOUTS& timeouts) override;
  uint32_t Escape(HANDLE port, DWORD function) override;
  uint32_t SetMask(HANDLE port, DWORD events) override;
  uint32_t WaitEvent(HANDLE port, DWORD& events, OVERLAPPED& overlapped) override;
  uint32_t Read(HANDLE port, void* bytes, DWORD count, OVERLAPPED& overlapped) override;
  uint32_t Write(HANDLE port, const void* bytes, DWORD count, OVERLAPPED& overlapped) override;
  uint32_t Result(HANDLE port, OVERLAPPED& overlapped, DWORD& moved, bool wait) override;
  void Cancel(HANDLE port) override;
  uint32_t Purge(HANDLE port, DWORD flags) override;
  void Close(HANDLE port) override;
};

}  // namespace vrz
