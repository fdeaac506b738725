#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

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

// Unsaturated variant: F1 at p + ps against p0(s) + ps; at zero suction p0(s) = p0* and the
// suction derivative Fs is 0.  a, a_p0 and Fs against central differences.
TEST(CasmSurfaceUnsaturated, YieldValueAndDerivativesAgainstDifferences) {
  const double p0 = 1.8, h = 1e-6;
  const Vec6 sig = vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1);
  for (int flow : {1, 2, 3}) {
    const CasmParams prm = unsaturated_clay(flow);
    // Zero suction: p0(s) = p0*, ps = ps0.
    const CasmVars dry{1.0, 0.0, 0.0, 0.0};
    const LcParams lc0 = casm_lc_params(prm, p0, 0.0, 1.0);
    EXPECT_NEAR(lc0.p0s, p0, 1e-14);
    EXPECT_EQ(lc0.ps, 0.05);
    EXPECT_EQ(casm_gradients(prm, gen(sig, p0), dry).fs, 0.0);
    for (double s : {0.5, 2.0}) {
      const CasmVars v{1.0, s, 0.0, 0.0};
      // p0(s) grows with suction above pc: lambda(s) < lambda.
      const LcParams lc = casm_lc_params(prm, p0, s, 1.0);
      EXPECT_GT(lc.p0s, p0);
      EXPECT_NEAR(lc.p0s, 0.1 * std::pow(18.0, 0.09 / (0.1 * (0.25 * std::exp(-s) + 0.75) - 0.01)), 1e-12);
      EXPECT_DOUBLE_EQ(lc.ps, 0.05 + 0.2 * s);
      const CasmGradients g = casm_gradients(prm, gen(sig, p0), v);
      for (int i = 1; i <= 6; ++i) {
        Vec6 up = sig, dn = sig;
        up(i) += h;
        dn(i) -= h;
        const double fd = (casm_f1(prm, gen(up, p0), v) - casm_f1(prm, gen(dn, p0), v)) / (2 * h);
        EXPECT_NEAR(g.a(i), fd, 1e-7 * (1.0 + std::fabs(fd))) << "a(" << i << ") s " << s;
      }
      const double fd_p0 = (casm_f1(prm, gen(sig, p0 + h), v) - casm_f1(prm, gen(sig, p0 - h), v)) / (2 * h);
      EXPECT_NEAR(g.a_p0, fd_p0, 1e-7 * (1.0 + std::fabs(fd_p0))) << "s " << s;
      CasmVars up = v, dn = v;
      up.s += h;
      dn.s -= h;
      const double fd_s = (casm_f1(prm, gen(sig, p0), up) - casm_f1(prm, gen(sig, p0), dn)) / (2 * h);
      EXPECT_NEAR(g.fs, fd_s, 1e-7 * (1.0 + std::fabs(fd_s))) << "s " << s;
      EXPECT_LT(g.fs, 0.0);  // drying moves the state inside
      // Flow rule 3 is associated without the Lode term.
      if (flow == 3) {
        EXPECT_EQ(g.d.gp, g.d.fp);
        EXPECT_EQ(g.d.gj, g.d.fj);
      }
    }
  }
}

// Flow rule 2: the potential has the yield-function form with q scaled by q2; its derivatives
// against differences of that form.
TEST(CasmSurfaceUnsaturated, PotentialOfFlowRuleTwo) {
  CasmParams prm = unsaturated_clay(2);
  prm.q2 = 0.7;
  const double p = 1.1, j = 0.45, th = -0.23, s = 0.5, h = 1e-6;
  const CasmVars v{1.0, s, 0.0, 0.0};
  const double ps = 0.05 + 0.2 * s, mt = critical_ratio(prm, th);
  auto pot = [&](double pp, double jj) {
    return std::pow(0.7 * sqrt3 * jj / (mt * (pp + ps)), prm.n) + std::log(pp + ps) / std::log(2.0);
  };
  const CasmGradients g = casm_gradients(prm, gen(stress_of(p, j, th), 1.8), v);
  EXPECT_NEAR(g.d.gp, (pot(p + h, j) - pot(p - h, j)) / (2 * h), 1e-7);
  EXPECT_NEAR(g.d.gj, (pot(p, j + h) - pot(p, j - h)) / (2 * h), 1e-7);
}

