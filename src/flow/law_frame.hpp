// What every flow and heat constitutive law shares: the size of the material parameter
// table, the law numbers (ICL) and the request that tells a law which derivatives to return.
//
// A law is called for one evaluation point with its material's variant (ITYCL), its parameter
// column parcl(1..mpar, ICL, imat) and its state inputs (pressures in MPa, temperature in
// degrees Celsius), and answers with its value and the derivatives the request asks for.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"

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

// Value of a law and its derivatives with respect to the nodal unknowns liquid pressure,
// gas pressure and temperature.  Derivatives that were not asked for stay 0.
struct LawValue {
  double value = 0.0;
  double dpl = 0.0;
  double dpg = 0.0;
  double dt = 0.0;
};

// Salt mass fraction of the liquid and its derivatives, an input that several laws chain
// through (from the salt solubility, the element salt values or a solute unknown; 0 otherwise).
struct SaltInput {
  double w = 0.0;
  double dw_dpl = 0.0;
  double dw_dt = 0.0;
};

// A saturation (or another input that depends on the unknowns) with its derivatives, passed to
// laws that apply the chain rule through it.
struct ChainInput {
  double value = 0.0;
  double dpl = 0.0;
  double dpg = 0.0;
  double dt = 0.0;
};

// Option switches of the general data that some laws read; the caller fills them once.
struct LawOptions {
  int ioptpc = 0;  // unknown transformation of the liquid pressure (1: Pg - Pl, 2: tanh form)
  int iflag2 = 0;  // 3: psychrometric law against the reference gas pressure 0.1 MPa
  int iflag4 = 0;  // 27: salt solubility fixed at 0.05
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
