#include "devices/windows/windows_errors.h"

#include <windows.h>

#include <cerrno>

namespace vrz {

int ErrnoForWindowsError(uint32_t windowsError) {
  struct Entry {
    DWORD windows;
    int error;
  };
  static constexpr Entry kTable[] = {
      {ERROR_FILE_NOT_FOUND, ENOENT},
      {ERROR_PATH_NOT_FOUND, ENOENT},
      {ERROR_INVALID_DRIVE, ENOENT},
      {ERROR_BAD_NETPATH, ENOENT},
      {ERROR_BAD_NET_NAME, ENOENT},
      {ERROR_INVALID_NAME, ENOENT},
      {ERROR_BAD_PATHNAME, ENOENT},
      {ERROR_DIRECTORY, ENOENT},
      {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
      {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
      {ERROR_ACCESS_DENIED, EACCES},
      {ERROR_SHARING_VIOLATION, EACCES},
      {ERROR_LOCK_VIOLATION, EACCES},
      {ERROR_CURRENT_DIRECTORY, EACCES},
      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
      {ERROR_OUTOFMEMORY, ENOMEM},
      {ERROR_NOT_ENOUGH_QUOTA, ENOMEM},
      {ERROR_DISK_FULL, ENOSPC},
      {ERROR_HANDLE_DISK_FULL, ENOSPC},
      {ERROR_FILE_TOO_LARGE, EFBIG},
      {ERROR_WRITE_PROTECT, EROFS},
      {ERROR_NOT_READY, ENXIO},
      {ERROR_NO_MEDIA_IN_DRIVE, ENXIO},
      {ERROR_MEDIA_CHANGED, ENXIO},
      {ERROR_DEV_NOT_EXIST, ENXIO},
      {ERROR_DEVICE_NOT_CONNECTED, ENXIO},
      {ERROR_DEVICE_REMOVED, ENXIO},
      {ERROR_INVALID_HANDLE, EBADF},
      {ERROR_ALREADY_EXISTS, EEXIST},
      {ERROR_FILE_EXISTS, EEXIST},
      {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
  };
  for (const Entry& entry : kTable) {
    if (entry.windows == windowsError) return entry.error;
  }
  return EIO;
}

}  // namespace vrz
