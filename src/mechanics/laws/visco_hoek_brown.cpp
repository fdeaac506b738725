// Hoek-Brown and parabolic surfaces of the viscoplastic mechanism (ICL 33, variants 20 to 29).
//
// Hoek-Brown with exponent 1/2 in invariants (Pan and Hudson 1988), sigma_c the uniaxial
// compressive strength, m and s the rock-mass constants:
//
//     F = K(theta, J) J + m p - s sigma_c,
//     K = (4 J/sigma_c) cos^2 theta + m (cos theta - sin theta/sqrt 3)   for |theta| <= theta_T,
//
// and K = A(J) + B(J) sin 3 theta beyond theta_T (same value and slope at +-theta_T).  On the
// compression meridian without rounding it gives sigma_1 - sigma_3 = sigma_c sqrt(m sigma_3/
// sigma_c + s) (compression positive), so the uniaxial strength is sigma_c sqrt(s).
//
// Parabolic criterion, with L = 0 (24, 25) or L = sin theta/sqrt 3 rounded beyond theta_T
// (26 to 29):
//
//     F = m (p + (sqrt(3)/2 + L(theta)) J) + 3 J^2/sigma_c - s sigma_c.
//
// The potentials: rounded Mohr-Coulomb type M p sin psi + J |K_G| (20, 21, 28, 29), the
// Hoek-Brown form with the factor M on the mean-stress terms (22, 23) and the parabolic forms
// with M on the mean stress (24 to 27).  The odd variants move m and s linearly from (m0, s0)
// to (m1, s1) as the equivalent viscoplastic strain goes from 0 to kappa_h.  Angles are given
// in degrees; sigma_c > 0 and theta_T < 30 degrees (refused otherwise when the material is
// read).
#include <algorithm>
#include <cmath>

#include "mechanics/laws/evp_mechanisms.hpp"

