/*
 * Builds the French messages for a serial port that fails to open, loses its line or gets it back.
 * One table maps a HostFailure to two wordings, one for opening and one for loss; a failure
 * without a row falls back to the system's error number. The notices for loss and return go
 * through OnOneRow, while the text for a failed opening is joined without any limit on its length.
 */
#include "devices/serial_failure_texts.h"

#include "pc/link_notice.h"

namespace vrz {
namespace {

// What went wrong with a serial port, as said when it cannot be opened and
// when the line is lost.
struct SerialReason {
  // The key of the row; ReasonFor returns the first row that matches, so a second row for the same
  // failure would never be used.
  HostFailure failure;
  const char* atOpen;
  const char* atLoss;
};

// The literal is split because a hex escape takes every hex digit that follows: unsplit, the "b"
// of "branch" would join \x82. The same holds before the "e" of "e-sortie" below, whereas
// "r\x82seau" needs no split, as "s" is not a hex digit.
constexpr char kUnplugged[] =
    "adaptateur d\x82"
    "branch\x82 ?";
constexpr char kAbsent[] =
    "ce port n'existe pas (adaptateur d\x82"
    "branch\x82 ?)";

// Strings are in CP437, where \x82 is é, \x85 is à and \x8A is è. The two wordings may differ:
// kIoError names an input/output error at opening, but suggests an unplugged adapter once a
// working line is lost.
constexpr SerialReason kSerialReasons[] = {
    {HostFailure::kNotFound, kAbsent, kUnplugged},
    {HostFailure::kNoDevice, kAbsent, kUnplugged},
    {HostFailure::kDeviceFailed, kAbsent, kUnplugged},
    {HostFailure::kNetworkDown, "le r\x82seau ne r\x82pond pas", "le r\x82seau ne r\x82pond pas"},
    {HostFailure::kIoError,
     "erreur d'entr\x82"
     "e-sortie",
     kUnplugged},
    {HostFailure::kAccessDenied, "acc\x8As refus\x82", "acc\x8As refus\x82"},
    {HostFailure::kBusy, "un autre programme utilise d\x82j\x85 le pH-m\x8Atre",
     "port utilis\x82 par un autre programme"},
    {HostFailure::kUnsupported, "ce n'est pas un port s\x82rie", "ce n'est pas un port s\x82rie"},
    {HostFailure::kBadName, "ce nom n'est pas celui d'un port", "ce nom n'est pas celui d'un port"},
    {HostFailure::kIsADirectory, "c'est un dossier, pas un port s\x82rie",
     "c'est un dossier, pas un port s\x82rie"},
    {HostFailure::kNotADirectory, "un \x82l\x82ment du chemin n'est pas un dossier",
     "un \x82l\x82ment du chemin n'est pas un dossier"},
    {HostFailure::kLinkLoop, "trop de liens symboliques", "trop de liens symboliques"},
    {HostFailure::kNameTooLong, "chemin trop long", "chemin trop long"},
    {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts",
     "trop de fichiers sont ouverts"},
    {HostFailure::kNoMemory, "m\x82moire insuffisante", "m\x82moire insuffisante"},
    {HostFailure::kReadOnly, "syst\x8Ame de fichiers en lecture seule",
     "syst\x8Ame de fichiers en lecture seule"},
    {HostFailure::kNoSpace, "disque plein", "disque plein"},
    {HostFailure::kQuotaExceeded, "quota de disque d\x82pass\x82", "quota de disque d\x82pass\x82"},
    {HostFailure::kFileTooLarge, "fichier trop grand", "fichier trop grand"},
    {HostFailure::kExists, "ce nom est d\x82j\x85 pris", "ce nom est d\x82j\x85 pris"},
    {HostFailure::kBadDescriptor, "port ferm\x82", "port ferm\x82"},
    {HostFailure::kInterrupted, "op\x82ration interrompue", "op\x82ration interrompue"},
};

// Null when the table has no row; both callers then use UnnamedReason.
const SerialReason* ReasonFor(HostFailure failure) {
  for (const SerialReason& reason : kSerialReasons) {
    if (reason.failure == failure) return &reason;
  }
  return nullptr;
}

// Keeps the number visible, so code 99 ends in "99" rather than in a vague message.
std::string UnnamedReason(int systemCode) {
  return "erreur syst\x8Ame " + std::to_string(systemCode);
}

}  // namespace

std::string SerialOpenReason(HostFailure failure, int systemCode) {
  const SerialReason* reason = ReasonFor(failure);
  return reason ? reason->atOpen : UnnamedReason(systemCode);
}

std::string SerialLostReason(HostFailure failure, int systemCode) {
  const SerialReason* reason = ReasonFor(failure);
  return reason ? reason->atLoss : UnnamedReason(systemCode);
}

std::string SerialOpenFailureText(std::string_view name, HostFailure failure, int systemCode,
                                  std::string_view accessAdvice) {
  std::string text = "Impossible d'ouvrir " + std::string(name) + " : ";
  text += SerialOpenReason(failure, systemCode);
  // Appended with no separator, so the advice must bring its own, as in " ; ajouter ...".
  if (failure == HostFailure::kAccessDenied) text += accessAdvice;
  return text;
}

std::string SerialLostLineText(std::string_view name, HostFailure failure, int systemCode) {
  // The name is passed apart from the fixed text so that it alone is shortened and the reason
  // stays whole.
  return OnOneRow("Liaison perdue (", name,
                  " : " + SerialLostReason(failure, systemCode) + "), nouvel essai...");
}

std::string SerialLineBackText(std::string_view name) {
  return OnOneRow("Liaison avec le pH-m\x8Atre r\x82tablie (", name, ")");
}

}  // namespace vrz
