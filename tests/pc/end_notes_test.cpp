// The end notes: the lines said after the program, and the words for its
// failure codes.
#include "pc/end_notes.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <set>
#include <string>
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

// The curve's command comes right below the files' line and stays there as
// the spreadsheet file joins that line; the path in the program's characters.
// A Windows command line word: as it is, in double quotes, or none at all
// where cmd or PowerShell would read something else.
TEST(WindowsCommandWordTest, QuotesWhatCmdTakesAsItIsAndRefusesTheRest) {
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {"A:\\ESSAI.RRR", "A:\\ESSAI.RRR"},
      {"C:/TP-1/essai_2.RRR", "C:/TP-1/essai_2.RRR"},
      {"C:\\Program Files\\VRZ\\vrz-courbe.exe", "\"C:\\Program Files\\VRZ\\vrz-courbe.exe\""},
      {"C:\\Users\\\xC3\x89l\xC3\xA8ve\\E.RRR", "\"C:\\Users\\\xC3\x89l\xC3\xA8ve\\E.RRR\""},
      // What cmd takes as its own outside quotes is plain text inside them.
      {"C:\\a&b|c<d>e^f(g)h;i,j=k'l@m+n~o#p\\E.RRR",
       "\"C:\\a&b|c<d>e^f(g)h;i,j=k'l@m+n~o#p\\E.RRR\""},
      // A backslash run before the closing quote is doubled.
      {"C:\\Mes titrages\\", "\"C:\\Mes titrages\\\\\""},
      {"", "\"\""},
      // Expanded even inside double quotes (cmd: %VAR% and !VAR!, PowerShell:
      // $VAR and `), or no way to quote it at all: no word.
      {"C:\\100%\\E.RRR", ""},
      {"C:\\%PATH%\\E.RRR", ""},
      {"C:\\Hello!\\E.RRR", ""},
      {"C:\\$(calc)\\E.RRR", ""},
      {"C:\\a`b\\E.RRR", ""},
      {"C:\\a\"b", ""},
      {"C:\\tab\there", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowsCommandWord(c.text), c.word) << c.text;
}

TEST(EndNotesTest, NoCurveProgramNoCurveCommand) {
  EndNotes notes("");
  notes.FileWritten("A:\\ESSAI.RRR");
  notes.CurveCommandFor("A:\\ESSAI.RRR");
  EXPECT_EQ(notes.Lines(), Lines{"Fichier enregistr\x82 : A:\\ESSAI.RRR"});
}

#ifdef _WIN32
TEST(EndNotesTest, TheCurveCommandNamesTheProgramBesideVrzInWindowsWords) {
  const std::string program = "C:\\Program Files\\VRZ\\vrz-courbe.exe";
  struct Case {
    std::string path, line;
  };
  const Case cases[] = {
      {"A:\\ESSAI.RRR", "Courbe : \"C:\\Program Files\\VRZ\\vrz-courbe.exe\" A:\\ESSAI.RRR"},
      {"C:\\Users\\\xC3\xA9l\xC3\xA8ve\\Documents\\VRZ\\ESSAI.RRR",
       "Courbe : \"C:\\Program Files\\VRZ\\vrz-courbe.exe\" "
       "\"C:\\Users\\\x82l\x8Ave\\Documents\\VRZ\\ESSAI.RRR\""},
      // No command a path could change: the notes say to drop the file.
      {"C:\\100%\\ESSAI.RRR",
       "Courbe : faites glisser le fichier C:\\100%\\ESSAI.RRR sur vrz-courbe.exe"},
      // A character the notes cannot show: the command would name another file.
      {"C:\\\xE2\x82\xAC\\ESSAI.RRR",
       "Courbe : faites glisser le fichier C:\\?\\ESSAI.RRR sur vrz-courbe.exe"},
  };
  for (const Case& c : cases) {
    EndNotes notes(program);
    notes.CurveCommandFor(c.path);
    EXPECT_EQ(notes.Lines(), Lines{c.line}) << c.path;
  }
}
#endif

// The curve command (and the shell word it quotes) as a POSIX shell reads it.
#ifndef _WIN32
TEST(EndNotesTest, TheCurveCommandFollowsTheFilesLine) {
  EndNotes notes;
  notes.Add("avant");
  notes.FileWritten("/media/eleve/CLE/ESSAI.RRR");
  notes.Add("entre");
  notes.CurveCommandFor("/media/eleve/CLE/ESSAI.RRR");
  notes.FileWritten("/media/eleve/CLE/ESSAI.XLS");
  notes.Add("apr\x8As");
  EXPECT_EQ(notes.Lines(), (Lines{"avant",
                                  "Fichiers enregistr\x82s : /media/eleve/CLE/ESSAI.RRR, "
                                  "/media/eleve/CLE/ESSAI.XLS",
                                  "Courbe : vrz-courbe /media/eleve/CLE/ESSAI.RRR", "entre",
                                  "apr\x8As"}));
  EndNotes accented;
  accented.CurveCommandFor("/home/\xC3\xA9l\xC3\xA8ve/Mes titrages/ESSAI.RRR");
  EXPECT_EQ(accented.Lines(),
            Lines{"Courbe : vrz-courbe '/home/\x82l\x8Ave/Mes titrages/ESSAI.RRR'"});
}

// What a POSIX shell gives back for the word: `sh -c 'printf %s WORD'`.
std::string AsTheShellReadsIt(const std::string& word) {
  const std::string command = "sh -c " + ShellWord("printf %s " + word);
  std::FILE* shell = ::popen(command.c_str(), "r");
  if (shell == nullptr) return "(no shell)";
  std::string read;
  char buffer[256];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, shell)) > 0;) {
    read.append(buffer, got);
  }
  ::pclose(shell);
  return read;
}

TEST(ShellWordTest, APathIsOneWordThatTheShellGivesBackAsItIs) {
  const struct {
    std::string text;
    std::string word;
  } cases[] = {
      {"/media/eleve/CLE-USB/ESSAI.RRR", "/media/eleve/CLE-USB/ESSAI.RRR"},
      {"/home/a_b/v1.2,x=y+z@h:%/E.RRR", "/home/a_b/v1.2,x=y+z@h:%/E.RRR"},  // all plain
      {"/home/eleve/Mes titrages/ESSAI.RRR", "'/home/eleve/Mes titrages/ESSAI.RRR'"},
      {"/home/eleve/d'Anne/E.RRR", "'/home/eleve/d'\\''Anne/E.RRR'"},
      {"''", "''\\'''\\'''"},
      {"/tmp/$HOME/`id`/*.RRR", "'/tmp/$HOME/`id`/*.RRR'"},
      {"/tmp/a\"b\\c;d&e|f>g<h(i)j{k}l[m]n!o#p?q", "'/tmp/a\"b\\c;d&e|f>g<h(i)j{k}l[m]n!o#p?q'"},
      {"~/ESSAI.RRR", "'~/ESSAI.RRR'"},
      {"/home/\xC3\xA9l\xC3\xA8ve/E.RRR", "'/home/\xC3\xA9l\xC3\xA8ve/E.RRR'"},
      {"/tmp/tab\there", "'/tmp/tab\there'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellWord(c.text), c.word) << c.text;
    EXPECT_EQ(AsTheShellReadsIt(ShellWord(c.text)), c.text) << c.word;
  }
}

#endif  // _WIN32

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
