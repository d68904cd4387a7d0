#include "vrz-courbe/analysis.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "vrz-courbe/decimal_text.h"

namespace vrz::courbe {

namespace {

std::string Volume(double volume) {
  return FixedDecimal(volume, 2) + " mL";
}

std::string Refusal(size_t point, const std::string& why) {
  return "la mesure " + std::to_string(point) + " " + why;
}

// Steffen's monotone cubic through the points: it never swings beyond two
// neighbouring points, so a steep jump between two measures does not make
// the flat parts on either side wave.
class MonotoneCurve {
 public:
  explicit MonotoneCurve(const std::vector<Measurement>& points) : points_(points) {
    const size_t n = points.size();
    slopes_.assign(n, 0);
    if (n < 2) return;
    std::vector<double> width(n - 1);
    std::vector<double> secant(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) {
      width[i] = points[i + 1].volume - points[i].volume;
      secant[i] = width[i] > 0 ? (points[i + 1].ph - points[i].ph) / width[i] : 0;
    }
    if (n == 2) {
      slopes_[0] = slopes_[1] = secant[0];
      return;
    }
    for (size_t i = 1; i + 1 < n; ++i) {
      const double s0 = secant[i - 1];
      const double s1 = secant[i];
      if (s0 * s1 <= 0) continue;
      const double parabola = (s0 * width[i] + s1 * width[i - 1]) / (width[i - 1] + width[i]);
      const double least = std::min({std::fabs(s0), std::fabs(s1), 0.5 * std::fabs(parabola)});
      slopes_[i] = (s1 > 0 ? 2 : -2) * least;
    }
    slopes_[0] = EndSlope(secant[0], secant[1], width[0], width[1]);
    slopes_[n - 1] = EndSlope(secant[n - 2], secant[n - 3], width[n - 2], width[n - 3]);
  }

  double At(double volume) const {
    if (points_.empty()) return 0;
    if (!(volume > points_.front().volume)) return points_.front().ph;
    if (!(volume < points_.back().volume)) return points_.back().ph;
    const auto after =
        std::upper_bound(points_.begin(), points_.end(), volume,
                         [](double v, const Measurement& point) { return v < point.volume; });
    const size_t i = static_cast<size_t>(after - points_.begin()) - 1;
    const Measurement& a = points_[i];
    const Measurement& b = points_[i + 1];
    const double h = b.volume - a.volume;
    if (!(h > 0)) return a.ph;
    const double t = (volume - a.volume) / h;
    const double u = 1 - t;
    return (1 + 2 * t) * u * u * a.ph + t * u * u * h * slopes_[i] + t * t * (3 - 2 * t) * b.ph -
           t * t * u * h * slopes_[i + 1];
  }

 private:
  static double EndSlope(double s0, double s1, double h0, double h1) {
    const double p = s0 * (1 + h0 / (h0 + h1)) - s1 * h0 / (h0 + h1);
    if (p * s0 <= 0) return 0;
    if (std::fabs(p) > 2 * std::fabs(s0)) return 2 * s0;
    return p;
  }

