#include "devices/posix_failures.h"

#include <cerrno>

namespace vrz {

HostFailure HostFailureForErrno(int error) {
  switch (error) {
    case ENOENT:
      return HostFailure::kNotFound;
    case ENOTDIR:
      return HostFailure::kNotADirectory;
    case EISDIR:
      return HostFailure::kIsADirectory;
    case ENAMETOOLONG:
      return HostFailure::kNameTooLong;
    case ELOOP:
      return HostFailure::kLinkLoop;
    case EMFILE:
    case ENFILE:
      return HostFailure::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return HostFailure::kAccessDenied;
    case EBUSY:
    case EAGAIN:  // EWOULDBLOCK too: a lock another program holds
      return HostFailure::kBusy;
    case ENOMEM:
      return HostFailure::kNoMemory;
    case ENOSPC:
      return HostFailure::kNoSpace;
#ifdef EDQUOT  // not every system has quotas, removable media or NFS
    case EDQUOT:
      return HostFailure::kQuotaExceeded;
#endif
    case EFBIG:
      return HostFailure::kFileTooLarge;
    case EROFS:
      return HostFailure::kReadOnly;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
#ifdef ESTALE
    case ESTALE:
#endif
    case ENXIO:
    case ENODEV:
      return HostFailure::kNoDevice;
    case EIO:
      return HostFailure::kIoError;
    case EEXIST:
      return HostFailure::kExists;
    case EBADF:
      return HostFailure::kBadDescriptor;
    case ENOTTY:
    case EINVAL:
      return HostFailure::kUnsupported;
    case EINTR:
      return HostFailure::kInterrupted;
    default:
      return HostFailure::kOther;
  }
}

}  // namespace vrz
