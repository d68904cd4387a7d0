#pragma once

#include <string>
#include <vector>

#include "sequence/program.h"
#include "sequence/titration_backup.h"

namespace vrz {

// A backup that keeps nothing.
class NoBackup final : public TitrationBackup {
 public:
  void Keep(const MeasurementTable&, int16_t) override {}
  void Release() override {}
};

// The program run with no backup of the titration under way.
inline int RunProgram(Machine& machine, const std::vector<std::string>& arguments) {
  NoBackup backup;
  return RunProgram(machine, arguments, backup);
}

}  // namespace vrz
