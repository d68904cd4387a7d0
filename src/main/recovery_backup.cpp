/*
 * Keeps the titration on disk through a RecoveryStore and holds ready what the user must be told
 * about it. TakeInInterruptedVersions, Keep and Release each end by passing EndLines to
 * SetLastWords, so a signal says what a normal end would. Keep has an effect only until Release;
 * TellAtEnd comes last and empties the last words.
 */
#include "main/recovery_backup.h"

#include <ctime>

#include "data/export_files.h"
#include "data/output_text_file.h"
#include "main/last_words.h"

namespace vrz {

RecoveryBackup::RecoveryBackup(RecoveryCalls& calls, std::string stateDirectory,
                               const StartDateTime& start)
    : calls_(calls),
      comment_(RecoveryComment(start)),
      store_(calls, std::move(stateDirectory), start, ReadRecoveryVersion) {}

VersionRead ReadRecoveryVersion(std::string_view bytes) {
  const RegressiFileRead file = ReadRegressiFile(bytes);
  if (!file.whole) return {};
  return VersionRead{file.count, file.comment};
}

void RecoveryBackup::TakeInInterruptedVersions() {
  store_.TakeInInterruptedVersions();
  SetLastWords(EndLines());
}

void RecoveryBackup::Keep(const MeasurementTable& table, int16_t count) {
  // A copy written after the save would bring back the file that Release removed.
  if (released_) return;
  store_.ExpectPoints(count);
  OutputTextFile file(store_);  // failures stay pending: the store remembers them
  file.Create("");
  WriteRegressiFile(file, comment_, table, count);
  file.TakeIoFailure();
  if (!store_.Works()) {
    // Never cleared: a later version that is kept does not withdraw the notice, and a new failure
    // only replaces the code.
    failed_ = true;
    failure_ = store_.LastFailure();
  }
  SetLastWords(EndLines());
}

void RecoveryBackup::Release() {
  released_ = true;
  // The titration is on its drive, synchronised with its folder: the copy
  // can go. One that stays (a full or failing disk) is said at the end.
  if (const int result = store_.RemoveRunFile(); result < 0 && !store_.RunFilePath().empty()) {
    leftPath_ = store_.RunFilePath();
    leftFailure_ = result;
  }
  SetLastWords(EndLines());
}

void RecoveryBackup::TellAtEnd(EndNotes& notes) {
  for (std::string& line : EndLines()) notes.Add(std::move(line));
  SetLastWords({});  // said with the notes now
}

std::vector<std::string> RecoveryBackup::EndLines() const {
  std::vector<std::string> lines;
  if (failed_) lines.push_back(NotKeptNotice(calls_.ShownPath(store_.StateDirectory()), failure_));
  // This line and the one for a file left behind exclude each other, as leftPath_ is set only in
  // Release.
  if (!released_ && store_.PointsKept() > 0) {
    lines.push_back(PointsKeptLine(store_.PointsKept(), calls_.ShownPath(store_.RunFilePath())));
  }
  if (!leftPath_.empty()) lines.push_back(RunFileLeftLine(calls_.ShownPath(leftPath_), leftFailure_));
  for (const RecoveredVersion& version : store_.Recovered()) {
    lines.push_back(RecoveredVersionLine(version.points, calls_.ShownPath(version.path)));
  }
  return lines;
}

StartDateTime StartNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0: 99 and 11 give 1999 and 12.
  return StartDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace vrz
