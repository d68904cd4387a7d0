/*
 * Turns a sample and a reagent into a titration curve. TitrationPoints asks TitrationPh for each
 * volume; that function dilutes both solutions to the common volume and searches for the pH at
 * which the charges cancel, with BoundProtons giving the weak species' part. EquivalenceVolumes
 * stays outside that search and works from the amounts alone.
 */
#include "support/charge_balance.h"

#include <cmath>

namespace vrz::testing {

namespace {

// The mean number of protons on the sample's most basic form at this pH.
double BoundProtons(const std::vector<double>& pkas, double ph) {
  // [H_j A] / [A] = h^j / (Ka_n ... Ka_(n-j+1)), in logarithms.
  const size_t n = pkas.size();
  std::vector<double> logRatio(n + 1, 0);
  double largest = 0;
  for (size_t j = 1; j <= n; ++j) {
    // The most basic form takes its first proton at the highest pKa, so the list is read from its
    // end and must be sorted lowest first.
    logRatio[j] = logRatio[j - 1] + pkas[n - j] - ph;
    largest = std::max(largest, logRatio[j]);
  }
  double total = 0;
  double bound = 0;
  for (size_t j = 0; j <= n; ++j) {
    // Dividing by the largest ratio keeps each share at 1 or below, so extreme pH values cannot
    // overflow. With one pKa equal to the pH, both shares are 1 and the mean is 0.5.
    const double share = std::pow(10.0, logRatio[j] - largest);
    total += share;
    bound += static_cast<double>(j) * share;
  }
  return bound / total;
}

}  // namespace

double TitrationPh(const Sample& sample, const Reagent& reagent, double added) {
  const double total = sample.volume + added;
  const double sampleMolar = sample.concentration * sample.volume / total;
  const double reagentMolar = reagent.concentration * added / total;
  const double cations = sampleMolar * sample.cations + (reagent.base ? reagentMolar : 0);
  const double anions = sampleMolar * sample.anions + (reagent.base ? 0 : reagentMolar);
  // Positive charges minus negative ones: falls as the pH rises.
  auto charge = [&](double ph) {
    const double h = std::pow(10.0, -ph);
    const double oh = std::pow(10.0, ph - 14);
    double weak = 0;
    if (!sample.pkas.empty()) {
      weak = sampleMolar * (sample.baseCharge + BoundProtons(sample.pkas, ph));
    }
    return h + cations - oh - anions + weak;
  };
  double low = -2;
  double high = 16;
  // A positive charge means that the pH is still too low. Halving an interval of 18 two hundred
  // times goes past the precision of a double.
  for (int i = 0; i < 200; ++i) {
    const double middle = (low + high) / 2;
    (charge(middle) > 0 ? low : high) = middle;
  }
  return (low + high) / 2;
}

std::vector<double> EquivalenceVolumes(const Sample& sample, const Reagent& reagent) {
  // 0.1 mol/L in 10 mL against 0.1 mol/L gives 10 mL per proton. The reagent's concentration must
  // not be zero.
  const double perProton = sample.concentration * sample.volume / reagent.concentration;
  size_t count = 1;
  // A base removes the protons held, an acid fills the free places: with three pKa values and one
  // proton, that is 1 or 2 volumes. `protons` must not exceed the number of pKa values, or the
  // unsigned subtraction wraps.
  if (!sample.pkas.empty()) {
    count = reagent.base ? static_cast<size_t>(sample.protons)
                         : sample.pkas.size() - static_cast<size_t>(sample.protons);
  }
  std::vector<double> volumes;
  for (size_t k = 1; k <= count; ++k) volumes.push_back(perProton * static_cast<double>(k));
  return volumes;
}

std::vector<Measurement> TitrationPoints(const Sample& sample, const Reagent& reagent,
                                         const std::vector<double>& volumes) {
  std::vector<Measurement> points;
  for (const double v : volumes) points.push_back({v, TitrationPh(sample, reagent, v)});
  return points;
}

}  // namespace vrz::testing
