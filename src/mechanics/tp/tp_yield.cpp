// Yield surface and plastic potential of the TP model: a modified Cam-clay ellipse in (p, J)
// between the tensile strength -ps and the preconsolidation pressure p0 of the
// loading-collapse curve, rounded in the deviatoric plane by g(theta):
//
//     F = 3 J^2/gF(theta)^2 - (Mv/gF,ref)^2 (p + ps)(p0 - p)
//     G = alpha 3 J^2/gG(theta)^2 - (Mv/gG,ref)^2 (p + ps)(p0 - p)
#include <algorithm>
#include <cmath>

#include "mechanics/laws/lode_invariants.hpp"
#include "mechanics/tp/tp_model.hpp"

namespace porvane::mechanics::tp {

namespace {

// Below this J the stress counts as isotropic (theta = 0, no deviatoric gradient).
constexpr double j_isotropic = 1e-6;
constexpr double lode_factor = 2.598076211353316;  // 3 sqrt(3)/2
constexpr double inv_sqrt3 = 0.5773502691896258;
// Default critical-state slope Mv = m_default (0.5 (ps + p0))^(-0.24).
constexpr double m_default = 0.5106634724141503;

// Determinant J3 of the symmetric deviator, read as the matrix [[s1,s4,s6],[s4,s2,s5],[s6,s5,s3]],
// so s4, s5 and s6 are the 12, 23 and 13 shear components.
double determinant_dev(const Vec6& s) {
  return s(1) * (s(2) * s(3) - s(5) * s(5)) - s(4) * (s(4) * s(3) - s(5) * s(6)) +
         s(6) * (s(4) * s(5) - s(2) * s(6));
}

// Only the normal components are shifted by p; the shear components are already deviatoric.
Vec6 deviator(const Vec6& sig, double p) {
  Vec6 s = sig;
  for (int i = 1; i <= mech::nnormal; ++i) s(i) -= p;
  return s;
}

// Gradient of 3 J^2/g^2 scaled by factor, plus dq_dp on the normal components.
Vec6 surface_gradient(const Vec6& sig, const DevShape& shape, double factor, double dq_dp) {
  const double p = stress_p(sig);
  const double j = stress_j(sig, p);
  Vec6 r;
  // The pressure term contributes dq_dp times dp/dsigma, taken here as 1/3 on each normal
  // component and zero on the shear ones.
  for (int i = 1; i <= mech::nnormal; ++i) r(i) = dq_dp / 3.0;
  // Near isotropy J is too small to divide by and the Lode angle is undefined, so only the
  // pressure part is returned.
  if (std::fabs(j) <= j_isotropic) return r;
  const double theta = lode_angle_tp(sig, p, j);
  const ShapeValue g = dev_shape_tp(shape, theta);
  // Derivative of factor·3J²/g² with respect to J.
  const double dfdj = factor * 6.0 * j / (g.g * g.g);
  // Derivative with respect to theta through g: d(g⁻²)/dtheta = -2 g'/g³, times factor·3J².
  const double dfdtheta = -factor * 6.0 * j * j * g.dg / (g.g * g.g * g.g);
  const Vec6 dtheta = lode_angle_deriv_tp(sig, p, j, theta);
  for (int i = 1; i <= mech::nstress; ++i) {
    // dJ/dsigma for J² = ½(s1²+s2²+s3²) + s4²+s5²+s6²: the shear components appear twice in s:s,
    // hence s/J rather than s/(2J).
    const double dj = i <= mech::nnormal ? (sig(i) - p) / (2.0 * j) : sig(i) / j;
    r(i) += dfdj * dj + dfdtheta * dtheta(i);
  }
  return r;
}

}  // namespace

// dF/dp0 and dF/dps of the pressure term -mhat²(ps+p)(p0-p) at pressure p; dmv is dMv with respect
// to p0 or to ps (both enter Mv through their mean), so one dm serves both slopes.
HardeningSlopes yield_hardening_slopes(const Hardening& h, double gref, double p) {
  HardeningSlopes r;
  r.mhat = h.mv / gref;
  // The default slope depends on p0 and ps; it enters F through Mv/gref, hence dMv/gref.
  const double dm = h.dmv / gref;
  // With a constant Mv (dm = 0), mhat = 1, ps = 0.1 and p = 0.4 this gives dp0 = -0.5.
  r.dp0 = -(h.ps + p) * (r.mhat * r.mhat + 2.0 * r.mhat * (h.p0 - p) * dm);
  r.dps = -(r.mhat * r.mhat * (h.p0 - p) + 2.0 * r.mhat * (h.ps + p) * (h.p0 - p) * dm);
  return r;
}

double lode_angle_tp(const Vec6& sig, double p, double j) {
  if (std::fabs(j) <= j_isotropic) return 0.0;
  // Clamped to [-1, 1] so that rounding cannot push asin out of its domain; theta then lies in
  // [-30, 30] degrees.
  const double x = std::clamp(lode_factor * determinant_dev(deviator(sig, p)) / (j * j * j), -1.0, 1.0);
  return -std::asin(x) / 3.0;
}

Vec6 lode_angle_deriv_tp(const Vec6& sig, double p, double j, double theta) {
  if (std::fabs(j) <= j_isotropic) return Vec6{};
  // The derivative of sin 3 theta = -(3 sqrt(3)/2) J3/J^3, held finite near the meridians
  // (3 theta at most 89.7 degrees) as the shared invariant routines do.
  mech::LodeInvariants inv;
  inv.s = deviator(sig, p);
  inv.p = p;
  inv.j = j;
  inv.j3 = determinant_dev(inv.s);
  inv.theta = theta;
  mech::InvariantGradients g;
  mech::invariant_derivs(inv, g);
  return g.dtheta;
}

// g and dg depend on theta, gref does not, which is why callers pass theta = 0 when they need only
// gref.
ShapeValue dev_shape_tp(const DevShape& shape, double theta) {
  ShapeValue r;
  switch (shape.option) {
    case 1: {
      const double sf = std::sin(shape.p1 * degree);
      // dg below is the quotient-rule derivative of sf/d, with d' = -sin theta + cos
      // theta·sf/sqrt(3).
      const double d = std::cos(theta) + std::sin(theta) * sf * inv_sqrt3;
      r.g = sf / d;
      r.gref = sf / (0.8660254037844387 - 0.28867513459481287 * sf);
      r.dg = sf * (std::sin(theta) - std::cos(theta) * sf * inv_sqrt3) / (d * d);
      break;
    }
    case 2: {
      // The base must stay positive for pow with a non-integer p3; |p2| < 1 keeps it positive at
      // every theta.
      const double base = 1.0 + shape.p2 * std::sin(3.0 * theta);
      r.g = shape.p1 / std::pow(base, shape.p3);
      // gref equals g where sin 3theta = -1.
      r.gref = shape.p1 / std::pow(1.0 - shape.p2, shape.p3);
      r.dg = -3.0 * shape.p1 * shape.p2 * shape.p3 * std::cos(3.0 * theta) * std::pow(base, -(shape.p3 + 1.0));
      break;
    }
    default:  // 3; other options are refused when the material is read
      break;
  }
  return r;
}

Hardening hardening_state_tp(const TpParams& prm, const TpPoint& pt, double s, double t) {
  Hardening h;
  const double dt = t - prm.t0;
  const double lk = prm.lambda0 - prm.kappa;
  // ps grows linearly with suction; the slope decays exponentially with the temperature change
  // from t0.
  h.dps_ds = prm.k_ps * std::exp(-prm.rho * dt);
  h.ps = prm.ps0 + s * h.dps_ds;
  if (prm.lc_form == 3) {
    // c is held at zero or above; at zero suction c = lc2.
    h.c = std::max(0.0, prm.lc2 - prm.lc3 * std::log((s + p_atm) / p_atm));
    // A weighted mean of p0s and pc: c = 0 gives p0 = p0s, and lk = c = 0.1 gives p0 = (p0s +
    // pc)/2.
    h.p0 = (lk * pt.p0s + prm.pc * h.c) / (h.c + lk);
    h.dp0_dp0s = lk / (h.c + lk);
    h.dp0s_deps = 1.0 / lk;
  } else {
    // Thermal shift of p0s. Since dp0t/dp0s = 1, dp0_dp0s below is also dp0/dp0t.
    h.p0t = pt.p0s + 2.0 * (prm.alpha1 + prm.alpha3 * std::fabs(dt)) * dt;
    const double x = (prm.lc3 + prm.beta2 * s) * s;
    const double r = prm.lc2;
    // The derivatives take the exponential form at every suction; the curve itself takes
    // lambda0 r once the exponential is negligible.
    h.lambda = prm.lambda0 * (r + (1.0 - r) * std::exp(-x));
    const double lambda_curve = x > 40.0 ? prm.lambda0 * r : h.lambda;
    h.a = lk / (h.lambda - prm.kappa);
    // At zero suction lambda_curve = lambda0, so the exponent is 1 and p0 = p0t.
    h.p0 = prm.pc * std::pow(h.p0t / prm.pc, lk / (lambda_curve - prm.kappa));
    h.dp0_dp0s = h.a * std::pow(h.p0t / prm.pc, h.a - 1.0);
    h.dp0s_deps = (1.0 + pt.e) * pt.p0s / lk;
  }
  if (prm.m > 0.0) {
    h.mv = prm.m;
  } else {
    const double mid = 0.5 * (h.ps + h.p0);
    h.mv = m_default * std::pow(mid, -0.24);
    // Half of dMv/dmid (-0.24 × 0.5), which is dMv/dp0 and also dMv/dps.
    h.dmv = -0.12 * m_default * std::pow(mid, -1.24);
  }
  return h;
}

double yield_value_tp(const TpParams& prm, const TpPoint& pt, double s, double t, double p, double j,
                      double theta) {
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const ShapeValue g = dev_shape_tp(prm.yield, theta);
  const double mhat = h.mv / g.gref;
  // Negative inside the ellipse: J = 0 with -ps < p < p0 gives F < 0, and F is zero at p = -ps or
  // p = p0.
  return 3.0 * j * j / (g.g * g.g) - mhat * mhat * (h.ps + p) * (h.p0 - p);
}

double yield_of_stress_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  const double p = stress_p(sig);
  const double j = stress_j(sig, p);
  return yield_value_tp(prm, pt, s, t, p, j, lode_angle_tp(sig, p, j));
}

