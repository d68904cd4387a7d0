#pragma once

#include <string>
#include <vector>

#include "devices/recovery_calls.h"

namespace vrz {

// The recovery store's real system calls with faults on demand: the Nth call
// of a kind, or every one from the Nth on, fails with a chosen errno instead
// of reaching the disk. Every call is logged in order.
class FaultyRecoveryCalls final : public RecoveryCalls {
 public:
  enum class Call {
    kMakeDirectory,
    kCheckDirectory,
    kCreate,
    kWrite,
    kSync,
    kClose,
    kRename,
    kRemove,
    kSyncDirectory,
    kListFiles,
  };

  // The nth call (counting from 1) of that kind fails with `error`. For a
  // write, error 0 means it puts no byte down and returns 0. A failed close
  // still releases the descriptor.
  void Fail(Call call, int nth, int error) { faults_.push_back({call, nth, error, false}); }
  // The same, for the nth call and every one after it.
  void FailFrom(Call call, int nth, int error) { faults_.push_back({call, nth, error, true}); }
  void Heal() { faults_.clear(); }

  int Count(Call call) const;
  std::vector<Call> calls;

  int MakeDirectory(const std::string& path, mode_t mode) override;
  int CheckDirectory(const std::string& path) override;
  int CreateExclusive(const std::string& path) override;
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Remove(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) override;

 private:
  struct Fault {
    Call call;
    int nth;
    int error;
    bool onward;
  };
  // Logs the call; returns the fault that hits it, if any.
  const Fault* Record(Call call);

  PosixRecoveryCalls real_;
  std::vector<Fault> faults_;
};

}  // namespace vrz