  const std::vector<Measurement>& points_;
  std::vector<double> slopes_;
};

// The curve's typical slope: the median of |dpH/dV| along the volumes (each
// slope counted by the volume it spans), so that points packed around a
// jump do not make the jump look ordinary.
double TypicalSlope(const std::vector<Slope>& slopes, const std::vector<Measurement>& points) {
  std::vector<std::pair<double, double>> weighted;
  double total = 0;
  for (size_t i = 0; i < slopes.size(); ++i) {
    const double width = points[i + 1].volume - points[i].volume;
    weighted.emplace_back(std::fabs(slopes[i].slope), width);
    total += width;
  }
  std::sort(weighted.begin(), weighted.end());
  double sum = 0;
  for (const auto& [slope, width] : weighted) {
    sum += width;
    if (sum >= total / 2) return slope;
  }
  return weighted.empty() ? 0 : weighted.back().first;
}

// A run of steep slopes, by their indices in the derivative.
struct SteepRun {
  size_t first = 0;
  size_t last = 0;
  int direction = 1;  // +1 the pH goes up, -1 down
};

double PhRise(const std::vector<Measurement>& points, const SteepRun& run) {
  return std::fabs(points[run.last + 1].ph - points[run.first].ph);
}

// Two jumps in one run of steep slopes: split it where a slope drops to a
// third of the steepest on each side, both sides carrying a jump's rise.
void SplitRun(const std::vector<Slope>& slopes, const std::vector<Measurement>& points,
              const SteepRun& run, std::vector<SteepRun>& runs) {
  size_t valley = 0;
  double valleySlope = 0;
  if (run.last >= run.first + 2) {
    std::vector<double> leftPeak(run.last - run.first + 1);
    std::vector<double> rightPeak(leftPeak.size());
    for (size_t i = run.first; i <= run.last; ++i) {
      const double s = std::fabs(slopes[i].slope);
      const size_t at = i - run.first;
      leftPeak[at] = at == 0 ? s : std::max(leftPeak[at - 1], s);
    }
    for (size_t i = run.last + 1; i-- > run.first;) {
      const double s = std::fabs(slopes[i].slope);
      const size_t at = i - run.first;
      rightPeak[at] = i == run.last ? s : std::max(rightPeak[at + 1], s);
    }
    for (size_t j = run.first + 1; j < run.last; ++j) {
      const double s = std::fabs(slopes[j].slope);
      const size_t at = j - run.first;
      const double lower = std::min(leftPeak[at - 1], rightPeak[at + 1]);
      if (!(s * kJumpOverTypicalSlope <= lower)) continue;
      if (std::fabs(points[j].ph - points[run.first].ph) < kJumpLeastPhRise) continue;
      if (std::fabs(points[run.last + 1].ph - points[j + 1].ph) < kJumpLeastPhRise) continue;
      if (valley == 0 || s < valleySlope) {
        valley = j;
        valleySlope = s;
      }
    }
  }
  if (valley == 0) {
    runs.push_back(run);
    return;
  }
  SplitRun(slopes, points, {run.first, valley - 1, run.direction}, runs);
  SplitRun(slopes, points, {valley + 1, run.last, run.direction}, runs);
}

// The runs of slopes steeper than the threshold, in one direction each,
// split where two jumps share one, keeping those that carry a jump's rise.
std::vector<SteepRun> SteepRuns(const std::vector<Slope>& slopes,
                                const std::vector<Measurement>& points, double threshold) {
  std::vector<SteepRun> runs;
  size_t free = 0;  // the first slope after the last run
  for (size_t i = 0; i < slopes.size();) {
    const double s = slopes[i].slope;
    if (!(std::fabs(s) > threshold)) {
      ++i;
      continue;
    }
    SteepRun run{i, i, s > 0 ? 1 : -1};
    // One slope less steep, but in the same direction, between two steep
    // ones does not end the run: the meter's noise does that to a wide
    // jump.
    auto steep = [&](size_t k) { return run.direction * slopes[k].slope > threshold; };
    for (;;) {
      if (run.last + 1 < slopes.size() && steep(run.last + 1)) {
        ++run.last;
      } else if (run.last + 2 < slopes.size() && steep(run.last + 2) &&
                 run.direction * slopes[run.last + 1].slope > 0) {
        run.last += 2;
      } else {
        break;
      }
    }
    // The jump goes on, on either side, as long as the slope stays above
    // half the threshold and a quarter of the run's steepest: that is the
    // pH it carries.
    double steepest = 0;
    for (size_t k = run.first; k <= run.last; ++k) {
      steepest = std::max(steepest, run.direction * slopes[k].slope);
    }
    const double goesOn = std::max(threshold / 2, steepest / 4);
    auto rising = [&](size_t k) { return run.direction * slopes[k].slope > goesOn; };
    while (run.first > free && rising(run.first - 1)) --run.first;
    while (run.last + 1 < slopes.size() && rising(run.last + 1)) ++run.last;
    i = free = run.last + 1;
    if (PhRise(points, run) >= kJumpLeastPhRise) SplitRun(slopes, points, run, runs);
  }
  return runs;
}

size_t SteepestOf(const std::vector<Slope>& slopes, const SteepRun& run) {
  size_t steepest = run.first;
  for (size_t i = run.first; i <= run.last; ++i) {
    if (std::fabs(slopes[i].slope) > std::fabs(slopes[steepest].slope)) steepest = i;
  }
  return steepest;
}

// The least |slope| from `first` to `last` (indices in the derivative),
// or infinity when there is none.
double FlattestSlope(const std::vector<Slope>& slopes, size_t first, size_t last) {
  double flattest = INFINITY;
  for (size_t i = first; i <= last && i < slopes.size(); ++i) {
    flattest = std::min(flattest, std::fabs(slopes[i].slope));
  }
  return flattest;
}

// The top of the least-squares parabola through the slopes first..last (at
// least three, the steepest `peak` inside), within the neighbours of the
// peak; the peak's volume when they make no top.
double ParabolaTop(const std::vector<Slope>& slopes, size_t first, size_t last, size_t peak,
                   int direction) {
  const double origin = slopes[peak].volume;
  const double scale = std::max(slopes[peak + 1].volume - slopes[peak - 1].volume, 1e-12);
  // Sums of x^k and x^k y, x relative to the peak and scaled.
  double sx[5] = {0, 0, 0, 0, 0};
  double sy[3] = {0, 0, 0};
  for (size_t i = first; i <= last; ++i) {
    const double x = (slopes[i].volume - origin) / scale;
    const double y = direction * slopes[i].slope;
    double power = 1;
    for (int k = 0; k < 5; ++k) {
      sx[k] += power;
      if (k < 3) sy[k] += power * y;
      power *= x;
    }
  }
  // Normal equations for y = a x^2 + b x + c, by Cramer's rule.
  const double m[3][3] = {{sx[4], sx[3], sx[2]}, {sx[3], sx[2], sx[1]}, {sx[2], sx[1], sx[0]}};
  const double r[3] = {sy[2], sy[1], sy[0]};
  auto det = [](const double q[3][3]) {
    return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
           q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
           q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
  };
  const double d = det(m);
  if (!(std::fabs(d) > 1e-300)) return origin;
  double ma[3][3];
  double mb[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      ma[i][j] = j == 0 ? r[i] : m[i][j];
      mb[i][j] = j == 1 ? r[i] : m[i][j];
    }
  }
  const double a = det(ma) / d;
  const double b = det(mb) / d;
  if (!(a < 0)) return origin;
  const double lowest = (slopes[peak - 1].volume - origin) / scale;
  const double highest = (slopes[peak + 1].volume - origin) / scale;
  const double top = std::clamp(-b / (2 * a), lowest, highest);
  return origin + top * scale;
}

struct Refined {
  double volume = 0;
  double ph = 0;
  // For a narrow jump: the interval that holds it (its first point) and the
  // distances of its two points to the equivalence.
  size_t interval = 0;
  double toA = 0;
  double toB = 0;
};

// Near an equivalence the pH goes, on either side, as the logarithm of the
// distance to it (the reagent in excess, or what is left to titrate): the
// pH change over the interval beside the jump says how far its end is from
// the equivalence. When the two distances so found add up to the interval
// that holds the jump (within a quarter), the jump is narrower than the
// step, and they place the equivalence inside it and its pH halfway
// between the two logarithms.
std::optional<Refined> NarrowJump(const std::vector<Measurement>& points, size_t peak,
                                  int direction) {
  const Measurement& a = points[peak];
  const Measurement& b = points[peak + 1];
  const double jump = direction * (b.ph - a.ph);
  const double before = direction * (a.ph - points[peak - 1].ph);
  const double after = direction * (points[peak + 2].ph - b.ph);
  if (!(before > 0 && after > 0 && before < jump && after < jump)) return std::nullopt;
  // pH change d over an interval of width w ending at distance x from the
  // equivalence: d = log10((x + w) / x).
  const double toA = (a.volume - points[peak - 1].volume) / std::expm1(before * std::log(10.0));
  const double toB = (points[peak + 2].volume - b.volume) / std::expm1(after * std::log(10.0));
  if (!(toA > 0 && toB > 0 && std::isfinite(toA) && std::isfinite(toB))) return std::nullopt;
  const double width = b.volume - a.volume;
  if (!(toA + toB >= 0.75 * width && toA + toB <= width / 0.75)) return std::nullopt;
  Refined refined;
  refined.interval = peak;
  refined.toA = width * toA / (toA + toB);
  refined.toB = width * toB / (toA + toB);
  refined.volume = a.volume + refined.toA;
  refined.ph = (a.ph + b.ph) / 2 + direction * (std::log10(toA) - std::log10(toB)) / 2;
  // Never beyond the two measures that hold the jump.
  refined.ph = std::clamp(refined.ph, std::min(a.ph, b.ph), std::max(a.ph, b.ph));
  return refined;
}

// The parallel tangents to a jump held by the points run.first..run.last+1,
// the curve before it running back to `low` and after it on to `high`
// (point indices).
ParallelTangents Tangents(const std::vector<Measurement>& points, const std::vector<Slope>& slopes,
                          const MonotoneCurve& curve, const SteepRun& run, size_t low, size_t high,
                          const std::optional<Refined>& narrow) {
  ParallelTangents tangents;
  const int dir = run.direction;
  if (run.first < low + 1 || high < run.last + 2) return tangents;
  // The flattest slope on each side, in the jump's direction, in the half
  // of that side nearer the jump (where a ruler meets the bend of the
  // curve), each slope taken over three intervals where there are, so that
  // the meter's noise does not choose it.
  auto chord = [&](size_t i) {
    const size_t from = i > 0 ? i - 1 : i;
    const size_t to = std::min(i + 2, points.size() - 1);
    return (points[to].ph - points[from].ph) / (points[to].volume - points[from].volume);
  };
  auto flattestIn = [&](size_t from, size_t to, size_t& where) {
    double flattest = INFINITY;
    for (size_t i = from; i < to; ++i) {
      const double s = std::max(0.0, dir * chord(i));
      if (s < flattest) {
        flattest = s;
        where = i;
      }
    }
    return flattest;
  };
  size_t flatBefore = low;
  size_t flatAfter = run.last + 1;
  const double before = flattestIn((low + run.first) / 2, run.first, flatBefore);
  const double after =
      flattestIn(run.last + 1, std::max((run.last + 1 + high + 1) / 2, run.last + 2), flatAfter);
  const double slope = dir * std::max(before, after);
  // Between its flattest part and the jump, the curve bends one way: the
  // tangent of that slope is the line that holds the points on one side.
  auto support = [&](size_t from, size_t to, bool below, size_t& touch) {
    double best = below ? INFINITY : -INFINITY;
    for (size_t j = from; j <= to; ++j) {
      const double offset = points[j].ph - slope * points[j].volume;
      if (below ? offset < best : offset > best) {
        best = offset;
        touch = j;
      }
    }
    return best;
  };
  size_t touchBefore = run.first;
  size_t touchAfter = run.last + 1;
  const double offsetBefore = support(flatBefore, run.first, dir > 0, touchBefore);
  const double offsetAfter = support(run.last + 1, flatAfter + 1, dir < 0, touchAfter);
  const double offsetMiddle = (offsetBefore + offsetAfter) / 2;
  auto middleGap = [&](double v) { return dir * (curve.At(v) - (offsetMiddle + slope * v)); };
  // The middle line crosses the curve between two points of the jump (or
  // next to it): the crossing nearest the steepest slope, then bisection.
  const size_t peak = SteepestOf(slopes, run);
  std::optional<size_t> crossing;
  for (size_t i = touchBefore; i < touchAfter; ++i) {
    if (middleGap(points[i].volume) <= 0 && middleGap(points[i + 1].volume) >= 0) {
      const auto distance = [&](size_t k) { return k > peak ? k - peak : peak - k; };
      if (!crossing || distance(i) < distance(*crossing)) crossing = i;
    }
  }
  if (!crossing) return tangents;
  double lo = points[*crossing].volume;
  double hi = points[*crossing + 1].volume;
  const double level = offsetMiddle + slope * (lo + hi) / 2;
  if (narrow && narrow->interval == *crossing) {
    // In a jump narrower than the step the curve is the two logarithms
    // that placed the equivalence: nearly upright there.
    const Measurement& a = points[*crossing];
    const Measurement& b = points[*crossing + 1];
    const double at = dir * (level - narrow->ph) <= 0
                          ? narrow->volume - narrow->toA * std::pow(10.0, -dir * (level - a.ph))
                          : narrow->volume + narrow->toB * std::pow(10.0, -dir * (b.ph - level));
    lo = hi = std::clamp(at, a.volume, b.volume);
  }
  for (int k = 0; k < 60 && lo < hi; ++k) {
    const double mid = (lo + hi) / 2;
    (middleGap(mid) < 0 ? lo : hi) = mid;
  }
  tangents.found = true;
  tangents.before = {points[touchBefore].volume, offsetBefore + slope * points[touchBefore].volume,
                     slope};
  tangents.after = {points[touchAfter].volume, offsetAfter + slope * points[touchAfter].volume,
                    slope};
  tangents.volume = (lo + hi) / 2;
  tangents.ph = offsetMiddle + slope * tangents.volume;
  tangents.middle = {tangents.volume, tangents.ph, slope};
  return tangents;
}

// The pH at `volume` for a pKa: the straight line fitted to the measures
// within `reach` of it (a buffer zone is nearly straight and bent alike on
// either side of its middle, and a line through several points carries
// less of the meter's noise), or the curve itself with fewer than three.
double BufferPh(const std::vector<Measurement>& points, const MonotoneCurve& curve, double volume,
                double reach) {
  double n = 0;
  double sx = 0;
  double sy = 0;
  double sxx = 0;
  double sxy = 0;
  for (const Measurement& point : points) {
    if (std::fabs(point.volume - volume) > reach) continue;
    const double x = point.volume - volume;
    n += 1;
    sx += x;
    sy += point.ph;
    sxx += x * x;
    sxy += x * point.ph;
  }
  const double denominator = n * sxx - sx * sx;
  if (n < 3 || !(denominator > 0)) return curve.At(volume);
  const double slope = (n * sxy - sx * sy) / denominator;
  return (sy - slope * sx) / n;
}

}  // namespace

