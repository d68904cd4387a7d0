// Saves, with the program's own writers, the titrations that docs/ shows
// vrz-courbe's pictures of: the simulated meter's acid (SIMUL.RRR, the
// volumes a teacher types: 1 mL steps, 0.5 mL ones around the jump), and a
// class of six groups titrating ethanoic acid at about 0.1 mol/L (10 mL)
// by sodium hydroxide at 0.1 mol/L, each with its own steps, its own meter
// noise and its own slightly different sample (GROUPE1.RRR ... GROUPE5.RRR,
// GROUPE6.XLS). scripts/courbe-pictures runs vrz-courbe on them.
//
//   harness_courbe_titrations DIRECTORY

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "data/export_files.h"
#include "devices/meter_model.h"
#include "support/environment_drives.h"

namespace {

// 10 mL of ethanoic acid (pKa 4.76) at `acid` mol/L with `v` mL of sodium
// hydroxide at 0.1 mol/L, from the charge balance.
double EthanoicAcidPh(double v, double acid) {
  const double sodium = 0.1 * v / (10 + v);
  const double total = acid * 10 / (10 + v);
  const double ka = std::pow(10.0, -4.76);
  double lo = -1;
  double hi = 15;
  for (int i = 0; i < 80; ++i) {
    const double ph = (lo + hi) / 2;
    const double h = std::pow(10.0, -ph);
    const double excess = h + sodium - 1e-14 / h - total * ka / (ka + h);
    (excess > 0 ? lo : hi) = ph;
  }
  return (lo + hi) / 2;
}

bool Save(const std::string& name, bool regressi, const std::string& comment,
          const std::vector<vrz::Measurement>& points) {
  vrz::MeasurementTable table;
  for (size_t i = 0; i < points.size() && i < vrz::MeasurementTable::kCapacity; ++i) {
    table[static_cast<int>(i) + 1] = points[i];
  }
  vrz::testing::EnvironmentFileSystem files;
  vrz::OutputTextFile file(files);
  file.Create("T:" + name);
  const auto count = static_cast<int16_t>(points.size());
  if (regressi) {
    vrz::WriteRegressiFile(file, comment, table, count);
  } else {
    vrz::WriteSpreadsheetFile(file, comment, table, count);
  }
  return file.TakeIoFailure() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  setenv("VRZ_DRIVE_T", argv[1], 1);
  bool saved = true;

  std::vector<vrz::Measurement> simulated;
  for (double v = 0; v < 8; v += 1) simulated.push_back({v, vrz::MeterModel::TitrationPh(v)});
  for (double v = 8; v < 12; v += 0.5) simulated.push_back({v, vrz::MeterModel::TitrationPh(v)});
  for (double v = 12; v <= 20; v += 1) simulated.push_back({v, vrz::MeterModel::TitrationPh(v)});
  saved &= Save("SIMUL.RRR", true,
                "HCl 0,1 mol/L (10 mL) par NaOH 0,1 mol/L : pH-m\x8Atre simul\x82", simulated);

  struct Group {
    double acid;   // mol/L of the sample
    double step;   // mL, away from the jump
    double fine;   // mL, from 8 to 12 mL
    double last;   // mL
    double noise;  // pH, either way
  };
  const Group groups[] = {{0.100, 1, 0.2, 20, 0.01},   {0.098, 1, 0.5, 18, 0.02},
                          {0.102, 0.5, 0.5, 20, 0.01}, {0.100, 2, 0.25, 20, 0.03},
                          {0.095, 1, 0.2, 16, 0.02},   {0.101, 1, 0.1, 15, 0.01}};
  std::minstd_rand random(2026);
  for (size_t g = 0; g < std::size(groups); ++g) {
    const Group& group = groups[g];
    std::uniform_real_distribution<double> noise(-group.noise, group.noise);
    std::vector<vrz::Measurement> points;
    for (double v = 0; v <= group.last + 1e-9;) {
      points.push_back({v, EthanoicAcidPh(v, group.acid) + noise(random)});
      v += (v >= 8 - 1e-9 && v < 12 - 1e-9) ? group.fine : group.step;
    }
    const bool regressi = g + 1 < std::size(groups);
    saved &= Save("GROUPE" + std::to_string(g + 1) + (regressi ? ".RRR" : ".XLS"), regressi,
                  "Groupe " + std::to_string(g + 1) + " : CH3COOH par NaOH 0,1 mol/L", points);
  }
  return saved ? 0 : 1;
}
