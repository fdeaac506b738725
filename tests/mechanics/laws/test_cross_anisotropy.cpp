#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "elements/strains.hpp"
#include "law_fixture.hpp"
#include "matrix_checks.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"
#include "mechanics/laws/law_steps.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

constexpr double half_pi = std::numbers::pi / 2;
const CrossAnisotropic shale{30.0, 12.0, 0.2, 0.25, 4.0};

Mat6 strain_rotation(double alpha, double beta) {
  Mat6 q;
  rot_strain_matrix(q.view(), alpha, beta);
  return q;
}

Mat6 compliance(int ndim, const CrossAnisotropic& m, double alpha, double beta) {
  Mat6 c;
  if (ndim == 3)
    xaniso_compliance_3d(c, m.e1, m.e2, m.nu1, m.nu2, m.g2, alpha, beta);
  else
    xaniso_compliance_2d(c, m.e1, m.e2, m.nu1, m.nu2, m.g2, alpha, beta);
  return c;
}
Mat6 stiffness(int ndim, const CrossAnisotropic& m, double alpha, double beta) {
  Mat6 d;
  if (ndim == 3)
    xaniso_stiffness_3d(d, m.e1, m.e2, m.nu1, m.nu2, m.g2, alpha, beta);
  else
    xaniso_stiffness_2d(d, m.e1, m.e2, m.nu1, m.nu2, m.g2, alpha, beta);
  return d;
}

// The symmetric tensor of a stress vector (tensor shears) and back.
using Tensor = std::array<std::array<double, 3>, 3>;
Tensor tensor(const Vec6& s) {
  return {{{s(1), s(4), s(6)}, {s(4), s(2), s(5)}, {s(6), s(5), s(3)}}};
}

}  // namespace

// Local stiffness and compliance are inverse, and so are the global ones for any
// orientation; the compliance is symmetric.
TEST(CrossAnisotropy, StiffnessInvertsCompliance) {
  struct Case {
    int ndim;
    double alpha, beta;
  };
  for (const Case c : {Case{3, 0.3, 0.7}, Case{2, 0.3, 0.7}, Case{3, -1.2, 2.5}, Case{2, 2.0, -0.4}}) {
    SCOPED_TRACE("ndim " + std::to_string(c.ndim) + " alpha " + std::to_string(c.alpha));
    Mat6 s, d;
    xaniso_local_compliance(c.ndim, shale, s);
    xaniso_local_stiffness(c.ndim, shale, d);
    expect_identity(multiply(d, s), 1e-14, "local");
    const Mat6 cg = compliance(c.ndim, shale, c.alpha, c.beta);
    expect_identity(multiply(stiffness(c.ndim, shale, c.alpha, c.beta), cg), 1e-13, "global");
    expect_symmetric(cg, 1e-15);
  }
  // An oblique orientation couples normal and shear components in 3-D.
  const Mat6 oblique = compliance(3, shale, 0.3, 0.7);
  EXPECT_GT(std::fabs(oblique(1, 6)), 1e-4);
  EXPECT_GT(std::fabs(oblique(3, 5)), 1e-4);
}

// T carries stresses (tensor shears), Q strains (engineering shears): T Q^T = I, and T s is
// the tensor a s a^T of the local axes.
TEST(CrossAnisotropy, StressRotationIsDualToStrainRotation) {
  const Vec6 s = [] {
    Vec6 v;
    v.a = {-1.0, -2.5, 0.7, 0.4, -0.3, 1.1};
    return v;
  }();
  for (const auto& [alpha, beta] : std::vector<std::pair<double, double>>{{0.3, 0.7}, {-2.1, 1.3}, {0.0, 0.0}}) {
    SCOPED_TRACE(std::to_string(alpha) + ", " + std::to_string(beta));
    Mat6 t;
    rot_matrix_visco(t, alpha, beta);
    expect_identity(multiply(t, transpose(strain_rotation(alpha, beta))), 1e-14);

    const double c1 = std::cos(alpha), s1 = std::sin(alpha), c2 = std::cos(beta), s2 = std::sin(beta);
    const double a[3][3] = {{c1 * c2, s1 * c2, -s2}, {-s1, c1, 0.0}, {c1 * s2, s1 * s2, c2}};
    const Tensor g = tensor(s);
    Tensor local{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) local[i][j] += a[i][k] * g[k][l] * a[j][l];
    const Tensor got = tensor(product(t, s));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[i][j], local[i][j], 1e-14) << i << j;
  }
}

