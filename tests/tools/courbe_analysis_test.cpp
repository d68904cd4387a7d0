// What vrz-courbe reads off a titration curve, checked against curves
// computed from the charge balance: every jump and no other, each
// equivalence volume within 0.4 of the volume step around it, each pKa
// within 0.1 of the pH the half-equivalence method reads on the true curve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/charge_balance.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/titration_file.h"

namespace vrz::courbe {
namespace {

using Points = std::vector<Measurement>;
using testing::Reagent;
using testing::Sample;

// ---------------------------------------------------------------------------
// The lycée titrations.

struct Titration {
  Sample sample;
  Reagent reagent;
  size_t visibleJumps;  // the equivalences a teacher sees on the curve
  // A pKa at the first half-equivalence (phosphoric and maleic acids'
  // first acidities are strong enough for either answer: their pKa1 is
  // checked when given).
  bool weak;
};

std::vector<Titration> LyceeTitrations() {
  const Reagent naoh{true, 0.1};
  const Reagent hcl{false, 0.1};
  // Concentrations that put the equivalences anywhere between two points.
  return {
      {{"HCl par NaOH", 0.0836, 10, {}, 0, 0, 0, 1}, naoh, 1, false},
      {{"ac. \u00e9thano\u00efque par NaOH", 0.1043, 10, {4.76}, -1, 1, 0, 0}, naoh, 1, true},
      {{"ac. hypochloreux par NaOH", 0.0917, 10, {7.53}, -1, 1, 0, 0}, naoh, 1, true},
      {{"NaOH par HCl", 0.1155, 10, {}, 0, 0, 1, 0}, hcl, 1, false},
      {{"ammoniac par HCl", 0.0962, 10, {9.25}, 0, 0, 0, 0}, hcl, 1, true},
      {{"ac. mal\u00e9ique par NaOH", 0.0487, 10, {1.92, 6.23}, -2, 2, 0, 0}, naoh, 2, false},
      {{"ac. phosphorique par NaOH", 0.0541, 10, {2.15, 7.20, 12.32}, -3, 3, 0, 0}, naoh, 2,
       false},
      {{"carbonate de sodium par HCl", 0.0473, 10, {6.35, 10.33}, -2, 0, 2, 0}, hcl, 2, true},
  };
}

struct Schedule {
  const char* name;
  std::vector<double> volumes;
};

std::vector<double> Regular(double step, double end) {
  std::vector<double> volumes;
  for (int i = 0; i * step <= end + 1e-9; ++i) volumes.push_back(i * step);
  return volumes;
}

// As pupils do after a first rough titration: 1 mL steps, 0.2 mL from
// 1.5 mL before the rounded volume of each jump to 1.5 mL after.
std::vector<double> PupilStyle(const std::vector<double>& jumps, double end) {
  std::vector<double> volumes;
  for (double v = 0; v <= end + 1e-9;) {
    volumes.push_back(v);
    bool near = false;
    for (const double jump : jumps) {
      const double guess = std::round(jump);
      near = near || (v >= guess - 1.5 - 1e-9 && v < guess + 1.5 - 1e-9);
    }
    v = std::round((v + (near ? 0.2 : 1)) * 10) / 10;
  }
  return volumes;
}

// The spacing of the points around `volume`.
double StepAround(const std::vector<double>& volumes, double volume) {
  for (size_t i = 1; i < volumes.size(); ++i) {
    if (volumes[i] >= volume) return volumes[i] - volumes[i - 1];
  }
  return volumes.back() - volumes[volumes.size() - 2];
}

Points WithNoise(Points points, double amplitude, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-amplitude, amplitude);
  for (Measurement& point : points) point.ph += noise(random);
  return points;
}

struct Row {
  std::string what;
  double trueVolume = 0;
  double found = NAN;
  double tangents = NAN;
  double errorOverStep = NAN;
  double truePh = NAN;
  double foundPh = NAN;
  double truePka = NAN;
  double foundPka = NAN;
};

void PrintTable(const std::vector<Row>& rows) {
  std::printf("%-58s %8s %8s %9s %9s %7s %7s %8s %8s\n", "titrage", "Veq vrai", "Veq lu",
              "tangentes", "|err|/pas", "pH vrai", "pH lu", "pKa vrai", "pKa lu");
  for (const Row& row : rows) {
    auto number = [](double value) {
      char text[32];
      if (std::isnan(value)) return std::string("-");
      std::snprintf(text, sizeof text, "%.2f", value);
      return std::string(text);
    };
    // The case's name is UTF-8: pad by characters, not bytes.
    std::string what = row.what;
    size_t characters = 0;
    for (const char c : what) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters < 58) what += std::string(58 - characters, ' ');
    std::printf("%s %8s %8s %9s %9s %7s %7s %8s %8s\n", what.c_str(),
                number(row.trueVolume).c_str(), number(row.found).c_str(),
                number(row.tangents).c_str(), number(row.errorOverStep).c_str(),
                number(row.truePh).c_str(), number(row.foundPh).c_str(),
                number(row.truePka).c_str(), number(row.foundPka).c_str());
  }
}

