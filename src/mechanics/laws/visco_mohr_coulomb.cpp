// Mohr-Coulomb and Drucker-Prager surfaces of the viscoplastic mechanism (ICL 33, variants 11
// to 19).
//
// Rounded Mohr-Coulomb (Abbo and Sloan 1995):
//
//     F = p sin phi + sqrt(J^2 K(theta)^2 + a^2 sin^2 phi) - c cos phi,   a = alpha c cot phi,
//     K = cos theta - sin phi sin theta/sqrt 3   for |theta| <= theta_T,
//
// with K = A - B sin 3 theta beyond theta_T (same value and slope at +-theta_T); at a = 0 and
// theta_T = 30 degrees it is the Mohr-Coulomb criterion.  The potential has the same form with
// the dilatancy angle psi and a factor M on the mean stress, its corner branch matching value,
// slope and curvature.  Drucker-Prager passes through the compression corners
// (theta = +30 degrees) of Mohr-Coulomb:
//
//     F = q + p 6 sin phi/(3 - sin phi) - c 6 cos phi/(3 - sin phi),   q = sqrt(3) J.
//
// Angles are given in degrees, c in MPa.  The rounded surfaces need sin phi > 0; variant 15
// needs a_n != 0 (both refused when the material is read).
#include <algorithm>
#include <array>
#include <cmath>

#include "mechanics/laws/cross_anisotropy.hpp"
#include "mechanics/laws/evp_mechanisms.hpp"

namespace porvane::mech {

namespace {

// Degrees to radians: variants 11 to 14 and 16 take pi to nine decimals, variant 15 to full
// precision.
constexpr double rad_short = 3.141592653 / 180.0;
constexpr double rad_full = 3.141592653589793 / 180.0;
constexpr double sqrt3 = 1.7320508075688772;
// Transition angle 25 degrees and rounding 0.25 of variants 11, 12 and 16.
constexpr double theta_t_25_short = 0.4363323129166667;
constexpr double rounding_default = 0.25;
// Variant 15: transition angle 28 degrees, rounding 1/7.
constexpr double theta_t_28 = 0.4886921905584123;
constexpr double rounding_15 = 0.14285714285714285;
// Nearly non-dilatant potential of variants 15 and 16.
constexpr double psi_small = 0.01;

// Cohesion and friction angle moving linearly from (c0, phi0) to (c1, phi1) as the equivalent
// viscoplastic strain kappa goes from 0 to kappa_h.
struct Strength {
  double c, phi;
};
Strength hardened(double c0, double phi0, double c1, double phi1, double kappa_h, double threshold,
                  double kappa) {
  if (!(kappa_h > threshold)) {
    c1 = c0;
    phi1 = phi0;
  }
  const double km = std::max(kappa_h, 1e-10);
  if (kappa > km) return {c1, phi1};
  if (kappa > 1e-10) return {c0 + (c1 - c0) * kappa / km, phi0 + (phi1 - phi0) * kappa / km};
  return {c0, phi0};
}

// Rounded Mohr-Coulomb yield function: its value and coefficients fp, fj, fth.
double rounded_yield(double phi, double c, double a, double theta_t, const LodeInvariants& inv,
                     InvariantCoefficients& co) {
  const double sphi = std::sin(phi);
  const double s = sphi * inv_sqrt3;
  const double th = inv.theta;
  double k, k1;
  if (std::fabs(th) <= theta_t) {
    k = std::cos(th) - s * std::sin(th);
    k1 = -std::sin(th) - s * std::cos(th);
  } else {
    const double t0 = th < 0.0 ? -theta_t : theta_t;
    const CornerBranch br = match_corner(t0, std::cos(t0) - s * std::sin(t0), -std::sin(t0) - s * std::cos(t0));
    k = br.value(th);
    k1 = br.slope(th);
  }
  const double j = inv.j;
  const double r = std::sqrt(j * j * k * k + a * a * sphi * sphi);
  co.fp = sphi;
  co.fj = r > 0.0 ? j * k * k / r : 0.0;
  co.fth = r > 0.0 ? j * j * k * k1 / r : 0.0;
  return inv.p * sphi + r - c * std::cos(phi);
}

// The bedding-plane map of variant 15: sigma_loc = D T sigma, T the stress transformation to
// the element's axes (rot_matrix_visco; beta only in three dimensions) and D the scaling of
// the normal and shear components on the bedding planes.  Identity when a_n and a_s are both
// 1.
Mat6 bedding_map(double an, double as, const MechanismPoint& pt) {
  Mat6 t;
  if (an == 1.0 && as == 1.0) {
    for (int i = 1; i <= nstress; ++i) t(i, i) = 1.0;
    return t;
  }
  rot_matrix_visco(t, pt.alpha_o, pt.ndim == 3 ? pt.beta_o : 0.0);
  // The bedding normal is local axis 3 in three dimensions, local axis 2 otherwise; shears
  // on planes that contain the normal are scaled by a_s.
  const std::array<double, 6> d3 = {1.0 / an, 1.0 / an, an, 1.0, as, as};
  const std::array<double, 6> d2 = {1.0 / an, an, 1.0 / an, as, as, 1.0};
  const std::array<double, 6>& d = pt.ndim == 3 ? d3 : d2;
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) t(i, j) *= d[static_cast<std::size_t>(i - 1)];
  return t;
}

// n := T^T n_loc, H := T^T H_loc T.
void map_back(const Mat6& t, MechanismSurfaces& s) {
  s.nf = transposed_product(t, s.nf);
  s.ng = transposed_product(t, s.ng);
  s.h = congruence(t, s.h);
}

}  // namespace

