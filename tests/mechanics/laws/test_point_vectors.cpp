// The shared helpers of the point vectors: the isotropic stiffness and compliance of a bulk and
// a shear modulus, the dot product and norm, and the finiteness guard of the models.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "matrix_checks.hpp"
#include "mechanics/laws/point_vectors.hpp"

using namespace porvane;
using namespace porvane::mech;

namespace {

// D(K, G) against Hooke's law in Lame's constants of E and nu, C(K, G) against the
// compliance in E, nu and G, and C D = I.
TEST(PointVectors, IsotropicStiffnessAndComplianceAreHookesLaw) {
  const double e = 250.0, nu = 0.3;
  const double lambda = e * nu / ((1.0 + nu) * (1.0 - 2.0 * nu)), mu = e / (2.0 * (1.0 + nu));
  const double k = e / (3.0 * (1.0 - 2.0 * nu));
  const Mat6 d = isotropic_stiffness_kg(k, mu), c = isotropic_compliance_kg(k, mu);
  Mat6 lame, hooke;
  for (int i = 1; i <= nnormal; ++i) {
    for (int j = 1; j <= nnormal; ++j) {
      lame(i, j) = i == j ? lambda + 2.0 * mu : lambda;
      hooke(i, j) = i == j ? 1.0 / e : -nu / e;
    }
    lame(i + nnormal, i + nnormal) = mu;
    hooke(i + nnormal, i + nnormal) = 1.0 / mu;
  }
  test::expect_close(d, lame, 1e-14, "D(K, G)");
  test::expect_close(c, hooke, 1e-14, "C(K, G)");
  test::expect_identity(test::multiply(c, d), 1e-14, "C D");
}

TEST(PointVectors, DotAndNorm) {
  const Vec6 a{{1.0, -2.0, 3.0, 0.5, 0.0, -1.5}}, b{{4.0, 0.25, -1.0, 2.0, 7.0, 2.0}};
  EXPECT_EQ(dot(a, b), 4.0 - 0.5 - 3.0 + 1.0 + 0.0 - 3.0);
  EXPECT_EQ(norm(Vec6{{0.0, 3.0, 0.0, 0.0, -4.0, 0.0}}), 5.0);
  // Over the first components only, none of them giving 0.
  EXPECT_EQ(dot(std::span<const double>(a.a).first(2), std::span<const double>(b.a)), 3.5);
  EXPECT_EQ(dot(std::span<const double>(a.a).first(0), std::span<const double>(b.a)), 0.0);
}

// A single infinite or NaN entry anywhere makes a vector or matrix not finite; the largest and
// the smallest reals do not.
TEST(PointVectors, FiniteFindsEveryNonFiniteEntry) {
  const double inf = std::numeric_limits<double>::infinity();
  const double extremes[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 0.0};
  Vec6 v;
  Mat6 m;
  for (int k = 0; k < 4; ++k) {
    v.a[static_cast<std::size_t>(k)] = extremes[k];
    m.a[static_cast<std::size_t>(9 * k)] = extremes[k];
  }
  std::vector<double> w(12, 1.0);
  EXPECT_TRUE(finite(v));
  EXPECT_TRUE(finite(m));
  EXPECT_TRUE(finite(w));
  EXPECT_TRUE(finite(FView<const double, 1>(w.data(), 12)));
  for (double bad : {inf, -inf, std::nan("")}) {
    for (int i = 1; i <= nstress; ++i) {
      Vec6 vb = v;
      vb(i) = bad;
      EXPECT_FALSE(finite(vb)) << bad << " at " << i;
      for (int j = 1; j <= nstress; ++j) {
        Mat6 mb = m;
        mb(i, j) = bad;
        EXPECT_FALSE(finite(mb)) << bad << " at " << i << "," << j;
      }
    }
    for (std::size_t i = 0; i < w.size(); ++i) {
      std::vector<double> wb = w;
      wb[i] = bad;
      EXPECT_FALSE(finite(wb)) << bad << " at " << i;
      EXPECT_FALSE(finite(FView<const double, 1>(wb.data(), 12))) << bad << " at " << i;
    }
  }
}

}  // namespace
