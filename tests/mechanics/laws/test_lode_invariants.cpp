#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "evp_fixture.hpp"
#include "mechanics/laws/lode_invariants.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

using std::numbers::pi;
constexpr double deg = pi / 180.0;

Vec6 vec(std::initializer_list<double> v) {
  Vec6 x;
  int k = 1;
  for (double d : v) x(k++) = d;
  return x;
}

struct Derivs {
  LodeInvariants inv;
  InvariantGradients g;
  InvariantHessians h;
};
Derivs all_of(const Vec6& s) {
  Derivs d;
  d.inv = invariants_lode(s.view());
  invariant_derivs(d.inv, d.g);
  invariant_derivs2(d.inv, d.g, d.h);
  return d;
}

}  // namespace

// Invariants of states given in the system's component order (5 = yz, 6 = zx).
TEST(LodeInvariants, Values) {
  struct Case {
    std::string name;
    Vec6 sig;
    double p, j, j3, theta;
  };
  const std::vector<Case> cases = {
      {"compression meridian", vec({-1, -1, -3, 0, 0, 0}), -5.0 / 3, 2 / std::sqrt(3.0), -16.0 / 27, pi / 6},
      {"extension meridian", vec({-3, -3, -1, 0, 0, 0}), -7.0 / 3, 2 / std::sqrt(3.0), 16.0 / 27, -pi / 6},
      {"shears", vec({-1, -2, -3, 0.5, 0.2, 0.1}), -2, std::sqrt(1.30), 0.23,
       std::asin(-2.598076211353316 * 0.23 / std::pow(1.30, 1.5)) / 3},
      // Exchanging the yz and zx components changes J3.
      {"shears exchanged", vec({-1, -2, -3, 0.5, 0.1, 0.2}), -2, std::sqrt(1.30), 0.26,
       std::asin(-2.598076211353316 * 0.26 / std::pow(1.30, 1.5)) / 3},
      {"yz shear", vec({-1, -2, -3, 0, 0.8, 0.1}), -2, std::sqrt(1.65), -0.64,
       std::asin(2.598076211353316 * 0.64 / std::pow(1.65, 1.5)) / 3},
      {"pure shear", vec({0, 0, 0, 0.4, 0, 0}), 0, 0.4, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LodeInvariants inv = invariants_lode(c.sig.view());
    EXPECT_NEAR(inv.p, c.p, 1e-14);
    EXPECT_NEAR(inv.j, c.j, 1e-14);
    EXPECT_NEAR(inv.j3, c.j3, 1e-14);
    EXPECT_NEAR(inv.theta, c.theta, 1e-7);
  }
  EXPECT_NEAR(invariants_lode(vec({-1, -2, -3, 0, 0.8, 0.1}).view()).theta / deg, 17.2, 0.05);
  // The states built from p, J and theta give them back.
  for (double th : {-0.5, -0.2, 0.0, 0.1, 0.45}) {
    const LodeInvariants inv = invariants_lode(stress_at(-2.0, 1.5, th, 0.3, 0.7, -0.4).view());
    EXPECT_NEAR(inv.p, -2.0, 1e-13);
    EXPECT_NEAR(inv.j, 1.5, 1e-13);
    EXPECT_NEAR(inv.theta, th, 1e-9);
  }
}

// A hydrostatic state: J = 0, theta = 0, zero derivatives of J and theta; what is not
// defined there keeps the caller's contents.
TEST(LodeInvariants, HydrostaticState) {
  const Vec6 sig = vec({-2, -2, -2, 0, 0, 0});
  const LodeInvariants inv = invariants_lode(sig.view());
  EXPECT_EQ(inv.j, 0.0);
  EXPECT_EQ(inv.theta, 0.0);
  EXPECT_NEAR(inv.j3, 0.0, 1e-15);
  InvariantGradients g;
  g.dj.a.fill(7.0);
  g.dj3.a.fill(7.0);
  g.dtheta.a.fill(7.0);
  InvariantHessians h;
  h.d2j.a.fill(7.0);
  h.d2j3.a.fill(7.0);
  h.d2theta.a.fill(7.0);
  invariant_derivs(inv, g);
  invariant_derivs2(inv, g, h);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(g.dp(i), i <= 3 ? 1.0 / 3.0 : 0.0);
    EXPECT_EQ(g.dj(i), 0.0);
    EXPECT_EQ(g.dtheta(i), 0.0);
    EXPECT_EQ(g.dj3(i), 7.0);
  }
  for (double x : h.d2j.a) EXPECT_EQ(x, 0.0);
  for (double x : h.d2j3.a) EXPECT_EQ(x, 7.0);
  for (double x : h.d2theta.a) EXPECT_EQ(x, 7.0);
}

