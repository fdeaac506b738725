// What every flow and heat constitutive law shares: the size of the material parameter
// table, the law numbers (ICL) and the request that tells a law which derivatives to return.
//
// A law is called for one evaluation point with its material's variant (ITYCL), its parameter
// column parcl(1..mpar, ICL, imat) and its state inputs (pressures in MPa, temperature in
// degrees Celsius), and answers with its value and the derivatives the request asks for.
#pragma once

#include <span>

#include "base/fview.hpp"

namespace porvane::flow {

// Parameters per law column and law columns per material of parcl(mpar, nicl, nummat) and
// itycl(nicl, nummat).
inline constexpr int mpar = 10;
inline constexpr int nicl = 200;

// Law numbers (ICL) of the flow and heat laws.
namespace icl {
inline constexpr int retention = 6;            // degree of liquid saturation, 1..19, 20 hysteretic
inline constexpr int intrinsic_perm = 7;       // intrinsic permeability
inline constexpr int dispersivity = 8;         // longitudinal and transverse dispersivities
inline constexpr int conductivity = 9;         // thermal conductivity
inline constexpr int solid_phase = 10;         // solid specific heat, density, expansion, compressibility
inline constexpr int vapour_diffusion = 11;    // vapour diffusion in the gas
inline constexpr int air_diffusion = 12;       // dissolved-air diffusion in the liquid
inline constexpr int liquid_relperm = 14;      // liquid relative permeability, 1..12
inline constexpr int liquid_density = 15;      // liquid density (always material 1)
inline constexpr int liquid_viscosity = 16;    // liquid viscosity (always material 1)
inline constexpr int gas_density = 17;         // gas density and dissolved gas
inline constexpr int gas_viscosity = 18;       // gas viscosity (always material 1)
inline constexpr int gas_relperm = 19;         // gas relative permeability
inline constexpr int conductivity_2 = 20;      // second thermal conductivity column
inline constexpr int construction = 50;        // construction and excavation switch
inline constexpr int retention_extra = 66;     // temperature factor and hysteresis parameters
}  // namespace icl

// Which derivatives a law computes.  Each flag is the caller's option switch for the unknown:
// a derivative with respect to liquid pressure or temperature is computed when its flag is
// exactly 1, one with respect to gas pressure when its flag is 1 or 2 (so that ioptpg = 2 also
// asks for it).  A caller that wants values only passes 0 flags.
//
// value_only carries the run's evaluation mode ("ivalueonly"): the time loop sets it while it
// evaluates without assembling a Newton-Raphson matrix, and every caller copies that mode into
// the requests it builds (LawRequest::from_options(ioptpl, ioptpg, iopttemp, ivalueonly)).  With
// value_only set a law returns its value only and leaves its derivatives at 0 unless its own
// description says otherwise.  There is no global switch: the mode travels with the request.
struct LawRequest {
  int dpl = 0;  // flag of the liquid-pressure derivative (ioptpl)
  int dpg = 0;  // flag of the gas-pressure derivative (ioptpg)
  int dt = 0;   // flag of the temperature derivative (iopttemp)
  bool value_only = false;

  static constexpr LawRequest from_options(int ioptpl, int ioptpg, int iopttemp,
                                           int ivalueonly = 0) {
    return {ioptpl, ioptpg, iopttemp, ivalueonly == 1};
  }
  static constexpr LawRequest values() { return {0, 0, 0, true}; }
  static constexpr LawRequest all() { return {1, 1, 1, false}; }

  constexpr bool want_pl() const { return !value_only && dpl == 1; }
  constexpr bool want_pg() const { return !value_only && (dpg == 1 || dpg == 2); }
  constexpr bool want_t() const { return !value_only && dt == 1; }
  constexpr bool any() const { return want_pl() || want_pg() || want_t(); }
};

// The parameter column p1..p10 of a law: p(1) is parcl(1, ICL, imat).
struct LawParams {
  std::span<const double> col;
  double operator()(int k) const { return col[static_cast<std::size_t>(k - 1)]; }
};

// The column parcl(1..mpar, ICL, imat) of the table.
inline LawParams law_column(FView<const double, 3> parcl, int icl_number, int imat) {
  return {parcl.column(icl_number, imat)};
}

}  // namespace porvane::flow
