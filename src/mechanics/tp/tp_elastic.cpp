// Elastic law and state laws of the TP model.
#include <algorithm>
#include <cmath>

#include "mechanics/tp/tp_model.hpp"

namespace porvane::mechanics::tp {

namespace {

// Salinity factor of the suction swelling index: the osmotic term of a salt solution of
// concentration sc, divided by its value at sc = 0, so that it tends to 1 with sc.
double salinity_factor(double sc) {
  if (sc <= 0.0) return 1.0;
  const double d = 111.8 * sc + 215.2;
  return (1021344.8 * 0.5 * std::log((1.0 + d) / (d - 1.0)) - 464.1) / 4281.96018325587;
}

}  // namespace

double stress_p(const Vec6& sig) { return (sig(1) + sig(2) + sig(3)) / 3.0; }

double stress_j(const Vec6& sig, double p) {
  const double a = sig(1) - p, b = sig(2) - p, c = sig(3) - p;
  return std::sqrt(0.5 * (a * a + b * b + c * c) + sig(4) * sig(4) + sig(5) * sig(5) + sig(6) * sig(6));
}

double vol_strain_tp(const Vec6& x) { return x(1) + x(2) + x(3); }

double bulk_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s) {
  const double h = std::max(0.001, 1.0 + prm.alpha_k1 * std::log((s + p_atm) / p_atm) + prm.alpha_k2 * s);
  const double kh = prm.kappa * h;
  if (prm.vunt()) return std::max(prm.k_min, 1.0 / kh);
  return std::max(prm.k_min, (1.0 + pt.e) * p / kh);
}

double shear_modulus_tp(const TpParams& prm, double k, double p, double q_mean) {
  if (prm.g0 <= 0.0) return 3.0 * (1.0 - 2.0 * prm.nu) * k / (2.0 * (1.0 + prm.nu));
  if (prm.q_lim <= 0.0) return prm.g0;
  // Small-strain shear modulus growing with p^ng and degraded by the deviatoric level; the
  // mean stress is floored at 1e-6 MPa so that a point in tension keeps a modulus.
  const double pf = std::max(p, 1e-6);
  return prm.g0 * std::pow(pf / p_atm, prm.n_g) / (1.0 + prm.a_g * std::min(q_mean, prm.q_lim) / prm.q_lim);
}

Mat6 elastic_moduli_tp(const TpParams& prm, const TpPoint& pt, double p, double s, double q_mean) {
  const double k = bulk_modulus_tp(prm, pt, p, s);
  return mech::isotropic_stiffness_kg(k, shear_modulus_tp(prm, k, p, q_mean));
}

Vec6 thermal_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s, double t) {
  const double k = bulk_modulus_tp(prm, pt, p, s);
  const double v = k * (prm.alpha0 + 2.0 * prm.alpha2 * (t - prm.t0));
  Vec6 r;
  for (int i = 1; i <= mech::nnormal; ++i) r(i) = v;
  return r;
}

Vec6 suction_modulus_tp(const TpParams& prm, const TpPoint& pt, double p, double s) {
  // Pressure factor of the suction swelling index.
  double u = 1.0;
  if (prm.alpha_sp == 777.0) {
    // Swelling-pressure law: kappa_s falls to nothing at the swelling pressure of the dry density.
    if (p >= prm.p_ref) {
      const double rho_d = prm.rho_s / (1.0 + pt.e);
      const double psw = std::pow(10.0, prm.a0 + prm.a1 * rho_d + prm.a2 * rho_d * rho_d) / 1000.0;
      u = p > psw ? 1e-20 : 1.0 - std::log(p / prm.p_ref) / std::log(psw / prm.p_ref);
    }
  } else if (std::fabs(prm.alpha_sp) >= 1e-10) {
    u = std::max(0.0, 1.0 + prm.alpha_sp * std::log(std::max(p, 1e-20) / prm.p_ref));
  }
  const double kappa_s = prm.kappa_s0 * std::exp(prm.alpha_ss * s) * u * salinity_factor(pt.salinity);
  const double k = bulk_modulus_tp(prm, pt, p, s);
  const double kp = prm.vunt() ? k * (1.0 + pt.e) : k;
  const double chi = prm.s_chi <= 0.0 ? 1.0 : 0.5 * ((s - prm.s_chi) / (s + prm.s_chi) + 1.0);
  const double pw = chi * (1.0 - kp * kappa_s / ((1.0 + pt.e) * (s + p_atm))) - 1.0;
  Vec6 r;
  for (int i = 1; i <= mech::nnormal; ++i) r(i) = pw;
  return r;
}

double upd_p0_tp(const TpParams& prm, const TpPoint& pt, double deps_vp, double bound) {
  const double dp0 = prm.lc_form == 3 ? deps_vp / (prm.lambda0 - prm.kappa)
                                       : (1.0 + pt.e) / (prm.lambda0 - prm.kappa) * pt.p0s * deps_vp;
  return std::max(bound, pt.p0s + dp0);
}

double upd_void_ratio_tp(const TpPoint& pt, double deps_v) { return pt.e - (1.0 + pt.e) * deps_v; }

}  // namespace porvane::mechanics::tp
