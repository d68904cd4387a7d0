// The school's credit line, read from its file by the composition root: what
// each kind of file gives the graph screen.
#include "main/credit_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "devices/temp_directory.h"
#include "pc/cp437.h"
#include "sequence/program.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;

// Writes small files into a temporary directory and compares the line CreditLineFromFile returns
// with the expected CP437 text, or with kDefault where there is no usable line. The first test
// varies the bytes of one regular file; the other two vary what stands at the path and whether it
// may be read. Trouble comes back as the default line, so the expectations compare strings and
// look for no error code.
const std::string kDefault(kDefaultCreditLine);

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a caller reads it. Opening truncates, which lets one path serve every case, and binary
// mode keeps line ends as given.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CreditFile, EachKindOfFileGivesItsLine) {
  // The literal is split after \xA9 because a hex escape takes all the hex digits that follow, the
  // e included. The text is 39 bytes of UTF-8 for 38 characters, so a cut counted in bytes would
  // lose the final r.
  const std::string thirtyEight = "Lyc\xC3\xA9" "e Jean Moulin - labo@jm.example.fr";  // é is one
  ASSERT_EQ(Cp437FromUtf8(thirtyEight).size(), 38u);
  const std::string thirtyEightCp437 = "Lyc\x82" "e Jean Moulin - labo@jm.example.fr";
  struct Case {
    const char* what;
    // Cases holding a NUL pass an explicit length, 12 for the first one, since a plain literal
    // would stop at the NUL.
    std::string bytes;
    std::string line;  // CP437
  } cases[] = {
      {"one line", "Lyc\xC3\xA9" "e Curie - M. Martin, labo 3\n",
       "Lyc\x82" "e Curie - M. Martin, labo 3"},
      {"no line end, blanks around", "  \tLyc\xC3\xA9" "e Curie  ", "Lyc\x82" "e Curie"},
      {"only the first line", "Lyc\xC3\xA9" "e Curie\nsecond line\n", "Lyc\x82" "e Curie"},
      {"Windows line ends and a byte-order mark", "\xEF\xBB\xBFLyc\xC3\xA9" "e Curie\r\nsuite\r\n",
       "Lyc\x82" "e Curie"},
      {"exactly 38 characters", thirtyEight + "\n", thirtyEightCp437},
      {"39 characters are cut to 38", thirtyEight + "X\n", thirtyEightCp437},
      {"a long line is cut to 38", std::string(300, 'a'), std::string(38, 'a')},
      {"characters outside CP437", "Ko\xC5\x82o \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xC3\xA0",
       "Ko?o ? ?? ? \x85"},
      {"Latin-1 bytes are not UTF-8", "Lyc\xE9" "e \xC0 Paris", "Lyc?e ? Paris"},
      {"Windows-1252 quotes", "l\x92\xE9" "cole", "l??cole"},
      {"empty", "", kDefault},
      {"an empty first line", "\nLyc\xC3\xA9" "e Curie\n", kDefault},
      {"blanks only", "   \t \r\n", kDefault},
      {"binary: a NUL", std::string("Lyc\xC3\xA9" "e\0Curie", 12), kDefault},
      {"binary: a picture", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), kDefault},
      {"UTF-16 (NUL bytes)", std::string("\xFF\xFEL\0y\0c\0", 8), kDefault},
      {"a control byte", "Lyc\x1B[31me", kDefault},
      {"just below the limit", std::string(kCreditFileLimit - 6, ' ') + "Curie\n", "Curie"},
      {"larger than any credit file", "Lyc\xC3\xA9" "e Curie\n" + std::string(1 << 20, 'x'), kDefault},
  };
  TempDirectory dir("vrz-credit");
  ASSERT_FALSE(dir.path().empty());
  const fs::path path = dir.path() / "credit";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(path, c.bytes);
    EXPECT_EQ(CreditLineFromFile(path), c.line);
  }
}

TEST(CreditFile, WhatIsNoPlainFileGivesTheDefaultWithoutWaiting) {
  TempDirectory dir("vrz-credit");
  ASSERT_FALSE(dir.path().empty());
  EXPECT_EQ(CreditLineFromFile(dir.path() / "credit"), kDefault) << "missing";
  EXPECT_EQ(CreditLineFromFile(dir.path() / "missing" / "credit"), kDefault) << "no folder";
  fs::create_directory(dir.path() / "folder");
  EXPECT_EQ(CreditLineFromFile(dir.path() / "folder"), kDefault) << "a folder";
  // A pipe nobody writes to: an open that waited would wait for ever.
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0644), 0);
  EXPECT_EQ(CreditLineFromFile(dir.path() / "pipe"), kDefault) << "a pipe";
  // Reading /dev/zero never meets an end of file, so a loop waiting for one would not return.
  EXPECT_EQ(CreditLineFromFile("/dev/zero"), kDefault) << "a device";
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "dangling");
  EXPECT_EQ(CreditLineFromFile(dir.path() / "dangling"), kDefault) << "a dangling link";
  // A link to a good file is followed, as an administrator may keep the
  // line elsewhere.
  Write(dir.path() / "school.txt", "Lyc\xC3\xA9" "e Curie\n");
  fs::create_symlink(dir.path() / "school.txt", dir.path() / "linked");
  EXPECT_EQ(CreditLineFromFile(dir.path() / "linked"), "Lyc\x82" "e Curie");
}

TEST(CreditFile, AFileThatCannotBeReadGivesTheDefault) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDirectory dir("vrz-credit");
  ASSERT_FALSE(dir.path().empty());
  const fs::path path = dir.path() / "credit";
  Write(path, "Lyc\xC3\xA9" "e Curie\n");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  EXPECT_EQ(CreditLineFromFile(path), kDefault);
}

}  // namespace
}  // namespace vrz
