#pragma once

#include <cstdint>

#include "data/measurement.h"
#include "pc/end_notes.h"

namespace vrz {

// Where the titration under way is kept between its points, so that an end
// before the save (the break key, a closed window, a crash, a power cut)
// loses none of them. Keeping never stops the acquisition: a backup that
// cannot be written says so at the end.
class TitrationBackup {
 public:
  virtual ~TitrationBackup() = default;
  // The table after a confirmed point: entries 1 to `count`.
  virtual void Keep(const MeasurementTable& table, int16_t count) = 0;
  // The REGRESSI file is on its drive: the backup is no longer needed.
  virtual void Release() = 0;
  // The program ends: what the user must know of the backup (where the
  // points are kept, or that they could not be) goes into `notes`.
  virtual void TellAtEnd(EndNotes& /*notes*/) {}
};

}  // namespace vrz
