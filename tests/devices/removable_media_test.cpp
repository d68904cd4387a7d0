/*
 * Follows a drive letter from the system's mount table to a folder. ParseMountInfo splits the
 * table into entries, RemovableMedia keeps the mount points directly under a media root, and
 * DriveFolderFor picks one by letter unless a setting overrides it. These stages are checked on
 * literal values, so they need no special rights. The last test mounts real tmpfs folders, runs
 * MountedRemovableMedia and DriveFolder over them, and is skipped where mounting is refused.
 */
#include "devices/removable_media.h"

#include <stdlib.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "devices/temp_directory.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::TempDirectory;
using testing::TmpfsMounts;

std::vector<std::string> MountPoints(std::string_view mountInfo) {
  std::vector<std::string> points;
  for (const MountEntry& mount : ParseMountInfo(mountInfo)) points.push_back(mount.mountPoint);
  return points;
}

TEST(ParseMountInfo, TakesTheFieldsOfEachWholeLine) {
  // The optional fields before the lone "-" number one, none and four here, so the file system
  // type has no fixed position and must be found from the separator. The 040 in the last line is
  // octal for 32, a space.
  const auto mounts = ParseMountInfo(
      "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "90 22 8:17 / /media/eleve/CLE\\040USB rw,nosuid,nodev shared:1 master:2 "
      "propagate_from:3 unbindable - vfat /dev/sdb1 rw,uid=1000,codepage=437,errors=remount-ro");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/mnt2");
  EXPECT_EQ(mounts[0].fsType, "ext3");
  EXPECT_EQ(mounts[0].source, "/dev/root");
  EXPECT_EQ(mounts[1].mountPoint, "/");
  EXPECT_EQ(mounts[1].source, "/dev/sda1");
  EXPECT_EQ(mounts[2].mountPoint, "/media/eleve/CLE USB");  // the last line needs no newline
  EXPECT_EQ(mounts[2].fsType, "vfat");
  EXPECT_EQ(mounts[2].source, "/dev/sdb1");
}

// An escape is a backslash and three octal digits worth at most 255: 134 is 92, a backslash, while
// 400 is 256 and stays as written. What does not qualify is kept character for character, not
// dropped.
TEST(ParseMountInfo, UndoesTheKernelEscapesAndNothingElse) {
  const struct {
    const char* field;
    std::string mountPoint;
  } cases[] = {
      {"/media/eleve/MA\\040CLE", "/media/eleve/MA CLE"},
      {"/a\\011b\\012c\\134d", "/a\tb\nc\\d"},
      {"/\\101\\102", "/AB"},
      {"/plain\\", "/plain\\"},      // a backslash at the end
      {"/short\\04", "/short\\04"},  // too few digits
      {"/nine\\049", "/nine\\049"},  // not octal
      {"/big\\400", "/big\\400"},    // beyond a byte
      {"/twice\\134\\134", "/twice\\\\"},
  };
  for (const auto& c : cases) {
    const std::string line = "40 22 0:50 / "s + c.field + " rw - tmpfs src\\040x rw\n";
    const auto mounts = ParseMountInfo(line);
    ASSERT_EQ(mounts.size(), 1u) << c.field;
    EXPECT_EQ(mounts[0].mountPoint, c.mountPoint) << c.field;
    EXPECT_EQ(mounts[0].source, "src x") << c.field;
  }
}

