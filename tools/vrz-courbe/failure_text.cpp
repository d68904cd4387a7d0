#include "vrz-courbe/failure_text.h"

namespace vrz::courbe {
namespace {

struct Reason {
  HostFailure failure;
  const char* text;
};

constexpr Reason kReasons[] = {
    {HostFailure::kNotFound, "fichier ou dossier introuvable"},
    {HostFailure::kBadName, "nom de fichier non valide sous Windows"},
    {HostFailure::kNotADirectory, "un élément du chemin n'est pas un dossier"},
    {HostFailure::kIsADirectory, "c'est un dossier, pas un fichier"},
    {HostFailure::kNameTooLong, "nom trop long"},
    {HostFailure::kLinkLoop, "trop de liens symboliques"},
    {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts"},
    {HostFailure::kAccessDenied, "accès refusé"},
    {HostFailure::kBusy, "le fichier est ouvert dans un autre programme (le tableur ?)"},
    {HostFailure::kNoMemory, "mémoire insuffisante"},
    {HostFailure::kNoSpace, "disque plein"},
    {HostFailure::kQuotaExceeded, "quota de disque dépassé"},
    {HostFailure::kFileTooLarge, "fichier trop grand"},
    {HostFailure::kReadOnly, "disque en lecture seule"},
    {HostFailure::kNoDevice, "disque non prêt"},
    {HostFailure::kDeviceFailed, "erreur d'entrée-sortie sur le disque"},
    {HostFailure::kNetworkDown, "le réseau ne répond pas"},
    {HostFailure::kIoError, "erreur d'entrée-sortie sur le disque"},
    {HostFailure::kExists, "un fichier temporaire de ce nom existe déjà"},
    {HostFailure::kBadDescriptor, "fichier non ouvert"},
    {HostFailure::kUnsupported, "opération impossible sur ce fichier"},
    {HostFailure::kInterrupted, "opération interrompue"},
};

}  // namespace

std::string FailureText(HostFailure failure, int systemCode) {
  for (const Reason& reason : kReasons) {
    if (reason.failure == failure) return reason.text;
  }
  return "erreur système " + std::to_string(systemCode);
}

}  // namespace vrz::courbe
