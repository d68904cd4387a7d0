#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

#include "devices/windows/windows_serial_calls.h"
#include "pc/serial_link.h"

namespace vrz {

class FrontEnd;
class LinkNotice;

// The link to a COM port of Windows (COM1, a USB-serial adapter's COM5...)
// behind a UART. The port is opened for this program alone on first use and
// kept to the end. The UART's rate and format go into the port's DCB: binary,
// no flow control, DTR and RTS as the UART's modem control register sets
// them. Reads take what has come in, never waiting; a wait for a byte is an
// overlapped WaitCommEvent, whose event is what the front end's wait
// watches (as a descriptor, see pc/wait_handle.h), so that a wait on the
// meter and on the keyboard is one wait of the system. Bytes sent back to
// back leave in one write when the UART next waits.
//
// A port that cannot be opened the first time (absent, held by another
// program, refused) is dead: OpenProblem() says why. A port lost later (an
// adapter unplugged) is reopened every `retryMs` with the same settings;
// each loss and each return counts as a line change, and the user is told
// once per change of what the notice says.
class WindowsSerialDevice : public SerialLink {
 public:
  // `name` as the user knows it ("COM1"); it is opened as \\.\COM1.
  WindowsSerialDevice(std::string name, WindowsSerialCalls& calls, FrontEnd& clock,
                      LinkNotice* notice = nullptr);
  ~WindowsSerialDevice() override;
  WindowsSerialDevice(const WindowsSerialDevice&) = delete;
  WindowsSerialDevice& operator=(const WindowsSerialDevice&) = delete;

  void Configure(const LineSettings& settings) override;
  void SetModemLines(bool dtr, bool rts) override;
  void Send(uint8_t byte) override;
  bool SendBacklogged() const override;
  size_t Receive(std::span<uint8_t> into) override;
  void DiscardReceived() override;
  LinkWait WaitFor(bool receive, bool transmit) override;
  void WaitEnded(uint8_t ready) override;
  LinkState State() override;
  uint32_t LineChanges() const override { return lineChanges_; }

  std::string OpenProblem();
  const std::string& name() const { return name_; }
  bool Connected() const { return state_ == Status::kOpen; }
  int retryMs = 500;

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
  enum class Status { kUnopened, kOpen, kLost, kDead };

  void EnsureOpen();
  uint32_t OpenPort(HANDLE& port);  // 0 or a Windows error
  uint32_t ApplySettings(bool format, bool modemLines);
  void Reapply(bool format, bool modemLines);
  void LineLost(uint32_t error);
  void ClosePort();
  void TryReopen();
  void FlushOutput();
  // Reads what has come in, without waiting.
  void ReadWhatCame();
  // Starts the wait for a byte unless one is under way; false when it ended
  // at once (a byte came meanwhile) or the line went away.
  bool StartEventWait();
  // Takes the end of the wait for a byte if it has come.
  void CollectEventWait(bool wait);
  void Notify(uint32_t error);

  std::string name_;
  WindowsSerialCalls& calls_;
  FrontEnd& clock_;
  LinkNotice* notice_;
  Status state_ = Status::kUnopened;
  HANDLE port_ = INVALID_HANDLE_VALUE;
  uint32_t openError_ = 0;
  std::string notified_;
  int64_t nextRetryMs_ = 0;
  uint32_t lineChanges_ = 0;

  LineSettings settings_;
  bool settingsWritten_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool modemLinesWritten_ = false;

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
