#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "devices/posix_recovery_calls.h"
#include "support/call_journal.h"

namespace vrz {

// The recovery store's real system calls with faults on demand: the Nth call
// of a kind, or every one from the Nth on, fails with a chosen errno instead
// of reaching the disk. Every call is logged in order, and, in a journal
// shared with other seams when one is given, every call but the writes with
// its path. Which processes run is the test's to say (`running`), so that a
// process number in a file name means the same on every machine.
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
    kReadFile,
  };

  FaultyRecoveryCalls() = default;
  explicit FaultyRecoveryCalls(CallJournal& journal) : journal_(&journal) {}

  // The nth call (counting from 1) of that kind fails with the errno
  // `error` (EINTR: interrupted, made again by the store). For a
  // write, error 0 means it puts no byte down and returns 0. A failed close
  // still releases the descriptor.
  void Fail(Call call, int nth, int error) { faults_.push_back({call, nth, error, false, {}}); }
  // The same, for the nth call and every one after it.
  void FailFrom(Call call, int nth, int error) { faults_.push_back({call, nth, error, true, {}}); }
  // Every call of that kind on that path fails, until healed.
  void FailOn(Call call, std::string path, int error) {
    faults_.push_back({call, 1, error, true, std::move(path)});
  }
  void Heal() { faults_.clear(); }

  int Count(Call call) const;
  std::vector<Call> calls;
  // The processes ProcessIsRunning says are running.
  std::set<long> running;

  int MakeDirectory(const std::string& path) override;
  int CheckDirectory(const std::string& path) override;
  int CreateExclusive(const std::string& path) override;
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to, bool replace) override;
  int Remove(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;
  int ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) override;
  int ReadFile(const std::string& path, size_t limit, std::string& contents) override;
  bool ProcessIsRunning(long process) override { return running.count(process) > 0; }
  long ThisProcess() const override { return real_.ThisProcess(); }

 private:
  struct Fault {
    Call call;
    int nth;
    int error;
    bool onward;
    std::string path;  // empty: any
  };
  // Logs the call; returns the fault that hits it, if any.
  const Fault* Record(Call call, const std::string& path = {});
  void Journal(const std::string& entry);
  std::string PathOf(int fd) const;

  PosixRecoveryCalls real_;
  std::vector<Fault> faults_;
  CallJournal* journal_ = nullptr;
  std::map<int, std::string> openPaths_;  // descriptor -> path
};

}  // namespace vrz
