// Strength anisotropy of the rock model.
//
// Two ways make the strength depend on the direction of loading relative to the bedding:
//  - the stress is turned to the material axes and scaled by two factors a1, a2 before a
//    Mohr-Coulomb surface is evaluated on it (aniso_stress, aniso_transf_matrix): the normal
//    components in the plane of isotropy are divided by a1, the one along the axis of
//    symmetry (the bedding normal) multiplied by a1, and the shears of the planes that hold
//    the axis of symmetry multiplied by a2;
//  - the strength is multiplied by a bedding factor of the angle psi between the bedding
//    normal and the principal direction of the principal stress of largest magnitude
//    (aniso_strength_factor): h(0) = 1, h(A) = f, h(90) = e, the steepness B (1/degree)
//    setting how sharply h changes around the transition angle A (degrees).
//
// Material axes from the orientation angles alpha, beta (radians; beta is 0 in two
// dimensions): m1 = (cos a cos b, sin a cos b, -sin b), m2 = (-sin a, cos a, 0),
// m3 = (cos a sin b, sin a sin b, cos b).  The axis of symmetry is m3 in three dimensions and
// m2 in two.  Stress vectors in the system's order xx, yy, zz, xy, yz, zx.
#pragma once

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

using mech::Mat6;
using mech::Vec6;

// The matrix M of the turned and scaled stress, sigma* = M sigma (rows: the components in the
// material axes, in the system's order).  a1 = a2 = 1 exactly gives the identity whatever the
// angles.
Mat6 aniso_transf_matrix(double a1, double a2, double alpha, double beta, int ndim);

// The turned and scaled stress in place, and the scale factors f; with a1 = a2 = 1 exactly
// neither is written.
void aniso_stress(Vec6& sig, double a1, double a2, double alpha, double beta, int ndim, Vec6& f);

// The three constants of the bedding factor h(psi) = c0 + c1/(1 + u) + c2 u/(1 + u)^2 with
// u = exp(B (A - psi)), from e = h(90), f = h(A), B and A.  B = 0, A = 0 and A = 90 leave no
// finite factor; the input check refuses them.
struct BeddingFactor {
  double c0 = 1.0, c1 = 0.0, c2 = 0.0, steep = 0.0, transition = 0.0;
  bool active = false;  // false: all four parameters are 0 and the factor is 1
  double operator()(double psi_degrees) const;
};
BeddingFactor bedding_factor(double e, double f, double steep, double transition);

// Angle (degrees, 0 to 90) between the bedding normal and the principal direction of the
// principal stress of largest magnitude (a tie goes to the smallest principal stress).  Not a
// number when the Jacobi rotations find no principal directions in 50 sweeps: the bedding
// factor and its derivative are then not finite either, and the point fails.
double bedding_angle(const Vec6& sig, double alpha, double beta, int ndim);

// The bedding factor at the stress.
double aniso_strength_factor(double e, double f, double steep, double transition,
                             const Vec6& sig, double alpha, double beta, int ndim);

// Derivative of the bedding factor with respect to the six stress components, by central
// differences of step 6.055454452393343e-6; zero when the factor is 1, and where the two
// largest principal stresses coincide (within 1e-6 relative), so that the principal
// direction is not defined.
Vec6 bedding_factor_gradient(const BeddingFactor& h, const Vec6& sig, double alpha, double beta,
                             int ndim);

}  // namespace porvane::mechanics::argillite
