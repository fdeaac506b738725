// What the viscoplastic mechanisms share: the corner branches of the Lode-angle functions,
// the rounded Mohr-Coulomb potential, the guards at the apex and the flow vectors and second
// derivative built from the invariant coefficients.
#include "mechanics/laws/evp_mechanisms.hpp"

#include <cmath>

namespace porvane::mech {

namespace {
// Value that apex_guards puts into fp and gp at the apex and into gjj at the axis, where the true
// derivatives of the invariants are lost.
constexpr double guard = 0.01;
}  // namespace

double CornerBranch::value(double theta) const {
  const double u = std::sin(3.0 * theta);
  return a + b * u + c * u * u;
}
double CornerBranch::slope(double theta) const {
  // With u = sin 3 theta, d(c u^2)/dtheta = 6 c u cos 3 theta, which is written here as 3 c sin 6
  // theta.
  return 3.0 * b * std::cos(3.0 * theta) + 3.0 * c * std::sin(6.0 * theta);
}
double CornerBranch::curvature(double theta) const {
  return -9.0 * b * std::sin(3.0 * theta) + 18.0 * c * std::cos(6.0 * theta);
}

CornerBranch match_corner(double theta0, double f, double f1) {
  CornerBranch k;
  // Needs cos 3 theta0 nonzero, so |theta0| must be below 30 degrees; c stays 0, so the curvature
  // is not matched.
  k.b = f1 / (3.0 * std::cos(3.0 * theta0));
  k.a = f - k.b * std::sin(3.0 * theta0);
  return k;
}

CornerBranch match_corner(double theta0, double f, double f1, double f2) {
  const double u0 = std::sin(3.0 * theta0), c3 = std::cos(3.0 * theta0);
  const double beta = f1 / (3.0 * c3);  // b + 2 c u0
  CornerBranch k;
  // The curvature at theta0 is -9 b u0 + 18 c cos 6 theta0; with cos 6 theta0 = 1 - 2 u0^2 and b =
  // beta - 2 c u0 it becomes -9 u0 beta + 18 c c3^2, which is solved here for c. At theta0 = 0
  // this gives c = f2/18, b = f1/3 and a = f.
  k.c = (f2 + 9.0 * u0 * beta) / (18.0 * c3 * c3);
  k.b = beta - 2.0 * k.c * u0;
  k.a = f - k.b * u0 - k.c * u0 * u0;
  return k;
}

void assemble_flow(const InvariantCoefficients& c, const InvariantGradients& g,
                   const InvariantHessians& h, MechanismSurfaces& out) {
  for (int i = 1; i <= nstress; ++i) {
    out.nf(i) = c.fp * g.dp(i) + c.fj * g.dj(i) + c.fth * g.dtheta(i);
    out.ng(i) = c.gp * g.dp(i) + c.gj * g.dj(i) + c.gth * g.dtheta(i);
  }
  // H is the chain rule through J and theta only: G is linear in p and p is linear in the stress,
  // so no p term enters.
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i)
      out.h(i, j) = g.dj(i) * (c.gjj * g.dj(j) + c.gjth * g.dtheta(j)) +
                    g.dtheta(i) * (c.gthth * g.dtheta(j) + c.gjth * g.dj(j)) + c.gj * h.d2j(i, j) +
                    c.gth * h.d2theta(i, j);
}

void mechanism_flow(const LodeInvariants& inv, InvariantCoefficients co, double m,
                    MechanismSurfaces& out, double threshold) {
  // co is a copy, so the guards leave the caller's coefficients untouched. They run before the
  // flag is set, so at the apex, where fp and gp both become 0.01, only m < 1 can raise it.
  apex_guards(inv, co, threshold);
  out.nonsym = m < 1.0 || std::fabs(co.gp - co.fp) > 1e-6;
  InvariantGradients g;
  InvariantHessians h;
  invariant_derivs(inv, g);
  invariant_derivs2(inv, g, h);
  assemble_flow(co, g, h, out);
}

void apex_guards(const LodeInvariants& inv, InvariantCoefficients& c, double threshold) {
  if (std::fabs(inv.p) <= threshold) c.fp = c.gp = guard;
  if (std::sqrt(3.0) * inv.j <= threshold) {
    // At the axis the theta coefficients and gjth keep their values; only the J terms are
    // replaced.
    c.fj = c.gj = 2.0;
    c.gjj = guard;
  }
}

double rounded_potential(const RoundedPotential& rp, const LodeInvariants& inv, InvariantCoefficients& c) {
  const double sp = std::sin(rp.psi);
  const double s = sp * inv_sqrt3;
  const double th = inv.theta;
  double k, k1, k2;
  if (std::fabs(th) < rp.theta_t) {
    k = std::cos(th) - s * std::sin(th);
    k1 = -std::sin(th) - s * std::cos(th);
    // The second derivative of cos theta - s sin theta is its own negative.
    k2 = -k;
  } else {
    // Meets cos theta - s sin theta at the transition angle of the same sign with equal
    // value, slope and curvature.
    const double t0 = th < 0.0 ? -rp.theta_t : rp.theta_t;
    const double f = std::cos(t0) - s * std::sin(t0);
    // Passing -f as the curvature keeps K_G'' continuous at theta_t, so the Hessian has no jump
    // there.
    const CornerBranch br = match_corner(t0, f, -std::sin(t0) - s * std::cos(t0), -f);
    k = br.value(th);
    k1 = br.slope(th);
    k2 = br.curvature(th);
  }
  const double j = inv.j;
  // r is zero only where both J K_G and a sin psi are zero; the J and theta coefficients then stay
  // 0.
  const double r = std::sqrt(j * j * k * k + rp.a * rp.a * sp * sp);
  c.gp = rp.m * sp;
  c.gj = c.gth = c.gjj = c.gjth = c.gthth = 0.0;
  if (r > 0.0) {
    const double r3 = r * r * r;
    const double jk2 = j * j * k * k;
    c.gj = j * k * k / r;
    c.gth = j * j * k * k1 / r;
    c.gjj = (1.0 / r - jk2 / r3) * k * k;
    c.gjth = (2.0 / r - jk2 / r3) * j * k * k1;
    c.gthth = j * j * ((k * k2 + k1 * k1) / r - jk2 * k1 * k1 / r3);
  }
  return rp.m * inv.p * sp + r - rp.cohesion * std::cos(rp.psi);
}

}  // namespace porvane::mech
