#include "mechanics/casm/casm_integration.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/fortran_format.hpp"

namespace porvane::mechanics::casm {

namespace {

using mech::nnormal;
using mech::nstress;

// Elastic integration: relative error accepted, sub-step limits.
constexpr double elastic_error_tol = 1e-5;
constexpr long long elastic_substep_limit = 1048576;  // 2^20
constexpr int elastic_refinement_limit = 20;
// Crossing search: the rejection counter fails when it reaches this.
constexpr int crossing_limit = 100;
// Drift correction: the counter fails when it reaches this (199 corrections at most).
constexpr int drift_limit = 200;
// Plastic substepping.
constexpr double plastic_error_tol = 1e-4;
constexpr double error_floor = 1e-15;
constexpr double smallest_step = 1e-4;
constexpr int attempt_limit = 200;

Vec6 times(const Mat6& d, const Vec6& v) {
  Vec6 out;
  for (int i = 1; i <= nstress; ++i) {
    double s = 0.0;
    for (int j = 1; j <= nstress; ++j) s += d(i, j) * v(j);
    out(i) = s;
  }
  return out;
}

double dot(const Vec6& a, const Vec6& b) {
  double s = 0.0;
  for (int i = 1; i <= nstress; ++i) s += a(i) * b(i);
  return s;
}

double norm(const Vec6& a) { return std::sqrt(dot(a, a)); }

Vec6 scaled(const Vec6& a, double f) {
  Vec6 out;
  for (int i = 1; i <= nstress; ++i) out(i) = a(i) * f;
  return out;
}

Vec6 plus(const Vec6& a, const Vec6& b) {
  Vec6 out;
  for (int i = 1; i <= nstress; ++i) out(i) = a(i) + b(i);
  return out;
}

Vec6 minus(const Vec6& a, const Vec6& b) { return plus(a, scaled(b, -1.0)); }

bool finite(const Vec6& a) {
  for (int i = 1; i <= nstress; ++i)
    if (!std::isfinite(a(i))) return false;
  return true;
}

bool finite(const GenStress& S) { return finite(S.sig) && std::isfinite(S.p0) && std::isfinite(S.x); }

double kappa_star(const CasmParams& prm, double e) { return prm.kappa / (1.0 + e); }
double lambda_star(const CasmParams& prm, double e) { return prm.lambda / (1.0 + e); }

}  // namespace

Mat6 casm_elastic_matrix(const CasmParams& prm, const Vec6& sig, double e) {
  const double p = (sig(1) + sig(2) + sig(3)) / 3.0;
  const double k = std::max(p / kappa_star(prm, e), 0.01);
  const double g = 3.0 * k * (1.0 - 2.0 * prm.nu) / (2.0 * (1.0 + prm.nu));
  Mat6 d;
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j) d(i, j) = i == j ? k + 4.0 * g / 3.0 : k - 2.0 * g / 3.0;
  for (int i = nnormal + 1; i <= nstress; ++i) d(i, i) = g;
  return d;
}

ElasticPart casm_elastic(const CasmParams& prm, double e, const Vec6& de, const GenStress& start,
                         CasmCounts& counts) {
  ElasticPart out;
  out.cur = start;
  out.end = start;
  out.de_rem = de;
  out.de_sub = scaled(de, 0.5);
  long long planned = 2, done = 0;
  auto fail = [&](std::string_view text) {
    out.code = code::elastic;
    out.message = fio::list_record({text});
    return out;
  };
  while (done < planned) {
    // The matrix at the start of the sub-step serves every retry of it.
    const Mat6 d0 = casm_elastic_matrix(prm, out.cur.sig, e);
    int refinements = 1;
    for (;;) {
      const Vec6 dsig1 = times(d0, out.de_sub);
      const Vec6 sig_e = plus(out.cur.sig, dsig1);
      const Vec6 sig_m = plus(out.cur.sig, scaled(dsig1, 0.5));
      out.dsig_last = times(casm_elastic_matrix(prm, sig_m, e), out.de_sub);
      out.end = out.cur;
      out.end.sig = plus(out.cur.sig, out.dsig_last);
      const double ne = norm(sig_e), diff = norm(minus(out.end.sig, sig_e));
      double r = 0.0;
      if (ne > 0.0)
        r = diff / ne;
      else if (diff > 0.0)
        r = HUGE_VAL;
      if (!std::isfinite(diff)) return fail("does not converge elastic integration");
      if (r > elastic_error_tol) {
        // The remaining sub-steps become twice as many of half the size.
        out.de_sub = scaled(out.de_sub, 0.5);
        planned = 2 * planned - done;
        if (planned > elastic_substep_limit) return fail(" too much iterations in elastic");
        if (++refinements > elastic_refinement_limit)
          return fail("does not converge elastic integration");
        continue;
      }
      if (refinements >= elastic_refinement_limit)
        return fail("does not converge elastic integration");
      break;
    }
    const double f1 = casm_f1(prm, out.end);
    if (std::isnan(f1)) return fail("does not converge elastic integration");
    if (f1 >= prm.tol) {
      out.crossed = true;
      return out;
    }
    out.cur.sig = out.end.sig;
    out.de_rem = minus(out.de_rem, out.de_sub);
    ++done;
    ++counts.elastic_substeps;
  }
  return out;
}

