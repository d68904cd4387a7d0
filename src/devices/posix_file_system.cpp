#include "devices/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "devices/drives.h"
#include "devices/posix_failures.h"

namespace vrz {

namespace {

constexpr int kOpenFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;

// Closes a descriptor the caller will not get, keeping the errno to report.
int Refuse(int fd, int error) {
  ::close(fd);
  return PosixFailure(error);
}

int LastFailure() { return PosixFailure(errno); }

}  // namespace

int PosixFileSystem::Create(const std::string& drivePath) {
  std::string path;
  if (const int error = HostPathForDrivePath(drivePath, drives_, path); error != 0)
    return PosixFailure(error);
  // A file of that name not there yet: ours, whatever the mask leaves of it.
  const int created = ::open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0666);
  if (created >= 0) return created;
  if (errno != EEXIST) return LastFailure();
  // One that exists is cut to length 0 only once it is known not to be
  // read-only: no write permission for anybody refuses it, even to root,
  // whom the system would let write it.
  const int fd = ::open(path.c_str(), kOpenFlags | O_CREAT, 0666);
  if (fd < 0) return LastFailure();
  struct stat status {};
  if (::fstat(fd, &status) != 0) return Refuse(fd, errno);
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return Refuse(fd, EACCES);
  // A device or a pipe (a link to /dev/full, say) has no length to cut.
  if (S_ISREG(status.st_mode) && ::ftruncate(fd, 0) != 0) return Refuse(fd, errno);
  return fd;
}

long PosixFileSystem::Write(int fd, const char* bytes, size_t count) {
  const ssize_t written = ::write(fd, bytes, count);
  return written >= 0 ? static_cast<long>(written) : LastFailure();
}

int PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : LastFailure(); }

int PosixFileSystem::Close(int fd) { return ::close(fd) == 0 ? 0 : LastFailure(); }

int PosixFileSystem::SyncFolder(const std::string& drivePath) {
  std::string path;
  if (const int error = HostPathForDrivePath(drivePath, drives_, path); error != 0) {
    return PosixFailure(error);
  }
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastFailure();
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // EINVAL: a file system whose folders have nothing to synchronise.
  return result == 0 || result == EINVAL ? 0 : PosixFailure(result);
}

std::string PosixFileSystem::HostPath(const std::string& drivePath) {
  std::string path;
  if (HostPathForDrivePath(drivePath, drives_, path) != 0) return {};
  return AbsoluteHostPath(path);
}

}  // namespace vrz
