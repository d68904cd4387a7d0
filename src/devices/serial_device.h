#pragma once

#include <termios.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "devices/serial_system.h"
#include "devices/reconnecting_device.h"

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
// What it does when the device cannot be opened or is lost is the policy of
// every serial device (devices/reconnecting_device.h); the system's part is
// here.
class SerialDevice final : public ReconnectingDevice {
 public:
  // The path given now, or chosen at the first open (see ReconnectingDevice).
  SerialDevice(std::string path, SerialSystem& system, FrontEnd& clock,
               LinkNotice* notice = nullptr);
  SerialDevice(NameChoice choosePath, SerialSystem& system, FrontEnd& clock,
               LinkNotice* notice = nullptr);
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  void Send(uint8_t byte) override;
  bool SendBacklogged() const override;
  size_t Receive(std::span<uint8_t> into) override;
  void DiscardReceived() override;
  LinkWait WaitFor(bool receive, bool transmit) override;
  void WaitEnded(uint8_t ready) override;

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
  int OpenPort() override;
  void ClosePort() override;
  int ApplySettings(bool format, bool modemLines) override;
  void FlushOutput() override;
  void DropTraffic() override;
  int UnnamedLoss() const override { return EIO; }
  std::string OpenFailureFor(int error) override { return OpenFailureText(DeviceName(), error); }
  std::string LostLineFor(int error) override { return LostLineText(DeviceName(), error); }

  SerialSystem& system_;
  int fd_ = -1;

  std::string pending_;     // sent, not yet written to the device
  bool readable_ = false;   // the last wait said a read would find bytes
};

}  // namespace vrz
