#include "mechanics/laws/lode_invariants.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::mech {

namespace {

// tan of the held 3 theta, 89.7 degrees.
constexpr double tan_limit = 190.98418637783402;

// Normal (1..3) and shear (4..6) components.
bool normal(int i) { return i <= nnormal; }

// 3 theta where the derivatives of theta follow sin 3 theta exactly; beyond the cut it is
// held at 89.7 degrees with the sign of theta.
bool within_cut(double theta) { return std::fabs(theta) <= lode::theta_cut; }

}  // namespace

LodeInvariants invariants_lode(FView<const double, 1> sig, double j_floor) {
  LodeInvariants inv;
  inv.p = (sig(1) + sig(2) + sig(3)) / 3.0;
  for (int i = 1; i <= nstress; ++i) inv.s(i) = normal(i) ? sig(i) - inv.p : sig(i);
  const Vec6& s = inv.s;
  const double j2 = (s(1) * s(1) + s(2) * s(2) + s(3) * s(3)) / 2.0 + s(4) * s(4) + s(5) * s(5) +
                    s(6) * s(6);
  inv.j = std::sqrt(j2);
  if (inv.j < j_floor) inv.j = 0.0;
  // Determinant of [[s1, s4, s6], [s4, s2, s5], [s6, s5, s3]].
  inv.j3 = (s(1) * s(1) * s(1) + s(2) * s(2) * s(2) + s(3) * s(3) * s(3)) / 3.0 +
           s(4) * s(4) * (s(1) + s(2)) + s(5) * s(5) * (s(2) + s(3)) + s(6) * s(6) * (s(3) + s(1)) +
           2.0 * s(4) * s(5) * s(6);
  if (inv.j >= j_floor) {
    const double x = std::clamp(-lode::lode_factor * inv.j3 / (j2 * inv.j), -1.0, 1.0);
    inv.theta = std::asin(x) / 3.0;
  }
  return inv;
}

void invariant_derivs(const LodeInvariants& inv, InvariantGradients& g, double j_floor) {
  for (int i = 1; i <= nstress; ++i) g.dp(i) = normal(i) ? 1.0 / 3.0 : 0.0;
  const double j = inv.j;
  if (j < j_floor) {
    g.dj = Vec6{};
    g.dtheta = Vec6{};
    return;
  }
  const Vec6& s = inv.s;
  for (int i = 1; i <= nstress; ++i) g.dj(i) = normal(i) ? s(i) / (2.0 * j) : s(i) / j;

  // Diagonal of s.s.
  const double sxx = s(1) * s(1) + s(4) * s(4) + s(6) * s(6);
  const double syy = s(4) * s(4) + s(2) * s(2) + s(5) * s(5);
  const double szz = s(6) * s(6) + s(5) * s(5) + s(3) * s(3);
  g.dj3(1) = (2.0 * sxx - syy - szz) / 3.0;
  g.dj3(2) = (2.0 * syy - sxx - szz) / 3.0;
  g.dj3(3) = (2.0 * szz - sxx - syy) / 3.0;
  g.dj3(4) = 2.0 * ((s(1) + s(2)) * s(4) + s(5) * s(6));
  g.dj3(5) = 2.0 * ((s(2) + s(3)) * s(5) + s(4) * s(6));
  g.dj3(6) = 2.0 * ((s(3) + s(1)) * s(6) + s(4) * s(5));

  if (within_cut(inv.theta)) {
    // d theta = -(sqrt(3)/2)/cos 3 theta (dJ3/J^3 - 3 J3 dJ/J^4): the derivative of
    // sin 3 theta = -(3 sqrt(3)/2) J3/J^3, finite also where J3 = 0.
    const double j3c = j * j * j, j4 = j3c * j;
    const double c = -(lode::lode_factor / 3.0) / std::cos(3.0 * inv.theta);
    for (int i = 1; i <= nstress; ++i) g.dtheta(i) = c * (g.dj3(i) / j3c - 3.0 * inv.j3 * g.dj(i) / j4);
  } else {
    // Near a meridian J3 is far from 0; tan 3 theta is held at tan 89.7 degrees.
    const double t = std::copysign(tan_limit, inv.theta);
    for (int i = 1; i <= nstress; ++i)
      g.dtheta(i) = (-t / j) * g.dj(i) + (t / (3.0 * inv.j3)) * g.dj3(i);
  }
}

