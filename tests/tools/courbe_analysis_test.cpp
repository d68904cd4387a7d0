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
using testing::EquivalenceVolumes;
using testing::Reagent;
using testing::Sample;
using testing::TitrationPh;
using testing::TitrationPoints;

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
  // Each Veq within this fraction of the step under ±0.1 pH of noise: 0.4
  // but for a jump of 2 pH over 1 mL, which that noise blurs (0.55 at
  // worst over 300 seeds).
  double noisyTolerance = 0.4;
};

std::vector<Titration> LyceeTitrations() {
  const Reagent naoh{true, 0.1};
  const Reagent hcl{false, 0.1};
  // Concentrations that put the equivalences anywhere between two points.
  return {
      {{"HCl par NaOH", 0.0836, 10, {}, 0, 0, 0, 1}, naoh, 1, false},
      {{"ac. \u00e9thano\u00efque par NaOH", 0.1043, 10, {4.76}, -1, 1, 0, 0}, naoh, 1, true},
      {{"ac. hypochloreux par NaOH", 0.0917, 10, {7.53}, -1, 1, 0, 0}, naoh, 1, true},
      {{"acide faible de pKa 8,5 par NaOH", 0.1, 10, {8.5}, -1, 1, 0, 0}, naoh, 1, true, 0.6},
      {{"NaOH par HCl", 0.1155, 10, {}, 0, 0, 1, 0}, hcl, 1, false},
      {{"ammoniac par HCl", 0.0962, 10, {9.25}, 0, 0, 0, 0}, hcl, 1, true},
      {{"ac. mal\u00e9ique par NaOH", 0.0487, 10, {1.92, 6.23}, -2, 2, 0, 0}, naoh, 2, false},
      {{"ac. phosphorique par NaOH", 0.0541, 10, {2.15, 7.20, 12.32}, -3, 3, 0, 0}, naoh, 2, false},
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
          const std::string what =
              titration.sample.name + ", " + schedule.name +
              (noise > 0 ? ", \u00b1" + std::to_string(noise).substr(0, 4) : std::string());
          SCOPED_TRACE(what + " seed " + std::to_string(seed));
          // A lambda, so that a failed ASSERT ends this case only.
          [&] {
            const CurveAnalysis analysis =
                AnalyseCurve(noise > 0 ? WithNoise(exact, noise, seed) : exact);
            ASSERT_TRUE(analysis.cleaned.ok);
            ASSERT_EQ(analysis.jumps.size(), visible.size())
                << "reason " << static_cast<int>(analysis.noJump);
            EXPECT_FALSE(analysis.steepAtEnd);
            for (size_t k = 0; k < visible.size(); ++k) {
              const Jump& jump = analysis.jumps[k];
              const double step = StepAround(schedule.volumes, visible[k]);
              EXPECT_EQ(jump.rising, titration.reagent.base);
              const double tolerance = noise >= 0.1 ? titration.noisyTolerance : 0.4;
              EXPECT_LE(std::fabs(jump.volume - visible[k]), tolerance * step + 1e-9)
                  << "jump " << k + 1 << " at " << jump.volume;
              EXPECT_GE(jump.uncertainty, step / 2 - 1e-9);
              // The parallel tangents agree within half a step (a step and a
              // half with ±0.1 pH of noise: 1.3 at worst over 300 seeds).
              ASSERT_TRUE(jump.tangents.found);
              EXPECT_LE(std::fabs(jump.tangents.volume - visible[k]),
                        (noise >= 0.1 ? 1.5 : 0.5) * step)
                  << "tangents " << k + 1 << " at " << jump.tangents.volume;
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
              // Numbered from the most acidic couple: a base titrated by an
              // acid shows its least acidic first.
              EXPECT_EQ(half.index, titration.reagent.base ? k + 1 : visible.size() - k);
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

// A curve of two jumps of 4 pH each, as steep as each other, at 8 and
// 16 mL: both are reported whatever the noise, never one or the other.
TEST(CourbeAccuracy, TwoJumpsOfTheSameHeightAreBothReported) {
  for (uint32_t seed = 1; seed <= 50; ++seed) {
    SCOPED_TRACE(seed);
    Points points;
    for (double v = 0; v <= 24 + 1e-9; v += 0.5) {
      points.push_back(
          {v, 3 + 2 * (std::tanh((v - 8.1) / 0.4) + 1) + 2 * (std::tanh((v - 16.2) / 0.4) + 1)});
    }
    const CurveAnalysis analysis = AnalyseCurve(WithNoise(points, 0.1, seed));
    ASSERT_EQ(analysis.jumps.size(), 2u);
    EXPECT_NEAR(analysis.jumps[0].volume, 8.1, 0.2);
    EXPECT_NEAR(analysis.jumps[1].volume, 16.2, 0.2);
  }
}

// The parallel tangents on a curve symmetric about its jump: parallel, one
// under the curve before the jump and one over it after, the middle line
// halfway, crossing the curve at the centre.
TEST(CourbeAccuracy, TheParallelTangentsOfASymmetricJump) {
  Points points;
  for (double v = 0; v <= 20 + 1e-9; v += 0.25) {
    points.push_back({v, 7 + 0.1 * (v - 10) + 4 * std::tanh((v - 10) / 0.8)});
  }
  const CurveAnalysis analysis = AnalyseCurve(points);
  ASSERT_EQ(analysis.jumps.size(), 1u);
  const ParallelTangents& tangents = analysis.jumps[0].tangents;
  ASSERT_TRUE(tangents.found);
  EXPECT_NEAR(tangents.volume, 10, 0.01);
  EXPECT_NEAR(tangents.ph, 7, 0.01);
  EXPECT_NEAR(analysis.jumps[0].volume, 10, 0.01);
  EXPECT_EQ(tangents.before.slope, tangents.after.slope);
  EXPECT_EQ(tangents.middle.slope, tangents.before.slope);
  EXPECT_GT(tangents.before.slope, 0);
  EXPECT_LT(tangents.before.volume, 10);
  EXPECT_GT(tangents.after.volume, 10);
  auto line = [](const TangentLine& t, double v) { return t.ph + t.slope * (v - t.volume); };
  for (const Measurement& point : points) {
    if (point.volume <= 10) {
      EXPECT_GE(point.ph, line(tangents.before, point.volume) - 1e-9);
    } else {
      EXPECT_LE(point.ph, line(tangents.after, point.volume) + 1e-9);
    }
  }
  EXPECT_NEAR(line(tangents.middle, 3), (line(tangents.before, 3) + line(tangents.after, 3)) / 2,
              1e-9);
}

TEST(CourbeAccuracy, RefinesTheSteepestSlopeToTheTopOfAParabola) {
  // Slopes (10 - 0.5 (v - 10.2)^2) / 20 between points 0.5 mL apart: the
  // steepest one sits at 10.25 mL, the parabola through the top of the peak
  // (on slopes over three intervals, which only lowers it) tops at 10.2 mL
  // exactly.
  Points points = {{0, 1}};
  for (double v = 0.5; v <= 20; v += 0.5) {
    const double middle = v - 0.25;
    const double slope = std::max(0.1, 10 - 0.5 * (middle - 10.2) * (middle - 10.2)) / 20;
    points.push_back({v, points.back().ph + 0.5 * slope});
  }
  const CurveAnalysis analysis = AnalyseCurve(points);
  ASSERT_EQ(analysis.jumps.size(), 1u);
  EXPECT_NEAR(analysis.jumps[0].volume, 10.2, 1e-9);
  EXPECT_NEAR(analysis.jumps[0].ph, PhAtVolume(points, 10.2), 1e-12);
  EXPECT_DOUBLE_EQ(analysis.jumps[0].step, 0.5);
  EXPECT_DOUBLE_EQ(analysis.jumps[0].uncertainty,
                   std::max(0.25, std::fabs(analysis.jumps[0].tangents.volume - 10.2)));
}

// Phosphoric acid stopped in its second jump: the first is given, and the
// pupil is told the curve is still steep at the end.
TEST(CourbeAccuracy, AJumpNotFinishedAfterOthersIsSaid) {
  const Sample phosphoric{"H3PO4", 0.05, 10, {2.15, 7.2, 12.32}, -3, 3, 0, 0};
  std::vector<double> volumes;
  for (double v = 0; v <= 10.01; v += 0.2) volumes.push_back(v);
  const CurveAnalysis analysis = AnalyseCurve(TitrationPoints(phosphoric, {true, 0.1}, volumes));
  ASSERT_EQ(analysis.jumps.size(), 1u);
  EXPECT_NEAR(analysis.jumps[0].volume, 5, 0.08);
  EXPECT_TRUE(analysis.steepAtEnd);
  EXPECT_NE(DescribeAnalysis(analysis, std::nullopt).find("un autre saut commence"),
            std::string::npos);
  volumes.push_back(10.6);
  volumes.push_back(11.6);
  volumes.push_back(12.6);
  volumes.push_back(14);
  const CurveAnalysis whole = AnalyseCurve(TitrationPoints(phosphoric, {true, 0.1}, volumes));
  EXPECT_EQ(whole.jumps.size(), 2u);
  EXPECT_FALSE(whole.steepAtEnd);
}

// ---------------------------------------------------------------------------
// The curve between the points.

TEST(PhAtVolume, FollowsThePointsWithoutOvershooting) {
  const Points points = {{0, 3}, {1, 3.2}, {2, 3.3}, {3, 10.8}, {4, 11}, {5, 11.1}};
  for (const Measurement& point : points)
    EXPECT_DOUBLE_EQ(PhAtVolume(points, point.volume), point.ph);
  EXPECT_EQ(PhAtVolume(points, -1), 3);
  EXPECT_EQ(PhAtVolume(points, 9), 11.1);
  double previous = 3;
  for (double v = 0; v <= 5; v += 0.01) {
    const double ph = PhAtVolume(points, v);
    EXPECT_GE(ph, previous - 1e-12) << v;  // rising points, a rising curve
    previous = ph;
  }
  // In the steep interval the curve is an S: halfway up at its middle, flat
  // at its ends, never beyond the two points.
  EXPECT_NEAR(PhAtVolume(points, 2.5), 7.05, 0.05);
  EXPECT_LT(PhAtVolume(points, 2.1), 3.3 + 0.5);
  EXPECT_LE(PhAtVolume(points, 2.99), 10.8);
  EXPECT_EQ(PhAtVolume({}, 1), 0);
  EXPECT_EQ(PhAtVolume({{2, 5}}, 1), 5);
}

// ---------------------------------------------------------------------------
// What a pupil types.

TEST(CleanPoints, AveragesPointsAtTheSameVolumeAndRefusesSlipsNamingThePoint) {
  const CleanedPoints merged =
      CleanPoints({{0, 3}, {1, 3.5}, {1, 3.7}, {2, 4}, {3, 4.2}, {3, 4.4}, {3, 4.9}, {4, 5}});
  ASSERT_TRUE(merged.ok);
  ASSERT_EQ(merged.points.size(), 5u);
  EXPECT_DOUBLE_EQ(merged.points[1].ph, 3.6);
  EXPECT_DOUBLE_EQ(merged.points[3].ph, 4.5);
  ASSERT_EQ(merged.merged.size(), 2u);
  EXPECT_EQ(merged.merged[0].firstPoint, 2u);
  EXPECT_EQ(merged.merged[0].count, 2u);
  EXPECT_EQ(merged.merged[0].volume, 1);
  EXPECT_EQ(merged.merged[1].firstPoint, 5u);
  EXPECT_EQ(merged.merged[1].count, 3u);

  struct Case {
    const char* what;
    Points points;
    size_t refused;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"volume down",
       {{0, 3}, {1, 4}, {2, 5}, {1.5, 6}},
       4,
       "les volumes ne sont pas croissants (la mesure 4, 1,50 mL, est en dessous de la "
       "pr\u00e9c\u00e9dente, 2,00 mL)"},
      {"pH typed 48.2",
       {{0, 3}, {1, 48.2}, {2, 5}},
       2,
       "la mesure 2 a un pH de 48,20, hors de -2 \u00e0 16 : sans doute une "
       "faute de frappe"},
      {"pH below -2",
       {{0, -2.5}},
       1,
       "la mesure 1 a un pH de -2,50, hors de -2 \u00e0 16 : sans doute une "
       "faute de frappe"},
      {"negative volume",
       {{-0.5, 3}, {1, 4}},
       1,
       "la mesure 1 a un volume n\u00e9gatif (-0,50 mL)"},
      {"not a number", {{0, 3}, {1, NAN}}, 2, "la mesure 2 n'est pas un nombre utilisable"},
      {"infinite", {{0, 3}, {INFINITY, 4}}, 2, "la mesure 2 n'est pas un nombre utilisable"},
      {"first slip wins",
       {{0, 3}, {1, 99}, {0.5, 4}},
       2,
       "la mesure 2 a un pH de 99,00, hors de -2 \u00e0 16 : sans doute une "
       "faute de frappe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CleanedPoints cleaned = CleanPoints(c.points);
    EXPECT_FALSE(cleaned.ok);
    EXPECT_EQ(cleaned.refusedPoint, c.refused);
    EXPECT_EQ(cleaned.refusal, c.refusal);
    EXPECT_TRUE(cleaned.points.empty());
    // The analysis stops there: no number from a refused file.
    const CurveAnalysis analysis = AnalyseCurve(c.points);
    EXPECT_FALSE(analysis.cleaned.ok);
    EXPECT_TRUE(analysis.jumps.empty());
    EXPECT_TRUE(analysis.pkas.empty());
    EXPECT_EQ(DescribeAnalysis(analysis, std::nullopt), "Pas d'analyse : " + c.refusal + ".\n");
  }
  // The limits themselves are pH values.
  EXPECT_TRUE(CleanPoints({{0, kLowestPh}, {1, kHighestPh}}).ok);
}

// ---------------------------------------------------------------------------
// Bad input: a defined answer, never a crash, never a wrong number.

Points StrongAcid(const std::vector<double>& volumes) {
  const Sample hcl{"HCl", 0.1, 10, {}, 0, 0, 0, 1};
  return TitrationPoints(hcl, {true, 0.1}, volumes);
}

TEST(AnalyseCurve, BadInputGivesADefinedAnswer) {
  struct Case {
    const char* what;
    Points points;
    size_t jumps;
    NoJumpReason reason;
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-0.1, 0.1);
  Points noisyFlat;
  for (int i = 0; i <= 40; ++i) noisyFlat.push_back({i * 0.5, 4.76 + 0.02 * i + noise(random)});
  Points noisyLine;
  for (int i = 0; i <= 100; ++i) noisyLine.push_back({i * 0.2, 2 + 0.4 * i * 0.2 + noise(random)});
  Points sameVolume;
  for (int i = 0; i < 10; ++i) sameVolume.push_back({5, 3 + 0.1 * i});
  Points samePh;
  for (int i = 0; i < 30; ++i) samePh.push_back({i * 0.5, 7});
  Points zigzag;
  for (int i = 0; i < 40; ++i) zigzag.push_back({i * 0.5, i % 2 ? 12.0 : 2.0});
  Points tenThousand;
  for (int i = 0; i < 10000; ++i) tenThousand.push_back({i * 0.002, 0});
  tenThousand = StrongAcid([&] {
    std::vector<double> volumes;
    for (const Measurement& point : tenThousand) volumes.push_back(point.volume);
    return volumes;
  }());
  // Two jumps, one point between them.
  const Points twoJumpsOnePointApart = {{0, 2},   {1, 2.1},  {2, 2.2},  {3, 2.3},  {4, 6.3},
                                        {5, 6.4}, {6, 10.4}, {7, 10.5}, {8, 10.6}, {9, 10.7}};
  const std::vector<Case> cases = {
      {"no point", {}, 0, NoJumpReason::kTooFewPoints},
      {"three points", {{0, 2}, {10, 7}, {20, 12}}, 0, NoJumpReason::kTooFewPoints},
      {"all at the same volume", sameVolume, 0, NoJumpReason::kTooFewPoints},
      {"all at the same pH", samePh, 0, NoJumpReason::kFlatCurve},
      {"noise on a buffer", noisyFlat, 0, NoJumpReason::kFlatCurve},
      {"noise on a straight line", noisyLine, 0, NoJumpReason::kNoSteepPart},
      {"zigzag", zigzag, 0, NoJumpReason::kNoSteepPart},
      {"begun in the jump", StrongAcid({9.99, 10.5, 11, 12, 13, 14, 15}), 0,
       NoJumpReason::kJumpAtFirstPoint},
      {"stopped in the jump", StrongAcid({0, 2, 4, 6, 8, 9, 9.5, 9.9, 10.01}), 0,
       NoJumpReason::kJumpAtLastPoint},
      {"weak acid stopped before its jump",
       TitrationPoints({"CH3COOH", 0.1, 10, {4.76}, -1, 1, 0, 0}, {true, 0.1},
                       {0, 0.5, 1, 2, 3, 4, 5, 6, 7, 8}),
       0, NoJumpReason::kNoSteepPart},
      {"two jumps one point apart", twoJumpsOnePointApart, 2, NoJumpReason::kNone},
      {"10,000 points", tenThousand, 1, NoJumpReason::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CurveAnalysis analysis = AnalyseCurve(c.points);
    ASSERT_TRUE(analysis.cleaned.ok);
    EXPECT_EQ(analysis.jumps.size(), c.jumps);
    EXPECT_EQ(analysis.noJump, c.reason);
    for (const Jump& jump : analysis.jumps) {
      EXPECT_GE(jump.volume, c.points.front().volume);
      EXPECT_LE(jump.volume, c.points.back().volume);
      EXPECT_TRUE(std::isfinite(jump.ph) && std::isfinite(jump.uncertainty));
    }
    const std::string text = DescribeAnalysis(analysis, Concentration{0.1, 0.001});
    if (c.jumps == 0) {
      EXPECT_TRUE(analysis.pkas.empty());
      EXPECT_EQ(text.substr(text.rfind("Pas de point")), NoJumpText(c.reason) + "\n");
      EXPECT_EQ(text.find("Concentration"), std::string::npos);
    }
  }
  EXPECT_NEAR(AnalyseCurve(tenThousand).jumps[0].volume, 10, 0.002);
  for (const Case& c : cases) EXPECT_FALSE(AnalyseCurve(c.points).steepAtEnd) << c.what;
  EXPECT_NEAR(AnalyseCurve(twoJumpsOnePointApart).jumps[0].volume, 3.5, 0.1);
  EXPECT_NEAR(AnalyseCurve(twoJumpsOnePointApart).jumps[1].volume, 5.5, 0.1);
}

TEST(AnalyseCurve, NumbersAFileCannotHoldAreRefusedByTheReader) {
  for (const char* value : {"nan", "NaN", "inf", "-inf", "1e400", "1e7"}) {
    SCOPED_TRACE(value);
    const TitrationFileParse parse =
        ParseTitrationFile(std::string("essai\r\nV\tpH\r\n0\t3\r\n1\t") + value + "\r\n");
    EXPECT_FALSE(parse.ok);
    EXPECT_NE(parse.error.find("ligne 4"), std::string::npos) << parse.error;
  }
}

// ---------------------------------------------------------------------------
// What the terminal says.

TEST(DescribeAnalysis, SaysEachJumpItsTangentsThePkaAndTheConcentrationInFrench) {
  CurveAnalysis analysis;
  analysis.cleaned.ok = true;
  analysis.cleaned.points = {{0, 2.9}, {20, 12}};
  analysis.cleaned.merged = {{6, 2, 4.5}, {12, 3, 9}};
  Jump first;
  first.volume = 12.4812;
  first.ph = 8.7249;
  first.step = 0.2;
  first.uncertainty = 0.1;
  first.tangents.found = true;
  first.tangents.volume = 12.5014;
  analysis.jumps.push_back(first);
  analysis.weak = true;
  analysis.pkas.push_back({1, 6.2406, true, 4.7649});
  const std::optional<Concentration> concentration = SampleConcentration(analysis, {0.064, 10});
  ASSERT_TRUE(concentration);
  EXPECT_NEAR(concentration->value, 0.0798797, 1e-6);
  EXPECT_NEAR(concentration->uncertainty, 0.00064, 1e-12);
  EXPECT_EQ(DescribeAnalysis(analysis, concentration),
            "Mesures 6 et 7 au m\u00eame volume (4,50 mL) : la moyenne de leurs pH est prise.\n"
            "Mesures 12 \u00e0 14 au m\u00eame volume (9,00 mL) : la moyenne de leurs pH est "
            "prise.\n"
            "\u00c9quivalence 1 : V = 12,48 mL \u00b1 0,10, pH = 8,72\n"
            "Tangentes : V = 12,50 mL\n"
            "pKa = 4,76 (demi-\u00e9quivalence : V = 6,24 mL)\n"
            "Concentration : C = 0,0799 mol/L (\u00b1 0,0006)\n");

  // Two jumps, the methods apart by more than the step, a half-equivalence
  // before the first measure.
  analysis.cleaned.merged.clear();
  analysis.cleaned.points.front().volume = 8;
  Jump second = first;
  second.volume = 24.9;
  second.ph = 9.61;
  second.uncertainty = 0.3;
  second.tangents.volume = 25.2;
  analysis.jumps.push_back(second);
  analysis.pkas = {{1, 6.2406, false, 0}, {2, 18.6906, true, 7.204}};
  EXPECT_EQ(DescribeAnalysis(analysis, std::nullopt),
            "\u00c9quivalence 1 : V = 12,48 mL \u00b1 0,10, pH = 8,72\n"
            "Tangentes : V = 12,50 mL\n"
            "\u00c9quivalence 2 : V = 24,90 mL \u00b1 0,30, pH = 9,61\n"
            "Tangentes : V = 25,20 mL (0,30 mL d'\u00e9cart avec le maximum de la "
            "d\u00e9riv\u00e9e, plus que le pas des volumes)\n"
            "pKa1 : la demi-\u00e9quivalence (V = 6,24 mL) est avant la premi\u00e8re mesure "
            "(8,00 mL) ; mesurez d\u00e8s le d\u00e9but pour lire le pKa.\n"
            "pKa2 = 7,20 (demi-\u00e9quivalence : V = 18,69 mL)\n");

  // No jump: why, in words a pupil can act on.
  CurveAnalysis none;
  none.cleaned.ok = true;
  none.noJump = NoJumpReason::kJumpAtLastPoint;
  EXPECT_EQ(DescribeAnalysis(none, std::nullopt),
            "Pas de point d'\u00e9quivalence : le saut de pH n'est pas fini \u00e0 la "
            "derni\u00e8re mesure ; continuez de verser le r\u00e9actif pour avoir des points "
            "apr\u00e8s le saut.\n");
  for (const NoJumpReason reason :
       {NoJumpReason::kTooFewPoints, NoJumpReason::kFlatCurve, NoJumpReason::kNoSteepPart,
        NoJumpReason::kJumpAtFirstPoint, NoJumpReason::kJumpAtLastPoint}) {
    const std::string text = NoJumpText(reason);
    EXPECT_EQ(text.rfind("Pas de point d'\u00e9quivalence : ", 0), 0u) << text;
    EXPECT_EQ(text.back(), '.') << text;
    EXPECT_EQ(text.find('\n'), std::string::npos);
  }
}

TEST(SampleConcentration, FromTheFirstEquivalenceOnlyWithSoundAmounts) {
  CurveAnalysis analysis;
  analysis.cleaned.ok = true;
  EXPECT_FALSE(SampleConcentration(analysis, {0.1, 10}));  // no jump
  Jump jump;
  jump.volume = 8;
  jump.uncertainty = 0.25;
  analysis.jumps = {jump, Jump{}};
  const std::optional<Concentration> c = SampleConcentration(analysis, {0.1, 20});
  ASSERT_TRUE(c);
  EXPECT_DOUBLE_EQ(c->value, 0.04);
  EXPECT_DOUBLE_EQ(c->uncertainty, 0.00125);
  for (const TitrationAmounts bad :
       {TitrationAmounts{0, 10}, TitrationAmounts{0.1, 0}, TitrationAmounts{-0.1, 10},
        TitrationAmounts{NAN, 10}, TitrationAmounts{0.1, INFINITY}}) {
    EXPECT_FALSE(SampleConcentration(analysis, bad));
  }
  // The uncertainty's first digit always shows.
  EXPECT_NE(DescribeAnalysis(analysis, Concentration{0.00123, 0.000012})
                .find("C = 0,001230 mol/L (\u00b1 0,000012)"),
            std::string::npos);
}

}  // namespace
}  // namespace vrz::courbe
