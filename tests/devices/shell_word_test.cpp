// The curve command in the words of a POSIX shell, as the shell reads it.
#include "devices/shell_word.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/end_notes.h"

namespace vrz {
namespace {

using Lines = std::vector<std::string>;

// The files' line stays where the first FileWritten put it and takes in later paths; the command
// goes right after it, ahead of notes added in between, here "entre".
TEST(ShellCurveCommandTest, TheCurveCommandFollowsTheFilesLine) {
  EndNotes notes(ShellCurveCommand());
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
  EndNotes accented(ShellCurveCommand());
  // The space puts the path in quotes, and the UTF-8 pairs C3 A9 and C3 A8 come out as the single
  // code page bytes 82 and 8A.
  accented.CurveCommandFor("/home/\xC3\xA9l\xC3\xA8ve/Mes titrages/ESSAI.RRR");
  EXPECT_EQ(accented.Lines(),
            Lines{"Courbe : vrz-courbe '/home/\x82l\x8Ave/Mes titrages/ESSAI.RRR'"});
  // A shell takes every path: the command is always given, as the notes
  // can show it.
  EndNotes euro(ShellCurveCommand("/opt/vrz/bin/vrz-courbe"));
  euro.CurveCommandFor("/tmp/\xE2\x82\xAC/E.RRR");
  EXPECT_EQ(euro.Lines(), Lines{"Courbe : /opt/vrz/bin/vrz-courbe '/tmp/?/E.RRR'"});
}

// What a POSIX shell gives back for the word: `sh -c 'printf %s WORD'`.
std::string AsTheShellReadsIt(const std::string& word) {
  // popen already hands its string to a shell, so the printf command is quoted as a whole to reach
  // the inner sh intact: for 'a b' the outer shell reads sh -c 'printf %s '\''a b'\'''. printf %s
  // adds no newline, so the output is the word's value and nothing else.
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
    // This pins the spelling, the next check the meaning. Only the spelling can show a missing ''
    // for empty text, since printf %s without an argument prints nothing too.
    EXPECT_EQ(ShellWord(c.text), c.word) << c.text;
    EXPECT_EQ(AsTheShellReadsIt(ShellWord(c.text)), c.text) << c.word;
  }
}

}  // namespace
}  // namespace vrz
