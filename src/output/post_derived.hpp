// Quantities of the post results that the simulation does not store: effective stresses,
// stress invariants (mean stress, J, Lode angle), strain invariants.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"

namespace porvane {

// p, J and the Lode angle of every point k = 1..nvalel(e) of every element e = 1..numel of
// stress(nstress, mnval, nelstr), compression positive (s = -stress), into
// out(3, mnval, nelstr); out is cleared first, so later point slots stay 0.
//   p = (s_xx + s_yy + s_zz)/3,  J = sqrt(J2) (0 when J2 < 1e-9),
//   theta = asin(-3 sqrt(3)/2 J3/J^3)/3 clamped to [-pi/6, pi/6] (0 when J < 1e-9),
// J3 the determinant of the deviator with rows (d1, s4, s5), (s4, d2, s6), (s5, s6, d3).
void stress_invariants_lode(FView<const double, 3> stress, FView<const int, 1> nvalel,
                            int numel, FView<double, 3> out);

// Inputs of the effective stresses.
struct EffectiveStressInput {
  FView<const double, 3> stress_ip;  // (nstress, mnval, nelstr)
  std::span<const double> unk2;      // nodal unknowns, ndf per node
  FView<const double, 3> depvn;      // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;      // (ndve, numel)
  FView<const int, 2> lnods;
  FView<const int, 1> nnel, nvalel, imatel;
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
};

// Effective stresses of every point into eff(nstress, mnval, nelstr) (cleared first): the
// pore pressures (element means of the nodal values) act on the normal components with the
// coefficient b, as the liquid pressure when saturated, as the Bishop mean with the degree
// of saturation or as the gas pressure otherwise; frozen materials use the ice pressure.
void effective_stresses(const RunData& rd, const EffectiveStressInput& in, FView<double, 3> eff);

}  // namespace porvane
