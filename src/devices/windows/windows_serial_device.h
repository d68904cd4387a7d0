#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "devices/windows/windows_serial_calls.h"
#include "devices/reconnecting_device.h"

namespace vrz {

class FrontEnd;
class LinkNotice;

// The link to a COM port of Windows (COM1, a USB-serial adapter's COM5...)
// behind a UART. The port is opened for this program alone on first use and
// kept to the end. The UART's rate and format go into the port's DCB: binary,
// no flow control, DTR and RTS as the UART's modem control register sets
// them. Reads take what has come in, never waiting; a wait for a byte is an
// overlapped WaitCommEvent, whose event is what the front end's wait
// watches (as a descriptor, see devices/windows/wait_handle.h), so that a wait on the
// meter and on the keyboard is one wait of the system. Bytes sent back to
// back leave in one write when the UART next waits.
//
// What it does when the port cannot be opened (absent, held by another
// program, refused) or is lost (an adapter unplugged) is the policy of every
// serial device (devices/reconnecting_device.h); the system's part is here.
class WindowsSerialDevice final : public ReconnectingDevice {
 public:
  // `name` as the user knows it ("COM1"); it is opened as \\.\COM1. Given
  // now, or chosen at the first open (see ReconnectingDevice).
  WindowsSerialDevice(std::string name, WindowsSerialCalls& calls, FrontEnd& clock,
                      LinkNotice* notice = nullptr);
  WindowsSerialDevice(NameChoice chooseName, WindowsSerialCalls& calls, FrontEnd& clock,
                      LinkNotice* notice = nullptr);
  ~WindowsSerialDevice() override;
  WindowsSerialDevice(const WindowsSerialDevice&) = delete;
  WindowsSerialDevice& operator=(const WindowsSerialDevice&) = delete;

  void Send(uint8_t byte) override;
  bool SendBacklogged() const override;
  size_t Receive(std::span<uint8_t> into) override;
  void DiscardReceived() override;
  LinkWait WaitFor(bool receive, bool transmit) override;
  void WaitEnded(uint8_t ready) override;

  // The path Windows opens for a port name: "COM12" is \\.\COM12; a path
  // that already starts with \\ stays as it is.
  static std::wstring DevicePath(const std::string& name);
  // The French line for a port that cannot be opened, by Windows error.
  static std::string OpenFailureText(const std::string& name, uint32_t error);
  // The French notice for a lost line (0: the line came back).
  static std::string LostLineText(const std::string& name, uint32_t error);
  // The DCB for the UART's rate and format, on top of `dcb`; a rate of 0
  // leaves the speed as it is.
  static void TranslateSettings(DCB& dcb, const LineSettings& line, bool dtr, bool rts);

 private:
  int OpenPort() override;
  void ClosePort() override;
  int ApplySettings(bool format, bool modemLines) override;
  void FlushOutput() override;
  void DropTraffic() override;
  int UnnamedLoss() const override { return ERROR_GEN_FAILURE; }
  std::string OpenFailureFor(int error) override {
    return OpenFailureText(DeviceName(), static_cast<uint32_t>(error));
  }
  std::string LostLineFor(int error) override {
    return LostLineText(DeviceName(), static_cast<uint32_t>(error));
  }
  // Reads what has come in, without waiting.
  void ReadWhatCame();
  // Starts the wait for a byte unless one is under way; false when it ended
  // at once (a byte came meanwhile) or the line went away.
  bool StartEventWait();
  // Takes the end of the wait for a byte if it has come.
  void CollectEventWait(bool wait);

  WindowsSerialCalls& calls_;
  HANDLE port_ = INVALID_HANDLE_VALUE;

  std::string pending_;   // sent, not yet written to the port
  std::string received_;  // read, not yet taken by the UART
  OVERLAPPED eventOverlapped_{};
  OVERLAPPED readOverlapped_{};
  OVERLAPPED writeOverlapped_{};
  DWORD events_ = 0;
  bool eventWaitUnderWay_ = false;
  std::array<uint8_t, 512> readBuffer_{};
};

}  // namespace vrz
