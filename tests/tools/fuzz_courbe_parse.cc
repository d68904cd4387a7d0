// The saved-titration parser on any bytes, then what the command does with
// what it accepts: a reason for every refusal; for an accepted file, points
// within the value limit and a comment of one line, and a CSV with one line
// per point. The analysis runs on what the parser accepts and, so that it
// meets every shape of curve, on points made from the bytes themselves (a
// volume step and a pH from each pair): a refusal names a point, every
// number it gives is finite and inside the measured volumes, and it says
// something in every case.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vrz-courbe/analysis.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/titration_file.h"

namespace {

using namespace vrz::courbe;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool Inside(double value, const std::vector<vrz::Measurement>& points) {
  return value >= points.front().volume && value <= points.back().volume;
}

void CheckAnalysis(const std::vector<vrz::Measurement>& measured) {
  const CurveAnalysis analysis = AnalyseCurve(measured);
  const CleanedPoints& cleaned = analysis.cleaned;
  const std::string text = DescribeAnalysis(analysis, SampleConcentration(analysis, {0.1, 10}));
  Check(!text.empty() && text.back() == '\n');
  if (!cleaned.ok) {
    Check(cleaned.refusedPoint >= 1 && cleaned.refusedPoint <= measured.size());
    Check(!cleaned.refusal.empty());
    Check(analysis.jumps.empty() && analysis.pkas.empty());
    return;
  }
  const std::vector<vrz::Measurement>& points = cleaned.points;
  Check(points.size() <= measured.size());
  for (size_t i = 1; i < points.size(); ++i) Check(points[i].volume > points[i - 1].volume);
  for (const vrz::Measurement& point : points) {
    Check(point.ph >= kLowestPh && point.ph <= kHighestPh && point.volume >= 0);
  }
  Check(analysis.derivative.size() + 1 == std::max<size_t>(points.size(), 1));
  Check(analysis.jumps.empty() == (analysis.noJump != NoJumpReason::kNone));
  for (const Jump& jump : analysis.jumps) {
    Check(Inside(jump.volume, points));
    Check(std::isfinite(jump.ph) && std::isfinite(jump.peakSlope) && jump.peakSlope > 0);
    Check(jump.step > 0 && jump.uncertainty >= jump.step / 2);
    if (jump.tangents.found) {
      Check(Inside(jump.tangents.volume, points) && std::isfinite(jump.tangents.ph));
      Check(std::isfinite(jump.tangents.before.slope));
      Check(jump.tangents.before.slope == jump.tangents.after.slope);
    }
  }
  for (size_t i = 1; i < analysis.jumps.size(); ++i) {
    Check(analysis.jumps[i].volume > analysis.jumps[i - 1].volume);
  }
  for (const HalfEquivalence& half : analysis.pkas) {
    Check(half.index >= 1 && half.index <= analysis.jumps.size());
    if (half.measured) Check(std::isfinite(half.pka) && Inside(half.volume, points));
  }
  Check(!NoJumpText(analysis.noJump).empty() || analysis.noJump == NoJumpReason::kNone);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Points from the bytes: a volume step of 0 to 16 mL (0 repeats a
  // volume) and a pH of -2 to 14 from each pair.
  std::vector<vrz::Measurement> made;
  double volume = 0;
  for (size_t i = 0; i + 1 < size; i += 2) {
    volume += data[i] / 16.0;
    made.push_back({volume, data[i + 1] / 16.0 - 2});
  }
  CheckAnalysis(made);

  const TitrationFileParse parse = ParseTitrationFile(bytes);
  if (!parse.ok) {
    Check(!parse.error.empty());
    return 0;
  }
  const TitrationFile& file = parse.file;
  Check(!file.points.empty() && file.comment.size() <= 255);
  Check(file.comment.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
  for (const vrz::Measurement& point : file.points) {
    Check(std::fabs(point.volume) <= kValueLimit);
    Check(std::fabs(point.ph) <= kValueLimit);
  }
  CheckAnalysis(file.points);

  const CurveAnalysis analysis = AnalyseCurve(file.points);
  const std::string csv = FormatCsv(file, analysis, {';', ','});
  const size_t lines = static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
  // The comment may hold CP437 line-drawing bytes but never a line end.
  Check(lines == file.points.size() + 2);
  return 0;
}
