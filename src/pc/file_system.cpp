/*
 * Turns a kind of host failure into the program's DOS-style code, and a code into its French
 * phrase, by linear search of two constant tables with a fallback for whatever is missing.
 */
#include "pc/file_system.h"

namespace vrz {

// kNone is not in the table, so it gives 162 and not 0: test for failure before calling.
int FailureCodeFor(HostFailure failure) {
  struct Entry {
    HostFailure failure;
    int code;
  };
  static constexpr Entry kTable[] = {
      {HostFailure::kNotFound, kPathNotFound},
      {HostFailure::kBadName, kPathNotFound},
      {HostFailure::kNotADirectory, kPathNotFound},
      {HostFailure::kNameTooLong, kPathNotFound},
      {HostFailure::kLinkLoop, kPathNotFound},
      {HostFailure::kTooManyOpenFiles, kTooManyOpenFiles},
      {HostFailure::kAccessDenied, kAccessDenied},
      {HostFailure::kIsADirectory, kAccessDenied},
      {HostFailure::kBusy, kAccessDenied},
      {HostFailure::kNoMemory, kNotEnoughMemory},
      {HostFailure::kNoSpace, kDiskWriteError},
      {HostFailure::kQuotaExceeded, kDiskWriteError},
      {HostFailure::kFileTooLarge, kDiskWriteError},
      {HostFailure::kReadOnly, kWriteProtected},
      {HostFailure::kNoDevice, kDriveNotReady},
  };
  for (const Entry& entry : kTable) {
    if (entry.failure == failure) return entry.code;
  }
  return kGeneralFailure;  // kIoError, kDeviceFailed and the rest
}

std::string_view PhraseForFailure(int code) {
  for (const FailurePhrase& entry : kFailurePhrases) {
    if (entry.code == code) return entry.phrase;
  }
  // Reached for codes without an entry, such as 7. \x82 is é in CP437.
  return "le disque a signal\x82 une erreur";
}

}  // namespace vrz
