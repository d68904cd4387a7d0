#pragma once

#include <cstdint>
#include <string_view>

#include "data/measurement.h"

namespace vrz {

// A typed volume: digits with at most one point, not first; no sign, blank,
// comma or exponent.
bool IsValidVolume(std::string_view text);

// origin + direction x round(20 x value), halves away from zero, clipped far
// enough off the screen that a cross there shows nothing yet its +-2 stays a
// 16-bit coordinate, whatever the value.
int16_t PlotCoordinate(int origin, int direction, Real value);

}  // namespace vrz
