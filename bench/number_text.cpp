// The conversions of one titration: 100 points typed and received as text,
// read with ParseReal, shown live with FormatFixed, then written to both
// export files with FormatScientific (four texts per point).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/measurement.h"
#include "data/number_text.h"

namespace {

// Parallel lists counted from 0: entry i - 1 of each belongs to entry i of the measurement table.
struct TitrationTexts {
  std::vector<std::string> volumes;
  std::vector<std::string> phs;
};

TitrationTexts MakeTexts() {
  TitrationTexts texts;
  char buffer[32];
  for (int i = 1; i <= vrz::MeasurementTable::kCapacity; ++i) {
    // Volumes run evenly from "0.30" at i = 1; i = 100 gives "30.00".
    std::snprintf(buffer, sizeof buffer, "%.2f", 0.3 * i);
    texts.volumes.emplace_back(buffer);
    // Each pH text starts with a space, unlike the volumes, so both forms go through ParseReal: i
    // = 1 gives " 1.61", i = 100 gives " 12.50".
    std::snprintf(buffer, sizeof buffer, " %.2f", 1.5 + 11.0 * i / 100);
    texts.phs.emplace_back(buffer);
  }
  return texts;
}

void BM_ParseTitration(benchmark::State& state) {
  // Made before the loop, so that snprintf and the allocations are not timed.
  const TitrationTexts texts = MakeTexts();
  vrz::MeasurementTable table;
  for (auto _ : state) {
    for (int i = 1; i <= vrz::MeasurementTable::kCapacity; ++i) {
      table[i].volume = vrz::ParseReal(texts.volumes[static_cast<size_t>(i - 1)]).value;
      table[i].ph = vrz::ParseReal(texts.phs[static_cast<size_t>(i - 1)]).value;
    }
    // Makes the table count as used; without it the compiler could drop the stores.
    benchmark::DoNotOptimize(table);
  }
  // Two texts per point: 200 items per iteration for 100 points.
  state.SetItemsProcessed(state.iterations() * 2 * vrz::MeasurementTable::kCapacity);
}
BENCHMARK(BM_ParseTitration);

void BM_FormatTitration(benchmark::State& state) {
  const TitrationTexts texts = MakeTexts();
  vrz::MeasurementTable table;
  // Filled before the timed loop, so only the formatting is measured.
  for (int i = 1; i <= vrz::MeasurementTable::kCapacity; ++i) {
    table[i] = {vrz::ParseReal(texts.volumes[static_cast<size_t>(i - 1)]).value,
                vrz::ParseReal(texts.phs[static_cast<size_t>(i - 1)]).value};
  }
  for (auto _ : state) {
    // Adding up the sizes gives every text a use at little cost.
    size_t bytes = 0;
    for (int i = 1; i <= vrz::MeasurementTable::kCapacity; ++i) {
      bytes += vrz::FormatFixed(table[i].ph, 2, 2).size();
      for (int file = 0; file < 2; ++file) {
        bytes += vrz::FormatScientific(table[i].volume).size();
        bytes += vrz::FormatScientific(table[i].ph).size();
      }
    }
    benchmark::DoNotOptimize(bytes);
  }
  // Five texts per point: one fixed, then two scientific for each of the two files.
  state.SetItemsProcessed(state.iterations() * 5 * vrz::MeasurementTable::kCapacity);
}
BENCHMARK(BM_FormatTitration);

// The hardest values for the exact expansion: the extremes of the double.
void BM_FormatScientificExtremes(benchmark::State& state) {
  // In order: the smallest subnormal, the smallest normal and the largest finite double, then a
  // small value well inside the range.
  const double values[] = {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e-200};
  for (auto _ : state) {
    for (double x : values) benchmark::DoNotOptimize(vrz::FormatScientific(x));
  }
  // The 4 is the length of `values` and has to change with it.
  state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_FormatScientificExtremes);

}  // namespace

BENCHMARK_MAIN();
