// The bedding shear criterion of the rock model (criterion codes 6 and 7): a hyperbolic
// shear surface with a Lode-angle shape, friction that hardens to a peak and softens to a
// residual value, cohesion and a tension term that soften after the peak, a hardening
// variable reduced by confinement, a strength factor of the bedding orientation and the
// non-local value of the hardening measure in place of the local one past the peak.
//
//   Y(theta) = as (1 + bs sin 3 theta)^ns                     Lode shape
//   W = A + D w,  X = hb W,  Z = sqrt(X^2 + J^2/Y)
//   F = Z - (D p + A hb)                                        yield function
//   G = sqrt(W^2 + J^2/Y) - (D p + A)                           potential (hb = 1)
//
// D(xi) friction coefficient, A(xi) cohesion, w(xi) tension term, hb(psi) the bedding factor
// of the angle psi between the bedding normal and the major principal direction.  The
// hardening variable xi is formed from a measure S -- the norm of the accumulated plastic
// strain for code 6, the scalar hardening variable kappa for code 7 -- and the mean stress:
// with k = (kp max(0, p)/0.1)^2, xi = S/(1 + k) before the peak xi_p and S - xi_p k after it.
// The flow direction m is dG/dsigma with its volumetric part scaled by the dilatancy factor.
//
// The Lode shape is differentiated in x = sin 3 theta, exact up to +-30 degrees.  All the
// derivatives of F and G in (p, J, x, S, hb) are formed at once, to second order, by carrying
// them through each operation of the laws.  Compression positive; order xx, yy, zz, xy, yz,
// zx with engineering shear strains.
#pragma once

#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/mechanism.hpp"

namespace porvane::mechanics::argillite {

// The non-local value of the hardening measure and whether the point takes part.
struct NonLocal {
  int flag = 0;
  double value = 0.0;
};

// What the criterion-6 mechanism gives at (sigma, eps_p): all zero at an elastic point
// (F < -tol).  Mode 1 leaves the two matrices zero; any other mode gives all.
struct C6Result {
  double f = 0.0;
  Vec6 df_dsig;   // dF/dsigma, with the term of the bedding factor
  Vec6 df_deps;   // dF/deps_p through the hardening variable
  Vec6 m;         // flow direction
  Mat6 dm_dsig;   // dm/dsigma (column j: derivative by sigma_j)
  Mat6 dm_deps;   // dm/deps_p
};

// The norm of a strain vector with engineering shears: sqrt(e1^2 + e2^2 + e3^2 + (g4^2 + g5^2 +
// g6^2)/2).
double strain_norm(const Vec6& e);

// Criterion code 6: the hardening measure is the norm of the accumulated plastic strain eps_p.
void argil_crit_c6(const Vec6& sig, const Vec6& eps_p, const Records& rec, int ndim, int mode,
                   const NonLocal& nl, C6Result& r);

// Criterion code 7: the same surface driven by the scalar hardening variable kappa, as a
// mechanism of the general plastic integration; h = dG/dJ = J/(Y sqrt(W^2 + J^2/Y)).
void argil_crit_bedding(const MechanismPoint& at, double kappa, const Records& rec, int ndim,
                        const NonLocal& nl, MechanismResult& r);

}  // namespace porvane::mechanics::argillite
