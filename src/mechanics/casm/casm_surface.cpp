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
  if (p < 0.0) p = p_floor;
  if (p == 0.0) return 0.0;
  const double lnr = std::log(prm.r);
  double f = std::log(p / p0) / lnr;
  if (j >= j_shear) f += std::pow(sqrt3 * j / (critical_ratio(prm, theta) * p), prm.n);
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

double casm_f1(const CasmParams& prm, const GenStress& S) {
  const CasmInvariants inv = casm_invariants(S.sig);
  switch (prm.variant) {
    case Variant::saturated:
      return f1_saturated(prm, inv.p, inv.j, inv.theta, S.p0);
    default:
      // The other variants are refused when the material is read.
      return std::nan("");
  }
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
  if (j < j_shear) {
    d.fp = 1.0 / (p * lnr);
    d.gp = 3.0 * mt / p;
    d.gj = sqrt3 * (3.0 + mt) / p;
  } else {
    const double l = std::pow(sqrt3 * j / (mt * p), n);
    d.fp = -n * l / p + 1.0 / (p * lnr);
    d.fj = n * l / j;
    // dF/dtheta through M(theta): -n L dM/M with d ln M/d theta = -(3/4)(1 - a^4) cos 3 theta / den.
    if (mt != prm.m)
      d.ftheta = 0.75 * n * std::cos(3.0 * inv.theta) * (1.0 - sh.a4) * l / sh.den;
    const double q = sqrt3 * j;
    const double den = (2.0 * q + 3.0 * p) * (3.0 * p - q);
    d.gp = 27.0 * (mt * p - q) / den;
    d.gj = 3.0 * sqrt3 * ((3.0 * mt + 9.0) * p - 2.0 * mt * q) / den;
  }
  d.fp0 = -1.0 / (p0 * lnr);
  return d;
}

CasmGradients casm_gradients(const CasmParams& prm, const GenStress& S) {
  CasmGradients out;
  switch (prm.variant) {
    case Variant::saturated:
      out.d = casm_f1_derivatives(prm, S);
      break;
    default:
      // The other variants are refused when the material is read.
      out.d.fp = out.d.gp = std::nan("");
      break;
  }
  mech::LodeInvariants inv = lode_of(S.sig);
  mech::InvariantGradients ig;
  mech::invariant_derivs(inv, ig);
  for (int i = 1; i <= mech::nstress; ++i) {
    out.a(i) = out.d.fp * ig.dp(i) + out.d.fj * ig.dj(i) + out.d.ftheta * ig.dtheta(i);
    out.g(i) = out.d.gp * ig.dp(i) + out.d.gj * ig.dj(i);
  }
  out.a_p0 = out.d.fp0;
  out.g_p0 = out.g(1) + out.g(2) + out.g(3);
  return out;
}

double mohr_coulomb_g(double phi, double theta) {
  const double sp = std::sin(phi * deg);
  const double g = sp / (std::cos(theta) + std::sin(theta) * sp / sqrt3);
  return g < 1e-10 ? 1.0 : g;
}

PrincipalStresses casm_principal(const Vec6& sig) {
  // The tensor with the shears in the system's places: xy (1,2), yz (2,3), zx (1,3).
  double a[3][3] = {{sig(1), sig(4), sig(6)}, {sig(4), sig(2), sig(5)}, {sig(6), sig(5), sig(3)}};
  double v[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  double largest = 0.0;
  for (int i = 1; i <= mech::nstress; ++i) largest = std::max(largest, std::fabs(sig(i)));
  const double tol = 1e-20 * largest;
  constexpr int planes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (int sweep = 0; sweep < 50; ++sweep) {
    if (std::fabs(a[0][1]) + std::fabs(a[1][2]) + std::fabs(a[0][2]) <= tol) break;
    for (const auto& pl : planes) {
      const int i = pl[0], j = pl[1];
      if (a[i][j] == 0.0) continue;
      const double th = (a[j][j] - a[i][i]) / (2.0 * a[i][j]);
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
  std::sort(order.begin(), order.end(), [&](int x, int y) { return a[x][x] < a[y][y]; });
  for (int k = 0; k < 3; ++k) {
    out.value[k] = a[order[k]][order[k]];
    for (int r = 0; r < 3; ++r) out.dir[k][r] = v[r][order[k]];
  }
  const double d1 = out.value[0], d2 = out.value[1], d3 = out.value[2];
  out.mean = (d1 + d2 + d3) / 3.0;
  out.q = std::sqrt(((d1 - d2) * (d1 - d2) + (d2 - d3) * (d2 - d3) + (d3 - d1) * (d3 - d1)) / 2.0);
  return out;
}

}  // namespace porvane::mechanics::casm
