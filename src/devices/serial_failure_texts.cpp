#include "devices/serial_failure_texts.h"

#include "pc/cp437.h"
#include "pc/link_notice.h"

namespace vrz {
namespace {

// What went wrong with a serial port, as said when it cannot be opened and
// when the line is lost.
struct SerialReason {
  HostFailure failure;
  const char* atOpen;
  const char* atLoss;
};

constexpr const char* kUnplugged = "adaptateur débranché ?"_cp437;
constexpr const char* kAbsent = "ce port n'existe pas (adaptateur débranché ?)"_cp437;

constexpr SerialReason kSerialReasons[] = {
    {HostFailure::kNotFound, kAbsent, kUnplugged},
    {HostFailure::kNoDevice, kAbsent, kUnplugged},
    {HostFailure::kDeviceFailed, kAbsent, kUnplugged},
    {HostFailure::kNetworkDown, "le réseau ne répond pas"_cp437, "le réseau ne répond pas"_cp437},
    {HostFailure::kIoError, "erreur d'entrée-sortie"_cp437, kUnplugged},
    {HostFailure::kAccessDenied, "accès refusé"_cp437, "accès refusé"_cp437},
    {HostFailure::kBusy, "un autre programme utilise déjà le pH-mètre"_cp437,
     "port utilisé par un autre programme"_cp437},
    {HostFailure::kUnsupported, "ce n'est pas un port série"_cp437,
     "ce n'est pas un port série"_cp437},
    {HostFailure::kBadName, "ce nom n'est pas celui d'un port", "ce nom n'est pas celui d'un port"},
    {HostFailure::kIsADirectory, "c'est un dossier, pas un port série"_cp437,
     "c'est un dossier, pas un port série"_cp437},
    {HostFailure::kNotADirectory, "un élément du chemin n'est pas un dossier"_cp437,
     "un élément du chemin n'est pas un dossier"_cp437},
    {HostFailure::kLinkLoop, "trop de liens symboliques", "trop de liens symboliques"},
    {HostFailure::kNameTooLong, "chemin trop long", "chemin trop long"},
    {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts",
     "trop de fichiers sont ouverts"},
    {HostFailure::kNoMemory, "mémoire insuffisante"_cp437, "mémoire insuffisante"_cp437},
    {HostFailure::kReadOnly, "système de fichiers en lecture seule"_cp437,
     "système de fichiers en lecture seule"_cp437},
    {HostFailure::kNoSpace, "disque plein", "disque plein"},
    {HostFailure::kQuotaExceeded, "quota de disque dépassé"_cp437, "quota de disque dépassé"_cp437},
    {HostFailure::kFileTooLarge, "fichier trop grand", "fichier trop grand"},
    {HostFailure::kExists, "ce nom est déjà pris"_cp437, "ce nom est déjà pris"_cp437},
    {HostFailure::kBadDescriptor, "port fermé"_cp437, "port fermé"_cp437},
    {HostFailure::kInterrupted, "opération interrompue"_cp437, "opération interrompue"_cp437},
};

const SerialReason* ReasonFor(HostFailure failure) {
  for (const SerialReason& reason : kSerialReasons) {
    if (reason.failure == failure) return &reason;
  }
  return nullptr;
}

std::string UnnamedReason(int systemCode) {
  return "erreur système "_cp437 + std::to_string(systemCode);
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
  if (failure == HostFailure::kAccessDenied) text += accessAdvice;
  return text;
}

std::string SerialLostLineText(std::string_view name, HostFailure failure, int systemCode) {
  return OnOneRow("Liaison perdue (", name,
                  " : " + SerialLostReason(failure, systemCode) + "), nouvel essai...");
}

std::string SerialLineBackText(std::string_view name) {
  return OnOneRow("Liaison avec le pH-mètre rétablie ("_cp437, name, ")");
}

}  // namespace vrz
