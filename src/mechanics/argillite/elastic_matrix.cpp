#include "mechanics/argillite/elastic_matrix.hpp"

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
  mech::xaniso_stiffness(ndim, {E, e_axis, nu, nu_axis, g_axis, g}, alpha, beta, D);
}

void argil_compliance_matrix(int ndim, Mat6& C, double E, double& n, double& nu, double& nu_axis,
                             double& g_axis, double alpha, double& beta) {
  const auto [e_axis, g] = axis_moduli(ndim, E, n, nu, nu_axis, g_axis, beta);
  mech::xaniso_compliance(ndim, {E, e_axis, nu, nu_axis, g_axis, g}, alpha, beta, C);
}

}  // namespace porvane::mechanics::argillite
