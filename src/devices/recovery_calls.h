#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "pc/host_failure.h"

namespace vrz {

// A plain file in a directory.
struct DirectoryEntry {
  std::string name;
  std::time_t modified = 0;  // seconds since the epoch
};

// The system calls the recovery store makes in the state directory, behind a
// seam so that tests can make them fail (a full disk, a device error, a
// read-only file system) where the real condition is hard to make. Each
// returns 0 (or a count, or a descriptor) on success and FailedWith(what
// went wrong) on failure (pc/host_failure.h); kInterrupted is handed back as
// it comes: the store makes its calls through RetryingRecoveryCalls.
class RecoveryCalls {
 public:
  virtual ~RecoveryCalls() = default;

  // Makes a directory only the user may enter: kExists when something of
  // that name is already there.
  virtual int MakeDirectory(const std::string& path) = 0;
  // Whether `path` is a directory (0) or not (kNotADirectory), following links.
  virtual int CheckDirectory(const std::string& path) = 0;
  // Creates a new file for writing, never one that exists (kExists).
  virtual int CreateExclusive(const std::string& path) = 0;
  virtual long Write(int fd, const char* bytes, size_t count) = 0;
  virtual int Sync(int fd) = 0;
  // Releases the descriptor, even when it reports a failure.
  virtual int Close(int fd) = 0;
  // Puts `from` in place of `to` in one step: replacing it, or with kExists
  // when `to` exists and `replace` is false.
  virtual int Rename(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int Remove(const std::string& path) = 0;
  // Makes the directory's entries (a rename, a removal) durable.
  virtual int SyncDirectory(const std::string& path) = 0;
  // The plain files in a directory (no links, no folders).
  virtual int ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) = 0;
  // The whole of a plain file: kFileTooLarge when it holds more than `limit` bytes.
  virtual int ReadFile(const std::string& path, size_t limit, std::string& contents) = 0;
  // Whether a process of that number is running now.
  virtual bool ProcessIsRunning(long process) = 0;
  // This process's number, which names its temporary files.
  virtual long ThisProcess() const = 0;
  // A path of the store ("/" between its names) as the user reads it in a
  // message: spelt as the system spells its paths.
  virtual std::string ShownPath(const std::string& path) const { return path; }
};

// The calls of another RecoveryCalls, each made again for as long as a
// signal interrupts it: the one retry of the recovery seam. Close is made
// once (the descriptor is released by the first attempt).
class RetryingRecoveryCalls final : public RecoveryCalls {
 public:
  explicit RetryingRecoveryCalls(RecoveryCalls& calls) : calls_(calls) {}

  int MakeDirectory(const std::string& path) override {
    return RetryOnInterrupt([&] { return calls_.MakeDirectory(path); });
  }
  int CheckDirectory(const std::string& path) override {
    return RetryOnInterrupt([&] { return calls_.CheckDirectory(path); });
  }
  int CreateExclusive(const std::string& path) override {
    return RetryOnInterrupt([&] { return calls_.CreateExclusive(path); });
  }
  long Write(int fd, const char* bytes, size_t count) override {
    return RetryOnInterrupt([&] { return calls_.Write(fd, bytes, count); });
  }
  int Sync(int fd) override {
    return RetryOnInterrupt([&] { return calls_.Sync(fd); });
  }
  int Close(int fd) override { return calls_.Close(fd); }
  int Rename(const std::string& from, const std::string& to, bool replace) override {
    return RetryOnInterrupt([&] { return calls_.Rename(from, to, replace); });
  }
  int Remove(const std::string& path) override {
    return RetryOnInterrupt([&] { return calls_.Remove(path); });
  }
  int SyncDirectory(const std::string& path) override {
    return RetryOnInterrupt([&] { return calls_.SyncDirectory(path); });
  }
  int ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) override {
    return RetryOnInterrupt([&] { return calls_.ListFiles(path, files); });
  }
  int ReadFile(const std::string& path, size_t limit, std::string& contents) override {
    return RetryOnInterrupt([&] { return calls_.ReadFile(path, limit, contents); });
  }
  bool ProcessIsRunning(long process) override { return calls_.ProcessIsRunning(process); }
  long ThisProcess() const override { return calls_.ThisProcess(); }
  std::string ShownPath(const std::string& path) const override { return calls_.ShownPath(path); }

 private:
  RecoveryCalls& calls_;
};

}  // namespace vrz