// Bonded variant: F1 at p + pt against (1 + b) p0* + pt, zero on the normal compression line
// of the structured soil, p = (1 + b) p0*; a over the stresses and a_p0 = dF/dp0* at fixed b
// (through both the apparent preconsolidation and the tensile strength) against differences;
// the bonding decays as H exp(-(x - x0)).
TEST(CasmSurfaceBonded, YieldValueAndDerivativesAgainstDifferences) {
  const CasmParams prm = bonded_clay();
  const double p0 = 1.2, h = 1e-6;
  for (double x : {0.0, 0.4}) {
    const double b = casm_bonding(prm, x);
    EXPECT_DOUBLE_EQ(b, 2.0 * std::exp(-x));
    const CasmVars v{1.0, 0.0, x, b};
    EXPECT_NEAR(casm_f1(prm, gen(stress_of((1.0 + b) * p0, 0.0, 0.0), p0), v), 0.0, 1e-14);
    const BondParams bp = casm_bond_params(prm, p0, b);
    EXPECT_DOUBLE_EQ(bp.p0, (1.0 + b) * p0);
    EXPECT_DOUBLE_EQ(bp.pt, 0.1 * b * p0);
    const Vec6 sig = vec(2.3, 1.7, 1.9, 0.25, -0.15, 0.1);
    const CasmGradients g = casm_gradients(prm, gen(sig, p0), v);
    for (int i = 1; i <= 6; ++i) {
      Vec6 up = sig, dn = sig;
      up(i) += h;
      dn(i) -= h;
      const double fd = (casm_f1(prm, gen(up, p0), v) - casm_f1(prm, gen(dn, p0), v)) / (2 * h);
      EXPECT_NEAR(g.a(i), fd, 1e-7 * (1.0 + std::fabs(fd))) << "a(" << i << ") x " << x;
    }
    const double fd_p0 = (casm_f1(prm, gen(sig, p0 + h), v) - casm_f1(prm, gen(sig, p0 - h), v)) / (2 * h);
    EXPECT_NEAR(g.a_p0, fd_p0, 1e-7 * (1.0 + std::fabs(fd_p0))) << "x " << x;
    // dF/db at fixed p0*: Fp0 p0* + Fpt kt p0*.
    CasmVars bu = v, bd = v;
    bu.b += h;
    bd.b -= h;
    const double fd_b = (casm_f1(prm, gen(sig, p0), bu) - casm_f1(prm, gen(sig, p0), bd)) / (2 * h);
    EXPECT_NEAR((g.d.fp0 + g.fpt * prm.kt) * p0, fd_b, 1e-7 * (1.0 + std::fabs(fd_b))) << "x " << x;
    EXPECT_NEAR(g.bx, -b, 1e-15);
    // Rowe's potential of the bonded variant is taken in p itself, not p + pt.
    const CasmGradients sat = casm_gradients(clay(), gen(sig, p0));
    EXPECT_NEAR(g.d.gp, sat.d.gp, 1e-13);
    EXPECT_NEAR(g.d.gj, sat.d.gj, 1e-13);
  }
}

// Second surface of the two-surface variant: -x on the hydrostatic axis, finite beyond the
// Mohr-Coulomb limit (J capped at 0.999999 Jmax); its gradient and dF2/dx (through x, the
// friction angle in degrees per unit x and the cohesion) against differences with the pressure
// factor A constant (exponent 0), as its derivatives hold it.
TEST(CasmSurfaceTwoSurface, SecondSurfaceAndDerivatives) {
  const CasmParams prm = two_surface_clay();
  EXPECT_DOUBLE_EQ(casm_f2(prm, gen(stress_of(1.0, 0.0, 0.0), 1.0, 0.003)), -0.003);
  const F2Params fp = casm_f2_params(prm, 0.01);
  EXPECT_DOUBLE_EQ(fp.c, 0.02);
  EXPECT_DOUBLE_EQ(fp.phi2, 31.0);
  // Beyond the limit: the value at 0.999999 Jmax.
  const double g = mohr_coulomb_g(30.0, -0.3);
  const double ca = 0.01 / std::tan(30.0 * deg);
  const double jmax = g * (1.0 + ca) / 1.1;
  const double k = std::pow((1.0 + ca) / (ca + 0.1), 0.5);
  const double j = 0.999999 * jmax;
  const double expected = j / (50.0 * k * (1.0 - j / jmax)) - 2.0 * j / (200.0 * k);
  EXPECT_NEAR(casm_f2(prm, gen(stress_of(1.0, 2.0 * jmax, -0.3), 1.0)), expected, 1e-9 * expected);
  EXPECT_TRUE(std::isfinite(expected));

  struct Case {
    const char* what;
    double c0, c_x, phi_x;
  };
  // The cohesion grows with x also from c0 = 0, and the friction angle is in degrees.
  const Case cases[] = {{"fixture", 0.01, 1.0, 100.0}, {"no initial cohesion", 0.0, 1.0, 100.0}, {"constant", 0.02, 0.0, 0.0}};
  for (const Case& c : cases) {
    CasmParams p = two_surface_clay(0.0);
    p.c0 = c.c0;
    p.c_x = c.c_x;
    p.phi_x = c.phi_x;
    const Vec6 sig = vec(1.3, 0.7, 0.9, 0.05, -0.03, 0.02);
    const double x = 0.004, h = 1e-7;
    const GenStress S = gen(sig, 1.5, x);
    ASSERT_LT(casm_invariants(sig).j, jmax);
    const CasmGradients gr = casm_gradients(p, S, {}, Flags{0, 1});
    EXPECT_EQ(gr.a_p0, 0.0);
    for (int i = 1; i <= 6; ++i) {
      Vec6 up = sig, dn = sig;
      up(i) += h;
      dn(i) -= h;
      const double fd = (casm_f2(p, gen(up, 1.5, x)) - casm_f2(p, gen(dn, 1.5, x))) / (2 * h);
      EXPECT_NEAR(gr.a(i), fd, 1e-6 * (1.0 + std::fabs(fd))) << c.what << " a(" << i << ")";
    }
    const double fd_x = (casm_f2(p, gen(sig, 1.5, x + h)) - casm_f2(p, gen(sig, 1.5, x - h))) / (2 * h);
    EXPECT_NEAR(gr.a_x, fd_x, 1e-6 * (1.0 + std::fabs(fd_x))) << c.what;
    // Both surfaces: F1's data first, F2's second.
    const CasmGradients both = casm_gradients(p, S, {}, Flags{1, 1});
    const CasmGradients one = casm_gradients(p, S, {}, Flags{1, 0});
    EXPECT_EQ(both.a.a, one.a.a);
    EXPECT_EQ(both.a_p0, one.a_p0);
    EXPECT_EQ(both.a2.a, gr.a.a);
    EXPECT_EQ(both.g2.a, gr.g.a);
    EXPECT_EQ(both.a2_x, gr.a_x);
  }
}

