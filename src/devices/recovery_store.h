#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/recovery_calls.h"
#include "pc/file_system.h"

namespace vrz {

// The date and time a titration started, on the local clock.
struct StartDateTime {
  int year = 2000;
  int month = 1;  // 1-12
  int day = 1;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The folder recovery files go in: "$XDG_STATE_HOME/vrz" when that value is
// an absolute path, else "$HOME/.local/state/vrz" when HOME is absolute, else
// "" (nowhere to keep anything). The values are the environment's, "" when
// unset.
std::string StateDirectoryFor(std::string_view xdgStateHome, std::string_view home);

// "vrz-2026-12-30-091827": the name of a run's recovery file without its
// extension; a second run started in the same second adds "-2", "-3"...
std::string RecoveryFileStem(const StartDateTime& start);

// Whether a file name is one the store writes as a run's file
// ("vrz-YYYY-MM-DD-HHMMSS.RRR" or with a suffix "-N" before ".RRR").
// Nothing else in the state directory is ever removed.
bool IsRecoveryFileName(std::string_view name);

// Whether a file name is one of the store's temporary files
// (".vrz-<process>-<n>.tmp"): a version being written, or left by a run that
// stopped in the middle of one (a power cut, SIGKILL).
bool IsTemporaryFileName(std::string_view name);

// Orders recovery file names oldest first: by the start they name, then by
// suffix ("-2" after none, "-10" after "-9").
bool RecoveryFileIsOlder(std::string_view a, std::string_view b);

// The texts, in CP437. The comment line of a recovery file:
// "Titrage commencé le 30/12/2026 à 09:18:27".
std::string RecoveryComment(const StartDateTime& start);
// The start a comment line of RecoveryComment names; false for any other
// line.
bool StartFromRecoveryComment(std::string_view comment, StartDateTime& start);
// Said at an end other than a save: "12 points de mesure sont conservés
// dans /home/.../vrz-2026-12-30-091827.RRR" (one point: "1 point de mesure
// est conservé dans ..."); "" when no point is kept. The path is the host's
// (UTF-8); characters CP437 lacks become "?".
std::string PointsKeptLine(int points, std::string_view path);
// Said at every end when a version left by an interrupted run was put in
// place at the start: "Titrage interrompu retrouvé : 7 points de mesure
// sont conservés dans ...".
std::string RecoveredVersionLine(int points, std::string_view path);
// Said when the run's file could not be removed after the save: "Le fichier
// de secours ... n'a pas pu être effacé : <reason>".
std::string RunFileLeftLine(std::string_view path, int failure);
// The notice when the state directory could not be written: "Les mesures
// n'ont pas pu être conservées en secours dans <dir> : <reason>".
std::string NotKeptNotice(std::string_view directory, int failure);
// The reason for a failed call of the store (a RecoveryCalls result), in
// French ("le disque est plein"): the one table of the recovery notices.
std::string RecoveryFailureText(int failure);

// What a whole version holds, read back from its bytes: its points and its
// comment line; points -1 for anything that is not a whole version (cut
// short, torn, not the store's).
struct VersionRead {
  int points = -1;
  std::string comment;
};
using VersionReader = std::function<VersionRead(std::string_view bytes)>;

// A version put in place from a temporary file that an interrupted run left.
struct RecoveredVersion {
  std::string path;
  int points = 0;
};

// Keeps the titration under way in the state directory as a complete
// REGRESSI file, rewritten after each confirmed point by the program's own
// writer through the FileSystem interface:
//
//   store.ExpectPoints(count);
//   OutputTextFile file(store);
//   file.Create("");            // the drive path is not used
//   WriteRegressiFile(file, RecoveryComment(start), table, count);
//   file.TakeIoFailure();       // the store remembers it for the notice
//
// Create makes the state directory (with its parents, mode 0700, each new
// folder's name synchronised in its parent) and opens a new temporary file
// in it; Close, after the file was put on the disk (Sync), renames it over
// the run's file and synchronises the directory, so a power cut leaves the
// previous version or the new one, never a torn one. A failure anywhere
// removes the temporary file and leaves the previous version. A file closed
// without the Sync that follows its last write is an abandoned version:
// removed, never renamed. A new folder whose name could not be synchronised
// is tried again at each version, which is reported as failed until then.
//
// A run stopped between the Sync and the rename (SIGKILL, a power cut)
// leaves a temporary file holding its newest version. At the start
// (TakeInInterruptedVersions) and whenever one has been left untouched for
// an hour, a temporary file that holds a whole version (`readVersion`) and
// extends its run's recovery file (the same start in its comment, and that
// file's bytes followed by more points) takes that file's place; with no
// recovery file of its run, it becomes one. Recovered() names them, for the
// end notes. A version being written by a running process is left alone.
//
// After each new version, only the twenty newest recovery files are kept
// (name order, see RecoveryFileIsOlder: the start is in the name, while the
// modification time changes with every point and with every copy); the
// run's own file and the versions recovered by this run are never among
// those removed. Temporary files untouched for an hour that hold nothing
// newer are left from a run that stopped mid-version: removed too (a
// version takes milliseconds to write, so none of them is still in use).
//
// Nothing here throws: a state directory that cannot be made or written
// leaves LastFailure set for one notice at the end. At an end other than a
// save: NotKeptNotice when !Works(), PointsKeptLine when PointsKept() > 0
// (both when the last versions failed after earlier ones were kept).
class RecoveryStore final : public FileSystem {
 public:
  static constexpr size_t kFilesKept = 20;
  static constexpr std::time_t kStaleTemporarySeconds = 3600;

