// Overstress viscoplastic mechanisms of three law columns: ICL 35 the yield surface, ICL 34
// the fluidity, ICL 36 the suction dependence (a loading-collapse curve of the Barcelona Basic
// Model kind).  A Perzyna-type law: the strain rate is gamma phi(F) dG/ds with the viscosity
// function phi = (F/F0)^N of the yield value F > 0 and a plastic potential G of the same form
// as F.  The yield function is written in the invariants I1, J2, J3 of a compression-positive
// stress s:
//
//   form A (P2 of ICL 36 <= 0):  F = J2 - m w,        m = g I1^2 - a I1^n
//   form B (P2 of ICL 36 >  0):  F = c2 J2 - m w K^2, m = g (o^2 - E^(2-n) o^n - P8 p0 psi)
//
// with the Lode factor w = (1 - b Sr)^mL, Sr = (3 sqrt(3)/2) J3/J2^1.5, o = I1 + P6 psi + P9,
// E = p0 + P7 psi + P9, psi the suction, p0 the loading-collapse value of the hardening
// variable X and K(psi) a suction factor.  X (yield surface) and Y (potential) harden with the
// viscoplastic volumetric strain and, in form B, with the equivalent strain; they are kept in
// the history variables hv(5..8) in the units of I1.
//
// The functions are pure: parameters, stress and history in, values out; only the hardening
// writes hv(6) and hv(8).  Exponents n and N are integers (the parameter truncated toward
// zero) and their powers integer powers, so a negative base is allowed.
#pragma once

#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

// Parameters of the three columns, read once per evaluation.
struct VpParams {
  // ICL 34: fluidity gamma0, exponent N and reference F0 of phi, suction coefficient of the
  // fluidity, factor alpha of the potential's K^2 m w term (form B), reference and scale of
  // the softening factor, hardening of X and Y with the equivalent strain.
  double gamma0 = 0.0, f0 = 1.0, fluidity_psi = 0.0, alpha = 1.0;
  double soft_ref = 0.0, soft_scale = 0.0, x_eq = 0.0, y_eq = 0.0;
  int nvisc = 0;
  // ICL 35: exponent n, coefficients g, b (Lode), mL, the hardening moduli of form A, the
  // suction factor K (K_inf, K0) and c2 of form B.
  int n = 0;
  double g = 0.0, b = 0.0, ml = 0.0, hard_x = 0.0, hard_y = 0.0, k_inf = 0.0, c2 = 0.0, k0 = 0.0;
  // ICL 36: kappa, lambda0, r, beta, pc of the loading-collapse curve; the suction terms of
  // o, E and m; the hardening of Y with the equivalent strain; the loading-collapse form.
  double kappa = 0.0, lambda0 = 0.0, r = 0.0, beta = 0.0, pc = 0.0;
  double o_psi = 0.0, e_psi = 0.0, m_psi = 0.0, shift = 0.0, y_eq36 = 0.0;
  int lc_form = 1;

  bool suction_form() const { return lambda0 > 0.0; }
  static VpParams of(const MaterialColumns& mat);
};

// Integer power x^k, k of any sign.
double ipow(double x, int k);

// Value of the yield function and the intermediate values the rate routines reuse.  J2 is the
// value used in F: divided by (1 - D)^2 in form B when the softening factor acts, then floored
// (J2 <= 1e-8 becomes J2 + 3e-8, J3 then J3 + 2e-12).
struct VpYield {
  double i1 = 0.0, j2 = 0.0, j3 = 0.0;
  double j2_scale = 1.0;  // 1/(1 - D)^2 of form B's softening (1 without it)
  double f = 0.0;         // yield value
  double m = 0.0;         // strength term
  double w = 1.0;         // Lode factor
  double sr = 0.0;        // Lode measure (0 when b = 0)
  double dw_dj2 = 0.0, dw_dj3 = 0.0;
};

