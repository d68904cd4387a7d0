// The drives of this machine: drive paths to host paths, and the files the
// real system calls create on them.
#include "devices/drives.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>

#include "data/data_fixture.h"
#include "devices/posix_file_system.h"
#include "support/environment_drives.h"
#include "devices/temp_directory.h"

namespace vrz {
namespace {

class DrivePathTest : public testing::DriveDirectory {};

TEST_F(DrivePathTest, MapsLettersOfEitherCaseAndRefusesEverythingElse) {
  setenv("VRZ_DRIVE_B", "/media/cle/", 1);
  unsetenv("VRZ_DRIVE_A");
  setenv("VRZ_DRIVE_E", "", 1);
  const std::string t = directory_.string() + "/";
  const struct {
    std::string drivePath;
    int error;
    std::string hostPath;
  } cases[] = {
      {"T:essai.RRR", 0, t + "essai.RRR"},
      {"t:essai.XLS", 0, t + "essai.XLS"},
      {"B:MESURE1.RRR", 0, "/media/cle/MESURE1.RRR"},
      {"b:x", 0, "/media/cle/x"},
      {"A:essai.RRR", 0, "essai.RRR"},  // unset: the current directory
      {"E:essai.RRR", 0, "essai.RRR"},  // empty counts as unset
      {"1:essai.RRR", ENOENT, ""},
      {" :essai.RRR", ENOENT, ""},
      {"\x82:essai.RRR", ENOENT, ""},
      {"T:", ENOENT, ""},
      {"T:.", ENOENT, ""},
      {"T:..", ENOENT, ""},
      {"T:../etc/passwd", ENOENT, ""},
      {"T:/etc/passwd", ENOENT, ""},
      {std::string("T:ess\0ai", 8), ENOENT, ""},
      {"Tessai.RRR", ENOENT, ""},
      {"T", ENOENT, ""},
      {"", ENOENT, ""},
  };
  for (const auto& c : cases) {
    std::string hostPath;
    EXPECT_EQ(HostPathForDrivePath(c.drivePath, testing::DrivesFromEnvironment(), hostPath),
              c.error)
        << c.drivePath;
    if (c.error == 0) {
      EXPECT_EQ(hostPath, c.hostPath) << c.drivePath;
    }
  }
  unsetenv("VRZ_DRIVE_B");
  unsetenv("VRZ_DRIVE_E");
}

// The path said to the user is absolute, even for a drive that is the
// current directory or a folder given relative to it.
TEST_F(DrivePathTest, TheUserIsShownAbsolutePaths) {
  setenv("VRZ_DRIVE_R", "mesures/../titrages/", 1);
  unsetenv("VRZ_DRIVE_Z");
  const std::string here = std::filesystem::current_path().string();
  const std::string t = directory_.string() + "/";
  const struct {
    std::string drivePath;
    std::string shown;
  } cases[] = {
      {"T:essai.RRR", t + "essai.RRR"},
      {"Z:essai.RRR", here + "/essai.RRR"},
      {"z:ESSAI.XLS", here + "/ESSAI.XLS"},
      {"R:essai.RRR", here + "/titrages/essai.RRR"},
      {"1:essai.RRR", ""},
      {"T:../essai.RRR", ""},
  };
  PosixFileSystem files(testing::DrivesFromEnvironment());
  for (const auto& c : cases) EXPECT_EQ(files.HostPath(c.drivePath), c.shown) << c.drivePath;
  EXPECT_EQ(AbsoluteHostPath("/media/eleve/CLE/ESSAI.RRR"), "/media/eleve/CLE/ESSAI.RRR");
  EXPECT_EQ(AbsoluteHostPath("./ESSAI.RRR"), here + "/ESSAI.RRR");
  unsetenv("VRZ_DRIVE_R");
}

class PosixFileSystemTest : public testing::DriveDirectory {
 protected:
  testing::EnvironmentFileSystem files;
};

// A file without any write permission is read-only to the program, even for
// root, whom the system itself would let write it.
TEST_F(PosixFileSystemTest, AReadOnlyFileIsAccessDeniedAndKeptWhoeverRuns) {
  for (const mode_t mode : {0444, 0400, 0555, 0000}) {
    Put("ESSAI.RRR", "mesures");
    ASSERT_EQ(::chmod(PathOf("ESSAI.RRR").c_str(), mode), 0);
    const int fd = files.Create("T:ESSAI.RRR");
    EXPECT_EQ(FailureOf(fd), HostFailure::kAccessDenied) << std::oct << mode;
    if (fd >= 0) files.Close(fd);
    ASSERT_EQ(::chmod(PathOf("ESSAI.RRR").c_str(), 0644), 0);
    EXPECT_EQ(Contents("ESSAI.RRR"), "mesures") << std::oct << mode;
  }
}

TEST_F(PosixFileSystemTest, AWritableFileIsCutToLengthZeroAndANewOneCreated) {
  for (const mode_t mode : {0644, 0200, 0602}) {
    Put("ESSAI.RRR", std::string(300, 'x'));
    ASSERT_EQ(::chmod(PathOf("ESSAI.RRR").c_str(), mode), 0);
    const int fd = files.Create("T:ESSAI.RRR");
    ASSERT_GE(fd, 0) << std::oct << mode;
    EXPECT_EQ(files.Write(fd, "neuf", 4), 4);
    EXPECT_EQ(files.Close(fd), 0);
    ASSERT_EQ(::chmod(PathOf("ESSAI.RRR").c_str(), 0644), 0);
    EXPECT_EQ(Contents("ESSAI.RRR"), "neuf") << std::oct << mode;
  }
  const int fd = files.Create("T:NOUVEAU.XLS");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(files.Close(fd), 0);
  struct stat created {};
  ASSERT_EQ(::stat(PathOf("NOUVEAU.XLS").c_str(), &created), 0);
  EXPECT_NE(created.st_mode & 0222, 0u);
}

// Without a VRZ_DRIVE_A, A: is the USB stick the desktop mounted: a file
// saved on A: lands on the stick, B: (no second stick) and C: stay the
// current directory; once the stick is gone, A: is the current directory too.
TEST(DriveOnAUsbStick, ASaveOnAGoesToTheMountedStickAndBackToTheCurrentDirectory) {
  testing::TempDirectory directory("vrz-media");
  ASSERT_FALSE(directory.path().empty());
  const std::filesystem::path root = std::filesystem::canonical(directory.path()) / "eleve";
  const std::filesystem::path stick = root / "CLE USB";
  std::string hostPath;
  {
    testing::TmpfsMounts mounts;
    const int refused = mounts.Mount(stick);
    if (refused == EPERM || refused == EACCES || refused == ENODEV) {
      GTEST_SKIP() << "mounting is not permitted here: " << std::strerror(refused);
    }
    ASSERT_EQ(refused, 0) << std::strerror(refused);
    setenv("VRZ_MEDIA_ROOT", root.c_str(), 1);
    unsetenv("VRZ_DRIVE_A");
    unsetenv("VRZ_DRIVE_B");
    unsetenv("VRZ_DRIVE_C");

    PosixFileSystem files(testing::DrivesFromEnvironment());
    const int fd = files.Create("A:ESSAI.RRR");
    ASSERT_GE(fd, 0) << std::strerror(SystemCodeOf(fd));
    EXPECT_EQ(files.Write(fd, "mesures", 7), 7);
    EXPECT_EQ(files.Sync(fd), 0);
    EXPECT_EQ(files.Close(fd), 0);
    std::ifstream saved(stick / "ESSAI.RRR", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(saved), {}), "mesures");

    for (const char* other : {"B:ESSAI.RRR", "C:ESSAI.RRR"}) {
      ASSERT_EQ(HostPathForDrivePath(other, testing::DrivesFromEnvironment(), hostPath), 0);
      EXPECT_EQ(hostPath, "ESSAI.RRR") << other;
    }
  }
  // Unplugged (unmounted): the current directory, as with no stick at all.
  ASSERT_EQ(HostPathForDrivePath("A:ESSAI.RRR", testing::DrivesFromEnvironment(), hostPath), 0);
  EXPECT_EQ(hostPath, "ESSAI.RRR");
  unsetenv("VRZ_MEDIA_ROOT");
}

}  // namespace
}  // namespace vrz
