#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "casm_fixture.hpp"
#include "mechanics/casm/casm_surface.hpp"

using namespace porvane;
using namespace porvane::mechanics::casm;
using namespace porvane::mechanics::casm::test;

namespace {

constexpr double deg = std::numbers::pi / 180.0;
const double sqrt3 = std::sqrt(3.0);

// Rowe's stress-dilatancy potential with q = sqrt(3) J and M = M(theta) held fixed.
double potential(double p, double j, double mt) {
  const double q = sqrt3 * j;
  return 3.0 * mt * std::log(p) + (3.0 + 2.0 * mt) * std::log(2.0 * q / p + 3.0) -
         (3.0 - mt) * std::log(3.0 - q / p);
}

// The stress rotated by the rotation matrix R: R sigma R^T, in the system's component order
// (xx, yy, zz, xy, yz, zx).
Vec6 rotated(const Vec6& s, const double r[3][3]) {
  const double t[3][3] = {{s(1), s(4), s(6)}, {s(4), s(2), s(5)}, {s(6), s(5), s(3)}};
  double o[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) o[i][j] += r[i][k] * t[k][l] * r[j][l];
  return vec(o[0][0], o[1][1], o[2][2], o[0][1], o[1][2], o[2][0]);
}

}  // namespace

TEST(CasmInvariants, LodeAngleAndHydrostaticFloor) {
  struct Case {
    Vec6 sig;
    double p, j, theta_deg;
  };
  const Case cases[] = {
      {vec(3.0, 1.0, 1.0), 5.0 / 3.0, 2.0 / sqrt3, -30.0},  // triaxial compression
      {vec(1.0, 3.0, 3.0), 7.0 / 3.0, 2.0 / sqrt3, 30.0},   // triaxial extension
      {vec(2.0, 1.0, 0.0), 1.0, 1.0, 0.0},                  // plane shear, J3 = 0
      {vec(2.0, 2.0, 2.0, 0.0, 0.0, 0.0), 2.0, 0.0, 0.0},   // hydrostatic
      // J2 just below 1e-10 counts as hydrostatic, J = 0 rather than sqrt(J2).
      {vec(1.0, 1.0, 1.0, 0.99e-5), 1.0, 0.0, 0.0},
      {vec(1.0, 1.0, 1.0, 1.01e-5), 1.0, 1.01e-5, 0.0},
  };
  for (const Case& c : cases) {
    const CasmInvariants inv = casm_invariants(c.sig);
    EXPECT_NEAR(inv.p, c.p, 1e-14);
    EXPECT_NEAR(inv.j, c.j, 1e-14);
    EXPECT_NEAR(inv.theta / deg, c.theta_deg, 1e-6);
  }
  // M(theta): M on the compression meridian, a M on the extension meridian.
  const CasmParams prm = clay();
  const double a = (3.0 - std::sin(30.0 * deg)) / (3.0 + std::sin(30.0 * deg));
  EXPECT_NEAR(critical_ratio(prm, -30.0 * deg), 1.2, 1e-14);
  EXPECT_NEAR(critical_ratio(prm, 30.0 * deg), a * 1.2, 1e-14);
}

// F1 is a function of the stress tensor: rotating the axes (shears included) leaves it and
// the Lode angle unchanged, which holds only when the fifth component is the yz shear and the
// sixth the zx shear, as everywhere in the mechanics.
TEST(CasmSurface, YieldValueIndependentOfAxes) {
  const CasmParams prm = clay();
  const Vec6 sig = vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1);
  const double c1 = std::cos(0.7), s1 = std::sin(0.7), c2 = std::cos(-0.4), s2 = std::sin(-0.4);
  // About z, then about x.
  const double rz[3][3] = {{c1, -s1, 0.0}, {s1, c1, 0.0}, {0.0, 0.0, 1.0}};
  const double rx[3][3] = {{1.0, 0.0, 0.0}, {0.0, c2, -s2}, {0.0, s2, c2}};
  const Vec6 rot = rotated(rotated(sig, rz), rx);
  const CasmInvariants a = casm_invariants(sig), b = casm_invariants(rot);
  EXPECT_NEAR(a.theta, b.theta, 1e-12);
  EXPECT_NEAR(a.j3, b.j3, 1e-13);
  EXPECT_NEAR(casm_f1(prm, gen(sig, 1.5)), casm_f1(prm, gen(rot, 1.5)), 1e-12);
}

