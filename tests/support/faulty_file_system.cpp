/*
 * Wraps the real file system so that chosen calls fail. Each operation here passes through Record,
 * which numbers it among the calls of its kind and returns the fault planned for that number; the
 * operation then returns the fault's result or goes on to the real call. openPaths_ ties a
 * descriptor to its path from Create to Close, so that the journal can name the file.
 */
#include "support/faulty_file_system.h"

#include <algorithm>

namespace vrz {

void FaultyFileSystem::Fail(Call call, int nth, HostFailure failure) {
  faults_.push_back(Fault{call, nth, failure});
}

int FaultyFileSystem::Result(const Fault& fault) {
  return fault.failure == HostFailure::kNone ? 0 : FailedWith(fault.failure);
}

int FaultyFileSystem::Count(Call call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

const FaultyFileSystem::Fault* FaultyFileSystem::Record(Call call) {
  // Logging before counting makes the first call number 1. Failed calls use up a number too.
  calls.push_back(call);
  const int nth = Count(call);
  for (const Fault& fault : faults_) {
    if (fault.call == call && fault.nth == nth) return &fault;
  }
  return nullptr;
}

void FaultyFileSystem::Journal(const char* what, const std::string& drivePath) {
  if (journal_ != nullptr) journal_->Add(std::string(what) + " " + drivePath);
}

void FaultyFileSystem::Journal(const char* what, int fd) {
  const auto open = openPaths_.find(fd);
  Journal(what, open != openPaths_.end() ? open->second : "fd " + std::to_string(fd));
}

int FaultyFileSystem::Create(const std::string& drivePath) {
  Journal("create", drivePath);
  if (const Fault* fault = Record(Call::kCreate)) return Result(*fault);
  const int fd = real_.Create(drivePath);
  if (fd >= 0) openPaths_[fd] = drivePath;
  return fd;
}

long FaultyFileSystem::Write(int fd, const char* bytes, size_t count) {
  if (const Fault* fault = Record(Call::kWrite)) return Result(*fault);
  // With a limit of 4, ten bytes need three calls: 4, 4 and 2.
  if (writeLimit_ != 0) count = std::min(count, writeLimit_);
  return real_.Write(fd, bytes, count);
}

int FaultyFileSystem::Sync(int fd) {
  Journal("sync", fd);
  if (const Fault* fault = Record(Call::kSync)) return Result(*fault);
  return real_.Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  // The journal looks the path up by descriptor, so this must come before the erase.
  Journal("close", fd);
  openPaths_.erase(fd);
  const Fault* fault = Record(Call::kClose);
  // The real close runs even under a fault, or the descriptor would leak.
  const int result = real_.Close(fd);
  return fault ? Result(*fault) : result;
}

int FaultyFileSystem::SyncFolder(const std::string& drivePath) {
  Journal("sync folder", drivePath);
  if (const Fault* fault = Record(Call::kSyncFolder)) return Result(*fault);
  return real_.SyncFolder(drivePath);
}

}  // namespace vrz
