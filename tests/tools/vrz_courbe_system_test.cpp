// vrz-courbe's dealings with its system through file_io.h, the same cases
// on POSIX and on Windows (under Wine): UTF-8 names, what is refused and
// why, every output or none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "vrz-courbe/command_line.h"
#include "vrz-courbe/file_io.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {
namespace {

namespace fs = std::filesystem;

// UTF-8 in and out of std::filesystem, whatever the platform's code page.
fs::path FromUtf8(const std::string& text) {
  // A char8_t string tells fs::path that the bytes are UTF-8; a plain char string would be read on
  // Windows in the native narrow encoding and accented names would change.
  return fs::path(std::u8string(text.begin(), text.end()));
}
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Gives each test its own empty directory. The functions under test take UTF-8 strings, so a test
// builds their arguments with At() and then checks the result on disk through Names() and
// Contents().
class CourbeSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // The random number keeps runs going on at the same time out of each other's directory.
    directory_ = fs::temp_directory_path() / ("vrz-courbe-system-" + std::to_string(seed()));
    fs::create_directories(directory_);
  }
  void TearDown() override {
    std::error_code ignored;
    // One test leaves a file without write permission, and Windows can refuse to delete such a
    // file, so the permissions come back before the removal. The error codes keep a failed cleanup
    // from throwing.
    for (const auto& entry : fs::recursive_directory_iterator(directory_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(directory_, ignored);
  }
  std::string At(const std::string& name) const { return Utf8(directory_ / FromUtf8(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory_)) {
      names.push_back(Utf8(entry.path().filename()));
    }
    // A directory iterator gives its entries in no particular order, so they are sorted before a
    // test compares them with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Contents(const std::string& name) const {
    std::ifstream in(directory_ / FromUtf8(name), std::ios::binary);
    // A file that cannot be opened gives an empty string here, not a failure.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  fs::path directory_;
};

TEST_F(CourbeSystemTest, WritesAndReadsBackUnderAccentedNames) {
  const std::string name = "\xC3\x89l\xC3\xA8ves de 1re \xE2\x80\x94 TP";  // Élèves de 1re — TP
  std::string error;
  // The length is given because the text holds a NUL: without it the string would end after the 7
  // bytes of "binaire". The CR LF and the lone LF would show any text-mode conversion.
  const std::string bytes("binaire\0\r\n\x89PNG\n", 15);
  ASSERT_TRUE(WriteAllOrNothing({{At(name + ".csv"), "a;b\r\n"}, {At(name + ".png"), bytes}}, error))
      << error;
  EXPECT_EQ(Names(), (std::vector<std::string>{name + ".csv", name + ".png"}));
  const FileRead read = ReadTitrationBytes(At(name + ".png"));
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(read.bytes, bytes) << "no line ends turned";
  // An existing writable output is replaced.
  ASSERT_TRUE(WriteAllOrNothing({{At(name + ".csv"), "nouveau"}}, error)) << error;
  EXPECT_EQ(Contents(name + ".csv"), "nouveau");
}

TEST_F(CourbeSystemTest, RefusesWhatIsNoTitrationFileWithTheReason) {
  fs::create_directory(directory_ / "dossier.RRR");
  {
    std::ofstream big(directory_ / "gros.RRR", std::ios::binary);
    // One byte more than the limit. The enclosing block closes the stream, so the whole file is on
    // disk before it is read.
    big << std::string(kTitrationFileLimit + 1, 'x');
  }
  struct Case {
    std::string path, error;
  };
  const Case cases[] = {
      {At("absent.RRR"), "fichier ou dossier introuvable"},
      {At("absent/ESSAI.RRR"), "fichier ou dossier introuvable"},
      {At("dossier.RRR"), "c'est un dossier, pas un fichier"},
      {At("gros.RRR"), "le fichier est trop grand pour un titrage (plus de 1 Mo)"},
  };
  for (const Case& c : cases) {
    const FileRead read = ReadTitrationBytes(c.path);
    EXPECT_FALSE(read.ok) << c.path;
    EXPECT_EQ(read.error, c.error) << c.path;
  }
}

TEST_F(CourbeSystemTest, AnOutputThatCannotBeWrittenLeavesNoneOfThem) {
  fs::create_directory(directory_ / "pris.svg");
  struct Case {
    const char* what;
    std::vector<OutputFile> files;
    std::string error;
  };
  // The output that can be written comes first in both cases, so writing the files one after the
  // other under their final names would leave A.csv behind.
  const Case cases[] = {
      {"a folder in the way", {{At("A.csv"), "t"}, {At("pris.svg"), "s"}},
       At("pris.svg") + " : c'est un dossier, pas un fichier"},
      {"a folder that is not there", {{At("A.csv"), "t"}, {At("absent/A.png"), "p"}},
       At("absent/A.png") + " : fichier ou dossier introuvable"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteAllOrNothing(c.files, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    // The folder made by the test is the only entry left, which also rules out files under
    // temporary names.
    EXPECT_EQ(Names(), (std::vector<std::string>{"pris.svg"})) << c.what << ": nothing left";
  }
}

// A read-only output is never replaced, and nothing else is written.
TEST_F(CourbeSystemTest, AReadOnlyOutputIsRefusedAndNothingIsWritten) {
  {
    std::ofstream kept(directory_ / "A.png", std::ios::binary);
    kept << "ancien";
  }
  // The three write bits go together because Windows has a single read-only attribute for a file,
  // not one for each class of user.
  fs::permissions(directory_ / "A.png", fs::perms::owner_write | fs::perms::group_write |
                                            fs::perms::others_write,
                  fs::perm_options::remove);
  // A.csv does not exist yet and so is not listed; only an existing file can be read-only.
  EXPECT_EQ(ReadOnlyFiles({At("A.csv"), At("A.png")}), std::vector<std::string>{At("A.png")});
  std::string error;
  EXPECT_FALSE(WriteAllOrNothing({{At("A.csv"), "t"}, {At("A.png"), "p"}}, error));
  EXPECT_EQ(error, At("A.png") + " : " + kReadOnlyText);
  EXPECT_EQ(Names(), std::vector<std::string>{"A.png"});
  EXPECT_EQ(Contents("A.png"), "ancien");
}

TEST_F(CourbeSystemTest, TwoNamesOfOneFileAreOneFileAndAFolderIsAFolder) {
  {
    std::ofstream one(directory_ / "ESSAI.RRR", std::ios::binary);
    one << "x";
    std::ofstream other(directory_ / "AUTRE.RRR", std::ios::binary);
    other << "x";
  }
  fs::create_directory(directory_ / "TP");
  // TP is created above because POSIX resolves "TP/.." only through a folder that exists.
  EXPECT_TRUE(SameFile(At("ESSAI.RRR"), At("TP/../ESSAI.RRR")));
  EXPECT_FALSE(SameFile(At("ESSAI.RRR"), At("AUTRE.RRR")));
  EXPECT_FALSE(SameFile(At("ESSAI.RRR"), At("absent.RRR")));
  EXPECT_TRUE(IsDirectory(At("TP")));
  EXPECT_FALSE(IsDirectory(At("ESSAI.RRR")));
  EXPECT_FALSE(IsDirectory(At("absent")));
#ifdef _WIN32
  // Windows names are not case-sensitive.
  EXPECT_TRUE(SameFile(At("ESSAI.RRR"), At("essai.rrr")));
#endif
}

// The outputs go beside the input, whichever separators the system takes.
TEST(CourbeOutputPath, FollowsTheSystemsSeparators) {
  struct Case {
    std::string input, directory, csv;
  };
  // Only a dot in the last part of the path starts an extension: "TP.1/ESSAI" gives
  // "TP.1/ESSAI.csv", not "TP.csv". On Windows "A:" is joined without a separator, since "A:\"
  // would name the root of the drive instead of its current folder; elsewhere a backslash is an
  // ordinary character of the name.
  const std::vector<Case> cases = {
      {"TP.1/ESSAI", "", "TP.1/ESSAI.csv"},
      {"ESSAI.RRR", "out/", "out/ESSAI.csv"},
#ifdef _WIN32
      {"C:\\TP.1\\ESSAI", "", "C:\\TP.1\\ESSAI.csv"},
      {"C:\\TP\\ESSAI.RRR", "D:\\out", "D:\\out\\ESSAI.csv"},
      {"A:ESSAI.RRR", "", "A:ESSAI.csv"},
      {"C:\\TP\\ESSAI.RRR", "A:", "A:ESSAI.csv"},
#else
      {"TP\\1/ESSAI.RRR", "", "TP\\1/ESSAI.csv"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(OutputPath(c.input, c.directory, ".csv"), c.csv) << c.input;
}

}  // namespace
}  // namespace vrz::courbe
