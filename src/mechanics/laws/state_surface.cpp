// State-surface elasticity of unsaturated soil (ICL 4) and the law driver's step that runs it.
#include "mechanics/laws/state_surface.hpp"

#include <algorithm>
#include <cmath>

#include "flow/ice_pressure.hpp"
#include "mechanics/laws/law_checks.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

namespace {

// Reference pressure of the suction logarithm (MPa).
constexpr double pref = 0.1;

double mean_normal(FView<const double, 1> s) { return vec_sum(nnormal, s); }

// Shear modulus: P4 when given, otherwise from Poisson's ratio P5 and the bulk modulus
// 1/compressibility; damage weakens it.
double shear_modulus(double p4, double nu, double compressibility, double dfactor) {
  if (p4 < 1e-15) return (1.0 - nu - nu) * 3.0 / compressibility * 0.5 / (nu + 1.0) / dfactor;
  return p4 / dfactor;
}

// The increment of the state surface: volumetric strain dv shared among the normal components
// with the shear modulus's deviatoric strain of the stress change, and the compliance of the
// compressibility and the shear modulus.
void add_surface(double dv, double compressibility, double g, const LawPoint& pt, LawResult& out) {
  for (int i = 1; i <= nnormal; ++i) {
    double d = dv / 3.0;
    for (int j = 1; j <= nnormal; ++j)
      d += (pt.sig_end(j) - pt.sig_start(j)) * (i == j ? 1.0 / (3.0 * g) : -1.0 / (6.0 * g));
    out.deps_in(i) += d;
    for (int j = 1; j <= nnormal; ++j)
      out.dmat(i, j) += i == j ? 1.0 / (3.0 * g) + compressibility / 9.0
                               : compressibility / 9.0 - 1.0 / (6.0 * g);
  }
  for (int k = nnormal + 1; k <= nstress; ++k) {
    out.deps_in(k) += (pt.sig_end(k) - pt.sig_start(k)) / g;
    out.dmat(k, k) += 1.0 / g;
  }
}

// Pressure and temperature derivatives of the volumetric strain, on the normal components.
void add_derivatives(bool liquid, double dl, bool gas, double dg, bool temperature, double dt,
                     LawResult& out) {
  for (int i = 1; i <= nnormal; ++i) {
    if (gas) out.deps_pg(i) += dg / 3.0;
    if (liquid) out.deps_pl(i) += dl / 3.0;
    if (temperature) out.deps_t(i) += dt / 3.0;
  }
}

// Freezing soil: when the ice pressure 0.91 Pl - 306 T/(T + 273) exceeds the liquid pressure
// and stands as the gas pressure, the compressibility c acts on the liquid pressure through the
// ice pressure and on the temperature.  With the retention law of freezing soil (ICL 6 variant
// 18) and its interpolation flag (the integer part of P10 of ICL 6), the unfrozen share
// chi = (Sl - 0.91)/0.09 of the pore water takes the liquid pressure itself.
void ice_terms(const MaterialColumns& mat, const LawPoint& pt, double c, double& dl, double& dt) {
  const double t = pt.temp_theta;
  if (!(flow::ice_pressure(pt.pl_theta, t) > pt.pl_theta && pt.pg_end > pt.pl_end)) return;
  const bool blend =
      mat.variant(icl::retention) == 18 && std::trunc(mat.p(10, icl::retention)) != 0.0;
  const flow::IceSlopes slope = flow::freezing_gas_slopes(t, pt.sl, blend);
  dl += slope.dpl * c;
  dt = slope.dt * c;
}

// Gas-pressure derivatives are formed when gas pressure is an unknown of the first kind.
bool gas_switch(const LawStep& step, const LawContext& ctx) { return ctx.gas && step.ioptpg == 1; }

}  // namespace

double suction_log(double x) {
  const double ratio = (pref + x) / pref;
  return ratio > 1.0 ? std::log(ratio) : 0.0;
}

