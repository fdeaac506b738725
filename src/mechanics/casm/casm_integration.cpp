#include "mechanics/casm/casm_integration.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "base/fortran_format.hpp"

namespace porvane::mechanics::casm {

namespace {

using mech::dot;
using mech::finite;
using mech::nnormal;
using mech::norm;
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

bool finite(const GenStress& S) { return finite(S.sig) && std::isfinite(S.p0) && std::isfinite(S.x); }

double kappa_star(const CasmParams& prm, double e) { return prm.kappa / (1.0 + e); }
double lambda_star(const CasmParams& prm, double e) { return prm.lambda / (1.0 + e); }

constexpr int cross_f2_limit = 300;

bool two_surface(const CasmParams& prm) { return prm.variant == Variant::two_surface; }

// F2 where the variant has it, else 0.
double f2_of(const CasmParams& prm, const GenStress& S) { return two_surface(prm) ? casm_f2(prm, S) : 0.0; }

// Volumetric and deviatoric measures of a plastic strain increment (engineering shears).
void strain_invariants(const Vec6& e, double& ev, double& ed) {
  ev = e(1) + e(2) + e(3);
  const double a = e(1) - e(2), b = e(2) - e(3), c = e(3) - e(1);
  ed = std::sqrt(2.0 / 3.0 * (a * a + b * b + c * c) + e(4) * e(4) + e(5) * e(5) + e(6) * e(6));
}

// Increment of the bond degradation measure for the plastic strain dep.
double bond_growth(const CasmParams& prm, const Vec6& dep) {
  double ev = 0.0, ed = 0.0;
  strain_invariants(dep, ev, ed);
  return prm.w_vol * std::fabs(ev) + prm.w_dev * ed;
}

// Hardening modulus A of F1 (variants 1 to 3) and the change of p0 (p0*) per unit multiplier.
// The bonded variant adds the loss of bonding with x, X = w_vol |Gp| + w_dev |GJ| per unit
// multiplier, through the apparent preconsolidation and the tensile strength.
void f1_hardening(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                  const CasmGradients& gr, double& a_mod, double& dh) {
  if (prm.variant == Variant::bonded) {
    const double h = gr.d.gp + prm.w_hard * gr.d.gj;
    const double x = prm.w_vol * std::fabs(gr.d.gp) + prm.w_dev * std::fabs(gr.d.gj);
    a_mod = -(gr.a_p0 * dm.h_p0 * h + (gr.d.fp0 + gr.fpt * prm.kt) * S.p0 * gr.bx * x);
    dh = dm.h_p0 * h;
    return;
  }
  a_mod = -gr.a_p0 * dm.h_p0 * gr.g_p0;
  dh = dm.h_p0 * gr.d.gp;
}

// The suction share of a plastic increment of the unsaturated variant at S, per unit change
// of suction at fixed strain: the multiplier lam = (a . v_s + Fs)/den and the stress change
// v_s - (De g) lam, the elastic suction column v_s less what the plastic flow takes back.
// It keeps the state on F1 to first order (a . dsig + a_p0 dp0 + Fs ds = 0 with dp0 of lam);
// the plastic increments and the suction column of the element matrix both take it.
struct SuctionShare {
  double lam = 0.0;
  Vec6 dsig;
};
SuctionShare suction_share(const CasmParams& prm, const GenStress& S, const CasmVars& v,
                           const CasmGradients& gr, const Vec6& deg, double den) {
  SuctionShare out;
  const Vec6 vs = casm_suction_strain(prm, S.sig, v.e, v.s);
  out.lam = (dot(gr.a, vs) + gr.fs) / den;
  out.dsig = minus(vs, scaled(deg, out.lam));
  return out;
}

}  // namespace

Vec6 casm_suction_strain(const CasmParams& prm, const Vec6& sig, double e, double s) {
  Vec6 v;
  const double ks_star = prm.kappa_s / (1.0 + e);
  if (ks_star == 0.0) return v;
  const double p = (sig(1) + sig(2) + sig(3)) / 3.0;
  const double k = std::max(p / kappa_star(prm, e), 0.1);
  const double k_s = (s + 0.1) / ks_star;
  for (int i = 1; i <= nnormal; ++i) v(i) = -k / k_s;
  return v;
}

Mat6 casm_elastic_matrix(const CasmParams& prm, const Vec6& sig, double e) {
  const double p = (sig(1) + sig(2) + sig(3)) / 3.0;
  const double k = std::max(p / kappa_star(prm, e), 0.01);
  const double g = 3.0 * k * (1.0 - 2.0 * prm.nu) / (2.0 * (1.0 + prm.nu));
  return mech::isotropic_stiffness_kg(k, g);
}

ElasticPart casm_elastic(const CasmParams& prm, double e, const Vec6& de, const GenStress& start,
                         CasmCounts& counts, const CasmVars& v0, double ds) {
  ElasticPart out;
  const bool unsat = prm.variant == Variant::unsaturated;
  out.cur = start;
  out.end = start;
  out.de_rem = de;
  out.de_sub = scaled(de, 0.5);
  out.s_cur = unsat ? v0.s : 0.0;
  out.s_end = out.s_cur;
  double ds_sub = unsat ? ds / 2.0 : 0.0;
  CasmVars v = v0;
  v.e = e;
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
      Vec6 dsig1 = times(d0, out.de_sub);
      if (unsat) dsig1 = plus(dsig1, scaled(casm_suction_strain(prm, out.cur.sig, e, out.s_cur), ds_sub));
      const Vec6 sig_e = plus(out.cur.sig, dsig1);
      const Vec6 sig_m = plus(out.cur.sig, scaled(dsig1, 0.5));
      out.dsig_last = times(casm_elastic_matrix(prm, sig_m, e), out.de_sub);
      if (unsat) {
        out.s_end = out.s_cur + ds_sub;
        out.dsig_last = plus(out.dsig_last,
                             scaled(casm_suction_strain(prm, sig_m, e, out.s_cur + ds_sub / 2.0), ds_sub));
      }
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
        ds_sub /= 2.0;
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
    v.s = out.s_end;
    const double f1 = casm_f1(prm, out.end, v), f2 = f2_of(prm, out.end);
    if (std::isnan(f1) || std::isnan(f2)) return fail("does not converge elastic integration");
    if (f1 >= prm.tol || f2 >= prm.tol) {
      out.crossed = true;
      return out;
    }
    out.cur.sig = out.end.sig;
    out.de_rem = minus(out.de_rem, out.de_sub);
    out.s_cur = out.s_end;
    ++done;
    ++counts.elastic_substeps;
  }
  return out;
}