TEST(ParseMountInfo, SkipsLinesThatAreNotWholeMounts) {
  const std::string good = "40 22 0:50 / /good rw - tmpfs none rw";
  // std::string rather than const char* for the sake of the last entry: its s suffix keeps the
  // text beyond the embedded NUL, where a C string would end after "36".
  const std::string bad[] = {
      "",
      "\n\n\n",
      "36 35 98:0",                                                     // cut short
      "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1",                     // no separator
      "36 35 98:0 /mnt1 /mnt2 rw,noatime master:1 - ext3",              // no source
      "36 35 98:0 /mnt1 /mnt2 rw,noatime - ext3 /dev/root",             // no super options
      "36 35 98:0 /mnt1 /mnt2 rw master:1 shared:2 unbindable - ext3",  // cut after optional fields
      "36 35 98:0 /mnt1 /mnt2 - ext3 /dev/root rw",                     // no options
      "x 35 98:0 / /mnt2 rw - ext3 /dev/root rw",                       // mount ID not a number
      "36 -1 98:0 / /mnt2 rw - ext3 /dev/root rw",                      // parent ID not a number
      "36 35 98 / /mnt2 rw - ext3 /dev/root rw",                        // no minor number
      "36 35 98:x / /mnt2 rw - ext3 /dev/root rw",
      "36 35 98:0 / mnt2 rw - ext3 /dev/root rw",  // not absolute
      "hello world",
      "\xff\xfe garbage \x01\x02 - - - - - - - - - -",
      "36\0 35 98:0 / /mnt2 rw - ext3 /dev/root rw"s,
  };
  // The good line before and after must both survive, which gives /good twice: a rejected line
  // costs only itself, and equal mounts are not merged at this stage.
  for (const std::string& line : bad) {
    EXPECT_TRUE(ParseMountInfo(line).empty()) << line;
    // Around a good line, it leaves the good one alone.
    EXPECT_EQ(MountPoints(good + "\n" + line + "\n" + good),
              (std::vector<std::string>{"/good", "/good"}))
        << line;
  }
}

TEST(ParseMountInfo, ExtraSpacesAndFieldsAreTolerated) {
  EXPECT_EQ(MountPoints("40  22 0:50 / /a rw  -  tmpfs none rw later-field\n"),
            (std::vector<std::string>{"/a"}));
}

TEST(DesktopMediaRoots, ForAPlainUserName) {
  EXPECT_EQ(DesktopMediaRoots("eleve"),
            (std::vector<std::string>{"/media/eleve", "/run/media/eleve"}));
  for (const char* user : {"", ".", "..", "a/b", "/"}) {
    EXPECT_TRUE(DesktopMediaRoots(user).empty()) << user;
  }
}

