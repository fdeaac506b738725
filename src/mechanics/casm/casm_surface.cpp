/*
 * Evaluates the CASM yield functions F1 and F2, their gradients and plastic potentials, principal
 * stresses and a void-ratio update. Every evaluation starts from p, J and the Lode angle given by
 * casm_invariants, with near-hydrostatic states set to J = 0 and theta = 0. F1 uses M(theta) from
 * shape. For the unsaturated variant it is shifted by the loading-collapse values of
 * casm_lc_params, and for the bonded variant by casm_bond_params. casm_gradients collects the
 * derivatives with respect to p, J and theta for the variant and active surfaces, then maps them
 * to stress components through the invariant gradients. The older F2 functions build F2 from the
 * smallest principal stress.
 */
#include "mechanics/casm/casm_surface.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mechanics/laws/lode_invariants.hpp"

namespace porvane::mechanics::casm {

namespace {

constexpr double sqrt3 = 1.7320508075688772;
constexpr double deg = std::numbers::pi / 180.0;
// J2 below this counts as a hydrostatic state.
constexpr double j2_floor = 1e-10;
// Below this J the shear term of F1 is left out.
constexpr double j_shear = 1e-9;
// A tensile mean stress enters the saturated surface as this compression.
constexpr double p_floor = 1e-5;

mech::LodeInvariants lode_of(const Vec6& sig) {
  mech::LodeInvariants inv = mech::invariants_lode(sig.view());
  // j * j < 1e-10 means J below 1e-5. Zeroing theta as well gives such states a fixed Lode angle
  // instead of one set by round-off.
  if (inv.j * inv.j < j2_floor) {
    inv.j = 0.0;
    inv.theta = 0.0;
  }
  return inv;
}

struct Shape {
  double a4;  // a^4 of the pi-plane section
  double mt;  // M(theta)
  double den; // 1 + a^4 + (1 - a^4) sin 3 theta
};

// sin 3 theta = -1 gives den = 2 a^4 and M(theta) = M, while sin 3 theta = +1 gives den = 2 and
// M(theta) = a M. Phi 30 degrees gives a = 2.5/3.5 = 0.714, and phi 0 gives a = 1, so M(theta) = M
// at every theta.
Shape shape(const CasmParams& prm, double theta) {
  const double sp = std::sin(prm.phi * deg);
  const double a = (3.0 - sp) / (3.0 + sp);
  Shape s;
  s.a4 = a * a * a * a;
  s.den = 1.0 + s.a4 + (1.0 - s.a4) * std::sin(3.0 * theta);
  s.mt = prm.m * std::pow(2.0 * s.a4 / s.den, 0.25);
  return s;
}

// F1 of the saturated surface from the invariants.
double f1_saturated(const CasmParams& prm, double p, double j, double theta, double p0) {
  // A tensile p is replaced by p_floor, and p exactly 0 returns 0 without taking a logarithm.
  // Below j_shear, r = 2 and p = p0/2 give F = ln 0.5/ln 2 = -1.
  if (p < 0.0) p = p_floor;
  if (p == 0.0) return 0.0;
  const double lnr = std::log(prm.r);
  double f = std::log(p / p0) / lnr;
  if (j >= j_shear) f += std::pow(sqrt3 * j / (critical_ratio(prm, theta) * p), prm.n);
  return f;
}

// F1 of the unsaturated and bonded variants: the shifted mean stress ph against the shifted
// preconsolidation ph0, with no floor.
double f1_shifted(const CasmParams& prm, double ph, double j, double theta, double ph0) {
  // ph and ph0 are used as passed; casm_f1 forms them as p + ps or p + pt against p0s + ps or (1 +
  // b) p0* + pt.
  double f = std::log(ph / ph0) / std::log(prm.r);
  if (j >= j_shear) f += std::pow(sqrt3 * j / (critical_ratio(prm, theta) * ph), prm.n);
  return f;
}

// Yield-function derivatives at the shifted mean stress ph (unsaturated and bonded variants).
void shifted_f_derivatives(const CasmParams& prm, double ph, double j, double theta, F1Derivatives& d) {
  const double lnr = std::log(prm.r), n = prm.n;
  const Shape sh = shape(prm, theta);
  // Below j_shear only fp is written, and fj and ftheta keep the values d already holds.
  if (j < j_shear) {
    d.fp = 1.0 / (ph * lnr);
    return;
  }
  const double l = std::pow(sqrt3 * j / (sh.mt * ph), n);
  d.fp = -n * l / ph + 1.0 / (ph * lnr);
  d.fj = n * l / j;
  // ftheta is needed only where M varies with theta; with phi 0, mt equals M everywhere.
  if (sh.mt != prm.m) d.ftheta = 0.75 * n * std::cos(3.0 * theta) * (1.0 - sh.a4) * l / sh.den;
}

// Rowe's stress-dilatancy potential derivatives at the mean stress p.
void rowe_potential(double mt, double p, double j, F1Derivatives& d) {
  // These are the general formula's values at q = 0: gp = 27 M p/(9 p^2) = 3 M/p and gj = 3 sqrt3
  // (3 M + 9) p/(9 p^2).
  if (j < j_shear) {
    d.gp = 3.0 * mt / p;
    d.gj = sqrt3 * (3.0 + mt) / p;
    return;
  }
  const double q = sqrt3 * j;
  const double den = (2.0 * q + 3.0 * p) * (3.0 * p - q);
  d.gp = 27.0 * (mt * p - q) / den;
  d.gj = 3.0 * sqrt3 * ((3.0 * mt + 9.0) * p - 2.0 * mt * q) / den;
}

// Potential of the unsaturated and bonded variants by their flow rule: 2 the yield-function
// form with q scaled by q2, 3 associated without the Lode term, else Rowe's potential at p_rowe.
void flow_potential(const CasmParams& prm, double ph, double p_rowe, double j, double theta, F1Derivatives& d) {
  const double lnr = std::log(prm.r), n = prm.n;
  if (prm.flow == 2) {
    if (j < j_shear) {
      d.gp = 1.0 / (ph * lnr);
      d.gj = 0.0;
    } else {
      const double l2 = std::pow(prm.q2 * sqrt3 * j / (critical_ratio(prm, theta) * ph), n);
      d.gp = -n * l2 / ph + 1.0 / (ph * lnr);
      d.gj = n * l2 / j;
    }
  } else if (prm.flow == 3) {
    // Rule 3 copies fp and fj, so shifted_f_derivatives has to fill d before this call. ftheta is
    // not copied.
    d.gp = d.fp;
    d.gj = d.fj;
  } else {
    // Rowe's potential is taken at p_rowe, not ph: casm_gradients passes ph for the unsaturated
    // variant and the floored p for the bonded variant.
    rowe_potential(critical_ratio(prm, theta), p_rowe, j, d);
  }
}

// The quantities of F2 at S: the capped J, its limit, k1, k2 and what their derivatives use.
struct F2Shape {
  double phi = 0.0;   // friction angle, radians
  double c = 0.0;     // cohesion
  double p = 0.0;     // mean stress, 1e-5 when tensile
  double j = 0.0;     // J, capped at 0.999999 Jmax
  double theta = 0.0;
  double g = 0.0;     // Mohr-Coulomb shape
  double pc = 0.0;    // p + c/tan phi
  double jmax = 0.0;  // g pc / f2_jdiv
  double k1 = 0.0, k2 = 0.0;
};

F2Shape f2_shape(const CasmParams& prm, const GenStress& S) {
  const F2Params fp = casm_f2_params(prm, S.x);
  const CasmInvariants inv = casm_invariants(S.sig);
  F2Shape f;
  f.phi = fp.phi2 * deg;
  f.c = fp.c;
  f.p = inv.p < 0.0 ? p_floor : inv.p;
  f.theta = inv.theta;
  const double sp = std::sin(f.phi);
  f.g = sp / (std::cos(f.theta) + std::sin(f.theta) * sp / sqrt3);
  // A shape at or below 1e-10, as for phi2 = 0, becomes 1 so that Jmax stays nonzero.
  if (f.g <= 1e-10) f.g = 1.0;
  const double ca = f.c / std::tan(f.phi);
  f.pc = f.p + ca;
  // A equals 1 at p = f2_pref and scales k1 and k2 by the same factor.
  const double a = std::pow(f.pc / (ca + prm.f2_pref), prm.f2_exp);
  f.k1 = prm.f2_k1 * a;
  f.k2 = prm.f2_k2 * a;
  f.jmax = f.g * f.pc / prm.f2_jdiv;
  // Capping J keeps 1 - J/Jmax at least 1e-6, so F2 and its derivatives stay finite for a stress
  // beyond Jmax.
  f.j = inv.j > f.jmax ? 0.999999 * f.jmax : inv.j;
  return f;
}

}  // namespace

CasmInvariants casm_invariants(const Vec6& sig) {
  const mech::LodeInvariants inv = lode_of(sig);
  CasmInvariants out;
  out.p = inv.p;
  out.j = inv.j;
  out.j3 = inv.j3;
  out.theta = inv.theta;
  out.s = inv.s;
  return out;
}

double critical_ratio(const CasmParams& prm, double theta) { return shape(prm, theta).mt; }

// kappa* and lambda* use the void ratio passed in. At s = 0, lambda_s = lambda*, the exponent is 1
// and p0s = p0*. With beta > 0, lambda_s tends to rs lambda* as s grows.
LcParams casm_lc_params(const CasmParams& prm, double p0star, double s, double e) {
  const double kap = prm.kappa / (1.0 + e), lam = prm.lambda / (1.0 + e);
  LcParams out;
  out.lambda_s = lam * ((1.0 - prm.rs) * std::exp(-prm.beta * s) + prm.rs);
  out.exponent = (lam - kap) / (out.lambda_s - kap);
  out.p0s = prm.pc * std::pow(p0star / prm.pc, out.exponent);
  out.ps = prm.ps0 + prm.ks * s;
  return out;
}

// For b = 0.5, p0* = 0.1 and kt = 0.2 this gives an apparent preconsolidation of 0.15 and pt =
// 0.01.
BondParams casm_bond_params(const CasmParams& prm, double p0star, double b) {
  return {(1.0 + b) * p0star, prm.kt * b * p0star};
}

// b equals bond_h at x = x0 and falls by a factor e for each unit increase of x.
double casm_bonding(const CasmParams& prm, double x) { return prm.bond_h * std::exp(-(x - prm.x0)); }

// Cohesion comes first, then the friction angle in degrees; both grow linearly with x.
F2Params casm_f2_params(const CasmParams& prm, double x) {
  return {prm.c0 + prm.c_x * x, f2_base_friction(prm) + prm.phi_x * x};
}

double casm_f1(const CasmParams& prm, const GenStress& S, const CasmVars& v) {
  const CasmInvariants inv = casm_invariants(S.sig);
  // The two-surface variant reuses the saturated F1. The unsaturated and bonded variants compare
  // shifted mean stresses with shifted preconsolidations.
  switch (prm.variant) {
    case Variant::saturated:
    case Variant::two_surface:
      return f1_saturated(prm, inv.p, inv.j, inv.theta, S.p0);
    case Variant::unsaturated: {
      const LcParams lc = casm_lc_params(prm, S.p0, v.s, v.e);
      return f1_shifted(prm, inv.p + lc.ps, inv.j, inv.theta, lc.p0s + lc.ps);
    }
    case Variant::bonded: {
      const BondParams bp = casm_bond_params(prm, S.p0, v.b);
      return f1_shifted(prm, inv.p + bp.pt, inv.j, inv.theta, bp.p0 + bp.pt);
    }
  }
  // Reached only for a value outside the enum.
  return std::nan("");
}

double casm_f2(const CasmParams& prm, const GenStress& S) {
  const F2Shape f = f2_shape(prm, S);
  // Uses the capped J, so the first term stays finite.
  return f.j / (f.k1 * (1.0 - f.j / f.jmax)) - 2.0 * f.j / f.k2 - S.x;
}

F1Derivatives casm_f1_derivatives(const CasmParams& prm, const GenStress& S) {
  const CasmInvariants inv = casm_invariants(S.sig);
  double p = inv.p;
  if (p < 0.0) p = p_floor;
  const double j = inv.j, p0 = S.p0, n = prm.n;
  const double lnr = std::log(prm.r);
  const Shape sh = shape(prm, inv.theta);
  const double mt = sh.mt;
  F1Derivatives d;
  // The saturated potential is always Rowe's at the floored p, whatever flow holds.
  rowe_potential(mt, p, j, d);
  if (j < j_shear) {
    d.fp = 1.0 / (p * lnr);
  } else {
    const double l = std::pow(sqrt3 * j / (mt * p), n);
    d.fp = -n * l / p + 1.0 / (p * lnr);
    d.fj = n * l / j;
    // dF/dtheta through M(theta): -n L dM/M with d ln M/d theta = -(3/4)(1 - a^4) cos 3 theta / den.
    if (mt != prm.m)
      d.ftheta = 0.75 * n * std::cos(3.0 * inv.theta) * (1.0 - sh.a4) * l / sh.den;
  }
  // The derivative of ln(p/p0)/ln r with respect to p0.
  d.fp0 = -1.0 / (p0 * lnr);
  return d;
}

F1Derivatives casm_f2_derivatives(const CasmParams& prm, const GenStress& S) {
  const F2Shape f = f2_shape(prm, S);
  const double sp = std::sin(f.phi), cp = std::cos(f.phi), tp = std::tan(f.phi);
  const double st = std::sin(f.theta), ct = std::cos(f.theta);
  const double j = f.j, jf = f.jmax, kb = f.k1, o = 1.0 - j / jf, jd = prm.f2_jdiv;
  const double mj = f.g * f.pc;
  F1Derivatives d;
  // The p derivative goes through Jmax alone, with dJmax/dp = g/f2_jdiv, and k1 and k2 are held
  // fixed.
  d.fp = -f.g * j * j / (jd * kb * (jf - j) * (jf - j));
  // Differentiating J/(k1 o) gives 1/(k1 o) + J/(Jmax k1 o^2); the k2 term adds -2/k2.
  d.fj = 1.0 / (kb * o) - 2.0 / f.k2 + j / (jf * kb * o * o);
  d.ftheta = -(st - ct * sp / sqrt3) * jd * j * j / (f.pc * sp * kb * o * o);
  // Potential: Mohr-Coulomb with the dilatancy angle mobilised by Rowe's relation.
  const double spsi = std::sin(prm.psi * deg);
  // scv comes from Rowe's relation between phi, the dilatancy angle psi and the critical-state
  // angle.
  const double scv = (sp - spsi) / (1.0 - spsi * sp);
  const double t3 = 2.0943951023931935;
  const double t = j / sqrt3 * (std::sin(f.theta + t3) - std::sin(f.theta - t3));
  const double m = f.p + j / sqrt3 * (std::sin(f.theta + t3) + std::sin(f.theta - t3));
  // sphim is the mobilised ratio t/(m + c/tan phi). Below 0.75 sin phi the mobilised dilatancy
  // stays 0.
  const double sphim = t / (m + f.c / tp);
  double psim = 0.0;
  if (!(sphim < 0.75 * sp)) {
    const double spsim = (sphim - scv) / (1.0 - scv * sphim);
    // A positive psi takes the mobilised angle from its sine clamped to [0, 1]; zero or negative
    // psi uses psi itself.
    psim = prm.psi > 0.0 ? std::asin(std::min(std::max(spsim, 0.0), 1.0)) : prm.psi * deg;
  }
  if (prm.phi2 == 0.0) psim = 0.0;
  const double gpsi = std::sin(psim) / (ct + st * std::sin(psim) / sqrt3);
  // Taking max(gpsi, 0) means a negative mobilised angle gives no volumetric flow from F2.
  d.gp = -std::max(gpsi, 0.0);
  d.gj = 1.0;
  // dF2/dx: directly -1, through the friction angle (degrees per unit x, so the derivative per
  // radian is scaled by pi/180) and through the cohesion.
  const double common = jd * j * j / (kb * o * o * mj);
  const double f2_phi = (f.c * cp * (1.0 + tp * tp) / (sp * f.pc) - 1.0 + f.g * st / sqrt3) * cp * common / sp;
  const double f2_c = -common / (tp * f.pc);
  // phi_x is in degrees per unit x, so the per-radian derivative is multiplied by deg.
  d.fx = prm.phi_x * deg * f2_phi - 1.0 + prm.c_x * f2_c;
  return d;
}

CasmGradients casm_gradients(const CasmParams& prm, const GenStress& S, const CasmVars& v, Flags flags) {
  CasmGradients out;
  const CasmInvariants inv = casm_invariants(S.sig);
  bool second = false;
  switch (prm.variant) {
    case Variant::saturated:
      out.d = casm_f1_derivatives(prm, S);
      out.a_p0 = out.d.fp0;
      break;
    case Variant::unsaturated: {
      const LcParams lc = casm_lc_params(prm, S.p0, v.s, v.e);
      const double ph = inv.p + lc.ps;
      shifted_f_derivatives(prm, ph, inv.j, inv.theta, out.d);
      flow_potential(prm, ph, ph, inv.j, inv.theta, out.d);
      const double lnr = std::log(prm.r);
      out.d.fp0 = -1.0 / ((lc.p0s + lc.ps) * lnr);
      // a_p0 = fp0 dp0s/dp0* = fp0 E p0s/p0*, which is the derivative of the power law. At s = 0,
      // E = 1 and p0s = p0*, so a_p0 = fp0. A zero p0* gives 0 instead of a division.
      out.a_p0 = S.p0 == 0.0 ? 0.0 : out.d.fp0 * lc.exponent * lc.p0s / S.p0;
      // fs is written only for a nonzero suction.
      if (v.s != 0.0) {
        const double kap = prm.kappa / (1.0 + v.e), lam = prm.lambda / (1.0 + v.e);
        const double ls = lc.lambda_s - kap;
        const double dp0_ds = prm.beta * (lam - kap) * lam * (1.0 - prm.rs) * lc.p0s *
                              std::exp(-prm.beta * v.s) * std::log(S.p0 / prm.pc) / (ls * ls);
        const double fps = (lc.p0s - inv.p) / (ph * (lc.p0s + lc.ps) * lnr) -
                           prm.n * std::pow(sqrt3 * inv.j, prm.n) /
                               (std::pow(critical_ratio(prm, inv.theta), prm.n) * std::pow(ph, prm.n + 1.0));
        // dF/ds chains through p0s and through ps, with dps/ds = ks.
        out.fs = out.d.fp0 * dp0_ds + fps * prm.ks;
      }
      break;
    }
    case Variant::bonded: {
      const BondParams bp = casm_bond_params(prm, S.p0, v.b);
      const double ph = inv.p + bp.pt;
      shifted_f_derivatives(prm, ph, inv.j, inv.theta, out.d);
      // F1 is differentiated at the shifted ph, but Rowe's potential uses the true p floored at
      // p_floor.
      flow_potential(prm, ph, inv.p < 0.0 ? p_floor : inv.p, inv.j, inv.theta, out.d);
      const double lnr = std::log(prm.r);
      out.d.fp0 = -1.0 / ((bp.p0 + bp.pt) * lnr);
      const double l = inv.j < j_shear ? 0.0 : std::pow(sqrt3 * inv.j / (critical_ratio(prm, inv.theta) * ph), prm.n);
      // fpt is dF/dpt at fixed p and p0*, since pt shifts both ph and the shifted
      // preconsolidation.
      out.fpt = -(prm.n * l * (bp.p0 + bp.pt) * lnr - bp.p0 + inv.p) / ((bp.p0 + bp.pt) * ph * lnr);
      // bx is db/dx, which is -b for the exponential decay.
      out.bx = -casm_bonding(prm, v.x);
      // dF/dp0* at fixed b: through the apparent preconsolidation and the tensile strength.
      out.a_p0 = out.d.fp0 * (1.0 + v.b) + out.fpt * prm.kt * v.b;
      break;
    }
    case Variant::two_surface:
      // The flags pick the active surface. Any other pair, including both 0, fills d and d2 and
      // sets second.
      if (flags.f1 == 1 && flags.f2 == 0) {
        out.d = casm_f1_derivatives(prm, S);
        out.a_p0 = out.d.fp0;
      } else if (flags.f1 == 0 && flags.f2 == 1) {
        out.d = casm_f2_derivatives(prm, S);
        out.a_x = out.d.fx;
      } else {
        out.d = casm_f1_derivatives(prm, S);
        out.a_p0 = out.d.fp0;
        out.d2 = casm_f2_derivatives(prm, S);
        out.a2_x = out.d2.fx;
        second = true;
      }
      break;
  }
  mech::LodeInvariants li = lode_of(S.sig);
  mech::InvariantGradients ig;
  mech::invariant_derivs(li, ig);
  // Chain rule over the invariants. g leaves out the theta term because no potential sets a theta
  // derivative.
  for (int i = 1; i <= mech::nstress; ++i) {
    out.a(i) = out.d.fp * ig.dp(i) + out.d.fj * ig.dj(i) + out.d.ftheta * ig.dtheta(i);
    out.g(i) = out.d.gp * ig.dp(i) + out.d.gj * ig.dj(i);
    if (second) {
      out.a2(i) = out.d2.fp * ig.dp(i) + out.d2.fj * ig.dj(i) + out.d2.ftheta * ig.dtheta(i);
      out.g2(i) = out.d2.gp * ig.dp(i) + out.d2.gj * ig.dj(i);
    }
  }
  // The sum of the three normal components of g, which is the volumetric part of the flow
  // direction.
  out.g_p0 = out.g(1) + out.g(2) + out.g(3);
  return out;
}

namespace {

// The quantities of the older F2 forms.
struct F2Old {
  double p = 0.0, j = 0.0, theta = 0.0, phi = 0.0, g = 0.0, q0 = 0.0;
  double jlim = 0.0, f = 0.0, h = 0.0, o = 0.0;
};

// The friction comes from phi2 alone, with no growth with x. J is capped at 0.99999 of its limit,
// so o stays at least 1e-5.
F2Old f2_old_shape(const CasmParams& prm, const GenStress& S) {
  const CasmInvariants inv = casm_invariants(S.sig);
  F2Old q;
  q.p = inv.p < 0.0 ? p_floor : inv.p;
  q.theta = inv.theta;
  q.phi = prm.phi2 * 0.017453292519943295;
  const double sp = std::sin(q.phi);
  q.g = sp / (std::cos(q.theta) + std::sin(q.theta) * sp * 0.5773502691896258);
  if (q.g < 1e-10) q.g = 1.0;
  q.q0 = prm.c0 / std::tan(3.141592653589793 * prm.phi2 / 180.0);
  const double smin = casm_principal(S.sig).value[0];
  // The pressure factor is built from the smallest principal stress rather than from p.
  const double w = std::pow((smin + q.q0) / (prm.f2_pref + q.q0), prm.f2_exp);
  q.jlim = q.g * (q.p + q.q0) / prm.f2_jdiv;
  q.j = std::min(inv.j, 0.99999 * q.jlim);
  q.f = prm.f2_k1 * w;
  q.h = prm.f2_k2 * w;
  q.o = 1.0 - q.j / q.jlim;
  return q;
}

}  // namespace

double casm_f2_old(const CasmParams& prm, const GenStress& S) {
  const F2Old q = f2_old_shape(prm, S);
  return q.j / q.o / q.f - 2.0 * q.j / q.h - S.x;
}

F1Derivatives casm_f2_gradients_old(const CasmParams& prm, const GenStress& S) {
  const F2Old q = f2_old_shape(prm, S);
  const double sp = std::sin(q.phi), st = std::sin(q.theta), ct = std::cos(q.theta);
  const double j = q.j, jd = prm.f2_jdiv;
  F1Derivatives d;
  d.fp = -q.g * j * j / (jd * (q.jlim - j) * (q.jlim - j) * q.f);
  d.fj = 1.0 / (q.o * q.f) - 2.0 / q.h + j / (q.jlim * q.f * q.o * q.o);
  d.ftheta = -jd * (st - ct * sp * 0.5773502691896258) * j * j / ((q.p + q.q0) * sp * q.f * q.o * q.o);
  const double spsi = std::sin(prm.psi * 0.017453292519943295);
  const double scv = (sp - spsi) / (1.0 - spsi * sp);
  const double t3 = 2.0943951023931953;
  const double a = std::sin(q.theta + t3), b = std::sin(q.theta - t3);
  const double sm = (a - b) * j / sqrt3 / (q.p + q.q0 + (a + b) * j / sqrt3);
  const double r = (sm - scv) / (1.0 - scv * sm);
  double dil = r;
  // Below 0.75 sin phi the dilatancy is r itself. Otherwise it is r clamped at 0 for positive psi,
  // or sin psi. gp is -dil with no Lode-angle scaling, and fx is -1 with no x dependence.
  if (!(sm < 0.75 * sp)) dil = prm.psi > 0.0 ? std::max(r, 0.0) : spsi;
  if (prm.phi2 == 0.0) dil = 0.0;
  d.gp = -dil;
  d.gj = 1.0;
  d.fx = -1.0;
  return d;
}

double casm_void_ratio_step(Variant v, double e, const Vec6& de) {
  if (v != Variant::unsaturated || e == 0.0) return 0.0;
  // For example, e = 0.8 with normal strain increments summing to 0.01 gives 0.8 - 1.8 × 0.01 =
  // 0.782. Other variants and e = 0 return 0.
  return e - (1.0 + e) * (de(1) + de(2) + de(3));
}

// phi is in degrees: phi 30 at theta 0 gives 0.5. A value below 1e-10 becomes 1.
double mohr_coulomb_g(double phi, double theta) {
  const double sp = std::sin(phi * deg);
  const double g = sp / (std::cos(theta) + std::sin(theta) * sp / sqrt3);
  return g < 1e-10 ? 1.0 : g;
}

PrincipalStresses casm_principal(const Vec6& sig) {
  // The tensor with the shears in the system's places: xy (1,2), yz (2,3), zx (1,3).
  double a[3][3] = {{sig(1), sig(4), sig(6)}, {sig(4), sig(2), sig(5)}, {sig(6), sig(5), sig(3)}};
  // V starts as the identity and collects every rotation, so its columns end as the principal
  // directions.
  double v[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  double largest = 0.0;
  for (int i = 1; i <= mech::nstress; ++i) largest = std::max(largest, std::fabs(sig(i)));
  // The tolerance is relative to the largest component. A zero tensor gives a tolerance of 0 with
  // all off-diagonals 0, so the loop stops at once.
  const double tol = 1e-20 * largest;
  constexpr int planes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  // Jacobi iteration: each sweep rotates the three planes in turn, for at most 50 sweeps.
  for (int sweep = 0; sweep < 50; ++sweep) {
    if (std::fabs(a[0][1]) + std::fabs(a[1][2]) + std::fabs(a[0][2]) <= tol) break;
    for (const auto& pl : planes) {
      const int i = pl[0], j = pl[1];
      if (a[i][j] == 0.0) continue;
      const double th = (a[j][j] - a[i][i]) / (2.0 * a[i][j]);
      // t is the smaller-magnitude tangent of the rotation that zeroes a[i][j], so |t| ≤ 1 and the
      // rotation stays small.
      const double t = (th >= 0.0 ? 1.0 : -1.0) / (std::fabs(th) + std::sqrt(th * th + 1.0));
      const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
      // A := R^T A R with the rotation in the plane (i, j); V := V R.
      for (int k = 0; k < 3; ++k) {
        const double aki = a[k][i], akj = a[k][j];
        a[k][i] = c * aki - s * akj;
        a[k][j] = s * aki + c * akj;
      }
      for (int k = 0; k < 3; ++k) {
        const double aik = a[i][k], ajk = a[j][k];
        a[i][k] = c * aik - s * ajk;
        a[j][k] = s * aik + c * ajk;
      }
      // The pair is set to exactly 0 to discard the round-off the rotation leaves there.
      a[i][j] = a[j][i] = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double vki = v[k][i], vkj = v[k][j];
        v[k][i] = c * vki - s * vkj;
        v[k][j] = s * vki + c * vkj;
      }
    }
  }
  PrincipalStresses out;
  std::array<int, 3> order = {0, 1, 2};
  // Sorting is ascending, so value[0] is the smallest principal stress and dir[k] is the matching
  // column of V.
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[x][x] < a[y][y]; });
  for (int k = 0; k < 3; ++k) {
    out.value[k] = a[order[k]][order[k]];
    for (int r = 0; r < 3; ++r) out.dir[k][r] = v[r][order[k]];
  }
  const double d1 = out.value[0], d2 = out.value[1], d3 = out.value[2];
  out.mean = (d1 + d2 + d3) / 3.0;
  // A von Mises measure: principal stresses (3, 1, 1) give q = sqrt((4 + 0 + 4)/2) = 2 and a mean
  // of 5/3.
  out.q = std::sqrt(((d1 - d2) * (d1 - d2) + (d2 - d3) * (d2 - d3) + (d3 - d1) * (d3 - d1)) / 2.0);
  return out;
}

void casm_principal_select(int sel, const Vec6& sig, std::array<double, 3>& dir1,
                           std::array<double, 3>& dir2, std::array<double, 3>& dir3,
                           double& s_min, double& s_mid, double& s_max) {
  const PrincipalStresses ps = casm_principal(sig);
  s_min = ps.value[0];
  s_mid = ps.value[1];
  s_max = ps.value[2];
  // Any sel other than 1 fills only the three values and leaves dir1..dir3 unchanged.
  if (sel != 1) return;
  dir1 = ps.dir[0];
  dir2 = ps.dir[1];
  dir3 = ps.dir[2];
}

// Indexing is one-based, from 1 to n.
void casm_zero_vector(FView<double, 1> v, int n) {
  for (int i = 1; i <= n; ++i) v(i) = 0.0;
}

}  // namespace porvane::mechanics::casm