namespace {

// Bisection on the fraction of the path for the yield function f(a) (a in [0, 1]): a_in is the
// last accepted fraction (inside or on the surface), a_out the last rejected one (outside),
// starting from the end of the path.  Each candidate halves the bracket, so the search never
// restarts from the far end.  A candidate is rejected when f > reject; the search stops when
// |f| <= tol and fails when the rejections reach limit.
template <class F>
int bisect_path(F&& f, double f_end, double reject, double tol, int limit, double& a_found,
                int& rejections, CasmCounts& counts) {
  double a_in = 0.0, a_out = 1.0, a = 1.0, fa = f_end;
  rejections = 1;
  ++counts.crossing_evaluations;
  if (std::isnan(fa)) return 1;
  for (;;) {
    if (fa > reject) {
      a_out = a;
      if (++rejections >= limit) return 1;
    } else {
      a_in = a;
    }
    if (std::fabs(fa) <= tol) break;
    const double next = a_in + 0.5 * (a_out - a_in);
    // A bracket too narrow to split any further has no point within tol.
    if (next <= a_in || next >= a_out) return 1;
    a = next;
    fa = f(a);
    ++counts.crossing_evaluations;
    if (std::isnan(fa)) return 1;
  }
  a_found = a;
  return 0;
}

}  // namespace

Crossing casm_cross_f1(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f1_tr, CasmCounts& counts, const CasmVars& v0, double s1) {
  Crossing out;
  const bool unsat = prm.variant == Variant::unsaturated;
  const Vec6 dsig = minus(s_tr.sig, s0.sig);
  GenStress cand = s0;
  CasmVars v = v0;
  // The suction moves with the stress along the path.
  auto suction = [&](double a) { return unsat ? v0.s + a * (s1 - v0.s) : 0.0; };
  auto f = [&](double a) {
    cand.sig = plus(s0.sig, scaled(dsig, a));
    v.s = suction(a);
    return casm_f1(prm, cand, v);
  };
  double a = 0.0;
  int rejections = 0;
  if (bisect_path(f, f1_tr, 0.0, prm.tol, crossing_limit, a, rejections, counts) != 0) {
    out.code = code::cross_f1;
    out.alpha = 0.0;
    out.message = fio::list_record({"Cannot find crossing point with F1", rejections});
    return out;
  }
  out.alpha = a;
  out.sig = plus(s0.sig, scaled(dsig, a));
  out.s = suction(a);
  return out;
}

namespace {

// The crossing of the second surface, evaluated by f2 (the live or the older form), on the
// straight path from s0 to s_tr with the hardening values of s0: a candidate is rejected when
// F2 > reject, and the search fails (code 103) when the rejections reach limit; the older form
// writes their count after the message.
template <class F2>
Crossing cross_f2_on_path(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                          double f2_tr, CasmCounts& counts, F2&& f2, double reject, int limit,
                          bool count_in_message) {
  Crossing out;
  const Vec6 dsig = minus(s_tr.sig, s0.sig);
  GenStress cand = s0;
  auto f = [&](double a) {
    cand.sig = plus(s0.sig, scaled(dsig, a));
    return f2(prm, cand);
  };
  double a = 0.0;
  int rejections = 0;
  if (bisect_path(f, f2_tr, reject, prm.tol, limit, a, rejections, counts) != 0) {
    out.code = code::cross_f2;
    out.alpha = 0.0;
    out.message = count_in_message
                      ? fio::list_record({"Cannot find crossing point with F2", rejections})
                      : fio::list_record({"Cannot find crossing point with F2"});
    return out;
  }
  out.alpha = a;
  out.sig = plus(s0.sig, scaled(dsig, a));
  return out;
}

}  // namespace