  // The largest file read back as a version (a whole one is under 5 kB).
  static constexpr size_t kMaxVersionBytes = 64 * 1024;

  RecoveryStore(RecoveryCalls& calls, std::string stateDirectory, const StartDateTime& start,
                VersionReader readVersion);
  ~RecoveryStore() override;
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  // The number of points the version about to be written holds.
  void ExpectPoints(int count) { expectedPoints_ = count; }

  int Create(const std::string& drivePath) override;
  long Write(int fd, const char* bytes, size_t count) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  // Close has synchronised the directory already.
  int SyncFolder(const std::string& /*drivePath*/) override { return 0; }

  // The versions interrupted runs left in temporary files, put in place.
  void TakeInInterruptedVersions();
  const std::vector<RecoveredVersion>& Recovered() const { return recovered_; }

  // Removes the run's file (the titration was saved). Returns 0 or the
  // failure; no file yet is 0.
  int RemoveRunFile();

  const std::string& StateDirectory() const { return directory_; }
  // The run's file, "" until the first version is in place.
  const std::string& RunFilePath() const { return runPath_; }
  // The points in the version on the disk (0: none, or removed).
  int PointsKept() const { return pointsKept_; }
  // The failure of the last attempt to keep a version, as RecoveryCalls
  // returned it (0: the last attempt worked, or none was made).
  int LastFailure() const { return lastFailure_; }
  bool Works() const { return lastFailure_ == 0; }

 private:
  // What became of a temporary file left by another run.
  enum class Leftover {
    kTakenIn,      // put in place of its run's file, or as one
    kKept,         // newer than its run's file, but could not be put in place
    kNothingNewer  // not a whole version, or not newer: may go when stale
  };

  // Makes the state directory and its parents. Returns 0 or the failure.
  int MakeStateDirectory();
  // Synchronises the parents of the folders made, where not done yet.
  // Returns 0 or the first failure.
  int SyncNewFolders();
  // Puts the synchronised temporary file in place of the run's file.
  int Commit();
  // Renames `from` to the first free name of `stem` ("-2", "-3"... after
  // the first); `claimed` is the new path.
  int ClaimName(const std::string& from, const std::string& stem, std::string& claimed);
  Leftover TakeIn(const std::string& temporaryName, const std::vector<DirectoryEntry>& files);
  bool IsRecoveredName(std::string_view name) const;
  void Prune();
  // Removes the temporary file; records `failure` and returns it.
  int Abandon(int failure);
  void Record(int failure) { lastFailure_ = failure; }

  RetryingRecoveryCalls calls_;  // every call made again while a signal interrupts it
  VersionReader readVersion_;
  std::string directory_;
  std::string stem_;
  std::string runPath_;
  std::string tempPath_;
  int tempFd_ = -1;
  bool tempSynced_ = false;
  bool tempFailed_ = false;
  int tempCount_ = 0;
  int expectedPoints_ = 0;
  int pointsKept_ = 0;
  int lastFailure_ = 0;
  std::vector<std::string> unsyncedFolders_;  // whose new entries are not yet durable
  std::vector<RecoveredVersion> recovered_;
};

}  // namespace vrz
