/*
 * Carries bytes between a UART and a terminal device through SerialSystem, with output queued in
 * pending_ and input read only after a wait. A usual round is Send, which queues; WaitFor, which
 * writes the queue and names the events to wait for; WaitEnded, which notes the result; then
 * Receive, which makes one read. Any hard error goes to LineLost in the base class, and the
 * methods that use fd_ for traffic first check that the state is kOpen.
 */
#include "devices/serial_device.h"

#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "devices/posix_failures.h"
#include "devices/serial_failure_texts.h"
#include "pc/front_end.h"
#include "pc/video.h"

namespace vrz {
namespace {

// The most bytes held for the device before the UART shows its transmitter
// busy.
constexpr size_t kPendingCapacity = 4096;

// The termios speed nearest to a rate (the table's 2000 and 3600 baud have
// no termios constant of their own).
speed_t SpeedFor(int rate) {
  // The rate in baud beside its termios constant, since the constants need not equal the numbers
  // they are named after.
  struct Speed {
    int rate;
    speed_t code;
  };
  static constexpr Speed kSpeeds[] = {
      {50, B50},     {75, B75},     {110, B110},   {134, B134},     {150, B150},
      {200, B200},   {300, B300},   {600, B600},   {1200, B1200},   {1800, B1800},
      {2400, B2400}, {4800, B4800}, {9600, B9600}, {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200}};
  const Speed* best = &kSpeeds[0];
  for (const Speed& speed : kSpeeds) {
    // The strict comparison keeps the earlier, slower speed on a tie: 3600 is 1200 away from both
    // 2400 and 4800 and gives B2400. 2000 gives B1800.
    if (std::abs(speed.rate - rate) < std::abs(best->rate - rate)) best = &speed;
  }
  return best->code;
}

// Errors that mean the device itself is gone. ApplySettings reports only these; another error
// means a setting was refused, and the line stays in use.
bool GoneError(int error) {
  return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE ||
         error == EBADF;
}

}  // namespace

SerialDevice::SerialDevice(std::string path, SerialSystem& system, FrontEnd& clock,
                           LinkNotice* notice)
    : ReconnectingDevice(std::move(path), clock, notice), system_(system) {}

SerialDevice::SerialDevice(NameChoice choosePath, SerialSystem& system, FrontEnd& clock,
                           LinkNotice* notice)
    : ReconnectingDevice(std::move(choosePath), clock, notice), system_(system) {}

SerialDevice::~SerialDevice() {
  // Nothing was opened, or ClosePort already ran, so there is nothing to write or close.
  if (fd_ < 0) return;
  FlushOutput();
  // The settings stay: no hang-up on close, DTR and RTS stay as programmed.
  system_.Close(fd_);
}

std::string SerialDevice::OpenFailureText(const std::string& path, int error) {
  return SerialOpenFailureText(path, HostFailureForErrno(error), error,
                               " ; ajouter l'utilisateur au groupe dialout puis se reconnecter");
}

std::string SerialDevice::LostLineText(const std::string& path, int error) {
  if (error == 0) return SerialLineBackText(path);
  return SerialLostLineText(path, HostFailureForErrno(error), error);
}

void SerialDevice::TranslateSettings(termios& settings, const LineSettings& line) {
  ::cfmakeraw(&settings);
  // CLOCAL ignores the carrier line, so a device that never raises it still works; CREAD turns the
  // receiver on.
  settings.c_cflag |= CLOCAL | CREAD;
  // Closing the device must not drop DTR and RTS: the port stays as
  // programmed when the program ends.
  settings.c_cflag &= ~(CRTSCTS | HUPCL);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY);
  // With VMIN at 1, a non-blocking read on an idle line fails with EAGAIN instead of returning 0,
  // which lets Receive take 0 as a hang-up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  // The old format bits are cleared first because the lines below only set bits. 7 data bits, even
  // parity and 1 stop bit then give CS7 and PARENB, without PARODD or CSTOPB.
  settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
  switch (line.dataBits) {
    case 5: settings.c_cflag |= CS5; break;
    case 6: settings.c_cflag |= CS6; break;
    case 7: settings.c_cflag |= CS7; break;
    default: settings.c_cflag |= CS8; break;
  }
  if (line.stopBits == 2) settings.c_cflag |= CSTOPB;
  if (line.parity == 'o' || line.parity == 'e') settings.c_cflag |= PARENB;
  if (line.parity == 'o') settings.c_cflag |= PARODD;
  if (line.parity == 'o' || line.parity == 'e') settings.c_iflag |= INPCK;
  if (line.baudRate > 0) {
    const speed_t speed = SpeedFor(line.baudRate);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
  }
}

// Returns 0 with fd_ open and locked, or an errno with fd_ back at -1. The attributes are read
// only as a test: a file that is not a terminal fails here.
int SerialDevice::OpenPort() {
  int& fd = fd_;
  fd = RetryOnEintr([&] { return system_.Open(DeviceName()); });
  if (fd < 0) return errno;
  int error = 0;
  termios settings{};
  if (system_.Lock(fd) != 0) {
    error = errno;
  } else if (system_.GetAttributes(fd, settings) != 0) {
    error = errno;
  }
  // The error was saved before this point because Close may overwrite errno.
  if (error != 0) {
    system_.Close(fd);
    fd = -1;
  }
  return error;
}

