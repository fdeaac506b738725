// Defaults of the flow and heat law parameters, applied by the material reader after the
// material blocks of a time card.  Each routine fills the slots of one law column whose
// magnitude is strictly below 1e-25 (a given value, negative ones included, stays); none writes
// a message or can fail.
//
// Every routine exists in two forms: on one column (the mpar = 10 parameters of the column,
// changed in place) and on the material table parcl(mpar, nicl, nummat) with the material
// index, which reaches the routine's own column.  apply_law_defaults runs all six in the order
// the reader applies them.
#pragma once

#include <span>

#include "base/fview.hpp"

namespace porvane::flow {

// Slots whose magnitude is below this limit count as not given.
inline constexpr double default_limit = 1.0e-25;

// ICL 10, every material: p1 = 1000 (solid specific heat), p2 = 2700 (solid density),
// p3 = 1e-5 (linear thermal expansion), p7 = 3e-5 (solid compressibility).
void default_solid_phase(std::span<double> column);
// ICL 11, every material: p1 = 5.9e-6, p2 = 2.3, p3 = 1.0.
void default_vapour_diffusion(std::span<double> column);
// ICL 12, every material: p1 = 1.1e-4, p2 = 24530, p3 = 1.0.
void default_air_diffusion(std::span<double> column);
// ICL 15, material 1: p1 = 1002.6, p2 = 4.5e-4, p3 = -3.4e-4, p4 = 0.6923, p5 = 0.1.
void default_liquid_density(std::span<double> column);
// ICL 16, material 1: when p1 is not given, p1 = 2.1e-12 and p2 = 1808.5 together.
void default_liquid_viscosity(std::span<double> column);
// ICL 18, material 1: when p1 is not given, p1 = 1.48e-12 and p2 = 119.4 together;
// p3 = 0.14 and p4 = 1.2e15 each where not given.
void default_gas_viscosity(std::span<double> column);

// The same on the material table parcl(mpar, nicl, nummat): the routine's own column of
// material imat (1..nummat).
void default_solid_phase(FView<double, 3> parcl, int imat);
void default_vapour_diffusion(FView<double, 3> parcl, int imat);
void default_air_diffusion(FView<double, 3> parcl, int imat);
void default_liquid_density(FView<double, 3> parcl, int imat);
void default_liquid_viscosity(FView<double, 3> parcl, int imat);
void default_gas_viscosity(FView<double, 3> parcl, int imat);

// All defaults, in the reader's order: solid phase of every material 1..nummat; liquid
// density, liquid viscosity and gas viscosity of material 1; then vapour and air diffusion of
// every material.  nummat is parcl's third extent.
void apply_law_defaults(FView<double, 3> parcl);

}  // namespace porvane::flow
