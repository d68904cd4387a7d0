#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "data/data_fixture.h"
#include "data/export_files.h"
#include "pc/end_notes.h"
#include "pc/program_end.h"
#include "devices/posix_failures.h"
#include "support/faulty_file_system.h"
#include "support/headless_machine.h"

// The export files over the POSIX calls: drives that are missing folders,
// the errno values of Linux, a real full disk (/dev/full).

namespace vrz {
namespace {

using Call = FaultyFileSystem::Call;

class ExportFilesPosixTest : public testing::DriveDirectory {
 protected:
  void SetUp() override {
    DriveDirectory::SetUp();
    table[1] = {12.5, 7.02};
  }
  FaultyFileSystem files;
  MeasurementTable table;
};

TEST_F(ExportFilesPosixTest, CreationFailuresAreLeftToTheCaller) {
  setenv("VRZ_DRIVE_Q", (directory_ / "absent").c_str(), 1);
  const struct {
    const char* path;
    int error;  // injected at the creation, 0 for none
    int code;
  } cases[] = {
      {"Q:essai.RRR", 0, 3},           // the drive's directory is missing
      {"1:essai.RRR", 0, 3},           // no such drive
      {"T:essai.RRR", EACCES, 5},      // a read-only file of that name
      {"T:essai.RRR", EROFS, 150},     // write-protected
      {"T:essai.RRR", ENOMEDIUM, 152}, // no disk in the drive
  };
  for (const auto& c : cases) {
    FaultyFileSystem faulty;
    if (c.error != 0) faulty.Fail(Call::kCreate, 1, HostFailureForErrno(c.error));
    OutputTextFile file(faulty);
    file.Create(c.path);
    EXPECT_EQ(file.TakeIoFailure(), c.code) << c.path;
    // Taken: the retry of the save dialogue starts clean and succeeds.
    file.Create(c.path[0] == 'T' ? c.path : "T:essai.RRR");
    EXPECT_EQ(file.TakeIoFailure(), 0) << c.path;
    file.Close();
  }
  unsetenv("VRZ_DRIVE_Q");
}

// A real disk full: a file that is a link to /dev/full. The failure shows at
// the line whose writing filled the 128-byte buffer, or at close.
TEST_F(ExportFilesPosixTest, ARealDiskFullEndsTheProgramWhereTheBufferRuleSays) {
  const struct {
    size_t commentLength;
    int16_t count;
    const char* report;  // header: 95 bytes + comment
  } cases[] = {
      {5, 0, "Runtime error 101 at 0001:0030."},   // 100 bytes: at close
      {32, 0, "Runtime error 101 at 0001:0030."},  // 127 bytes: at close
      {33, 0, "Runtime error 101 at 0001:0020."},  // 128 bytes: at the comment line
      {5, 1, "Runtime error 101 at 0001:0020."},   // 137 bytes: at the value line
  };
  std::filesystem::create_symlink("/dev/full", PathOf("FULL.RRR"));
  for (const auto& c : cases) {
    testing::HeadlessMachine fresh;
    EndNotes freshNotes;
    OutputTextFile file(files, fresh.machine.console, freshNotes);
    file.Create("T:FULL.RRR");
    ASSERT_EQ(file.PendingFailure(), 0);
    int status = -1;
    try {
      WriteRegressiFile(file, std::string(c.commentLength, 'c'), table, c.count);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, 101) << c.commentLength;
    EXPECT_EQ(fresh.keys.standardOutput, std::string(c.report) + "\r\n") << c.commentLength;
    EXPECT_EQ(fresh.TrimmedRow(1), c.report);
    EXPECT_EQ(fresh.machine.console.CursorRow(), 2);
  }
}

}  // namespace
}  // namespace vrz
