#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/call_journal.h"

#ifdef _WIN32
#include "devices/windows/windows_file_system.h"
#else
#include "support/environment_drives.h"
#endif

namespace vrz {

// The real system calls with faults on demand: the Nth call of a kind fails
// with a chosen failure instead of reaching the disk, and writes can be made
// short. Every call is logged in order, and, in a journal shared with other
// seams when one is given, every call but the writes with its drive path.
class FaultyFileSystem final : public FileSystem {
 public:
  enum class Call { kCreate, kWrite, kSync, kClose, kSyncFolder };

  FaultyFileSystem() = default;
  explicit FaultyFileSystem(CallJournal& journal) : journal_(&journal) {}

  // The nth call (counting from 1) of that kind fails with `failure`. For a
  // write, kNone means it puts no byte down and returns 0. A failed close
  // still releases the descriptor.
  void Fail(Call call, int nth, HostFailure failure);
  // Every write puts at most this many bytes down (0: no limit).
  void LimitWrites(size_t maxBytes) { writeLimit_ = maxBytes; }

  int Count(Call call) const;
  std::vector<Call> calls;

  int Create(const std::string& drivePath) override;
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int SyncFolder(const std::string& drivePath) override;
  // Not a call of the log: it changes nothing on the disk.
  std::string HostPath(const std::string& drivePath) override { return real_.HostPath(drivePath); }

 private:
  struct Fault {
    Call call;
    int nth;
    HostFailure failure;
  };
  // What a call that the fault hits returns.
  static int Result(const Fault& fault);
  // Logs the call; returns the fault that hits it, if any.
  const Fault* Record(Call call);
  void Journal(const char* what, const std::string& drivePath);
  void Journal(const char* what, int fd);

#ifdef _WIN32
  WindowsFileSystem real_;
#else
  testing::EnvironmentFileSystem real_;  // the drives the tests set
#endif
  std::vector<Fault> faults_;
  size_t writeLimit_ = 0;
  CallJournal* journal_ = nullptr;
  std::map<int, std::string> openPaths_;  // descriptor -> drive path
};

}  // namespace vrz
