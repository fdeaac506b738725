// The three stress invariants the rock model's yield and potential functions are written
// in -- mean stress p, deviatoric magnitude J = sqrt(J2) and Lode angle theta -- with J3 and
// their first and second derivatives with respect to the six stress components, in the form
// of the shared Lode invariants (mechanics/laws/lode_invariants.hpp): shears in the system's
// order (5 = yz, 6 = zx) in J3 and every derivative, so that the invariants do not depend on
// the axes; sin 3 theta = -(3 sqrt(3)/2) J3/J^3; J below 1e-30 (the model's own floor, below
// that of the other laws) counts as 0.
//
// Within the Lode cut-off (29.9 degrees) the derivatives of theta are exact, also where
// J3 = 0 (written without dividing by J3).  Beyond it tan 3 theta is held at tan 89.7
// degrees: dtheta = T (dJ3/(3 J3) - dJ/J) with the held T, and the second derivative is that
// of the same expression with d(tan 3 theta) = 3 dtheta / cos^2(89.7 degrees).
//
// An isotropic stress (J = 0) has dp = (1/3, 1/3, 1/3, 0, 0, 0) and every other gradient and
// second derivative 0.
#pragma once

#include "base/fview.hpp"
#include "mechanics/laws/lode_invariants.hpp"

namespace porvane::mechanics::argillite {

using mech::InvariantGradients;
using mech::InvariantHessians;
using mech::LodeInvariants;

// J below this is 0: an isotropic stress.
inline constexpr double argil_j_floor = 1e-30;

// p, s, J, J3 and theta of the stress sig(1..6).
LodeInvariants argil_invariants(FView<const double, 1> sig);

// dp, dJ, dJ3 and dtheta; all four are written.
void invariant_gradients(const LodeInvariants& inv, InvariantGradients& g);

// Second derivatives of J, J3 and theta (both triangles) from the invariants and their
// gradients for the same stress; all three are written.
void invariant_hessians(const LodeInvariants& inv, const InvariantGradients& g,
                        InvariantHessians& h);

// x = sin 3 theta = -(3 sqrt(3)/2) J3/J^3 with its first and (second = true) second
// derivatives, exact for every Lode angle: written in J and J3, it has no singular point at
// +-30 degrees.  An isotropic stress gives x = 0 with zero derivatives.
struct LodeSine {
  double x = 0.0;
  mech::Vec6 dx;
  mech::Mat6 d2x;
};
LodeSine lode_sine(const LodeInvariants& inv, const InvariantGradients& g,
                   const InvariantHessians& h, bool second);

// dp, dJ, dJ3 and dtheta as invariant_gradients gives them, but with the derivative of theta
// exact at every Lode angle: tan 3 theta is not held near the meridians.  The first
// derivatives of the Mohr-Coulomb surface of integration option 2.
void argil_invariants_d1_nocut(const LodeInvariants& inv, InvariantGradients& g);

// The invariants and their derivatives behind one code: 1 the invariants; 3 the invariants
// and the gradients; 4 the second derivatives alone (invariants and gradients given); 6 the
// gradients and the second derivatives (invariants given); 7 all three.  Other codes do
// nothing.
void invariants_and_gradients(FView<const double, 1> sig, int what, LodeInvariants& inv,
                              InvariantGradients& g, InvariantHessians& h);

}  // namespace porvane::mechanics::argillite
