// Overstress viscoplastic mechanisms (ICL 34 to 36): yield functions, flow, hardening and the
// suction derivative, and the law driver's step that runs them.
#include "mechanics/laws/vp_mechanisms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "mechanics/laws/law_checks.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/lode_invariants.hpp"

namespace porvane::mech {

namespace {

// 3 sqrt(3)/2 and 1.5 times it, rounded as the law defines its Lode measure.
constexpr double lode_coef = 2.5980762;
constexpr double lode_coef_15 = 3.8971143;

// c x^k, 0 when c = 0 (so that a zero coefficient never meets an infinite power).
double scaled_pow(double c, double x, int k) { return c == 0.0 ? 0.0 : c * ipow(x, k); }

// I1, J2, J3 of s, with J2 multiplied by scale before the floor.
void invariants(const Vec6& s, double scale, VpYield& y) {
  const LodeInvariants inv = invariants_lode(s.view());
  y.i1 = s(1) + s(2) + s(3);
  y.j2 = inv.j * inv.j * scale;
  y.j3 = inv.j3;
  y.j2_scale = scale;
  if (y.j2 <= 1e-8) {
    y.j2 += 3e-8;
    y.j3 += 2e-12;
  }
}

// Lode factor w = (1 - b Sr)^mL and its derivatives with respect to J2 and J3.
void lode_factor(const VpParams& p, VpYield& y) {
  if (p.b == 0.0) {
    y.w = 1.0;
    y.sr = 0.0;
    y.dw_dj2 = y.dw_dj3 = 0.0;
    return;
  }
  const double j2_15 = std::pow(y.j2, 1.5);
  y.sr = lode_coef * y.j3 / j2_15;
  const double base = 1.0 - p.b * y.sr;
  y.w = std::pow(base, p.ml);
  const double dw = p.ml * std::pow(base, p.ml - 1.0);
  y.dw_dj2 = dw * lode_coef_15 * p.b * y.j3 / std::pow(y.j2, 2.5);
  y.dw_dj3 = dw * (-lode_coef * p.b / j2_15);
}

// Viscosity function phi = (F/F0)^N and its derivative.
void viscosity(const VpParams& p, double f, double& phi, double& dphi) {
  const double q = f / p.f0;
  phi = ipow(q, p.nvisc);
  dphi = scaled_pow(p.nvisc / p.f0, q, p.nvisc - 1);
}

// The flow gamma phi dG of the compression-positive law, added to the tension-positive sums:
// r -= gamma phi dG and c(k, j) += gamma (dG_k dF_j + phi M(k, j)), the two sign reversals of
// the derivative cancelling.
void add_flow(double gamma, double phi, const Vec6& dg, const Vec6& df, const Mat6& mg, Vec6& r,
              Mat6& c) {
  for (int k = 1; k <= nstress; ++k) {
    r(k) -= gamma * phi * dg(k);
    for (int j = 1; j <= nstress; ++j) c(k, j) += gamma * (dg(k) * df(j) + phi * mg(k, j));
  }
}

}  // namespace

double ipow(double x, int k) {
  double result = 1.0, base = x;
  for (unsigned e = static_cast<unsigned>(std::abs(k)); e != 0; e >>= 1) {
    if (e & 1u) result *= base;
    base *= base;
  }
  return k < 0 ? 1.0 / result : result;
}

VpParams VpParams::of(const MaterialColumns& mat) {
  auto q = [&](int k) { return mat.p(k, icl::vp_time); };
  auto r = [&](int k) { return mat.p(k, icl::vp_yield); };
  auto s = [&](int k) { return mat.p(k, icl::vp_suction); };
  VpParams p;
  p.gamma0 = q(1);
  p.nvisc = static_cast<int>(std::trunc(q(2)));
  p.f0 = q(3);
  p.fluidity_psi = q(4);
  p.alpha = q(5) > 0.0 ? q(5) : 1.0;
  p.soft_ref = q(7);
  p.soft_scale = q(8);
  p.x_eq = q(9);
  p.y_eq = q(10);
  p.n = static_cast<int>(std::trunc(r(1)));
  p.g = r(2);
  p.b = r(3);
  p.ml = r(4);
  p.hard_x = p.k_inf = r(5);
  p.hard_y = r(6);
  p.c2 = r(9);
  p.k0 = r(10);
  p.kappa = s(1);
  p.lambda0 = s(2);
  p.r = s(3);
  p.beta = s(4);
  p.pc = s(5);
  p.o_psi = s(6);
  p.e_psi = s(7);
  p.m_psi = s(8);
  p.shift = s(9);
  p.y_eq36 = s(10);
  p.lc_form = mat.variant(icl::vp_suction);
  return p;
}

VpSuction vp_suction(const VpParams& p, double psi) {
  VpSuction su;
  su.psi = psi;
  // K(psi) = K_inf - (K_inf - K0) (K0/K_inf)^psi, or K0 for every suction.
  if (p.k_inf > 0.0) {
    const double q = p.k0 / p.k_inf;
    const double qp = std::pow(q, psi);
    su.k = p.k_inf - (p.k_inf - p.k0) * qp;
    su.dk = q > 0.0 ? -(p.k_inf - p.k0) * qp * std::log(q) : 0.0;
  } else {
    su.k = p.k0;
  }
  // Compressibility lambda(psi): forms 1 and 2 fall exponentially from lambda0 to r lambda0;
  // form 3 adds r at low suction, less beta per logarithmic unit of suction (0.1 MPa reference).
  double lambda = 0.0, dlambda = 0.0;
  if (p.lc_form == 3) {
    const double extra = p.r - p.beta * std::log((psi + 0.1) / 0.1);
    lambda = p.lambda0 + std::max(0.0, extra);
    dlambda = extra > 0.0 ? -p.beta / (psi + 0.1) : 0.0;
  } else {
    const double e = std::exp(-p.beta * psi);
    lambda = p.lambda0 * ((1.0 - p.r) * e + p.r);
    dlambda = -p.lambda0 * (1.0 - p.r) * p.beta * e;
  }
  su.t = (p.lambda0 - p.kappa) / (lambda - p.kappa);
  su.dt = -su.t * dlambda / (lambda - p.kappa);
  return su;
}

VpLoadingCollapse vp_loading_collapse(const VpParams& p, const VpSuction& su, double x) {
  const double pc3 = 3.0 * p.pc;
  VpLoadingCollapse lc;
  switch (p.lc_form) {
    case 2:  // linear in t
      lc.p0 = (x - pc3) * su.t + pc3;
      lc.dp0 = (x - pc3) * su.dt;
      break;
    case 3:  // linear in t above 3 pc, X itself below
      if (x < pc3) {
        lc.p0 = x;
      } else {
        lc.p0 = (x - pc3) * su.t + pc3;
        lc.dp0 = (x - pc3) * su.dt;
      }
      break;
    default:  // form 1: power of X/(3 pc), as the loading-collapse curve of BBM
      lc.p0 = pc3 * std::pow(x / pc3, su.t);
      lc.dp0 = lc.p0 * std::log(x / pc3) * su.dt;
      break;
  }
  return lc;
}

VpYield vp_yield_a(const VpParams& p, const Vec6& s, double a_f) {
  VpYield y;
  invariants(s, 1.0, y);
  y.m = p.g * y.i1 * y.i1 - a_f * ipow(y.i1, p.n);
  lode_factor(p, y);
  y.f = y.j2 - y.m * y.w;
  return y;
}

VpYield vp_yield_b(const VpParams& p, const Vec6& s, double p0, const VpSuction& su, double hv3) {
  VpYield y;
  // Softening with the equivalent strain: J2 / (1 - D)^2, D = 1 - exp(-|hv3 - ref|/scale).
  const double scale =
      p.soft_scale != 0.0 ? std::exp(2.0 * std::fabs(hv3 - p.soft_ref) / p.soft_scale) : 1.0;
  invariants(s, scale, y);
  const double o = y.i1 + p.o_psi * su.psi + p.shift;
  const double e = p0 + p.e_psi * su.psi + p.shift;
  y.m = p.g * (o * o - ipow(e, 2 - p.n) * ipow(o, p.n) - p.m_psi * p0 * su.psi);
  lode_factor(p, y);
  y.f = p.c2 * y.j2 - y.m * y.w * su.k * su.k;
  return y;
}

void vp_hessian(double phi1, double phi2, double phi3, const Vec6& s, double i1, Mat6& m) {
  const double p = i1 == 0.0 ? 1e-10 : i1 / 3.0;
  const double b = phi1 / (3.0 * p);
  Vec6 dev = s;
  for (int i = 1; i <= nnormal; ++i) dev(i) -= p;
  // (1/2) Phi3 d2J3 + Phi2 d2J2 + (Phi1/I1) 1x1.
  j3_hessian(dev, m);
  for (double& x : m.a) x *= 0.5 * phi3;
  for (int i = 1; i <= nnormal; ++i)
    for (int j = 1; j <= nnormal; ++j) m(i, j) += b + phi2 * (i == j ? 2.0 / 3.0 : -1.0 / 3.0);
  for (int k = nnormal + 1; k <= nstress; ++k) m(k, k) += 2.0 * phi2;
}

void vp_hessian_a(const VpYield& y, double m, double dm_di1, const Vec6& s, double i1, Mat6& out) {
  vp_hessian(-y.w * dm_di1, 1.0 - m * y.dw_dj2, -m * y.dw_dj3, s, i1, out);
}

void vp_hessian_b(const VpYield& y, double m, double dm_di1, const Vec6& s, double k, double alpha,
                  double c2, Mat6& out) {
  const double a = alpha * k * k;
  vp_hessian(-a * y.w * dm_di1, c2 - a * m * y.dw_dj2, -a * m * y.dw_dj3, s, y.i1, out);
}

void vp_mech_strain_a(const VpParams& p, const Vec6& s, const VpYield& y, double a_f, double a_g,
                      FView<double, 1> hv, Vec6& r, Mat6& c) {
  double phi = 0.0, dphi = 0.0;
  viscosity(p, y.f, phi, dphi);
  const double i1 = y.i1 == 0.0 ? 3e-10 : y.i1;

  // Yield surface: dF/ds scaled by phi'(F).
  Mat6 mat;
  vp_hessian_a(y, y.m, 2.0 * p.g * i1 - scaled_pow(p.n * a_f, i1, p.n - 1), s, i1, mat);
  Vec6 df = product(mat, s);
  for (double& x : df.a) x *= dphi;

  // Plastic potential: the same form with Y in place of X.
  const double m_g = p.g * i1 * i1 - a_g * ipow(i1, p.n);
  vp_hessian_a(y, m_g, 2.0 * p.g * i1 - scaled_pow(p.n * a_g, i1, p.n - 1), s, i1, mat);
  const Vec6 dg = product(mat, s);
  add_flow(p.gamma0, phi, dg, df, mat, r, c);

  // Hardening with the volumetric viscoplastic strain of the step; a step with more than 1 %
  // keeps the stored end values.
  const double dev = hv(2) - hv(1);
  double x = hv(6), yv = hv(8);
  if (std::fabs(dev) < 0.01) {
    x = hv(5) + p.hard_x * dev;
    yv = hv(7) + p.hard_y * dev;
  }
  hv(6) = std::max(0.01, x);
  hv(8) = std::max(0.01, yv);
}

VpFlow vp_mech_strain_b(const VpParams& p, const Vec6& s, const VpYield& y, const VpSuction& su,
                        const VpLoadingCollapse& p0, const VpLoadingCollapse& p0g,
                        FView<double, 1> hv, Vec6& r, Mat6& c, double& dev) {
  VpFlow flow;
  flow.flowing = true;
  viscosity(p, y.f, flow.phi, flow.dphi);
  const int n = p.n;
  const double o = p.shift + y.i1 + p.o_psi * su.psi;
  const double k2 = su.k * su.k;

  // Gradient of the yield function itself, with the softening factor on J2.
  const double e = p.e_psi * su.psi + p0.p0 + p.shift;
  const double dm = p.g * (2.0 * o - ipow(e, 2 - n) * scaled_pow(n, o, n - 1));
  Mat6 mat;
  vp_hessian(-k2 * y.w * dm, (p.c2 - k2 * y.m * y.dw_dj2) * y.j2_scale, -k2 * y.m * y.dw_dj3, s,
             y.i1, mat);
  Vec6 df = product(mat, s);
  for (double& x : df.a) x *= flow.dphi;

  // Plastic potential G = c2 J2 - alpha K^2 m_G w, m_G of the loading-collapse value of Y.
  const double eg = p.shift + p0g.p0 + p.e_psi * su.psi;
  flow.m_g = p.g * (o * o - ipow(o, n) * ipow(eg, 2 - n) - p.m_psi * p0g.p0 * su.psi);
  flow.dm_g = p.g * (2.0 * o - ipow(eg, 2 - n) * scaled_pow(n, o, n - 1));
  vp_hessian_b(y, flow.m_g, flow.dm_g, s, su.k, p.alpha, p.c2, mat);
  flow.dg = product(mat, s);
  flow.gamma = p.gamma0 * std::exp(p.fluidity_psi * su.psi);
  add_flow(flow.gamma, flow.phi, flow.dg, df, mat, r, c);

  // Hardening with the volumetric and the equivalent viscoplastic strain of the step.
  dev = hv(2) - hv(1);
  const double deq = hv(4) - hv(3);
  double hx = 3.0 / (p.lambda0 - p.kappa), hy = hx;
  if (p.lc_form == 1) {
    hx = hv(5) * 1.8 / (p.lambda0 - p.kappa);
    hy = hv(7) * 1.8 / (p.lambda0 - p.kappa);
  }
  if (dev < 0.0 && p.y_eq36 > 0.0) hx = hy = 0.0;
  double x = hv(6), yv = hv(8);
  if (std::fabs(dev) < 0.01) {
    x = hv(5) + hx * dev + p.x_eq * deq;
    yv = hv(7) + hy * dev + (p.y_eq36 + p.y_eq) * deq;
  }
  hv(6) = std::max(0.01, x);
  hv(8) = std::max(0.01, yv);
  return flow;
}

Vec6 vp_mech_strain_ds(const VpParams& p, const Vec6& s, const VpYield& y, const VpSuction& su,
                       const VpLoadingCollapse& p0, const VpLoadingCollapse& p0g,
                       const VpFlow& flow) {
  Vec6 out;
  if (!flow.flowing) return out;
  const int n = p.n;
  const double psi = su.psi;
  const double o = p.shift + y.i1 + p.o_psi * psi;

  // Suction derivative of a strength term m = g (o^2 - o^n E^(2-n) - P8 p0 psi), E = p0 + P7 psi
  // + P9, with o, E and p0 following the suction.
  auto dm_dpsi = [&](const VpLoadingCollapse& lc) {
    const double e = lc.p0 + p.e_psi * psi + p.shift;
    const double de = lc.dp0 + p.e_psi;
    return p.g * (2.0 * o * p.o_psi - ipow(e, 2 - n) * scaled_pow(n, o, n - 1) * p.o_psi -
                  scaled_pow(2 - n, e, 1 - n) * de * ipow(o, n) -
                  p.m_psi * (lc.dp0 * psi + lc.p0));
  };

  // The yield value follows the suction through m and K.
  const double df = -y.w * (su.k * su.k * dm_dpsi(p0) + 2.0 * su.k * su.dk * y.m);

  // dG/ds follows it through the coefficients of the potential's matrix.
  const double eg = p0g.p0 + p.e_psi * psi + p.shift;
  const double deg = p0g.dp0 + p.e_psi;
  const double ddm_g =
      p.g * (2.0 * p.o_psi -
             (n * (2 - n) == 0 ? 0.0 : n * (2 - n) * ipow(eg, 1 - n) * deg * ipow(o, n - 1)) -
             ipow(eg, 2 - n) * scaled_pow(n * (n - 1), o, n - 2) * p.o_psi);
  const double a = p.alpha * su.k * su.k, da = 2.0 * p.alpha * su.k * su.dk;
  const double dmg = dm_dpsi(p0g);
  Mat6 mat;
  vp_hessian(-y.w * (da * flow.dm_g + a * ddm_g), -y.dw_dj2 * (da * flow.m_g + a * dmg),
             -y.dw_dj3 * (da * flow.m_g + a * dmg), s, y.i1, mat);
  const Vec6 ddg = product(mat, s);

  // The mechanism adds -gamma phi dG to the rate sum.
  const double z = p.fluidity_psi * flow.gamma * flow.phi + flow.gamma * flow.dphi * df;
  for (int k = 1; k <= nstress; ++k) out(k) = -(z * flow.dg(k) + flow.gamma * flow.phi * ddg(k));
  return out;
}

// The driver's step: the mechanisms work on the compression-positive stress -sig_law with the
// hardening values weighted in time, X = (1 - epsilon) hv(5) + epsilon hv(6), Y likewise from
// hv(7), hv(8).  Form B takes the suction from the pressures weighted in time; its suction
// derivative goes to the gas-pressure derivative and, with the opposite sign, to the
// liquid-pressure derivative, added to what the other laws put there.  A liquid pressure above
// the gas pressure leaves the suction at 0 whatever the pressures do, and no derivative.
void vp_mechanisms(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                   LawContext& ctx, LawResult& out) {
  if (!vp_mechanisms_in_use(mat)) return;
  ctx.evp_active = true;
  out.nonsym = 1;
  if (pt.hv.extent(1) < 20) {
    law_stop(out, {nhv_records::at_least_20, nhv_records::mech_model, nhv_records::stops});
    return;
  }
  const VpParams p = VpParams::of(mat);
  Vec6 s;
  for (int i = 1; i <= nstress; ++i) s(i) = -pt.sig_law(i);
  const double eps = step.epsilon;
  const double x = (1.0 - eps) * pt.hv(5) + eps * pt.hv(6);
  const double y = (1.0 - eps) * pt.hv(7) + eps * pt.hv(8);

  if (!p.suction_form()) {
    const double a_f = p.g * ipow(x, 2 - p.n), a_g = p.g * ipow(y, 2 - p.n);
    const VpYield yield = vp_yield_a(p, s, a_f);
    if (yield.f > 0.0) vp_mech_strain_a(p, s, yield, a_f, a_g, pt.hv, out.deps_in, out.dmat);
    return;
  }

  const VpSuction su = vp_suction(p, std::max(0.0, pt.pg_theta - pt.pl_theta));
  const VpLoadingCollapse p0 = vp_loading_collapse(p, su, x);
  const VpLoadingCollapse p0g = vp_loading_collapse(p, su, y);
  const VpYield yield = vp_yield_b(p, s, p0.p0, su, pt.hv(3));
  VpFlow flow;
  if (yield.f > 0.0) {
    double dev = 0.0;
    flow = vp_mech_strain_b(p, s, yield, su, p0, p0g, pt.hv, out.deps_in, out.dmat, dev);
  }
  if ((ctx.liquid || ctx.gas) && pt.pg_theta >= pt.pl_theta) {
    const Vec6 d = vp_mech_strain_ds(p, s, yield, su, p0, p0g, flow);
    for (int k = 1; k <= nstress; ++k) {
      if (ctx.gas) out.deps_pg(k) += d(k);
      if (ctx.liquid) out.deps_pl(k) -= d(k);
    }
  }
}

}  // namespace porvane::mech
