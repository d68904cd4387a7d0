/*
 * Translates errno values into the program's own failure kinds by scanning a constant table, so
 * that callers can act on a kind without knowing the system's numbers.
 */
#include "devices/posix_failures.h"

#include <cerrno>

namespace vrz {

HostFailure HostFailureForErrno(int error) {
  struct Entry {
    int error;
    HostFailure failure;
  };
  // Several errors may share one kind, as EACCES, EPERM and ETXTBSY do, so the kind alone does not
  // give the errno back; PosixFailure passes the number along with it. A name that some systems
  // lack needs its own #ifdef, or the table does not compile there.
  static constexpr Entry kTable[] = {
      {ENOENT, HostFailure::kNotFound},
      {ENOTDIR, HostFailure::kNotADirectory},
      {EISDIR, HostFailure::kIsADirectory},
      {ENAMETOOLONG, HostFailure::kNameTooLong},
      {ELOOP, HostFailure::kLinkLoop},
      {EMFILE, HostFailure::kTooManyOpenFiles},
      {ENFILE, HostFailure::kTooManyOpenFiles},
      {EACCES, HostFailure::kAccessDenied},
      {EPERM, HostFailure::kAccessDenied},
      {ETXTBSY, HostFailure::kAccessDenied},
      {EBUSY, HostFailure::kBusy},
      {EAGAIN, HostFailure::kBusy},  // EWOULDBLOCK too: a lock another program holds
      {ENOMEM, HostFailure::kNoMemory},
      {ENOSPC, HostFailure::kNoSpace},
#ifdef EDQUOT  // not every system has quotas, removable media or NFS
      {EDQUOT, HostFailure::kQuotaExceeded},
#endif
      {EFBIG, HostFailure::kFileTooLarge},
      {EROFS, HostFailure::kReadOnly},
#ifdef ENOMEDIUM
      {ENOMEDIUM, HostFailure::kNoDevice},
#endif
#ifdef ESTALE
      {ESTALE, HostFailure::kNoDevice},
#endif
      {ENXIO, HostFailure::kNoDevice},
      {ENODEV, HostFailure::kNoDevice},
      {ENETDOWN, HostFailure::kNetworkDown},
      {ENETUNREACH, HostFailure::kNetworkDown},
      {EHOSTDOWN, HostFailure::kNetworkDown},
      {EHOSTUNREACH, HostFailure::kNetworkDown},
      {EIO, HostFailure::kIoError},
      {EEXIST, HostFailure::kExists},
      {EBADF, HostFailure::kBadDescriptor},
      {ENOTTY, HostFailure::kUnsupported},
      {EINVAL, HostFailure::kUnsupported},
      {EINTR, HostFailure::kInterrupted},
  };
  // The first match wins, so the order of rows matters only if two names have the same number.
  for (const Entry& entry : kTable) {
    if (entry.error == error) return entry.failure;
  }
  // Reached for 0 as well: the table has no row for success.
  return HostFailure::kOther;
}

}  // namespace vrz
