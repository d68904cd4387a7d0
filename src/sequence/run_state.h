#pragma once

#include <cstdint>
#include <string>

#include "data/measurement.h"

namespace vrz {

// The only state that passes from one stage to a later one.
struct RunState {
  bool RegressiOnly = false;
  std::string PortName;  // "COM1" or "COM2", set by the link set-up
  int16_t BaudRate = 0;  // 2400 or 9600, set by the link set-up
  vrz::MeasurementTable MeasurementTable;
  int16_t MeasurementCount = 0;
};

}  // namespace vrz
