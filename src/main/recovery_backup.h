#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/recovery_calls.h"
#include "devices/recovery_store.h"
#include "sequence/titration_backup.h"

namespace vrz {

// The titration kept in the user's state directory after each confirmed
// point, as a complete REGRESSI file written by the program's own writer;
// removed once the save dialogue has written the REGRESSI file. Whatever
// happens to the state directory, the acquisition goes on.
class RecoveryBackup final : public TitrationBackup {
 public:
  RecoveryBackup(RecoveryCalls& calls, std::string stateDirectory, const StartDateTime& start);

  // At the start: the newest versions that interrupted runs left in
  // temporary files are put in place, and named at the end.
  void TakeInInterruptedVersions();

  void Keep(const MeasurementTable& table, int16_t count) override;
  void Release() override;
  void TellAtEnd(EndNotes& notes) override;

  const RecoveryStore& store() const { return store_; }

 private:
  // What the user must know at an end other than the save: said with the
  // end notes, or by the last words when a signal ends the process first.
  std::vector<std::string> EndLines() const;

  const RecoveryCalls& calls_;  // spells the paths the user reads
  std::string comment_;
  RecoveryStore store_;
  bool released_ = false;
  bool failed_ = false;  // a version could not be kept: said once at the end
  int failure_ = 0;
  std::string leftPath_;  // the run's file, still there after the save
  int leftFailure_ = 0;
};

// A recovery file read back as the store's reader: the points and the
// comment of a whole REGRESSI file in the layout of the save.
VersionRead ReadRecoveryVersion(std::string_view bytes);

// The start of this run, from the local clock.
StartDateTime StartNow();

}  // namespace vrz
