// vrz-courbe on a full titration of 100 points (the capacity of the table),
// from the file's bytes to the three outputs in memory: parse, equivalence,
// CSV, PNG (rasterised and compressed) and SVG. The PNG's size is reported
// as a counter.
#include <benchmark/benchmark.h>

#include <string>

#include "data/number_text.h"
#include "devices/meter_model.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/titration_file.h"

namespace {

// The simulated meter's curve at 0.2 mL steps, as vrz saves it.
std::string HundredPointFile() {
  std::string bytes =
      "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\n"
      "volume de r\x82"
      "actif ajout\x82\r\npH mesur\x82\r\ncent points\r\n";
  for (int i = 1; i <= 100; ++i) {
    const double volume = 0.2 * i;
    bytes += vrz::FormatScientific(volume) + " " +
             vrz::FormatScientific(vrz::MeterModel::TitrationPh(volume)) + "\r\n";
  }
  return bytes;
}

void BM_CourbeWholeFile(benchmark::State& state) {
  const std::string bytes = HundredPointFile();
  size_t pngBytes = 0;
  size_t svgBytes = 0;
  for (auto _ : state) {
    const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(bytes);
    const vrz::courbe::CurveAnalysis found = vrz::courbe::AnalyseCurve(parse.file.points);
    const std::string csv = vrz::courbe::FormatCsv(parse.file, found, {';', ','});
    const std::string png = vrz::courbe::CurvePng(parse.file, found);
    const std::string svg = vrz::courbe::CurveSvg(parse.file, found);
    benchmark::DoNotOptimize(csv.data());
    pngBytes = png.size();
    svgBytes = svg.size();
  }
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
  state.counters["svg_bytes"] = static_cast<double>(svgBytes);
}
BENCHMARK(BM_CourbeWholeFile)->Unit(benchmark::kMillisecond);

// The parts: reading and the equivalence alone, then the raster alone.
void BM_CourbeParseAndEquivalence(benchmark::State& state) {
  const std::string bytes = HundredPointFile();
  for (auto _ : state) {
    const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(bytes);
    benchmark::DoNotOptimize(vrz::courbe::AnalyseCurve(parse.file.points).jumps.data());
  }
}
BENCHMARK(BM_CourbeParseAndEquivalence)->Unit(benchmark::kMicrosecond);

void BM_CourbeRaster(benchmark::State& state) {
  const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(HundredPointFile());
  const vrz::courbe::CurveAnalysis found = vrz::courbe::AnalyseCurve(parse.file.points);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrz::courbe::CurvePixels(parse.file, found).data());
  }
}
BENCHMARK(BM_CourbeRaster)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