CleanedPoints CleanPoints(const std::vector<Measurement>& points) {
  CleanedPoints cleaned;
  double phSum = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Measurement& point = points[i];
    const size_t number = i + 1;
    std::string why;
    if (!std::isfinite(point.volume) || !std::isfinite(point.ph)) {
      why = "n'est pas un nombre utilisable";
    } else if (point.volume < 0) {
      why = "a un volume n\u00e9gatif (" + Volume(point.volume) + ")";
    } else if (point.ph < kLowestPh || point.ph > kHighestPh) {
      why = "a un pH de " + FixedDecimal(point.ph, 2) +
            ", hors de -2 \u00e0 16 : sans doute une faute de frappe";
    } else if (!cleaned.points.empty() && point.volume < cleaned.points.back().volume) {
      cleaned.refusedPoint = number;
      cleaned.refusal = "les volumes ne sont pas croissants (la mesure " + std::to_string(number) +
                        ", " + Volume(point.volume) +
                        ", est en dessous de la pr\u00e9c\u00e9dente, " +
                        Volume(cleaned.points.back().volume) + ")";
      cleaned.points.clear();
      cleaned.merged.clear();
      return cleaned;
    }
    if (!why.empty()) {
      cleaned.refusedPoint = number;
      cleaned.refusal = Refusal(number, why);
      cleaned.points.clear();
      cleaned.merged.clear();
      return cleaned;
    }
    if (!cleaned.points.empty() && point.volume == cleaned.points.back().volume) {
      if (cleaned.merged.empty() ||
          cleaned.merged.back().firstPoint + cleaned.merged.back().count != number) {
        cleaned.merged.push_back({number - 1, 1, point.volume});
        phSum = cleaned.points.back().ph;
      }
      MergedVolume& merged = cleaned.merged.back();
      ++merged.count;
      phSum += point.ph;
      cleaned.points.back().ph = phSum / static_cast<double>(merged.count);
      continue;
    }
    cleaned.points.push_back(point);
  }
  cleaned.ok = true;
  return cleaned;
}

