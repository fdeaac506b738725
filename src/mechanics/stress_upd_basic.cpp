#include "mechanics/stress_upd_basic.hpp"

#include <algorithm>
#include <cmath>

#include "elements/strains.hpp"
#include "flow/ice_pressure.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mechanics {

namespace {

using mech::LawResult;
using mech::LawStatus;
using mech::Vec6;
namespace icl = mech::icl;

// Strains and creep of law column 5 (thermal, suction, deviatoric, creep, stress factor).
constexpr int icl_strain_terms = 5;
// Retention variant of freezing soil.
constexpr int freezing_retention = 18;

bool finite(FView<const double, 1> v) {
  return std::all_of(v.span().begin(), v.span().end(), [](double x) { return std::isfinite(x); });
}

// The coefficient of the pore pressure in the net stress: P7 of linear elasticity (variants
// 1 and 6) when positive, else 1.
double biot_coefficient(const mech::MaterialColumns& m) {
  const int v = m.variant(icl::elasticity);
  const double p7 = m.p(7, icl::elasticity);
  return (v == 1 || v == 6) && p7 > 0.0 ? p7 : 1.0;
}

// The pore pressure added to the normal components of the stress at which the laws are
// evaluated: the larger of liquid and gas pressure weighted in time (liquid when equal).  For
// a freezing material the gas values of the element become the pure ice pressures of their
// levels; the liquid pressure is compared with the time-weighted ice pressure, and the gas
// value taken otherwise is the one held before.
double law_pore_pressure(bool freezing, ElementInputs& e) {
  if (!freezing) return e.pl_theta >= e.pg_theta ? e.pl_theta : e.pg_theta;
  const double pi_theta = flow::ice_pressure(e.pl_theta, e.temp_theta);
  e.pg_end = flow::ice_pressure(e.pl_end, e.temp_end);
  e.pg_start = flow::ice_pressure(e.pl_start, e.temp_start);
  const double p = e.pl_theta >= pi_theta ? e.pl_theta : e.pg_theta;
  e.pg_theta = pi_theta;
  return p;
}

}  // namespace