// Quarter turns permute the components; the axis of symmetry then lies along a global axis.
TEST(CrossAnisotropy, QuarterTurns) {
  auto permutation = [](double alpha, double beta, std::array<int, 6> from, std::array<double, 6> sign) {
    Mat6 t;
    rot_matrix_visco(t, alpha, beta);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j)
        EXPECT_NEAR(t(i, j), j == from[static_cast<std::size_t>(i - 1)] ? sign[static_cast<std::size_t>(i - 1)] : 0.0,
                    1e-15)
            << alpha << " " << beta << " (" << i << "," << j << ")";
  };
  permutation(0.0, 0.0, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1});
  permutation(half_pi, 0.0, {2, 1, 3, 4, 6, 5}, {1, 1, 1, -1, -1, 1});   // (yy, xx, zz, -xy, -zx, yz)
  permutation(0.0, half_pi, {3, 2, 1, 5, 4, 6}, {1, 1, 1, -1, 1, -1});   // (zz, yy, xx, -yz, xy, -zx)

  const CrossAnisotropic& m = shale;
  const double g1 = 0.5 * m.e1 / (1 + m.nu1);
  Mat6 dl;
  xaniso_local_stiffness(3, m, dl);
  const double kp = dl(1, 1), kq = dl(1, 2), kc = dl(1, 3), ka = dl(3, 3);
  struct Case {
    std::string name;
    Mat6 c, d;
  };
  // Axis of symmetry along global x: 3-D with beta = pi/2, 2-D with alpha = pi/2.
  for (const Case& c : {Case{"3-D", compliance(3, m, 0.0, half_pi), stiffness(3, m, 0.0, half_pi)},
                        Case{"2-D", compliance(2, m, half_pi, 0.0), stiffness(2, m, half_pi, 0.0)}}) {
    SCOPED_TRACE(c.name);
    Mat6 ce, de;
    ce(1, 1) = 1 / m.e2;
    ce(2, 2) = ce(3, 3) = 1 / m.e1;
    ce(2, 3) = ce(3, 2) = -m.nu1 / m.e1;
    ce(1, 2) = ce(2, 1) = ce(1, 3) = ce(3, 1) = -m.nu2 / m.e2;
    ce(5, 5) = 1 / g1;
    ce(4, 4) = ce(6, 6) = 1 / m.g2;
    de(1, 1) = ka;
    de(2, 2) = de(3, 3) = kp;
    de(2, 3) = de(3, 2) = kq;
    de(1, 2) = de(2, 1) = de(1, 3) = de(3, 1) = kc;
    de(5, 5) = g1;
    de(4, 4) = de(6, 6) = m.g2;
    expect_close(c.c, ce, 1e-14, "compliance");
    expect_close(c.d, de, 1e-14, "stiffness");
  }
  // No rotation: the local matrices; in 2-D the axis is global y.
  for (int ndim : {2, 3}) {
    Mat6 s;
    xaniso_local_compliance(ndim, m, s);
    expect_close(compliance(ndim, m, 0.0, 0.0), s, 1e-15, "unrotated");
  }
  EXPECT_DOUBLE_EQ(compliance(2, m, 0.0, 0.0)(2, 2), 1 / m.e2);
  EXPECT_DOUBLE_EQ(compliance(3, m, 0.0, 0.0)(3, 3), 1 / m.e2);
}

