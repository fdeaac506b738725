// Parameters of the clay and sand model CASM (Yu's unified critical-state model for clay and
// sand): a yield surface F1 whose shape is set by the stress-state exponent n and the spacing
// ratio r, a critical-state stress ratio that depends on the Lode angle, hardening by the
// preconsolidation pressure p0 and a pressure-dependent elastic bulk modulus p/kappa*.
//
// The material's law column ICL 90 selects the variant by its itycl(90) and holds its
// parameters P1..P10; the unsaturated, bonded and two-surface variants take their own
// parameters from column ICL 91.  They are read once into CasmParams, with named fields, and
// checked once when the materials are read.  Stresses and suction are in MPa, compression
// positive.
#pragma once

#include <string>
#include <vector>

#include "mechanics/laws/law_columns.hpp"

namespace porvane::mechanics::casm {

// The variants of the model, itycl(90) of the material.
enum class Variant { saturated = 1, unsaturated = 2, bonded = 3, two_surface = 4 };

struct CasmParams {
  Variant variant = Variant::saturated;
  double nu = 0.0;      // P1 Poisson's ratio, in (-1, 0.5)
  double kappa = 0.0;   // P2 swelling index (> 0); kappa* = kappa/(1 + e)
  double lambda = 0.0;  // P3 compression index (> kappa); lambda* = lambda/(1 + e)
  double r = 0.0;       // P4 spacing ratio of F1 (> 1)
  double n = 0.0;       // P5 stress-state exponent of F1 (> 0)
  double m = 0.0;       // P6 critical-state stress ratio on the compression meridian (> 0)
  double phi = 0.0;     // P7 friction angle (degrees) shaping M(theta) round the pi-plane
  double e0 = 0.0;      // P8 initial void ratio; 0 takes it from the porosity
  double p0 = 0.0;      // P9 initial preconsolidation pressure; 0 computes it from the stress

  // Unsaturated variant (ICL 91 P1..P9): the loading-collapse yield stress
  //     p0(s) = pc (p0*/pc)^((lambda* - kappa*)/(lambda*(s) - kappa*)),
  //     lambda*(s) = lambda* ((1 - rs) exp(-beta s) + rs),
  // the tensile strength ps = ps0 + ks s, and an elastic suction stiffness (s + 0.1)/kappa_s*.
  double pc = 0.0;        // P1 reference pressure of the loading-collapse curve (> 0)
  double rs = 0.0;        // P2 ratio of lambda(s) at large suction to lambda
  double beta = 0.0;      // P3 exponent of lambda(s) (>= 0, 1/MPa)
  double kappa_s = 0.0;   // P4 swelling index for suction changes (>= 0)
  double ks = 0.0;        // P5 growth of the tensile strength with suction (>= 0)
  double measure = 0.0;   // P6 1: the degree of saturation weights the suction in the stress
  double ps0 = 0.0;       // P7 tensile strength at zero suction (>= 0)

  // Bonded variant (ICL 91 P1..P6): bonding b = bond_h exp(-(x - x0)), degraded by
  //     dx = w_vol |d eps_v^p| + w_dev |d eps_d^p|,
  // apparent preconsolidation (1 + b) p0*, tensile strength pt = kt b p0*.
  double bond_h = 0.0;    // P1 bonding at x = x0 (>= 0)
  double x0 = 0.0;        // P2 reference value of the bond degradation measure
  double w_vol = 0.0;     // P3 weight of the volumetric plastic strain in x (>= 0)
  double w_dev = 0.0;     // P4 weight of the deviatoric plastic strain in x (>= 0)
  double kt = 0.0;        // P5 tensile strength factor (>= 0)
  double w_hard = 0.0;    // P6 weight of the deviatoric flow in the hardening of p0*

  // Flow rule of the unsaturated (ICL 91 P8, P9) and bonded (P7, P8) variants: 2 a potential
  // of the yield-function form with q scaled by q2, 3 associated without the Lode term, any
  // other value (0 counts as 1) Rowe's stress-dilatancy potential.
  int flow = 1;
  double q2 = 0.0;        // factor on q of flow rule 2 (> 0 with that rule)