// Potential of the second surface: GJ = 1; no volumetric flow below three quarters of the
// friction mobilised, dilation (Gp < 0) near the limit by Rowe's relation, none with a
// dilatancy angle at or below 0 or with phi2 of ICL 91 at 0.
TEST(CasmSurfaceTwoSurface, MobilisedDilatancy) {
  const CasmParams prm = two_surface_clay();
  const double th = -std::numbers::pi / 6.0;
  const double jmax = mohr_coulomb_g(30.0, th) * (1.0 + 0.01 / std::tan(30.0 * deg)) / 1.1;
  struct Case {
    double j_frac, psi, phi2;
    bool dilates;
  };
  const Case cases[] = {
      {0.2, 5.0, 32.0, false},  // little friction mobilised
      {0.99, 5.0, 32.0, true},  // near the limit
      {0.99, -5.0, 32.0, false},  // psi <= 0: the angle itself, negative: no dilation
      {0.99, 5.0, 0.0, false},  // phi2 = 0 removes the dilatancy
  };
  for (const Case& c : cases) {
    CasmParams p = prm;
    p.psi = c.psi;
    p.phi2 = c.phi2;
    const F1Derivatives d = casm_f2_derivatives(p, gen(stress_of(1.0, c.j_frac * jmax, th), 1.0));
    EXPECT_EQ(d.gj, 1.0);
    if (c.dilates)
      EXPECT_LT(d.gp, 0.0) << c.j_frac;
    else
      EXPECT_EQ(d.gp, 0.0) << c.j_frac << " " << c.psi << " " << c.phi2;
  }
}

