// The curve command's words as Windows reads them back: the word the end
// notes give for a path is that path again in CommandLineToArgvW, which
// vrz-courbe.exe reads its arguments with.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>

#include "devices/windows/windows_text.h"
#include "pc/end_notes.h"

namespace vrz {
namespace {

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

}  // namespace
}  // namespace vrz