double PhAtVolume(const std::vector<Measurement>& points, double volume) {
  return MonotoneCurve(points).At(volume);
}

CurveAnalysis AnalyseCurve(const std::vector<Measurement>& measured) {
  CurveAnalysis analysis;
  analysis.cleaned = CleanPoints(measured);
  if (!analysis.cleaned.ok) return analysis;
  const std::vector<Measurement>& points = analysis.cleaned.points;
  std::vector<Slope>& slopes = analysis.derivative;
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    slopes.push_back(
        {(points[i].volume + points[i + 1].volume) / 2,
         (points[i + 1].ph - points[i].ph) / (points[i + 1].volume - points[i].volume)});
  }
  for (size_t i = 0; i + 1 < slopes.size(); ++i) {
    analysis.secondDerivative.push_back(
        {(slopes[i].volume + slopes[i + 1].volume) / 2,
         (slopes[i + 1].slope - slopes[i].slope) / (slopes[i + 1].volume - slopes[i].volume)});
  }
  if (points.size() < kFewestPoints) {
    analysis.noJump = NoJumpReason::kTooFewPoints;
    return analysis;
  }
  const auto [lowest, highest] =
      std::minmax_element(points.begin(), points.end(),
                          [](const Measurement& a, const Measurement& b) { return a.ph < b.ph; });
  if (highest->ph - lowest->ph < kFlatPhRange) {
    analysis.noJump = NoJumpReason::kFlatCurve;
    return analysis;
  }

  const double threshold = kJumpOverTypicalSlope * TypicalSlope(slopes, points);
  const std::vector<SteepRun> runs = SteepRuns(slopes, points, threshold);

  const MonotoneCurve curve(points);
  bool cutAtStart = false;
  bool cutAtEnd = false;
  std::vector<SteepRun> jumpRuns;
  for (size_t r = 0; r < runs.size(); ++r) {
    const SteepRun& run = runs[r];
    // A run from the first slope is a weak acid's (or base's) first rise
    // when the titration starts at 0 mL; otherwise a jump begun before the
    // first measure. A run to the last slope is a jump not finished.
    if (run.first == 0) {
      cutAtStart = cutAtStart || points.front().volume > 0;
      continue;
    }
    if (run.last + 1 == slopes.size()) {
      cutAtEnd = true;
      continue;
    }
    // It stands well above the flattest slope on either side, up to the
    // next run.
    const size_t sideLow = r == 0 ? 0 : runs[r - 1].last + 1;
    const size_t sideHigh = r + 1 == runs.size() ? slopes.size() - 1 : runs[r + 1].first - 1;
    const double peak = std::fabs(slopes[SteepestOf(slopes, run)].slope);
    if (!(kJumpOverTypicalSlope * FlattestSlope(slopes, sideLow, run.first - 1) <= peak)) continue;
    if (!(kJumpOverTypicalSlope * FlattestSlope(slopes, run.last + 1, sideHigh) <= peak)) continue;
    jumpRuns.push_back(run);
  }
  analysis.steepAtEnd = cutAtEnd && !jumpRuns.empty();
  if (jumpRuns.empty()) {
    analysis.noJump = cutAtEnd     ? NoJumpReason::kJumpAtLastPoint
                      : cutAtStart ? NoJumpReason::kJumpAtFirstPoint
                                   : NoJumpReason::kNoSteepPart;
    return analysis;
  }

  for (size_t r = 0; r < jumpRuns.size(); ++r) {
    const SteepRun& run = jumpRuns[r];
    const size_t peak = SteepestOf(slopes, run);
    const double peakSlope = std::fabs(slopes[peak].slope);
    Jump jump;
    jump.rising = run.direction > 0;
    jump.peakSlope = peakSlope;
    const std::optional<Refined> narrow = NarrowJump(points, peak, run.direction);
    if (narrow) {
      jump.volume = narrow->volume;
      jump.ph = narrow->ph;
    } else {
      // A wide jump (three slopes or more above half the steepest) is
      // taken on the slopes over three intervals, which carry a third of
      // the meter's noise.
      size_t wide = 0;
      for (size_t i = run.first; i <= run.last; ++i) {
        wide += std::fabs(slopes[i].slope) >= peakSlope / 2;
      }
      std::vector<Slope> smoothed;
      const std::vector<Slope>* fitted = &slopes;
      size_t top = peak;
      if (wide >= 3) {
        smoothed = slopes;
        for (size_t i = 1; i + 2 < points.size(); ++i) {
          const Measurement& a = points[i - 1];
          const Measurement& b = points[i + 2];
          smoothed[i] = {(a.volume + b.volume) / 2, (b.ph - a.ph) / (b.volume - a.volume)};
        }
        fitted = &smoothed;
        for (size_t i = run.first; i <= run.last; ++i) {
          if (run.direction * smoothed[i].slope > run.direction * smoothed[top].slope) top = i;
        }
      }
      const std::vector<Slope>& fit = *fitted;
      const double topSlope = std::fabs(fit[top].slope);
      // The slopes above 0.6 of the peak's (the top of the peak, which the
      // meter's noise does not flatten), and one more on each side.
      size_t first = top;
      while (first > run.first && std::fabs(fit[first - 1].slope) >= topSlope * 0.6) --first;
      size_t last = top;
      while (last < run.last && std::fabs(fit[last + 1].slope) >= topSlope * 0.6) ++last;
      first = std::min(first - 1, top - 1);
      last = std::max(last + 1, top + 1);
      jump.volume = ParabolaTop(fit, first, last, top, run.direction);
      jump.ph = curve.At(jump.volume);
    }
    size_t holding = peak;
    while (holding > 0 && points[holding].volume > jump.volume) --holding;
    while (holding + 2 < points.size() && points[holding + 1].volume < jump.volume) ++holding;
    jump.step = points[holding + 1].volume - points[holding].volume;
    // The tangents are sought on the curve from halfway to the jump before
    // (or the first point) to halfway to the next (or the last point).
    auto pointNear = [&](double volume) {
      size_t i = 0;
      while (i + 1 < points.size() && points[i + 1].volume <= volume) ++i;
      return i;
    };
    const size_t low =
        r == 0 ? 0
               : std::max(jumpRuns[r - 1].last + 1,
                          pointNear((slopes[SteepestOf(slopes, jumpRuns[r - 1])].volume +
                                     slopes[peak].volume) /
                                    2));
    const size_t high =
        r + 1 == jumpRuns.size()
            ? points.size() - 1
            : std::min(jumpRuns[r + 1].first,
                       pointNear((slopes[peak].volume +
                                  slopes[SteepestOf(slopes, jumpRuns[r + 1])].volume) /
                                 2));
    jump.tangents = Tangents(points, slopes, curve, run, low, high, narrow);
    jump.uncertainty = jump.step / 2;
    if (jump.tangents.found) {
      jump.uncertainty = std::max(jump.uncertainty, std::fabs(jump.tangents.volume - jump.volume));
    }
    analysis.jumps.push_back(jump);
  }

  // The pKa values: the pH halfway between the start and the first
  // equivalence (when the acid or base is weak), then halfway between each
  // equivalence and the next (always a buffer zone). A base titrated by an
  // acid shows its couples from the least acidic: their numbers go down.
  const std::vector<Jump>& jumps = analysis.jumps;
  const int direction = jumps.front().rising ? 1 : -1;
  for (size_t i = 0; i < jumps.size(); ++i) {
    HalfEquivalence half;
    half.index = jumps.front().rising ? i + 1 : jumps.size() - i;
    const double from = i == 0 ? 0 : jumps[i - 1].volume;
    half.volume = (from + jumps[i].volume) / 2;
    half.measured = half.volume >= points.front().volume;
    const double reach = (jumps[i].volume - from) / 3;
    if (half.measured) half.pka = BufferPh(points, curve, half.volume, reach);
    if (i == 0) {
      analysis.weak =
          half.measured && direction * (half.pka - points.front().ph) >= kWeakLeastPhRise;
      if (!analysis.weak && half.measured) continue;
    }
    analysis.pkas.push_back(half);
  }
  if (analysis.pkas.size() > 0 && jumps.size() > 1) analysis.weak = true;
  return analysis;
}

