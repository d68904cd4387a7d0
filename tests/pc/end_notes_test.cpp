// The end notes: the lines said after the program, and the words for its
// failure codes.
#include "pc/end_notes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/cp437.h"
#include "pc/file_system.h"

namespace vrz {
namespace {

using Lines = std::vector<std::string>;

TEST(EndNotesTest, FilesWrittenShareOneLineWhereTheFirstCame) {
  EndNotes notes;
  EXPECT_TRUE(notes.Empty());
  notes.Add("avant");
  notes.FileWritten("/media/eleve/CLE/ESSAI.RRR");
  EXPECT_EQ(notes.Lines(), (Lines{"avant", "Fichier enregistr\x82 : /media/eleve/CLE/ESSAI.RRR"}));
  notes.Add("apr\x8As");
  notes.FileWritten("/media/eleve/CLE/ESSAI.XLS");
  EXPECT_EQ(notes.Lines(), (Lines{"avant",
                                  "Fichiers enregistr\x82s : /media/eleve/CLE/ESSAI.RRR, "
                                  "/media/eleve/CLE/ESSAI.XLS",
                                  "apr\x8As"}));
  EXPECT_FALSE(notes.Empty());
}

// Host paths come as the system spells them (UTF-8); the notes hold CP437.
TEST(EndNotesTest, HostPathsAreTurnedIntoTheProgramsCharacters) {
  const struct {
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"/home/\xC3\xA9l\xC3\xA8ve/CLE", "/home/\x82l\x8Ave/CLE"},
      {"\xC2\xB0\xC3\xA0\xC3\xAA", "\xF8\x85\x88"},
      {"\xE2\x96\x91\xE2\x96\x88", "\xB0\xDB"},   // three-byte characters
      {"\xE2\x82\xAC", "?"},                      // the euro sign is not in CP437
      {"\xF0\x9F\x98\x80x", "?x"},                // nor are four-byte characters
      {"a\nb\x7F", "a?b?"},                       // control characters are not shown
      {"\xE9t\xE9", "?t?"},                       // Latin-1, not UTF-8
      {"\xC3", "?"},                              // cut short
      {"\x80\xBF", "??"},                         // continuation bytes alone
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437FromUtf8(c.utf8), c.cp437) << c.utf8;
  EndNotes notes;
  notes.FileWritten("/home/\xC3\xA9l\xC3\xA8ve/ESSAI.RRR");
  EXPECT_EQ(notes.Lines(), Lines{"Fichier enregistr\x82 : /home/\x82l\x8Ave/ESSAI.RRR"});
}

// A command line of the test's own: a word in brackets, none for a "%".
std::string BracketWord(std::string_view text) {
  if (text.find('%') != std::string_view::npos) return {};
  return "[" + std::string(text) + "]";
}

// The curve's command comes right below the files' line and stays there as
// the spreadsheet file joins that line; the path in the program's characters.
TEST(EndNotesTest, TheCurveCommandFollowsTheFilesLineInTheSystemsWords) {
  EndNotes notes(CurveCommandForm{"courbe", BracketWord, ""});
  notes.Add("avant");
  notes.FileWritten("/media/eleve/CLE/ESSAI.RRR");
  notes.Add("entre");
  notes.CurveCommandFor("/home/\xC3\xA9l\xC3\xA8ve/ESSAI.RRR");
  notes.FileWritten("/media/eleve/CLE/ESSAI.XLS");
  notes.Add("apr\x8As");
  EXPECT_EQ(notes.Lines(), (Lines{"avant",
                                  "Fichiers enregistr\x82s : /media/eleve/CLE/ESSAI.RRR, "
                                  "/media/eleve/CLE/ESSAI.XLS",
                                  "Courbe : [courbe] [/home/\x82l\x8Ave/ESSAI.RRR]", "entre",
                                  "apr\x8As"}));
  EndNotes before(CurveCommandForm{"courbe", BracketWord, ""});
  before.CurveCommandFor("E.RRR");
  before.Add("ensuite");
  EXPECT_EQ(before.Lines(), (Lines{"Courbe : [courbe] [E.RRR]", "ensuite"}));
}

TEST(EndNotesTest, NoCurveProgramNoCurveCommand) {
  for (EndNotes notes : {EndNotes(), EndNotes(CurveCommandForm{"", BracketWord, "courbe.exe"})}) {
    notes.FileWritten("A:\\ESSAI.RRR");
    notes.CurveCommandFor("A:\\ESSAI.RRR");
    EXPECT_EQ(notes.Lines(), Lines{"Fichier enregistr\x82 : A:\\ESSAI.RRR"});
  }
}

// Where the form names a program to drop the file on, a command that would
// not name the file as it is (no word for it, or a character the notes
// cannot show) gives way to that advice; without one, the command is shown
// as the notes can show it.
TEST(EndNotesTest, NoFaithfulCommandSaysToDropTheFileWhereTheFormSaysSo) {
  struct Case {
    std::string program, path, dropOn, line;
  };
  const Case cases[] = {
      {"courbe", "C:\\E.RRR", "courbe.exe", "Courbe : [courbe] [C:\\E.RRR]"},
      {"courbe", "C:\\100%\\E.RRR", "courbe.exe",
       "Courbe : faites glisser le fichier C:\\100%\\E.RRR sur courbe.exe"},
      {"C:\\100%\\courbe", "C:\\E.RRR", "courbe.exe",
       "Courbe : faites glisser le fichier C:\\E.RRR sur courbe.exe"},
      {"courbe", "C:\\\xE2\x82\xAC\\E.RRR", "courbe.exe",
       "Courbe : faites glisser le fichier C:\\?\\E.RRR sur courbe.exe"},
      {"courbe", "/tmp/\xE2\x82\xAC/E.RRR", "", "Courbe : [courbe] [/tmp/?/E.RRR]"},
  };
  for (const Case& c : cases) {
    EndNotes notes(CurveCommandForm{c.program, BracketWord, c.dropOn});
    notes.CurveCommandFor(c.path);
    EXPECT_EQ(notes.Lines(), Lines{c.line}) << c.path;
  }
}

TEST(FailurePhraseTest, EveryCodeHasItsOwnWords) {
  // Each code the file layer can give has words of its own, different from
  // every other code's and from the general words of a code it never gives.
  const std::string_view general = PhraseForFailure(200);
  EXPECT_FALSE(general.empty());
  std::set<int> codes;
  for (const HostFailure failure : kEveryHostFailure) codes.insert(FailureCodeFor(failure));
  codes.insert(kFileNotOpen);  // a write on a file that is not open
  codes.insert(kDiskWriteError);  // a write that puts nothing down
  std::set<std::string_view> phrases;
  for (const int code : codes) {
    const std::string_view phrase = PhraseForFailure(code);
    EXPECT_NE(phrase, general) << code;
    EXPECT_TRUE(phrases.insert(phrase).second) << code << " shares its words: " << phrase;
  }
  EXPECT_EQ(PhraseForFailure(kDiskWriteError), "le disque est plein");  // the pupil's case
}

}  // namespace
}  // namespace vrz