MechanismSurfaces mohr_coulomb_surfaces(const MaterialColumns& mat, FView<const double, 1> sig,
                                        const MechanismPoint& pt, bool derivatives) {
  auto P = [&](int k) { return mat.p(k, icl::evp); };
  const int variant = mat.variant(icl::evp);
  MechanismSurfaces out;
  if (variant < 11 || variant > 16) return out;  // 17 to 19 add nothing
  out.acts = true;

  // The stress the surfaces see: the caller's, or for variant 15 the bedding-plane stress.
  Vec6 stress;
  for (int i = 1; i <= nstress; ++i) stress(i) = sig(i);
  Mat6 t;
  if (variant == 15) {
    t = bedding_map(P(7), P(8), pt);
    stress = product(t, stress);
  }
  const LodeInvariants inv = invariants_lode(stress.view());
  InvariantCoefficients co;
  double m = 1.0;

  if (variant == 13 || variant == 14) {
    // Drucker-Prager cone; the dilatancy angle enters only the denominators of the potential.
    double c, phi_deg, psi_deg;
    if (variant == 13) {
      c = P(5);
      phi_deg = P(6);
      m = or_default(P(7), 1.0);
      psi_deg = or_default(P(8), phi_deg);
    } else {
      const Strength st = hardened(P(5), P(6), P(7), P(8), P(4), 1e-10, pt.kappa);
      c = st.c;
      phi_deg = st.phi;
      m = or_default(P(9), 1.0);
      psi_deg = or_default(P(10), P(6));
    }
    const double sphi = std::sin(phi_deg * rad_short), cphi = std::cos(phi_deg * rad_short);
    const double spsi = std::sin(psi_deg * rad_short);
    const double q = sqrt3 * inv.j;
    out.f = q + inv.p * 6.0 * sphi / (3.0 - sphi) - c * 6.0 * cphi / (3.0 - sphi);
    out.g = q + m * inv.p * 6.0 * sphi / (3.0 - spsi) - c * 6.0 * cphi / (3.0 - spsi);
    co.fp = 6.0 * sphi / (3.0 - sphi);
    co.gp = m * 6.0 * sphi / (3.0 - spsi);
    co.fj = co.gj = sqrt3;  // no dependence on the Lode angle; linear in J
  } else {
    // Rounded Mohr-Coulomb.
    double c, phi, theta_t = theta_t_25_short, alpha = rounding_default;
    RoundedPotential rp;
    switch (variant) {
      case 11:
        c = P(5);
        phi = P(6) * rad_short;
        theta_t = P(7) > 1e-25 ? P(7) * rad_short : theta_t_25_short;
        alpha = or_default(P(8), rounding_default, 1e-25);
        m = or_default(P(9), 1.0, 1e-25);
        rp.psi = or_default(P(10), P(6), 1e-25) * rad_short;
        break;
      case 12: {
        const Strength st = hardened(P(5), P(6), P(7), P(8), P(4), 1e-25, pt.kappa);
        c = st.c;
        phi = st.phi * rad_short;
        m = or_default(P(9), 1.0, 1e-25);
        rp.psi = or_default(P(10), P(6), 1e-25) * rad_short;
        break;
      }
      case 15:
        c = P(5);
        phi = P(6) * rad_full;
        theta_t = theta_t_28;
        alpha = rounding_15;
        m = std::fabs(P(9)) > 1e-10 ? P(9) : 1.0;
        rp.psi = psi_small;
        break;
      default: {  // 16: cohesion growing with suction, vanishing at the critical porosity
        const double phi_c = P(10) == 0.0 ? pt.phi_ref : P(10);
        const double fn = pt.por > 0.0 && phi_c > 0.0 ? 1.0 - std::pow(pt.por / phi_c, P(9)) : 1.0;
        c = (std::max(0.0, pt.pg_start - pt.pl_start) * P(4) + P(5)) * std::max(fn, 0.0);
        phi = P(6) * rad_short;
        theta_t = P(7) > 1e-25 ? P(7) * rad_short : theta_t_25_short;
        alpha = or_default(P(8), rounding_default, 1e-25);
        rp.psi = psi_small;
      }
    }
    const double a = alpha * c * std::cos(phi) / std::sin(phi);
    out.f = rounded_yield(phi, c, a, theta_t, inv, co);
    rp.m = m;
    rp.a = a;
    rp.cohesion = c;
    rp.theta_t = theta_t;
    out.g = rounded_potential(rp, inv, co);
  }

  if (!derivatives) return out;
  mechanism_flow(inv, co, m, out);
  if (variant == 15) map_back(t, out);
  return out;
}

}  // namespace porvane::mech
