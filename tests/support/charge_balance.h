#pragma once

// Titration curves computed from the charge balance, for checking what
// vrz-courbe reads off a curve against the chemistry: a sample (any acid
// or base, with up to three acidities) in a beaker, a strong reagent added
// from the burette, the pH of each volume found by bisection on the pH.

#include <string>
#include <vector>

#include "data/measurement.h"

namespace vrz::testing {

struct Sample {
  std::string name;
  double concentration = 0.1;  // mol/L
  double volume = 10;          // mL in the beaker
  // The pKa values of its couples, lowest first; none for a strong acid
  // or base.
  std::vector<double> pkas;
  // The charge of its most basic form (PO4 3-: -3, CO3 2-: -2, NH3: 0); the
  // sample is taken with `protons` protons on that form.
  int baseCharge = 0;
  int protons = 0;
  // Spectator ions that come with it, per mole of sample: Na+ of a sodium
  // salt or of NaOH, Cl- of HCl.
  double cations = 0;
  double anions = 0;
};

struct Reagent {
  bool base = true;            // NaOH; otherwise HCl
  double concentration = 0.1;  // mol/L
};

// The pH after `added` mL of the reagent, at 25 degrees (pKw = 14).
double TitrationPh(const Sample& sample, const Reagent& reagent, double added);

// The volumes of reagent at each equivalence: one per proton taken or given
// (a strong acid or base counts one).
std::vector<double> EquivalenceVolumes(const Sample& sample, const Reagent& reagent);

std::vector<Measurement> TitrationPoints(const Sample& sample, const Reagent& reagent,
                                         const std::vector<double>& volumes);

}  // namespace vrz::testing
