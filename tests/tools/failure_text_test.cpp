#include "vrz-courbe/failure_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vrz::courbe {
namespace {

// vrz-courbe's one table of what went wrong with a file, on every system:
// words for each kind; a failure no kind names says the system's number.
TEST(CourbeFailureTextTest, EveryKindHasItsWords) {
  for (const HostFailure failure : kEveryHostFailure) {
    const std::string text = FailureText(failure, 71);
    EXPECT_FALSE(text.empty()) << static_cast<int>(failure);
    EXPECT_EQ(text.rfind("erreur syst\u00e8me", 0) == 0, failure == HostFailure::kOther) << text;
  }
  EXPECT_EQ(FailureText(HostFailure::kOther, 71), "erreur syst\u00e8me 71");
  struct Case {
    HostFailure failure;
    const char* text;
  };
  const Case cases[] = {
      {HostFailure::kNotFound, "fichier ou dossier introuvable"},
      {HostFailure::kAccessDenied, "acc\u00e8s refus\u00e9"},
      {HostFailure::kIsADirectory, "c'est un dossier, pas un fichier"},
      {HostFailure::kNoSpace, "disque plein"},
      {HostFailure::kQuotaExceeded, "quota de disque d\u00e9pass\u00e9"},
      {HostFailure::kReadOnly, "disque en lecture seule"},
      {HostFailure::kBusy, "le fichier est ouvert dans un autre programme (le tableur ?)"},
      {HostFailure::kLinkLoop, "trop de liens symboliques"},
      {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts"},
      {HostFailure::kExists, "un fichier temporaire de ce nom existe d\u00e9j\u00e0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureText(c.failure, 0), c.text);
}

}  // namespace
}  // namespace vrz::courbe
