#include "devices/recovery_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "data/export_files.h"
#include "data/output_text_file.h"
#include "devices/posix_failures.h"
#include "devices/posix_recovery_calls.h"
#include "support/environment_drives.h"
#include "devices/temp_directory.h"
#include "support/call_journal.h"
#include "support/faulty_recovery_calls.h"

namespace vrz {
namespace {

namespace fs = std::filesystem;
using Call = FaultyRecoveryCalls::Call;

constexpr StartDateTime kStart{2026, 12, 30, 9, 18, 27};
// The start of the run after the one interrupted.
constexpr StartDateTime kNextStart{2026, 12, 30, 10, 2, 11};

// The program's reader of versions: a whole REGRESSI file of the save's layout.
VersionRead ReadVersion(std::string_view bytes) {
  const RegressiFileRead file = ReadRegressiFile(bytes);
  return file.whole ? VersionRead{file.count, file.comment} : VersionRead{};
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::set<std::string> NamesIn(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class RecoveryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root.path().empty());
    for (int i = 1; i <= MeasurementTable::kCapacity; ++i) table[i] = {0.5 * i, 3.0 + 0.07 * i};
  }

  // Writes a version of `count` points as the measurement loop does.
  // Returns the failure the writer was left with (0: none).
  int Keep(RecoveryStore& into, int16_t count) {
    into.ExpectPoints(count);
    OutputTextFile file(into);
    file.Create("");
    WriteRegressiFile(file, RecoveryComment(kStart), table, count);
    return file.TakeIoFailure();
  }
  int Keep(int16_t count) { return Keep(store, count); }

  // What the save dialogue's writer puts on a drive for `count` points.
  std::string OnADrive(int16_t count, const StartDateTime& start = kStart) {
    testing::TempDirectory drive("vrz-drive");
    setenv("VRZ_DRIVE_T", drive.path().c_str(), 1);
    testing::EnvironmentFileSystem disk;
    OutputTextFile file(disk);
    file.Create("T:essai.RRR");
    WriteRegressiFile(file, RecoveryComment(start), table, count);
    unsetenv("VRZ_DRIVE_T");
    EXPECT_EQ(file.TakeIoFailure(), 0);
    return Contents(drive.path() / "essai.RRR");
  }

