// Parameters of the double-structure model for expansive clays BExM (Barcelona Expansive
// Model): a macrostructure that behaves as an elastoplastic unsaturated soil with a
// loading-collapse (LC) yield curve, a microstructure of clay aggregates that deforms
// elastically and volumetrically with its own suction, and the two interaction mechanisms SD
// (suction decrease) and SI (suction increase) through which microstructural strains produce
// macrostructural plastic strains.
//
// The model is selected by itycl(81) > 0 of the material; its parameters are read once from
// the law columns ICL 81 to 88 into BexmParams, with named fields, and checked once when the
// materials are read.  Stresses and suctions are in MPa, compression positive; time in
// seconds.
#pragma once

#include <string>
#include <vector>

#include "mechanics/laws/law_columns.hpp"

namespace porvane::mechanics::bexm {

// Law columns read by the model.
namespace col {
inline constexpr int elastic = 81;      // moduli (also the switch: itycl(81) > 0)
inline constexpr int interaction = 82;  // interaction functions
inline constexpr int lc_curve = 83;     // critical state, LC curve, tensile strength
inline constexpr int potential = 85;    // plastic potential of LC
inline constexpr int micro = 86;        // itycl: source of the microstructural suction
inline constexpr int virgin = 87;       // virgin compressibility and viscosity
inline constexpr int control = 88;      // tolerances
}  // namespace col

// Below these the microstructure, the suction stiffness and the viscosity are off.
inline constexpr double off_threshold = 1e-10;
// Reference (atmospheric) pressure of the suction modulus, MPa.
inline constexpr double p_atm = 0.1;

struct BexmParams {
  // ICL 81, elastic moduli.
  double kappa = 0.0;        // P1 macrostructural compressibility: K_M = (1 + e_M) p/kappa
  double kappa_m = 0.0;      // P2 microstructural compressibility; <= 1e-10: microstructure off
  double kappa_s = 0.0;      // P5 macrostructural suction compressibility; < 1e-10: none
  double nu = 0.0;           // P6 Poisson's ratio
  double k_macro_min = 0.0;  // P7 lower bound of K_M
  double k_micro_min = 0.0;  // P8 lower bound of K_m

  // ICL 82, interaction between the structures.
  double chi_w = 0.0;  // P2 microstructural strains enter the total strain times (1 - chi_w)
  double f_sd0 = 0.0, f_sd1 = 0.0, n_sd = 1.0;  // P3..P5 f_SD = f_SD0 + f_SD1 (1 - p_r/p0)^n_SD
  double f_si0 = 0.0, f_si1 = 0.0, n_si = 1.0;  // P6..P8 f_SI = f_SI0 + f_SI1 (p_r/p0)^n_SI

  // ICL 83, critical state, LC curve and tensile strength.
  double m = 0.0;     // P1 slope of the critical state line
  double r = 0.0;     // P3 lambda(s) = lambda(0) ((1 - r) exp(-beta s) + r)
  double beta = 0.0;  // P4 (1/MPa)
  double pc = 0.0;    // P5 reference stress of the LC curve
  double k = 0.0;     // P6 increase of the tensile strength with suction
  double ps0 = 0.0;   // P7 tensile strength at zero suction

  // ICL 85: weight of the volumetric term of the LC plastic potential (1: associated flow).
  double alpha = 0.0;

  // ICL 87.
  double lambda0 = 0.0;  // P1 compressibility of the virgin state at zero suction
  double eta = 0.0;      // P2 viscosity; <= 1e-10: rate-independent

  // ICL 88, control of the integration.
  double tol = 0.0;    // P1 yield and residual tolerance
  double tol_e = 0.0;  // P2 relative error tolerance of the elastic predictor
  double band = 0.0;   // P4 initial distance of the SD and SI lines from p + s (0: 1e-4)

  // itycl(86): 0 the microstructural suction follows the macrostructural one; 1 its start
  // value comes from history slot 77.
  int micro_suction = 0;
  // P10 of ICL 86: initial microstructural suction of the history slots 77 and 78.
  double s_micro0 = 0.0;

  bool micro_active() const { return kappa_m > off_threshold; }
  bool viscous() const { return eta > off_threshold; }
};

// History slots of a BExM point (pairs: odd = start of the step, even = end).
namespace slot {
inline constexpr int p0s = 1;        // p0*, preconsolidation stress of the saturated state
inline constexpr int x_sd = 3;       // position of the SD line
inline constexpr int x_si = 5;       // position of the SI line
inline constexpr int n_micro = 7;    // microstructural porosity
inline constexpr int unused12 = 11;  // its end member is set to 0
inline constexpr int mult_lc = 13;   // plastic multipliers of the last sub-increment
inline constexpr int mult_sd = 15;
inline constexpr int mult_si = 17;
inline constexpr int pair19 = 19;
inline constexpr int stress = 21;     // 21..32: stress vector, end values in 22, 24, ..., 32
inline constexpr int cleared = 33;    // 33..44: end members set to 0
inline constexpr int strain = 45;     // 45..56: total strain since the start of the analysis
inline constexpr int strain_macro = 57;  // 57..68: macrostructural strain
inline constexpr int s_micro = 77;    // microstructural suction (itycl(86) = 1)
}  // namespace slot

// History variables a BExM point needs.
inline constexpr int bexm_nhv = 80;

// The least tolerance of ICL 88 (P1 and P2, each up to 1).
inline constexpr double tolerance_min = 1e-12;

// The parameters of one material.  The material must have passed check_bexm_params.
BexmParams read_bexm_params(const mech::MaterialColumns& mat);

// Refusals of the BExM columns of material imat, one message each in the form
// " Material 2, law ICL 88: ..."; empty when the material passes or does not use BExM
// (itycl(81) <= 0).
std::vector<std::string> check_bexm_params(const mech::MaterialColumns& mat, int imat);

}  // namespace porvane::mechanics::bexm
