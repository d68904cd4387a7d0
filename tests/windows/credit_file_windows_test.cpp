// The school's credit line on Windows: credit.txt beside vrz.exe, read
// through the Windows API.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "main/credit_file.h"
#include "sequence/program.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;

// The expected path is worked out from the running test program, since a null module handle names
// the process's own executable; the test holds wherever that program is built.
TEST(CreditFileOnWindows, IsBesideTheProgram) {
  wchar_t name[MAX_PATH];
  ASSERT_GT(::GetModuleFileNameW(nullptr, name, MAX_PATH), 0u);
  EXPECT_EQ(CreditFilePath(), fs::path(name).parent_path() / L"credit.txt");
}

TEST(CreditFileOnWindows, EachKindOfFileGivesItsLine) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const fs::path folder =
      fs::temp_directory_path() / ("vrz-credit-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(folder);
  const std::string kDefault(kDefaultCreditLine);
  // The bytes are a std::string because they may hold zeros: the UTF-16 case gives its length, 8,
  // for the two-byte mark and three two-byte characters.
  struct Case {
    const char* what;
    std::string bytes;
    std::string line;  // CP437
  } cases[] = {
      // Notepad's UTF-8, with its byte-order mark and CR LF.
      {"Notepad's UTF-8", "\xEF\xBB\xBFLyc\xC3\xA9" "e Curie - labo@curie.example.fr\r\nsuite\r\n",
       "Lyc\x82" "e Curie - labo@curie.example.fr"},
      {"Windows-1252", "Lyc\xE9" "e Curie\r\n", "Lyc?e Curie"},
      {"Notepad's Unicode (UTF-16)", std::string("\xFF\xFEL\0y\0c\0", 8), kDefault},
      {"empty", "", kDefault},
      {"larger than any credit file", std::string(1 << 20, 'x'), kDefault},
  };
  const fs::path path = folder / "credit.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // read below. Opening it empties the file of the previous case, and binary mode keeps CR LF as
    // written.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(CreditLineFromFile(path), c.line);
  }
  EXPECT_EQ(CreditLineFromFile(folder / "missing.txt"), kDefault);
  fs::create_directory(folder / "folder");
  EXPECT_EQ(CreditLineFromFile(folder / "folder"), kDefault);
  EXPECT_EQ(CreditLineFromFile(L"\\\\.\\NUL"), kDefault) << "a device";
  // With an error code, a failed clean-up does not throw and so does not fail the test.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace vrz