std::optional<Concentration> SampleConcentration(const CurveAnalysis& analysis,
                                                 const TitrationAmounts& amounts) {
  if (analysis.jumps.empty()) return std::nullopt;
  if (!(amounts.titrant > 0 && amounts.sample > 0)) return std::nullopt;
  if (!std::isfinite(amounts.titrant) || !std::isfinite(amounts.sample)) return std::nullopt;
  const Jump& first = analysis.jumps.front();
  Concentration concentration;
  concentration.value = amounts.titrant * first.volume / amounts.sample;
  concentration.uncertainty = amounts.titrant * first.uncertainty / amounts.sample;
  return concentration;
}

namespace {

// Enough decimals to show the uncertainty's first digit (two when it is a
// 1), and at least four.
int ConcentrationDecimals(double uncertainty) {
  if (!(uncertainty > 0) || !std::isfinite(uncertainty)) return 4;
  const double exponent = std::floor(std::log10(uncertainty));
  int decimals = static_cast<int>(-exponent);
  if (uncertainty / std::pow(10.0, exponent) < 2) ++decimals;
  return std::clamp(decimals, 4, 9);
}

}  // namespace

std::string NoJumpText(NoJumpReason reason) {
  const std::string none = "Pas de point d'\u00e9quivalence : ";
  switch (reason) {
    case NoJumpReason::kNone:
      return "";
    case NoJumpReason::kTooFewPoints:
      return none + "il faut au moins " + std::to_string(kFewestPoints) +
             " mesures \u00e0 des volumes diff\u00e9rents, de part et d'autre du saut de pH.";
    case NoJumpReason::kFlatCurve:
      return none +
             "le pH varie de moins d'une unit\u00e9 ; v\u00e9rifiez les solutions (r\u00e9actif "
             "trop dilu\u00e9 ?) et versez davantage de r\u00e9actif.";
    case NoJumpReason::kNoSteepPart:
      return none +
             "le pH varie, mais aucune partie de la courbe ne se d\u00e9tache comme un saut ; "
             "versez au-del\u00e0 de l'\u00e9quivalence attendue, par petits volumes autour "
             "d'elle.";
    case NoJumpReason::kJumpAtFirstPoint:
      return none +
             "la courbe est la plus raide d\u00e8s la premi\u00e8re mesure ; recommencez en "
             "mesurant d\u00e8s le d\u00e9but, \u00e0 0 mL.";
    case NoJumpReason::kJumpAtLastPoint:
      return none +
             "le saut de pH n'est pas fini \u00e0 la derni\u00e8re mesure ; continuez de verser "
             "le r\u00e9actif pour avoir des points apr\u00e8s le saut.";
  }
  return none;
}

