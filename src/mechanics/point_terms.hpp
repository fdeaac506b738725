// The terms of one stress point that both the stress update and the mechanical element terms
// form: the Biot coefficient and the pore pressure of the net stress, and the strains of law
// column 5 (thermal, pressure, suction, deviatoric, creep and stress-factor terms).  The
// element terms must hold every strain that the stress update holds, or the converged
// displacements would ignore a strain that the reported stress includes; keeping them here,
// once, keeps the two alike.
#pragma once

#include <algorithm>
#include <cmath>

#include "base/fview.hpp"
#include "flow/ice_pressure.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/law_driver.hpp"
#include "mechanics/laws/stress_measures.hpp"
#include "mechanics/stress_upd_basic.hpp"

namespace porvane::mechanics {

// Strains and creep of law column 5 (thermal, suction, deviatoric, creep, stress factor).
inline constexpr int icl_strain_terms = 5;
// Retention variant of freezing soil.
inline constexpr int freezing_retention = 18;

// The coefficient of the pore pressure in the net stress: P7 of linear elasticity (variants
// 1 and 6) when positive, else 1.
inline double biot_coefficient(const mech::MaterialColumns& m) {
  const int v = m.variant(mech::icl::elasticity);
  const double p7 = m.p(7, mech::icl::elasticity);
  return (v == 1 || v == 6) && p7 > 0.0 ? p7 : 1.0;
}

// The pore pressure added to the normal components of the stress at which the laws are
// evaluated: the larger of liquid and gas pressure weighted in time (liquid when equal).  For
// a freezing material the gas values of the element become the pure ice pressures of their
// levels; the liquid pressure is compared with the time-weighted ice pressure, and the gas
// value taken otherwise is the one held before.
inline double law_pore_pressure(bool freezing, ElementInputs& e) {
  if (!freezing) return e.pl_theta >= e.pg_theta ? e.pl_theta : e.pg_theta;
  const double pi_theta = flow::ice_pressure(e.pl_theta, e.temp_theta);
  e.pg_end = flow::ice_pressure(e.pl_end, e.temp_end);
  e.pg_start = flow::ice_pressure(e.pl_start, e.temp_start);
  const double p = e.pl_theta >= pi_theta ? e.pl_theta : e.pg_theta;
  e.pg_theta = pi_theta;
  return p;
}

// The element values a law evaluation reads: porosity, pressures and temperature at the
// time levels, and the degree of saturation with its derivatives.
inline void set_element_values(mech::LawPoint& lp, const ElementInputs& e) {
  lp.por = e.por;
  lp.pg_theta = e.pg_theta;
  lp.pl_theta = e.pl_theta;
  lp.pg_end = e.pg_end;
  lp.pl_end = e.pl_end;
  lp.pg_start = e.pg_start;
  lp.pl_start = e.pl_start;
  lp.temp_theta = e.temp_theta;
  lp.sl = e.sl;
  lp.dsl_dpl = e.dsl_dpl;
  lp.dsl_dpg = e.dsl_dpg;
}

// The free strains of law column 5 on the three normal components, per unit change of the
// solved fields: P3 per degree, P2 per MPa of gas pressure, c per MPa of liquid pressure, and
// the suction term P1 (acting while the gas pressure exceeds the liquid one at the end of the
// step: s = 1) with the suction pg - pl.  A change over the step of
//   dT, dPl, dPg  gives  -(P3 dT + (c + P1 s) dPl + (P2 - P1 s) dPg)
// on each normal strain of the stress update.
struct FreeStrainCoefficients {
  double temp = 0.0;    // P3
  double liquid = 0.0;  // c + P1 s
  double gas = 0.0;     // P2 - P1 s
  double c = 0.0;       // -P2 when P2 > 0, else 0
  double suction = 0.0; // P1 s
};

inline FreeStrainCoefficients free_strain_coefficients(const mech::MaterialColumns& m,
                                                       const ElementInputs& e) {
  auto P = [&](int k) { return m.p(k, icl_strain_terms); };
  FreeStrainCoefficients f;
  f.c = P(2) > 0.0 ? -P(2) : 0.0;
  f.suction = e.pg_end > e.pl_end ? P(1) : 0.0;
  f.temp = P(3);
  f.liquid = f.c + f.suction;
  f.gas = P(2) - f.suction;
  return f;
}

// The deviatoric strain of P4 (when positive): P4 times the change of the equivalent stress
// q = sqrt(3 J2) over the step, on each normal component; it acts as an inelastic strain.
inline double q_strain(const mech::MaterialColumns& m, FView<const double, 1> stress_new,
                       FView<const double, 1> stress) {
  const double p4 = m.p(4, icl_strain_terms);
  if (!(p4 > 0.0)) return 0.0;
  return p4 * (std::sqrt(3.0 * mech::calc_j2(stress_new)) - std::sqrt(3.0 * mech::calc_j2(stress)));
}

// The thermally activated creep strain of P5..P10 over the step, on the first component only:
// (P6 - 1) (P7 + P8 exp(-P9 (time + dtime/2))) exp(-P10 / (T + 273.15)) dtime / P5 when
// P5 > 1e-9 (time at the start of the step, T the start temperature).
inline double arrhenius_strain(const mech::MaterialColumns& m, double time, double dtime,
                               double temp_start) {
  auto P = [&](int k) { return m.p(k, icl_strain_terms); };
  if (!(P(5) > 1e-9)) return 0.0;
  const double k = (P(7) + P(8) * std::exp(-P(9) * (time + dtime / 2.0))) *
                   std::exp(-P(10) / (temp_start + 273.15));
  return (P(6) - 1.0) * k * dtime / P(5);
}

// The compaction strain of the stress-factor law (P7 > 0, porosity updated, from the third
// step on) while the element's porosity rate is not positive: F rate dtime / 3 taken from the
// first ndim components, F = min(100, (P7/p)^P8) at the mean stress p of sig_law (100 for
// p <= 0).
inline void stress_factor_strain(const mech::MaterialColumns& m, FView<const double, 1> sig_law,
                                 double elem_rate, double dtime, int ndim, int iupdpor, int nstep,
                                 FView<double, 1> deps_in) {
  auto P = [&](int k) { return m.p(k, icl_strain_terms); };
  if (!(P(7) > 0.0 && iupdpor == 1 && nstep > 2)) return;
  const double mean = -(sig_law(1) + sig_law(2) + sig_law(3)) / 3.0;
  const double f = mean <= 0.0 ? 100.0 : std::min(100.0, std::pow(P(7) / mean, P(8)));
  if (elem_rate <= 0.0)
    for (int k = 1; k <= ndim; ++k) deps_in(k) -= f * elem_rate * dtime / 3.0;
}

}  // namespace porvane::mechanics
