#pragma once

#include <string>
#include <utility>

#include "devices/drives.h"
#include "pc/file_system.h"

namespace vrz {

// The drives of this machine (see devices/drives.h), as `drives` sets them,
// through the real system calls. An existing file without any write
// permission is read-only: its creation fails with EACCES whoever runs the
// program, root included.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(DriveSettings drives = {}) : drives_(std::move(drives)) {}

  int Create(const std::string& drivePath) override;
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  // fsync on the folder that holds the file (a FAT stick forgets a new
  // file's name at a power cut until its folder is written).
  int SyncFolder(const std::string& drivePath) override;
  std::string HostPath(const std::string& drivePath) override;

 private:
  DriveSettings drives_;
};

}  // namespace vrz
