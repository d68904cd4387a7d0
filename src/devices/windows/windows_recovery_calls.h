#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "devices/recovery_calls.h"

namespace vrz {

// The recovery store's calls through the Windows API; paths in UTF-8 ("/"
// and "\" both separate folders), descriptors as in WindowsFileSystem.
// Windows makes a rename durable with the file itself: the directory sync
// has nothing to do.
class WindowsRecoveryCalls final : public RecoveryCalls {
 public:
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
  bool ProcessIsRunning(long process) override;
  long ThisProcess() const override;
  // With "\" as Windows writes its paths (C:\Users\...\vrz\vrz-....RRR).
  std::string ShownPath(const std::string& path) const override;
};

// Where the titration under way is kept: %LOCALAPPDATA%\vrz, written with
// "/" as the store joins its names, from the value of LOCALAPPDATA (UTF-8);
// empty when the variable is unset or empty.
std::string WindowsStateDirectory(std::string_view localAppData);

}  // namespace vrz