void state_surface_1_4(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                       const LawContext& ctx, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::state_surface); };
  const bool v1 = mat.variant(icl::state_surface) == 1;
  const double a1 = p(1), a2 = p(2), a3 = p(3);
  const double shift = v1 ? p(6) : 0.0, kmin = v1 ? p(7) : 0.0;

  // Net mean stresses, tension positive, shifted; their logarithms in compression.
  const double pe = mean_normal(pt.sig_end) + std::max(pt.pg_end, pt.pl_end) - shift;
  const double ps = mean_normal(pt.sig_start) + std::max(pt.pg_start, pt.pl_start) - shift;
  const double lpe = -pe > 0.0 ? std::log(-pe) : 0.0;
  const double lps = -ps > 0.0 ? std::log(-ps) : 0.0;
  // Suction ratios and their logarithms.
  const double re = (pt.pg_end + pref - pt.pl_end) / pref;
  const double rs = (pt.pg_start + pref - pt.pl_start) / pref;
  const double lse = re > 1.0 ? std::log(re) : 0.0;
  const double lss = rs > 1.0 ? std::log(rs) : 0.0;

  const double dvs = a2 * (lse - lss);
  const double dvx = a3 * (lpe * lse - lss * lps);
  double dv = a1 * (lpe - lps) + dvs + dvx;

  // Compressibility: the surface's, or 1/Kmin in tension and where the surface is softer than
  // Kmin or has a negative compressibility (a zero one is a rigid surface).
  double c = 0.0;
  const bool tension = -pe <= 0.0;
  if (!tension) c = (lse * a3 + a1) / pe;
  if (tension || c < 0.0 || (c > 0.0 && 1.0 / c < kmin)) {
    if (!(kmin > 0.0)) {
      out.status = LawStatus::failed;
      return;
    }
    c = 1.0 / kmin;
    dv = dvs + (tension ? 0.0 : dvx) + (pe - ps) * c;
  }
  const double cs = re > 1.0 ? (lpe * a3 + a2) / re : 0.0;

  const bool gas = gas_switch(step, ctx);
  const bool gas_pore = pt.pl_end < pt.pg_end;
  double dg = 0.0, dl = 0.0, dt = 0.0;
  if (gas) dg = cs / pref + (gas_pore ? c : 0.0);
  if (ctx.liquid) {
    dl = cs / -pref + (gas_pore ? 0.0 : c);
    ice_terms(mat, pt, c, dl, dt);
  }
  add_surface(dv, c, shear_modulus(p(4), p(5), c, ctx.dfactor), pt, out);
  add_derivatives(ctx.liquid, dl, gas, dg, ctx.temperature, dt, out);
}

void state_surface(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                   const LawContext& ctx, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::state_surface); };
  const bool v3 = mat.variant(icl::state_surface) == 3;

  const double pn = mean_normal(pt.sig_end) + std::max(pt.pg_end, pt.pl_end);
  const double po = mean_normal(pt.sig_start) + std::max(pt.pg_start, pt.pl_start);
  const double ln_ = pn < 0.0 ? std::log(-pn) : 0.0;
  const double lo = po < 0.0 ? std::log(-po) : 0.0;
  // Suctions of the logarithms; variant 3 adds the internal storage's suction.
  const double sn = pt.pg_end - pt.pl_end + (v3 ? pt.hv(4) : 0.0);
  const double so = pt.pg_start - pt.pl_start + (v3 ? pt.hv(3) : 0.0);
  const double lsn = suction_log(sn), lso = suction_log(so);
  const double vs = (pref + sn) / pref;

  // Delayed suction st: (st - s+ - so) r dtime = a6 d(ln -p) + a7 dL(st) + a8 d(ln(-p) L(st)),
  // three Newton steps from the value of the last evaluation.
  const double splus = std::max(pt.pg_end - pt.pl_end, 0.0);
  const double f = p(9) * step.dtime;
  const double u = suction_log(pt.hv(1));
  double st = pt.hv(2), dphi = 0.0;
  for (int k = 0; k < 3; ++k) {
    const double lst = suction_log(st);
    const double phi = (st - splus - pt.hv(4)) * f - p(6) * (ln_ - lo) - p(7) * (lst - u) -
                       p(8) * (lst * ln_ - lo * u);
    dphi = f - p(7) / (pref + st) - p(8) * ln_ / (pref + st);
    if (dphi != 0.0) st -= phi / dphi;  // a degenerate equation leaves the delayed suction
  }
  pt.hv(2) = st;
  const double lst = suction_log(st);

  double dv = (p(1) + p(6)) * (ln_ - lo) + p(2) * (lsn - lso) + p(3) * (ln_ * lsn - lo * lso) +
              p(7) * (lst - u) + p(8) * (lst * ln_ - lo * u);
  // Compressibility, through the delayed suction as well; a tensile mean stress takes 0.1.
  double v = 0.1;
  // Change of the delayed suction's terms per unit of the right-hand side of its equation
  // (L(st) is flat for st <= 0).
  const double follow = st > 0.0 && dphi != 0.0 ? (p(7) + p(8) * ln_) / (pref + st) / dphi : 0.0;
  if (pn < 0.0) {
    const double ap = (p(8) * lst + p(6)) / pn;
    v = (p(1) + p(3) * lsn) / pn + ap + follow * ap;
  } else {
    out.warning_lines = {state_surface_records::warning, state_surface_records::warning_where};
    out.nwarning_lines = 2;
    dv += (pn - po) / 10.0;
  }
  // Suction compressibility; the delayed suction follows the suction while the gas pressure
  // is the larger.
  double w = vs > 1.0 ? (p(2) + p(3) * ln_) / vs / pref : 0.0;
  if (pt.pg_end > pt.pl_end) w += follow * f;

  const double dpl = -w + (pt.pl_end >= pt.pg_end ? v : 0.0);
  const double dpg = w + (pt.pg_end > pt.pl_end ? v : 0.0);
  add_surface(dv, v, shear_modulus(p(4), p(5), v, ctx.dfactor), pt, out);
  add_derivatives(ctx.liquid, dpl, gas_switch(step, ctx), dpg, false, 0.0, out);
}