Crossing casm_cross_f2(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                       double f2_tr, CasmCounts& counts) {
  return cross_f2_on_path(prm, s0, s_tr, f2_tr, counts, casm_f2, prm.tol, cross_f2_limit, false);
}

Crossing casm_cross_f2_inline(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                              double f2_tr, CasmCounts& counts) {
  return cross_f2_on_path(prm, s0, s_tr, f2_tr, counts, casm_f2_old, 0.0, crossing_limit, true);
}

SurfaceCrossing casm_crossing(const CasmParams& prm, const GenStress& s0, const GenStress& s_tr,
                              CasmCounts& counts, const CasmVars& v0, double s1) {
  SurfaceCrossing out;
  CasmVars v_end = v0;
  v_end.s = s1;
  const double f1_tr = casm_f1(prm, s_tr, v_end);
  auto take = [&](const Crossing& c) {
    out.code = c.code;
    out.message = c.message;
    return c.code == code::ok;
  };
  if (!two_surface(prm)) {
    const Crossing c = casm_cross_f1(prm, s0, s_tr, f1_tr, counts, v0, s1);
    if (!take(c)) return out;
    out.alpha1 = c.alpha;
    out.sig1 = c.sig;
    out.s = c.s;
    out.flags = {1, 0};
    return out;
  }
  const double f2_tr = casm_f2(prm, s_tr);
  const bool a = f1_tr >= prm.tol, b = f2_tr >= prm.tol;
  if (a && !b) {
    const Crossing c = casm_cross_f1(prm, s0, s_tr, f1_tr, counts);
    if (!take(c)) return out;
    out.alpha1 = c.alpha;
    out.sig1 = c.sig;
    out.flags = {1, 0};
    return out;
  }
  if (b && !a) {
    const Crossing c = casm_cross_f2(prm, s0, s_tr, f2_tr, counts);
    if (!take(c)) return out;
    out.alpha2 = c.alpha;
    out.sig2 = c.sig;
    out.flags = {0, 1};
    return out;
  }
  const Crossing c1 = casm_cross_f1(prm, s0, s_tr, f1_tr, counts);
  if (!take(c1)) return out;
  out.alpha1 = c1.alpha;
  out.sig1 = c1.sig;
  const Crossing c2 = casm_cross_f2(prm, s0, s_tr, f2_tr, counts);
  if (!take(c2)) return out;
  out.alpha2 = c2.alpha;
  out.sig2 = c2.sig;
  const double d1 = norm(minus(c1.sig, s0.sig)), d2 = norm(minus(c2.sig, s0.sig));
  if (std::fabs(d1 - d2) <= prm.tol) {
    out.flags = {1, 1};
  } else if (d2 > d1) {
    out.alpha2 = 0.0;
    out.flags = {1, 0};
  } else {
    out.alpha1 = 0.0;
    out.flags = {0, 1};
  }
  if (d2 == 0.0) out.flags.f2 = 1;
  if (d1 == 0.0) out.flags.f1 = 1;
  return out;
}

CornerStep casm_corner_step(const CasmParams& prm, Flags& flags, const PlasticMatrix& dm,
                            const Vec6& de, const GenStress& S, const CasmVars& v) {
  CornerStep out;
  // One surface alone: rank-one plastic matrix (De g)(De a)^T / (a . De g + H).
  auto single = [&](const Vec6& a, const Vec6& g, double h, double& lam) {
    const Vec6 dea = times(dm.de, a), deg = times(dm.de, g);
    const double den = dot(a, deg) + h;
    lam = std::max(dot(dea, de) / den, 0.0);
    for (int i = 1; i <= nstress; ++i)
      for (int j = 1; j <= nstress; ++j) out.dp(i, j) = deg(i) * dea(j) / den;
  };
  for (;;) {
    if (flags.f1 == 1 && flags.f2 == 0) {
      const CasmGradients gr = casm_gradients(prm, S, v, flags);
      single(gr.a, gr.g, -gr.d.gp * gr.a_p0 * dm.h_p0, out.lam1);
      out.lam2 = 0.0;
      return out;
    }
    if (flags.f1 == 0 && flags.f2 == 1) {
      const CasmGradients gr = casm_gradients(prm, S, v, flags);
      single(gr.a, gr.g, -gr.d.gj * gr.a_x * dm.h_x, out.lam2);
      out.lam1 = 0.0;
      return out;
    }
    if (flags.f1 == 0 && flags.f2 == 0) {
      // Both corner multipliers negative: no surface stays active.
      out = CornerStep{};
      return out;
    }
    flags = {1, 1};
    const CasmGradients gr = casm_gradients(prm, S, v, flags);
    const Vec6 deg1 = times(dm.de, gr.g), deg2 = times(dm.de, gr.g2);
    const double h1 = -gr.d.gp * gr.a_p0 * dm.h_p0, h2 = -gr.d2.gj * gr.a2_x * dm.h_x;
    const double a11 = dot(gr.a, deg1) + h1, a12 = dot(gr.a, deg2);
    const double a21 = dot(gr.a2, deg1), a22 = dot(gr.a2, deg2) + h2;
    const double b1 = dot(times(dm.de, gr.a), de), b2 = dot(times(dm.de, gr.a2), de);
    const double det = a11 * a22 - a12 * a21;
    double lam2 = (a11 * b2 - a21 * b1) / det;
    const double lam1 = (a22 * b1 - a12 * b2) / det;
    if (lam2 < 0.0) {
      flags.f2 = 0;
      lam2 = 0.0;
    }
    if (lam1 < 0.0) {
      flags.f1 = 0;
      out.lam1 = 0.0;
      out.lam2 = std::max(lam2, 0.0);
      continue;
    }
    out.lam1 = std::max(lam1, 0.0);
    out.lam2 = std::max(lam2, 0.0);
    if (flags.f1 != 1 || flags.f2 != 1) continue;
    // Koiter's rule: Dp = De [g1 g2] A^-1 [a1 a2]^T De.
    Mat6 k;
    for (int i = 1; i <= nstress; ++i)
      for (int j = 1; j <= nstress; ++j)
        k(i, j) = (gr.g(i) * (a22 * gr.a(j) - a12 * gr.a2(j)) + gr.g2(i) * (a11 * gr.a2(j) - a21 * gr.a(j))) / det;
    Mat6 kd;
    for (int i = 1; i <= nstress; ++i)
      for (int j = 1; j <= nstress; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= nstress; ++l) sum += k(i, l) * dm.de(l, j);
        kd(i, j) = sum;
      }
    for (int i = 1; i <= nstress; ++i)
      for (int j = 1; j <= nstress; ++j) {
        double sum = 0.0;
        for (int l = 1; l <= nstress; ++l) sum += dm.de(i, l) * kd(l, j);
        out.dp(i, j) = sum;
      }
    return out;
  }
}

bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep, PlasticPoint& pt) {
  dS = GenStress{};
  pt.dx = 0.0;
  if (two_surface(prm)) {
    const CornerStep c = casm_corner_step(prm, pt.flags, dm, de, S, pt.v);
    if (pt.flags.f1 != 1 && pt.flags.f2 != 1) return false;
    dS.sig = minus(times(dm.de, de), times(c.dp, de));
    const CasmGradients gr = casm_gradients(prm, S, pt.v, pt.flags);
    if (pt.flags.f1 == 1 && pt.flags.f2 == 0) {
      dep = scaled(gr.g, c.lam1);
      dS.p0 = dm.h_p0 * (dep(1) + dep(2) + dep(3));
    } else if (pt.flags.f1 == 0) {
      dep = scaled(gr.g, c.lam2);
      dS.x = c.lam2 * gr.d.gj * dm.h_x;
    } else {
      dep = plus(scaled(gr.g, c.lam1), scaled(gr.g2, c.lam2));
      dS.p0 = c.lam1 * gr.d.gp * dm.h_p0;
      dS.x = c.lam2 * gr.d2.gj * dm.h_x;
    }
    return finite(dS) && finite(dep);
  }
  const CasmGradients gr = casm_gradients(prm, S, pt.v, pt.flags);
  double a_mod = 0.0, dh = 0.0;
  f1_hardening(prm, dm, S, gr, a_mod, dh);
  const Vec6 dea = times(dm.de, gr.a), deg = times(dm.de, gr.g);
  const double den = dot(gr.a, deg) + a_mod;
  if (!std::isfinite(den) || den == 0.0) return false;
  const double load = dot(dea, de);
  const bool unsat = prm.variant == Variant::unsaturated;
  double lam = load / den;
  // De de - (De g)(De a . de)/den: the stress increment carries the multiplier unclamped.
  dS.sig = minus(times(dm.de, de), scaled(deg, lam));
  if (unsat) {
    // The suction change: its elastic stress change v_s ds and its share of the multiplier.
    const SuctionShare sh = suction_share(prm, S, pt.v, gr, deg, den);
    lam += sh.lam * pt.ds;
    dS.sig = plus(dS.sig, scaled(sh.dsig, pt.ds));
  }
  const double dlam = std::isnan(lam) ? 0.0 : std::max(lam, 0.0);
  dep = scaled(gr.g, dlam);
  switch (prm.variant) {
    case Variant::unsaturated: dS.p0 = dm.h_p0 * gr.g_p0 * lam; break;
    case Variant::bonded:
      // The bonded hardening takes the clamped multiplier.
      dS.p0 = dh * dlam;
      pt.dx = bond_growth(prm, dep);
      break;
    default: dS.p0 = dm.h_p0 * gr.g_p0 * load / den; break;
  }
  return std::isfinite(lam) && finite(dS) && finite(dep) && std::isfinite(pt.dx);
}

bool casm_plastic_increment(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S,
                            const Vec6& de, GenStress& dS, Vec6& dep) {
  PlasticPoint pt;
  return casm_plastic_increment(prm, dm, S, de, dS, dep, pt);
}

