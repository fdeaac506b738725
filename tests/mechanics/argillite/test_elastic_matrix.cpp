#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../laws/matrix_checks.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"

using namespace porvane;
using namespace porvane::mech::test;
using porvane::mech::CrossAnisotropic;
using porvane::mechanics::argillite::argil_compliance_matrix;
using porvane::mechanics::argillite::argil_elastic_matrix;
using porvane::mechanics::argillite::Mat6;

namespace {

using std::numbers::pi;

struct Constants {
  double e, n, nu, nu_axis, g_axis;
};

Mat6 stiffness(int ndim, Constants c, double alpha, double beta) {
  Mat6 d;
  argil_elastic_matrix(ndim, d, c.e, c.n, c.nu, c.nu_axis, c.g_axis, alpha, beta);
  return d;
}

Mat6 isotropic(double e, double nu) {
  Mat6 d;
  const double lambda = e * nu / ((1 + nu) * (1 - 2 * nu)), g = e / (2 * (1 + nu));
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) d(i, j) = lambda;
    d(i, i) = lambda + 2 * g;
    d(i + 3, i + 3) = g;
  }
  return d;
}

}  // namespace

// The stiffness is the inverse of the compliance of the same transversely isotropic
// material, built on its own, at angle pairs that turn the axis of symmetry every way.
TEST(ArgilElasticMatrix, InverseOfTheCompliance) {
  const Constants c{1000.0, 2.0, 0.2, 0.25, 300.0};
  const CrossAnisotropic m{c.e, c.e / c.n, c.nu, c.nu_axis, c.g_axis};
  struct Case {
    int ndim;
    double alpha, beta;
  };
  const std::vector<Case> cases = {
      {3, 0.0, 0.0},    {3, 0.3, 0.0},      {3, 0.0, 0.7},     {3, 0.4, 1.1},
      {3, pi / 2, pi / 4}, {3, -0.9, 2.0},  {2, 0.0, 0.0},     {2, 0.5, 0.0},
      {2, pi / 2, 0.0}, {2, 1.2, 0.8},
  };
  for (const Case& k : cases) {
    const std::string what = "ndim " + std::to_string(k.ndim) + " angles " +
                             std::to_string(k.alpha) + ", " + std::to_string(k.beta);
    const Mat6 d = stiffness(k.ndim, c, k.alpha, k.beta);
    Mat6 compliance;
    mech::xaniso_compliance(k.ndim, m, k.alpha, k.ndim == 3 ? k.beta : 0.0, compliance);
    expect_identity(multiply(compliance, d), 1e-12, what);
    expect_symmetric(d, 1e-13, what);
  }
}

// Isotropic constants give the isotropic matrix whatever the angles; zero inputs take
// their defaults, written back to the caller.
TEST(ArgilElasticMatrix, IsotropicAndDefaults) {
  const Mat6 iso = isotropic(500.0, 0.3);
  for (int ndim : {2, 3})
    for (auto [a, b] : std::vector<std::pair<double, double>>{{0, 0}, {0.7, 0}, {0.3, 1.2}}) {
      expect_close(stiffness(ndim, {500.0, 1.0, 0.3, 0.3, 0.0}, a, b), iso, 1e-13, "isotropic");
      double n = 0.0, nu = 0.3, nu_axis = 0.0, g_axis = 0.0, beta = b;
      Mat6 d;
      argil_elastic_matrix(ndim, d, 500.0, n, nu, nu_axis, g_axis, a, beta);
      expect_close(d, iso, 1e-13, "defaults");
      EXPECT_EQ(n, 1.0);
      EXPECT_EQ(nu_axis, 0.3);
      EXPECT_DOUBLE_EQ(g_axis, 500.0 / 2.6);
      EXPECT_EQ(beta, ndim == 3 ? b : 0.0);
    }
}

// A Poisson's ratio below -1 gives the shear moduli -nu E and -nu E' and a nearly
// incompressible material.
TEST(ArgilElasticMatrix, ShearModuliFromANegativeRatio) {
  double n = 1.0, nu = -1.5, nu_axis = 0.2, g_axis = 77.0, beta = 0.0;
  Mat6 d;
  argil_elastic_matrix(3, d, 100.0, n, nu, nu_axis, g_axis, 0.0, beta);
  EXPECT_EQ(nu, 0.4999999);
  EXPECT_EQ(nu_axis, 0.4999999);
  EXPECT_EQ(g_axis, 150.0);
  for (int i = 4; i <= 6; ++i) EXPECT_DOUBLE_EQ(d(i, i), 150.0);
  const double delta = 1.0 - 0.4999999 - 2.0 * 0.4999999 * 0.4999999;
  EXPECT_NEAR(d(3, 3), 100.0 * (1.0 - 0.4999999) / delta, 1e-6 * d(3, 3));
  EXPECT_GT(d(1, 1), 1e8);
}

