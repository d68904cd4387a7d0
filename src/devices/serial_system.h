#pragma once

#include <termios.h>

#include <cstddef>
#include <string>

#include "devices/posix_failures.h"

namespace vrz {

// The system calls the serial device makes, behind a seam so that tests can
// make them fail (a USB adapter pulled, a device that comes back). Each
// returns what the system call returns, -1 with errno set on failure.
// EINTR comes back as it comes: the device makes its calls through
// RetryOnEintr (posix_failures.h).
class SerialSystem {
 public:
  virtual ~SerialSystem() = default;

  // open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC).
  virtual int Open(const std::string& path) = 0;
  // flock(fd, LOCK_EX | LOCK_NB): no other program shares the meter.
  virtual int Lock(int fd) = 0;
  virtual int GetAttributes(int fd, termios& settings) = 0;
  virtual int SetAttributes(int fd, const termios& settings) = 0;  // TCSANOW
  // ioctl TIOCMBIS (raise) or TIOCMBIC (lower) of the modem-line bits.
  virtual int SetModemBits(int fd, int bits, bool raise) = 0;
  virtual long Read(int fd, void* bytes, size_t count) = 0;
  virtual long Write(int fd, const void* bytes, size_t count) = 0;
  // tcflush(fd, TCIFLUSH).
  virtual int FlushInput(int fd) = 0;
  virtual int Close(int fd) = 0;
};

// The real calls.
class PosixSerialSystem : public SerialSystem {
 public:
  int Open(const std::string& path) override;
  int Lock(int fd) override;
  int GetAttributes(int fd, termios& settings) override;
  int SetAttributes(int fd, const termios& settings) override;
  int SetModemBits(int fd, int bits, bool raise) override;
  long Read(int fd, void* bytes, size_t count) override;
  long Write(int fd, const void* bytes, size_t count) override;
  int FlushInput(int fd) override;
  int Close(int fd) override;
};

}  // namespace vrz
