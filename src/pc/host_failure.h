#pragma once

#include <cstdint>

namespace vrz {

// What went wrong in a call to the host system, whatever the system: each
// platform turns its own error numbers into one of these once (errno in
// devices/posix_failures, the Windows codes in devices/windows/windows_errors),
// and every French text and every DOS failure code is chosen from the kind.
enum class HostFailure : uint8_t {
  kNone = 0,
  kNotFound,       // no such file, folder or drive
  kBadName,        // a name the system does not accept as a path
  kNotADirectory,  // a file where the path needs a folder
  kIsADirectory,   // a folder where a file was expected
  kNameTooLong,
  kLinkLoop,  // too many symbolic links on the way
  kTooManyOpenFiles,
  kAccessDenied,
  kBusy,  // held by another program
  kNoMemory,
  kNoSpace,        // the disk is full
  kQuotaExceeded,  // the user's share of the disk is used up
  kFileTooLarge,
  kReadOnly,       // a read-only or write-protected disk
  kNoDevice,       // no medium, a device unplugged or gone
  kDeviceFailed,   // the device stopped answering its commands
  kNetworkDown,    // the network or the machine behind a share does not answer
  kIoError,        // an input-output error on the device
  kExists,         // something of that name is there already
  kBadDescriptor,  // a file or port that is not open
  kUnsupported,    // a call that does not apply to that file or device
  kInterrupted,    // a signal came first: the call is made again
  kOther,          // none of the above: the system's number says which
};

// Every kind, for the tables' tests.
inline constexpr HostFailure kEveryHostFailure[] = {
    HostFailure::kNotFound,         HostFailure::kBadName,       HostFailure::kNotADirectory,
    HostFailure::kIsADirectory,     HostFailure::kNameTooLong,   HostFailure::kLinkLoop,
    HostFailure::kTooManyOpenFiles, HostFailure::kAccessDenied,  HostFailure::kBusy,
    HostFailure::kNoMemory,         HostFailure::kNoSpace,       HostFailure::kQuotaExceeded,
    HostFailure::kFileTooLarge,     HostFailure::kReadOnly,      HostFailure::kNoDevice,
    HostFailure::kDeviceFailed,     HostFailure::kNetworkDown,   HostFailure::kIoError,
    HostFailure::kExists,           HostFailure::kBadDescriptor, HostFailure::kUnsupported,
    HostFailure::kInterrupted,      HostFailure::kOther,
};

// How the file and recovery seams hand a failure back in their int result:
// a negative number holding the kind and the system's own number (errno, a
// Windows code), which only the words of a kOther failure show.
constexpr int FailedWith(HostFailure kind, int systemCode = 0) {
  return -(static_cast<int>(kind) + (systemCode << 8));
}
// The kind of a seam's result: kNone for a result that is no failure.
constexpr HostFailure FailureOf(long result) {
  return result >= 0 ? HostFailure::kNone : static_cast<HostFailure>((-result) & 0xFF);
}
// The system's number of a failed seam result.
constexpr int SystemCodeOf(long result) {
  return result >= 0 ? 0 : static_cast<int>((-result) >> 8);
}

// Makes a seam's call again for as long as a signal interrupts it: the one
// retry of the file and recovery seams. Close is never made again (the
// descriptor is released by the first).
template <typename Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (FailureOf(result) != HostFailure::kInterrupted) return result;
  }
}

}  // namespace vrz
