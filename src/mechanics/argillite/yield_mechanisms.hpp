// Yield mechanisms of the rock model for the implicit plastic integration: for one criterion
// code, the yield function F, the flow direction n = dG/dsigma of the plastic potential G (F
// with its pressure term multiplied by the factor beta), the hardening modulus h of
// dkappa = dlambda h, and the derivatives of these that build the local Jacobian.
//
//   code 1  Mohr-Coulomb, friction angle and cohesion on piecewise-linear ramps in kappa;
//   code 5  Mohr-Coulomb, friction angle on a hyperbolic hardening, a plateau and a hyperbolic
//           softening, evaluated on the stress turned to the bedding axes and scaled there;
//   code 2  Hoek-Brown with a strength that falls with temperature and rises with suction,
//           kappa standing for s sigma_c / m and softening with the major plastic strain;
//   code 3  modified Cam-clay ellipse whose preconsolidation pressure grows with suction
//           along a loading-collapse curve (kappa is the saturated preconsolidation pressure);
//   code 4  Drucker-Prager cone through the compression meridian of Mohr-Coulomb, friction
//           angle and cohesion hyperbolic in kappa;
//   code 7  the bedding shear criterion (criterion6.hpp) driven by kappa.
// Code 6 has a mechanism and an integration of its own (criterion6_integration.hpp).
//
// Invariants p, J = sqrt(J2), theta with sin 3 theta = -(3 sqrt(3)/2) J3/J^3; compression
// positive, so theta = -30 degrees on the compression meridian.  The Lode functions of codes
// 1, 5 and 2 are used as they are for |theta| < thetaT and replaced beyond by A - B sin 3 theta
// with value and slope continuous at +-thetaT; the rounded part is differentiated in
// sin 3 theta, which has no singular point at +-30 degrees.
//
// A trial point with F < -tol (tol the tolerance of the local iteration) is elastic: F = 0,
// vf = 1 and every other item 0.  Mode 1 leaves out d2G/dsigma2, d2G/dsigma dkappa, dh/dsigma
// and dh/dkappa; any other mode gives all.
#pragma once

#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/mechanism.hpp"

namespace porvane::mechanics::argillite {

// Largest rounding angle of the Lode functions (29.9 degrees, radians).
inline constexpr double max_rounding_angle = 0.5218534463463045;

void argil_crit_mc(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                   MechanismResult& r);
// Code 1 in its older form: the Mohr-Coulomb surface on ramps of argil_crit_mc without the
// suction part of the cohesion, the hyperbolic friction law and the bedding scaling.  With
// exact_lode the slope of the Lode angle is exact at every angle (argil_invariants_d1_nocut),
// as integration option 2 takes it.
void argil_crit_mc1(const MechanismPoint& at, double& kappa, const Records& rec,
                    MechanismResult& r, bool exact_lode = false);
void argil_crit_hb(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                   MechanismResult& r);
void argil_crit_cc(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                   MechanismResult& r);
void argil_crit_dp(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                   MechanismResult& r);

// Whether the criterion code has a mechanism of the general plastic integration.
bool has_mechanism(int icrit);

// The mechanism of the records' criterion code (codes without one leave the result clear);
// nonlocal: the point's non-local value of the hardening measure (code 7).
struct CriterionMechanism {
  const Records& rec;
  int ndim = 3;
  NonLocal nonlocal = {};
  void operator()(const MechanismPoint& at, double& kappa, MechanismResult& r) const;
};

}  // namespace porvane::mechanics::argillite
