/*
 * Sorts Windows error codes into the program's HostFailure kinds by a scan of one constant table.
 * It works on the code it is given and never calls GetLastError itself, so a caller must fetch the
 * code before another API call replaces it. WindowsFailure, in the header, passes both the kind
 * found here and the raw code on to FailedWith.
 */
#include "devices/windows/windows_errors.h"

#include <windows.h>

namespace vrz {

HostFailure HostFailureForWindowsError(uint32_t windowsError) {
  struct Entry {
    DWORD windows;
    HostFailure failure;
  };
  // Several codes may share a failure, but each code has one row, so the order of the rows does
  // not change any answer. Both codes for a full disk, for instance, give kNoSpace.
  static constexpr Entry kTable[] = {
      {ERROR_FILE_NOT_FOUND, HostFailure::kNotFound},
      {ERROR_PATH_NOT_FOUND, HostFailure::kNotFound},
      {ERROR_INVALID_DRIVE, HostFailure::kNotFound},
      {ERROR_DIRECTORY, HostFailure::kNotFound},
      {ERROR_INVALID_NAME, HostFailure::kBadName},
      {ERROR_BAD_PATHNAME, HostFailure::kBadName},
      {ERROR_FILENAME_EXCED_RANGE, HostFailure::kNameTooLong},
      {ERROR_TOO_MANY_OPEN_FILES, HostFailure::kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, HostFailure::kAccessDenied},
      {ERROR_CURRENT_DIRECTORY, HostFailure::kAccessDenied},
      {ERROR_SHARING_VIOLATION, HostFailure::kBusy},
      {ERROR_LOCK_VIOLATION, HostFailure::kBusy},
      {ERROR_BUSY, HostFailure::kBusy},
      {ERROR_NOT_ENOUGH_MEMORY, HostFailure::kNoMemory},
      {ERROR_OUTOFMEMORY, HostFailure::kNoMemory},
      {ERROR_NOT_ENOUGH_QUOTA, HostFailure::kNoMemory},
      {ERROR_DISK_FULL, HostFailure::kNoSpace},
      {ERROR_HANDLE_DISK_FULL, HostFailure::kNoSpace},
      {ERROR_FILE_TOO_LARGE, HostFailure::kFileTooLarge},
      {ERROR_WRITE_PROTECT, HostFailure::kReadOnly},
      {ERROR_NOT_READY, HostFailure::kNoDevice},
      {ERROR_NO_MEDIA_IN_DRIVE, HostFailure::kNoDevice},
      {ERROR_MEDIA_CHANGED, HostFailure::kNoDevice},
      {ERROR_DEV_NOT_EXIST, HostFailure::kNoDevice},
      {ERROR_DEVICE_NOT_CONNECTED, HostFailure::kNoDevice},
      {ERROR_DEVICE_REMOVED, HostFailure::kNoDevice},
      {ERROR_BAD_COMMAND, HostFailure::kDeviceFailed},
      {ERROR_GEN_FAILURE, HostFailure::kDeviceFailed},
      {ERROR_OPERATION_ABORTED, HostFailure::kDeviceFailed},
      {ERROR_BAD_NETPATH, HostFailure::kNetworkDown},
      {ERROR_BAD_NET_NAME, HostFailure::kNetworkDown},
      {ERROR_NETWORK_UNREACHABLE, HostFailure::kNetworkDown},
      {ERROR_HOST_UNREACHABLE, HostFailure::kNetworkDown},
      {ERROR_NETNAME_DELETED, HostFailure::kNetworkDown},
      {ERROR_UNEXP_NET_ERR, HostFailure::kNetworkDown},
      {ERROR_NO_NET_OR_BAD_PATH, HostFailure::kNetworkDown},
      {ERROR_NOT_CONNECTED, HostFailure::kNetworkDown},
      {ERROR_CONNECTION_UNAVAIL, HostFailure::kNetworkDown},
      {ERROR_CRC, HostFailure::kIoError},
      {ERROR_READ_FAULT, HostFailure::kIoError},
      {ERROR_WRITE_FAULT, HostFailure::kIoError},
      {ERROR_IO_DEVICE, HostFailure::kIoError},
      {ERROR_ALREADY_EXISTS, HostFailure::kExists},
      {ERROR_FILE_EXISTS, HostFailure::kExists},
      {ERROR_INVALID_HANDLE, HostFailure::kBadDescriptor},
      {ERROR_INVALID_FUNCTION, HostFailure::kUnsupported},
      {ERROR_NOT_SUPPORTED, HostFailure::kUnsupported},
      {ERROR_INVALID_PARAMETER, HostFailure::kUnsupported},
  };
  for (const Entry& entry : kTable) {
    // The first match wins: a second row for the same code would never be reached.
    // ERROR_SHARING_VIOLATION (32) stops the scan at its row and gives kBusy.
    if (entry.windows == windowsError) return entry.failure;
  }
  // ERROR_SUCCESS (0) has no row either and ends here as kOther, so the function is meant for a
  // call that has already failed.
  return HostFailure::kOther;
}

}  // namespace vrz
