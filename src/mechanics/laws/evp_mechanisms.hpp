// Viscoplastic mechanisms of the elasto-viscoplastic law (ICL 33, variants 11 to 29): an
// overstress law of Perzyna type,
//
//     d eps_vp/dt = Phi(F) dG/dsigma,   Phi(F) = Gamma exp(-Q/(R T)) (r F)^n  for F > 0,
//
// with r = 1/(1 - D) the damage factor, a yield function F and a plastic potential G of the
// stress invariants p, J and the Lode angle theta (tension positive, theta = +30 degrees on
// the compression meridian).  The surfaces:
//
//   11, 12, 15, 16  Mohr-Coulomb rounded in the meridian plane (hyperbola of Abbo and Sloan)
//                   and near the corners of the deviatoric plane (Sloan and Booker);
//   13, 14          Drucker-Prager cone through the compression corners of Mohr-Coulomb;
//   20 to 23        Hoek-Brown with exponent 1/2, rounded near the corners;
//   24 to 29        parabolic in p and J, with (26 to 29) a Lode-angle term.
//
// Near a corner (|theta| beyond the transition angle theta_T) a function of theta is replaced
// by a + b sin 3 theta (+ c sin^2 3 theta) that meets it at +-theta_T with equal value and
// slope (and curvature), so that F and G are smooth across theta_T.
//
// The functions are pure: everything comes from the parameters of the column, the stress and
// the point's own values.
#pragma once

#include "base/fview.hpp"
#include "mechanics/laws/law_columns.hpp"
#include "mechanics/laws/lode_invariants.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech {

inline constexpr double inv_sqrt3 = 0.5773502691896258;  // 1/sqrt(3)

// The point's values a mechanism reads besides its stress.
struct MechanismPoint {
  double kappa = 0.0;                     // equivalent viscoplastic strain at the start (hv(3))
  double por = 0.0;                       // porosity
  double pg_start = 0.0, pl_start = 0.0;  // pressures at the start of the step (MPa)
  double phi_ref = 0.0;                   // reference porosity of the elastic law
  double alpha_o = 0.0, beta_o = 0.0;     // orientation angles of the element (radians)
  int ndim = 3;
};

// Yield value and potential of a mechanism at one stress, with n_F = dF/dsigma,
// n_G = dG/dsigma and H = d2G/dsigma2 (the six components independent).
struct MechanismSurfaces {
  bool acts = false;     // false for the variants that add nothing (17 to 19)
  double f = 0.0, g = 0.0;
  Vec6 nf, ng;
  Mat6 h;
  bool nonsym = false;   // the flow is not associated: M < 1 or dG/dp differs from dF/dp
};

struct LawStep;
struct LawPoint;
struct LawContext;
struct LawResult;

// The steps of the law driver for variants 11 to 19 and 20 to 29: where F > 0 they add the
// rate Phi n_G, its stress derivative Phi H + Phi' n_G n_F^T and, with the temperature
// switch, its temperature derivative to the driver's sums, and raise the non-symmetric flag
// of a flow that is not associated.
void visco_mc_yield(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                    const LawContext& ctx, LawResult& out);
void visco_mc_yield2(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                     const LawContext& ctx, LawResult& out);

// Variants 1 to 10 of the elasto-viscoplastic law at the stress sig: F, G, n_F, n_G and H
// (the surface acts where it is defined: the ellipses for p + sigma_t > 0), with what the
// hardening of variants 1 to 3 adds.  Writes the end-of-step history values the variant keeps
// (hv(6), hv(8); variants 9 and 10 reset hv(5) at the first step).
struct InlineSurfaces {
  MechanismSurfaces s;
  bool p0_not_positive = false;  // variant 1 with p0_theta + sigma_t <= 0: not evaluated
  double df_dp0 = 0.0;           // dF/dp0_theta (G = F)
  Vec6 dng_dp0;                  // d n_G/dp0_theta
  double dp0 = 0.0;              // d p0_theta/d hv(2)
};
InlineSurfaces evp_inline_surfaces(const MaterialColumns& mat, const LawStep& step, const LawPoint& pt,
                                   const LawContext& ctx, FView<const double, 1> sig);