TEST(CourbeAccuracy, EveryJumpAndPkaOfTheLyceeTitrations) {
  std::vector<Row> table;
  for (const Titration& titration : LyceeTitrations()) {
    const std::vector<double> all = EquivalenceVolumes(titration.sample, titration.reagent);
    const std::vector<double> visible(all.begin(), all.begin() + titration.visibleJumps);
    const double end = visible.back() * 1.25 + 2;
    const std::vector<Schedule> schedules = {
        {"0,5 mL", Regular(0.5, end)},
        {"0,2 mL", Regular(0.2, end)},
        {"\u00e9l\u00e8ve", PupilStyle(visible, end)},
    };
    for (const Schedule& schedule : schedules) {
      const Points exact = TitrationPoints(titration.sample, titration.reagent, schedule.volumes);
      for (const double noise : {0.0, 0.02, 0.1}) {
        for (uint32_t seed = 1; seed <= (noise > 0 ? 20u : 1u); ++seed) {
          const std::string what = titration.sample.name + ", " + schedule.name +
                                   (noise > 0 ? ", \u00b1" + std::to_string(noise).substr(0, 4)
                                              : std::string());
          SCOPED_TRACE(what + " seed " + std::to_string(seed));
          // A lambda, so that a failed ASSERT ends this case only.
          [&] {
          const CurveAnalysis analysis =
              AnalyseCurve(noise > 0 ? WithNoise(exact, noise, seed) : exact);
          ASSERT_TRUE(analysis.cleaned.ok);
          ASSERT_EQ(analysis.jumps.size(), visible.size())
              << "reason " << static_cast<int>(analysis.noJump);
          for (size_t k = 0; k < visible.size(); ++k) {
            const Jump& jump = analysis.jumps[k];
            const double step = StepAround(schedule.volumes, visible[k]);
            EXPECT_EQ(jump.rising, titration.reagent.base);
            EXPECT_LE(std::fabs(jump.volume - visible[k]), 0.4 * step + 1e-9)
                << "jump " << k + 1 << " at " << jump.volume;
            EXPECT_GE(jump.uncertainty, step / 2 - 1e-9);
            // The pH at equivalence is read on the curve, not on a chord: 7
            // for a strong acid by a strong base.
            if (noise <= 0.02) {
              EXPECT_NEAR(jump.ph, TitrationPh(titration.sample, titration.reagent, visible[k]),
                          0.3)
                  << "jump " << k + 1;
            }
            if (seed == 1) {
              Row row;
              row.what = what + (visible.size() > 1 ? ", saut " + std::to_string(k + 1) : "");
              row.trueVolume = visible[k];
              row.found = jump.volume;
              row.tangents = jump.tangents.found ? jump.tangents.volume : NAN;
              row.errorOverStep = std::fabs(jump.volume - visible[k]) / step;
              row.truePh = TitrationPh(titration.sample, titration.reagent, visible[k]);
              row.foundPh = jump.ph;
              table.push_back(row);
            }
          }
          // The pKa values: each read where the method says, none for a
          // strong acid or base.
          if (titration.sample.pkas.empty()) {
            EXPECT_TRUE(analysis.pkas.empty()) << "a pKa for a strong acid or base";
            EXPECT_FALSE(analysis.weak);
          }
          for (const HalfEquivalence& half : analysis.pkas) {
            ASSERT_TRUE(half.measured);
            size_t k = 0;
            while (k + 1 < visible.size() && half.volume > visible[k]) ++k;
            const double trueHalf = ((k == 0 ? 0 : visible[k - 1]) + visible[k]) / 2;
            const double truePka = TitrationPh(titration.sample, titration.reagent, trueHalf);
            EXPECT_NEAR(half.pka, truePka, 0.1) << "pKa at " << half.volume;
            if (seed == 1) {
              for (Row& row : table) {
                if (row.what.rfind(what, 0) == 0 && std::isnan(row.truePka) &&
                    row.trueVolume == visible[k]) {
                  row.truePka = truePka;
                  row.foundPka = half.pka;
                }
              }
            }
          }
          if (titration.weak) {
            ASSERT_FALSE(analysis.pkas.empty());
            EXPECT_EQ(analysis.pkas.front().volume, analysis.jumps.front().volume / 2);
          }
          }();
        }
      }
    }
  }
  PrintTable(table);
}

}  // namespace
}  // namespace vrz::courbe
