#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mechanics/argillite/invariant_derivatives.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::Mat6;
using porvane::mech::Vec6;

namespace {

using porvane::mech::test::vec;

struct All {
  LodeInvariants inv;
  InvariantGradients g;
  InvariantHessians h;
};

All all_of(const Vec6& sig) {
  All a;
  invariants_and_gradients(sig.view(), 7, a.inv, a.g, a.h);
  return a;
}

// Central differences of the gradients' fields with respect to component j.
struct Differences {
  Mat6 dj, dj3, dtheta;  // (i, j): d/dsigma_j of the i-th gradient entry
  Vec6 j, j3, theta;     // first derivatives of the invariants themselves
};

Differences differences(const Vec6& sig) {
  Differences d;
  double scale = 0.0;
  for (double x : sig.a) scale = std::max(scale, std::fabs(x));
  const double h = 1e-6 * scale;
  for (int j = 1; j <= 6; ++j) {
    Vec6 up = sig, down = sig;
    up(j) += h;
    down(j) -= h;
    const All a = all_of(up), b = all_of(down);
    d.j(j) = (a.inv.j - b.inv.j) / (2 * h);
    d.j3(j) = (a.inv.j3 - b.inv.j3) / (2 * h);
    d.theta(j) = (a.inv.theta - b.inv.theta) / (2 * h);
    for (int i = 1; i <= 6; ++i) {
      d.dj(i, j) = (a.g.dj(i) - b.g.dj(i)) / (2 * h);
      d.dj3(i, j) = (a.g.dj3(i) - b.g.dj3(i)) / (2 * h);
      d.dtheta(i, j) = (a.g.dtheta(i) - b.g.dtheta(i)) / (2 * h);
    }
  }
  return d;
}

void expect_near(const Vec6& a, const Vec6& b, double tol, const std::string& what) {
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(a(i), b(i), tol) << what << " " << i;
}
void expect_near(const Mat6& a, const Mat6& b, double tol, const std::string& what) {
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << what << " " << i << j;
}

}  // namespace

// Gradients and second derivatives against central differences, over general states, states
// with J3 = 0 and states near the compression meridian on both sides of the Lode cut-off.
// Beyond the cut-off tan 3 theta is held, so the difference of the held gradient is the second
// derivative less its term in d(tan 3 theta).
TEST(ArgilInvariantDerivatives, AgainstDifferences) {
  struct Case {
    const char* what;
    std::vector<double> sig;
    bool beyond_cut;
  };
  const std::vector<Case> cases = {
      {"general", {-10, -4, -7, 1.5, -2, 0.8}, false},
      {"general, shears only in yz and zx", {3, -1, 2, 0, 1.7, -0.6}, false},
      {"pure shear in the plane (J3 = 0)", {3, -3, 0, 0, 0, 0}, false},
      {"shear stress alone (J3 = 0)", {0, 0, 0, 2, 0, 0}, false},
      {"plane state, zz at the mean (J3 = 0)", {-5, -1, -3, 1.2, 0, 0}, false},
      {"just inside the cut-off", {-10, 0.03, 0, 0, 0, 0}, false},
      {"beyond the cut-off", {-10, 0.004, 0.002, 0.003, -0.002, 0.001}, true},
      {"beyond the cut-off, extension", {10, -0.004, 0.002, 0, 0, -0.003}, true},
  };
  for (const Case& c : cases) {
    const Vec6 sig = vec(c.sig);
    const All a = all_of(sig);
    const Differences d = differences(sig);
    ASSERT_EQ(std::fabs(a.inv.theta) > mech::lode::theta_cut, c.beyond_cut) << c.what;
    if (std::string(c.what).find("J3 = 0") != std::string::npos) {
      EXPECT_NEAR(a.inv.j3, 0.0, 1e-14) << c.what;
    }

    Vec6 dp;
    for (int i = 1; i <= 3; ++i) dp(i) = 1.0 / 3.0;
    expect_near(a.g.dp, dp, 0.0, std::string(c.what) + " dp");
    expect_near(a.g.dj, d.j, 1e-8, std::string(c.what) + " dJ");
    expect_near(a.g.dj3, d.j3, 1e-6, std::string(c.what) + " dJ3");
    expect_near(a.h.d2j, d.dj, 1e-6, std::string(c.what) + " d2J");
    expect_near(a.h.d2j3, d.dj3, 1e-6, std::string(c.what) + " d2J3");
    if (!c.beyond_cut) {
      expect_near(a.g.dtheta, d.theta, 1e-6, std::string(c.what) + " dtheta");
      expect_near(a.h.d2theta, d.dtheta, 1e-4, std::string(c.what) + " d2theta");
      continue;
    }
    // Held tan 3 theta in the gradient.
    const double t = std::copysign(190.98418637783402, a.inv.theta);
    Vec6 held, rate;
    const double sec2 = 1.0 + t * t;
    for (int i = 1; i <= 6; ++i) {
      held(i) = t * (a.g.dj3(i) / (3 * a.inv.j3) - a.g.dj(i) / a.inv.j);
      rate(i) = sec2 * (a.g.dj3(i) / a.inv.j3 - 3 * a.g.dj(i) / a.inv.j);
    }
    expect_near(a.g.dtheta, held, 1e-9 * std::fabs(t) / a.inv.j, std::string(c.what) + " dtheta");
    Mat6 rest = a.h.d2theta;
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) rest(i, j) -= a.g.dtheta(j) * rate(i);
    double big = 0.0;
    for (double x : d.dtheta.a) big = std::max(big, std::fabs(x));
    expect_near(rest, d.dtheta, 1e-5 * big, std::string(c.what) + " d2theta");
  }
}

