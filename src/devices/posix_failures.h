#pragma once

#include "pc/host_failure.h"

namespace vrz {

// What an errno value means (positive, as errno holds it): the one table of
// the POSIX errors. Every value it does not name is kOther.
HostFailure HostFailureForErrno(int error);

// An errno value as the file and recovery seams hand a failure back.
inline int PosixFailure(int error) { return FailedWith(HostFailureForErrno(error), error); }

}  // namespace vrz
