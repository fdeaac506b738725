#include "mechanics/stress_upd_basic.hpp"

#include <algorithm>
#include <cmath>

#include "elements/strains.hpp"
#include "mechanics/point_terms.hpp"

namespace porvane::mechanics {

namespace {

using mech::finite;
using mech::LawResult;
using mech::LawStatus;
using mech::Vec6;
namespace icl = mech::icl;

}  // namespace

void stress_upd_basic(const ElementDims& d, const BasicStep& s, const BasicPoint& p,
                      ElementInputs& e, BasicResult& r, Channels* trace) {
  r = BasicResult{};
  const mech::MaterialColumns& m = p.mat;
  const double tol = std::max(0.01 / (s.iter + 1), 0.001);
  const double biot = biot_coefficient(m);
  const double eps_t = s.law.epsilon, dtime = s.law.dtime;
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
    set_element_values(lp, e);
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
    if (lr.nwarning_lines > 0) {
      r.warning_lines = lr.warning_lines;
      r.nwarning_lines = lr.nwarning_lines;
    }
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
    stress_factor_strain(m, sig_law.view(), p.elem_rate, dtime, d.ndim, s.iupdpor, s.nstep,
                         lr.deps_in.view());
    if (stress_kept) {
      r.deps_in = lr.deps_in;
      break;
    }

    // Strain increment of the step.
    Vec6 dstrain, wvec1;
    calc_strain(d, p.nnode, p.column, p.ltype, p.ue_inc, dstrain.view(), p.b_point);
    // Thermal, pressure and suction strains of column 5 on the normal components, the
    // deviatoric term, the inelastic strain of the laws and the creep of column 5.
    const FreeStrainCoefficients fc = free_strain_coefficients(m, e);
    const double free_normal = fc.temp * (e.temp_end - e.temp_start) +
                               fc.gas * (e.pg_end - e.pg_start) +
                               fc.liquid * (e.pl_end - e.pl_start);
    const double q = q_strain(m, FView<const double, 1>(p.stress_new), p.stress);
    for (int k = 1; k <= mech::nnormal; ++k) dstrain(k) -= free_normal + q;
    for (int k = 1; k <= mech::nstress; ++k) dstrain(k) -= lr.deps_in(k);
    dstrain(1) -= arrhenius_strain(m, s.law.time, dtime, e.temp_start);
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
