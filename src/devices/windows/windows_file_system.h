#pragma once

#include <string>

#include "pc/file_system.h"

namespace vrz {

// The drives as Windows has them: "A:ESSAI.RRR" is the file ESSAI.RRR in the
// current folder of drive A:, whatever stands behind the letter (a USB
// stick, a network share). Only a plain name reaches Windows (no "\", "/" or
// ":", not "." or "..", not empty); a drive character that is not a letter
// is a drive that does not exist. Handles are handed out as descriptors
// (see devices/windows/wait_handle.h); Windows errors become errno values through
// ErrnoForWindowsError.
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
  // The full path, in UTF-8.
  std::string HostPath(const std::string& drivePath) override;
};

// Whether a drive path is a letter, ":" and a plain file name.
bool IsPlainDrivePath(const std::string& drivePath);

}  // namespace vrz
