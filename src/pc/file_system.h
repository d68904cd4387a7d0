#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "pc/host_failure.h"

namespace vrz {

// The program's I/O failure codes: the pending failure of a file operation,
// the number in the run-time error report and the exit status. Every code
// lies between 1 and 255. They are DOS's numbers for what went wrong:
//
//   what went wrong (HostFailure) or event                  code
//   kNotFound, kBadName, kNotADirectory, kNameTooLong,
//     kLinkLoop; a drive that does not exist; a name that
//     is not a plain file name                                 3  path not found
//   kTooManyOpenFiles                                          4  too many open files
//   kAccessDenied, kIsADirectory, kBusy                        5  access denied
//   kNoMemory                                                  8  not enough memory
//   kNoSpace, kQuotaExceeded, kFileTooLarge; a write that
//     puts no byte down                                      101  disk write error (disk full)
//   a write or close on a file that is not open              103  file not open
//   kReadOnly                                                150  write-protected disk
//   kNoDevice                                                152  drive not ready
//   kIoError, kDeviceFailed, kNetworkDown and every other
//     kind                                                   162  general failure of the device
enum FailureCode : int {
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kNotEnoughMemory = 8,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kWriteProtected = 150,
  kDriveNotReady = 152,
  kGeneralFailure = 162,
};

// What each failure means, in words a pupil understands (CP437), for the
// line said after a run-time error.
struct FailurePhrase {
  int code;
  const char* phrase;
};
inline constexpr FailurePhrase kFailurePhrases[] = {
    {kPathNotFound, "le lecteur ou le dossier est introuvable"},
    {kTooManyOpenFiles, "trop de fichiers sont ouverts"},
    {kAccessDenied, "l'acc\x8As au fichier est refus\x82"},
    {kNotEnoughMemory, "la m\x82moire est insuffisante"},
    {kDiskWriteError, "le disque est plein"},
    {kFileNotOpen, "le fichier n'est pas ouvert"},
    {kWriteProtected, "le disque est prot\x82g\x82 en \x82" "criture"},
    {kDriveNotReady, "le lecteur n'est pas pr\x88t (support absent ou retir\x82)"},
    {kGeneralFailure, "le disque ne r\x82pond pas correctement"},
};

// The failure code for what went wrong.
int FailureCodeFor(HostFailure failure);

// The phrase of a failure code; a code outside the table gets a general one.
std::string_view PhraseForFailure(int code);

// The system calls the file layer makes, behind a seam so that tests can
// make them fail. Each returns FailedWith(what went wrong) on failure (see
// host_failure.h); kInterrupted is handed back as it comes, for the caller
// to retry with RetryOnInterrupt.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens the file at a drive path ("A:ESSAI.RRR") for writing, creating it
  // or cutting it to length 0. Returns the descriptor. A drive that does not
  // exist, or a name that is not a plain file name, is kNotFound.
  virtual int Create(const std::string& drivePath) = 0;
  // One write; returns the number of bytes put down (possibly fewer).
  virtual long Write(int fd, const char* bytes, size_t count) = 0;
  // Puts the file's data on the device.
  virtual int Sync(int fd) = 0;
  // Releases the descriptor, even when it reports a failure.
  virtual int Close(int fd) = 0;
  // Makes the file's name durable in its folder: after a power cut or a
  // stick pulled out, the file synchronised and closed at this drive path is
  // still found there. 0 where nothing more than the file's own Sync is
  // needed.
  virtual int SyncFolder(const std::string& drivePath) = 0;

  // Where a drive path's file is on the host, as the user can look it up
  // (absolute); empty for a drive that does not exist or a name that is not
  // plain. A file system with no host behind it answers with the drive path.
  virtual std::string HostPath(const std::string& drivePath) { return drivePath; }
};

}  // namespace vrz
