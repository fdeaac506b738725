// Orientation-dependent elastic laws of ICL 1: a material that behaves as one set of parallel
// joints in the x-y plane.  The in-plane stresses are resolved on the joint into the net normal
// stress sn (tension positive, plus the larger pore pressure) and the shear stress tau; the
// joint's normal stiffness kn = k0/(a - amin) grows as its aperture a closes, with the penalty
// 1e10 k0 once it reaches amin; it slides viscoplastically by a Mohr-Coulomb function with a
// power law (Perzyna):
//
//   F = tau^2 - (c - sn mu)^2 [+ (c - t mu)^2 for variant 15],  increments Gamma dtime F^n dF,
//
// the normal one scaled by a dilatancy factor in compression; cohesion c and friction mu
// degrade with the accumulated sliding.  The joint runs along t = (cos theta, sin theta), its
// normal is n = (-sin theta, cos theta):
//
//   variant 15  joints smeared over a continuum element: theta = P8 of ICL 1 (radians), the
//               displacements become strains over the joint width w = P7;
//   variant 16  the 2-D joint element: theta is the element's joint angle, kept in hv(11); its
//               "strains" are the relative displacements of the faces.
//
// The law supplies the whole point: the elastic compliance, the sliding compliance (the
// derivative of the sliding increment with respect to the end-of-step stress) and the sliding
// increment of the step; the out-of-plane components get fixed small compliances.  History
// variables (odd slot: start of the step, even slot: end): 1/2 aperture, 3/4 shear
// displacement, 5..8 sn and tau at the start and the end, 10 normal displacement increment
// (variant 16), 13/14 friction coefficient in force, 15/16 cohesion in force, 17/18 third
// strength variable (variant 15), 19/20 accumulated sliding.
#pragma once

#include "mechanics/laws/law_steps.hpp"

namespace porvane::mech {

// Increments of one evaluation in the joint's axes (displacements).
struct JointIncrements {
  double kn = 0.0;                    // normal stiffness in force
  double yield = 0.0;                 // F (0 when the sliding is off)
  double dun_e = 0.0, dus_e = 0.0;    // elastic normal and shear displacement increments
  double dun_vp = 0.0, dus_vp = 0.0;  // sliding increments
};

// Degradation shape g(x, k) = x e^-k / ((e^-k - 1) x + 1): 0 at x = 0, 1 at x = 1, convex for
// k > 0; x is taken in [0, 1] (full degradation beyond).
double joint_degradation(double x, double k);

// The two laws: fill out.ce, out.dmat and out.deps_in and write the joint's end-of-step
// history values.
JointIncrements orient_elastic_15(const MaterialColumns& mat, const LawStep& step,
                                  const LawPoint& pt, LawResult& out);
JointIncrements orient_elastic_16(const MaterialColumns& mat, const LawStep& step,
                                  const LawPoint& pt, LawResult& out);

}  // namespace porvane::mech