  testing::TempDirectory root{"vrz-recovery"};
  fs::path state = root.path() / "state" / "vrz";
  fs::path runFile = state / "vrz-2026-12-30-091827.RRR";
  MeasurementTable table;
  FaultyRecoveryCalls calls;
  RecoveryStore store{calls, state.string(), kStart, ReadVersion};
};

TEST_F(RecoveryStoreTest, VersionIsByteForByteTheSavedFile) {
  for (const int16_t count : {1, 3, 100}) {
    SCOPED_TRACE(count);
    ASSERT_EQ(Keep(count), 0);
    EXPECT_EQ(store.RunFilePath(), runFile.string());
    EXPECT_EQ(store.PointsKept(), count);
    EXPECT_TRUE(store.Works());
    EXPECT_EQ(Contents(runFile), OnADrive(count));
    // Only the run's file: no temporary file stays behind.
    EXPECT_EQ(NamesIn(state), std::set<std::string>{runFile.filename().string()});
  }
}

TEST_F(RecoveryStoreTest, StateDirectoryIsMadeWithItsParentsForTheUserOnly) {
  ASSERT_EQ(Keep(1), 0);
  for (const fs::path& folder : {state, state.parent_path()}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(RecoveryStoreTest, FailedVersionLeavesThePreviousOneAndNoTemporaryFile) {
  struct Case {
    const char* what;
    Call call;
    int nth;  // counted from the failing version's first call of that kind
    int error;
    int reported;  // the errno of the failure the store reports
  };
  const Case cases[] = {
      {"disk full on the third write", Call::kWrite, 3, ENOSPC, ENOSPC},
      {"a write that puts nothing down", Call::kWrite, 2, 0, ENOSPC},
      {"device error on fsync", Call::kSync, 1, EIO, EIO},
      {"device error on close", Call::kClose, 1, EIO, EIO},
      {"rename refused", Call::kRename, 1, EIO, EIO},
      {"read-only when creating", Call::kCreate, 1, EROFS, EROFS},
      {"too many open files", Call::kCreate, 1, EMFILE, EMFILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    calls.Heal();
    ASSERT_EQ(Keep(4), 0);
    const std::string previous = Contents(runFile);

    calls.Fail(c.call, calls.Count(c.call) + c.nth, c.error);
    EXPECT_NE(Keep(5), 0);
    EXPECT_EQ(Contents(runFile), previous);
    EXPECT_EQ(store.PointsKept(), 4);
    EXPECT_EQ(FailureOf(store.LastFailure()), HostFailureForErrno(c.reported));
    EXPECT_FALSE(store.Works());
    EXPECT_EQ(NamesIn(state), std::set<std::string>{runFile.filename().string()});

    // The next point is kept again.
    ASSERT_EQ(Keep(6), 0);
    EXPECT_EQ(Contents(runFile), OnADrive(6));
    EXPECT_TRUE(store.Works());
  }
}

TEST_F(RecoveryStoreTest, FirstVersionFailingLeavesNothing) {
  calls.Fail(Call::kSync, 1, EIO);
  EXPECT_NE(Keep(1), 0);
  EXPECT_EQ(store.RunFilePath(), "");
  EXPECT_EQ(store.PointsKept(), 0);
  EXPECT_EQ(FailureOf(store.LastFailure()), HostFailureForErrno(EIO));
  EXPECT_TRUE(NamesIn(state).empty());
}

TEST_F(RecoveryStoreTest, VersionAbandonedBeforeItsCloseIsNeverPutInPlace) {
  ASSERT_EQ(Keep(2), 0);
  const std::string previous = Contents(runFile);
  {
    // The run ends (an exception) while a version is being written: the
    // writer releases the file without putting it on the disk.
    store.ExpectPoints(3);
    OutputTextFile file(store);
    file.Create("");
    file.Write(std::string(300, 'x'));
  }
  EXPECT_EQ(Contents(runFile), previous);
  EXPECT_EQ(store.PointsKept(), 2);
  EXPECT_TRUE(store.Works());
  EXPECT_EQ(NamesIn(state), std::set<std::string>{runFile.filename().string()});
}

TEST_F(RecoveryStoreTest, DirectoryNotSynchronisedIsReportedWithTheVersionInPlace) {
  fs::create_directories(state);  // the only directory sync is the version's
  calls.Fail(Call::kSyncDirectory, 1, EIO);
  EXPECT_NE(Keep(2), 0);
  EXPECT_EQ(Contents(runFile), OnADrive(2));
  EXPECT_EQ(store.PointsKept(), 2);
  EXPECT_EQ(FailureOf(store.LastFailure()), HostFailureForErrno(EIO));
}

// The journal's entries that make or synchronise folders, from `from` on.
std::vector<std::string> FolderCalls(const CallJournal& journal, const std::string& from) {
  std::vector<std::string> calls;
  for (const std::string& entry : journal.entries) {
    if (calls.empty() && entry != from) continue;
    if (entry.rfind("mkdir ", 0) == 0 || entry.rfind("sync directory ", 0) == 0) {
      calls.push_back(entry);
    }
  }
  return calls;
}

// Each folder made for the state directory has its name synchronised in its
// parent as soon as it is made; before that, a power cut could take the
// folder away with every version in it.
TEST_F(RecoveryStoreTest, EachNewFolderIsSynchronisedInItsParentAsItIsMade) {
  CallJournal journal;
  FaultyRecoveryCalls journalled(journal);
  RecoveryStore fresh(journalled, state.string(), kStart, ReadVersion);
  ASSERT_EQ(Keep(fresh, 1), 0);
  const std::string home = state.parent_path().string();
  EXPECT_EQ(FolderCalls(journal, "mkdir " + home),
            (std::vector<std::string>{"mkdir " + home, "sync directory " + root.path().string(),
                                      "mkdir " + state.string(), "sync directory " + home,
                                      "sync directory " + state.string()}));
  // Made once: the next versions only synchronise their own directory.
  journal.entries.clear();
  ASSERT_EQ(Keep(fresh, 2), 0);
  EXPECT_EQ(FolderCalls(journal, "sync directory " + state.string()),
            std::vector<std::string>{"sync directory " + state.string()});
}

// A new folder whose name could not be synchronised: the versions are
// written all the same, but reported as not kept for sure until the name
// is on the disk, tried again at each version.
TEST_F(RecoveryStoreTest, ANewFolderNotSynchronisedIsToldAndTriedAgain) {
  CallJournal journal;
  FaultyRecoveryCalls journalled(journal);
  journalled.FailOn(Call::kSyncDirectory, root.path().string(), EIO);  // the parent of state/
  RecoveryStore fresh(journalled, state.string(), kStart, ReadVersion);
  for (int16_t count = 1; count <= 2; ++count) {
    EXPECT_NE(Keep(fresh, count), 0);
    EXPECT_EQ(FailureOf(fresh.LastFailure()), HostFailureForErrno(EIO));
    EXPECT_FALSE(fresh.Works());
    EXPECT_EQ(Contents(runFile), OnADrive(count));
    EXPECT_EQ(fresh.PointsKept(), count);
  }

  journalled.Heal();
  journal.entries.clear();
  ASSERT_EQ(Keep(fresh, 3), 0);
  EXPECT_TRUE(fresh.Works());
  EXPECT_EQ(FolderCalls(journal, "sync directory " + state.string()),
            (std::vector<std::string>{"sync directory " + state.string(),
                                      "sync directory " + root.path().string()}));
  journal.entries.clear();
  ASSERT_EQ(Keep(fresh, 4), 0);
  EXPECT_EQ(FolderCalls(journal, "sync directory " + state.string()),
            std::vector<std::string>{"sync directory " + state.string()});
}

// A run stopped between a version's fsync and its rename (SIGKILL) leaves
// the newest version in a temporary file. At the next start, a whole
// version that extends its run's file takes that file's place, or becomes
// its run's file when there is none; anything else is left as it is.
TEST_F(RecoveryStoreTest, AWholeTemporaryNewerThanItsRecoveryFileReplacesItAtTheNextStart) {
  constexpr StartDateTime kOtherStart{2026, 12, 29, 14, 0, 5};
  const fs::path otherFile = state / "vrz-2026-12-29-140005.RRR";
  const std::string four = OnADrive(4);
  struct Case {
    const char* what;
    std::string runFile;    // "" for none
    std::string temporary;  // what the stopped run left
    bool takenIn;
    fs::path into;  // where the version goes when taken in
  };
  const Case cases[] = {
      {"a whole version, one point more", OnADrive(3), four, true, runFile},
      {"a whole version, several points more", OnADrive(1), four, true, runFile},
      {"the first version, no file yet", "", OnADrive(1), true, runFile},
      {"another start, no file of its own", OnADrive(3), OnADrive(2, kOtherStart), true, otherFile},
      {"another run of the same second", "un autre titrage", OnADrive(2), true,
       state / "vrz-2026-12-30-091827-2.RRR"},
      {"cut in the middle of a line", OnADrive(3), four.substr(0, four.size() - 10), false, {}},
      {"cut before its last line end", OnADrive(3), four.substr(0, four.size() - 1), false, {}},
      {"an older version (cut at a line end)", OnADrive(3), OnADrive(2), false, {}},
      {"the same version (linked, not yet unlinked)", OnADrive(3), OnADrive(3), false, {}},
      {"zeros where a power cut left no data", OnADrive(3), std::string(four.size(), '\0'), false,
       {}},
      {"no point at all", "", OnADrive(0), false, {}},
      {"empty", OnADrive(3), "", false, {}},
      {"a comment of somebody else's", "", four.substr(0, 95 - 2) + "essai\r\n" + four.substr(136),
       false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(state);
    fs::create_directories(state);
    if (!c.runFile.empty()) Put(runFile, c.runFile);
    const fs::path temporary = state / ".vrz-4242-9.tmp";
    Put(temporary, c.temporary);

    FaultyRecoveryCalls nextCalls;
    RecoveryStore next(nextCalls, state.string(), kNextStart, ReadVersion);
    next.TakeInInterruptedVersions();
    if (c.takenIn) {
      EXPECT_EQ(Contents(c.into), c.temporary);
      EXPECT_FALSE(fs::exists(temporary));
      ASSERT_EQ(next.Recovered().size(), 1u);
      EXPECT_EQ(next.Recovered()[0].path, c.into.string());
      EXPECT_EQ(next.Recovered()[0].points, ReadVersion(c.temporary).points);
      if (!c.runFile.empty()) {
        EXPECT_EQ(Contents(runFile), c.into == runFile ? c.temporary : c.runFile);
      }
    } else {
      EXPECT_TRUE(next.Recovered().empty());
      EXPECT_EQ(Contents(temporary), c.temporary) << "never thrown away at the start";
      EXPECT_EQ(fs::exists(runFile), !c.runFile.empty());
      if (!c.runFile.empty()) {
        EXPECT_EQ(Contents(runFile), c.runFile);
      }
    }
    // The run's own versions go on as usual, beside it.
    ASSERT_EQ(Keep(next, 1), 0);
    EXPECT_EQ(NamesIn(state).count("vrz-2026-12-30-100211.RRR"), 1u);
  }
}

// A temporary file of a run still writing it is not touched, unless
// untouched for an hour (no version takes that long); one with this
// process's own number is an earlier process's.
TEST_F(RecoveryStoreTest, AVersionARunningProcessIsWritingIsLeftAlone) {
  const long self = static_cast<long>(::getpid());
  struct Case {
    const char* what;
    std::string name;
    bool running;
    bool stale;
    bool takenIn;
  };
  const Case cases[] = {
      {"its writer runs", ".vrz-4242-9.tmp", true, false, false},
      {"its writer is gone", ".vrz-4242-9.tmp", false, false, true},
      {"its writer runs, an hour untouched", ".vrz-4242-9.tmp", true, true, true},
      {"this process's number", ".vrz-" + std::to_string(self) + "-1.tmp", true, false, true},
      {"a number no process has", ".vrz-99999999999-1.tmp", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(state);
    fs::create_directories(state);
    Put(runFile, OnADrive(3));
    Put(state / c.name, OnADrive(4));
    if (c.stale) {
      fs::last_write_time(state / c.name, fs::file_time_type::clock::now() - std::chrono::hours(2));
    }
    FaultyRecoveryCalls nextCalls;
    if (c.running) nextCalls.running = {4242, self};
    RecoveryStore next(nextCalls, state.string(), kNextStart, ReadVersion);
    next.TakeInInterruptedVersions();
    EXPECT_EQ(next.Recovered().size(), c.takenIn ? 1u : 0u);
    EXPECT_EQ(Contents(runFile), c.takenIn ? OnADrive(4) : OnADrive(3));
    EXPECT_EQ(fs::exists(state / c.name), !c.takenIn);
  }
}

// Failures while a leftover version is looked at or put in place: it stays
// where it is, for the next start, never removed, not even when stale; the
// run's own versions go on.
TEST_F(RecoveryStoreTest, ALeftoverVersionThatCannotBePutInPlaceIsKept) {
  struct Case {
    const char* what;
    Call call;
    int error;
  };
  const Case cases[] = {
      {"the leftover cannot be read", Call::kReadFile, EIO},
      {"the rename fails: device error", Call::kRename, EIO},
      {"the rename fails: disk full", Call::kRename, ENOSPC},
      {"the rename fails: read-only", Call::kRename, EROFS},
  };
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool atStart : {true, false}) {
      SCOPED_TRACE(atStart ? "at the start" : "when stale, after a version");
      fs::remove_all(state);
      fs::create_directories(state);
      Put(runFile, OnADrive(3));
      const fs::path temporary = state / ".vrz-4242-9.tmp";
      Put(temporary, OnADrive(4));
      fs::last_write_time(temporary, twoHoursAgo);
      FaultyRecoveryCalls nextCalls;
      // After a version, the first rename is the version's own.
      nextCalls.Fail(c.call, !atStart && c.call == Call::kRename ? 2 : 1, c.error);
      RecoveryStore next(nextCalls, state.string(), kNextStart, ReadVersion);
      if (atStart) {
        next.TakeInInterruptedVersions();
      } else {
        ASSERT_EQ(Keep(next, 1), 0);
        EXPECT_TRUE(next.Works());
      }
      EXPECT_TRUE(next.Recovered().empty());
      EXPECT_EQ(Contents(temporary), OnADrive(4));
      EXPECT_EQ(Contents(runFile), OnADrive(3));
      // A later run without the fault puts it in place.
      FaultyRecoveryCalls laterCalls;
      RecoveryStore later(laterCalls, state.string(), {2026, 12, 31, 8, 0, 0}, ReadVersion);
      later.TakeInInterruptedVersions();
      EXPECT_EQ(Contents(runFile), OnADrive(4));
      EXPECT_FALSE(fs::exists(temporary));
    }
  }
}

// Untouched for an hour, a temporary file with nothing newer goes; one with
// a newer version is put in place instead, and stays among the twenty
// however old its start.
TEST_F(RecoveryStoreTest, AStaleTemporaryWithANewerVersionIsTakenInNotRemoved) {
  constexpr StartDateTime kLongAgo{1999, 6, 1, 8, 30, 0};
  fs::create_directories(state);
  const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
  Put(state / ".vrz-4242-9.tmp", OnADrive(2, kLongAgo));
  Put(state / ".vrz-4243-1.tmp", OnADrive(2).substr(0, 150));  // cut: nothing to keep
  for (const char* name : {".vrz-4242-9.tmp", ".vrz-4243-1.tmp"}) {
    fs::last_write_time(state / name, twoHoursAgo);
  }
  for (int day = 1; day <= 25; ++day) {
    char name[40];
    std::snprintf(name, sizeof name, "vrz-2026-11-%02d-120000.RRR", day);
    Put(state / name, "old");
  }
  ASSERT_EQ(Keep(1), 0);
  const fs::path recovered = state / "vrz-1999-06-01-083000.RRR";
  EXPECT_EQ(Contents(recovered), OnADrive(2, kLongAgo));
  ASSERT_EQ(store.Recovered().size(), 1u);
  EXPECT_EQ(store.Recovered()[0].path, recovered.string());
  EXPECT_EQ(store.Recovered()[0].points, 2);
  const std::set<std::string> names = NamesIn(state);
  EXPECT_EQ(names.count(".vrz-4242-9.tmp"), 0u);
  EXPECT_EQ(names.count(".vrz-4243-1.tmp"), 0u);
  // The run's file, the recovered one, the eighteen newest of the others.
  EXPECT_EQ(names.size(), 20u);
  EXPECT_EQ(names.count("vrz-2026-11-07-120000.RRR"), 0u);
  EXPECT_EQ(names.count("vrz-2026-11-08-120000.RRR"), 1u);
}

TEST_F(RecoveryStoreTest, RunsStartedInTheSameSecondGetTheirOwnFiles) {
  fs::create_directories(state);
  Put(runFile, "another run");
  RecoveryStore second(calls, state.string(), kStart, ReadVersion);
  ASSERT_EQ(Keep(second, 1), 0);
  RecoveryStore third(calls, state.string(), kStart, ReadVersion);
  ASSERT_EQ(Keep(third, 2), 0);

  EXPECT_EQ(Contents(runFile), "another run");
  EXPECT_EQ(second.RunFilePath(), (state / "vrz-2026-12-30-091827-2.RRR").string());
  EXPECT_EQ(third.RunFilePath(), (state / "vrz-2026-12-30-091827-3.RRR").string());
  EXPECT_EQ(Contents(second.RunFilePath()), OnADrive(1));
  // Later versions go on the run's own file, not on the first free name.
  ASSERT_EQ(Keep(second, 3), 0);
  EXPECT_EQ(Contents(second.RunFilePath()), OnADrive(3));
  EXPECT_EQ(NamesIn(state).size(), 3u);
}

TEST_F(RecoveryStoreTest, RecoveryFileNames) {
  EXPECT_EQ(RecoveryFileStem(kStart), "vrz-2026-12-30-091827");
  struct Case {
    const char* name;
    bool recovery;
  };
  const Case cases[] = {
      {"vrz-2026-12-30-091827.RRR", true},
      {"vrz-2026-12-30-091827-2.RRR", true},
      {"vrz-2026-12-30-091827-999.RRR", true},
      {"vrz-2026-12-30-091827-1000.RRR", false},
      {"vrz-2026-12-30-091827-0.RRR", false},
      {"vrz-2026-12-30-091827-.RRR", false},
      {"vrz-2026-12-30-091827-x.RRR", false},
      {"vrz-2026-12-30-091827.rrr", false},
      {"vrz-2026-12-30-091827.XLS", false},
      {"vrz-2026-12-30-09182.RRR", false},
      {"vrz-2026-1a-30-091827.RRR", false},
      {"xrz-2026-12-30-091827.RRR", false},
      {".vrz-12-1.tmp", false},
      {"essai.RRR", false},
      {"vrz-2026-12-30-091827.RRR~", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecoveryFileName(c.name), c.recovery) << c.name;
  const Case temporaries[] = {
      {".vrz-4242-7.tmp", true}, {".vrz-1-10.tmp", true},     {".vrz--7.tmp", false},
      {".vrz-4242-.tmp", false}, {".vrz-42x-7.tmp", false},   {".vrz-4242.tmp", false},
      {"vrz-4242-7.tmp", false}, {".vrz-4242-7.tmp~", false}, {".vrz-.tmp", false},
  };
  for (const Case& c : temporaries) EXPECT_EQ(IsTemporaryFileName(c.name), c.recovery) << c.name;

  const char* oldestFirst[] = {
      "vrz-2025-12-31-235959.RRR",   "vrz-2026-01-01-000000.RRR",    "vrz-2026-01-01-000000-2.RRR",
      "vrz-2026-01-01-000000-9.RRR", "vrz-2026-01-01-000000-10.RRR", "vrz-2026-01-01-000001.RRR",
  };
  for (size_t i = 0; i + 1 < std::size(oldestFirst); ++i) {
    EXPECT_TRUE(RecoveryFileIsOlder(oldestFirst[i], oldestFirst[i + 1])) << oldestFirst[i];
    EXPECT_FALSE(RecoveryFileIsOlder(oldestFirst[i + 1], oldestFirst[i])) << oldestFirst[i];
    EXPECT_FALSE(RecoveryFileIsOlder(oldestFirst[i], oldestFirst[i]));
  }
}

TEST_F(RecoveryStoreTest, OnlyTheTwentyNewestRecoveryFilesAndNoStaleTemporaryFileStay) {
  struct Case {
    const char* what;
    StartDateTime start;
  };
  // A run on a clock set far back is the oldest by name: its file stays all the same.
  const Case cases[] = {{"run newest", kStart}, {"run oldest", {1980, 1, 1, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(state);
    fs::create_directories(state / "vrz-2026-01-01-000000.RRR");  // a folder: not ours
    const std::set<std::string> others = {"notes.txt", "vrz-2026-01-01-000000.XLS", "essai.RRR",
                                          ".vrz-1-1.tmp"};
    for (const std::string& name : others) Put(state / name, "keep me");
    // Left by runs that stopped in the middle of a version, two hours ago.
    const auto twoHoursAgo = fs::file_time_type::clock::now() - std::chrono::hours(2);
    for (const char* name : {".vrz-4242-7.tmp", ".vrz-x.tmp", "old.tmp"}) {
      Put(state / name, "stale");
      fs::last_write_time(state / name, twoHoursAgo);
    }
    std::vector<std::string> older;
    for (int day = 1; day <= 25; ++day) {
      char name[40];
      std::snprintf(name, sizeof name, "vrz-2026-11-%02d-120000.RRR", day);
      older.push_back(name);
      Put(state / name, "old");
    }
    older.push_back("vrz-2026-11-25-120000-2.RRR");  // newest of the old ones
    Put(state / older.back(), "old");

    RecoveryStore run(calls, state.string(), c.start, ReadVersion);
    ASSERT_EQ(Keep(run, 1), 0);

    std::set<std::string> expected = others;
    expected.insert({".vrz-x.tmp", "old.tmp"});  // not the store's
    expected.insert("vrz-2026-01-01-000000.RRR");
    expected.insert(fs::path(run.RunFilePath()).filename().string());
    for (size_t i = older.size() - 19; i < older.size(); ++i) expected.insert(older[i]);
    EXPECT_EQ(NamesIn(state), expected);
  }
}

TEST_F(RecoveryStoreTest, RemovingTheRunFile) {
  EXPECT_EQ(store.RemoveRunFile(), 0);  // nothing kept yet
  ASSERT_EQ(Keep(3), 0);

  calls.Fail(Call::kRemove, calls.Count(Call::kRemove) + 1, EROFS);
  EXPECT_EQ(store.RemoveRunFile(), PosixFailure(EROFS));
  EXPECT_TRUE(fs::exists(runFile));
  EXPECT_EQ(store.PointsKept(), 3);

  EXPECT_EQ(store.RemoveRunFile(), 0);
  EXPECT_FALSE(fs::exists(runFile));
  EXPECT_EQ(store.PointsKept(), 0);
  EXPECT_EQ(store.RunFilePath(), "");
  EXPECT_TRUE(NamesIn(state).empty());
}

TEST_F(RecoveryStoreTest, StateDirectoryFromTheEnvironment) {
  struct Case {
    const char* xdgStateHome;
    const char* home;
    const char* directory;
  };
  const Case cases[] = {
      {"/var/lib/élève", "/home/u", "/var/lib/élève/vrz"},
      {"/srv/state/", "/home/u", "/srv/state/vrz"},
      {"", "/home/u", "/home/u/.local/state/vrz"},
      {"relative/state", "/home/u", "/home/u/.local/state/vrz"},
      {"", "/home/u/", "/home/u/.local/state/vrz"},
      {"/", "/home/u", "/vrz"},
      {"", "", ""},
      {"", "relative", ""},
      {"relative", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StateDirectoryFor(c.xdgStateHome, c.home), c.directory)
        << "XDG_STATE_HOME=" << c.xdgStateHome << " HOME=" << c.home;
  }
}

TEST_F(RecoveryStoreTest, NoStateDirectoryAtAllIsOneNotice) {
  RecoveryStore nowhere(calls, "", kStart, ReadVersion);
  EXPECT_NE(Keep(nowhere, 1), 0);
  EXPECT_FALSE(nowhere.Works());
  EXPECT_EQ(nowhere.PointsKept(), 0);
  EXPECT_EQ(NotKeptNotice(nowhere.StateDirectory(), nowhere.LastFailure()),
            "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours : "
            "aucun dossier personnel n'est d\x82\x66ini (HOME)");
}

TEST_F(RecoveryStoreTest, StateDirectoryThatIsAFile) {
  for (const fs::path& file : {state, state.parent_path()}) {
    SCOPED_TRACE(file);
    fs::remove_all(root.path() / "state");
    fs::create_directories(file.parent_path());
    Put(file, "not a folder");
    RecoveryStore blocked(calls, state.string(), kStart, ReadVersion);
    EXPECT_NE(Keep(blocked, 1), 0);
    EXPECT_EQ(FailureOf(blocked.LastFailure()), HostFailureForErrno(ENOTDIR));
    EXPECT_EQ(blocked.PointsKept(), 0);
    EXPECT_EQ(Contents(file), "not a folder");
  }
}

TEST_F(RecoveryStoreTest, StateDirectoryFullOrReadOnlyThroughTheSeam) {
  struct Case {
    Call call;
    int error;
  };
  const Case cases[] = {{Call::kWrite, ENOSPC},
                        {Call::kMakeDirectory, EROFS},
                        {Call::kCreate, EROFS},
                        {Call::kMakeDirectory, EACCES}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    fs::remove_all(root.path() / "state");
    FaultyRecoveryCalls failing;
    failing.FailFrom(c.call, 1, c.error);
    RecoveryStore blocked(failing, state.string(), kStart, ReadVersion);
    for (int16_t count = 1; count <= 3; ++count) EXPECT_NE(Keep(blocked, count), 0);
    EXPECT_EQ(FailureOf(blocked.LastFailure()), HostFailureForErrno(c.error));
    EXPECT_EQ(blocked.PointsKept(), 0);
    EXPECT_EQ(blocked.RunFilePath(), "");
  }
}

// A small tmpfs mounted for one test (root only), unmounted when it ends.
class TestMount {
 public:
  TestMount(const fs::path& where, unsigned long flags, const char* options) : where_(where) {
    fs::create_directories(where);
    mounted_ = ::mount("vrz-test", where.c_str(), "tmpfs", flags, options) == 0;
    if (!mounted_) error_ = errno;
  }
  ~TestMount() {
    if (mounted_) ::umount(where_.c_str());
  }
  bool mounted() const { return mounted_; }
  const char* why() const { return std::strerror(error_); }

 private:
  fs::path where_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(RecoveryStoreTest, StateDirectoryReadOnlyForReal) {
  const fs::path readOnly = root.path() / "ro";
  PosixRecoveryCalls real;
  RecoveryStore blocked(real, (readOnly / "vrz").string(), kStart, ReadVersion);
  if (::geteuid() != 0) {
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(Keep(blocked, 1), 0);
    EXPECT_EQ(FailureOf(blocked.LastFailure()), HostFailureForErrno(EACCES));
    fs::permissions(readOnly, fs::perms::owner_all);
    return;
  }
  // Root writes through permissions: a file system mounted read-only stops it.
  TestMount mount(readOnly, MS_RDONLY, "size=64k");
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs mount: " << mount.why();
  EXPECT_NE(Keep(blocked, 1), 0);
  EXPECT_EQ(FailureOf(blocked.LastFailure()), HostFailureForErrno(EROFS));
  EXPECT_EQ(blocked.PointsKept(), 0);
}

TEST_F(RecoveryStoreTest, StateDirectoryFullForReal) {
  const fs::path small = root.path() / "small";
  TestMount mount(small, 0, "size=16k");
  if (!mount.mounted()) GTEST_SKIP() << "no tmpfs mount: " << mount.why();
  PosixRecoveryCalls real;
  RecoveryStore full(real, (small / "vrz").string(), kStart, ReadVersion);
  ASSERT_EQ(Keep(full, 2), 0);
  const std::string previous = Contents(full.RunFilePath());
  {
    std::ofstream filler(small / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  EXPECT_NE(Keep(full, 100), 0);
  EXPECT_EQ(FailureOf(full.LastFailure()), HostFailureForErrno(ENOSPC));
  EXPECT_EQ(full.PointsKept(), 2);
  EXPECT_EQ(Contents(full.RunFilePath()), previous);
  EXPECT_EQ(NamesIn(small / "vrz"), std::set<std::string>{"vrz-2026-12-30-091827.RRR"});
}

TEST_F(RecoveryStoreTest, Texts) {
  EXPECT_EQ(RecoveryComment(kStart), "Titrage commenc\x82 le 30/12/2026 \x85 09:18:27");
  StartDateTime start;
  ASSERT_TRUE(StartFromRecoveryComment(RecoveryComment(kStart), start));
  EXPECT_EQ(RecoveryFileStem(start), "vrz-2026-12-30-091827");
  for (const char* other : {"essai", "", "Titrage commenc\x82 le 30/12/2026 \x85 09:18:2",
                            "Titrage commenc\x82 le 30/12/2026 \x85 09:18:27 ",
                            "Titrage commenc\x82 le 3O/12/2026 \x85 09:18:27"}) {
    EXPECT_FALSE(StartFromRecoveryComment(other, start)) << other;
  }
  EXPECT_EQ(RecoveredVersionLine(7, "/home/u/vrz-2026-12-30-091827.RRR"),
            "Titrage interrompu retrouv\x82 : 7 points de mesure sont conserv\x82s dans "
            "/home/u/vrz-2026-12-30-091827.RRR");
  EXPECT_EQ(RecoveredVersionLine(1, "/home/u/f.RRR"),
            "Titrage interrompu retrouv\x82 : 1 point de mesure est conserv\x82 dans /home/u/f.RRR");
  EXPECT_EQ(RunFileLeftLine("/home/u/f.RRR", PosixFailure(ENOSPC)),
            "Le fichier de secours /home/u/f.RRR n'a pas pu \x88tre effac\x82 : le disque est plein");
  EXPECT_EQ(PointsKeptLine(0, "/home/u/f.RRR"), "");
  EXPECT_EQ(PointsKeptLine(1, "/home/u/f.RRR"),
            "1 point de mesure est conserv\x82 dans /home/u/f.RRR");
  EXPECT_EQ(PointsKeptLine(12, "/home/u/f.RRR"),
            "12 points de mesure sont conserv\x82s dans /home/u/f.RRR");
  // The host path is UTF-8; what CP437 lacks becomes "?".
  EXPECT_EQ(PointsKeptLine(2, "/home/\xC3\xA9l\xC3\xA8ve/\xE2\x82\xAC\xFF"),
            "2 points de mesure sont conserv\x82s dans /home/\x82l\x8Ave/??");
  EXPECT_EQ(NotKeptNotice("/home/u/.local/state/vrz", PosixFailure(ENOSPC)),
            "Les mesures n'ont pas pu \x88tre conserv\x82\x65s en secours dans "
            "/home/u/.local/state/vrz : le disque est plein");
  struct Reason {
    int error;
    const char* text;
  };
  const Reason reasons[] = {
      {ENOSPC, "le disque est plein"},
      {EDQUOT, "le disque est plein"},
      {EROFS, "le disque est en lecture seule"},
      {EACCES, "l'acc\x8As est refus\x82"},
      {ENOTDIR, "un fichier occupe la place d'un dossier"},
      {EIO, "erreur d'entr\x82\x65-sortie sur le disque"},
      {ENOMEDIUM, "le disque n'est plus accessible"},
      {EBADMSG, "erreur syst\x8Ame 74"},
  };
  for (const Reason& r : reasons) {
    EXPECT_EQ(RecoveryFailureText(PosixFailure(r.error)), r.text) << r.error;
  }
}

// What a run and the next one do through the store, seen from outside:
// two versions kept in a new state directory, a version left by a run that
// was killed taken in by the next run, which keeps its own and removes it
// after its save.
struct StoreOutcome {
  int firstKept, secondKept, nextKept, removed;
  bool works;
  size_t recovered;
  std::string version, takenIn;
  std::set<std::string> namesBefore, namesAfter;
  bool operator==(const StoreOutcome&) const = default;
};

// A signal that interrupts any one call of the store changes nothing: the
// call is made again (a close only once: its descriptor is gone), and every
// version, the taking in and the removal come out as when nothing
// interrupts.
TEST_F(RecoveryStoreTest, AnInterruptedCallIsMadeAgainWithTheSameResult) {
  const auto run = [&](FaultyRecoveryCalls& through, const fs::path& where) {
    StoreOutcome outcome{};
    {
      RecoveryStore first(through, where.string(), kStart, ReadVersion);
      outcome.firstKept = Keep(first, 1);
      outcome.secondKept = Keep(first, 2);
      outcome.version = Contents(where / "vrz-2026-12-30-091827.RRR");
    }
    Put(where / ".vrz-4242-9.tmp", OnADrive(3));  // its run was killed mid-version
    RecoveryStore next(through, where.string(), kNextStart, ReadVersion);
    next.TakeInInterruptedVersions();
    outcome.recovered = next.Recovered().size();
    outcome.takenIn = Contents(where / "vrz-2026-12-30-091827.RRR");
    outcome.nextKept = Keep(next, 4);
    outcome.namesBefore = NamesIn(where);
    outcome.removed = next.RemoveRunFile();
    outcome.namesAfter = NamesIn(where);
    outcome.works = next.Works();
    return outcome;
  };
  FaultyRecoveryCalls plain;
  const StoreOutcome expected = run(plain, root.path() / "plain" / "vrz");
  ASSERT_EQ(expected.recovered, 1u);
  ASSERT_EQ(expected.takenIn, OnADrive(3));
  ASSERT_EQ(expected.namesAfter, std::set<std::string>{"vrz-2026-12-30-091827.RRR"});
  const Call kinds[] = {Call::kMakeDirectory, Call::kCheckDirectory, Call::kCreate,
                        Call::kWrite,         Call::kSync,           Call::kClose,
                        Call::kRename,        Call::kRemove,         Call::kSyncDirectory,
                        Call::kListFiles,     Call::kReadFile};
  for (const Call kind : kinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    ASSERT_GT(plain.Count(kind), 0) << "the run never makes that call";
    FaultyRecoveryCalls interrupted;
    interrupted.Fail(kind, 1, EINTR);
    EXPECT_EQ(run(interrupted, root.path() / std::to_string(static_cast<int>(kind)) / "vrz"),
              expected);
    EXPECT_EQ(interrupted.Count(kind), plain.Count(kind) + (kind == Call::kClose ? 0 : 1));
  }
}

}  // namespace
}  // namespace vrz