// The held tan 3 theta is tan 3 theta at the cut-off: the gradient does not jump there.
TEST(ArgilInvariantDerivatives, NoJumpAtTheCutOff) {
  // sigma = (-10, y, 0): theta falls as y grows; bisect for the cut-off.
  auto theta = [](double y) { return all_of(vec({-10, y, 0, 0, 0, 0})).inv.theta; };
  double lo = 0.001, hi = 0.1;  // beyond, inside
  for (int k = 0; k < 60; ++k) {
    const double mid = 0.5 * (lo + hi);
    (theta(mid) > mech::lode::theta_cut ? lo : hi) = mid;
  }
  const All in = all_of(vec({-10, hi, 0, 0, 0, 0})), out = all_of(vec({-10, lo, 0, 0, 0, 0}));
  ASSERT_LE(in.inv.theta, mech::lode::theta_cut);
  ASSERT_GT(out.inv.theta, mech::lode::theta_cut);
  expect_near(in.g.dtheta, out.g.dtheta, 1e-6, "dtheta across the cut-off");
}

// An isotropic stress: dp alone; every other gradient and second derivative is 0, whatever
// the arguments held before.  Uniaxial compression lies on the meridian, theta = pi/6, uniaxial
// tension (the same deviator, however small) on the other, -pi/6.
TEST(ArgilInvariantDerivatives, IsotropicAndUniaxial) {
  LodeInvariants inv;
  InvariantGradients g;
  InvariantHessians h;
  for (double& x : g.dj3.a) x = 7.0;
  for (double& x : h.d2j3.a) x = 7.0;
  for (double& x : h.d2theta.a) x = 7.0;
  invariants_and_gradients(vec({-4, -4, -4, 0, 0, 0}).view(), 7, inv, g, h);
  EXPECT_EQ(inv.j, 0.0);
  EXPECT_EQ(inv.theta, 0.0);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(g.dp(i), i <= 3 ? 1.0 / 3.0 : 0.0);
    EXPECT_EQ(g.dj(i), 0.0);
    EXPECT_EQ(g.dj3(i), 0.0);
    EXPECT_EQ(g.dtheta(i), 0.0);
  }
  for (const Mat6* m : {&h.d2j, &h.d2j3, &h.d2theta})
    for (double x : m->a) EXPECT_EQ(x, 0.0);

  // The model's floor on J is 1e-30: a deviator of 1e-15 MPa is no isotropic stress (the
  // shared laws take J below 1e-10 as 0), one of 1e-31 is.
  const All tiny = all_of(vec({2e-15, -1e-15, -1e-15, 0, 0, 0}));
  EXPECT_NEAR(tiny.inv.j, std::sqrt(3.0) * 1e-15, 1e-30);
  EXPECT_NEAR(tiny.g.dj(1), 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(tiny.inv.theta, -std::acos(-1.0) / 6, 1e-7);
  EXPECT_EQ(all_of(vec({2e-31, -1e-31, -1e-31, 0, 0, 0})).inv.j, 0.0);

  const All u = all_of(vec({-10, 0, 0, 0, 0, 0}));
  EXPECT_NEAR(u.inv.theta, std::acos(-1.0) / 6, 1e-7);  // asin at 1 is steep
  const All s = all_of(vec({0, 0, 0, 2, 0, 0}));
  EXPECT_NEAR(s.g.dj(4), 1.0, 1e-15);
  EXPECT_NEAR(s.h.d2j(4, 4), 0.0, 1e-15);
}

// The invariants of one physical state do not depend on the axes it is written in: turned
// by any pair of angles, J, J3 and theta stay.  Only the codes asked for are computed.
TEST(ArgilInvariantDerivatives, IndependentOfTheAxesAndCodes) {
  const Vec6 sig = vec({-10, -4, -7, 1.5, -2, 0.8});
  const All base = all_of(sig);
  for (auto [a, b] : std::vector<std::pair<double, double>>{{0.3, 0}, {0, 0.9}, {1.1, -0.4}}) {
    Mat6 t;
    mech::rot_matrix_visco(t, a, b);
    const All r = all_of(mech::product(t, sig));
    EXPECT_NEAR(r.inv.j, base.inv.j, 1e-12);
    EXPECT_NEAR(r.inv.j3, base.inv.j3, 1e-10);
    EXPECT_NEAR(r.inv.theta, base.inv.theta, 1e-12);
  }

  for (int code : {1, 2, 3, 5, 6, 7}) {
    All a;
    a.inv.j = -1.0;
    a.g.dj(1) = -1.0;
    a.h.d2j(1, 1) = -1.0;
    invariants_and_gradients(sig.view(), code, a.inv, a.g, a.h);
    const bool invariants = code == 1 || code == 3 || code == 7;
    const bool gradients = code == 3 || code == 6 || code == 7;
    const bool hessians = code == 6 || code == 7;
    EXPECT_EQ(a.inv.j == base.inv.j, invariants) << code;
    // Code 6 takes the invariants as given (here a J of -1).
    if (code != 6) {
      EXPECT_EQ(a.g.dj(1) == base.g.dj(1), gradients) << code;
      EXPECT_EQ(a.h.d2j(1, 1) == base.h.d2j(1, 1), hessians) << code;
    }
  }
  All h = base;
  h.h = InvariantHessians{};
  invariants_and_gradients(sig.view(), 4, h.inv, h.g, h.h);
  expect_near(h.h.d2theta, base.h.d2theta, 0.0, "code 4");
}