double potential_value_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  const double p = stress_p(sig);
  const double j = stress_j(sig, p);
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const ShapeValue g = dev_shape_tp(prm.potential, lode_angle_tp(sig, p, j));
  const double mhat = h.mv / g.gref;
  // Same pressure term as F; alpha_pot scales only the deviatoric term.
  return prm.alpha_pot * 3.0 * j * j / (g.g * g.g) - mhat * mhat * (h.ps + p) * (h.p0 - p);
}

Vec6 yield_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const double mhat = h.mv / dev_shape_tp(prm.yield, 0.0).gref;
  const double p = stress_p(sig);
  // dq_dp = d/dp[-mhat²(ps+p)(p0-p)] = mhat²(ps - p0 + 2p); Mv depends on ps and p0 only, not on
  // p.
  return surface_gradient(sig, prm.yield, 1.0, mhat * mhat * (h.ps - h.p0 + 2.0 * p));
}

Vec6 potential_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const double mhat = h.mv / dev_shape_tp(prm.potential, 0.0).gref;
  const double p = stress_p(sig);
  return surface_gradient(sig, prm.potential, prm.alpha_pot, mhat * mhat * (h.ps - h.p0 + 2.0 * p));
}

double hardening_modulus_tp(const TpParams& prm, const TpPoint& pt, double s, double t, double p,
                            double tr) {
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const HardeningSlopes d = yield_hardening_slopes(h, dev_shape_tp(prm.yield, 0.0).gref, p);
  // Chains dF/dp0 through p0s to the strain, then scales by tr.
  return -d.dp0 * h.dp0_dp0s * h.dp0s_deps * tr;
}

