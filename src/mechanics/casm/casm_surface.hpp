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
// whose volumetric flow vanishes at the critical state.
//
// The unsaturated variant (Alonso, Gens and Josa's loading-collapse curve) evaluates F1 at
// p + ps against p0(s) + ps; the bonded variant (Gens and Nova's structured soils) at p + pt
// against (1 + b) p0* + pt; the two-surface variant adds the hyperbolic shear surface F2 with a
// Mohr-Coulomb limit and hardening variable x.  All routines are pure.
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

// The values of a point besides its generalized stress that the surfaces read: the void ratio
// and the suction of the unsaturated variant, the bond degradation measure and the bonding of
// the bonded variant.
struct CasmVars {
  double e = 0.0;
  double s = 0.0;
  double x = 0.0;
  double b = 0.0;
};

// Active surfaces: 1 when F1 (F2) is plastic.
struct Flags {
  int f1 = 1;
  int f2 = 0;
};

// Loading-collapse yield stress p0(s) and tensile strength ps of the unsaturated variant, with
// the exponent E = (lambda* - kappa*)/(lambda*(s) - kappa*) and lambda*(s).
struct LcParams {
  double p0s = 0.0, ps = 0.0, exponent = 0.0, lambda_s = 0.0;
};
LcParams casm_lc_params(const CasmParams& prm, double p0star, double s, double e);

// Apparent preconsolidation (1 + b) p0* and tensile strength kt b p0* of the bonded variant.
struct BondParams {
  double p0 = 0.0, pt = 0.0;
};
BondParams casm_bond_params(const CasmParams& prm, double p0star, double b);

// Bonding b = H exp(-(x - x0)) of the bond degradation measure x.
double casm_bonding(const CasmParams& prm, double x);

// Cohesion c(x) and friction angle phi2(x) (degrees) of the second surface.
struct F2Params {
  double c = 0.0, phi2 = 0.0;
};
F2Params casm_f2_params(const CasmParams& prm, double x);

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

// F1 of the variant at S (its stresses and p0, p0* in the unsaturated and bonded variants) and
// the point's values v.  In the saturated and two-surface variants a negative mean stress is
// taken as 1e-5 and p exactly 0 gives F1 = 0; the unsaturated and bonded variants have no
// floor, and a shifted mean stress p + ps (p + pt) at or below 0 gives a value that is not a
// number, which the integration treats as a failure of the step.
double casm_f1(const CasmParams& prm, const GenStress& S, const CasmVars& v = {});

// F2 of the two-surface variant at S (its stresses and x); the deviatoric measure is capped at
// 0.999999 Jmax, so F2 stays finite beyond the Mohr-Coulomb limit.
double casm_f2(const CasmParams& prm, const GenStress& S);

// Derivatives of a yield function and of its potential G with respect to p, J and theta, and
// of the yield function with respect to its hardening variable (fp0: p0 for F1; fx: x for F2).
// G has no theta term.
struct F1Derivatives {
  double fp = 0.0, fj = 0.0, ftheta = 0.0;
  double gp = 0.0, gj = 0.0;
  double fp0 = 0.0;
  double fx = 0.0;
};
F1Derivatives casm_f1_derivatives(const CasmParams& prm, const GenStress& S);

// F2 and its Mohr-Coulomb potential with Rowe's mobilised dilatancy angle, differentiated
// with the pressure factor A held fixed; fx = dF2/dx through x itself, the friction angle and
// the cohesion.
F1Derivatives casm_f2_derivatives(const CasmParams& prm, const GenStress& S);

// Gradients at S: a = dF/dS over the stresses and the hardening values (a_p0 for position 7,
// a_x for position 8), g = dG/dS over the stresses (engineering shear components), and
// g_p0 = g1 + g2 + g3, the plastic volumetric strain per unit multiplier.
//
// Unsaturated variant: fs = dF/ds at fixed stresses and p0* (0 at zero suction).  Bonded
// variant: fpt = dF/dpt at fixed p0 and bx = db/dx.  Two-surface variant: with flags (0, 1)
// the first set holds F2's data (a_p0 = 0, a_x = dF2/dx); with both flags the first set holds
// F1's and the second set (d2, a2, a2_x, g2) F2's.
struct CasmGradients {
  F1Derivatives d;
  Vec6 a;
  double a_p0 = 0.0;
  double a_x = 0.0;
  Vec6 g;
  double g_p0 = 0.0;
  double fs = 0.0;
  double fpt = 0.0, bx = 0.0;
  F1Derivatives d2;
  Vec6 a2, g2;
  double a2_x = 0.0;
};
CasmGradients casm_gradients(const CasmParams& prm, const GenStress& S, const CasmVars& v = {},
                             Flags flags = {});

// Older forms of the second surface and its derivatives, kept beside the live ones for
// comparison with earlier results: friction angle phi2 and cohesion c0 fixed (no growth with
// x), the smallest principal stress in place of p in the pressure factor A, J capped at
// 0.99999 Jmax, the dilatancy of Rowe's relation entering dG/dp itself, dF2/dx = -1.
double casm_f2_old(const CasmParams& prm, const GenStress& S);
F1Derivatives casm_f2_gradients_old(const CasmParams& prm, const GenStress& S);

// Void ratio after the strain increment de (compression positive): e - (1 + e)(de1 + de2 +
// de3) in the unsaturated variant when e is not 0; 0 otherwise.
double casm_void_ratio_step(Variant v, double e, const Vec6& de);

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

// The principal stresses of sig, smallest first, into s_min, s_mid and s_max; with sel = 1
// also their unit directions, in the same order, into dir1, dir2 and dir3; any other sel
// leaves the three directions as they are.
void casm_principal_select(int sel, const Vec6& sig, std::array<double, 3>& dir1,
                           std::array<double, 3>& dir2, std::array<double, 3>& dir3,
                           double& s_min, double& s_mid, double& s_max);

// v(1..n) := 0; nothing is written when n <= 0.
void casm_zero_vector(FView<double, 1> v, int n);

}  // namespace porvane::mechanics::casm