Crossing casm_cross_f1(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f1_tr, CasmCounts& counts) {
  // Bisection on the fraction of the path: a_in is the last accepted fraction (inside or on
  // the surface), a_out the last rejected one (outside), starting from the end of the path.
  // Each candidate halves the bracket, so the search never restarts from the far end.
  Crossing out;
  const Vec6 dsig = minus(s_tr.sig, s0.sig);
  GenStress cand = s0;
  double a_in = 0.0, a_out = 1.0, a = 1.0, f = f1_tr;
  int rejections = 1;
  ++counts.crossing_evaluations;
  auto fail = [&] {
    out.code = code::cross_f1;
    out.alpha = 0.0;
    out.message = fio::list_record({"Cannot find crossing point with F1", rejections});
    return out;
  };
  if (std::isnan(f)) return fail();
  // The end of the path lies outside: the first candidate is the midpoint.
  for (;;) {
    if (f > 0.0) {
      a_out = a;
      if (++rejections >= crossing_limit) return fail();
    } else {
      a_in = a;
    }
    if (std::fabs(f) <= prm.tol) break;
    const double next = a_in + 0.5 * (a_out - a_in);
    // A bracket too narrow to split any further has no point within tol.
    if (next <= a_in || next >= a_out) return fail();
    a = next;
    cand.sig = plus(s0.sig, scaled(dsig, a));
    f = casm_f1(prm, cand);
    ++counts.crossing_evaluations;
    if (std::isnan(f)) return fail();
  }
  out.alpha = a;
  out.sig = cand.sig;
  return out;
}

bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep) {
  const CasmGradients gr = casm_gradients(prm, S);
  // Hardening modulus: p0 grows with the plastic volumetric strain g1 + g2 + g3.
  const double a_mod = -gr.a_p0 * dm.h_p0 * gr.g_p0;
  const Vec6 dea = times(dm.de, gr.a), deg = times(dm.de, gr.g);
  const double den = dot(gr.a, deg) + a_mod;
  if (!std::isfinite(den) || den == 0.0) return false;
  const double load = dot(dea, de);
  const double lam = load / den;
  const double dlam = std::isnan(lam) ? 0.0 : std::max(lam, 0.0);
  // De de - (De g)(De a . de)/den: the stress increment carries the multiplier unclamped.
  dS.sig = minus(times(dm.de, de), scaled(deg, lam));
  dS.p0 = dm.h_p0 * gr.g_p0 * lam;
  dS.x = 0.0;
  dep = scaled(gr.g, dlam);
  return std::isfinite(lam) && finite(dS) && finite(dep);
}

SubstepController::Verdict SubstepController::judge(double r) {
  r = std::max(r, error_floor);
  const double q = 0.9 * std::sqrt(plastic_error_tol / r);
  if (attempts_ >= 2) slowed_ = true;
  if (++attempts_ >= attempt_limit) return Verdict::failed;
  const double remaining = 1.0 - t_;
  if (r < plastic_error_tol) {
    const double taken = dt_;
    // A step shortened to the end of the part ends it exactly.
    t_ = taken >= remaining ? 1.0 : t_ + taken;
    const double f = slowed_ ? std::min(q, 1.0) : std::min(q, 1.1);
    dt_ = std::max(f * taken, smallest_step);
    if (t_ + dt_ >= 1.0) dt_ = 1.0 - t_;
    attempts_ = 0;
    slowed_ = false;
    return Verdict::accepted;
  }
  // A repeated step is never longer than what is left of the part.
  dt_ = std::min(std::max(std::max(q, 0.1) * dt_, smallest_step), remaining);
  return Verdict::rejected;
}

Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 CasmCounts& counts) {
  Drift out;
  out.S = S;
  out.m1 = m1;
  if (!(m1 > prm.tol) && !std::isnan(m1)) return out;
  auto fail = [&] {
    out.code = code::drift;
    out.message = fio::list_record(
        {"Does not convergence with drift                  correction", out.m1, 0.0, prm.tol});
    return out;
  };
  for (int k = 1; k < drift_limit; ++k) {
    // One consistent correction: the stresses move along the elastic image of the flow
    // direction, p0 with them, by the multiplier that zeroes F1 to first order.
    const double f = casm_f1(prm, out.S);
    const CasmGradients gr = casm_gradients(prm, out.S);
    const Vec6 deg = times(dm.de, gr.g);
    const double a_mod = -gr.a_p0 * dm.h_p0 * gr.g_p0;
    const double den = dot(gr.a, deg) + a_mod;
    const double dl = f / den;
    out.S.sig = minus(out.S.sig, scaled(deg, dl));
    out.S.p0 += dl * dm.h_p0 * gr.d.gp;
    ++counts.drift_corrections;
    out.m1 = std::fabs(casm_f1(prm, out.S));
    if (!std::isfinite(den) || den == 0.0 || !std::isfinite(dl) || !finite(out.S) ||
        std::isnan(out.m1))
      return fail();
    if (out.m1 <= prm.tol) return out;
  }
  return fail();
}

PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, CasmCounts& counts) {
  PlasticPart out;
  out.S = start;
  SubstepController ctl;
  while (!ctl.done()) {
    const Vec6 de_k = scaled(de, ctl.step());
    // Modified Euler: the mean of the increments at the start and at the end of the first,
    // their half difference the local error.
    GenStress ds1, ds2;
    Vec6 dep1, dep2;
    bool ok = casm_plastic_increment(prm, dm, out.S, de_k, ds1, dep1);
    GenStress s1 = out.S;
    s1.sig = plus(out.S.sig, ds1.sig);
    s1.p0 = out.S.p0 + ds1.p0;
    ok = ok && casm_plastic_increment(prm, dm, s1, de_k, ds2, dep2);
    GenStress s_new = out.S;
    s_new.sig = plus(out.S.sig, scaled(plus(ds1.sig, ds2.sig), 0.5));
    s_new.p0 = out.S.p0 + 0.5 * (ds1.p0 + ds2.p0);
    const Vec6 err = scaled(minus(ds2.sig, ds1.sig), 0.5);
    const double err_p0 = 0.5 * (ds2.p0 - ds1.p0);
    const double r = std::max(norm(err) / norm(s_new.sig), std::fabs(err_p0) / s_new.p0);
    if (!ok || !std::isfinite(r) || !finite(s_new)) {
      out.code = code::substepping;
      out.message = fio::list_record({attempt_limit, ctl.attempts() + 1, r, "Does not converge with R"});
      return out;
    }
    switch (ctl.judge(r)) {
      case SubstepController::Verdict::failed:
        out.code = code::substepping;
        out.message = fio::list_record({attempt_limit, attempt_limit, r, "Does not converge with R"});
        return out;
      case SubstepController::Verdict::rejected:
        ++counts.rejected_attempts;
        continue;
      case SubstepController::Verdict::accepted:
        break;
    }
    ++counts.plastic_substeps;
    const double m1 = std::fabs(casm_f1(prm, s_new));
    if (m1 < prm.tol) {
      out.S = s_new;
    } else {
      const Drift dr = casm_drift(prm, dm, s_new, m1, counts);
      if (dr.code != code::ok) {
        out.code = dr.code;
        out.message = dr.message;
        return out;
      }
      out.S = dr.S;
    }
    counts.largest_drift = std::max(counts.largest_drift, std::fabs(casm_f1(prm, out.S)));
  }
  return out;
}

