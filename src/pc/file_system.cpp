#include "pc/file_system.h"

#include <cerrno>

namespace vrz {

int FailureCodeForErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return kAccessDenied;
    case ENOMEM:
      return kNotEnoughMemory;
    case ENOSPC:
#ifdef EDQUOT  // not every system has quotas, removable media or NFS
    case EDQUOT:
#endif
    case EFBIG:
      return kDiskWriteError;
    case EROFS:
      return kWriteProtected;
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
    case ENXIO:
    case ENODEV:
#ifdef ESTALE
    case ESTALE:
#endif
      return kDriveNotReady;
    default:
      return kGeneralFailure;
  }
}

std::string_view PhraseForFailure(int code) {
  for (const FailurePhrase& entry : kFailurePhrases) {
    if (entry.code == code) return entry.phrase;
  }
  return "le disque a signal\x82 une erreur";
}

}  // namespace vrz