void stress_upd_basic(const ElementDims& d, const BasicStep& s, const BasicPoint& p,
                      ElementInputs& e, BasicResult& r, Channels* trace) {
  r = BasicResult{};
  const mech::MaterialColumns& m = p.mat;
  const double tol = std::max(0.01 / (s.iter + 1), 0.001);
  const double biot = biot_coefficient(m);
  const double eps_t = s.law.epsilon, dtime = s.law.dtime;
  auto P = [&](int k) { return m.p(k, icl_strain_terms); };
  const bool freezing = m.variant(icl::retention) == freezing_retention;
  const bool stress_kept = p.law_only == 1 || m.variant(icl::tp) > 0;

  // Strain of the start-of-step displacements.
  Vec6 strain_tot;
  calc_strain(d, p.nnode, p.column, p.ltype, p.ue_start, strain_tot.view(), p.b_point);

  LawResult lr;
  for (int npass = 1; npass <= 3; ++npass) {
    r.npass = npass;
    // Net stress weighted in time.
    Vec6 sig_law;
    for (int k = 1; k <= mech::nstress; ++k)
      sig_law(k) = (1.0 - eps_t) * p.stress(k) + eps_t * p.stress_new(k);
    const double pore = biot * law_pore_pressure(freezing, e);
    for (int k = 1; k <= mech::nnormal; ++k) sig_law(k) += pore;

    // The law driver; the orientation-dependent laws work on the strain they are given, so
    // every pass hands a fresh copy.
    Vec6 eps = strain_tot;
    mech::LawPoint lp;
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
    lp.sig_end = p.stress_new;
    lp.sig_start = p.stress;
    lp.sig_law = sig_law.view();
    lp.eps = eps.view();
    lp.orient = p.orient;
    lp.hv = p.hv;
    lp.derflag = 1;
    lp.hvupd = 1;
    lp.igp = p.igp;
    lp.iel = p.iel;
    mech::upd_stress_evp(m, s.law, lp, lr);
    if (trace) mech::write_elastic_trace(*trace, lr.trace);
    if (lr.status == LawStatus::failed) {
      r.ifail = 1;
      return;
    }
    if (lr.status != LawStatus::ok) {
      r.status = lr.status;
      r.law = lr.law;
      r.stop_lines = lr.stop_lines;
      r.nstop_lines = lr.nstop_lines;
      return;
    }

    // Stress-factor law: a compaction strain while the element's porosity falls.
    if (P(7) > 0.0 && s.iupdpor == 1 && s.nstep > 2) {
      const double mean = -(sig_law(1) + sig_law(2) + sig_law(3)) / 3.0;
      const double f = mean <= 0.0 ? 100.0 : std::min(100.0, std::pow(P(7) / mean, P(8)));
      if (p.elem_rate <= 0.0)
        for (int k = 1; k <= d.ndim; ++k) lr.deps_in(k) -= f * p.elem_rate * dtime / 3.0;
    }
    if (stress_kept) break;

    // Strain increment of the step.
    Vec6 dstrain, wvec1;
    calc_strain(d, p.nnode, p.column, p.ltype, p.ue_inc, dstrain.view(), p.b_point);
    // Thermal and suction strains of column 5 on the normal components.
    const double c = P(2) > 0.0 ? -P(2) : 0.0;
    const double free_normal = P(3) * (e.temp_end - e.temp_start) +
                               P(2) * (e.pg_end - e.pg_start) + c * (e.pl_end - e.pl_start);
    for (int k = 1; k <= mech::nnormal; ++k) dstrain(k) -= free_normal;
    if (P(1) != 0.0 && e.pg_end > e.pl_end) {
      const double suction = P(1) * ((e.pg_end - e.pl_end) - (e.pg_start - e.pl_start));
      for (int k = 1; k <= mech::nnormal; ++k) dstrain(k) += suction;
    }
    if (P(4) > 0.0) {
      // Deviatoric term: the change of the equivalent stress q = sqrt(3 J2).
      const double q_end = std::sqrt(3.0 * mech::calc_j2(FView<const double, 1>(p.stress_new)));
      const double q_start = std::sqrt(3.0 * mech::calc_j2(p.stress));
      for (int k = 1; k <= mech::nnormal; ++k) dstrain(k) -= P(4) * (q_end - q_start);
    }
    for (int k = 1; k <= mech::nstress; ++k) dstrain(k) -= lr.deps_in(k);
    if (P(5) > 1e-9)
      dstrain(1) -= (P(6) - 1.0) * dtime *
                    (P(7) + P(8) * std::exp(-P(9) * (s.law.time + dtime / 2.0))) *
                    std::exp(-P(10) / (e.temp_start + 273.15)) / P(5);
    // Couplings with the last corrections of the solved fields.
    for (int k = 1; k <= mech::nstress; ++k) {
      if (s.law.ioptpl == 1) dstrain(k) -= lr.deps_pl(k) * e.dpl;
      if (s.law.ioptpg == 1) dstrain(k) -= lr.deps_pg(k) * e.dpg;
      if (s.law.iopttemp == 1) dstrain(k) -= lr.deps_t(k) * e.dtemp;
    }
    // Change of the pore pressure (the larger of the two at the end weighting) and of the
    // stress over the step.
    const double pl_w = eps_t * e.pl_end + (1.0 - eps_t) * e.pl_start;
    const double pg_w = eps_t * e.pg_end + (1.0 - eps_t) * e.pg_start;
    const double dp = pl_w >= pg_w ? e.pl_end - e.pl_start : e.pg_end - e.pg_start;
    for (int k = 1; k <= mech::nnormal; ++k) wvec1(k) -= biot * dp;
    for (int k = 1; k <= mech::nstress; ++k) wvec1(k) -= p.stress_new(k) - p.stress(k);

    // Correction D (Ce wvec1 + dstrain).
    Vec6 w, corr;
    for (int i = 1; i <= mech::nstress; ++i) {
      double x = dstrain(i);
      for (int j = 1; j <= mech::nstress; ++j) x += lr.ce(i, j) * wvec1(j);
      w(i) = x;
    }
    for (int i = 1; i <= mech::nstress; ++i) {
      double x = 0.0;
      for (int j = 1; j <= mech::nstress; ++j) x += lr.dmat(i, j) * w(j);
      corr(i) = x;
    }
    for (int k = 1; k <= mech::nstress; ++k) {
      p.stress_new(k) += corr(k);
      if (std::fabs(corr(k)) > r.dsig) r.dsig = std::fabs(corr(k));
    }

    if (std::fabs(lr.deps_in(1)) + std::fabs(lr.deps_in(2)) + std::fabs(lr.deps_in(3)) == 0.0) break;
    if (!(r.dsig > tol)) break;
  }
  // A point never carries a value that is not finite on: it has failed.
  if (!finite(p.stress_new) || !finite(p.hv)) r.ifail = 1;
}

}  // namespace porvane::mechanics
