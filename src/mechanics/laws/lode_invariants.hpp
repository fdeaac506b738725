// Stress invariants in the form the rounded Mohr-Coulomb, Drucker-Prager, Hoek-Brown and
// parabolic surfaces are written in -- mean stress p, deviatoric measure J = sqrt(J2), third
// invariant J3 and Lode angle theta -- with their first and second derivatives with respect
// to the six stress components.
//
// The stress vector is (xx, yy, zz, xy, yz, zx) with tensor shears; the six components are
// independent variables of the derivatives, so a shear entry carries both symmetric halves of
// the tensor (dJ/dsigma4 = s4/J).  The sign convention is the caller's; with tension positive
// the Lode angle is +30 degrees on the compression meridian (sigma1 = sigma2 > sigma3) and -30
// degrees on the extension meridian:
//
//     sin 3 theta = -(3 sqrt(3)/2) J3 / J^3,  -pi/6 <= theta <= pi/6.
//
// J below 1e-10 (or a floor of the caller's) counts as 0 (theta = 0, zero first derivatives of
// J and theta).  The
// derivative of theta is written without dividing by J3, so that it is finite where J3 = 0
// (pure shear, theta = 0); near the meridians, where it grows without bound, 3 theta is held
// at 89.7 degrees.  The routines keep nothing between calls.
#pragma once

#include "base/fview.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

struct LodeInvariants {
  Vec6 s;              // deviator
  double p = 0.0;      // mean stress
  double j = 0.0;      // sqrt(J2), 0 below 1e-10
  double j3 = 0.0;     // determinant of the deviator
  double theta = 0.0;  // Lode angle (radians)
};

struct InvariantGradients {
  Vec6 dp, dj, dj3, dtheta;
};

struct InvariantHessians {
  Mat6 d2j, d2j3, d2theta;
};

namespace lode {
// J below this is 0.
inline constexpr double j_floor = 1e-10;
// 3 sqrt(3)/2 of the Lode-angle relation.
inline constexpr double lode_factor = 2.598076211353316;
// Beyond this Lode angle (29.9 degrees) 3 theta is held at 89.7 degrees.
inline constexpr double theta_cut = 0.5218534463463045;
inline constexpr double three_theta_limit = 1.5655603390389137;
}  // namespace lode

// p, s, J, J3 and theta of the stress sig(1..6).  j_floor: J below it is 0 (a model may take
// its own floor).
LodeInvariants invariants_lode(FView<const double, 1> sig, double j_floor = lode::j_floor);

// dp/dsigma always; dJ/dsigma, dJ3/dsigma and dtheta/dsigma when J > 0.  With J = 0 dJ and
// dtheta are zero and dJ3 keeps what it held.  j_floor: that of the invariants.
void invariant_derivs(const LodeInvariants& inv, InvariantGradients& g,
                      double j_floor = lode::j_floor);

// Second derivative of J3 with respect to the stress (symmetric, both triangles written),
// from the deviator s; it is linear in s.
void j3_hessian(const Vec6& s, Mat6& q);

// Second derivatives of J, J3 and theta (symmetric, both triangles written), from the
// invariants and the first derivatives given.  With J = 0 the second derivative of J is zero
// and the other two keep what they held.  j_floor: that of the invariants.
void invariant_derivs2(const LodeInvariants& inv, const InvariantGradients& g, InvariantHessians& h,
                       double j_floor = lode::j_floor);

}  // namespace porvane::mech
