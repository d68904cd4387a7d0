#pragma once

#include <string>

#include "devices/drives.h"
#include "devices/posix_file_system.h"
#include "main/settings.h"
#include "pc/file_system.h"

namespace vrz::testing {

// The drives the environment gives now (VRZ_DRIVE_x, VRZ_MEDIA_ROOT, USER),
// as the composition root reads them at the start: the tests set those
// variables as a user would, and may change them between two calls.
inline DriveSettings DrivesFromEnvironment() { return SettingsFromEnvironment().drives; }

// The POSIX file system on the drives the environment gives at each call.
class EnvironmentFileSystem final : public FileSystem {
 public:
  int Create(const std::string& drivePath) override { return Now().Create(drivePath); }
  long Write(int fd, const char* bytes, size_t count) override {
    return Now().Write(fd, bytes, count);
  }
  int Sync(int fd) override { return Now().Sync(fd); }
  int Close(int fd) override { return Now().Close(fd); }
  int SyncFolder(const std::string& drivePath) override { return Now().SyncFolder(drivePath); }
  std::string HostPath(const std::string& drivePath) override {
    return Now().HostPath(drivePath);
  }

 private:
  static PosixFileSystem Now() { return PosixFileSystem(DrivesFromEnvironment()); }
};

}  // namespace vrz::testing
