#include "support/faulty_recovery_calls.h"

#include <algorithm>

namespace vrz {

int FaultyRecoveryCalls::Count(Call call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

const FaultyRecoveryCalls::Fault* FaultyRecoveryCalls::Record(Call call) {
  calls.push_back(call);
  const int nth = Count(call);
  for (const Fault& fault : faults_) {
    if (fault.call == call && (fault.nth == nth || (fault.onward && nth > fault.nth))) {
      return &fault;
    }
  }
  return nullptr;
}

int FaultyRecoveryCalls::MakeDirectory(const std::string& path, mode_t mode) {
  if (const Fault* fault = Record(Call::kMakeDirectory)) return -fault->error;
  return real_.MakeDirectory(path, mode);
}

int FaultyRecoveryCalls::CheckDirectory(const std::string& path) {
  if (const Fault* fault = Record(Call::kCheckDirectory)) return -fault->error;
  return real_.CheckDirectory(path);
}

int FaultyRecoveryCalls::CreateExclusive(const std::string& path) {
  if (const Fault* fault = Record(Call::kCreate)) return -fault->error;
  return real_.CreateExclusive(path);
}

long FaultyRecoveryCalls::Write(int fd, const char* bytes, size_t count) {
  if (const Fault* fault = Record(Call::kWrite)) return -fault->error;
  return real_.Write(fd, bytes, count);
}

int FaultyRecoveryCalls::Sync(int fd) {
  if (const Fault* fault = Record(Call::kSync)) return -fault->error;
  return real_.Sync(fd);
}

int FaultyRecoveryCalls::Close(int fd) {
  const Fault* fault = Record(Call::kClose);
  const int result = real_.Close(fd);
  return fault ? -fault->error : result;
}

int FaultyRecoveryCalls::Rename(const std::string& from, const std::string& to, bool replace) {
  if (const Fault* fault = Record(Call::kRename)) return -fault->error;
  return real_.Rename(from, to, replace);
}

int FaultyRecoveryCalls::Remove(const std::string& path) {
  if (const Fault* fault = Record(Call::kRemove)) return -fault->error;
  return real_.Remove(path);
}

int FaultyRecoveryCalls::SyncDirectory(const std::string& path) {
  if (const Fault* fault = Record(Call::kSyncDirectory)) return -fault->error;
  return real_.SyncDirectory(path);
}

int FaultyRecoveryCalls::ListFiles(const std::string& path, std::vector<DirectoryEntry>& files) {
  if (const Fault* fault = Record(Call::kListFiles)) return -fault->error;
  return real_.ListFiles(path, files);
}

}  // namespace vrz