// In 2-D beta turns the material about its own axis of symmetry; in 3-D with beta = 0,
// alpha does (the axis stays along z).
TEST(CrossAnisotropy, TurnsAboutTheAxisChangeNothing) {
  for (double other : {0.4, -1.3, 2.9}) {
    expect_close(compliance(2, shale, 0.6, other), compliance(2, shale, 0.6, 0.0), 1e-14, "2-D beta");
    expect_close(stiffness(2, shale, 0.6, other), stiffness(2, shale, 0.6, 0.0), 1e-14, "2-D beta");
    expect_close(compliance(3, shale, other, 0.0), compliance(3, shale, 0.0, 0.0), 1e-14, "3-D alpha");
  }
}

// Equal moduli and ratios with G2 = E/(2(1 + nu)) are isotropic whatever the orientation.
TEST(CrossAnisotropy, IsotropicParametersGiveTheIsotropicCompliance) {
  const double e = 20.0, nu = 0.3;
  Mat6 iso;
  isotropic_compliance(e, nu, 1.0, iso);
  for (int ndim : {2, 3})
    for (double angle : {0.0, 0.3, 1.7})
      expect_close(compliance(ndim, {e, e, nu, nu, e / (2 * (1 + nu))}, angle, 0.7 - angle), iso, 1e-14,
                   "ndim " + std::to_string(ndim));
}

// The closed form of the Kelvin element's local rate compliance is the inverse of the summed
// stiffness of its dashpot and of its spring times the step, also when the two are not
// proportional.
TEST(CrossAnisotropy, KelvinLocalComplianceInvertsTheSummedStiffness) {
  const CrossAnisotropic spring{10.0, 5.0, 0.25, 0.2, 3.0};
  const CrossAnisotropic dashpot{100.0, 20.0, 0.25, 0.2, 70.0};
  for (int ndim : {2, 3})
    for (double dt : {0.0, 2.0, 1e3}) {
      SCOPED_TRACE("ndim " + std::to_string(ndim) + " dt " + std::to_string(dt));
      Mat6 m, de, dh;
      kelvin_local_compliance(ndim, spring, dashpot, dt, m);
      xaniso_local_stiffness(ndim, spring, de);
      xaniso_local_stiffness(ndim, dashpot, dh);
      expect_close(m, inverse(sum(dh, de, dt)), 1e-13);
    }
}

// Cross-anisotropic elasticity through the law driver: the compliance of the element's axes,
// without the damage factor; D Ce = I.
TEST(CrossAnisotropy, ElasticLaw) {
  Material mat;
  mat.law(icl::elasticity, 6, {10, 5, 0.25, 0.2, 0, 0, 0, 3});
  Point pt;
  pt.step.ndim = 3;
  LawResult r = pt.evaluate(mat);
  ASSERT_EQ(r.status, LawStatus::ok);
  // sigma_z alone: eps_z = sigma_z/E2, eps_x = eps_y = -nu2 sigma_z/E2.
  Vec6 sz;
  sz(3) = -2.0;
  const Vec6 eps = product(r.ce, sz);
  EXPECT_DOUBLE_EQ(eps(3), -2.0 / 5);
  EXPECT_DOUBLE_EQ(eps(1), 0.2 * 2.0 / 5);
  EXPECT_DOUBLE_EQ(eps(2), 0.2 * 2.0 / 5);
  for (int k = 4; k <= 6; ++k) EXPECT_EQ(eps(k), 0.0);
  expect_identity(r.dce, 1e-13);

  // Oriented and damaged: the routine's compliance, not weakened by the damage.
  pt.orient = {0.3, 0.7};
  mat.law(icl::damage, 1, {0.05});
  pt.h()(1) = 0.1;
  const Mat6 expected = compliance(3, {10, 5, 0.25, 0.2, 3}, 0.3, 0.7);
  r = pt.evaluate(mat);
  ASSERT_EQ(r.status, LawStatus::ok);
  expect_close(r.ce, expected, 1e-15);
  pt.step.ndim = 2;
  r = pt.evaluate(mat);
  ASSERT_EQ(r.status, LawStatus::ok);
  expect_close(r.ce, compliance(2, {10, 5, 0.25, 0.2, 3}, 0.3, 0.7), 1e-15);

  pt.step.ndim = 1;
  r = pt.evaluate(mat);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(r.stop_lines[0], " Cross-anisotropic elasticity needs a two- or three-dimensional problem");
}
