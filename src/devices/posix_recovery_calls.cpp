#include "devices/recovery_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vrz {

// The recovery store's calls on a POSIX system.

int PosixRecoveryCalls::MakeDirectory(const std::string& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode) == 0 ? 0 : -errno;
}

int PosixRecoveryCalls::CheckDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return -errno;
  return S_ISDIR(status.st_mode) ? 0 : -ENOTDIR;
}

int PosixRecoveryCalls::CreateExclusive(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
  return fd >= 0 ? fd : -errno;
}

long PosixRecoveryCalls::Write(int fd, const char* bytes, size_t count) {
  const ssize_t written = ::write(fd, bytes, count);
  return written >= 0 ? static_cast<long>(written) : -errno;
}

int PosixRecoveryCalls::Sync(int fd) {
  return ::fsync(fd) == 0 ? 0 : -errno;
}

int PosixRecoveryCalls::Close(int fd) {
  return ::close(fd) == 0 ? 0 : -errno;
}

int PosixRecoveryCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : -errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -errno;
  // A file system without the no-replace rename: a hard link never replaces.
  if (::link(from.c_str(), to.c_str()) != 0) return -errno;
  ::unlink(from.c_str());
  return 0;
}

int PosixRecoveryCalls::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : -errno;
}

int PosixRecoveryCalls::SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  int result = ::fsync(fd) == 0 ? 0 : -errno;
  ::close(fd);
  // EINVAL: a file system whose directories have nothing to synchronise.
  return result == -EINVAL ? 0 : result;
}

int PosixRecoveryCalls::ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) {
  files.clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return -errno;
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat status {};
    if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      files.push_back(DirectoryEntry{entry->d_name, status.st_mtime});
    }
  }
  ::closedir(directory);
  return 0;
}

}  // namespace vrz
