// Explicit stress integration of the TP model with sub-increments, the crossing of the yield
// surface and the drift correction (Sloan, Abbo and Sheng 2001, modified Euler with error
// control; the second evaluation at the fraction xi of the sub-increment).
#include "mechanics/tp/tp_integration.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/fortran_format.hpp"
#include "base/lapack.hpp"
#include "mechanics/tp/tp_algebra.hpp"

namespace porvane::mechanics::tp {

using fio::list_record;

namespace {

using mech::finite;

// Relative difference of the two estimates of a sub-increment.  Equal estimates (zero stress
// and zero increments included) have no error; the stress is floored at 1e-12 MPa.
double relative_error(const Vec6& sig1, const Vec6& sig2) {
  const double d = norm(axpy(sig2, -1.0, sig1));
  if (d == 0.0) return 0.0;
  return d / std::max(norm(sig1), 1e-12);
}

// Inverse of an elastic matrix; false when it is singular.
bool invert(const Mat6& a, Mat6& inv) {
  inv = a;
  std::array<int, mech::nstress> ipiv{};
  std::array<double, mech::nstress * 4> work{};
  if (lapack::dgetrf(mech::nstress, mech::nstress, inv.a.data(), mech::nstress, ipiv.data()) != 0) return false;
  return lapack::dgetri(mech::nstress, inv.a.data(), mech::nstress, ipiv.data(), work.data(),
                        static_cast<int>(work.size())) == 0;
}

// The elastic response at a state: De, t (temperature) and w (suction); t and w are zero when
// the run does not solve temperature or liquid pressure.
struct ElasticTerms {
  Mat6 de;
  Vec6 t, w;
};
ElasticTerms elastic_terms(const TpParams& prm, const TpPoint& pt, const TpSwitches& sw, const Vec6& sig,
                           double s, double temp, double q_mean) {
  ElasticTerms r;
  const double p = stress_p(sig);
  r.de = elastic_moduli_tp(prm, pt, p, s, q_mean);
  if (sw.temperature) r.t = thermal_modulus_tp(prm, pt, p, s, temp);
  if (sw.suction) r.w = suction_modulus_tp(prm, pt, p, s);
  return r;
}

Vec6 response(const Mat6& d, const Vec6& deps, const Vec6& t, double dt, const Vec6& w, double ds) {
  return axpy(axpy(product(d, deps), dt, t), ds, w);
}

}  // namespace

TpPoint point_of(FView<const double, 1> hv) {
  TpPoint pt;
  pt.p0s = hv(1);
  pt.e = hv(2);
  // The salinity slot exists only with 23 history variables or more.
  pt.salinity = hv.extent(1) >= 23 ? hv(23) : 0.0;
  return pt;
}

CrossResult cross(const TpParams& prm, const TpPoint& pt, const TpSwitches& sw, const Vec6& sig_a0,
                  const Vec6& sig_b0, double s_a0, double s_b0, double t_a0, double t_b0, int iel,
                  Messages& lines) {
  CrossResult r;
  Vec6 sig_a = sig_a0, sig_b = sig_b0;
  double s_a = s_a0, s_b = s_b0, t_a = t_a0, t_b = t_b0;
  const Vec6 dsig0 = axpy(sig_b0, -1.0, sig_a0);
  auto f_at = [&](const Vec6& sig, double s, double t) { return yield_of_stress_tp(prm, pt, s, t, sig); };
  auto bracket = [&](double fc) {
    if (fc > prm.tol_f) {
      sig_b = r.sig, s_b = r.s, t_b = r.t;
    } else if (fc < -prm.tol_f) {
      sig_a = r.sig, s_a = r.s, t_a = r.t;
    }
  };

  // Linearised search along the path, F linearised at the middle of the bracket.
  bool converged = false;
  for (int it = 1; it <= 50 && !converged; ++it) {
    const double fa = f_at(sig_a, s_a, t_a);
    const Vec6 sig_m = scaled(0.5, axpy(sig_a, 1.0, sig_b));
    const double s_m = 0.5 * (s_a + s_b), t_m = 0.5 * (t_a + t_b);
    const Vec6 n = yield_tp(prm, pt, s_m, t_m, sig_m);
    const double fs = sw.suction ? dyield_dsuction_tp(prm, pt, s_m, t_m, sig_m) : 0.0;
    const double ft = sw.temperature ? dyield_dtemp_tp(prm, pt, s_m, t_m, sig_m) : 0.0;
    const Vec6 dsig = axpy(sig_b, -1.0, sig_a);
    const double den = dot(n, dsig) + fs * (s_b - s_a) + ft * (t_b - t_a);
    const double a = -fa / den;
    // A flat or undefined linearisation, or a point outside the bracket: bisection instead.
    if (den == 0.0 || !std::isfinite(a) || a < 0.0 || a > 1.0) break;
    r.sig = axpy(sig_a, a, dsig);
    r.s = s_a + a * (s_b - s_a);
    r.t = t_a + a * (t_b - t_a);
    const double fc = f_at(r.sig, r.s, r.t);
    if (std::fabs(fc) <= prm.tol_f) converged = true;
    else bracket(fc);
  }

  if (!converged) {
    sig_a = sig_a0, sig_b = sig_b0, s_a = s_a0, s_b = s_b0, t_a = t_a0, t_b = t_b0;
    for (int j = 1;; ++j) {
      r.sig = scaled(0.5, axpy(sig_a, 1.0, sig_b));
      r.s = 0.5 * (s_a + s_b);
      r.t = 0.5 * (t_a + t_b);
      const double fc = f_at(r.sig, r.s, r.t);
      if (std::fabs(fc) <= prm.tol_f) break;
      bracket(fc);
      if (j + 1 > 500) {
        lines.push_back(list_record({"Subroutine cross > iter>500. Stop"}));
        r.failed = true;
        return r;
      }
    }
  }

  const double d0 = norm(dsig0);
  r.eps_c = d0 > 1e-5 ? norm(axpy(r.sig, -1.0, sig_a0)) / d0 : 0.0;
  if (r.eps_c - 1.0 >= 1e-4) {
    lines.push_back(list_record({"WARNING: Subr. cross > epsilon_c > 1."}));
    lines.push_back(list_record({"Decrease YF toler if large"}));
    lines.push_back(list_record({"epsilon_c=", r.eps_c}));
    lines.push_back(list_record({"epsilon_c=1.0, corrected value"}));
    lines.push_back(list_record({"Element number:", iel}));
    r.eps_c = 1.0;
  }
  return r;
}

// Return to the yield surface along De m at fixed strain (Potts and Gens 1985), with the
// consistency of the hardening: d lambda = F/(n.De.m - dF/dp0* dp0*/d lambda).
CorrectResult correct_yield(const TpParams& prm, TpPoint& pt, const Vec6& sig_in, double s, double t,
                            double f_in, Messages& lines) {
  CorrectResult r;
  Vec6 sig = sig_in;
  double f = f_in;
  const double gref = dev_shape_tp(prm.yield, 0.0).gref;
  for (int i = 1;; ++i) {
    const double p = stress_p(sig);
    const Mat6 de = elastic_moduli_tp(prm, pt, p, s, 0.0);
    const Vec6 n = yield_tp(prm, pt, s, t, sig);
    const Vec6 m = potential_tp(prm, pt, s, t, sig);
    const Vec6 de_m = product(de, m);
    const double ndm = dot(n, de_m);
    if (i > prm.itermaxs) {
      lines.push_back(list_record({"Subroutine correct_yield > Correction algorithm ",
                                   "does not converge, iter=itermaxs=", i}));
      r.failed = true;
      return r;
    }
    const double mv = m(1) + m(2) + m(3);
    // dF/dp0 with the slope's own derivative (default slope law), then through the curve.
    const Hardening h = hardening_state_tp(prm, pt, s, t);
    const double df_dp0s = yield_hardening_slopes(h, gref, p).dp0 * h.dp0_dp0s;
    const double dp0s_dl = h.dp0s_deps * mv;
    const double den = ndm - df_dp0s * dp0s_dl;
    const double dl = f / den;
    if (den == 0.0 || !std::isfinite(dl)) {
      lines.push_back(list_record({"Subroutine correct_yield > no plastic multiplier, iter=", i}));
      r.failed = true;
      return r;
    }
    const Vec6 sig_new = axpy(sig, -dl, de_m);
    // p0* hardens with the plastic volumetric strain of the correction, bounded at 0.01 MPa
    // whatever the form of the loading-collapse curve.
    pt.p0s = upd_p0_tp(prm, pt, dl * mv, 0.01);
    const double f_new = yield_of_stress_tp(prm, pt, s, t, sig_new);
    sig = sig_new;
    f = f_new;
    if (std::fabs(f_new) < prm.tol_f) break;
  }
  r.sig = sig;
  r.f = f;
  return r;
}

TpResult upd_stress_tp(const TpParams& prm, const TpStep& step, FView<double, 1> hv) {
  TpResult out;
  out.extra = step.extra;
  const int nhv = static_cast<int>(hv.extent(1));
  auto fail_point = [&](std::string_view what, int iter) {
    out.lines.push_back(list_record({what, iter}));
    out.lines.push_back(list_record({"Element:", step.iel}));
    out.lines.push_back(list_record({"Gauss point:", step.igp}));
    out.status = tp_failed;
    return out;
  };
  if (nhv < 18) {
    out.lines.push_back(list_record({"Subroutine upd_stress_tp > too few history variables, nhv=", nhv}));
    out.status = tp_failed;
    return out;
  }
  const TpSwitches& sw = step.sw;
  const double ds = step.s_new - step.s_old;
  const double dtemp = step.t_new - step.t_old;
  const double bound = prm.p0_bound();
  const std::int64_t limit = std::int64_t{1} << (prm.itermaxs + 1);

  // Start of the step.
  hv(1) = hv(4);
  hv(2) = hv(5);
  hv(3) = hv(6);
  // Accumulated strain, start and current member of each pair.
  const int first_pair = nhv == 18 ? 7 : nhv >= 21 ? 9 : 0;
  if (first_pair > 0)
    for (int k = 1; k <= mech::nstress; ++k) hv(first_pair + 2 * k - 1) = hv(first_pair + 2 * k - 2) + step.deps(k);

  Vec6 deps = step.deps;
  TpPoint pt = point_of(hv);
  if (step.with_extra) {
    // An extra strain given tension positive: removed from the increment, its volumetric part
    // hardens p0* and changes the void ratio before the increment is integrated.
    const Vec6 x = scaled(-1.0, step.extra);
    out.extra = x;
    deps = axpy(deps, -1.0, x);
    const double dev_x = vol_strain_tp(x);
    pt.p0s = upd_p0_tp(prm, pt, dev_x, bound);
    pt.e = upd_void_ratio_tp(pt, dev_x);
    hv(1) = pt.p0s;
    hv(2) = pt.e;
  }

  // Trial over a hundredth of the increments: does the step start elastic or plastic?
  const ElasticTerms e0 = elastic_terms(prm, pt, sw, step.sig0, step.s_old, step.t_old, step.q_mean);
  const Vec6 sig_t = axpy(step.sig0, 1.0, response(e0.de, scaled(0.01, deps), e0.t, dtemp / 100.0, e0.w, ds / 100.0));
  const double ft = yield_of_stress_tp(prm, pt, step.s_old + ds / 100.0, step.t_old + dtemp / 100.0, sig_t);
  out.status = tp_ok;
  Vec6 deps_rem = deps;
  Vec6 sig = step.sig0;
  double sc = step.s_old, tc = step.t_old;
  std::int64_t ntot = 2, ndone = 0;
  Vec6 deps_sub = scaled(0.5, deps);
  double ds_sub = 0.5 * ds, dt_sub = 0.5 * dtemp;
  // Every sub-increment not yet accepted becomes two; returns false beyond the limit.
  auto halve = [&]() {
    deps_sub = scaled(0.5, deps_sub);
    ds_sub *= 0.5;
    dt_sub *= 0.5;
    ntot = 2 * ntot - ndone;
    if (ntot > limit) return false;
    if (ntot > limit / 2 && out.status == tp_ok) out.status = tp_slow;
    return true;
  };
  auto finish = [&](const Vec6& sig_end, double flag) {
    if (!finite(sig_end) || !std::isfinite(pt.p0s) || !std::isfinite(pt.e)) {
      out.lines.push_back(list_record({"Subroutine upd_stress_tp > stress or state not finite"}));
      out.lines.push_back(list_record({"Element:", step.iel}));
      out.lines.push_back(list_record({"Gauss point:", step.igp}));
      out.status = tp_failed;
      return out;
    }
    out.sig = sig_end;
    hv(3) = flag;
    return out;
  };

  // Elastic phase: sub-increments with two estimates (moduli at the start and at the fraction
  // xi) while the stress stays inside the surface; the one that leaves it is cut where it
  // crosses the surface.
  bool plastic = !(ft < 0.0);
  while (!plastic) {
    const ElasticTerms e = elastic_terms(prm, pt, sw, sig, sc, tc, step.q_mean);
    Vec6 sig2;
    double se = 0.0, te = 0.0;
    for (out.iter_e = 1;; ++out.iter_e) {
      if (out.iter_e > prm.itermaxs)
        return fail_point("Subroutine upd_stress_tp > Elastic integration does not converge, iter_e=itermaxs=", out.iter_e);
      const Vec6 dsig1 = response(e.de, deps_sub, e.t, dt_sub, e.w, ds_sub);
      const Vec6 sig1 = axpy(sig, 1.0, dsig1);
      const Vec6 sig_m = axpy(sig, prm.xi, dsig1);
      const double s_m = sc + prm.xi * ds_sub, t_m = tc + prm.xi * dt_sub;
      se = sc + ds_sub;
      te = tc + dt_sub;
      TpPoint trial = pt;
      trial.e = upd_void_ratio_tp(pt, prm.xi * vol_strain_tp(deps_sub));
      const ElasticTerms em = elastic_terms(prm, trial, sw, sig_m, s_m, t_m, step.q_mean);
      sig2 = axpy(sig, 1.0, response(em.de, deps_sub, em.t, dt_sub, em.w, ds_sub));
      if (relative_error(sig1, sig2) <= prm.tol_e || out.iter_e == prm.n_acc) break;
      if (!halve()) {
        out.lines.push_back(list_record({" too much iterations in elastic"}));
        out.status = tp_failed;
        return out;
      }
    }
    const double fe = yield_of_stress_tp(prm, pt, se, te, sig2);
    if (fe <= 0.0) {
      sig = sig2;
      deps_rem = axpy(deps_rem, -1.0, deps_sub);
      sc = se;
      tc = te;
      pt.e = upd_void_ratio_tp(pt, vol_strain_tp(deps_sub));
      hv(2) = pt.e;
      if (++ndone == ntot) return finish(sig2, 1.0);
      continue;
    }
    // The path leaves the yield surface inside this sub-increment.
    const CrossResult c = cross(prm, pt, sw, sig, sig2, sc, se, tc, te, step.iel, out.lines);
    if (c.failed) {
      out.lines.push_back(list_record({"problems in cross"}));
      out.status = tp_failed;
      return out;
    }
    deps_rem = axpy(deps_rem, -c.eps_c, deps_sub);
    pt.e = upd_void_ratio_tp(pt, c.eps_c * vol_strain_tp(deps_sub));
    hv(2) = pt.e;
    sig = c.sig;
    sc = c.s;
    tc = c.t;
    plastic = true;
  }

  // Plastic phase, from two sub-increments of what remains: the elasto-plastic terms at the start
  // and at the fraction xi (with p0* hardened by the plastic strain of the first estimate), the
  // hardening of the accepted one and the return of its end stress to the surface.
  deps_sub = scaled(0.5, deps_rem);
  ds_sub = 0.5 * (step.s_new - sc);
  dt_sub = 0.5 * (step.t_new - tc);
  ntot = 2;
  ndone = 0;
  auto plastic_terms = [&](const TpPoint& at, const Vec6& s_at, double s, double t, TangentMatrix& dep,
                           Vec6& bs, Vec6& bt) {
    dep = elastoplastic_matrix_tp(prm, at, s_at, s, t);
    bool ok = dep.plastic;
    bs = Vec6{};
    bt = Vec6{};
    if (sw.suction) {
      const TangentColumn c = dstress_dsuction_tp(prm, at, s_at, s, t, sw);
      bs = c.b;
      ok = ok && c.plastic;
    }
    if (sw.temperature) {
      const TangentColumn c = dstress_dtemp_tp(prm, at, s_at, s, t, sw);
      bt = c.b;
      ok = ok && c.plastic;
    }
    return ok;
  };
  auto no_multiplier = [&]() {
    return fail_point("Subroutine upd_stress_tp > no plastic multiplier (f.De.g + H <= 0), iter_p=", out.iter_p);
  };
  auto singular = [&]() {
    return fail_point("Subroutine upd_stress_tp > singular elastic matrix, iter_p=", out.iter_p);
  };
  for (;;) {
    TangentMatrix dep;
    Vec6 bs, bt;
    out.iter_p = 1;
    if (!plastic_terms(pt, sig, sc, tc, dep, bs, bt)) return no_multiplier();
    const ElasticTerms e = elastic_terms(prm, pt, sw, sig, sc, tc, step.q_mean);
    Mat6 ce;
    if (!invert(e.de, ce)) return singular();
    Vec6 sig2, deps_p2;
    double se = 0.0, te = 0.0;
    for (;; ++out.iter_p) {
      if (out.iter_p > prm.itermaxs)
        return fail_point("Subroutine upd_stress_tp > Plastic integration does not converge, iter_p=itermaxs=", out.iter_p);
      const Vec6 dsig1 = response(dep.d, deps_sub, bt, dt_sub, bs, ds_sub);
      const Vec6 sig1 = axpy(sig, 1.0, dsig1);
      const Vec6 sig_m = axpy(sig, prm.xi, dsig1);
      const double s_m = sc + prm.xi * ds_sub, t_m = tc + prm.xi * dt_sub;
      se = sc + ds_sub;
      te = tc + dt_sub;
      // Plastic part of the first estimate, for the hardening at the evaluation point.
      const Vec6 deps_e1 = product(ce, axpy(axpy(dsig1, -dt_sub, e.t), -ds_sub, e.w));
      const Vec6 deps_p1 = axpy(deps_sub, -1.0, deps_e1);
      TpPoint trial = pt;
      trial.p0s = upd_p0_tp(prm, pt, prm.xi * vol_strain_tp(deps_p1), bound);
      trial.e = upd_void_ratio_tp(pt, prm.xi * vol_strain_tp(deps_sub));
      TangentMatrix depm;
      Vec6 bsm, btm;
      if (!plastic_terms(trial, sig_m, s_m, t_m, depm, bsm, btm)) return no_multiplier();
      const Vec6 dsig2 = response(depm.d, deps_sub, btm, dt_sub, bsm, ds_sub);
      sig2 = axpy(sig, 1.0, dsig2);
      const ElasticTerms em = elastic_terms(prm, trial, sw, sig_m, s_m, t_m, step.q_mean);
      Mat6 cm;
      if (!invert(em.de, cm)) return singular();
      const Vec6 deps_e2 = product(cm, axpy(axpy(dsig2, -dt_sub, em.t), -ds_sub, em.w));
      deps_p2 = axpy(deps_sub, -1.0, deps_e2);
      if (relative_error(sig1, sig2) <= prm.tol_p || out.iter_p == prm.n_acc) break;
      if (!halve()) {
        out.lines.push_back(list_record({" too much iterations "}));
        out.status = tp_failed;
        return out;
      }
    }
    // Accepted: harden, update the void ratio, return to the surface when off it.
    pt.p0s = upd_p0_tp(prm, pt, vol_strain_tp(deps_p2), bound);
    pt.e = upd_void_ratio_tp(pt, vol_strain_tp(deps_sub));
    hv(1) = pt.p0s;
    hv(2) = pt.e;
    ++ndone;
    const double f2 = yield_of_stress_tp(prm, pt, se, te, sig2);
    if (std::fabs(f2) > prm.tol_f) {
      const CorrectResult c = correct_yield(prm, pt, sig2, se, te, f2, out.lines);
      hv(1) = pt.p0s;
      if (c.failed) {
        out.lines.push_back(list_record({" problems in correct_yield"}));
        out.status = tp_failed;
        return out;
      }
      sig2 = c.sig;
    }
    sig = sig2;
    deps_rem = axpy(deps_rem, -1.0, deps_sub);
    sc = se;
    tc = te;
    if (ndone == ntot) return finish(sig2, -1.0);
  }
}

}  // namespace porvane::mechanics::tp