// Variants 11 to 19 and 20 to 29.  Derivatives are formed when `derivatives` is true.
MechanismSurfaces mohr_coulomb_surfaces(const MaterialColumns& mat, FView<const double, 1> sig,
                                        const MechanismPoint& pt, bool derivatives);
MechanismSurfaces hoek_brown_surfaces(const MaterialColumns& mat, FView<const double, 1> sig,
                                      const MechanismPoint& pt, bool derivatives);

// A function of the Lode angle near a corner: a + b sin 3 theta + c sin^2 3 theta.
struct CornerBranch {
  double a = 0.0, b = 0.0, c = 0.0;
  double value(double theta) const;
  double slope(double theta) const;      // d/dtheta
  double curvature(double theta) const;  // d2/dtheta2
};
// The branch a + b sin 3 theta with value f and slope f1 at theta0 (|theta0| < 30 degrees).
CornerBranch match_corner(double theta0, double f, double f1);
// The branch with value f, slope f1 and curvature f2 at theta0.
CornerBranch match_corner(double theta0, double f, double f1, double f2);

// Derivatives of F and G with respect to the invariants p, J and theta.  G is linear in p in
// every mechanism.
struct InvariantCoefficients {
  double fp = 0.0, gp = 0.0;      // dF/dp, dG/dp
  double fj = 0.0, gj = 0.0;      // dF/dJ, dG/dJ
  double fth = 0.0, gth = 0.0;    // dF/dtheta, dG/dtheta
  double gjj = 0.0, gjth = 0.0, gthth = 0.0;  // second derivatives of G
};

// n_F, n_G and H of the surfaces from the coefficients and the invariant derivatives.
void assemble_flow(const InvariantCoefficients& c, const InvariantGradients& g,
                   const InvariantHessians& h, MechanismSurfaces& out);
// Where the guards of the coefficients act: |p| and q = sqrt(3) J at or below it.  The
// parabolic surfaces without a Lode angle (variants 24, 25) guard within 0.01 MPa.
inline constexpr double apex_threshold = 1e-10;
inline constexpr double parabolic_apex_threshold = 0.01;

// The flow of a mechanism at the invariants inv: the coefficients guarded at the apex and the
// axis (apex_guards), the non-associated flag (m < 1 the factor of the mean stress in G, or
// dG/dp other than dF/dp) and n_F, n_G, H from the derivatives of the invariants.
void mechanism_flow(const LodeInvariants& inv, InvariantCoefficients co, double m,
                    MechanismSurfaces& out, double threshold = apex_threshold);

// Guards of the coefficients where an invariant vanishes: at the apex (|p| <= threshold) the
// mean-stress coefficients become 0.01; at the axis (q <= threshold, where dJ/dsigma is zero)
// the J coefficients become 2 and 0.01.  The Lode-angle coefficients keep their values.
void apex_guards(const LodeInvariants& inv, InvariantCoefficients& c, double threshold = apex_threshold);

// Rounded Mohr-Coulomb potential  G = M p sin psi + R_G - c cos psi,
// R_G = sqrt(J^2 K_G^2 + a^2 sin^2 psi), with K_G(theta) = cos theta - sin psi sin theta/sqrt 3
// inside +-theta_T and its curvature-matching corner branch outside.
struct RoundedPotential {
  double psi = 0.0;        // dilatancy angle (radians)
  double m = 1.0;          // factor of the mean stress
  double a = 0.0;          // rounding of the apex (stress)
  double cohesion = 0.0;   // c
  double theta_t = 0.0;    // transition angle (radians)
};
// Value of G, and its coefficients gp, gj, gth, gjj, gjth, gthth into c.
double rounded_potential(const RoundedPotential& rp, const LodeInvariants& inv, InvariantCoefficients& c);

}  // namespace porvane::mech