TEST(RemovableMedia, MountPointsDirectlyUnderAMediaRootOldestFirst) {
  const std::vector<std::string> roots = {"/media/eleve", "/run/media/eleve/"};
  // Only the mount point varies. With the same IDs and source on every line, the expected order
  // can come only from the order of the lines.
  const auto line = [](const std::string& mountPoint) {
    return "99 22 8:17 / " + mountPoint + " rw,nosuid shared:7 - vfat /dev/sdb1 rw\n";
  };
  const struct {
    const char* name;
    std::string mountInfo;
    // Expected in order of first appearance: CLE, DISK, CLE gives CLE, DISK, so the repeat neither
    // adds an entry nor moves the first. In the escape case 0112 reads as 011, a tab, then a plain
    // 2.
    std::vector<std::string> media;
  } cases[] = {
      {"empty", "", {}},
      {"no medium", line("/") + line("/home") + line("/media"), {}},
      {"in mounting order, from both roots",
       line("/run/media/eleve/ZED") + line("/media/eleve/ALPHA") + line("/media/eleve/MID"),
       {"/run/media/eleve/ZED", "/media/eleve/ALPHA", "/media/eleve/MID"}},
      {"escaped names", line("/media/eleve/MA\\040CLE\\0112"), {"/media/eleve/MA CLE\t2"}},
      {"not directly under a root",
       line("/media/eleve") + line("/media/eleve/") + line("/media/eleve/CLE/part") +
           line("/media/eleveX/CLE") + line("/media/prof/CLE") + line("/media/CLE") +
           line("/run/media/eleve") + line("/mnt/eleve/CLE"),
       {}},
      {"a mount over another is one medium",
       line("/media/eleve/CLE") + line("/media/eleve/DISK") + line("/media/eleve/CLE"),
       {"/media/eleve/CLE", "/media/eleve/DISK"}},
      {"garbage between",
       line("/media/eleve/A") + "garbage\n" + line("/media/eleve/B"),
       {"/media/eleve/A", "/media/eleve/B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RemovableMedia(c.mountInfo, roots), c.media) << c.name;

  // No root, an empty one and a relative one match nothing. The /X line is there for the empty
  // root: with a slash appended it would become "/" and take /X for a medium.
  for (const std::vector<std::string>& odd :
       {std::vector<std::string>{}, std::vector<std::string>{""},
        std::vector<std::string>{"media/eleve"}}) {
    EXPECT_TRUE(RemovableMedia(line("/media/eleve/A") + line("/X"), odd).empty());
  }
  EXPECT_EQ(RemovableMedia(line("/X") + line("/X/Y"), {"/"}), (std::vector<std::string>{"/X"}));
}

TEST(DriveFolderFor, SettingThenMediumThenTheCurrentDirectory) {
  const std::vector<std::string> two = {"/media/eleve/CLE", "/media/eleve/DISK"};
  const std::vector<std::string> one = {"/media/eleve/CLE"};
  const struct {
    char letter;
    const char* setting;
    // A reference to `two` or `one`. The `{}` of the last row is a temporary, which brace
    // initialization keeps alive as long as `cases` itself.
    const std::vector<std::string>& media;
    std::string folder;
  } cases[] = {
      {'A', nullptr, two, "/media/eleve/CLE"},
      {'B', nullptr, two, "/media/eleve/DISK"},
      {'C', nullptr, two, ""},
      {'Z', nullptr, two, ""},
      {'A', "", two, "/media/eleve/CLE"},
      {'A', "/srv/disquette", two, "/srv/disquette"},
      {'B', "/srv/b", one, "/srv/b"},
      {'C', "/srv/c", two, "/srv/c"},
      {'B', nullptr, one, ""},
      {'A', nullptr, {}, ""},
  };
  // The letter is an index into the media, A for 0 and B for 1, so C with two media yields an
  // empty folder. Null and empty settings both count as unset, and a real one wins even for a
  // letter with no medium.
  for (const auto& c : cases) {
    EXPECT_EQ(DriveFolderFor(c.letter, c.setting, c.media), c.folder)
        << c.letter << " " << (c.setting ? c.setting : "(unset)");
  }
}

TEST(DriveFolder, TheSettingWins) {
  EXPECT_EQ(DriveFolder('Q', "/srv/q", {}), "/srv/q");
  EXPECT_EQ(DriveFolder('Q', "", {}), "");
  EXPECT_EQ(DriveFolder('A', "/srv/a", {"/nulle/part"}), "/srv/a");
}


TEST(MountedRemovableMedia, FindsARealMountUnderAMediaRoot) {
  TempDirectory directory("vrz-media");
  ASSERT_FALSE(directory.path().empty());
  // The kernel reports mount points with links resolved, so the expected paths start from the
  // canonical directory; they would differ wherever the temporary directory is reached through a
  // link.
  const fs::path root = fs::canonical(directory.path()) / "media" / "eleve";
  TmpfsMounts mounts;  // unmounted before the folder is removed
  const fs::path stick = root / "MA CLE\tUSB";
  const int refused = mounts.Mount(stick);
  // Only missing rights or a missing tmpfs skip the test; another error reaches the assertion
  // below and fails it.
  if (refused == EPERM || refused == EACCES || refused == ENODEV) {
    GTEST_SKIP() << "mounting is not permitted here: " << std::strerror(refused);
  }
  ASSERT_EQ(refused, 0) << std::strerror(refused);
  ASSERT_EQ(mounts.Mount(fs::canonical(directory.path()) / "media" / "other" / "CLE"), 0);
  ASSERT_EQ(mounts.Mount(root / "DISK"), 0);
  // Has to follow the stick's own mount, which would otherwise cover it.
  ASSERT_EQ(mounts.Mount(stick / "inside"), 0);

  const std::vector<std::string> media = MountedRemovableMedia({root.string()});
  EXPECT_EQ(media, (std::vector<std::string>{stick.string(), (root / "DISK").string()}));

  EXPECT_EQ(DriveFolder('A', "", {root.string()}), stick.string());
  EXPECT_EQ(DriveFolder('B', "", {root.string()}), (root / "DISK").string());
  EXPECT_EQ(DriveFolder('C', "", {root.string()}), "");
}

}  // namespace
}  // namespace vrz
