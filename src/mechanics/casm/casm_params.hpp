// Parameters of the clay and sand model CASM (Yu's unified critical-state model for clay and
// sand): a yield surface F1 whose shape is set by the stress-state exponent n and the spacing
// ratio r, a critical-state stress ratio that depends on the Lode angle, hardening by the
// preconsolidation pressure p0 and a pressure-dependent elastic bulk modulus p/kappa*.
//
// The material's law column ICL 90 selects the variant by its itycl(90) and holds its
// parameters P1..P10; they are read once into CasmParams, with named fields, and checked once
// when the materials are read.  Stresses are in MPa, compression positive.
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

// History variables a CASM point needs.
inline constexpr int casm_nhv = 30;

// Number of state values of the variant.
int state_count(Variant v);

// The parameters of column ICL 90.  The material must have passed check_casm_params.
CasmParams read_casm_params(const mech::MaterialColumns& mat);

// Refusals of the CASM columns of material imat, one message each in the form
// " Material 2, law ICL 90: ..."; empty when the material passes or does not use CASM
// (itycl(90) <= 0).
std::vector<std::string> check_casm_params(const mech::MaterialColumns& mat, int imat);

}  // namespace porvane::mechanics::casm
