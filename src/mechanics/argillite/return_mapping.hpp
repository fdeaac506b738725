// Integration option 2 of the rock model: an isotropic elastic predictor whose Young's
// modulus follows the mean stress, then a return to the yield surface by a scalar iteration
// on the plastic multiplier,
//
//   dlambda = F / (eta/dt + dF/dsigma . D n - dF/dkappa h),
//   kappa += h dlambda,  sigma -= dlambda D n,  eps_p += dlambda n,
//
// repeated until |F| - (lambda - lambda_start) eta/dt is within the tolerance.  Criterion
// codes 1 (Mohr-Coulomb on ramps, the suction part of the cohesion softening with it, h = K),
// 2 (Hoek-Brown) and 3 (Cam-clay, h with lambda(s)) have a return; their surfaces are those of
// the yield mechanisms, evaluated also inside the surface.  Every other criterion code (0 and
// 4 to 7) has no surface of option 2: the elastic predictor is the result of the sub-step.
// Compression positive; engineering shear strains.
#pragma once

#include "base/fview.hpp"
#include "mechanics/argillite/argil_driver.hpp"
#include "mechanics/argillite/mechanism.hpp"

namespace porvane::mechanics::argillite {

// Dot product of the first n components of two vectors.
double argil_dot(FView<const double, 1> a, FView<const double, 1> b, int n);

// A factor of the variable x that is 0 below the threshold x1, rises linearly to 1 at x2, is
// 1 up to x3 and, when x3 < 1, falls linearly beyond x3 (through 0 at x = 1).  Its slope is
// that of the pieces with each change smoothed within 0.05 of its threshold xk by the logistic
// step 1/(1 + exp(-+(x - xk)/0.005)).  The value is max(min(1, c u), v u) for the factor c and
// the two given factors u, v; the slope is that of c times u.
struct SoftFactor {
  double value = 0.0, slope = 0.0;
};
SoftFactor argil_soft_factor(double x, double x1, double x2, double x3, double u, double v);

// Whether the criterion code has a return of option 2.
bool has_return2(int icrit);

// Young's modulus of the predictor at the stress: code 1 max(E0, a1 (p + a2)), code 3
// (1 + e) p/kappa_e floored at the smallest bulk modulus, E0 otherwise.
double return2_modulus(const Records& rec, const Vec6& sig);

// The suction strain of the predictor on each normal component for the suction change ds
// from the suction s: ds/(3 C) with C = P3 of ICL 71, or (1 + e)(0.1 + s)/P3 for criterion
// code 3; none without a suction modulus (P3 of ICL 71 as given at most 1e-8), whatever the
// placeholder the record holds for it.
double return2_suction_strain(const Records& rec, double s, double ds);

// The isotropic elastic matrix of E and nu.
Mat6 isotropic_matrix(double e, double nu);

// The criterion of option 2 at the point (the hardening value may be reset, as the yield
// mechanisms do).
void return2_criterion(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                       MechanismResult& r);

// One sub-step: 1 plastic, 0 elastic, -1 when the iteration reached maxit or its multiplier
// turned negative (the copy is then untouched).  On success the copy holds the stress, the
// total and plastic strains, the hardening value, the plastic multiplier, and the suction,
// temperature and time at the end of the sub-step.
int argil_return2(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                  int& iterations);

// The tangent of option 2: the isotropic elastic matrix at the stress, and after a plastic
// step (status < 0) D - (D n)(D dF/dsigma)^T / (dF/dsigma . D n - dF/dkappa h + eta/dt), the
// mechanism taken with mode |status|; none where the denominator is 0.
Mat6 argil_tangent2(const Vec6& sig, double suction, double temperature, double kappa,
                    const Records& rec, int ndim, int status, double dt);

}  // namespace porvane::mechanics::argillite
