#include "devices/posix_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "devices/drives.h"

namespace vrz {

int PosixFileSystem::Create(const std::string& drivePath) {
  std::string path;
  if (const int error = HostPathForDrivePath(drivePath, path); error != 0) return -error;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return fd >= 0 ? fd : -errno;
}

long PosixFileSystem::Write(int fd, const char* bytes, size_t count) {
  const ssize_t written = ::write(fd, bytes, count);
  return written >= 0 ? static_cast<long>(written) : -errno;
}

int PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : -errno; }

int PosixFileSystem::Close(int fd) { return ::close(fd) == 0 ? 0 : -errno; }

}  // namespace vrz
