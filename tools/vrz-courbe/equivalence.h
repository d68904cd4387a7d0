#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/measurement.h"
#include "vrz-courbe/analysis.h"

namespace vrz::courbe {

// The slopes between consecutive points; empty unless every volume is
// greater than the one before.
std::vector<Slope> Derivative(const std::vector<Measurement>& points);

enum class EquivalenceVerdict {
  kFound,
  kTooFewPoints,          // fewer than kLeastPoints
  kVolumesNotIncreasing,  // a volume repeated or smaller than the one before
  kNoJump,                // no slope stands out of the curve
  kJumpAtEdge,            // the steepest slope is the first or last one
};

// Points needed: three slopes around the steepest one.
inline constexpr size_t kLeastPoints = 4;
// A jump is a slope at least this many times the mean slope of the curve,
// on a curve whose pH moves by at least kLeastPhChange in all.
inline constexpr double kJumpOverMeanSlope = 3;
inline constexpr double kLeastPhChange = 1;
// A weak acid (or base) shows by the pH moving this much from the first
// point to half-equivalence, where a strong one moves by about log 3.
inline constexpr double kWeakPhRise = 0.8;

struct Equivalence {
  EquivalenceVerdict verdict = EquivalenceVerdict::kTooFewPoints;
  size_t offendingPoint =
      0;               // kVolumesNotIncreasing: 1-based point that is not above the one before
  double volume = 0;   // the refined maximum of the slope
  double ph = 0;       // the curve's pH at that volume
  bool rising = true;  // an acid titrated by a base (pH up); else a base by an acid
  bool weak = false;   // pKa read at half-equivalence
  double halfVolume = 0;
  double pka = 0;
};

// The equivalence point: the steepest slope between consecutive points
// (in the curve's direction), refined to the top of the parabola through
// that slope and its two neighbours; the pH read on the curve there.
Equivalence FindEquivalence(const std::vector<Measurement>& points);

// What the terminal says about the equivalence, in French (UTF-8), one or
// two lines each ended by '\n'.
std::string DescribeEquivalence(const Equivalence& equivalence, size_t pointCount);

}  // namespace vrz::courbe
