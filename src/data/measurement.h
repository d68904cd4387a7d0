#pragma once

#include <array>
#include <cstdint>

namespace vrz {

// The measurement values: IEEE double, wider than needed, so every text the
// program writes is defined on the double's exact decimal value.
using Real = double;

struct Measurement {
  Real volume = 0;  // ml of reagent added, as typed
  Real ph = 0;      // the pH the meter reported for that volume
};

// The recorded titration, indexed from 1 to 100.
struct MeasurementTable {
  static constexpr int kCapacity = 100;
  std::array<Measurement, kCapacity> entries{};

  Measurement& operator[](int index) { return entries.at(static_cast<size_t>(index - 1)); }
  const Measurement& operator[](int index) const {
    return entries.at(static_cast<size_t>(index - 1));
  }
};

}  // namespace vrz