void SerialDevice::ClosePort() {
  if (fd_ >= 0) system_.Close(fd_);
  fd_ = -1;
}

// Bytes queued for one connection must not go out on the next, and an old readiness must not cause
// a read there.
void SerialDevice::DropTraffic() {
  pending_.clear();
  readable_ = false;
}

int SerialDevice::ApplySettings(bool format, bool modemLines) {
  if (format) {
    termios settings{};
    // The current settings are the base, so that flags TranslateSettings does not touch keep their
    // values.
    if (system_.GetAttributes(fd_, settings) != 0) return GoneError(errno) ? errno : 0;
    TranslateSettings(settings, this->settings());
    if (system_.SetAttributes(fd_, settings) != 0 && GoneError(errno)) return errno;
  }
  if (modemLines) {
    // A device without modem lines (a pseudo-terminal) refuses: fine.
    int raise = 0;
    // Each line goes into exactly one mask: DTR on and RTS off give raise = TIOCM_DTR and lower =
    // TIOCM_RTS. An empty mask makes no call.
    int lower = 0;
    (dtr() ? raise : lower) |= TIOCM_DTR;
    (rts() ? raise : lower) |= TIOCM_RTS;
    if (raise != 0 && system_.SetModemBits(fd_, raise, true) != 0 && GoneError(errno)) {
      return errno;
    }
    if (lower != 0 && system_.SetModemBits(fd_, lower, false) != 0 && GoneError(errno)) {
      return errno;
    }
  }
  return 0;
}

// A write may take only part: with 10 bytes pending and 4 taken, the next turn offers the other 6.
// The loop ends when the queue is empty, the device is full or the state is no longer kOpen.
void SerialDevice::FlushOutput() {
  while (state() == Status::kOpen && !pending_.empty()) {
    const long put =
        RetryOnEintr([&] { return system_.Write(fd_, pending_.data(), pending_.size()); });
    if (put > 0) {
      pending_.erase(0, static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EAGAIN) return;  // the rest when the device has room
    // A write that takes nothing yet reports no error leaves errno meaningless, so EIO stands in.
    LineLost(put < 0 ? errno : EIO);
  }
}

void SerialDevice::Send(uint8_t byte) {
  EnsureOpen();
  if (state() != Status::kOpen) return;  // into nothing, as on a cable unplugged
  pending_.push_back(static_cast<char>(byte));
  // Reaching the limit tries a write at once. If the device has no room, the queue stays full and
  // SendBacklogged tells the UART to hold back.
  if (pending_.size() >= kPendingCapacity) FlushOutput();
}

bool SerialDevice::SendBacklogged() const {
  return state() == Status::kOpen && pending_.size() >= kPendingCapacity;
}

size_t SerialDevice::Receive(std::span<uint8_t> into) {
  if (state() != Status::kOpen || !readable_ || into.empty()) return 0;
  // One wait allows one read; the next needs WaitEnded to set the flag again.
  readable_ = false;
  const long got = RetryOnEintr([&] { return system_.Read(fd_, into.data(), into.size()); });
  if (got > 0) return static_cast<size_t>(got);
  if (got < 0 && errno == EAGAIN) return 0;
  // End of file on a terminal: hung up.
  LineLost(got == 0 ? EIO : errno);
  return 0;
}

void SerialDevice::DiscardReceived() {
  if (state() != Status::kOpen) return;
  FlushOutput();
  // FlushOutput may have lost the line, so fd_ cannot be used without a second check.
  if (state() != Status::kOpen) return;
  system_.FlushInput(fd_);
  readable_ = false;
}

LinkWait SerialDevice::WaitFor(bool receive, bool transmit) {
  EnsureOpen();
  // Written before the events are chosen, so that kWritable is asked for on the queue's account
  // only when the device left a remainder.
  FlushOutput();
  LinkWait wait;
  if (state() == Status::kLost) {
    wait.wakeAtMs = nextRetryMs();  // sleep until the next attempt
    return wait;
  }
  if (state() != Status::kOpen) return wait;
  wait.fd.fd = fd_;
  if (receive) wait.fd.events |= WaitFd::kReadable;
  if (transmit || !pending_.empty()) wait.fd.events |= WaitFd::kWritable;
  return wait;
}

void SerialDevice::WaitEnded(uint8_t ready) {
  if (state() != Status::kOpen) return;
  // Tested first, so a hang-up reported together with readable data ends the line without another
  // read.
  if ((ready & WaitFd::kHungUp) != 0) {
    // What may still be there belongs to a reply the loss cut anyway.
    LineLost(EIO);
    return;
  }
  if ((ready & WaitFd::kReadable) != 0) readable_ = true;
  if ((ready & WaitFd::kWritable) != 0) FlushOutput();
}

}  // namespace vrz
