#pragma once

#include <string>
#include <string_view>

#include "pc/host_failure.h"

namespace vrz {

// The French lines of a serial device, on every system (CP437): each
// device only classifies its system's error (HostFailureForErrno,
// HostFailureForWindowsError) and says what the user can do about access
// being refused there.

// "Impossible d'ouvrir <name> : <reason>"; `accessAdvice` follows the words
// for kAccessDenied ("; ajouter l'utilisateur au groupe dialout ...").
std::string SerialOpenFailureText(std::string_view name, HostFailure failure, int systemCode,
                                  std::string_view accessAdvice);
// "Liaison perdue (<name> : <reason>), nouvel essai...", the name shortened
// from its front so that the whole fits on one row.
std::string SerialLostLineText(std::string_view name, HostFailure failure, int systemCode);
// "Liaison avec le pH-mètre rétablie (<name>)", on one row.
std::string SerialLineBackText(std::string_view name);

// The reasons alone, for the table's test.
std::string SerialOpenReason(HostFailure failure, int systemCode);
std::string SerialLostReason(HostFailure failure, int systemCode);

}  // namespace vrz
