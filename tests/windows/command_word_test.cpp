// The curve command in the words of a Windows command line, and those words
// as Windows reads them back: the word the end notes give for a path is
// that path again in CommandLineToArgvW, which vrz-courbe.exe reads its
// arguments with.
#include "devices/windows/command_word.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/windows/windows_text.h"
#include "pc/end_notes.h"

namespace vrz {
namespace {

using Lines = std::vector<std::string>;

// As it is, in double quotes, or none at all where cmd or PowerShell would
// read something else.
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

TEST(WindowsCommandWordTest, CommandLineToArgvWGivesBackThePath) {
  const std::string paths[] = {
      "A:\\ESSAI.RRR",
      "C:\\Program Files\\VRZ\\vrz-courbe.exe",
      "C:\\Users\\\xC3\x89l\xC3\xA8ve\\Mes titrages\\ESSAI.RRR",
      "C:\\a&b|c<d>e^f(g)h;i,j=k'l@m+n~o#p\\E.RRR",
      "C:\\Mes titrages\\",
      "C:\\Mes titrages\\\\",
      "\\\\serveur\\partage\\TP 1\\E.RRR",
  };
  for (const std::string& path : paths) {
    const std::string word = WindowsCommandWord(path);
    ASSERT_FALSE(word.empty()) << path;
    const std::wstring line = WideFromUtf8("vrz-courbe.exe " + word + " --silencieux");
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(arguments, nullptr);
    ASSERT_EQ(count, 3) << word;
    EXPECT_EQ(Utf8FromWide(arguments[1]), path) << word;
    EXPECT_EQ(Utf8FromWide(arguments[2]), "--silencieux") << word;
    ::LocalFree(arguments);
  }
}

TEST(WindowsCurveCommandTest, TheCurveCommandNamesTheProgramBesideVrzInWindowsWords) {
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
    EndNotes notes(WindowsCurveCommand(program));
    notes.CurveCommandFor(c.path);
    EXPECT_EQ(notes.Lines(), Lines{c.line}) << c.path;
  }
  // No vrz-courbe.exe beside vrz.exe: no line.
  EndNotes none(WindowsCurveCommand(""));
  none.CurveCommandFor("A:\\ESSAI.RRR");
  EXPECT_TRUE(none.Empty());
}

}  // namespace
}  // namespace vrz