// Where the axis of symmetry lies: the normal stiffness along it is D33.
TEST(ArgilElasticMatrix, AxisOfSymmetry) {
  const Constants c{1000.0, 2.0, 0.2, 0.25, 300.0};
  const double delta = 1.0 - c.nu - 2.0 * c.n * c.nu_axis * c.nu_axis;
  const double d33 = c.e / c.n * (1.0 - c.nu) / delta;
  const double d11 = c.e * (1.0 - c.n * c.nu_axis * c.nu_axis) / ((1.0 + c.nu) * delta);
  struct Case {
    const char* what;
    int ndim;
    double alpha, beta;
    int axis;  // diagonal place of D33
    int plane;  // a diagonal place of D11
  };
  const std::vector<Case> cases = {
      {"3-D unrotated", 3, 0.0, 0.0, 3, 1},
      {"3-D turned about the axis", 3, 0.8, 0.0, 3, 1},
      {"3-D axis along x", 3, 0.0, pi / 2, 1, 2},
      {"2-D unrotated", 2, 0.0, 0.0, 2, 3},
      {"2-D beta has no effect", 2, 0.0, 0.9, 2, 1},
      {"2-D axis along -x", 2, pi / 2, 0.0, 1, 2},
  };
  for (const Case& k : cases) {
    const Mat6 d = stiffness(k.ndim, c, k.alpha, k.beta);
    EXPECT_NEAR(d(k.axis, k.axis), d33, 1e-12 * d33) << k.what;
    EXPECT_NEAR(d(k.plane, k.plane), d11, 1e-12 * d11) << k.what;
  }
  expect_close(stiffness(3, c, 0.8, 0.0), stiffness(3, c, 0.0, 0.0), 1e-14, "turn about the axis");
  expect_close(stiffness(2, c, 0.4, 0.9), stiffness(2, c, 0.4, 0.0), 0.0, "2-D beta");
}

// The compliance is the inverse of the stiffness for any angles, in three and two dimensions,
// with the defaults and the nearly incompressible case; without angles it is the material
// compliance itself.
TEST(ArgilElasticMatrix, ComplianceIsTheInverse) {
  struct Case {
    int ndim;
    double e, n, nu, nu2, g2, alpha, beta;
  };
  const std::vector<Case> cases = {{3, 4000, 2, 0.2, 0.3, 1000, 0.4, 0.9},
                                   {3, 4000, 0, 0.25, 0, 0, -1.2, 2.1},
                                   {2, 4000, 1.5, 0.2, 0.3, 800, 0.7, 0.9},
                                   {3, 100, 1.2, -0.3, 0.1, 0, 0.3, 0.2},
                                   {3, 4000, 2, 0.2, 0.3, 1000, 0, 0}};
  for (const Case& c : cases) {
    Mat6 D, C;
    double n = c.n, nu = c.nu, nu2 = c.nu2, g2 = c.g2, beta = c.beta;
    argil_elastic_matrix(c.ndim, D, c.e, n, nu, nu2, g2, c.alpha, beta);
    double n2 = c.n, nub = c.nu, nu2b = c.nu2, g2b = c.g2, betab = c.beta;
    argil_compliance_matrix(c.ndim, C, c.e, n2, nub, nu2b, g2b, c.alpha, betab);
    EXPECT_EQ(n2, n);
    EXPECT_EQ(nub, nu);
    EXPECT_EQ(g2b, g2);
    EXPECT_EQ(betab, beta);
    Mat6 cd;
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 6; ++k) cd(i, j) += C(i, k) * D(k, j);
    mech::test::expect_identity(cd, 1e-12, "C D");
  }
  Mat6 C;
  double n = 2, nu = 0.2, nu2 = 0.3, g2 = 1000, beta = 0;
  argil_compliance_matrix(3, C, 4000, n, nu, nu2, g2, 0, beta);
  EXPECT_DOUBLE_EQ(C(1, 2), -0.2 / 4000);
  EXPECT_DOUBLE_EQ(C(1, 3), -0.3 / 2000);
  EXPECT_DOUBLE_EQ(C(5, 5), 1.0 / 1000);
}