void j3_hessian(const Vec6& s, Mat6& q) {
  q = Mat6{};
  q(1, 1) = 2.0 * s(1) / 3.0;
  q(2, 2) = 2.0 * s(2) / 3.0;
  q(3, 3) = 2.0 * s(3) / 3.0;
  q(1, 2) = 2.0 * s(3) / 3.0;
  q(1, 3) = 2.0 * s(2) / 3.0;
  q(2, 3) = 2.0 * s(1) / 3.0;
  q(1, 4) = q(2, 4) = 2.0 * s(4) / 3.0;
  q(3, 4) = -4.0 * s(4) / 3.0;
  q(2, 5) = q(3, 5) = 2.0 * s(5) / 3.0;
  q(1, 5) = -4.0 * s(5) / 3.0;
  q(1, 6) = q(3, 6) = 2.0 * s(6) / 3.0;
  q(2, 6) = -4.0 * s(6) / 3.0;
  q(4, 4) = -2.0 * s(3);
  q(5, 5) = -2.0 * s(1);
  q(6, 6) = -2.0 * s(2);
  q(4, 5) = 2.0 * s(6);
  q(4, 6) = 2.0 * s(5);
  q(5, 6) = 2.0 * s(4);
  for (int a = 1; a <= nstress; ++a)
    for (int b = 1; b < a; ++b) q(a, b) = q(b, a);
}

void invariant_derivs2(const LodeInvariants& inv, const InvariantGradients& g, InvariantHessians& h,
                       double j_floor) {
  const double j = inv.j;
  if (j < j_floor) {
    h.d2j = Mat6{};
    return;
  }
  const Vec6& s = inv.s;
  const double j3c = j * j * j;
  for (int a = 1; a <= nstress; ++a)
    for (int b = 1; b <= nstress; ++b) {
      double v;
      if (normal(a) && normal(b))
        v = (a == b ? 1.0 / (3.0 * j) : -1.0 / (6.0 * j)) - s(a) * s(b) / (4.0 * j3c);
      else if (normal(a) != normal(b))
        v = -s(a) * s(b) / (2.0 * j3c);
      else
        v = (a == b ? 1.0 / j : 0.0) - s(a) * s(b) / j3c;
      h.d2j(a, b) = v;
    }

  Mat6& q = h.d2j3;
  j3_hessian(s, q);

  const Vec6 &dj = g.dj, &dj3 = g.dj3, &dth = g.dtheta;
  if (within_cut(inv.theta)) {
    // theta = asin(x)/3 with x = -(3 sqrt(3)/2) J3/J^3:
    //   d2 theta = d2x/(3 cos 3 theta) + 3 tan 3 theta dtheta dtheta,
    //   d2x = -(3 sqrt(3)/2) (d2J3/J^3 - 3 (dJ3 dJ + dJ dJ3)/J^4 + 12 J3 dJ dJ/J^5 - 3 J3 d2J/J^4),
    // with no division by J3.
    const double phi = 3.0 * inv.theta;
    const double c = 1.0 / (3.0 * std::cos(phi));
    const double t3 = 3.0 * std::tan(phi);
    const double j4 = j3c * j, j5 = j4 * j;
    for (int a = 1; a <= nstress; ++a)
      for (int b = 1; b <= nstress; ++b) {
        const double d2x = -lode::lode_factor *
                           (q(a, b) / j3c - 3.0 * (dj3(a) * dj(b) + dj(a) * dj3(b)) / j4 +
                            12.0 * inv.j3 * dj(a) * dj(b) / j5 - 3.0 * inv.j3 * h.d2j(a, b) / j4);
        h.d2theta(a, b) = c * d2x + t3 * dth(a) * dth(b);
      }
  } else {
    const double phi = std::copysign(lode::three_theta_limit, inv.theta);
    const double hh = -std::tan(phi);
    const double kk = -1.0 / (std::cos(phi) * std::cos(phi));
    Vec6 n;
    for (int a = 1; a <= nstress; ++a) n(a) = kk * (3.0 * dj(a) / j - dj3(a) / inv.j3);
    for (int a = 1; a <= nstress; ++a)
      for (int b = a; b <= nstress; ++b) {
        const double v =
            dth(b) * n(a) +
            hh * (h.d2j(a, b) / j - dj(a) * dj(b) / (j * j) -
                  (q(a, b) - dj3(a) * dj3(b) / inv.j3) / (3.0 * inv.j3));
        h.d2theta(a, b) = h.d2theta(b, a) = v;
      }
  }
}

}  // namespace porvane::mech
