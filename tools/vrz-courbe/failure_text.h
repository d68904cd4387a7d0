#pragma once

#include <string>

#include "pc/host_failure.h"

namespace vrz::courbe {

// Why a file of vrz-courbe could not be read or written, in French (UTF-8),
// on every system: each platform's file_io only classifies its error
// (HostFailureForErrno, HostFailureForWindowsError). A kOther failure says
// the system's number.
std::string FailureText(HostFailure failure, int systemCode);

}  // namespace vrz::courbe
