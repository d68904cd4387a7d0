#pragma once

#include <map>
#include <string>

#include "pc/file_system.h"

namespace vrz {

// The files on the drives of a Windows PC: a drive path becomes a Windows
// path as devices/windows/windows_drives.h says (C: the current folder, A:
// and B: the USB sticks when Windows has no such letter, any other letter
// Windows's own). Only a plain name reaches Windows (no "\", "/" or ":", not
// "." or "..", not empty); a drive character that is not a letter is a
// drive that does not exist. Handles are handed out as descriptors
// (see devices/windows/wait_handle.h); Windows errors become what went wrong through
// HostFailureForWindowsError.
class WindowsFileSystem final : public FileSystem {
 public:
  int Create(const std::string& drivePath) override;
  long Write(int fd, const char* bytes, size_t count) override;
  // FlushFileBuffers: the data on the stick before "sauvegardés" shows.
  int Sync(int fd) override;
  int Close(int fd) override;
  // Nothing more than the file's FlushFileBuffers: Windows documents that
  // flush for files, and for a whole volume only with administrative rights;
  // a folder has none a pupil's session can make. The file's flush writes
  // its own directory entry on FAT, and sticks are written through by
  // default (quick removal).
  int SyncFolder(const std::string& drivePath) override;
  // The full path, in UTF-8: where the last Create of that drive path
  // went (a stick pulled since does not move it).
  std::string HostPath(const std::string& drivePath) override;

 private:
  static int CreateAt(const std::u16string& path);

  std::map<std::string, std::u16string> created_;
};

}  // namespace vrz