// F1 = 0 on the normal compression line and at the critical state p = p0/r,
// sqrt(3) J = M(theta) p, on every Lode angle and for any n; the potential has no volumetric
// flow there, so the critical state is stationary under isochoric shear.
TEST(CasmSurface, ZeroOnNormalCompressionLineAndAtCriticalState) {
  for (double n : {1.0, 1.7, 2.0, 4.5}) {
    for (double r : {1.5, 2.0, 2.718}) {
      const CasmParams prm = clay(n, r);
      const double p0 = 2.5;
      EXPECT_NEAR(casm_f1(prm, gen(stress_of(p0, 0.0, 0.0), p0)), 0.0, 1e-15);
      for (double th : {-30.0, -12.0, 0.0, 17.0, 30.0}) {
        const double p = p0 / r, j = critical_ratio(prm, th * deg) * p / sqrt3;
        const GenStress cs = gen(stress_of(p, j, th * deg), p0);
        EXPECT_NEAR(casm_f1(prm, cs), 0.0, 1e-12) << "n " << n << " r " << r << " theta " << th;
        const CasmGradients g = casm_gradients(prm, cs);
        EXPECT_NEAR(g.d.gp, 0.0, 1e-12);
        EXPECT_NEAR(g.g_p0, 0.0, 1e-12);
      }
    }
  }
}

TEST(CasmSurface, TensionAndZeroMeanStress) {
  const CasmParams prm = clay();
  // A tensile mean stress is evaluated at p = 1e-5, p = 0 gives 0.
  EXPECT_DOUBLE_EQ(casm_f1(prm, gen(stress_of(-0.5, 0.0, 0.0), 1.0)), std::log(1e-5) / std::log(2.0));
  EXPECT_EQ(casm_f1(prm, gen(stress_of(0.0, 0.0, 0.0), 1.0)), 0.0);
  // Hydrostatic (theta = 0): ln(p/p0)/ln r; gradients (Fp/3)(1, 1, 1, 0, 0, 0) and Gp = 3 M(0)/p.
  const GenStress h = gen(stress_of(0.5, 0.0, 0.0), 1.0);
  EXPECT_DOUBLE_EQ(casm_f1(prm, h), -1.0);
  const CasmGradients g = casm_gradients(prm, h);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_DOUBLE_EQ(g.a(i), 1.0 / (0.5 * std::log(2.0)) / 3.0);
    EXPECT_DOUBLE_EQ(g.g(i), 3.0 * critical_ratio(prm, 0.0) / 0.5 / 3.0);
    EXPECT_EQ(g.a(i + 3), 0.0);
    EXPECT_EQ(g.g(i + 3), 0.0);
  }
}

// Derivatives against central differences at a general state (shears in all three planes,
// Lode angle away from the meridians and from 0).
TEST(CasmSurface, DerivativesAgainstDifferences) {
  for (double n : {1.3, 2.0}) {
    const CasmParams prm = clay(n);
    const double p0 = 1.8;
    const double p = 1.1, j = 0.45, th = -0.23;
    auto f_inv = [&](double pp, double jj, double tt) {
      return casm_f1(prm, gen(stress_of(pp, jj, tt), p0));
    };
    const F1Derivatives d = casm_f1_derivatives(prm, gen(stress_of(p, j, th), p0));
    const double h = 1e-6;
    const double mt = critical_ratio(prm, th);
    struct Row {
      const char* name;
      double analytic, difference;
    };
    const Row rows[] = {
        {"Fp", d.fp, (f_inv(p + h, j, th) - f_inv(p - h, j, th)) / (2 * h)},
        {"FJ", d.fj, (f_inv(p, j + h, th) - f_inv(p, j - h, th)) / (2 * h)},
        {"Ftheta", d.ftheta, (f_inv(p, j, th + h) - f_inv(p, j, th - h)) / (2 * h)},
        {"Gp", d.gp, (potential(p + h, j, mt) - potential(p - h, j, mt)) / (2 * h)},
        {"GJ", d.gj, (potential(p, j + h, mt) - potential(p, j - h, mt)) / (2 * h)},
        {"Fp0", d.fp0,
         (casm_f1(prm, gen(stress_of(p, j, th), p0 + h)) - casm_f1(prm, gen(stress_of(p, j, th), p0 - h))) /
             (2 * h)},
    };
    for (const Row& r : rows)
      EXPECT_NEAR(r.analytic, r.difference, 1e-7 * (1.0 + std::fabs(r.analytic))) << r.name << " n " << n;
    EXPECT_NE(d.ftheta, 0.0);

    // a = dF/dsigma over the six components, shears included.
    const Vec6 sig = vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1);
    const CasmGradients g = casm_gradients(prm, gen(sig, p0));
    for (int i = 1; i <= 6; ++i) {
      Vec6 up = sig, dn = sig;
      up(i) += h;
      dn(i) -= h;
      const double fd = (casm_f1(prm, gen(up, p0)) - casm_f1(prm, gen(dn, p0))) / (2 * h);
      EXPECT_NEAR(g.a(i), fd, 1e-7 * (1.0 + std::fabs(fd))) << "a(" << i << ") n " << n;
    }
    EXPECT_EQ(g.a_p0, g.d.fp0);
    EXPECT_NEAR(g.g_p0, g.g(1) + g.g(2) + g.g(3), 1e-15);
    EXPECT_NEAR(g.g_p0, g.d.gp, 1e-13);
  }
}

