#pragma once

#include <termios.h>

#include <cstdint>
#include <functional>
#include <string>

#include "devices/serial_system.h"
#include "pc/serial_link.h"

namespace vrz {

class FrontEnd;
class LinkNotice;

// The link to a serial device of the system (/dev/ttyS0, /dev/ttyUSB0, a
// pseudo-terminal...) behind a UART. The device is opened and locked on first
// use and kept to the end. The UART's rate and format become termios
// settings: raw, no flow control, modem lines ignored, and DTR and RTS left
// as programmed when the program ends (no hang-up on close). Bytes sent back
// to back leave in one write when the UART next waits; a read is made only
// once a wait has said there is something to read, and takes all there is.
//
// A device that cannot be opened the first time (missing, refused, locked)
// is dead: OpenProblem() says why. A device lost later (an adapter
// unplugged) is reopened every `retryMs` with the same settings; each loss
// and each return counts as a line change, and the user is told once per
// change of what the notice says. Resending what the loss cut is the
// dialogue's business, not the device's.
//
// The path may be chosen only when the device is first opened (the adapter
// plugged in at that moment); once chosen it is kept for the run, so a
// reconnection reopens the same adapter.
class SerialDevice : public SerialLink {
 public:
  using PathChoice = std::function<std::string()>;

  SerialDevice(std::string path, SerialSystem& system, FrontEnd& clock,
               LinkNotice* notice = nullptr);
  SerialDevice(PathChoice choosePath, SerialSystem& system, FrontEnd& clock,
               LinkNotice* notice = nullptr);
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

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

  // The French line for a device that could not be opened; empty when it was.
  std::string OpenProblem();
  // The device's path, chosen now if it was not yet.
  const std::string& path();
  bool Connected() const { return state_ == Status::kOpen; }
  int retryMs = 500;

  // The French line for a device that cannot be opened, by errno.
  static std::string OpenFailureText(const std::string& path, int error);
  // The French notice for a lost line, by errno (0: the line came back),
  // the path shortened from its front so that the whole fits on one row.
  static std::string LostLineText(const std::string& path, int error);
  // The termios settings for the UART's rate and format, on top of
  // `settings`: raw, no flow control, receiver on, modem lines ignored, no
  // hang-up on close. A rate of 0 leaves the speed as it is.
  static void TranslateSettings(termios& settings, const LineSettings& line);

 private:
  enum class Status { kUnopened, kOpen, kLost, kDead };

  void EnsureOpen();
  int OpenDevice(int& fd);  // 0 or an errno
  // The settings written so far onto the open device: 0, or the errno of a
  // device gone.
  int ApplySettings(bool format, bool modemLines);
  void Reapply(bool format, bool modemLines);
  void LineLost(int error);
  void TryReopen();
  void FlushOutput();       // writes what is held, as much as the device takes
  void Notify(int error);

  std::string path_;
  PathChoice choosePath_;  // empty once the path is chosen
  SerialSystem& system_;
  FrontEnd& clock_;
  LinkNotice* notice_;
  Status state_ = Status::kUnopened;
  int fd_ = -1;
  int openError_ = 0;
  std::string notified_;
  int64_t nextRetryMs_ = 0;
  uint32_t lineChanges_ = 0;

  LineSettings settings_;
  bool settingsWritten_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool modemLinesWritten_ = false;

  std::string pending_;     // sent, not yet written to the device
  bool readable_ = false;   // the last wait said a read would find bytes
};

}  // namespace vrz
