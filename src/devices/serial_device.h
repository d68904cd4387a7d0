#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <termios.h>

#include "pc/uart.h"

namespace vrz {

class Console;
class FrontEnd;
class LinkNotice;

// A UART that stands for a serial device of the system (/dev/ttyS0,
// /dev/ttyUSB0, a pseudo-terminal...). The device is opened and locked on the
// first register access and kept to the end. Register writes become termios
// settings: the divisor gives the speed (115200 / divisor), LCR the character
// size, stop bits and parity; the line is raw with no flow control; MCR
// raises DTR and RTS. Waits block in poll through the front end, so keys and
// the break key work meanwhile.
//
// A device that cannot be opened the first time (missing, refused, locked)
// is a dead port: Problem() says why. A device lost later (an adapter
// unplugged) is reopened every `retryMs` with the same settings, and the
// command not yet answered is sent again; the user is told once per change.
class SerialDeviceUart : public UartChannel {
 public:
  SerialDeviceUart(std::string path, FrontEnd& frontEnd, Console& console,
                   LinkNotice* notice = nullptr);
  ~SerialDeviceUart() override;
  SerialDeviceUart(const SerialDeviceUart&) = delete;
  SerialDeviceUart& operator=(const SerialDeviceUart&) = delete;

  uint8_t ReadRegister(uint16_t offset) override;
  void WriteRegister(uint16_t offset, uint8_t value) override;
  bool WaitLineStatus(uint8_t bits, int timeoutMs) override;
  std::string Problem() override;
  uint32_t Reconnections() override { return reconnections_; }

  const std::string& path() const { return path_; }
  bool Connected() const { return state_ == State::kOpen; }
  int retryMs = 500;

  // The French line for a device that cannot be opened, by errno.
  static std::string OpenFailureText(const std::string& path, int error);
  // The termios settings for a line-control value (-1: format unchanged)
  // and a divisor (0: speed unchanged), on top of `settings`: raw, no flow
  // control, receiver on, modem lines ignored.
  static void TranslateRegisters(termios& settings, int lineControl, int divisor);
  // The French notice for a lost line, by errno (0: the line came back).
  static std::string LostLineText(const std::string& path, int error);

 private:
  enum class State { kUnopened, kOpen, kLost, kDead };

  void EnsureOpen();
  int OpenDevice(int& fd);  // 0 or an errno
  void ApplySettings();
  void LineLost(int error);
  void TryReopen();
  bool FillInput();         // reads what the device has; false when it is gone
  bool FlushHeld();         // writes the held byte; false when it cannot yet
  void WriteByte(uint8_t byte);
  void Notify(int error);

  std::string path_;
  FrontEnd& frontEnd_;
  Console& console_;
  LinkNotice* notice_;
  State state_ = State::kUnopened;
  int fd_ = -1;
  int openError_ = 0;
  std::string notified_;
  int64_t nextRetryMs_ = 0;
  uint32_t reconnections_ = 0;

  // The registers as last written.
  uint8_t lcr_ = 0;
  uint8_t divisorLow_ = 0;
  uint8_t divisorHigh_ = 0;
  uint8_t mcr_ = 0;
  bool formatWritten_ = false;
  bool speedWritten_ = false;
  bool mcrWritten_ = false;

  // Bytes read from the device and not yet taken through RBR.
  std::array<uint8_t, 512> input_{};
  size_t inputHead_ = 0;
  size_t inputTail_ = 0;
  uint8_t rbr_ = 0;
  bool dataReadyShown_ = false;

  // A byte the device would not take yet (THR not empty meanwhile).
  bool holding_ = false;
  uint8_t held_ = 0;
  // The command sent since the last reply ended, sent again after a loss.
  std::string unanswered_;
};

}  // namespace vrz
