#pragma once

// What vrz-courbe reads off a titration curve: every pH jump with its
// equivalence volume (the derivative's peak and the parallel tangents), the
// pKa values the half-equivalence method gives, and the sample's
// concentration. The picture, the CSV and the class table all draw on one
// CurveAnalysis; DescribeAnalysis says it in French.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "data/measurement.h"

namespace vrz::courbe {

// dpH/dV between two consecutive points, placed at their mid-volume.
struct Slope {
  double volume = 0;
  double slope = 0;
};

// Points at the same volume, taken as one (their pH averaged).
struct MergedVolume {
  size_t firstPoint = 0;  // 1-based, in the file
  size_t count = 0;       // points merged, at least 2
  double volume = 0;
};

// The points as the analysis takes them: in file order, points at the same
// volume averaged into one.
struct CleanedPoints {
  bool ok = false;
  std::vector<Measurement> points;
  std::vector<MergedVolume> merged;
  // When !ok: the 1-based point of the file that is refused and why, in
  // French (UTF-8), a whole sentence without its final full stop.
  size_t refusedPoint = 0;
  std::string refusal;
};

// A pH outside this range, or a negative volume, is a typing slip.
inline constexpr double kLowestPh = -2;
inline constexpr double kHighestPh = 16;

// The jump rule (the man page gives it to the teacher): a curve of at least
// kFewestPoints points whose pH moves by at least kFlatPhRange; a jump is a
// run of slopes steeper than kJumpOverTypicalSlope times the curve's typical
// slope (the median slope along the volumes), which carries the pH by at
// least kJumpLeastPhRise and stands kJumpOverTypicalSlope times above the
// flattest slope on either side. A weak acid or base shows by the pH moving
// at least kWeakLeastPhRise from the first point to half-equivalence (a
// strong one moves by about log 2 to log 3).
inline constexpr size_t kFewestPoints = 4;
inline constexpr double kFlatPhRange = 1;
inline constexpr double kJumpOverTypicalSlope = 3;
inline constexpr double kJumpLeastPhRise = 1;
inline constexpr double kWeakLeastPhRise = 0.8;

// Volumes that go back down, a pH outside kLowestPh..kHighestPh or a volume
// below 0 are refused (the first such point named); equal volumes in a row
// are merged.
CleanedPoints CleanPoints(const std::vector<Measurement>& points);

// A straight line pH = ph + slope * (V - volume), for the tangents drawn.
struct TangentLine {
  double volume = 0;
  double ph = 0;
  double slope = 0;
};

// The parallel-tangent method: two tangents of the same slope on either side
// of the jump, the line halfway between them, and where that line crosses
// the curve.
struct ParallelTangents {
  bool found = false;
  TangentLine before;  // tangent on the curve before the jump
  TangentLine after;   // tangent after the jump, parallel to `before`
  TangentLine middle;  // halfway between them
  double volume = 0;   // where `middle` crosses the curve
  double ph = 0;
};

// One pH jump of the curve.
struct Jump {
  bool rising = true;  // pH goes up (a base added) or down (an acid added)
  double volume = 0;   // refined peak of |dpH/dV|
  double ph = 0;       // the pH read on the curve at `volume`
  // The volume step around the jump (the distance between the two points
  // that hold it) and the uncertainty on `volume`: half that step or the
  // spread of the two methods, whichever is larger.
  double step = 0;
  double uncertainty = 0;
  double peakSlope = 0;  // |dpH/dV| at the peak, pH per mL
  ParallelTangents tangents;
};

// One pKa read by the half-equivalence method: the pH at the volume halfway
// between two equivalences (or between the start and the first).
struct HalfEquivalence {
  size_t index = 1;     // pKa1, pKa2, ...
  double volume = 0;    // V1/2, (V1 + V2)/2, ...
  bool measured = false;  // `volume` lies within the measured volumes
  double pka = 0;       // valid when `measured`
};

enum class NoJumpReason {
  kNone,            // at least one jump
  kTooFewPoints,    // not enough points to see a jump
  kFlatCurve,       // the pH hardly moves: reagent too dilute, or too little added
  kNoSteepPart,     // the pH moves, but no part of the curve stands out as a jump
  kJumpAtFirstPoint,  // the steepest part is at the start: begin earlier / smaller steps
  kJumpAtLastPoint,   // the steepest part is at the end: add more reagent
};

struct CurveAnalysis {
  CleanedPoints cleaned;  // when !cleaned.ok, nothing else is filled
  std::vector<Slope> derivative;        // dpH/dV of cleaned.points
  std::vector<Slope> secondDerivative;  // d2pH/dV2, at the derivative's mid-volumes
  std::vector<Jump> jumps;              // in volume order
  NoJumpReason noJump = NoJumpReason::kNone;
  // With jumps found: the curve is still steep at its last point, where a
  // further jump may begin (said after the jumps).
  bool steepAtEnd = false;
  // Weak acid or base: pKa by half-equivalence. Empty for a strong acid or
  // base (the curve has no buffer zone before its first jump).
  bool weak = false;
  std::vector<HalfEquivalence> pkas;
};

CurveAnalysis AnalyseCurve(const std::vector<Measurement>& points);

// The pH on the curve at `volume` (a monotone interpolation of the points,
// volumes increasing; the first or last pH outside them).
double PhAtVolume(const std::vector<Measurement>& points, double volume);

// The sample's concentration from the first equivalence.
struct Concentration {
  double value = 0;        // mol/L
  double uncertainty = 0;  // mol/L, from the first jump's uncertainty
};
struct TitrationAmounts {
  double titrant = 0;  // mol/L of the reagent in the burette (--titrant)
  double sample = 0;   // mL of the sample titrated (--prise)
};
std::optional<Concentration> SampleConcentration(const CurveAnalysis& analysis,
                                                 const TitrationAmounts& amounts);

// What the terminal says, in French (UTF-8), lines each ended by '\n': the
// merged volumes, each jump ("Équivalence 1 : V = ... mL ± ..., pH = ..."),
// its tangent line, the pKa values, the concentration when given, or why
// there is no jump.
std::string DescribeAnalysis(const CurveAnalysis& analysis,
                             const std::optional<Concentration>& concentration);

// Why there is no jump, in words a pupil can act on (one French sentence,
// UTF-8, no final newline), for the terminal and the picture.
std::string NoJumpText(NoJumpReason reason);

}  // namespace vrz::courbe
