/*
 * Looks up the French wording of a classified failure in a fixed table, scanned from the top. A
 * failure without a row falls through to a message carrying the system's own number, which is the
 * one case where systemCode is used.
 */
#include "vrz-courbe/failure_text.h"

namespace vrz::courbe {
namespace {

struct Reason {
  HostFailure failure;
  const char* text;
};

// The order of the rows doesn't matter as long as each failure has a single one, since the first
// match wins. Two failures may share a wording, as kDeviceFailed and kIoError do. A new
// HostFailure value still compiles without a row here, but users then see only a number.
constexpr Reason kReasons[] = {
    {HostFailure::kNotFound, "fichier ou dossier introuvable"},
    {HostFailure::kBadName, "nom de fichier non valide sous Windows"},
    {HostFailure::kNotADirectory, "un \u00e9l\u00e9ment du chemin n'est pas un dossier"},
    {HostFailure::kIsADirectory, "c'est un dossier, pas un fichier"},
    {HostFailure::kNameTooLong, "nom trop long"},
    {HostFailure::kLinkLoop, "trop de liens symboliques"},
    {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts"},
    {HostFailure::kAccessDenied, "acc\u00e8s refus\u00e9"},
    {HostFailure::kBusy, "le fichier est ouvert dans un autre programme (le tableur ?)"},
    {HostFailure::kNoMemory, "m\u00e9moire insuffisante"},
    {HostFailure::kNoSpace, "disque plein"},
    {HostFailure::kQuotaExceeded, "quota de disque d\u00e9pass\u00e9"},
    {HostFailure::kFileTooLarge, "fichier trop grand"},
    {HostFailure::kReadOnly, "disque en lecture seule"},
    {HostFailure::kNoDevice, "disque non pr\u00eat"},
    {HostFailure::kDeviceFailed, "erreur d'entr\u00e9e-sortie sur le disque"},
    {HostFailure::kNetworkDown, "le r\u00e9seau ne r\u00e9pond pas"},
    {HostFailure::kIoError, "erreur d'entr\u00e9e-sortie sur le disque"},
    {HostFailure::kExists, "un fichier temporaire de ce nom existe d\u00e9j\u00e0"},
    {HostFailure::kBadDescriptor, "fichier non ouvert"},
    {HostFailure::kUnsupported, "op\u00e9ration impossible sur ce fichier"},
    {HostFailure::kInterrupted, "op\u00e9ration interrompue"},
};

}  // namespace

std::string FailureText(HostFailure failure, int systemCode) {
  for (const Reason& reason : kReasons) {
    if (reason.failure == failure) return reason.text;
  }
  // With a systemCode of 71 and no matching row, the text ends in "71".
  return "erreur syst\u00e8me " + std::to_string(systemCode);
}

}  // namespace vrz::courbe
