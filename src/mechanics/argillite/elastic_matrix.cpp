#include "mechanics/argillite/elastic_matrix.hpp"

#include "elements/strains.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"

namespace porvane::mechanics::argillite {

namespace {

// Young's modulus along the axis of symmetry and the shear modulus across it, with the defaults
// of the parameters written back: n 1, nu_axis nu, g_axis from e_axis and nu_axis, beta 0 below
// three dimensions; nu < -1 gives the shear moduli -nu E and -nu e_axis with nearly
// incompressible Poisson's ratios.
struct AxisModuli {
  double e_axis, g;
};
AxisModuli axis_moduli(int ndim, double E, double& n, double& nu, double& nu_axis,
                       double& g_axis, double& beta) {
  if (ndim != 3) beta = 0.0;
  if (n == 0.0) n = 1.0;
  const double e_axis = E / n;
  if (nu_axis == 0.0) nu_axis = nu;
  if (g_axis == 0.0) g_axis = 0.5 * e_axis / (1.0 + nu_axis);
  double g;
  if (nu < -1.0) {
    g = -nu * E;
    g_axis = -nu * e_axis;
    nu = nu_axis = incompressible_nu;
  } else {
    g = 0.5 * E / (1.0 + nu);
  }
  return {e_axis, g};
}

}  // namespace

void argil_elastic_matrix(int ndim, Mat6& D, double E, double& n, double& nu, double& nu_axis,
                          double& g_axis, double alpha, double& beta) {
  const auto [e_axis, g] = axis_moduli(ndim, E, n, nu, nu_axis, g_axis, beta);

  const double delta = 1.0 - nu - 2.0 * n * nu_axis * nu_axis;
  const double d11 = E * (1.0 - n * nu_axis * nu_axis) / ((1.0 + nu) * delta);
  const double d12 = E * (nu + n * nu_axis * nu_axis) / ((1.0 + nu) * delta);
  const double d13 = E * nu_axis / delta;
  const double d33 = e_axis * (1.0 - nu) / delta;

  Mat6 m;
  if (ndim == 3) {
    // Axis of symmetry: material 3.
    m(1, 1) = m(2, 2) = d11;
    m(1, 2) = m(2, 1) = d12;
    m(1, 3) = m(3, 1) = m(2, 3) = m(3, 2) = d13;
    m(3, 3) = d33;
    m(4, 4) = g;
    m(5, 5) = m(6, 6) = g_axis;
  } else {
    // Axis of symmetry: material 2.
    m(1, 1) = m(3, 3) = d11;
    m(1, 3) = m(3, 1) = d12;
    m(1, 2) = m(2, 1) = m(3, 2) = m(2, 3) = d13;
    m(2, 2) = d33;
    m(4, 4) = m(5, 5) = g_axis;
    m(6, 6) = g;
  }
  if (alpha == 0.0 && beta == 0.0) {
    D = m;
    return;
  }
  // T carries a global strain into the material axes: D = T^T D_material T.
  Mat6 t;
  rot_strain_matrix(t.view(), alpha, beta);
  D = mech::congruence(t, m);
}

void argil_compliance_matrix(int ndim, Mat6& C, double E, double& n, double& nu, double& nu_axis,
                             double& g_axis, double alpha, double& beta) {
  const auto [e_axis, g] = axis_moduli(ndim, E, n, nu, nu_axis, g_axis, beta);
  const double c11 = 1.0 / E, c12 = -nu / E, c13 = -nu_axis / e_axis, c33 = 1.0 / e_axis;
  Mat6 m;
  // The axis of symmetry is material 3 in three dimensions, material 2 in two.
  const int ax = ndim == 3 ? 3 : 2, p1 = 1, p2 = ndim == 3 ? 2 : 3;
  m(p1, p1) = m(p2, p2) = c11;
  m(p1, p2) = m(p2, p1) = c12;
  m(p1, ax) = m(ax, p1) = m(p2, ax) = m(ax, p2) = c13;
  m(ax, ax) = c33;
  if (ndim == 3) {
    m(4, 4) = 1.0 / g;
    m(5, 5) = m(6, 6) = 1.0 / g_axis;
  } else {
    m(4, 4) = m(5, 5) = 1.0 / g_axis;
    m(6, 6) = 1.0 / g;
  }
  if (alpha == 0.0 && beta == 0.0) {
    C = m;
    return;
  }
  // A global stress carried into the material axes: C = T^T C_material T.
  Mat6 t;
  mech::rot_matrix_visco(t, alpha, beta);
  C = mech::congruence(t, m);
}

}  // namespace porvane::mechanics::argillite
