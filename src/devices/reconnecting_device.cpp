/*
 * Keeps a serial device's line state: the first use opens it or marks it dead for good, a loss
 * moves an open line to lost, and a successful reopening brings it back. Configuration calls store
 * their values first, so a line that is down receives them when it returns. Reopening is attempted
 * when State is called, not by a timer here.
 */
#include "devices/reconnecting_device.h"

#include <utility>

#include "pc/front_end.h"
#include "pc/link_notice.h"

namespace vrz {

const std::string& ReconnectingDevice::DeviceName() {
  // The chooser is cleared before it runs, so it is called once and the name then stays.
  if (chooseName_) name_ = std::exchange(chooseName_, nullptr)();
  return name_;
}

void ReconnectingDevice::EnsureOpen() {
  if (state_ != Status::kUnopened) return;
  openError_ = OpenPort();
  state_ = openError_ == 0 ? Status::kOpen : Status::kDead;
}

std::string ReconnectingDevice::OpenProblem() {
  EnsureOpen();
  return state_ == Status::kDead ? OpenFailureFor(openError_) : std::string();
}

void ReconnectingDevice::Reapply(bool format, bool modemLines) {
  EnsureOpen();
  if (state_ != Status::kOpen) return;  // applied when the line is back
  // Held bytes go out under the old settings. Flushing may itself find the line gone, hence the
  // second state check.
  FlushOutput();
  if (state_ != Status::kOpen) return;
  if (const int error = ApplySettings(format, modemLines); error != 0) LineLost(error);
}

void ReconnectingDevice::Configure(const LineSettings& settings) {
  settings_ = settings;
  settingsWritten_ = true;
  Reapply(true, false);
}

void ReconnectingDevice::SetModemLines(bool dtr, bool rts) {
  dtr_ = dtr;
  rts_ = rts;
  modemLinesWritten_ = true;
  Reapply(false, true);
}

void ReconnectingDevice::Notify(int error) {
  // Told once per change of what the user would read, not once per attempt.
  std::string text = error == 0 ? std::string() : LostLineFor(error);
  if (text == notified_) return;
  notified_ = std::move(text);
  if (notice_ == nullptr) return;
  if (error == 0) {
    notice_->Clear();
  } else {
    notice_->Show(notified_);
  }
}

void ReconnectingDevice::LineLost(int error) {
  ClosePort();
  state_ = Status::kLost;
  DropTraffic();
  ++lineChanges_;
  nextRetryMs_ = clock_.NowMs();  // a device back at once (a re-pointed link) serves at once
  Notify(error == 0 ? UnnamedLoss() : error);
}

void ReconnectingDevice::TryReopen() {
  if (state_ != Status::kLost || clock_.NowMs() < nextRetryMs_) return;
  // Set before the attempt, so a failed one also waits retryMs: tried at 1000 with 500, next at
  // 1500.
  nextRetryMs_ = clock_.NowMs() + retryMs;
  int error = OpenPort();
  if (error == 0) {
    // Applies only what was written so far; if that fails the port is closed again and the line
    // stays lost, without counting a line change.
    error = ApplySettings(settingsWritten_, modemLinesWritten_);
    if (error != 0) ClosePort();
  }
  if (error != 0) {
    Notify(error);
    return;
  }
  state_ = Status::kOpen;
  ++lineChanges_;
  Notify(0);
}

LinkState ReconnectingDevice::State() {
  EnsureOpen();
  TryReopen();
  switch (state_) {
    case Status::kOpen: return LinkState::kUp;
    case Status::kLost: return LinkState::kLost;
    // Only kDead gets here, as EnsureOpen has already left kUnopened.
    default: return LinkState::kDead;
  }
}

}  // namespace vrz
