// vrz-courbe on a full titration of 100 points (the capacity of the table),
// from the file's bytes to the three outputs in memory: parse, equivalence,
// CSV, PNG (rasterised and compressed) and SVG. The PNG's size is reported
// as a counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "data/number_text.h"
#include "devices/meter_model.h"
#include "support/charge_balance.h"
#include "vrz-courbe/analysis.h"
#include "vrz-courbe/command_line.h"
#include "vrz-courbe/csv_table.h"
#include "vrz-courbe/curve_picture.h"
#include "vrz-courbe/run.h"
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

// The analysis alone, from the file's bytes to the French lines: the
// simulated meter's curve, then phosphoric acid (two jumps, noise on every
// point) as a harder case, both of 100 points.
void BM_CourbeAnalysis(benchmark::State& state) {
  const std::string bytes = HundredPointFile();
  for (auto _ : state) {
    const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(bytes);
    const vrz::courbe::CurveAnalysis analysis = vrz::courbe::AnalyseCurve(parse.file.points);
    const std::string text = vrz::courbe::DescribeAnalysis(
        analysis, vrz::courbe::SampleConcentration(analysis, {0.1, 10}));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_CourbeAnalysis)->Unit(benchmark::kMicrosecond);

void BM_CourbeAnalysisTwoNoisyJumps(benchmark::State& state) {
  const vrz::testing::Sample phosphoric{"H3PO4", 0.05, 10, {2.15, 7.2, 12.32}, -3, 3, 0, 0};
  std::vector<double> volumes;
  for (int i = 0; i < 100; ++i) volumes.push_back(0.15 * i);
  std::vector<vrz::Measurement> points =
      vrz::testing::TitrationPoints(phosphoric, {true, 0.1}, volumes);
  std::mt19937 random(1);
  std::uniform_real_distribution<double> noise(-0.05, 0.05);
  for (vrz::Measurement& point : points) point.ph += noise(random);
  size_t jumps = 0;
  for (auto _ : state) {
    const vrz::courbe::CurveAnalysis analysis = vrz::courbe::AnalyseCurve(points);
    jumps = analysis.jumps.size();
    benchmark::DoNotOptimize(analysis.jumps.data());
  }
  state.counters["jumps"] = static_cast<double>(jumps);
}
BENCHMARK(BM_CourbeAnalysisTwoNoisyJumps)->Unit(benchmark::kMicrosecond);

// A file of 10,000 points (a logger's, not a pupil's): the analysis stays
// linear in the points.
void BM_CourbeAnalysisTenThousandPoints(benchmark::State& state) {
  std::vector<vrz::Measurement> points;
  for (int i = 0; i < 10000; ++i) {
    points.push_back({0.002 * i, vrz::MeterModel::TitrationPh(0.002 * i)});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrz::courbe::AnalyseCurve(points).jumps.data());
  }
}
BENCHMARK(BM_CourbeAnalysisTenThousandPoints)->Unit(benchmark::kMillisecond);

void BM_CourbeRaster(benchmark::State& state) {
  const vrz::courbe::TitrationFileParse parse = vrz::courbe::ParseTitrationFile(HundredPointFile());
  const vrz::courbe::CurveAnalysis found = vrz::courbe::AnalyseCurve(parse.file.points);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vrz::courbe::CurvePixels(parse.file, found).data());
  }
}
BENCHMARK(BM_CourbeRaster)->Unit(benchmark::kMillisecond);

}  // namespace

// ---------------------------------------------------------------------------
// A class of 30 titrations at once, as a teacher runs it after the lab
// session: the whole command (the same run as the program's) reads and
// analyses each file, writes its CSV, PNG and SVG, then the class table and
// the overlaid picture, each file synced to the disk. Each file a pupil's
// titration of the simulated meter's acid: 1 mL steps, 0.2 mL ones around
// the jump, its own small noise.

namespace {

class ClassFolder {
 public:
  ClassFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vrz-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    std::minstd_rand random(16);
    std::uniform_real_distribution<double> noise(-0.02, 0.02);
    for (int pupil = 1; pupil <= 30; ++pupil) {
      std::string bytes =
          "EVARISTE REGRESSI 2.0\r\nPh-m\x8Atre Tacussel PHM 210\r\nV pH\r\n"
          "volume de r\x82"
          "actif ajout\x82\r\npH mesur\x82\r\ngroupe " +
          std::to_string(pupil) + "\r\n";
      std::vector<double> volumes;
      for (double v = 0; v < 8; v += 1) volumes.push_back(v);
      for (double v = 8; v < 12; v += 0.2) volumes.push_back(v);
      for (double v = 12; v <= 20; v += 1) volumes.push_back(v);
      for (const double volume : volumes) {
        bytes += vrz::FormatScientific(volume) + " " +
                 vrz::FormatScientific(vrz::MeterModel::TitrationPh(volume) + noise(random)) +
                 "\r\n";
      }
      const std::string path = (folder_ / ("GROUPE" + std::to_string(pupil) + ".RRR")).string();
      std::ofstream(path, std::ios::binary) << bytes;
      inputs_.push_back(path);
    }
    std::filesystem::create_directory(folder_ / "resultats");
  }
  ~ClassFolder() {
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  ClassFolder(const ClassFolder&) = delete;
  ClassFolder& operator=(const ClassFolder&) = delete;

  std::vector<std::string> Arguments() const {
    std::vector<std::string> arguments = {
        "-q", "--titrant", "0,1", "--prise", "10", "--dossier", (folder_ / "resultats").string()};
    arguments.insert(arguments.end(), inputs_.begin(), inputs_.end());
    return arguments;
  }

 private:
  std::filesystem::path folder_;
  std::vector<std::string> inputs_;
};

void BM_CourbeClassOf30(benchmark::State& state) {
  const ClassFolder folder;
  const std::vector<std::string> arguments = folder.Arguments();
  for (auto _ : state) {
    if (vrz::courbe::RunCourbe(arguments) != vrz::courbe::kStatusDone) {
      state.SkipWithError("vrz-courbe failed on the class");
      break;
    }
  }
}
BENCHMARK(BM_CourbeClassOf30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
