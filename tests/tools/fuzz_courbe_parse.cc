// The saved-titration parser on any bytes, then what the command does with
// what it accepts: a reason for every refusal; for an accepted file, points
// within the value limit and a comment of one line, an equivalence (when
// found) inside the measured volumes, and a CSV with one line per point.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/titration_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(bytes);
  if (!parse.ok) {
    if (parse.error.empty()) __builtin_trap();
    return 0;
  }
  const vrz::courbe::TitrationFile& file = parse.file;
  if (file.points.empty() || file.comment.size() > 255) __builtin_trap();
  if (file.comment.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
    __builtin_trap();
  for (const vrz::Measurement& point : file.points) {
    if (!(std::fabs(point.volume) <= vrz::courbe::kValueLimit)) __builtin_trap();
    if (!(std::fabs(point.ph) <= vrz::courbe::kValueLimit)) __builtin_trap();
  }

  const vrz::courbe::CurveAnalysis analysis = vrz::courbe::AnalyseCurve(file.points);
  for (const vrz::courbe::Jump& jump : analysis.jumps) {
    if (!(jump.volume >= file.points.front().volume && jump.volume <= file.points.back().volume)) {
      __builtin_trap();
    }
    if (!std::isfinite(jump.ph)) __builtin_trap();
  }
  (void)vrz::courbe::DescribeAnalysis(analysis, std::nullopt);

  const std::string csv = vrz::courbe::FormatCsv(file, analysis, {';', ','});
  const size_t lines = static_cast<size_t>(std::count(csv.begin(), csv.end(), '\n'));
  // The comment may hold CP437 line-drawing bytes but never a line end.
  if (lines < file.points.size() + 2) __builtin_trap();
  return 0;
}
