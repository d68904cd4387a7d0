/*
 * Makes the file layer's create, write, sync and close calls through POSIX, handing a failure back
 * as a negated errno. A second implementation logs each call and passes it on to a real file
 * system, unless a planned fault matches it.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vrz {

// Takes the positive errno, so a result from the calls below is negated first: -ENOSPC from Write
// goes in as ENOSPC and gives kDiskWriteError. Unlisted values give kGeneralFailure.
int FailureCodeForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case ESTALE:
      return kDriveNotReady;
    default:
      return kGeneralFailure;
  }
}

int PosixFileSystem::Create(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  return fd >= 0 ? fd : -errno;
}

long PosixFileSystem::Write(int fd, const char* bytes, size_t count) {
  // May write fewer bytes than asked; the caller goes on from the count returned.
  const ssize_t written = ::write(fd, bytes, count);
  return written >= 0 ? static_cast<long>(written) : -errno;
}

int PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : -errno; }

int PosixFileSystem::Close(int fd) { return ::close(fd) == 0 ? 0 : -errno; }

void FaultyFileSystem::Fail(Call call, int nth, int error) {
  faults_.push_back(Fault{call, nth, error});
}

int FaultyFileSystem::Count(Call call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

// Logs before counting, so nth starts at 1. After Fail(kWrite, 2, ENOSPC) the first write passes,
// the second returns -ENOSPC and the third passes again.
const FaultyFileSystem::Fault* FaultyFileSystem::Record(Call call) {
  calls.push_back(call);
  const int nth = Count(call);
  for (const Fault& fault : faults_) {
    if (fault.call == call && fault.nth == nth) return &fault;
  }
  return nullptr;
}

int FaultyFileSystem::Create(const std::string& path) {
  if (const Fault* fault = Record(Call::kCreate)) return -fault->error;
  return real_.Create(path);
}

long FaultyFileSystem::Write(int fd, const char* bytes, size_t count) {
  if (const Fault* fault = Record(Call::kWrite)) return -fault->error;
  // A limit of 0 means none; with 10, a write of 25 bytes passes on 10.
  if (writeLimit_ != 0) count = std::min(count, writeLimit_);
  return real_.Write(fd, bytes, count);
}

int FaultyFileSystem::Sync(int fd) {
  if (const Fault* fault = Record(Call::kSync)) return -fault->error;
  return real_.Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  const Fault* fault = Record(Call::kClose);
  // The real close runs even when a fault is planned, so the descriptor is not leaked.
  const int result = real_.Close(fd);
  return fault ? -fault->error : result;
}

}  // namespace vrz