namespace porvane::mech {

namespace {

constexpr double rad = 3.141592653589793 / 180.0;
constexpr double half_sqrt3 = 0.8660254037844386;
// Transition angle 25 degrees: the default of 20 and 22 and the angle of 24 to 29; 21 and 23
// keep theirs, 25 degrees with pi to nine decimals.
constexpr double theta_t_25 = 0.4363323129985824;
constexpr double theta_t_fixed = 0.4363323129166667;

struct RockMass {
  double m, s;
};
// m and s after an equivalent viscoplastic strain kappa; kappa0 is the strain below which
// they keep their initial values.
RockMass hardened_rock_mass(double m0, double s0, double m1, double s1, double kappa_h, double kappa0,
                  double kappa) {
  if (kappa <= kappa0) return {m0, s0};
  if (kappa < kappa_h) return {m0 + (m1 - m0) * kappa / kappa_h, s0 + (s1 - s0) * kappa / kappa_h};
  return {m1, s1};
}

// K of the rounded Hoek-Brown surface with its derivatives.
struct HoekBrownK {
  double k, kj, kth, kthth, kthj;
};
HoekBrownK hoek_brown_k(double m, double sigc, double theta_t, double j, double th) {
  auto inner = [&](double t) {
    const double c2 = std::cos(t) * std::cos(t);
    const double lin = std::cos(t) - std::sin(t) * inv_sqrt3;   // 2/sqrt3 cos(t + pi/6)
    const double lin1 = -std::sin(t) - std::cos(t) * inv_sqrt3; // its derivative
    return HoekBrownK{4.0 * j / sigc * c2 + m * lin, 4.0 / sigc * c2,
                      -4.0 * j / sigc * std::sin(2.0 * t) + m * lin1,
                      -8.0 * j / sigc * std::cos(2.0 * t) - m * lin, -4.0 / sigc * std::sin(2.0 * t)};
  };
  if (std::fabs(th) <= theta_t) return inner(th);
  // A + B sin 3 theta; A and B are linear in J, and so are their matches.
  const double t0 = th < 0.0 ? -theta_t : theta_t;
  const HoekBrownK at = inner(t0);
  const CornerBranch br = match_corner(t0, at.k, at.kth);
  const CornerBranch brj = match_corner(t0, at.kj, at.kthj);
  return {br.value(th), brj.value(th), br.slope(th), br.curvature(th), brj.slope(th)};
}

// The Lode-angle term sin theta/sqrt 3 of the parabolic surfaces with its corner branch:
// matching value and slope (yield function) or also curvature (potential).
struct LodeTerm {
  double l, l1, l2;
};
LodeTerm lode_term(double theta_t, double th, bool curvature) {
  if (std::fabs(th) < theta_t)
    return {std::sin(th) * inv_sqrt3, std::cos(th) * inv_sqrt3, -std::sin(th) * inv_sqrt3};
  const double t0 = th < 0.0 ? -theta_t : theta_t;
  const double f = std::sin(t0) * inv_sqrt3, f1 = std::cos(t0) * inv_sqrt3;
  const CornerBranch br = curvature ? match_corner(t0, f, f1, -f) : match_corner(t0, f, f1);
  return {br.value(th), br.slope(th), br.curvature(th)};
}

}  // namespace

MechanismSurfaces hoek_brown_surfaces(const MaterialColumns& mat, FView<const double, 1> sig,
                                      const MechanismPoint& pt, bool derivatives) {
  auto P = [&](int k) { return mat.p(k, icl::evp); };
  const int variant = mat.variant(icl::evp);
  MechanismSurfaces out;
  if (variant < 20 || variant > 29) return out;
  out.acts = true;
  const LodeInvariants inv = invariants_lode(sig);
  const double j = inv.j, th = inv.theta;

  // Strength and potential parameters.
  RockMass rm{P(5), P(6)};
  double sigc = P(7), theta_t = theta_t_25, mfac = 1.0, psi = 0.0;
  const bool hardening = variant % 2 == 1;
  if (hardening) {
    double m1 = P(7), s1 = P(8);
    if ((variant == 27 || variant == 29) && !(P(4) > 1e-10)) {
      m1 = P(5);
      s1 = P(6);
    }
    rm = hardened_rock_mass(P(5), P(6), m1, s1, P(4), variant == 23 ? 1e-6 : 1e-10, pt.kappa);
    sigc = P(9);
  }
  switch (variant) {
    case 20:
      theta_t = P(8) > 1e-10 ? P(8) * rad : theta_t_25;
      mfac = or_default(P(9), 1.0);
      psi = P(10) * rad;
      break;
    case 21:
      theta_t = theta_t_fixed;
      psi = P(10) * rad;
      break;
    case 22:
      theta_t = P(8) > 1e-10 ? P(8) * rad : theta_t_25;
      mfac = or_default(P(9), 1.0);
      break;
    case 23:
      theta_t = theta_t_fixed;
      mfac = std::max(P(10), 0.0);
      break;
    case 24: mfac = or_default(P(8), 0.0); break;
    case 25: mfac = or_default(P(10), 0.0); break;
    case 26: mfac = or_default(P(8), 1.0); break;
    case 27: mfac = or_default(P(10), 1.0); break;
    case 28:
      mfac = or_default(P(8), 1.0);
      psi = P(9) * rad;
      break;
    default:  // 29
      psi = P(10) * rad;
  }
  const double m = rm.m, s = rm.s;

  InvariantCoefficients co;
  // Yield function.
  HoekBrownK hb{};
  if (variant <= 23) {
    hb = hoek_brown_k(m, sigc, theta_t, j, th);
    out.f = hb.k * j + m * inv.p - s * sigc;
    co.fp = m;
    co.fj = hb.k + j * hb.kj;
    co.fth = j * hb.kth;
  } else {
    const LodeTerm l = variant <= 25 ? LodeTerm{0.0, 0.0, 0.0} : lode_term(theta_t, th, false);
    out.f = m * (inv.p + (half_sqrt3 + l.l) * j) + 3.0 * j * j / sigc - s * sigc;
    co.fp = m;
    co.fj = (half_sqrt3 + l.l) * m + 6.0 * j / sigc;
    co.fth = m * j * l.l1;
  }

  // Plastic potential.
  if (variant <= 21 || variant >= 28) {
    // Rounded Mohr-Coulomb type without cohesion and without apex rounding.
    RoundedPotential rp;
    rp.psi = psi;
    rp.m = mfac;
    rp.theta_t = theta_t;
    out.g = rounded_potential(rp, inv, co);
  } else if (variant <= 23) {
    out.g = hb.k * j + mfac * m * inv.p - mfac * s * sigc;
    co.gp = mfac * m;
    co.gj = hb.k + j * hb.kj;
    co.gth = j * hb.kth;
    co.gjj = 2.0 * hb.kj;
    co.gjth = hb.kth + j * hb.kthj;
    co.gthth = j * hb.kthth;
  } else {
    const LodeTerm l = variant <= 25 ? LodeTerm{0.0, 0.0, 0.0} : lode_term(theta_t, th, true);
    out.g = m * (mfac * inv.p + (half_sqrt3 + l.l) * j) + 3.0 * j * j / sigc - s * sigc;
    co.gp = mfac * m;
    co.gj = (half_sqrt3 + l.l) * m + 6.0 * j / sigc;
    co.gth = m * j * l.l1;
    co.gjth = m * l.l1;
    co.gthth = m * j * l.l2;
    co.gjj = 6.0 / sigc;
  }

  if (!derivatives) return out;
  const bool parabolic = variant == 24 || variant == 25;
  mechanism_flow(inv, co, mfac, out, parabolic ? parabolic_apex_threshold : apex_threshold);
  return out;
}

}  // namespace porvane::mech
