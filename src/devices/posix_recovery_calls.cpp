/*
 * Carries out the recovery store's file operations with direct POSIX calls, turning each errno
 * into a coded negative failure. Nothing is kept between calls: descriptors and paths belong to
 * the caller, except those that listing and reading open and close themselves. Interruptions go
 * back to the caller as failures, save in the read loop, which repeats the read on the spot.
 */
#include "devices/posix_recovery_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "devices/posix_failures.h"

namespace vrz {
namespace {

// Call it straight after the failing call, since a later one, even close, may overwrite errno.
int LastFailure() { return PosixFailure(errno); }

}  // namespace

int PosixRecoveryCalls::MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0700) == 0 ? 0 : LastFailure();
}

int PosixRecoveryCalls::CheckDirectory(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return LastFailure();
  return S_ISDIR(status.st_mode) ? 0 : PosixFailure(ENOTDIR);
}

// O_EXCL makes an existing name fail, a symbolic link included, so no other file is opened by
// mistake; 0600 keeps the measurements private to the user.
int PosixRecoveryCalls::CreateExclusive(const std::string& path) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
  return fd >= 0 ? fd : LastFailure();
}

// May write fewer bytes than asked; the caller has to send the rest.
long PosixRecoveryCalls::Write(int fd, const char* bytes, size_t count) {
  const ssize_t written = ::write(fd, bytes, count);
  return written >= 0 ? static_cast<long>(written) : LastFailure();
}

int PosixRecoveryCalls::Sync(int fd) {
  return ::fsync(fd) == 0 ? 0 : LastFailure();
}

int PosixRecoveryCalls::Close(int fd) {
  return ::close(fd) == 0 ? 0 : LastFailure();
}

int PosixRecoveryCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : LastFailure();
  // The kernel tests and renames in one step, so a file created by another process in between is
  // not overwritten.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean that the flag or the call is unsupported; others, such as EEXIST,
  // are the real answer and must not reach the fallback.
  if (errno != EINVAL && errno != ENOSYS) return LastFailure();
  // A file system without the no-replace rename: a hard link never replaces.
  if (::link(from.c_str(), to.c_str()) != 0) return LastFailure();
  ::unlink(from.c_str());
  return 0;
}

int PosixRecoveryCalls::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : LastFailure();
}

int PosixRecoveryCalls::SyncDirectory(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastFailure();
  const int result = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // EINVAL: a file system whose directories have nothing to synchronise.
  return result == 0 || result == EINVAL ? 0 : PosixFailure(result);
}

int PosixRecoveryCalls::ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) {
  files.clear();
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) return LastFailure();
  while (const dirent* entry = ::readdir(directory)) {
    // Some file systems do not fill in d_type, so an unknown type is settled by the fstatat below.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    struct stat status {};
    // Not following links keeps a link to a plain file out of the list; an entry removed since
    // readdir fails here and is skipped.
    if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(status.st_mode)) {
      files.push_back(DirectoryEntry{entry->d_name, status.st_mtime});
    }
  }
  ::closedir(directory);
  return 0;
}

int PosixRecoveryCalls::ReadFile(const std::string& path, size_t limit, std::string& contents) {
  contents.clear();
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a pipe; the type check
  // below then refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return LastFailure();
  struct stat status {};
  int result = 0;
  if (::fstat(fd, &status) != 0) {
    result = LastFailure();
  } else if (!S_ISREG(status.st_mode)) {
    result = PosixFailure(EINVAL);
  } else if (static_cast<unsigned long long>(status.st_size) > limit) {
    result = PosixFailure(EFBIG);
  }
  char chunk[4096];
  while (result == 0) {
    const ssize_t got = RetryOnEintr([&] { return ::read(fd, chunk, sizeof chunk); });
    if (got < 0) result = LastFailure();
    if (got <= 0) break;
    contents.append(chunk, static_cast<size_t>(got));
    // The size was checked before reading, but another process may be appending; this check bounds
    // the memory used to the limit plus one chunk.
    if (contents.size() > limit) result = PosixFailure(EFBIG);  // grown since
  }
  ::close(fd);
  // A failure leaves no partial contents. The result was coded before close, so a changed errno
  // does no harm.
  if (result < 0) contents.clear();
  return result;
}

bool PosixRecoveryCalls::ProcessIsRunning(long process) {
  // The upper bound also keeps the cast to pid_t from changing the number.
  if (process <= 0 || process > INT_MAX) return false;  // 0 and -1 name groups, not a process
  // EPERM: there, but another user's.
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

long PosixRecoveryCalls::ThisProcess() const { return static_cast<long>(::getpid()); }

}  // namespace vrz