std::string DescribeAnalysis(const CurveAnalysis& analysis,
                             const std::optional<Concentration>& concentration) {
  if (!analysis.cleaned.ok) {
    return "Pas d'analyse : " + analysis.cleaned.refusal + ".\n";
  }
  std::string text;
  for (const MergedVolume& merged : analysis.cleaned.merged) {
    const size_t last = merged.firstPoint + merged.count - 1;
    text += "Mesures " + std::to_string(merged.firstPoint) +
            (merged.count == 2 ? " et " : " \u00e0 ") + std::to_string(last) +
            " au m\u00eame volume (" + Volume(merged.volume) +
            ") : la moyenne de leurs pH est prise.\n";
  }
  if (analysis.jumps.empty()) return text + NoJumpText(analysis.noJump) + "\n";
  const bool several = analysis.jumps.size() > 1;
  for (size_t i = 0; i < analysis.jumps.size(); ++i) {
    const Jump& jump = analysis.jumps[i];
    text += "\u00c9quivalence " + std::to_string(i + 1) + " : V = " + FixedDecimal(jump.volume, 2) +
            " mL \u00b1 " + FixedDecimal(jump.uncertainty, 2) +
            ", pH = " + FixedDecimal(jump.ph, 2) + "\n";
    if (jump.tangents.found) {
      text += "Tangentes : V = " + Volume(jump.tangents.volume);
      const double spread = std::fabs(jump.tangents.volume - jump.volume);
      if (spread > jump.step) {
        text += " (" + FixedDecimal(spread, 2) +
                " mL d'\u00e9cart avec le maximum de la d\u00e9riv\u00e9e, plus que le pas des "
                "volumes)";
      }
      text += "\n";
    } else {
      text += "Tangentes : pas de partie assez plate de part et d'autre du saut.\n";
    }
  }
  if (analysis.steepAtEnd) {
    text +=
        "Le pH varie encore fort aux derni\u00e8res mesures : un autre saut commence "
        "peut-\u00eatre "
        "; versez davantage pour le voir.\n";
  }
  for (const HalfEquivalence& half : analysis.pkas) {
    const std::string name = several ? "pKa" + std::to_string(half.index) : std::string("pKa");
    if (half.measured) {
      text += name + " = " + FixedDecimal(half.pka, 2) +
              " (demi-\u00e9quivalence : V = " + Volume(half.volume) + ")\n";
    } else {
      text += name + " : la demi-\u00e9quivalence (V = " + Volume(half.volume) +
              ") est avant la premi\u00e8re mesure (" +
              Volume(analysis.cleaned.points.front().volume) +
              ") ; mesurez d\u00e8s le d\u00e9but pour lire le pKa.\n";
    }
  }
  if (concentration) {
    const int decimals = ConcentrationDecimals(concentration->uncertainty);
    text += "Concentration : C = " + FixedDecimal(concentration->value, decimals) +
            " mol/L (\u00b1 " + FixedDecimal(concentration->uncertainty, decimals) + ")\n";
  }
  return text;
}

}  // namespace vrz::courbe
