// Mineral dissolution and precipitation rates of the kinetic reactions of the text-format
// chemistry: a transition-state rate law
//   rate = sigma_r k_r s f |(c/K)^theta - 1|^eta,
// with the mineral volume fraction f, the direction s (dissolution when the water is
// undersaturated) and the equilibrium concentration K raised by the grain pressure
// (pressure solution: K exp(P V_m / (R T))).  Columns of akinetics(k, .): 1 k_r, 2 theta,
// 3 eta, 4 sigma_r, 5 K (negative: its magnitude, without pressure correction), 6 V_m (m3/mol).
#pragma once

#include <span>

#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

// What the rate laws take of the node and its element.
struct RateInputs {
  std::span<const double> stress;  // MPa, tension positive, in the usual component order
  int n_s = 0;                     // stress components
  double temperature = 0;          // degrees Celsius
  double porosity = 0;
  double epsilon = 1;              // time weighting of the concentration
  double saturation = 0;           // degree of liquid saturation
};

// Rate of kinetic reaction k with dissolved species idis and mineral species imin (global
// species numbers), written to rkin(k) of the node.
void mineral_rate_2(int k, int idis, int imin, const chem_def& def, const FArray<double, 1>& conc,
                    const FArray<double, 1>& conc_old, FArray<double, 1>& rkin, const RateInputs& in);

// The pair of minerals of the gypsum system: reaction 1 (mineral species 3) dissolves and
// precipitates, reaction 2 (mineral species 4) only dissolves; both driven by species 1.
// Writes rkin(1) and rkin(2).  Needs nrkin >= 2 and ns_total >= 4 (checked when the
// definition is read).
void mineral_rate_1(const chem_def& def, const FArray<double, 1>& conc, const FArray<double, 1>& conc_old,
                    FArray<double, 1>& rkin, const RateInputs& in);

// True when the definition selects the gypsum pair: the second species of the second phase
// is named CaSO4(s)_ART.
bool uses_mineral_rate_1(const chem_def& def);

// Porosity change of an element over a step of dtime from the rates of the kinetic reactions
// stored at its nodes (node numbers into nodes; positive rates dissolve).  The rates are per
// pore volume, so the mineral volume dissolved per medium volume is
//   porosity * sum over r of V_m(r) dtime (mean rate of r over the nodes),
// which the porosity gains.
double kinetic_porosity_change(const chem_def& def, const chem_nodes_t& nodes,
                               std::span<const int> element_nodes, double dtime, double porosity);

}  // namespace porvane::chem::legacy
