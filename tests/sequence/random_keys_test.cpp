// Random keys at every prompt of the whole program: it never crashes, and
// every file it writes is a well-formed save file in the directory of the
// drive it names.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "sequence/random_run.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;

// Scripts in the byte form of RunOnRandomKeys: 3 idle, 4 Enter, 5 x a character.
std::vector<uint8_t> Keys(const std::string& characters) {
  std::vector<uint8_t> bytes;
  for (char c : characters) {
    if (c == '\r') {
      bytes.push_back(4);
    } else if (c == '~') {
      bytes.push_back(3);
    } else {
      bytes.push_back(5);
      bytes.push_back(static_cast<uint8_t>(c));
    }
  }
  return bytes;
}

struct Stage {
  const char* name;
  std::string prefix;  // keys that bring the program to the stage
};

class RandomKeysTest : public ::testing::TestWithParam<Stage> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vrz-random-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directory(root / "cwd");
    fs::create_directory(root / "a");
    previous = fs::current_path();
    fs::current_path(root / "cwd");
    setenv("VRZ_DRIVE_A", (root / "a").c_str(), 1);
  }
  void TearDown() override {
    fs::current_path(previous);
    unsetenv("VRZ_DRIVE_A");
    fs::remove_all(root);
  }
  void ExpectOnlySaveFiles() {
    static const std::regex name("[0-9A-Za-z]{1,8}\\.(RRR|XLS)");
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_directory()) {
        EXPECT_TRUE(entry.path() == root / "cwd" || entry.path() == root / "a") << entry.path();
        continue;
      }
      const std::string file = entry.path().filename();
      EXPECT_TRUE(std::regex_match(file, name)) << entry.path();
      if (file.size() > 4 && file.substr(file.size() - 4) == ".RRR") {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        ASSERT_EQ(bytes.rfind("EVARISTE REGRESSI 2.0\r\n", 0), 0u);
        // Five header lines and the comment, then 37-byte value lines.
        size_t at = 0;
        for (int line = 0; line < 6; ++line) at = bytes.find("\r\n", at) + 2;
        EXPECT_EQ((bytes.size() - at) % 37, 0u) << entry.path();
      }
    }
  }
  fs::path root, previous;
};

TEST_P(RandomKeysTest, NoCrashAndFilesOnlyWhereTheDriveSays) {
  std::mt19937 random(20261230);
  for (int run = 0; run < 12; ++run) {
    std::vector<uint8_t> script = Keys(GetParam().prefix);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < 3000; ++i) script.push_back(static_cast<uint8_t>(byte(random)));
    const int status = testing::RunOnRandomKeys(script.data(), script.size());
    // Still waiting for a key when the script ran out, or ended by the
    // program itself. Nothing else can end these runs: no break key among
    // the random ones, graphics always there, and every drive a writable
    // directory or one the save dialogue keeps asking the user to see to.
    EXPECT_TRUE(status == -1 || status == 0) << status;
  }
  ExpectOnlySaveFiles();
}

INSTANTIATE_TEST_SUITE_P(
    Prompts, RandomKeysTest,
    ::testing::Values(Stage{"port_prompt", "~"}, Stage{"baud_field", "~1"},
                      Stage{"measurement_loop", "~1\r "},
                      Stage{"save_dialogue", "~1\r 12.5\r~\r~1000\r~~"},
                      Stage{"name_field", "~1\r 1000\r~~a\r"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vrz