SubstepController::Verdict SubstepController::judge(double r) {
  r = std::max(r, error_floor);
  const double q = 0.9 * std::sqrt(plastic_error_tol / r);
  if (attempts_ >= 2) slowed_ = true;
  if (++attempts_ >= attempt_limit) return Verdict::failed;
  const double remaining = 1.0 - t_;
  if (r < plastic_error_tol) {
    const double taken = dt_;
    t_before_ = t_;
    dt_taken_ = taken;
    attempts_before_ = attempts_;
    slowed_before_ = slowed_;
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

void SubstepController::discard(double floor) {
  t_ = t_before_;
  attempts_ = attempts_before_;
  slowed_ = slowed_before_;
  dt_ = std::max(dt_taken_ / 2.0, floor);
  if (t_ + dt_ >= 1.0) dt_ = 1.0 - t_;
}

namespace {

// Yield values of the active surfaces at S (0 for an inactive one).
void active_yield(const CasmParams& prm, const GenStress& S, const CasmVars& v, Flags flags,
                  double& m1, double& m2) {
  m1 = flags.f1 == 1 ? std::fabs(casm_f1(prm, S, v)) : 0.0;
  m2 = two_surface(prm) && flags.f2 == 1 ? std::fabs(casm_f2(prm, S)) : 0.0;
}

// One consistent correction of S: the stresses move along the elastic image of the flow
// direction of each active surface, the hardening variables with them, by the multipliers
// that zero the active yield values to first order.
bool drift_step(const CasmParams& prm, const PlasticMatrix& dm, GenStress& S, const CasmVars& v,
                Flags flags, Vec6& dep) {
  const bool f1_alone = !two_surface(prm) || (flags.f1 == 1 && flags.f2 != 1);
  const bool f2_alone = two_surface(prm) && flags.f1 != 1 && flags.f2 == 1;
  if (f1_alone || f2_alone) {
    const CasmGradients gr = casm_gradients(prm, S, v, f1_alone ? Flags{1, 0} : Flags{0, 1});
    const double f = f1_alone ? casm_f1(prm, S, v) : casm_f2(prm, S);
    const Vec6 deg = times(dm.de, gr.g);
    double a_mod = 0.0, dh = 0.0;
    if (f1_alone) {
      f1_hardening(prm, dm, S, gr, a_mod, dh);
    } else {
      a_mod = -gr.a_x * dm.h_x * gr.d.gj;
      dh = dm.h_x * gr.d.gj;
    }
    const double den = dot(gr.a, deg) + a_mod;
    const double dl = f / den;
    S.sig = minus(S.sig, scaled(deg, dl));
    if (f1_alone)
      S.p0 += dl * dh;
    else
      S.x += dl * dh;
    dep = scaled(gr.g, dl);
    return std::isfinite(den) && den != 0.0 && std::isfinite(dl);
  }
  const CasmGradients gr = casm_gradients(prm, S, v, Flags{1, 1});
  const double f1 = casm_f1(prm, S, v), f2 = casm_f2(prm, S);
  const Vec6 deg1 = times(dm.de, gr.g), deg2 = times(dm.de, gr.g2);
  const double m11 = dot(gr.a, deg1) - gr.a_p0 * dm.h_p0 * gr.d.gp, m12 = dot(gr.a, deg2);
  const double m21 = dot(gr.a2, deg1), m22 = dot(gr.a2, deg2) - gr.a2_x * dm.h_x * gr.d2.gj;
  const double det = m11 * m22 - m12 * m21;
  const double dl1 = (m22 * f1 - m12 * f2) / det, dl2 = (m11 * f2 - m21 * f1) / det;
  S.sig = minus(S.sig, plus(scaled(deg1, dl1), scaled(deg2, dl2)));
  S.p0 += dl1 * dm.h_p0 * gr.d.gp;
  S.x += dl2 * dm.h_x * gr.d2.gj;
  dep = plus(scaled(gr.g, dl1), scaled(gr.g2, dl2));
  return std::isfinite(det) && det != 0.0 && std::isfinite(dl1) && std::isfinite(dl2);
}

}  // namespace

Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 double m2, const CasmVars& v, Flags flags, CasmCounts& counts) {
  Drift out;
  out.S = S;
  out.m1 = m1;
  out.m2 = m2;
  const bool bonded = prm.variant == Variant::bonded;
  CasmVars cur = v;
  out.x = bonded ? v.x : 0.0;
  out.b = bonded ? v.b : 0.0;
  if (!(m1 > prm.tol) && !(m2 > prm.tol) && !std::isnan(m1) && !std::isnan(m2)) return out;
  auto fail = [&] {
    out.code = code::drift;
    out.message = fio::list_record(
        {"Does not convergence with drift                  correction", out.m1, out.m2, prm.tol});
    return out;
  };
  for (int k = 1; k < drift_limit; ++k) {
    Vec6 dep;
    const bool ok = drift_step(prm, dm, out.S, cur, flags, dep);
    out.dep = dep;
    ++counts.drift_corrections;
    if (bonded) {
      cur.x += bond_growth(prm, dep);
      cur.b = casm_bonding(prm, cur.x);
      out.x = cur.x;
      out.b = cur.b;
    }
    double a = 0.0, b = 0.0;
    active_yield(prm, out.S, cur, two_surface(prm) ? flags : Flags{1, 0}, a, b);
    out.m1 = a;
    out.m2 = b;
    if (!ok || !finite(out.S) || std::isnan(out.m1) || std::isnan(out.m2)) return fail();
    if (out.m1 <= prm.tol && out.m2 <= prm.tol) return out;
  }
  return fail();
}

Drift casm_drift(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& S, double m1,
                 CasmCounts& counts) {
  return casm_drift(prm, dm, S, m1, 0.0, CasmVars{}, Flags{1, 0}, counts);
}

PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, const CasmVars& v0, double s_end, Flags& flags,
                         CasmCounts& counts) {
  PlasticPart out;
  out.S = start;
  const bool unsat = prm.variant == Variant::unsaturated, bonded = prm.variant == Variant::bonded;
  CasmVars v = v0;
  if (!unsat) v.s = 0.0;
  if (!bonded) v.x = v.b = 0.0;
  const double ds = unsat ? s_end - v0.s : 0.0;
  SubstepController ctl;
  auto fail = [&](int count, double r) {
    out.code = code::substepping;
    out.message = fio::list_record({attempt_limit, count, r, "Does not converge with R"});
    return out;
  };
  while (!ctl.done()) {
    const double dt = ctl.step();
    const Vec6 de_k = scaled(de, dt);
    // Modified Euler: the mean of the increments at the start and at the end of the first,
    // their half difference the local error; both with the suction, x and b of the start.
    PlasticPoint pt;
    pt.v = v;
    pt.ds = dt * ds;
    pt.flags = flags;
    GenStress ds1, ds2;
    Vec6 dep1, dep2;
    bool ok = casm_plastic_increment(prm, dm, out.S, de_k, ds1, dep1, pt);
    GenStress s1 = out.S;
    s1.sig = plus(out.S.sig, ds1.sig);
    s1.p0 = out.S.p0 + ds1.p0;
    s1.x = out.S.x + ds1.x;
    ok = ok && casm_plastic_increment(prm, dm, s1, de_k, ds2, dep2, pt);
    // The corner may have dropped a surface, also in an attempt that is rejected.
    flags = pt.flags;
    GenStress s_new = out.S;
    s_new.sig = plus(out.S.sig, scaled(plus(ds1.sig, ds2.sig), 0.5));
    s_new.p0 = out.S.p0 + 0.5 * (ds1.p0 + ds2.p0);
    s_new.x = out.S.x + 0.5 * (ds1.x + ds2.x);
    const Vec6 dep_k = scaled(plus(dep1, dep2), 0.5);
    const Vec6 err = scaled(minus(ds2.sig, ds1.sig), 0.5);
    const double e7 = 0.5 * (ds2.p0 - ds1.p0), e8 = 0.5 * (ds2.x - ds1.x);
    const double r_h = two_surface(prm)
                           ? std::sqrt(e7 * e7 + e8 * e8) / std::sqrt(s_new.p0 * s_new.p0 + s_new.x * s_new.x)
                           : std::fabs(e7) / s_new.p0;
    const double r = std::max(norm(err) / norm(s_new.sig), r_h);
    if (!ok || !std::isfinite(r) || !finite(s_new)) return fail(ctl.attempts() + 1, r);
    switch (ctl.judge(r)) {
      case SubstepController::Verdict::failed: return fail(attempt_limit, r);
      case SubstepController::Verdict::rejected: ++counts.rejected_attempts; continue;
      case SubstepController::Verdict::accepted: break;
    }
    // The last substep ends on the suction of the end of the increment itself, not on the sum
    // of the substeps' shares of it.
    const double s_acc = unsat ? std::max(ctl.done() ? s_end : v.s + dt * ds, 0.0) : 0.0;
    CasmVars v_new = v;
    v_new.s = s_acc;
    if (bonded) {
      v_new.x = v.x + bond_growth(prm, dep_k);
      v_new.b = casm_bonding(prm, v_new.x);
    }
    double m1 = 0.0, m2 = 0.0;
    active_yield(prm, s_new, v_new, two_surface(prm) ? flags : Flags{1, 0}, m1, m2);
    GenStress corrected = s_new;
    Vec6 dep = dep_k;
    if (!(m1 < prm.tol && m2 < prm.tol)) {
      const Drift dr = casm_drift(prm, dm, s_new, m1, m2, v_new, flags, counts);
      if (dr.code != code::ok) {
        out.code = dr.code;
        out.message = dr.message;
        return out;
      }
      corrected = dr.S;
      dep = dr.dep;
      if (bonded) {
        v_new.x = dr.x;
        v_new.b = dr.b;
      }
    }
    if (two_surface(prm)) {
      const double f1 = casm_f1(prm, corrected), f2 = casm_f2(prm, corrected);
      if (f1 > prm.tol || f2 > prm.tol) {
        // The corrected state lies outside a surface: the substep again with half the step.
        ++counts.rejected_attempts;
        ctl.discard(prm.tol);
        continue;
      }
      if (std::fabs(f1) <= prm.tol && std::fabs(f2) <= prm.tol) flags = {1, 1};
      counts.largest_drift = std::max(counts.largest_drift,
                                      std::max(flags.f1 == 1 ? std::fabs(f1) : 0.0, flags.f2 == 1 ? std::fabs(f2) : 0.0));
    } else {
      counts.largest_drift = std::max(counts.largest_drift, std::fabs(casm_f1(prm, corrected, v_new)));
    }
    ++counts.plastic_substeps;
    out.S = corrected;
    out.dep = dep;
    v = v_new;
  }
  out.s = v.s;
  out.x = v.x;
  out.b = v.b;
  return out;
}

