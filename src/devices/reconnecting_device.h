#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "pc/serial_link.h"

namespace vrz {

class FrontEnd;
class LinkNotice;

// What every serial device of this program does about its line, whatever
// system stands behind it: opened on first use and kept to the end; a
// device that cannot be opened the first time is dead and says why; a
// device lost later (an adapter unplugged) is reopened every `retryMs` with
// the settings the UART wrote, each loss and each return counts as a line
// change, and the user is told once per change of what the notice says.
// Its name may be chosen only when it is first needed (the adapter plugged
// in at that moment); once chosen it is kept for the run, so that a
// reconnection reopens the same adapter.
// Resending what a loss cut is the meter dialogue's business, not the
// device's.
//
// The system's part is given by the device: opening, closing, applying the
// settings, writing out what is held, and the French texts; errors are the
// system's own numbers (errno, Windows error codes), 0 for none.
class ReconnectingDevice : public SerialLink {
 public:
  ~ReconnectingDevice() override = default;

  void Configure(const LineSettings& settings) final;
  void SetModemLines(bool dtr, bool rts) final;
  LinkState State() final;
  uint32_t LineChanges() const final { return lineChanges_; }

  // The French line for a device that could not be opened; empty when it was.
  std::string OpenProblem();
  // The device as the user knows it and as it is opened (its path,
  // "COM5"), chosen now if it was not yet.
  const std::string& DeviceName();
  bool Connected() const { return state_ == Status::kOpen; }
  int retryMs = 500;

 protected:
  enum class Status { kUnopened, kOpen, kLost, kDead };

  using NameChoice = std::function<std::string()>;

  ReconnectingDevice(std::string name, FrontEnd& clock, LinkNotice* notice)
      : name_(std::move(name)), clock_(clock), notice_(notice) {}
  ReconnectingDevice(NameChoice chooseName, FrontEnd& clock, LinkNotice* notice)
      : chooseName_(std::move(chooseName)), clock_(clock), notice_(notice) {}

  // Opens the device; 0 or the error.
  virtual int OpenPort() = 0;
  // Releases the device (nothing when it is not open).
  virtual void ClosePort() = 0;
  // The settings written so far onto the open device: 0, or the error of a
  // device gone.
  virtual int ApplySettings(bool format, bool modemLines) = 0;
  // Writes what is held, as much as the device takes; calls LineLost when
  // it is gone.
  virtual void FlushOutput() = 0;
  // The line went: what was held to send and what came in are dropped.
  virtual void DropTraffic() = 0;
  // The error that stands for a loss the system did not name.
  virtual int UnnamedLoss() const = 0;
  virtual std::string OpenFailureFor(int error) = 0;
  // The notice for a lost line (0: the line came back).
  virtual std::string LostLineFor(int error) = 0;

  void EnsureOpen();
  void LineLost(int error);
  void TryReopen();

  const LineSettings& settings() const { return settings_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  Status state() const { return state_; }
  // When a lost line is tried again, on the front end's clock.
  int64_t nextRetryMs() const { return nextRetryMs_; }
  FrontEnd& clock() { return clock_; }

 private:
  void Reapply(bool format, bool modemLines);
  void Notify(int error);

  std::string name_;
  NameChoice chooseName_;  // empty once the name is chosen
  FrontEnd& clock_;
  LinkNotice* notice_;
  Status state_ = Status::kUnopened;
  int openError_ = 0;
  std::string notified_;
  int64_t nextRetryMs_ = 0;
  uint32_t lineChanges_ = 0;

  LineSettings settings_;
  bool settingsWritten_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  bool modemLinesWritten_ = false;
};

}  // namespace vrz
