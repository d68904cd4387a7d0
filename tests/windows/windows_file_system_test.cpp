/*
 * Runs the Windows file code against the real system: a table of error codes first, then real
 * files and folders in a scratch directory, and last a function that only builds a path. The
 * fixture makes the scratch directory the current one, so a path such as "C:ESSAI.RRR" lands
 * inside it, and file contents are mostly read back through the standard library and not through
 * the code under test. Failures come back as negative ints, which FailureOf turns into a kind and
 * FailureCodeFor into the program's code. The current directory belongs to the whole process, so
 * two of these tests must not run at once in one process.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "devices/windows/windows_errors.h"
#include "devices/windows/windows_file_system.h"
#include "devices/windows/windows_recovery_calls.h"
#include "pc/file_system.h"

namespace vrz {
namespace {

// Each Windows error is classified once: what went wrong, from which the
// failure code DOS reported for the same event follows.
TEST(WindowsErrorsTest, ClassifyEachErrorOnceAndGiveTheFailureCodesOfDos) {
  // The code follows from the failure kind alone, so rows that share a kind must share a code: the
  // three kBusy rows all give kAccessDenied.
  struct Case {
    DWORD windows;
    HostFailure failure;
    int code;
  };
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, HostFailure::kNotFound, kPathNotFound},
      {ERROR_PATH_NOT_FOUND, HostFailure::kNotFound, kPathNotFound},
      {ERROR_INVALID_DRIVE, HostFailure::kNotFound, kPathNotFound},
      {ERROR_DIRECTORY, HostFailure::kNotFound, kPathNotFound},
      {ERROR_INVALID_NAME, HostFailure::kBadName, kPathNotFound},
      {ERROR_BAD_PATHNAME, HostFailure::kBadName, kPathNotFound},
      {ERROR_FILENAME_EXCED_RANGE, HostFailure::kNameTooLong, kPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, HostFailure::kTooManyOpenFiles, kTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, HostFailure::kAccessDenied, kAccessDenied},
      {ERROR_CURRENT_DIRECTORY, HostFailure::kAccessDenied, kAccessDenied},
      {ERROR_SHARING_VIOLATION, HostFailure::kBusy, kAccessDenied},
      {ERROR_LOCK_VIOLATION, HostFailure::kBusy, kAccessDenied},
      {ERROR_BUSY, HostFailure::kBusy, kAccessDenied},
      {ERROR_NOT_ENOUGH_MEMORY, HostFailure::kNoMemory, kNotEnoughMemory},
      {ERROR_OUTOFMEMORY, HostFailure::kNoMemory, kNotEnoughMemory},
      {ERROR_NOT_ENOUGH_QUOTA, HostFailure::kNoMemory, kNotEnoughMemory},
      {ERROR_DISK_FULL, HostFailure::kNoSpace, kDiskWriteError},
      {ERROR_HANDLE_DISK_FULL, HostFailure::kNoSpace, kDiskWriteError},
      {ERROR_FILE_TOO_LARGE, HostFailure::kFileTooLarge, kDiskWriteError},
      {ERROR_WRITE_PROTECT, HostFailure::kReadOnly, kWriteProtected},
      {ERROR_NOT_READY, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_NO_MEDIA_IN_DRIVE, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_MEDIA_CHANGED, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_DEV_NOT_EXIST, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_DEVICE_NOT_CONNECTED, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_DEVICE_REMOVED, HostFailure::kNoDevice, kDriveNotReady},
      {ERROR_BAD_COMMAND, HostFailure::kDeviceFailed, kGeneralFailure},
      {ERROR_GEN_FAILURE, HostFailure::kDeviceFailed, kGeneralFailure},
      {ERROR_OPERATION_ABORTED, HostFailure::kDeviceFailed, kGeneralFailure},
      {ERROR_BAD_NETPATH, HostFailure::kNetworkDown, kGeneralFailure},
      {ERROR_BAD_NET_NAME, HostFailure::kNetworkDown, kGeneralFailure},
      {ERROR_NETWORK_UNREACHABLE, HostFailure::kNetworkDown, kGeneralFailure},
      {ERROR_CONNECTION_UNAVAIL, HostFailure::kNetworkDown, kGeneralFailure},
      {ERROR_CRC, HostFailure::kIoError, kGeneralFailure},
      {ERROR_READ_FAULT, HostFailure::kIoError, kGeneralFailure},
      {ERROR_WRITE_FAULT, HostFailure::kIoError, kGeneralFailure},
      {ERROR_IO_DEVICE, HostFailure::kIoError, kGeneralFailure},
      {ERROR_ALREADY_EXISTS, HostFailure::kExists, kGeneralFailure},
      {ERROR_FILE_EXISTS, HostFailure::kExists, kGeneralFailure},
      {ERROR_INVALID_HANDLE, HostFailure::kBadDescriptor, kGeneralFailure},
      {ERROR_INVALID_FUNCTION, HostFailure::kUnsupported, kGeneralFailure},
      {ERROR_NOT_SUPPORTED, HostFailure::kUnsupported, kGeneralFailure},
      {ERROR_INVALID_PARAMETER, HostFailure::kUnsupported, kGeneralFailure},
      {ERROR_BROKEN_PIPE, HostFailure::kOther, kGeneralFailure},
      {ERROR_SEM_TIMEOUT, HostFailure::kOther, kGeneralFailure},
  };
  // ERROR_DISK_FULL, which is 112, must give kNoSpace, then kDiskWriteError; packed by
  // WindowsFailure it must still yield both kNoSpace and 112.
  for (const Case& c : cases) {
    EXPECT_EQ(HostFailureForWindowsError(c.windows), c.failure) << "Windows error " << c.windows;
    EXPECT_EQ(FailureCodeFor(HostFailureForWindowsError(c.windows)), c.code)
        << "Windows error " << c.windows;
    // As the seams hand it back: the kind, and the code for the words.
    const int failure = WindowsFailure(c.windows);
    // Successful calls return 0, a descriptor or a byte count, so the sign alone has to tell a
    // failure from a result.
    EXPECT_LT(failure, 0);
    EXPECT_EQ(FailureOf(failure), c.failure);
    EXPECT_EQ(SystemCodeOf(failure), static_cast<int>(c.windows));
  }
  // No Windows error is an interruption to retry: nothing spins on one.
  for (DWORD error = 0; error < 20000; ++error) {
    // The range runs far past the largest code in the table, so numbers the table does not list
    // are checked too.
    EXPECT_NE(HostFailureForWindowsError(error), HostFailure::kInterrupted) << error;
  }
}

// A new fixture is built for each test, and files_ is built before SetUp changes the folder. It
// therefore has to look up the current folder when it is called, not when it is made.
class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps two runs of the tests at the same time out of each other's files.
    folder_ = std::filesystem::temp_directory_path() /
              ("vrz-files-" + std::to_string(::GetCurrentProcessId()));
    // No error if the folder is already there, as after a run that was cut short.
    std::filesystem::create_directories(folder_);
    // Must be read before the next line changes it, or TearDown would have nowhere to go back to.
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
  }
  void TearDown() override {
    // Leave the folder before removing it: Windows does not delete a directory that is a process's
    // current one.
    std::filesystem::current_path(previous_);
    // With an error code remove_all reports a failure instead of throwing, so a file still held
    // open does not fail the test here.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The drive of the current folder, as "C:".
  std::string Drive() const { return folder_.root_name().string(); }
  // Binary mode keeps "\r\n" as two bytes. A file that cannot be opened reads as an empty string,
  // so a comparison with real text also proves that the file exists.
  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path folder_;
  std::filesystem::path previous_;
  WindowsFileSystem files_;
};

// A drive path is the file in the current folder of that drive; a second
// save cuts the file to what it writes.
TEST_F(WindowsFileSystemTest, WritesTheFileInTheDrivesCurrentFolder) {
  // The first text is 26 bytes and the second 3. If Create kept the old contents, the second pass
  // would read back "2\r\n" followed by 23 bytes of the first.
  for (const char* text : {"premier essai, plus long\r\n", "2\r\n"}) {
    // No separator after the drive: "C:ESSAI.RRR" means the current folder of C:, while
    // "C:\\ESSAI.RRR" would be its root.
    const int fd = files_.Create(Drive() + "ESSAI.RRR");
    ASSERT_GE(fd, 0);
    const std::string bytes = text;
    EXPECT_EQ(files_.Write(fd, bytes.data(), bytes.size()), static_cast<long>(bytes.size()));
    // The flush needs the descriptor, so it comes before Close.
    EXPECT_EQ(files_.Sync(fd), 0);
    EXPECT_EQ(files_.Close(fd), 0);
    EXPECT_EQ(Contents(folder_ / "ESSAI.RRR"), bytes);
  }
  // Compared as paths, not as strings, so that either kind of slash is accepted.
  const std::string host = files_.HostPath(Drive() + "ESSAI.RRR");
  EXPECT_EQ(std::filesystem::path(host), folder_ / "ESSAI.RRR");
}

// What is not a letter, ":" and a plain name is a path not found, before
// Windows sees it; a read-only file is access denied, as under DOS.
TEST_F(WindowsFileSystemTest, RefusesWhatDosRefused) {
  // The paths fail in different ways: a digit for the drive, no name, a parent folder, either
  // slash, no drive, a second colon. Their form alone is refused, so it does not matter whether
  // the machine has a drive A:.
  for (const char* path : {"1:ESSAI.RRR", "A:", "A:..", "A:SOUS\\ESSAI.RRR",
                                 "A:SOUS/ESSAI.RRR", "ESSAI.RRR", "A:B:C"}) {
    EXPECT_EQ(FailureCodeFor(FailureOf(files_.Create(path))), kPathNotFound) << path;
    EXPECT_EQ(files_.HostPath(path), "") << path;
  }
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // attribute is set.
  std::ofstream(folder_ / "LECTURE.RRR") << "garde";
  ::SetFileAttributesW((folder_ / "LECTURE.RRR").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  // The attribute is put back to normal afterwards because a read-only file can resist deletion,
  // and TearDown would ignore that failure.
  EXPECT_EQ(FailureCodeFor(FailureOf(files_.Create(Drive() + "LECTURE.RRR"))), kAccessDenied);
  ::SetFileAttributesW((folder_ / "LECTURE.RRR").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
  // The refused Create must not have cut the file to nothing on its way to failing.
  EXPECT_EQ(Contents(folder_ / "LECTURE.RRR"), "garde");
}

// The recovery store's calls: folders made once, a file created only when
// new, renamed with or without replacing, listed and removed.
TEST_F(WindowsFileSystemTest, RecoveryCallsKeepTheirPromises) {
  WindowsRecoveryCalls calls;
  const std::string base = folder_.generic_string();
  EXPECT_EQ(calls.MakeDirectory(base + "/vrz"), 0);
  // An existing folder is a failure of its own kind, which lets a caller tell it from a folder
  // that could not be made.
  EXPECT_EQ(FailureOf(calls.MakeDirectory(base + "/vrz")), HostFailure::kExists);
  // The bare drive, such as "C:", also counts as existing, although it is not a folder anyone
  // could make.
  EXPECT_EQ(FailureOf(calls.MakeDirectory(folder_.root_name().string())),
            HostFailure::kExists);
  EXPECT_EQ(calls.CheckDirectory(base + "/vrz"), 0);
  const int fd = calls.CreateExclusive(base + "/vrz/.vrz-1-1.tmp");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(calls.Write(fd, "abc", 3), 3);
  EXPECT_EQ(calls.Sync(fd), 0);
  EXPECT_EQ(calls.Close(fd), 0);
  // The first descriptor is closed by now: it is the file's existence that refuses the second
  // creation, not a sharing conflict.
  EXPECT_EQ(FailureOf(calls.CreateExclusive(base + "/vrz/.vrz-1-1.tmp")), HostFailure::kExists);
  EXPECT_EQ(FailureOf(calls.CheckDirectory(base + "/vrz/.vrz-1-1.tmp")),
            HostFailure::kNotADirectory);
  // The last argument says whether an existing target may be replaced. Here there is none, so
  // false succeeds.
  EXPECT_EQ(calls.Rename(base + "/vrz/.vrz-1-1.tmp", base + "/vrz/a.RRR", false), 0);
  std::ofstream(folder_ / "vrz" / "b.RRR") << "b";
  EXPECT_EQ(FailureOf(calls.Rename(base + "/vrz/a.RRR", base + "/vrz/b.RRR", false)),
            HostFailure::kExists);
  // This succeeds only if the refused rename left a.RRR in place; the contents below then show
  // that "abc" replaced "b".
  EXPECT_EQ(calls.Rename(base + "/vrz/a.RRR", base + "/vrz/b.RRR", true), 0);
  EXPECT_EQ(Contents(folder_ / "vrz" / "b.RRR"), "abc");
  // A folder beside the file, which the listing must leave out: one entry is expected, not two.
  std::filesystem::create_directory(folder_ / "vrz" / "dossier");
  std::vector<DirectoryEntry> files;
  EXPECT_EQ(calls.ListFiles(base + "/vrz", files), 0);
  // Stops the test here on a wrong count, since the next lines index the first entry.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "b.RRR");
  EXPECT_GT(files[0].modified, 0);
  std::string read;
  // The limit is inclusive: 3 bytes fit a limit of 3, and the same file is too large for 2.
  EXPECT_EQ(calls.ReadFile(base + "/vrz/b.RRR", 3, read), 0);
  EXPECT_EQ(read, "abc");
  EXPECT_EQ(FailureOf(calls.ReadFile(base + "/vrz/b.RRR", 2, read)), HostFailure::kFileTooLarge);
  // The string still held "abc" from the read before, so a refused read must clear it and not
  // leave old bytes behind.
  EXPECT_EQ(read, "");
  EXPECT_EQ(calls.Remove(base + "/vrz/b.RRR"), 0);
  EXPECT_EQ(FailureOf(calls.Remove(base + "/vrz/b.RRR")), HostFailure::kNotFound);
  EXPECT_EQ(FailureOf(calls.ReadFile(base + "/vrz/b.RRR", 3, read)), HostFailure::kNotFound);
}

// A temporary file's writer: this process runs; one that has ended does not.
TEST_F(WindowsFileSystemTest, RecoveryCallsTellARunningProcess) {
  WindowsRecoveryCalls calls;
  EXPECT_TRUE(calls.ProcessIsRunning(static_cast<long>(::GetCurrentProcessId())));
  // Windows gives 0 to its idle process, which is no program that could have written a file.
  EXPECT_FALSE(calls.ProcessIsRunning(0));
  STARTUPINFOW startup{};
  // CreateProcessW reads the structure's size from this field, so it must be set before the call.
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // An array and not a pointer to a literal, because CreateProcessW may write into the command
  // line.
  wchar_t command[] = L"cmd.exe /c exit 0";
  // The handles below are valid only if this succeeds, hence the ASSERT. While the child's handle
  // is held its process object outlives it, so ProcessIsRunning cannot answer from the number's
  // existence alone: it has to see that the process has ended.
  ASSERT_TRUE(::CreateProcessW(nullptr, command, nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &startup, &child));
  ::WaitForSingleObject(child.hProcess, INFINITE);
  // Asked while its handle is held, so that no new process takes its number.
  EXPECT_FALSE(calls.ProcessIsRunning(static_cast<long>(child.dwProcessId)));
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
}

// Windows has no folder flush for a program: the file's flush is all, and a
// path that is not a drive's plain name has no folder.
TEST_F(WindowsFileSystemTest, TheFolderSyncAsksNothingMoreOfWindows) {
  // The file was never created in this test, so success here does not depend on it.
  EXPECT_EQ(files_.SyncFolder(Drive() + "ESSAI.RRR"), 0);
  EXPECT_EQ(FailureCodeFor(FailureOf(files_.SyncFolder("1:ESSAI.RRR"))), kPathNotFound);
}

// The result has forward slashes and one separator before "vrz", whether or not the input ends in
// a backslash. The second case is UTF-8 for an accented name, whose bytes must pass through
// unchanged.
TEST(WindowsStateDirectoryTest, IsUnderLocalAppData) {
  EXPECT_EQ(WindowsStateDirectory("C:\\Users\\eleve\\AppData\\Local\\"),
            "C:/Users/eleve/AppData/Local/vrz");
  EXPECT_EQ(WindowsStateDirectory("C:\\Users\\\xC3\xA9l\xC3\xA8ve\\AppData\\Local"),
            "C:/Users/\xC3\xA9l\xC3\xA8ve/AppData/Local/vrz");
  EXPECT_EQ(WindowsStateDirectory(""), "");
}

}  // namespace
}  // namespace vrz
