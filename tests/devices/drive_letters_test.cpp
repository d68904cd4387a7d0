// The drives' rules both platforms share: the form of a drive path that
// reaches the system, and which medium A: and B: are.
#include "devices/drive_letters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vrz {
namespace {

TEST(PlainDrivePathTest, ALetterAColonAndAPlainNameOnly) {
  const struct {
    std::string drivePath;
    bool plain;
  } cases[] = {
      {"A:ESSAI.RRR", true},
      {"c:essai.xls", true},
      {"Z:E", true},
      {"T:a b.RRR", true},  // a space is a character of the name
      {"T:\x82t\x82.RRR", true},  // CP437 letters too
      {"T:...", true},
      // Not a drive letter.
      {"1:ESSAI.RRR", false},
      {" :ESSAI.RRR", false},
      {"\x82:ESSAI.RRR", false},
      {"@:ESSAI.RRR", false},
      {"[:ESSAI.RRR", false},
      // Not a letter and a colon.
      {"AESSAI.RRR", false},
      {"A", false},
      {"", false},
      // Not a plain name: none, the folder itself or its parent, a folder,
      // another drive, the end of the name.
      {"A:", false},
      {"A:.", false},
      {"A:..", false},
      {"A:../ESSAI.RRR", false},
      {"A:/etc/passwd", false},
      {"A:DIR/ESSAI.RRR", false},
      {"A:\\ESSAI.RRR", false},
      {"A:DIR\\ESSAI.RRR", false},
      {"A:C:ESSAI.RRR", false},
      {"A:ESSAI.RRR:flux", false},
      {std::string("A:ESS\0AI.RRR", 12), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainDrivePath(c.drivePath), c.plain) << c.drivePath;
}

TEST(RemovableMediumTest, AIsTheFirstMediumBTheSecondNoOtherLetterHasOne) {
  const std::vector<std::string> two = {"/media/eleve/CLE", "/media/eleve/DISK"};
  EXPECT_EQ(RemovableMediumFor('A', two), "/media/eleve/CLE");
  EXPECT_EQ(RemovableMediumFor('B', two), "/media/eleve/DISK");
  EXPECT_EQ(RemovableMediumFor('C', two), "");
  const std::vector<std::string> one = {"E:\\"};
  EXPECT_EQ(RemovableMediumFor('A', one), "E:\\");
  const std::vector<std::string> none;
  EXPECT_EQ(RemovableMediumFor('A', none), "");
}

}  // namespace
}  // namespace vrz