CasmStep casm_driver(const CasmParams& prm, const CasmLoad& load, const double* state_start) {
  CasmStep out;
  out.sig = load.sig;
  // The variant switch of the driver: only the saturated variant passes the material check.
  if (prm.variant != Variant::saturated) {
    out.code = code::elastic;
    out.message = fio::list_record({"CASM variant not available", static_cast<int>(prm.variant)});
    return out;
  }
  const double e = state_start[state1::e - 1];
  const double kap = kappa_star(prm, e), lam = lambda_star(prm, e);
  GenStress s0;
  s0.sig = load.sig;
  s0.p0 = state_start[state1::p0 - 1];
  Mat6 d = casm_elastic_matrix(prm, s0.sig, e);
  int flag1 = 0, flag2 = 0;
  GenStress result = s0;
  double f1_end = 0.0;

  // Loading test with one hundredth of the increment.
  GenStress s_t = s0;
  s_t.sig = plus(s0.sig, times(d, scaled(load.de, 0.01)));
  const double f1_test = casm_f1(prm, s_t);

  Vec6 de_rem = load.de, de_last = load.de, dsig = times(d, load.de);
  bool plastic = true;
  if (!(f1_test >= prm.tol)) {
    const ElasticPart el = casm_elastic(prm, e, load.de, s0, out.counts);
    if (el.code != code::ok) {
      out.code = el.code;
      out.message = el.message;
      return out;
    }
    if (!el.crossed) {
      plastic = false;
      result = el.end;
      f1_end = casm_f1(prm, result);
    } else {
      // Plasticity starts within the last sub-step.
      s0 = el.cur;
      dsig = el.dsig_last;
      de_rem = el.de_rem;
      de_last = el.de_sub;
      d = casm_elastic_matrix(prm, s0.sig, e);
    }
  }
  if (plastic) {
    s_t = s0;
    s_t.sig = plus(s0.sig, dsig);
    // The plastic part keeps the elastic block and the hardening modulus of its start over
    // the whole increment: the hardening is linear within one global step.
    PlasticMatrix dm;
    dm.de = d;
    dm.h_p0 = s0.p0 / (lam - kap);
    const double f1_0 = casm_f1(prm, s0), f1_t = casm_f1(prm, s_t);
    GenStress s_c = s0;
    Vec6 de_p = de_rem;
    if (f1_0 < -prm.tol && f1_t > prm.tol) {
      const Crossing cr = casm_cross_f1(prm, s0, s_t, f1_t, out.counts);
      if (cr.code != code::ok) {
        out.code = cr.code;
        out.message = cr.message;
        return out;
      }
      s_c.sig = plus(s0.sig, scaled(dsig, cr.alpha));
      de_p = minus(de_rem, scaled(de_last, cr.alpha));
    }
    flag1 = 1;
    const PlasticPart pl = casm_plastic(prm, dm, s_c, de_p, out.counts);
    if (pl.code != code::ok) {
      out.code = pl.code;
      out.message = pl.message;
      return out;
    }
    result = pl.S;
    f1_end = casm_f1(prm, result);
  }
  if (!finite(result)) {
    out.code = plastic ? code::substepping : code::elastic;
    out.message = fio::list_record({"CASM stress not finite"});
    return out;
  }
  out.sig = result.sig;
  out.state[state1::p0 - 1] = result.p0;
  out.state[state1::f1 - 1] = f1_end;
  out.state[state1::e - 1] = load.porosity / (1.0 - load.porosity);
  out.state[state1::f1_flag - 1] = flag1;
  out.state[state1::f2_flag - 1] = flag2;
  return out;
}

CasmStep upd_stress_casm(const CasmParams& prm, const CasmLoad& load, FView<double, 1> hv,
                         Vec6& sig_end) {
  const int npairs = static_cast<int>(hv.extent(1)) / 2;
  const int nstate = state_count(prm.variant);
  std::array<double, 9> start{};
  for (int i = 1; i <= std::min(npairs, nstate); ++i) start[i - 1] = hv(2 * i - 1);
  CasmStep step = casm_driver(prm, load, start.data());
  if (step.code != code::ok) return step;
  sig_end = step.sig;
  for (int i = 1; i <= npairs; ++i) hv(2 * i) = i <= nstate ? step.state[i - 1] : hv(2 * i - 1);
  return step;
}

Mat6 tangent_casm(const CasmParams& prm, const Vec6& sig, FView<const double, 1> hv) {
  return casm_elastic_matrix(prm, sig, hv(2 * state1::e));
}

std::string casm_initial_state(const CasmParams& prm, const Vec6& sig, double porosity, int imat,
                               FView<double, 1> hv) {
  double p0 = hv(2 * state1::p0 - 1) > 0.0 ? hv(2 * state1::p0 - 1) : prm.p0;
  if (p0 == 0.0) {
    // The preconsolidation pressure that puts the initial stress on F1.
    const CasmInvariants inv = casm_invariants(sig);
    const double mt = critical_ratio(prm, inv.theta);
    p0 = inv.p * std::pow(prm.r, std::pow(1.7320508075688772 * inv.j / (mt * inv.p), prm.n));
  }
  if (!(p0 > 0.0) || !std::isfinite(p0)) {
    std::ostringstream text;
    text << " Material " << imat << ", law ICL 90: the initial preconsolidation pressure p0 = ";
    if (std::isnan(p0))
      text << "nan";
    else
      text << p0;
    text << " must be positive";
    return text.str();
  }
  const double e0 = prm.e0 > 0.0 ? prm.e0 : porosity / (1.0 - porosity);
  hv(2 * state1::p0) = p0;
  hv(2 * state1::e) = e0;
  for (int i = 1; i <= static_cast<int>(hv.extent(1)) / 2; ++i) hv(2 * i - 1) = hv(2 * i);
  return {};
}

}  // namespace porvane::mechanics::casm