double dyield_dtemp_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  // The lc_form 3 curve has no temperature term in p0.
  if (prm.lc_form == 3) return 0.0;
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const HardeningSlopes d = yield_hardening_slopes(h, dev_shape_tp(prm.yield, 0.0).gref, stress_p(sig));
  const double dt = t - prm.t0;
  const double sgn = dt >= 0.0 ? 1.0 : -1.0;
  // d/dt of 2(alpha1 + alpha3|dt|)dt = 2 alpha1 + 4 alpha3|dt|, written with sgn·dt = |dt|.
  const double dp0t_dt = 2.0 * (prm.alpha1 + prm.alpha3 * (std::fabs(dt) + sgn * dt));
  return d.dp0 * h.dp0_dp0s * dp0t_dt;
}

double dyield_dsuction_tp(const TpParams& prm, const TpPoint& pt, double s, double t, const Vec6& sig) {
  const Hardening h = hardening_state_tp(prm, pt, s, t);
  const double p = stress_p(sig);
  const HardeningSlopes d = yield_hardening_slopes(h, dev_shape_tp(prm.yield, 0.0).gref, p);
  const double lk = prm.lambda0 - prm.kappa;
  if (prm.lc_form == 3) {
    const double l = prm.lc2 - prm.lc3 * std::log((s + p_atm) / p_atm);
    // Where the clamp on c is active (l < 0), c no longer changes with suction.
    const double dc_ds = l >= 0.0 ? -prm.lc3 / (s + p_atm) : 0.0;
    // Derivative of (lk·p0s + pc·c)/(c + lk) with respect to c.
    const double dp0_dc = (prm.pc - pt.p0s) * lk / ((h.c + lk) * (h.c + lk));
    return -d.mhat * d.mhat * (h.ps + p) * dp0_dc * dc_ds;
  }
  const double x = (prm.lc3 + prm.beta2 * s) * s;
  const double dlambda_ds = -prm.lambda0 * (1.0 - prm.lc2) * (prm.lc3 + 2.0 * prm.beta2 * s) * std::exp(-x);
  const double lmk = h.lambda - prm.kappa;
  // p0 = pc·exp(lk/(lambda-kappa)·ln(p0t/pc)), differentiated through lambda only.
  const double dp0_ds = -lk / (lmk * lmk) * std::log(h.p0t / prm.pc) * h.p0 * dlambda_ds;
  // Suction moves both ps and p0; their slopes of F are summed.
  return d.dps * h.dps_ds + d.dp0 * dp0_ds;
}

}  // namespace porvane::mechanics::tp
