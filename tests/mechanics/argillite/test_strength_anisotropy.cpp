#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "mechanics/argillite/strength_anisotropy.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;

namespace {

using porvane::mech::test::vec;

}  // namespace

// The turned and scaled stress: no change with both factors 1; the scale alone with the axes
// of the problem; the matrix and the operation agree for any angles, and the turn alone
// keeps the invariants of the stress.
TEST(StrengthAnisotropy, TurnedAndScaledStress) {
  const Vec6 sig = vec({3.0, 1.5, 2.2, 0.4, -0.7, 0.9});
  Vec6 s = sig, f = vec({9, 9, 9, 9, 9, 9});
  aniso_stress(s, 1.0, 1.0, 0.7, 0.3, 3, f);
  EXPECT_EQ(s.a, sig.a);
  EXPECT_EQ(f(1), 9.0);
  const Mat6 id = aniso_transf_matrix(1.0, 1.0, 0.7, 0.3, 3);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(id(i, j), i == j ? 1.0 : 0.0);

  // Axes of the problem: the bedding normal is z in three dimensions, y in two.
  s = sig;
  aniso_stress(s, 2.0, 3.0, 0.0, 0.0, 3, f);
  const std::vector<double> f3 = {0.5, 0.5, 2, 1, 3, 3}, f2 = {0.5, 2, 0.5, 3, 3, 1};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(f(i), f3[i - 1]);
    EXPECT_DOUBLE_EQ(s(i), sig(i) * f3[i - 1]);
  }
  s = sig;
  aniso_stress(s, 2.0, 3.0, 0.0, 0.0, 2, f);
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(s(i), sig(i) * f2[i - 1]) << i;

  for (int ndim : {2, 3}) {
    s = sig;
    aniso_stress(s, 1.4, 0.8, 0.7, -1.1, ndim, f);
    const Vec6 m = mech::product(aniso_transf_matrix(1.4, 0.8, 0.7, -1.1, ndim), sig);
    for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(s(i), m(i));
  }
  // A bedding normal along x (alpha = 0, beta = 90 degrees): the normal stress along the
  // axis of symmetry is sigma_xx, and the shears holding it are xy and zx.
  const Mat6 m = aniso_transf_matrix(2.0, 3.0, 0.0, std::numbers::pi / 2, 3);
  const Vec6 t = mech::product(m, sig);
  EXPECT_NEAR(t(3), 2.0 * sig(1), 1e-12);
  EXPECT_NEAR(std::fabs(t(5)) + std::fabs(t(6)), 3.0 * (std::fabs(sig(4)) + std::fabs(sig(6))), 1e-12);
  EXPECT_NEAR(std::fabs(t(4)), std::fabs(sig(5)), 1e-12);
}

// The bedding factor takes 1 along the normal, f at the transition angle and e at 90
// degrees; its angle follows the principal stress of largest magnitude; its derivative is
// that of the difference quotient and 0 where the major direction is not defined.
TEST(StrengthAnisotropy, BeddingFactor) {
  const BeddingFactor h = bedding_factor(1.5, 0.6, 0.1, 45.0);
  EXPECT_NEAR(h(0.0), 1.0, 1e-12);
  EXPECT_NEAR(h(45.0), 0.6, 1e-12);
  EXPECT_NEAR(h(90.0), 1.5, 1e-12);
  EXPECT_EQ(bedding_factor(0, 0, 0, 0)(37.0), 1.0);

  struct Case {
    Vec6 sig;
    double alpha, beta;
    int ndim;
    double psi;
  };
  const double pi = std::numbers::pi;
  const std::vector<Case> cases = {
      {vec({1, 2, 8, 0, 0, 0}), 0.0, 0.0, 3, 0.0},    // major stress along the normal z
      {vec({8, 2, 1, 0, 0, 0}), 0.0, 0.0, 3, 90.0},   // along x, in the bedding
      {vec({1, 2, -9, 0, 0, 0}), 0.0, 0.0, 3, 0.0},   // largest magnitude is a tension
      {vec({1, 8, 1, 0, 0, 0}), 0.0, 0.0, 2, 0.0},    // plane problem: the normal is y
      {vec({1, 8, 1, 0, 0, 0}), pi / 4, 0.0, 2, 45.0},
      {vec({5, 5, 1, 4, 0, 0}), 0.0, pi / 2, 3, 45.0},  // major along (1, 1, 0), normal x
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(bedding_angle(c.sig, c.alpha, c.beta, c.ndim), c.psi, 1e-9);
    EXPECT_NEAR(aniso_strength_factor(1.5, 0.6, 0.1, 45.0, c.sig, c.alpha, c.beta, c.ndim),
                h(c.psi), 1e-9);
  }
  // Parallel directions: the ratio is held at 1 before the arc cosine.
  EXPECT_EQ(bedding_angle(vec({1, 2, 8, 0, 0, 0}), 0.0, 0.0, 3), 0.0);

  const Vec6 sig = vec({3.0, 1.5, 5.2, 0.4, -0.7, 0.9});
  const Vec6 g = bedding_factor_gradient(h, sig, 0.3, 0.5, 3);
  for (int i = 1; i <= 6; ++i) {
    Vec6 up = sig, down = sig;
    up(i) += 1e-4;
    down(i) -= 1e-4;
    const double fd = (h(bedding_angle(up, 0.3, 0.5, 3)) - h(bedding_angle(down, 0.3, 0.5, 3))) / 2e-4;
    EXPECT_NEAR(g(i), fd, 1e-5 * (1 + std::fabs(fd))) << i;
  }
  // The two largest principal stresses equal: no major direction.
  const Vec6 flat = bedding_factor_gradient(h, vec({5, 5, 1, 0, 0, 0}), 0.3, 0.5, 3);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(flat(i), 0.0);
  const Vec6 none = bedding_factor_gradient(bedding_factor(0, 0, 0, 0), sig, 0.3, 0.5, 3);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(none(i), 0.0);

  // A shear that is not a number leaves the rotations without convergence, the diagonal and
  // the axes as they were: no angle, no factor, no derivative.
  const Vec6 lost = vec({1, 2, 8, std::numeric_limits<double>::quiet_NaN(), 0, 0});
  EXPECT_TRUE(std::isnan(bedding_angle(lost, 0.0, 0.0, 3)));
  EXPECT_TRUE(std::isnan(aniso_strength_factor(1.5, 0.6, 0.1, 45.0, lost, 0.0, 0.0, 3)));
  EXPECT_TRUE(std::isnan(bedding_factor_gradient(h, lost, 0.0, 0.0, 3)(1)));
}