// First and second derivatives against central differences of the invariants, at states
// with shears in every component, with J3 = 0 (theta = 0, where the relation of theta to J3
// must not divide by J3), near the 29.9-degree cut and on the extension side.
TEST(LodeInvariants, DerivativesAgainstDifferences) {
  struct Case {
    std::string name;
    Vec6 sig;
  };
  const std::vector<Case> cases = {
      {"general", vec({-1, -2, -3, 0.5, 0.2, 0.1})},
      {"yz shear", vec({-1, -2, -3, 0, 0.8, 0.1})},
      {"J3 = 0 principal", vec({-1, -2, -3, 0, 0, 0})},
      {"J3 = 0 pure shear", vec({0, 0, 0, 0.4, 0, 0})},
      {"J3 = 0 rotated", stress_at(-1.0, 0.8, 0.0, 0.4, -0.3, 0.9)},
      {"small J3", stress_at(-1.0, 0.8, 1e-9, 0.4, -0.3, 0.9)},
      {"small stresses", stress_at(-1e-4, 1e-4, 0.2, 0.1, 0.2, 0.3)},
      {"29.5 degrees", stress_at(-1.0, 0.8, 29.5 * deg, 0.2, 0.5, 0.1)},
      {"-29 degrees", stress_at(2.0, 1.2, -29.0 * deg, -0.6, 0.1, 0.3)},
      {"-12 degrees", stress_at(0.5, 2.0, -12.0 * deg, 1.1, 0.7, -0.2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Derivs d = all_of(c.sig);
    const double scale = std::max(d.inv.j, std::fabs(d.inv.p));
    const double h = 1e-6 * scale;
    auto inv_of = [](const Vec6& s) { return invariants_lode(s.view()); };
    auto grads = [](const Vec6& s) {
      Derivs x;
      x.inv = invariants_lode(s.view());
      invariant_derivs(x.inv, x.g);
      return x.g;
    };
    // Relative to the largest entry of the differences.
    auto near = [](const auto& a, const auto& ref, double tol) { return rel_diff(a, ref, 1e-300) < tol; };
    EXPECT_TRUE(near(d.g.dp, fd_gradient([&](const Vec6& s) { return inv_of(s).p; }, c.sig, h), 1e-9));
    EXPECT_TRUE(near(d.g.dj, fd_gradient([&](const Vec6& s) { return inv_of(s).j; }, c.sig, h), 1e-7));
    EXPECT_TRUE(near(d.g.dj3, fd_gradient([&](const Vec6& s) { return inv_of(s).j3; }, c.sig, h), 1e-7));
    EXPECT_TRUE(near(d.g.dtheta, fd_gradient([&](const Vec6& s) { return inv_of(s).theta; }, c.sig, h), 1e-6));
    EXPECT_TRUE(near(d.h.d2j, fd_jacobian([&](const Vec6& s) { return grads(s).dj; }, c.sig, h), 1e-6));
    EXPECT_TRUE(near(d.h.d2j3, fd_jacobian([&](const Vec6& s) { return grads(s).dj3; }, c.sig, h), 1e-6));
    EXPECT_TRUE(near(d.h.d2theta, fd_jacobian([&](const Vec6& s) { return grads(s).dtheta; }, c.sig, h), 1e-5));
    for (int i = 1; i <= 6; ++i)
      for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(d.h.d2j(i, k), d.h.d2j(k, i));
        EXPECT_EQ(d.h.d2j3(i, k), d.h.d2j3(k, i));
        EXPECT_NEAR(d.h.d2theta(i, k), d.h.d2theta(k, i), 1e-12 * (1 + std::fabs(d.h.d2theta(i, k))));
      }
  }
}

// On a meridian the derivative of theta vanishes along every direction (sin 3 theta is at its
// extreme); beyond the 29.9-degree cut 3 theta is held at 89.7 degrees, and the first
// derivative is continuous across the cut.
TEST(LodeInvariants, MeridiansAndCut) {
  for (const Vec6& sig : {vec({-1, -1, -3, 0, 0, 0}), vec({-3, -3, -1, 0, 0, 0})}) {
    const Derivs d = all_of(sig);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(d.g.dtheta(i), 0.0, 1e-12);
    for (double x : d.h.d2theta.a) EXPECT_TRUE(std::isfinite(x));
  }
  const double cut = lode::theta_cut;
  for (double sgn : {1.0, -1.0}) {
    const Derivs in = all_of(stress_at(-1.0, 0.8, sgn * (cut - 1e-12), 0.3, 0.2, 0.1));
    const Derivs out = all_of(stress_at(-1.0, 0.8, sgn * (cut + 1e-12), 0.3, 0.2, 0.1));
    EXPECT_LT(rel_diff(in.g.dtheta, out.g.dtheta), 1e-6);
    EXPECT_LT(rel_diff(in.h.d2theta, out.h.d2theta), 1e-5);
  }
}
