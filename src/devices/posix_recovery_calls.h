/*
 * Declares the POSIX implementation of the recovery calls, which has no data members, so one
 * object can serve several files at once, told apart by the descriptors the caller holds.
 */
#pragma once

#include <string>
#include <vector>

#include "devices/recovery_calls.h"

namespace vrz {

// The recovery store's calls on a POSIX system: mkdir, open, fsync, rename...
class PosixRecoveryCalls final : public RecoveryCalls {
 public:
  int MakeDirectory(const std::string& path) override;
  int CheckDirectory(const std::string& path) override;
  int CreateExclusive(const std::string& path) override;
  // Returns the count written, possibly less than `count`, or a negative failure.
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Remove(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) override;
  // On failure `contents` is left empty.
  int ReadFile(const std::string& path, size_t limit, std::string& contents) override;
  bool ProcessIsRunning(long process) override;
  long ThisProcess() const override;
};

}  // namespace vrz