PlasticPart casm_plastic(const CasmParams& prm, const PlasticMatrix& dm, const GenStress& start,
                         const Vec6& de, CasmCounts& counts) {
  Flags flags;
  return casm_plastic(prm, dm, start, de, CasmVars{}, 0.0, flags, counts);
}

Vec6 casm_tangent(const CasmParams& prm, Flags flags, const GenStress& S, const PlasticMatrix& dm,
                  const CasmVars& v) {
  const CasmGradients gr = casm_gradients(prm, S, v, flags);
  const Vec6 deg = times(dm.de, gr.g);
  const double den = dot(gr.a, deg) - gr.a_p0 * dm.h_p0 * gr.g_p0;
  return suction_share(prm, S, v, gr, deg, den).dsig;
}

CasmStep casm_driver(const CasmParams& prm, const CasmLoad& load, const double* state_start) {
  CasmStep out;
  out.sig = load.sig;
  const Variant var = prm.variant;
  const bool unsat = var == Variant::unsaturated, bonded = var == Variant::bonded;
  const StateLayout lay = state_layout(var);
  const double e = state_start[lay.e - 1];
  const double kap = kappa_star(prm, e), lam = lambda_star(prm, e);
  const double s_start = unsat ? load.s_start : 0.0;
  double s1 = unsat ? load.s_end : 0.0;
  const double ds = s1 - s_start;
  CasmVars v0;
  v0.e = e;
  v0.s = s_start;
  if (bonded) {
    v0.x = state_start[state3::x - 1];
    v0.b = casm_bonding(prm, v0.x);
  }
  GenStress s0;
  s0.sig = load.sig;
  s0.p0 = state_start[0];
  if (two_surface(prm)) s0.x = state_start[state4::x - 1];
  Mat6 d = casm_elastic_matrix(prm, s0.sig, e);
  const Vec6 vsu = unsat ? casm_suction_strain(prm, s0.sig, e, s_start) : Vec6{};
  Flags flags{0, 0};
  GenStress result = s0;
  CasmVars v_end = v0;
  v_end.s = s1;

  // Loading test with one hundredth of the increment.
  GenStress s_t = s0;
  s_t.sig = plus(s0.sig, plus(times(d, scaled(load.de, 0.01)), scaled(vsu, ds / 100.0)));
  CasmVars v_test = v0;
  v_test.s = s_start + ds / 100.0;
  const double f1_test = casm_f1(prm, s_t, v_test), f2_test = f2_of(prm, s_t);

  Vec6 de_rem = load.de, de_last = load.de, dsig = plus(times(d, load.de), scaled(vsu, ds));
  // The suction at the start of the path searched for a crossing and at its end.
  double s_path0 = s_start, s_path1 = s1;
  bool plastic = true;
  if (!(f1_test >= prm.tol || f2_test >= prm.tol)) {
    const ElasticPart el = casm_elastic(prm, e, load.de, s0, out.counts, v0, ds);
    if (el.code != code::ok) {
      out.code = el.code;
      out.message = el.message;
      return out;
    }
    if (!el.crossed) {
      plastic = false;
      result = el.end;
      if (unsat) v_end.s = s1 = el.s_end;
    } else {
      // Plasticity starts within the last sub-step, whose suction runs from s_cur to s_end.
      s0 = el.cur;
      dsig = el.dsig_last;
      de_rem = el.de_rem;
      de_last = el.de_sub;
      d = casm_elastic_matrix(prm, s0.sig, e);
      s_path0 = el.s_cur;
      s_path1 = el.s_end;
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
    CasmVars va = v0, vb = v0;
    va.s = s_path0;
    vb.s = s_path1;
    const double f1_0 = casm_f1(prm, s0, va), f1_t = casm_f1(prm, s_t, vb);
    const double f2_0 = f2_of(prm, s0), f2_t = f2_of(prm, s_t);
    GenStress s_c = s0;
    Vec6 de_p = de_rem;
    double s_pl = s_path0;
    if ((f1_0 < -prm.tol && f1_t > prm.tol) || (two_surface(prm) && f2_0 < -prm.tol && f2_t > prm.tol)) {
      const SurfaceCrossing cr = casm_crossing(prm, s0, s_t, out.counts, va, s_path1);
      if (cr.code != code::ok) {
        out.code = cr.code;
        out.message = cr.message;
        return out;
      }
      const double alpha = two_surface(prm) && cr.flags.f1 == 0 && cr.flags.f2 == 1 ? cr.alpha2 : cr.alpha1;
      s_c.sig = plus(s0.sig, scaled(dsig, alpha));
      de_p = minus(de_rem, scaled(de_last, alpha));
      if (unsat) s_pl = cr.s;
      flags = cr.flags;
    } else {
      const bool a = f1_t >= prm.tol, b = f2_t >= prm.tol;
      // A two-surface trial that ends inside both surfaces leaves no surface active, and the
      // plastic part fails (104).
      if (a || b) flags = {a ? 1 : 0, b ? 1 : 0};
    }
    if (!two_surface(prm)) flags.f1 = 1;
    const PlasticPart pl = casm_plastic(prm, dm, s_c, de_p, CasmVars{e, s_pl, v0.x, v0.b}, s1, flags, out.counts);
    if (pl.code != code::ok) {
      out.code = pl.code;
      out.message = pl.message;
      return out;
    }
    result = pl.S;
    if (unsat) v_end.s = s1 = pl.s;
    if (bonded) {
      v_end.x = pl.x;
      v_end.b = pl.b;
    }
  }
  const double f1_end = casm_f1(prm, result, v_end), f2_end = f2_of(prm, result);
  if (!finite(result) || std::isnan(f1_end) || std::isnan(f2_end)) {
    out.code = plastic ? code::substepping : code::elastic;
    out.message = fio::list_record({"CASM stress not finite"});
    return out;
  }
  out.sig = result.sig;
  const double e_n = load.porosity / (1.0 - load.porosity);
  auto put = [&](int i, double x) { out.state[i - 1] = x; };
  put(1, result.p0);
  put(lay.e, e_n);
  put(lay.f1_flag, flags.f1);
  put(lay.f2_flag, flags.f2);
  put(lay.f1, f1_end);
  switch (var) {
    case Variant::saturated: break;
    case Variant::unsaturated: {
      const LcParams lc = casm_lc_params(prm, result.p0, s1, e);
      put(state2::s, s1);
      put(state2::p0s, lc.p0s);
      put(state2::ps, lc.ps);
      break;
    }
    case Variant::bonded: {
      const BondParams bp = casm_bond_params(prm, result.p0, v_end.b);
      put(state3::p0b, bp.p0);
      put(state3::pt, bp.pt);
      put(state3::b, v_end.b);
      put(state3::x, v_end.x);
      break;
    }
    case Variant::two_surface: {
      const F2Params fp = casm_f2_params(prm, result.x);
      put(state4::x, result.x);
      put(state4::f2, f2_end);
      put(state4::c, fp.c);
      put(state4::phi2, fp.phi2);
      break;
    }
  }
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
  return casm_elastic_matrix(prm, sig, hv(2 * state_layout(prm.variant).e));
}

Vec6 casm_tangent_suction(const CasmParams& prm, const Vec6& sig, double s, FView<const double, 1> hv) {
  if (prm.variant != Variant::unsaturated) return Vec6{};
  const double e = hv(2 * state2::e);
  const int flag1 = static_cast<int>(hv(2 * state2::f1_flag));
  if (flag1 == 0) return casm_suction_strain(prm, sig, e, s);
  if (flag1 < 0) return Vec6{};
  GenStress S;
  S.sig = sig;
  S.p0 = hv(2 * state2::p0);
  PlasticMatrix dm;
  dm.de = casm_elastic_matrix(prm, sig, e);
  dm.h_p0 = S.p0 / (lambda_star(prm, e) - kappa_star(prm, e));
  return casm_tangent(prm, Flags{flag1, static_cast<int>(hv(2 * state2::f2_flag))}, S, dm,
                      CasmVars{e, s, 0.0, 0.0});
}

std::string casm_initial_state(const CasmParams& prm, const Vec6& sig, double porosity, int imat,
                               FView<double, 1> hv) {
  const StateLayout lay = state_layout(prm.variant);
  double p0 = hv(2 * state1::p0 - 1) > 0.0 ? hv(2 * state1::p0 - 1) : prm.p0;
  const bool from_stress = prm.variant == Variant::saturated || prm.variant == Variant::two_surface;
  if (p0 == 0.0 && from_stress) {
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
  hv(2 * lay.e) = e0;
  if (prm.variant == Variant::bonded) {
    const double x = hv(2 * state3::x - 1);
    const double b = casm_bonding(prm, x);
    const BondParams bp = casm_bond_params(prm, p0, b);
    hv(2 * state3::x) = x;
    hv(2 * state3::b) = b;
    hv(2 * state3::p0b) = bp.p0;
    hv(2 * state3::pt) = bp.pt;
  } else if (prm.variant == Variant::two_surface) {
    const double x = hv(2 * state4::x - 1);
    const F2Params fp = casm_f2_params(prm, x);
    hv(2 * state4::x) = x;
    hv(2 * state4::c) = fp.c;
    hv(2 * state4::phi2) = fp.phi2;
  }
  for (int i = 1; i <= static_cast<int>(hv.extent(1)) / 2; ++i) hv(2 * i - 1) = hv(2 * i);
  return {};
}

}  // namespace porvane::mechanics::casm