TEST(CasmSurface, MohrCoulombShape) {
  struct Case {
    double phi, theta, g;
  };
  const double s30 = 0.5, c30 = std::sqrt(3.0) / 2.0;
  const Case cases[] = {
      {30.0, 0.0, 0.5},
      {30.0, -30.0 * deg, s30 / (c30 - 0.5 * s30 / sqrt3)},
      {30.0, 30.0 * deg, s30 / (c30 + 0.5 * s30 / sqrt3)},
      {0.0, 0.2, 1.0},     // g = 0 is below 1e-10
      {-10.0, 0.0, 1.0},   // negative g
  };
  for (const Case& c : cases) EXPECT_NEAR(mohr_coulomb_g(c.phi, c.theta), c.g, 1e-15) << c.phi << " " << c.theta;
}

// Principal stresses: sorted, with orthonormal directions that diagonalise the tensor (the
// fifth component the yz shear, the sixth the zx shear); a diagonal tensor needs no rotation.
TEST(CasmSurface, PrincipalStresses) {
  const PrincipalStresses d = casm_principal(vec(2.0, -1.0, 0.5));
  EXPECT_EQ(d.value, (std::array<double, 3>{-1.0, 0.5, 2.0}));
  EXPECT_EQ(d.dir[0], (std::array<double, 3>{0.0, 1.0, 0.0}));
  const PrincipalStresses z = casm_principal(Vec6{});
  EXPECT_EQ(z.value, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_EQ(z.q, 0.0);

  for (const Vec6& sig : {vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1), vec(1.0, 1.0, 1.0, 0.0, 0.3, 0.0),
                          vec(-2.0, 0.5, 0.1, 1e-3, 2.0, -0.7)}) {
    const PrincipalStresses ps = casm_principal(sig);
    const CasmInvariants inv = casm_invariants(sig);
    EXPECT_LE(ps.value[0], ps.value[1]);
    EXPECT_LE(ps.value[1], ps.value[2]);
    EXPECT_NEAR(ps.mean, inv.p, 1e-14);
    EXPECT_NEAR(ps.q, sqrt3 * inv.j, 1e-13);
    const double t[3][3] = {{sig(1), sig(4), sig(6)}, {sig(4), sig(2), sig(5)}, {sig(6), sig(5), sig(3)}};
    for (int k = 0; k < 3; ++k) {
      for (int r = 0; r < 3; ++r) {
        double tv = 0.0;
        for (int c = 0; c < 3; ++c) tv += t[r][c] * ps.dir[k][c];
        EXPECT_NEAR(tv, ps.value[k] * ps.dir[k][r], 1e-13);
      }
      for (int l = 0; l < 3; ++l) {
        double dot = 0.0;
        for (int r = 0; r < 3; ++r) dot += ps.dir[k][r] * ps.dir[l][r];
        EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-14);
      }
    }
  }
}
