#include "pc/file_system.h"

namespace vrz {

int FailureCodeFor(HostFailure failure) {
  switch (failure) {
    case HostFailure::kNotFound:
    case HostFailure::kBadName:
    case HostFailure::kNotADirectory:
    case HostFailure::kNameTooLong:
    case HostFailure::kLinkLoop:
      return kPathNotFound;
    case HostFailure::kTooManyOpenFiles:
      return kTooManyOpenFiles;
    case HostFailure::kAccessDenied:
    case HostFailure::kIsADirectory:
    case HostFailure::kBusy:
      return kAccessDenied;
    case HostFailure::kNoMemory:
      return kNotEnoughMemory;
    case HostFailure::kNoSpace:
    case HostFailure::kQuotaExceeded:
    case HostFailure::kFileTooLarge:
      return kDiskWriteError;
    case HostFailure::kReadOnly:
      return kWriteProtected;
    case HostFailure::kNoDevice:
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
