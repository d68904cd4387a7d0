// The French texts of what went wrong, one table for each kind of message:
// the serial line (at the open, at a loss) and the recovery notices. Every
// kind has words of its own in each; only a failure no kind names says the
// system's number.

#include <gtest/gtest.h>

#include <string>

#include "devices/recovery_store.h"
#include "devices/serial_failure_texts.h"
#include "pc/host_failure.h"

namespace vrz {
namespace {

// Searching backwards from position 0 can only match at the very start, so this asks whether the
// text begins with the numbered form; the words elsewhere in it do not count.
bool IsNumbered(const std::string& text) {
  return text.rfind("erreur syst\x8Ame ", 0) == 0;
}

// Walks the whole list of kinds, so one that falls back to the numbered text fails here until it
// is given words in all three families.
TEST(FailureTextsTest, EveryKindHasWordsInEachFamily) {
  for (const HostFailure failure : kEveryHostFailure) {
    SCOPED_TRACE(static_cast<int>(failure));
    // The serial functions take the kind and the system's number apart, the recovery text takes
    // both packed by FailedWith. 71 is only a marker to look for in the result.
    const std::string texts[] = {SerialOpenReason(failure, 71), SerialLostReason(failure, 71),
                                 RecoveryFailureText(FailedWith(failure, 71))};
    for (const std::string& text : texts) {
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(text.find('\n'), std::string::npos);
      // kOther is the one kind that must show the number, and the exact text proves that the 71
      // passed in is the one printed.
      if (failure == HostFailure::kOther) {
        EXPECT_EQ(text, "erreur syst\x8Ame 71");
      } else {
        EXPECT_FALSE(IsNumbered(text)) << text;
      }
    }
  }
}

// The words a user already reads, and the ones chosen where two copies had
// drifted apart.
TEST(FailureTextsTest, TheSerialLinesSayWhatWentWrong) {
  // Cut after \x82 because b is a hexadecimal digit: unbroken, the escape would swallow it.
  // Elsewhere the same trap is avoided by writing the e that follows as \x65.
  const std::string unplugged =
      "adaptateur d\x82"
      "branch\x82 ?";
  struct Case {
    HostFailure failure;
    std::string atOpen;
    std::string atLoss;
  };
  // The two moments differ on purpose: kIoError is an input-output error at the open, but at a
  // loss it asks about the adapter, as kNotFound, kNoDevice and kDeviceFailed do. kBusy also has
  // separate words for each.
  const Case cases[] = {
      {HostFailure::kNotFound, "ce port n'existe pas (" + unplugged + ")", unplugged},
      {HostFailure::kNoDevice, "ce port n'existe pas (" + unplugged + ")", unplugged},
      {HostFailure::kDeviceFailed, "ce port n'existe pas (" + unplugged + ")", unplugged},
      {HostFailure::kIoError,
       "erreur d'entr\x82"
       "e-sortie",
       unplugged},
      {HostFailure::kAccessDenied, "acc\x8As refus\x82", "acc\x8As refus\x82"},
      {HostFailure::kBusy, "un autre programme utilise d\x82j\x85 le pH-m\x8Atre",
       "port utilis\x82 par un autre programme"},
      {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts",
       "trop de fichiers sont ouverts"},
      {HostFailure::kLinkLoop, "trop de liens symboliques", "trop de liens symboliques"},
  };
  // The number is 0 because kinds with words of their own do not print it.
  for (const Case& c : cases) {
    EXPECT_EQ(SerialOpenReason(c.failure, 0), c.atOpen);
    EXPECT_EQ(SerialLostReason(c.failure, 0), c.atLoss);
  }
  // The advice about refused access is the device's, after the words.
  EXPECT_EQ(SerialOpenFailureText("COM3", HostFailure::kAccessDenied, 5, " (conseil)"),
            "Impossible d'ouvrir COM3 : acc\x8As refus\x82 (conseil)");
  // The same advice is passed as for refused access but must not appear: it is added for
  // kAccessDenied and dropped for kBusy.
  EXPECT_EQ(SerialOpenFailureText("COM3", HostFailure::kBusy, 32, " (conseil)"),
            "Impossible d'ouvrir COM3 : un autre programme utilise d\x82j\x85 le pH-m\x8Atre");
  EXPECT_EQ(SerialLostLineText("COM3", HostFailure::kOther, 121),
            "Liaison perdue (COM3 : erreur syst\x8Ame 121), nouvel essai...");
  EXPECT_EQ(SerialLineBackText("COM3"), "Liaison avec le pH-m\x8Atre r\x82tablie (COM3)");
}

TEST(FailureTextsTest, TheRecoveryNoticesSayWhatWentWrong) {
  struct Case {
    HostFailure failure;
    const char* text;
  };
  // Kinds that mean the same to the user share a text, such as a full disk and a used-up quota.
  // The grouping is not that of the serial line: kDeviceFailed goes with kIoError here, and with
  // kNotFound there.
  const Case cases[] = {
      {HostFailure::kNoSpace, "le disque est plein"},
      {HostFailure::kQuotaExceeded, "le disque est plein"},
      {HostFailure::kReadOnly, "le disque est en lecture seule"},
      {HostFailure::kAccessDenied, "l'acc\x8As est refus\x82"},
      {HostFailure::kNotADirectory, "un fichier occupe la place d'un dossier"},
      {HostFailure::kExists, "un fichier occupe la place d'un dossier"},
      {HostFailure::kNotFound, "le dossier n'existe pas"},
      {HostFailure::kIoError, "erreur d'entr\x82\x65-sortie sur le disque"},
      {HostFailure::kDeviceFailed, "erreur d'entr\x82\x65-sortie sur le disque"},
      {HostFailure::kNoDevice, "le disque n'est plus accessible"},
      {HostFailure::kTooManyOpenFiles, "trop de fichiers sont ouverts"},
      {HostFailure::kLinkLoop, "trop de liens symboliques"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecoveryFailureText(FailedWith(c.failure, 1)), c.text);
  EXPECT_EQ(RecoveryFailureText(FailedWith(HostFailure::kOther, 74)), "erreur syst\x8Ame 74");
  // The notice names the folder, then gives the same words as RecoveryFailureText; the 112 stays
  // out because kNoSpace has words.
  EXPECT_EQ(NotKeptNotice("C:\\Users\\u\\vrz", FailedWith(HostFailure::kNoSpace, 112)),
            "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours dans "
            "C:\\Users\\u\\vrz : le disque est plein");
}

}  // namespace
}  // namespace vrz
