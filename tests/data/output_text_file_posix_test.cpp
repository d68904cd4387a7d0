#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "data/data_fixture.h"
#include "data/output_text_file.h"
#include "devices/posix_failures.h"
#include "support/environment_drives.h"
#include "support/faulty_file_system.h"

// The output file over the POSIX calls: the errno values of Linux, drives
// that are missing folders, a real full disk (/dev/full).

namespace vrz {
namespace {

using Call = FaultyFileSystem::Call;

class OutputTextFilePosixTest : public testing::DriveDirectory {
 protected:
  FaultyFileSystem files;
  OutputTextFile file{files};
};

TEST(FailureCodeTest, MapsEachErrnoToTheProgramsCode) {
  const struct {
    int error;
    int code;
  } cases[] = {
      {ENOENT, 3},     {ENOTDIR, 3},  {ENAMETOOLONG, 3}, {ELOOP, 3},   {EMFILE, 4},
      {ENFILE, 4},     {EACCES, 5},   {EPERM, 5},        {EISDIR, 5},  {ETXTBSY, 5},
      {ENOMEM, 8},     {ENOSPC, 101}, {EDQUOT, 101},     {EFBIG, 101}, {EROFS, 150},
      {ENOMEDIUM, 152}, {ENXIO, 152}, {ENODEV, 152},     {ESTALE, 152}, {EIO, 162},
      {EINVAL, 162},   {EBADF, 162},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureCodeFor(HostFailureForErrno(c.error)), c.code) << c.error;
  }
  for (int error = 1; error < 512; ++error) {
    const int code = FailureCodeFor(HostFailureForErrno(error));
    EXPECT_TRUE(code >= 1 && code <= 255) << error;
  }
}

TEST_F(OutputTextFilePosixTest, MissingDrivesAndDirectoriesArePathNotFound) {
  setenv("VRZ_DRIVE_Q", (directory_ / "absent").c_str(), 1);
  for (const char* path : {"Q:essai.RRR", "1:essai.RRR", "T:a/b.RRR"}) {
    file.Create(path);
    EXPECT_FALSE(file.IsOpen()) << path;
    EXPECT_EQ(file.PendingPlace(), IoPlace::kCreate) << path;
    EXPECT_EQ(file.TakeIoFailure(), 3) << path;
  }
  unsetenv("VRZ_DRIVE_Q");
  EXPECT_FALSE(std::filesystem::exists(directory_ / "absent"));
}

// The real folder sync: the drive's folder, whatever the name; a drive
// that does not exist has no folder to sync. A device behind the name (a
// link to /dev/null) is in a folder like any file.
TEST_F(OutputTextFilePosixTest, TheRealFolderSyncIsTheDrivesFolder) {
  testing::EnvironmentFileSystem disk;
  EXPECT_EQ(disk.SyncFolder("T:essai.RRR"), 0);  // not created yet: its folder is there
  EXPECT_EQ(FailureOf(disk.SyncFolder("1:essai.RRR")), HostFailure::kNotFound);
  setenv("VRZ_DRIVE_Q", (directory_ / "absent").c_str(), 1);
  EXPECT_EQ(FailureOf(disk.SyncFolder("Q:essai.RRR")), HostFailure::kNotFound);
  unsetenv("VRZ_DRIVE_Q");
  std::filesystem::create_symlink("/dev/null", PathOf("NUL.RRR"));
  OutputTextFile device(disk);
  device.Create("T:NUL.RRR");
  device.Write("x");
  device.Close();
  EXPECT_EQ(device.TakeIoFailure(), 0);
}

TEST_F(OutputTextFilePosixTest, ARealFullDiskShowsWhenTheBufferFills) {
  std::filesystem::create_symlink("/dev/full", PathOf("PLEIN.RRR"));
  file.Create("T:PLEIN.RRR");
  ASSERT_TRUE(file.IsOpen());
  file.Write(std::string(127, 'a'));
  EXPECT_EQ(file.PendingFailure(), 0);
  file.WriteChar('a');
  EXPECT_EQ(file.PendingFailure(), 101);
  EXPECT_EQ(file.PendingPlace(), IoPlace::kWrite);
}

// Failures that only the POSIX calls report, left pending where they hit.
TEST_F(OutputTextFilePosixTest, PosixFailuresAreLeftPendingWithTheirPlace) {
  const struct {
    Call call;
    int nth;
    int error;
    int code;
    IoPlace place;
  } cases[] = {
      {Call::kCreate, 1, ENOMEDIUM, 152, IoPlace::kCreate},
      {Call::kWrite, 2, EDQUOT, 101, IoPlace::kClose},
  };
  for (const auto& c : cases) {
    FaultyFileSystem faulty;
    faulty.Fail(c.call, c.nth, HostFailureForErrno(c.error));
    OutputTextFile output(faulty);
    output.Create("T:essai.RRR");
    output.Write(std::string(200, 'z'));
    output.Close();
    EXPECT_EQ(output.PendingPlace(), c.place) << c.error;
    EXPECT_EQ(output.TakeIoFailure(), c.code) << c.error;
  }
}

}  // namespace
}  // namespace vrz
