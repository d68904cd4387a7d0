/*
 * Finds the equivalence point of a titration as the steepest part of its curve, then puts the
 * result into French. The slopes between neighbouring points are searched in the direction the pH
 * moves, and the steepest is refined by a parabola through it and its two neighbours. Each check
 * returns early with its own verdict, and the later steps rely on the earlier ones having passed.
 * The numbers in the result are meaningful only for kFound, and pka only when weak is set too.
 */
#include "vrz-courbe/equivalence.h"

#include <algorithm>
#include <cmath>

#include "vrz-courbe/decimal_text.h"

namespace vrz::courbe {

std::vector<Slope> Derivative(const std::vector<Measurement>& points) {
  std::vector<Slope> slopes;
  for (size_t i = 1; i < points.size(); ++i) {
    const double dv = points[i].volume - points[i - 1].volume;
    // Negated so that a NaN volume is refused as well as a repeated or falling one. One bad step
    // discards all the slopes, so dv is never zero in the division.
    if (!(dv > 0)) return {};
    slopes.push_back(
        {(points[i].volume + points[i - 1].volume) / 2, (points[i].ph - points[i - 1].ph) / dv});
  }
  return slopes;
}

namespace {

// The top of the parabola through three slopes taken in the curve's
// direction, the middle one the steepest; the middle volume when they make
// no peak.
double ParabolaTop(const Slope& before, const Slope& peak, const Slope& after, double direction) {
  // Volumes relative to the peak's, for precision.
  const double x0 = before.volume - peak.volume;
  // For example x0 = -1, x2 = 1, y0 = -2 and y2 = -1 give a = -1.5 and b = 0.5, so the top lies
  // 0.5 / 3 = 0.17 mL after the peak's volume, towards the less steep drop.
  const double x2 = after.volume - peak.volume;
  const double y0 = direction * (before.slope - peak.slope);
  const double y2 = direction * (after.slope - peak.slope);
  // y = a x^2 + b x through (x0, y0), (0, 0), (x2, y2).
  const double denominator = x0 * x2 * (x0 - x2);
  if (denominator == 0) return peak.volume;
  const double a = (x2 * y0 - x0 * y2) / denominator;
  const double b = (x0 * x0 * y2 - x2 * x2 * y0) / denominator;
  if (!(a < 0)) return peak.volume;
  // The top stays between the two neighbouring slopes' volumes; x0 < 0 < x2 because the volumes
  // increase.
  const double top = std::clamp(-b / (2 * a), x0, x2);
  return peak.volume + top;
}

}  // namespace

Equivalence FindEquivalence(const std::vector<Measurement>& points) {
  Equivalence result;
  for (size_t i = 1; i < points.size(); ++i) {
    // Checked before the number of points, so a two-point file with a repeated volume is reported
    // for its volumes. If the third point is the bad one, i is 2 and offendingPoint is 3.
    if (!(points[i].volume > points[i - 1].volume)) {
      result.verdict = EquivalenceVerdict::kVolumesNotIncreasing;
      result.offendingPoint = i + 1;
      return result;
    }
  }
  if (points.size() < kLeastPoints) {
    result.verdict = EquivalenceVerdict::kTooFewPoints;
    return result;
  }
  const std::vector<Slope> slopes = Derivative(points);
  const double phChange = points.back().ph - points.front().ph;
  result.rising = phChange >= 0;
  const double direction = result.rising ? 1 : -1;
  // The volumes strictly increase by now, so the divisor is positive.
  const double meanSlope = std::fabs(phChange) / (points.back().volume - points.front().volume);
  size_t steepest = 0;
  for (size_t i = 1; i < slopes.size(); ++i) {
    // Multiplying by direction turns a falling curve's jump into a maximum too. Of equal slopes
    // the first is kept.
    if (direction * slopes[i].slope > direction * slopes[steepest].slope) steepest = i;
  }
  const double steepestSlope = direction * slopes[steepest].slope;
  // A curve going from pH 3 to pH 11 over 20 mL has a mean slope of 0.4, so its steepest slope
  // must reach 1.2 per mL. The negated comparison also sends NaN to kNoJump.
  if (std::fabs(phChange) < kLeastPhChange || !(steepestSlope >= kJumpOverMeanSlope * meanSlope)) {
    result.verdict = EquivalenceVerdict::kNoJump;
    return result;
  }
  // The parabola needs a slope on each side, and this test keeps the indices steepest - 1 and
  // steepest + 1 in range.
  if (steepest == 0 || steepest + 1 == slopes.size()) {
    result.verdict = EquivalenceVerdict::kJumpAtEdge;
    return result;
  }
  result.verdict = EquivalenceVerdict::kFound;
  result.volume =
      ParabolaTop(slopes[steepest - 1], slopes[steepest], slopes[steepest + 1], direction);
  result.ph = PhAtVolume(points, result.volume);
  result.halfVolume = result.volume / 2;
  // When the measurements start after half-equivalence there is no pH to read there, and weak
  // stays false. From pH 2.9 at the first point to 4.8 at half, the move of 1.9 passes kWeakPhRise
  // and 4.8 becomes the pKa.
  if (result.halfVolume >= points.front().volume) {
    const double halfPh = PhAtVolume(points, result.halfVolume);
    result.weak = direction * (halfPh - points.front().ph) >= kWeakPhRise;
    if (result.weak) result.pka = halfPh;
  }
  return result;
}

std::string DescribeEquivalence(const Equivalence& equivalence, size_t pointCount) {
  const std::string none = "Pas de point d'\u00e9quivalence : ";
  switch (equivalence.verdict) {
    case EquivalenceVerdict::kTooFewPoints:
      return none + "il faut au moins " + std::to_string(kLeastPoints) + " mesures (" +
             std::to_string(pointCount) + " dans le fichier).\n";
    case EquivalenceVerdict::kVolumesNotIncreasing:
      return none + "les volumes ne sont pas croissants (la mesure " +
             std::to_string(equivalence.offendingPoint) +
             " n'est pas au-dessus de la pr\u00e9c\u00e9dente).\n";
    case EquivalenceVerdict::kNoJump:
      return none + "la courbe n'a pas de saut de pH.\n";
    case EquivalenceVerdict::kJumpAtEdge:
      return none +
             "le saut de pH est au bord des mesures (il faut des points de part et "
             "d'autre).\n";
    case EquivalenceVerdict::kFound:
      break;
  }
  std::string text = "\u00c9quivalence : V = " + FixedDecimal(equivalence.volume, 2) +
                     " mL, pH = " + FixedDecimal(equivalence.ph, 2) + "\n";
  if (equivalence.weak) {
    text += "Demi-\u00e9quivalence : V = " + FixedDecimal(equivalence.halfVolume, 2) +
            " mL, pH = pKa = " + FixedDecimal(equivalence.pka, 2) + "\n";
  }
  return text;
}

}  // namespace vrz::courbe