  // Two-surface variant (ICL 91 P1..P10): a hyperbolic shear surface
  //     F2 = J/(k1 (1 - J/Jmax)) - 2 J/k2 - x,
  // k1 = f2_k1 A, k2 = f2_k2 A, A = ((p + c/tan phi2)/(c/tan phi2 + f2_pref))^f2_exp,
  // Jmax = g(theta) (p + c/tan phi2)/f2_jdiv (Mohr-Coulomb g), with the friction angle
  // phi2(x) = phi + phi_x x (phi2 when phi = 0) and the cohesion c(x) = c0 + c_x x.
  double phi2 = 0.0;      // P1 friction angle of F2 when P7 of ICL 90 is 0 (degrees); 0 also
                          //    removes the dilatancy of its potential
  double c0 = 0.0;        // P2 cohesion at x = 0 (>= 0, MPa)
  double psi = 0.0;       // P3 dilatancy angle of the F2 potential (degrees)
  double f2_k1 = 0.0;     // P4 (> 0)
  double f2_exp = 0.0;    // P5
  double f2_jdiv = 0.0;   // P6 (> 0)
  double f2_pref = 0.0;   // P7 reference pressure of A (MPa)
  double f2_k2 = 0.0;     // P8 (> 0)
  double phi_x = 0.0;     // P9 growth of the friction angle with x (degrees)
  double c_x = 0.0;       // P10 growth of the cohesion with x (MPa)
  // Yield tolerance: a yield value within it counts as on the surface.
  double tol = 1e-6;
  // Attempts allowed to one plastic substep; the substepping ends at its 200th attempt before.
  int maxstep = 300;
};

// Codes of a stress update: 0 success, else the stage that failed.
namespace code {
inline constexpr int ok = 0;
inline constexpr int elastic = 101;      // elastic integration did not converge
inline constexpr int cross_f1 = 102;     // no crossing point with F1 found
inline constexpr int cross_f2 = 103;     // no crossing point with F2 found
inline constexpr int substepping = 104;  // plastic substepping did not converge
inline constexpr int drift = 105;        // drift correction did not converge
}  // namespace code

// The state of a point of the saturated variant, kept in the history pairs: state value i is
// hv(2i - 1) at the start of the step and hv(2i) at the end of the iteration.
namespace state1 {
inline constexpr int p0 = 1;       // preconsolidation pressure
inline constexpr int f1 = 2;       // F1 at the end of the step
inline constexpr int e = 3;        // void ratio
inline constexpr int f1_flag = 4;  // 1 when F1 was active (plastic) in the step
inline constexpr int f2_flag = 5;  // 1 when F2 was active
inline constexpr int count = 5;
}  // namespace state1

// The state of the unsaturated variant.
namespace state2 {
inline constexpr int p0 = 1;       // p0* of the saturated soil
inline constexpr int s = 2;        // suction at the end of the step
inline constexpr int e = 3;        // void ratio
inline constexpr int p0s = 4;      // loading-collapse yield stress p0(s)
inline constexpr int ps = 5;       // tensile strength ps
inline constexpr int f1 = 6;       // F1 at the end of the step
inline constexpr int f1_flag = 7;
inline constexpr int f2_flag = 8;
inline constexpr int count = 8;
}  // namespace state2

// The state of the bonded variant.
namespace state3 {
inline constexpr int p0 = 1;       // p0* of the unbonded soil
inline constexpr int p0b = 2;      // apparent preconsolidation (1 + b) p0*
inline constexpr int pt = 3;       // tensile strength kt b p0*
inline constexpr int b = 4;        // bonding
inline constexpr int x = 5;        // bond degradation measure
inline constexpr int f1 = 6;
inline constexpr int e = 7;
inline constexpr int f1_flag = 8;
inline constexpr int f2_flag = 9;
inline constexpr int count = 9;
}  // namespace state3

// The state of the two-surface variant.
namespace state4 {
inline constexpr int p0 = 1;
inline constexpr int x = 2;        // hardening variable of F2
inline constexpr int f1 = 3;
inline constexpr int f2 = 4;
inline constexpr int c = 5;        // cohesion c(x)
inline constexpr int phi2 = 6;     // friction angle phi2(x), degrees
inline constexpr int e = 7;
inline constexpr int f1_flag = 8;
inline constexpr int f2_flag = 9;
inline constexpr int count = 9;
}  // namespace state4

// Positions of the void ratio and of the two flags in the state of a variant.
struct StateLayout {
  int e, f1, f1_flag, f2_flag;
};
StateLayout state_layout(Variant v);

// History variables a CASM point needs.
inline constexpr int casm_nhv = 30;

// Number of state values of the variant.
int state_count(Variant v);

// Friction angle (degrees) of F2 at x = 0: phi, or phi2 when phi is 0.
inline double f2_base_friction(const CasmParams& p) { return p.phi == 0.0 ? p.phi2 : p.phi; }

// The parameters of columns ICL 90 and 91.  The material must have passed check_casm_params.
CasmParams read_casm_params(const mech::MaterialColumns& mat);

// Refusals of the CASM columns of material imat, one message each in the form
// " Material 2, law ICL 90: ..." (" ... law ICL 91: ..." for the variant's own parameters);
// empty when the material passes or does not use CASM (itycl(90) <= 0).  Refused are the
// values that would divide by zero or make the hardening or the surfaces non-finite.
std::vector<std::string> check_casm_params(const mech::MaterialColumns& mat, int imat);

}  // namespace porvane::mechanics::casm
