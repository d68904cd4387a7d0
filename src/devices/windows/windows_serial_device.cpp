#include "devices/windows/windows_serial_device.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "devices/serial_failure_texts.h"
#include "devices/windows/windows_errors.h"
#include "pc/front_end.h"
#include "devices/windows/wait_handle.h"

namespace vrz {
namespace {

// The most bytes held for the port before the UART shows its transmitter busy.
constexpr size_t kPendingCapacity = 4096;
// A write that moves nothing for this long: the line is stuck, not slow.
constexpr DWORD kWriteTimeoutMs = 5000;

// Errors that say the port itself is gone, not that a setting was refused.
bool GoneError(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_ACCESS_DENIED:
      return true;
    default:
      return false;
  }
}

}  // namespace

WindowsSerialDevice::WindowsSerialDevice(std::string name, WindowsSerialCalls& calls,
                                         FrontEnd& clock, LinkNotice* notice)
    : WindowsSerialDevice([name = std::move(name)] { return name; }, calls, clock, notice) {}

WindowsSerialDevice::WindowsSerialDevice(NameChoice chooseName, WindowsSerialCalls& calls,
                                         FrontEnd& clock, LinkNotice* notice)
    : ReconnectingDevice(std::move(chooseName), clock, notice), calls_(calls) {
  // Manual-reset: a wait that only looks at an event leaves it set.
  eventOverlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  readOverlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  writeOverlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

WindowsSerialDevice::~WindowsSerialDevice() {
  if (state() == Status::kOpen) FlushOutput();
  ClosePort();
  ::CloseHandle(eventOverlapped_.hEvent);
  ::CloseHandle(readOverlapped_.hEvent);
  ::CloseHandle(writeOverlapped_.hEvent);
}

std::wstring WindowsSerialDevice::DevicePath(const std::string& name) {
  std::wstring path(name.begin(), name.end());
  if (path.rfind(L"\\\\", 0) == 0) return path;
  return L"\\\\.\\" + path;
}

std::string WindowsSerialDevice::OpenFailureText(const std::string& name, uint32_t error) {
  // Windows answers a port another program holds with access denied, too.
  return SerialOpenFailureText(name, HostFailureForWindowsError(error), static_cast<int>(error),
                               " (un autre programme utilise-t-il le port ?)");
}

std::string WindowsSerialDevice::LostLineText(const std::string& name, uint32_t error) {
  if (error == 0) return SerialLineBackText(name);
  return SerialLostLineText(name, HostFailureForWindowsError(error), static_cast<int>(error));
}

void WindowsSerialDevice::TranslateSettings(DCB& dcb, const LineSettings& line, bool dtr,
                                            bool rts) {
  dcb.DCBlength = sizeof dcb;
  if (line.baudRate > 0) dcb.BaudRate = static_cast<DWORD>(line.baudRate);
  dcb.fBinary = TRUE;
  dcb.fParity = line.parity == 'o' || line.parity == 'e' ? TRUE : FALSE;
  dcb.Parity = line.parity == 'o' ? ODDPARITY : line.parity == 'e' ? EVENPARITY : NOPARITY;
  dcb.ByteSize = static_cast<BYTE>(line.dataBits >= 5 && line.dataBits <= 8 ? line.dataBits : 8);
  dcb.StopBits = line.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  // No flow control of any kind: the meter knows none.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = rts ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
}

int WindowsSerialDevice::OpenPort() {
  HANDLE& port = port_;
  if (const uint32_t error = calls_.Open(DevicePath(DeviceName()), port); error != 0) {
    port = INVALID_HANDLE_VALUE;
    return error;
  }
  DCB dcb{};
  uint32_t error = calls_.GetState(port, dcb);
  if (error == 0) {
    // A read returns at once with what is there, nothing included.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    error = calls_.SetTimeouts(port, timeouts);
  }
  if (error == 0) error = calls_.SetMask(port, EV_RXCHAR);
  if (error != 0) {
    calls_.Close(port);
    port = INVALID_HANDLE_VALUE;
  }
  return error;
}

int WindowsSerialDevice::ApplySettings(bool format, bool modemLines) {
  if (format) {
    DCB dcb{};
    if (const uint32_t error = calls_.GetState(port_, dcb); error != 0) {
      return GoneError(error) ? error : 0;
    }
    TranslateSettings(dcb, settings(), dtr(), rts());
    if (const uint32_t error = calls_.SetState(port_, dcb); error != 0 && GoneError(error)) {
      return error;
    }
  }
  if (modemLines) {
    // A port without modem lines refuses: fine.
    for (DWORD function : {dtr() ? DWORD{SETDTR} : DWORD{CLRDTR}, rts() ? DWORD{SETRTS} : DWORD{CLRRTS}}) {
      if (const uint32_t error = calls_.Escape(port_, function); error != 0 && GoneError(error)) {
        return error;
      }
    }
  }
  return 0;
}

void WindowsSerialDevice::ClosePort() {
  if (port_ == INVALID_HANDLE_VALUE) return;
  if (eventWaitUnderWay_) {
    // `events_` must outlive the wait: let it end before the port goes.
    calls_.SetMask(port_, 0);
    calls_.Cancel(port_);
    DWORD moved = 0;
    calls_.Result(port_, eventOverlapped_, moved, true);
    eventWaitUnderWay_ = false;
  }
  calls_.Close(port_);
  port_ = INVALID_HANDLE_VALUE;
}

void WindowsSerialDevice::DropTraffic() {
  pending_.clear();
  received_.clear();
}

void WindowsSerialDevice::FlushOutput() {
  while (state() == Status::kOpen && !pending_.empty()) {
    ::ResetEvent(writeOverlapped_.hEvent);
    uint32_t error = calls_.Write(port_, pending_.data(), static_cast<DWORD>(pending_.size()),
                                  writeOverlapped_);
    DWORD moved = 0;
    // A few bytes at the line's rate: waited for here, in the system.
    if (error == 0 || error == ERROR_IO_PENDING) {
      error = calls_.Result(port_, writeOverlapped_, moved, true);
    }
    if (error == 0 && moved > 0) {
      pending_.erase(0, moved);
      continue;
    }
    LineLost(error != 0 ? error : ERROR_GEN_FAILURE);  // nothing moved in kWriteTimeoutMs
  }
}

void WindowsSerialDevice::Send(uint8_t byte) {
  EnsureOpen();
  if (state() != Status::kOpen) return;  // into nothing, as on a cable unplugged
  pending_.push_back(static_cast<char>(byte));
  if (pending_.size() >= kPendingCapacity) FlushOutput();
}

bool WindowsSerialDevice::SendBacklogged() const {
  return state() == Status::kOpen && pending_.size() >= kPendingCapacity;
}

void WindowsSerialDevice::ReadWhatCame() {
  while (state() == Status::kOpen) {
    ::ResetEvent(readOverlapped_.hEvent);
    uint32_t error = calls_.Read(port_, readBuffer_.data(),
                                 static_cast<DWORD>(readBuffer_.size()), readOverlapped_);
    DWORD moved = 0;
    // The read never waits (the port's timeouts): its end comes at once.
    if (error == 0 || error == ERROR_IO_PENDING) {
      error = calls_.Result(port_, readOverlapped_, moved, true);
    }
    if (error != 0) {
      LineLost(error);
      return;
    }
    received_.append(reinterpret_cast<const char*>(readBuffer_.data()), moved);
    if (moved < readBuffer_.size()) return;
  }
}

bool WindowsSerialDevice::StartEventWait() {
  if (eventWaitUnderWay_) return true;
  ::ResetEvent(eventOverlapped_.hEvent);
  events_ = 0;
  const uint32_t error = calls_.WaitEvent(port_, events_, eventOverlapped_);
  if (error == ERROR_IO_PENDING) {
    eventWaitUnderWay_ = true;
    return true;
  }
  if (error != 0) LineLost(error);
  return false;  // ended at once: a byte came since the last look
}

void WindowsSerialDevice::CollectEventWait(bool wait) {
  if (!eventWaitUnderWay_) return;
  DWORD moved = 0;
  const uint32_t error = calls_.Result(port_, eventOverlapped_, moved, wait);
  if (error == ERROR_IO_INCOMPLETE) return;
  eventWaitUnderWay_ = false;
  if (error != 0) LineLost(error);
}

size_t WindowsSerialDevice::Receive(std::span<uint8_t> into) {
  if (state() != Status::kOpen || into.empty()) return 0;
  const size_t count = std::min(into.size(), received_.size());
  std::copy_n(received_.begin(), count, into.begin());
  received_.erase(0, count);
  return count;
}

void WindowsSerialDevice::DiscardReceived() {
  if (state() != Status::kOpen) return;
  FlushOutput();
  if (state() != Status::kOpen) return;
  calls_.Purge(port_, PURGE_RXCLEAR);
  received_.clear();
}

LinkWait WindowsSerialDevice::WaitFor(bool receive, bool /*transmit*/) {
  EnsureOpen();
  FlushOutput();  // writes complete here: the transmitter is never busy after
  LinkWait wait;
  if (state() == Status::kOpen && receive && received_.empty()) {
    ReadWhatCame();
    if (state() == Status::kOpen && received_.empty() && !StartEventWait()) ReadWhatCame();
  }
  if (state() == Status::kLost) {
    wait.wakeAtMs = nextRetryMs();  // sleep until the next attempt
    return wait;
  }
  if (state() != Status::kOpen || !receive) return wait;
  if (!received_.empty()) {
    wait.wakeAtMs = clock().NowMs();  // bytes there already: no sleep
    return wait;
  }
  if (!eventWaitUnderWay_) {
    wait.wakeAtMs = clock().NowMs();  // the wait ended at once with nothing: look again
    return wait;
  }
  wait.fd.fd = WaitFdFromHandle(eventOverlapped_.hEvent);
  wait.fd.events = WaitFd::kReadable;
  return wait;
}

void WindowsSerialDevice::WaitEnded(uint8_t ready) {
  if (state() != Status::kOpen || (ready & WaitFd::kReadable) == 0) return;
  CollectEventWait(false);
  ReadWhatCame();
}

}  // namespace vrz