// The suction-dependent values of form B at suction psi: K and the slope of lambda's effect
// t = (lambda0 - kappa)/(lambda(psi) - kappa), each with its derivative with respect to psi.
struct VpSuction {
  double psi = 0.0;
  double k = 0.0, dk = 0.0;
  double t = 1.0, dt = 0.0;
};
VpSuction vp_suction(const VpParams& p, double psi);

// Loading-collapse value p0 of a hardening value x (forms 1, 2, 3 of ICL 36) and its
// derivative with respect to the suction.
struct VpLoadingCollapse {
  double p0 = 0.0, dp0 = 0.0;
};
VpLoadingCollapse vp_loading_collapse(const VpParams& p, const VpSuction& su, double x);

// Yield functions of forms A and B at the compression-positive stress s.  a_f = g X^(2-n) is
// the hardening term of form A; p0 the loading-collapse value of X in form B, hv3 the
// equivalent strain at the start of the step (softening).
VpYield vp_yield_a(const VpParams& p, const Vec6& s, double a_f);
VpYield vp_yield_b(const VpParams& p, const Vec6& s, double p0, const VpSuction& su, double hv3);

// The matrix M = (Phi1/I1) 1x1 + Phi2 d2J2/ds2 + (1/2) Phi3 d2J3/ds2 of a function
// Phi(I1, J2, J3) whose coefficients Phi1, Phi2, Phi3 are held fixed.  M s is the gradient of
// Phi exactly (J2 and J3 being homogeneous of degrees 2 and 3); the rate routines also use M
// as its second derivative.  With I1 = 0 the mean stress is taken as 1e-10.
void vp_hessian(double phi1, double phi2, double phi3, const Vec6& s, double i1, Mat6& m);
// Phi = J2 - m w.
void vp_hessian_a(const VpYield& y, double m, double dm_di1, const Vec6& s, double i1, Mat6& out);
// Phi = c2 J2 - alpha K^2 m w.
void vp_hessian_b(const VpYield& y, double m, double dm_di1, const Vec6& s, double k, double alpha,
                  double c2, Mat6& out);

// What the rate routine of form B leaves for the suction derivative.
struct VpFlow {
  bool flowing = false;
  double phi = 0.0, dphi = 0.0;  // phi(F), phi'(F)
  double gamma = 0.0;            // fluidity at the suction
  double m_g = 0.0, dm_g = 0.0;  // potential's strength term and its I1 derivative
  Vec6 dg;                       // dG/ds
};

// Rate of form A, called when F > 0: subtracts gamma0 phi dG/ds from the tension-positive
// rate sum r, adds gamma0 (dG (x) dF + phi M_G) to the compliance sum c, and hardens X and Y
// (hv(6), hv(8)) with the volumetric increment hv(2) - hv(1).
void vp_mech_strain_a(const VpParams& p, const Vec6& s, const VpYield& y, double a_f, double a_g,
                      FView<double, 1> hv, Vec6& r, Mat6& c);
// Rate of form B, called when F > 0, with the loading-collapse values p0 (of X) and p0g (of Y);
// hardens with the volumetric and equivalent increments and returns what the suction derivative
// needs.  dev receives the volumetric increment read.
VpFlow vp_mech_strain_b(const VpParams& p, const Vec6& s, const VpYield& y, const VpSuction& su,
                        const VpLoadingCollapse& p0, const VpLoadingCollapse& p0g,
                        FView<double, 1> hv, Vec6& r, Mat6& c, double& dev);
// Derivative with respect to the suction of what form B adds to the rate sum, at fixed stress
// and hardening values: the fluidity, the yield value, the loading-collapse values and K all
// follow the suction.  Zero when the mechanism does not flow.
Vec6 vp_mech_strain_ds(const VpParams& p, const Vec6& s, const VpYield& y, const VpSuction& su,
                       const VpLoadingCollapse& p0, const VpLoadingCollapse& p0g,
                       const VpFlow& flow);

}  // namespace porvane::mech
