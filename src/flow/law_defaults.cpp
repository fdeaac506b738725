/*
 * Fills unset law parameters with fixed defaults. fill replaces one slot whose magnitude is below
 * default_limit, and given reports whether a slot is set. Each law routine applies these to its
 * own column, the table forms fetch that column for one material through parcl.column, and
 * apply_law_defaults walks the materials.
 */
#include "flow/law_defaults.hpp"

#include <cmath>

#include "flow/law_frame.hpp"

namespace porvane::flow {
namespace {

// p(k) of the column, filled with v when its magnitude is below the limit.
void fill(std::span<double> col, int k, double v) {
  // k is 1-based like the parameter names, so slot k is col[k-1].
  double& p = col[static_cast<std::size_t>(k - 1)];
  if (std::abs(p) < default_limit) p = v;
}

bool given(std::span<double> col, int k) {
  // Written as a negation so that a NaN slot counts as given and is kept, matching fill, which
  // also leaves NaN alone.
  return !(std::abs(col[static_cast<std::size_t>(k - 1)]) < default_limit);
}

}  // namespace

void default_solid_phase(std::span<double> col) {
  fill(col, 1, 1000.0);
  fill(col, 2, 2700.0);
  fill(col, 3, 1.0e-5);
  fill(col, 7, 3.0e-5);
}

void default_vapour_diffusion(std::span<double> col) {
  fill(col, 1, 5.9e-6);
  fill(col, 2, 2.3);
  fill(col, 3, 1.0);
}

void default_air_diffusion(std::span<double> col) {
  fill(col, 1, 1.1e-4);
  fill(col, 2, 24530.0);
  fill(col, 3, 1.0);
}

void default_liquid_density(std::span<double> col) {
  fill(col, 1, 1002.6);
  fill(col, 2, 4.5e-4);
  fill(col, 3, -3.4e-4);
  fill(col, 4, 0.6923);
  fill(col, 5, 0.1);
}

void default_liquid_viscosity(std::span<double> col) {
  // The two slots go together: when P1 is given, P2 stays as it is even if zero, so a given P1
  // never receives the default P2.
  if (!given(col, 1)) {
    col[0] = 2.1e-12;
    col[1] = 1808.5;
  }
}

void default_gas_viscosity(std::span<double> col) {
  if (!given(col, 1)) {
    col[0] = 1.48e-12;
    col[1] = 119.4;
  }
  // Unlike P1 and P2, P3 and P4 are filled slot by slot.
  fill(col, 3, 0.14);
  fill(col, 4, 1.2e15);
}

void default_solid_phase(FView<double, 3> parcl, int imat) {
  default_solid_phase(parcl.column(icl::solid_phase, imat));
}
void default_vapour_diffusion(FView<double, 3> parcl, int imat) {
  default_vapour_diffusion(parcl.column(icl::vapour_diffusion, imat));
}
void default_air_diffusion(FView<double, 3> parcl, int imat) {
  default_air_diffusion(parcl.column(icl::air_diffusion, imat));
}
void default_liquid_density(FView<double, 3> parcl, int imat) {
  default_liquid_density(parcl.column(icl::liquid_density, imat));
}
void default_liquid_viscosity(FView<double, 3> parcl, int imat) {
  default_liquid_viscosity(parcl.column(icl::liquid_viscosity, imat));
}
void default_gas_viscosity(FView<double, 3> parcl, int imat) {
  default_gas_viscosity(parcl.column(icl::gas_viscosity, imat));
}

void apply_law_defaults(FView<double, 3> parcl) {
  // nummat is the third extent of the table; with zero materials the loops do nothing.
  const int nummat = static_cast<int>(parcl.extent(3));
  for (int m = 1; m <= nummat; ++m) default_solid_phase(parcl, m);
  // The guard keeps an empty table from being indexed at material 1.
  if (nummat >= 1) {
    default_liquid_density(parcl, 1);
    default_liquid_viscosity(parcl, 1);
    default_gas_viscosity(parcl, 1);
  }
  for (int m = 1; m <= nummat; ++m) {
    default_vapour_diffusion(parcl, m);
    default_air_diffusion(parcl, m);
  }
}

}  // namespace porvane::flow
