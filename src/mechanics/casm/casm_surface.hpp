// Stress measures, yield surface, plastic potential and their gradients of the CASM model.
//
// Invariants of a stress vector (xx, yy, zz, xy, yz, zx; compression positive): the mean
// stress p, J = sqrt(J2) (0 when J2 < 1e-10), J3 = det s and the Lode angle theta with
//     sin 3 theta = -(3 sqrt(3)/2) J3 / J^3,
// so that theta = -30 degrees at triaxial compression and +30 degrees at triaxial extension.
// J3 takes the shears in the system's order, the fifth component as yz and the sixth as zx,
// like the rest of the mechanics: F1 does not change when the axes are rotated.
//
// Critical-state ratio round the pi-plane (Sheng, Sloan and Yu 2000):
//     M(theta) = M (2 a^4 / (1 + a^4 + (1 - a^4) sin 3 theta))^(1/4),  a = (3 - sin phi)/(3 + sin phi),
// M on the compression meridian and a M on the extension meridian.
//
// Yield surface of the saturated variant (Yu 1998, CASM):
//     F1 = (sqrt(3) J / (M(theta) p))^n + ln(p/p0) / ln r,
// zero on the normal compression line (p = p0, J = 0) and at the critical state
// (p = p0/r, sqrt(3) J = M(theta) p) whatever n.  Plastic potential, Rowe's stress-dilatancy
// relation with q = sqrt(3) J and M = M(theta) held fixed:
//     G = 3 M ln p + (3 + 2M) ln(2q/p + 3) - (3 - M) ln(3 - q/p),
// whose volumetric flow vanishes at the critical state.  All routines are pure.
#pragma once

#include <array>

#include "mechanics/casm/casm_params.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::casm {

using mech::Mat6;
using mech::Vec6;

// The six stresses followed by the hardening values: p0 (the preconsolidation pressure of
// F1) and x (the hardening variable of the second surface of the two-surface variant).
struct GenStress {
  Vec6 sig;
  double p0 = 0.0;
  double x = 0.0;
};

struct CasmInvariants {
  double p = 0.0;      // mean stress
  double j = 0.0;      // sqrt(J2), 0 when J2 < 1e-10
  double j3 = 0.0;     // det s
  double theta = 0.0;  // Lode angle (radians), 0 when J < 1e-10
  Vec6 s;              // deviator (shears as given)
};

// The invariants of sig.
CasmInvariants casm_invariants(const Vec6& sig);

// M(theta) of the parameters.
double critical_ratio(const CasmParams& prm, double theta);

// F1 of the variant at S (its stresses and p0).  A negative mean stress is taken as 1e-5;
// p exactly 0 gives F1 = 0.
double casm_f1(const CasmParams& prm, const GenStress& S);

// Derivatives of F1 and of the potential G with respect to p, J and theta, and of F1 with
// respect to p0.  G has no theta term.
struct F1Derivatives {
  double fp = 0.0, fj = 0.0, ftheta = 0.0;
  double gp = 0.0, gj = 0.0;
  double fp0 = 0.0;
};
F1Derivatives casm_f1_derivatives(const CasmParams& prm, const GenStress& S);

// Gradients at S: a = dF/dS over the stresses and the hardening value p0, g = dG/dS over the
// stresses (engineering shear components), and g_p0 = g1 + g2 + g3, the plastic volumetric
// strain per unit multiplier, which drives p0.
struct CasmGradients {
  F1Derivatives d;
  Vec6 a;
  double a_p0 = 0.0;
  Vec6 g;
  double g_p0 = 0.0;
};
CasmGradients casm_gradients(const CasmParams& prm, const GenStress& S);

// Shape of the Mohr-Coulomb section in the pi-plane for the friction angle phi (degrees):
// g = sin phi / (cos theta + sin theta sin phi / sqrt(3)); 1 when g < 1e-10 (phi = 0 included).
double mohr_coulomb_g(double phi, double theta);

// Principal stresses of sig by cyclic Jacobi rotations (at most 50 sweeps, tolerance 1e-20
// times the largest component): sorted smallest first, with their unit directions (columns
// of dir in the same order), the mean stress and q = sqrt(3 J2).
struct PrincipalStresses {
  std::array<double, 3> value{};
  std::array<std::array<double, 3>, 3> dir{};  // dir[k] is the direction of value[k]
  double mean = 0.0;
  double q = 0.0;
};
PrincipalStresses casm_principal(const Vec6& sig);

}  // namespace porvane::mechanics::casm
