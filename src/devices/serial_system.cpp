/*
 * Forwards each operation to one POSIX call, leaving errno and EINTR to the caller.
 */
#include "devices/serial_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vrz {

int PosixSerialSystem::Open(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a carrier and makes idle reads fail with EAGAIN;
  // O_NOCTTY keeps the port from becoming the controlling terminal.
  return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// The lock is advisory and ends when the descriptor closes.
int PosixSerialSystem::Lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

int PosixSerialSystem::GetAttributes(int fd, termios& settings) {
  return ::tcgetattr(fd, &settings);
}

int PosixSerialSystem::SetAttributes(int fd, const termios& settings) {
  return ::tcsetattr(fd, TCSANOW, &settings);
}

int PosixSerialSystem::SetModemBits(int fd, int bits, bool raise) {
  return ::ioctl(fd, raise ? TIOCMBIS : TIOCMBIC, &bits);
}

long PosixSerialSystem::Read(int fd, void* bytes, size_t count) {
  return ::read(fd, bytes, count);
}

long PosixSerialSystem::Write(int fd, const void* bytes, size_t count) {
  return ::write(fd, bytes, count);
}

int PosixSerialSystem::FlushInput(int fd) { return ::tcflush(fd, TCIFLUSH); }

int PosixSerialSystem::Close(int fd) { return ::close(fd); }

}  // namespace vrz
