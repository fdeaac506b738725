// Cross-anisotropic elastic elements and their rotation to the global axes, and the
// cross-anisotropic elastic law of ICL 1 (variant 6).
#include "mechanics/laws/cross_anisotropy.hpp"

#include <cmath>

#include "elements/strains.hpp"
#include "mechanics/laws/law_steps.hpp"

namespace porvane::mech {

namespace {

// Direction cosines a[p][k]: component k of local axis p (counted from 0).
struct Axes {
  double a[3][3];
  Axes(double alpha, double beta) {
    const double c1 = std::cos(alpha), s1 = std::sin(alpha);
    const double c2 = std::cos(beta), s2 = std::sin(beta);
    const double rows[3][3] = {{c1 * c2, s1 * c2, -s2}, {-s1, c1, 0.0}, {c1 * s2, s1 * s2, c2}};
    for (int p = 0; p < 3; ++p)
      for (int k = 0; k < 3; ++k) a[p][k] = rows[p][k];
  }
};

// Shear components 4, 5, 6 are the pairs of axes (1, 2), (2, 3), (3, 1).
constexpr int shear_pair[3][2] = {{0, 1}, {1, 2}, {2, 0}};

// Positions of the local components: the axis of symmetry, the two plane components, the
// shear within the plane of isotropy and the two shears of the planes that contain the axis.
struct LocalLayout {
  int axis, plane1, plane2, plane_shear, axis_shear1, axis_shear2;
};
LocalLayout layout(int ndim) {
  if (ndim == 3) return {3, 1, 2, 4, 5, 6};
  return {2, 1, 3, 6, 4, 5};
}

Mat6 strain_rotation(double alpha, double beta) {
  Mat6 q;
  rot_strain_matrix(q.view(), alpha, beta);
  return q;
}

// E1/E2, 0 for an element without stiffness (both 0).
double modulus_ratio(const CrossAnisotropic& m) { return m.e1 == 0.0 ? 0.0 : m.e1 / m.e2; }

// The in-plane shear stiffness.
double in_plane_shear(const CrossAnisotropic& m) {
  return m.g1 != 0.0 ? m.g1 : 0.5 * m.e1 / (1.0 + m.nu1);
}

bool unrotated(double alpha, double beta) { return alpha == 0.0 && beta == 0.0; }

}  // namespace

double xaniso_determinant(const CrossAnisotropic& m) {
  return 1.0 - m.nu1 - 2.0 * modulus_ratio(m) * m.nu2 * m.nu2;
}

void rot_matrix_visco(Mat6& T, double alpha, double beta) {
  const Axes ax(alpha, beta);
  const auto& a = ax.a;
  for (int p = 0; p < 3; ++p) {
    const int r = shear_pair[p][0], s = shear_pair[p][1];
    for (int k = 0; k < 3; ++k) {
      const int k1 = shear_pair[k][0], k2 = shear_pair[k][1];
      // Normal row p: a_pj^2 on the normal columns, 2 a_pk1 a_pk2 on the shear columns.
      T(p + 1, k + 1) = a[p][k] * a[p][k];
      T(p + 1, k + 4) = 2.0 * a[p][k1] * a[p][k2];
      // Shear row (r, s): a_rj a_sj on the normal columns, a_rk1 a_sk2 + a_rk2 a_sk1 on the
      // shear columns.
      T(p + 4, k + 1) = a[r][k] * a[s][k];
      T(p + 4, k + 4) = a[r][k1] * a[s][k2] + a[r][k2] * a[s][k1];
    }
  }
}

void xaniso_local_compliance(int ndim, const CrossAnisotropic& m, Mat6& S) {
  S = Mat6{};
  const LocalLayout l = layout(ndim);
  S(l.plane1, l.plane1) = S(l.plane2, l.plane2) = 1.0 / m.e1;
  S(l.axis, l.axis) = 1.0 / m.e2;
  S(l.plane1, l.plane2) = S(l.plane2, l.plane1) = -m.nu1 / m.e1;
  for (int p : {l.plane1, l.plane2}) S(p, l.axis) = S(l.axis, p) = -m.nu2 / m.e2;
  S(l.plane_shear, l.plane_shear) = m.g1 != 0.0 ? 1.0 / m.g1 : 2.0 * (1.0 + m.nu1) / m.e1;
  S(l.axis_shear1, l.axis_shear1) = S(l.axis_shear2, l.axis_shear2) = 1.0 / m.g2;
}

void xaniso_local_stiffness(int ndim, const CrossAnisotropic& m, Mat6& D) {
  D = Mat6{};
  const LocalLayout l = layout(ndim);
  const double n = modulus_ratio(m);
  const double d = xaniso_determinant(m);
  const double kp = m.e1 * (1.0 - n * m.nu2 * m.nu2) / ((1.0 + m.nu1) * d);
  const double kq = m.e1 * (m.nu1 + n * m.nu2 * m.nu2) / ((1.0 + m.nu1) * d);
  const double kc = m.e1 * m.nu2 / d;
  const double ka = m.e2 * (1.0 - m.nu1) / d;
  D(l.plane1, l.plane1) = D(l.plane2, l.plane2) = kp;
  D(l.axis, l.axis) = ka;
  D(l.plane1, l.plane2) = D(l.plane2, l.plane1) = kq;
  for (int p : {l.plane1, l.plane2}) D(p, l.axis) = D(l.axis, p) = kc;
  D(l.plane_shear, l.plane_shear) = in_plane_shear(m);
  D(l.axis_shear1, l.axis_shear1) = D(l.axis_shear2, l.axis_shear2) = m.g2;
}

void xaniso_compliance(int ndim, const CrossAnisotropic& m, double alpha, double beta, Mat6& C) {
  Mat6 s, t;
  xaniso_local_compliance(ndim == 3 ? 3 : 2, m, s);
  if (unrotated(alpha, beta)) {
    C = s;
    return;
  }
  rot_matrix_visco(t, alpha, beta);
  C = congruence(t, s);
}

void xaniso_stiffness(int ndim, const CrossAnisotropic& m, double alpha, double beta, Mat6& D) {
  Mat6 d;
  xaniso_local_stiffness(ndim == 3 ? 3 : 2, m, d);
  if (unrotated(alpha, beta)) {
    D = d;
    return;
  }
  D = congruence(strain_rotation(alpha, beta), d);
}

void xaniso_compliance_3d(Mat6& C, double e1, double e2, double nu1, double nu2, double g2,
                          double alpha, double beta) {
  xaniso_compliance(3, {e1, e2, nu1, nu2, g2}, alpha, beta, C);
}
void xaniso_compliance_2d(Mat6& C, double e1, double e2, double nu1, double nu2, double g2,
                          double alpha, double beta) {
  xaniso_compliance(2, {e1, e2, nu1, nu2, g2}, alpha, beta, C);
}
void xaniso_stiffness_3d(Mat6& D, double e1, double e2, double nu1, double nu2, double g2,
                         double alpha, double beta) {
  xaniso_stiffness(3, {e1, e2, nu1, nu2, g2}, alpha, beta, D);
}
void xaniso_stiffness_2d(Mat6& D, double e1, double e2, double nu1, double nu2, double g2,
                         double alpha, double beta) {
  xaniso_stiffness(2, {e1, e2, nu1, nu2, g2}, alpha, beta, D);
}

// The normal block of a cross-anisotropic stiffness acts on the plane-symmetric pair
// ((1, 1, 0)/sqrt 2, (0, 0, 1)) through [[A, sqrt 2 nu2 A], [sqrt 2 nu2 A, B]] with
// A = E1/d and B = (1 - nu1) E2/d, and on the plane-antisymmetric direction through
// E1/(1 + nu1).  A spring and a dashpot sharing nu1 and nu2 add these numbers, and the sum
// inverts in closed form: H1 = eta1 + dt E1 etc. are the combined stiffnesses of the element.
void kelvin_local_compliance(int ndim, const CrossAnisotropic& spring,
                             const CrossAnisotropic& dashpot, double dt, Mat6& M) {
  M = Mat6{};
  const LocalLayout l = layout(ndim);
  const double nu1 = spring.nu1, nu2 = spring.nu2;
  const double h1 = dashpot.e1 + dt * spring.e1;
  const double h2 = dashpot.e2 + dt * spring.e2;
  const double hg = dashpot.g2 + dt * spring.g2;
  const double d_eta = xaniso_determinant(dashpot);
  const double d_e = xaniso_determinant(spring);
  const double a = dashpot.e1 / d_eta + dt * spring.e1 / d_e;
  const double b = (1.0 - nu1) * (dashpot.e2 / d_eta + dt * spring.e2 / d_e);
  const double s = b / (a * h2);
  const double g = (1.0 + nu1) / h1;
  M(l.axis, l.axis) = 1.0 / h2;
  for (int p : {l.plane1, l.plane2}) M(p, l.axis) = M(l.axis, p) = -nu2 / h2;
  M(l.plane1, l.plane1) = M(l.plane2, l.plane2) = 0.5 * (s + g);
  M(l.plane1, l.plane2) = M(l.plane2, l.plane1) = 0.5 * (s - g);
  M(l.plane_shear, l.plane_shear) = 2.0 * (1.0 + nu1) / h1;
  M(l.axis_shear1, l.axis_shear1) = M(l.axis_shear2, l.axis_shear2) = 1.0 / hg;
}

// Cross-anisotropic elasticity: the compliance of the element's axes replaces the elastic
// compliance, whatever P1, without the damage factor.  P1 E1, P2 E2, P3 nu1, P4 nu2, P8 G2;
// the angles are the element's first two orientation values (radians).
void cross_anisotropic_law(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                           LawContext&, LawResult& out) {
  if (step.ndim != 2 && step.ndim != 3) {
    law_stop(out, {" Cross-anisotropic elasticity needs a two- or three-dimensional problem"});
    return;
  }
  auto p = [&](int k) { return mat.p(k, icl::elasticity); };
  xaniso_compliance(step.ndim, {p(1), p(2), p(3), p(4), p(8)}, pt.orient(1), pt.orient(2), out.ce);
}

}  // namespace porvane::mech
