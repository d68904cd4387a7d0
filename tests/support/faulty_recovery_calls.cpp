/*
 * Wraps the recovery store's disk calls so that a test can make them fail by number or by path.
 * Apart from Write, each operation adds its journal entry first, so a call that is about to fail
 * still shows in the order. Record then logs the call and looks for a fault, and without one the
 * real call is made. Descriptors are traced back to their paths through openPaths_, filled by
 * CreateExclusive and emptied by Close.
 */
#include "support/faulty_recovery_calls.h"

#include <algorithm>

#include "devices/posix_failures.h"

namespace vrz {
namespace {

// What a call that the fault hits returns: 0 for a write that puts no byte
// down.
int Result(const auto& fault) { return fault.error == 0 ? 0 : PosixFailure(fault.error); }

}  // namespace

int FaultyRecoveryCalls::Count(Call call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

const FaultyRecoveryCalls::Fault* FaultyRecoveryCalls::Record(Call call, const std::string& path) {
  calls.push_back(call);
  const int nth = Count(call);
  for (const Fault& fault : faults_) {
    // A fault with a path hits each call of its kind on that path, whatever its number. One
    // without a path goes by number: nth 2 hits the second call alone, or the second and all later
    // ones with `onward`. The first match in faults_ wins.
    if (!fault.path.empty()) {
      if (fault.call == call && fault.path == path) return &fault;
    } else if (fault.call == call && (fault.nth == nth || (fault.onward && nth > fault.nth))) {
      return &fault;
    }
  }
  return nullptr;
}

void FaultyRecoveryCalls::Journal(const std::string& entry) {
  if (journal_ != nullptr) journal_->Add(entry);
}

std::string FaultyRecoveryCalls::PathOf(int fd) const {
  const auto open = openPaths_.find(fd);
  // A descriptor that was not created here, or is already closed, appears as "fd 7" for number 7.
  return open != openPaths_.end() ? open->second : "fd " + std::to_string(fd);
}

int FaultyRecoveryCalls::MakeDirectory(const std::string& path) {
  Journal("mkdir " + path);
  if (const Fault* fault = Record(Call::kMakeDirectory, path)) return Result(*fault);
  return real_.MakeDirectory(path);
}

int FaultyRecoveryCalls::CheckDirectory(const std::string& path) {
  Journal("check directory " + path);
  if (const Fault* fault = Record(Call::kCheckDirectory, path)) return Result(*fault);
  return real_.CheckDirectory(path);
}

int FaultyRecoveryCalls::CreateExclusive(const std::string& path) {
  Journal("create " + path);
  if (const Fault* fault = Record(Call::kCreate, path)) return Result(*fault);
  const int fd = real_.CreateExclusive(path);
  // A failed create returns a negative value, which must not become a key.
  if (fd >= 0) openPaths_[fd] = path;
  return fd;
}

long FaultyRecoveryCalls::Write(int fd, const char* bytes, size_t count) {
  // Writes get no journal entry but are still logged in `calls`, so they can be counted.
  if (const Fault* fault = Record(Call::kWrite)) return Result(*fault);
  return real_.Write(fd, bytes, count);
}

int FaultyRecoveryCalls::Sync(int fd) {
  Journal("sync " + PathOf(fd));
  // Sync receives just a descriptor; PathOf is what lets a fault chosen by path reach it.
  if (const Fault* fault = Record(Call::kSync, PathOf(fd))) return Result(*fault);
  return real_.Sync(fd);
}

int FaultyRecoveryCalls::Close(int fd) {
  // The path is copied before the erase because Record still needs it afterwards.
  const std::string path = PathOf(fd);
  Journal("close " + path);
  openPaths_.erase(fd);
  const Fault* fault = Record(Call::kClose, path);
  // The descriptor is released even when the fault decides the result.
  const int result = real_.Close(fd);
  return fault ? Result(*fault) : result;
}

int FaultyRecoveryCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  Journal("rename " + from + " -> " + to);
  // A fault by path is matched against the source name, not the target.
  if (const Fault* fault = Record(Call::kRename, from)) return Result(*fault);
  return real_.Rename(from, to, replace);
}

int FaultyRecoveryCalls::Remove(const std::string& path) {
  Journal("remove " + path);
  if (const Fault* fault = Record(Call::kRemove, path)) return Result(*fault);
  return real_.Remove(path);
}

int FaultyRecoveryCalls::SyncDirectory(const std::string& path) {
  Journal("sync directory " + path);
  if (const Fault* fault = Record(Call::kSyncDirectory, path)) return Result(*fault);
  return real_.SyncDirectory(path);
}

int FaultyRecoveryCalls::ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) {
  Journal("list " + path);
  if (const Fault* fault = Record(Call::kListFiles, path)) return Result(*fault);
  return real_.ListFiles(path, files);
}

int FaultyRecoveryCalls::ReadFile(const std::string& path, size_t limit, std::string& contents) {
  Journal("read " + path);
  if (const Fault* fault = Record(Call::kReadFile, path)) {
    // The buffer is emptied so that a caller cannot take text from an earlier read for this file's
    // contents.
    contents.clear();
    return Result(*fault);
  }
  return real_.ReadFile(path, limit, contents);
}

}  // namespace vrz
