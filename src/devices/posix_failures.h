#pragma once

#include <cerrno>

#include "pc/host_failure.h"

namespace vrz {

// What an errno value means (positive, as errno holds it): the one table of
// the POSIX errors. Every value it does not name is kOther.
HostFailure HostFailureForErrno(int error);

// An errno value as the file and recovery seams hand a failure back.
inline int PosixFailure(int error) {
  return FailedWith(HostFailureForErrno(error), error);
}

// Makes a POSIX call again for as long as a signal interrupts it (-1 with
// errno EINTR): the one retry of the calls that report through errno (the
// serial device's seam, whole-file reads). close is never made again.
template <typename Call>
auto RetryOnEintr(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

}  // namespace vrz