void state_surface_5(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                     const LawContext& ctx, LawResult& out) {
  auto p = [&](int k) { return mat.p(k, icl::state_surface); };
  const double eps = step.epsilon;
  const double kmin = p(7);
  const double pr = p(9) == 0.0 ? 1.0 : p(9);

  // Pore pressure: the larger of the two, or weighted by the saturation near saturation.
  const bool weighted = std::trunc(p(10)) == 1.0 && pt.sl > 0.95;
  auto pore = [&](double pg, double pl) {
    return weighted ? pt.sl * pl + (1.0 - pt.sl) * pg : std::max(pg, pl);
  };
  const double pn = mean_normal(pt.sig_end) + pore(pt.pg_end, pt.pl_end) - p(6);
  const double po = mean_normal(pt.sig_start) + pore(pt.pg_start, pt.pl_start) - p(6);
  const double pth = (1.0 - eps) * po + eps * pn;
  const double s_new = pt.pg_end - pt.pl_end, s_old = pt.pg_start - pt.pl_start;
  const double sth_raw = (1.0 - eps) * s_old + eps * s_new;
  const double sth = std::max(0.0, sth_raw);

  const double ln_ = pn < 0.0 ? std::log(-pn) : 0.0;
  const double lo = po < 0.0 ? std::log(-po) : 0.0;
  const double lth = pth < 0.0 ? std::log(-pth / pr) : 0.0;
  const double lsn = suction_log(s_new), lso = suction_log(s_old);
  const double vs = (pref + s_new) / pref;

  const double b = (p(2) + p(3) * lth) * (lsn - lso);
  double w = 0.0, dv = 0.0;
  bool linear = !(pn < 0.0 && pth < 0.0);
  if (!linear) {
    w = (p(1) + p(8) * sth) / pn + p(3) * (lsn - lso) * eps / pth;
    dv = (p(1) + p(8) * sth) * (ln_ - lo) + b;
    linear = w < 0.0 || (w > 0.0 && 1.0 / w < kmin);
  }
  if (linear) {
    if (!(kmin > 0.0)) {
      out.status = LawStatus::failed;
      return;
    }
    w = 1.0 / kmin;
    dv = b + (pn - po) / kmin;
  }
  // Derivative of the volumetric strain with respect to the suction at the end of the step.
  double x = vs > 1.0 ? (p(2) + p(3) * lth) / (pref * vs) : 0.0;
  if (!linear && sth_raw > 0.0) x += eps * p(8) * (ln_ - lo);

  double dpg = x, dpl = -x, dt = 0.0;
  if (weighted) {
    dpg += (1.0 - pt.sl) * w;
    dpl += pt.sl * w;
  } else {
    dpg += pt.pg_end > pt.pl_end ? w : 0.0;
    dpl += pt.pl_end >= pt.pg_end ? w : 0.0;
  }
  if (ctx.liquid) ice_terms(mat, pt, w, dpl, dt);
  add_surface(dv, w, shear_modulus(p(4), p(5), w, ctx.dfactor), pt, out);
  add_derivatives(ctx.liquid, dpl, gas_switch(step, ctx), dpg, ctx.temperature, dt, out);
}

// The driver's step, after the time scaling: variants 1 and 4 here, 2 and 3 with the delayed
// suction, 5 its own form.  A positive a1 is refused when the material is read; the step
// stops all the same if it meets one.
void state_surface_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                       LawContext& ctx, LawResult& out) {
  if (!state_surface_in_use(mat)) return;
  if (mat.p(1, icl::state_surface) > 0.0) {
    law_stop(out, {state_surface_records::error, state_surface_records::a1_positive});
    return;
  }
  switch (mat.variant(icl::state_surface)) {
    case 1:
    case 4:
      state_surface_1_4(mat, step, pt, ctx, out);
      break;
    case 2:
    case 3:
      if (pt.hv.extent(1) < 4) {
        law_stop(out, {nhv_records::at_least_4, nhv_records::mech_model, nhv_records::stops});
        return;
      }
      state_surface(mat, step, pt, ctx, out);
      break;
    case 5:
      state_surface_5(mat, step, pt, ctx, out);
      break;
    default:
      law_stop(out, {" State surface ICL 4: this variant is not defined"});
  }
}

}  // namespace porvane::mech