// The older F2 forms: friction angle and cohesion of ICL 91 P1 and P2 whatever x, J capped at
// 0.99999 Jmax (finite beyond the limit), the smallest principal stress in the pressure
// factor; their derivatives against differences (exponent 0: A constant); dF2/dx = -1.
TEST(CasmSurfaceTwoSurface, OlderSecondSurfaceForms) {
  CasmParams prm = two_surface_clay(0.0);
  const double th = -0.3;
  const double g = mohr_coulomb_g(32.0, th), q0 = 0.01 / std::tan(32.0 * deg);
  const double jlim = g * (1.0 + q0) / 1.1;
  const double j = 0.99999 * jlim;
  EXPECT_NEAR(casm_f2_old(prm, gen(stress_of(1.0, 3.0 * jlim, th), 1.0, 0.01)),
              j / (1.0 - j / jlim) / 50.0 - 2.0 * j / 200.0 - 0.01, 1e-6);
  // The growth with x does not enter: x only through -x.
  const Vec6 sig = stress_of(1.1, 0.3 * jlim, th);
  EXPECT_NEAR(casm_f2_old(prm, gen(sig, 1.0, 0.0)) - casm_f2_old(prm, gen(sig, 1.0, 0.5)), 0.5, 1e-12);
  const F1Derivatives d = casm_f2_gradients_old(prm, gen(sig, 1.0, 0.0));
  const double h = 1e-7;
  auto f = [&](double p, double jj, double t) { return casm_f2_old(prm, gen(stress_of(p, jj, t), 1.0, 0.0)); };
  const double jj = 0.3 * jlim;
  EXPECT_NEAR(d.fp, (f(1.1 + h, jj, th) - f(1.1 - h, jj, th)) / (2 * h), 1e-6);
  EXPECT_NEAR(d.fj, (f(1.1, jj + h, th) - f(1.1, jj - h, th)) / (2 * h), 1e-6);
  EXPECT_NEAR(d.ftheta, (f(1.1, jj, th + h) - f(1.1, jj, th - h)) / (2 * h), 1e-6);
  EXPECT_EQ(d.fx, -1.0);
  EXPECT_EQ(d.gj, 1.0);
  // The pressure factor takes the smallest principal stress.
  prm.f2_exp = 1.0;
  const double smin = casm_principal(sig).value[0];
  const double w = (smin + q0) / (0.1 + q0);
  const double jc = casm_invariants(sig).j, jlim_c = g * (1.1 + q0) / 1.1;
  EXPECT_NEAR(casm_f2_old(prm, gen(sig, 1.0, 0.0)), jc / (1.0 - jc / jlim_c) / (50.0 * w) - 2.0 * jc / (200.0 * w), 1e-12);
}

// The selection between the principal stresses with and without their directions, against a
// stress built from known principal values (1, 2, 3 MPa) and axes (turned by 30 degrees about
// z, then by 40 degrees about the new x axis); and the clearing of a vector.
TEST(CasmSurface, PrincipalSelectAndZeroVector) {
  const double a = 30.0 * std::numbers::pi / 180.0, b = 40.0 * std::numbers::pi / 180.0;
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // Columns of R = Rz(a) Rx(b): the principal directions.
  const double r[3][3] = {{ca, -sa * cb, sa * sb}, {sa, ca * cb, -ca * sb}, {0.0, sb, cb}};
  const double lam[3] = {1.0, 2.0, 3.0};
  auto t = [&](int i, int j) {
    double v = 0.0;
    for (int k = 0; k < 3; ++k) v += r[i][k] * lam[k] * r[j][k];
    return v;
  };
  const Vec6 sig = vec(t(0, 0), t(1, 1), t(2, 2), t(0, 1), t(1, 2), t(0, 2));
  std::array<double, 3> d1{7.0, 7.0, 7.0}, d2 = d1, d3 = d1;
  double lo = 0.0, mid = 0.0, hi = 0.0;
  casm_principal_select(2, sig, d1, d2, d3, lo, mid, hi);
  EXPECT_NEAR(lo, 1.0, 1e-12);
  EXPECT_NEAR(mid, 2.0, 1e-12);
  EXPECT_NEAR(hi, 3.0, 1e-12);
  for (const auto& d : {d1, d2, d3}) EXPECT_EQ(d, (std::array<double, 3>{7.0, 7.0, 7.0}));
  casm_principal_select(1, sig, d1, d2, d3, lo, mid, hi);
  const std::array<double, 3>* dirs[3] = {&d1, &d2, &d3};
  for (int k = 0; k < 3; ++k) {
    double dot = 0.0;
    for (int i = 0; i < 3; ++i) dot += (*dirs[k])[static_cast<std::size_t>(i)] * r[i][k];
    EXPECT_NEAR(std::fabs(dot), 1.0, 1e-12) << k;  // the known axis, either sense
  }

  std::vector<double> v(5, 7.0);
  casm_zero_vector(FView<double, 1>(v.data(), 5), 3);
  EXPECT_EQ(v, (std::vector<double>{0.0, 0.0, 0.0, 7.0, 7.0}));
  casm_zero_vector(FView<double, 1>(v.data(), 5), 0);
  casm_zero_vector(FView<double, 1>(v.data(), 5), -2);
  EXPECT_EQ(v, (std::vector<double>{0.0, 0.0, 0.0, 7.0, 7.0}));
}

TEST(CasmSurface, VoidRatioStep) {
  const Vec6 de = vec(0.01, 0.02, 0.03, 0.5);
  EXPECT_DOUBLE_EQ(casm_void_ratio_step(Variant::unsaturated, 0.8, de), 0.8 - 1.8 * 0.06);
  EXPECT_EQ(casm_void_ratio_step(Variant::unsaturated, 0.0, de), 0.0);  // not -(de1 + de2 + de3)
  for (Variant v : {Variant::saturated, Variant::bonded, Variant::two_surface})
    EXPECT_EQ(casm_void_ratio_step(v, 0.8, de), 0.0);
}
