// Parameters of the thermo-elastoplastic model for unsaturated soils (the TP model: the
// Barcelona Basic Model, BBM, and its variant with a constant elastic compressibility, VUNT),
// read once from the law columns ICL 21 to 27 and ICL 10 of a material, and the check that
// refuses the values with which the model cannot be evaluated.
//
// The model works on net stresses with compression positive (MPa), suction s in MPa and
// temperature T in degrees Celsius.
#pragma once

#include <string>
#include <vector>

#include "mechanics/laws/law_columns.hpp"

namespace porvane::mechanics::tp {

inline constexpr double degree = 0.017453292519943295;  // one degree in radians

// Shape g(theta) of the yield surface or of the plastic potential in the deviatoric plane:
// 1 rounded Mohr-Coulomb (p1 the friction angle in degrees), 2 g = p1/(1 + p2 sin 3 theta)^p3,
// 3 circle (g = 1).
struct DevShape {
  int option = 3;
  double p1 = 0.0, p2 = 0.0, p3 = 0.0;
};

struct TpParams {
  // Variants.
  int model = 0;    // itycl(21): 1 (or 2) BBM, 3 VUNT
  int lc_form = 1;  // itycl(23): loading-collapse curve 1 (power law) or 3 (linear)
  DevShape yield, potential;  // itycl(25) with ICL 25, itycl(26) with ICL 26

  // ICL 21, elastic law.
  double kappa = 0.0;     // BBM: compressibility index; VUNT: compressibility (1/MPa)
  double kappa_s0 = 0.0;  // swelling index for suction
  double k_min = 0.0;     // lower bound of the bulk modulus (MPa)
  double s_chi = 0.0;     // suction of the weight chi = s/(s + s_chi); <= 0: chi = 1
  double nu = 0.0;        // Poisson's ratio
  double alpha_ss = 0.0;  // exp(alpha_ss s) on kappa_s
  double alpha_k1 = 0.0;  // coefficient of ln((s + 0.1)/0.1) in the suction factor of kappa
  double alpha_k2 = 0.0;  // coefficient of s in it
  double alpha_sp = 0.0;  // coefficient of ln(p/p_ref) on kappa_s; 777: swelling-pressure law
  double p_ref = 0.0;     // reference mean stress of that factor (MPa)

  // ICL 22, thermal terms and shear modulus.
  double alpha0 = 0.0, alpha1 = 0.0, alpha2 = 0.0, alpha3 = 0.0;
  double t0 = 0.0;     // reference temperature
  double b = 0.0;      // pore-pressure factor of the driver (read here, used there)
  double g0 = 0.0;     // shear modulus (MPa); <= 0: from Poisson's ratio
  double q_lim = 0.0;  // deviatoric level where the degradation of G stops; <= 0: constant G0
  double a_g = 0.0;    // degradation factor of G (0 given: 0.385)
  double n_g = 0.0;    // pressure exponent of G (0 given: 0.2)

  // ICL 23, loading-collapse curve and tensile strength.
  double lambda0 = 0.0;  // compressibility for saturated conditions
  double lc2 = 0.0;      // form 1: r; form 3: c2
  double lc3 = 0.0;      // form 1: beta (1/MPa); form 3: c3
  double beta2 = 0.0;    // form 1: beta' (1/MPa^2)
  double rho = 0.0;      // thermal decrease of the tensile strength (1/degree)
  double k_ps = 0.0;     // increase of the tensile strength with suction
  double ps0 = 0.0;      // tensile strength in saturated conditions (MPa)

  // ICL 24, critical state and bounds.
  double pc = 0.0;         // reference pressure of the loading-collapse curve (MPa)
  double m = 0.0;          // critical-state slope; <= 0: the slope follows the default law
  double alpha_pot = 0.0;  // factor of the deviatoric term of the plastic potential
  double p0_min = 0.0;     // lower bound of p0* with LC form 3 (MPa)
  double a0 = 0.0, a1 = 0.0, a2 = 0.0;  // swelling pressure 10^(a0 + a1 rho_d + a2 rho_d^2)/1000

  // ICL 27, control of the stress integration.
  double tol_f = 0.0;  // yield tolerance (MPa^2)
  double tol_e = 0.0;  // relative error tolerance of elastic sub-increments
  double tol_p = 0.0;  // relative error tolerance of plastic sub-increments
  double xi = 0.0;     // fraction of the sub-increment of the second evaluation
  int n_acc = 100;     // try at which a sub-increment is accepted whatever its error
  int itermaxs = 10;   // tries per sub-increment and per drift correction; 2^(itermaxs + 1)
                       // sub-increments at most
  double p6 = 0.0, p7 = 0.0;  // ICL 27 P6 and P7 as given

  // ICL 10: solid density (swelling-pressure law only).
  double rho_s = 0.0;

  bool vunt() const { return model == 3; }
  // Lower bound of p0* in the stress integration.
  double p0_bound() const { return lc_form == 3 ? p0_min : 0.01; }
};

// The ranges of the control column ICL 27 that the check holds every material to.
namespace tp_control {
inline constexpr double tol_f_min = 1e-12;    // P1, MPa^2, up to 1
inline constexpr double tol_rel_min = 1e-12;  // P2, P3, relative, up to 1
inline constexpr int n_acc_max = 100;         // integer part of P6 (0: 100)
inline constexpr int itermaxs_max = 20;       // integer part of P7 (0: 10)
}  // namespace tp_control

// The parameters of one material.
TpParams read_tp_params(const mech::MaterialColumns& mat);

// One message per value that the model cannot evaluate, each naming the material and the
// law, for example " Material 2, law ICL 27: the yield tolerance P1 = 0 must be positive".
// Empty when the material passes or does not use the model (itycl(21) <= 0).
std::vector<std::string> check_tp_params(const TpParams& prm, int imat);

}  // namespace porvane::mechanics::tp
