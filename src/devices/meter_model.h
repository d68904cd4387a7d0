#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vrz {

// How a simulated meter behaves.
struct MeterSettings {
  bool millivoltMode = false;   // "?ST" answers "=ST mV", readings in mV
  bool silent = false;          // never answers
  std::vector<double> readings; // a fixed list instead of the curve
  bool cycleReadings = false;   // the list starts again (else holds its last)
  double noise = 0.01;          // pH units either side of the true value
  int settleMs = 2000;          // time for a reading to settle after a new volume
  uint32_t seed = 210;
};

// A Tacussel PHM 210 as the program meets it on the line: one reply ended by
// CR for each command ended by CR. Its readings follow a strong acid titrated
// by a strong base (0.1 mol/L each, 10 ml of acid, equivalence at 10 ml),
// settling over about two seconds after each new volume, with a little noise.
class MeterModel {
 public:
  explicit MeterModel(MeterSettings settings = {});

  // One byte from the computer. When it ends a command, the reply with its
  // CR; otherwise (and always when silent) empty.
  std::string Receive(uint8_t byte, int64_t nowMs);

  // A new total volume of base added, in ml.
  void SetVolume(double ml, int64_t nowMs);
  // A line typed at the volume prompt: taken as the new volume when it is a
  // plain number of ml (the end marker 1000 and other texts are ignored).
  void ObserveLine(std::string_view line, int64_t nowMs);

  // The pH shown at `nowMs`, before noise.
  double SettledPh(int64_t nowMs) const;
  double volume() const { return volume_; }

  // The curve: pH of the acid after `baseMl` of base.
  static double TitrationPh(double baseMl);
  // The electrode's potential for a pH (0 mV at pH 7, 59.16 mV per unit).
  static double PhToMillivolts(double ph);

 private:
  std::string Answer(std::string_view command, int64_t nowMs);
  std::string Reading(int64_t nowMs);

  MeterSettings settings_;
  std::string command_;
  double volume_ = 0;
  double startPh_;
  double targetPh_;
  int64_t changedAtMs_ = 0;
  size_t nextReading_ = 0;
  std::minstd_rand random_;
};

}  // namespace vrz
