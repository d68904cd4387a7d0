#pragma once

#include <cstdint>

#include "pc/host_failure.h"

namespace vrz {

// What a Windows error code (GetLastError) means: the one table of the
// Windows codes, chosen so that the failure codes are those DOS gave for the
// same event (a drive with no medium 152, a write-protected disk 150, a full
// disk 101, access denied 5, a path not found 3). Every code it does not
// name is kOther.
HostFailure HostFailureForWindowsError(uint32_t windowsError);

// A Windows error code as the file and recovery seams hand a failure back.
inline int WindowsFailure(uint32_t windowsError) {
  return FailedWith(HostFailureForWindowsError(windowsError), static_cast<int>(windowsError));
}

}  // namespace vrz
