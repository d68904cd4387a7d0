#pragma once

#include <cstdint>

namespace vrz {

// The errno value that stands for a Windows error code (GetLastError) at the
// seams written for errno (the file calls, the recovery store), chosen so
// that FailureCodeForErrno gives the failure code DOS gave for the same
// event: a drive with no medium 152, a write-protected disk 150, a full
// disk 101, access denied 5, a path not found 3. The one table of the
// Windows codes; every code it does not name is an input-output error.
int ErrnoForWindowsError(uint32_t windowsError);

}  // namespace vrz
