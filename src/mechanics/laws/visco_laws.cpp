// Viscoelastic laws of ICL 2 (variants 11 to 16): Kelvin (Kelvin-Voigt) elements, Maxwell
// dashpots and, with the elastic spring of ICL 1 in series, Burgers bodies; isotropic or
// cross-anisotropic.
//
// A Kelvin element carries the stress sigma with its spring D and its dashpot C_eta in
// parallel: its strain rate is C_eta (sigma - D eps_K), eps_K the Kelvin strain kept in the
// history variables.  The rate is taken with eps_K at the start of the step (explicit); the
// compliance with the spring's share of the step, (D_eta + dt D)^-1 (implicit), which keeps
// the tangent bounded for steps much longer than the retardation time.
#include <algorithm>
#include <cmath>

#include "mechanics/laws/creep_laws.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"
#include "mechanics/laws/stress_measures.hpp"

namespace porvane::mech {

namespace {

void add(Mat6& to, const Mat6& m) {
  for (std::size_t i = 0; i < to.a.size(); ++i) to.a[i] += m.a[i];
}
void add(Vec6& to, const Vec6& v) {
  for (std::size_t i = 0; i < to.a.size(); ++i) to.a[i] += v.a[i];
}
Vec6 vec(FView<const double, 1> v, int first) {
  Vec6 out;
  for (int k = 1; k <= nstress; ++k) out(k) = v(first + k - 1);
  return out;
}
Vec6 minus(const Vec6& a, const Vec6& b) {
  Vec6 out;
  for (int k = 1; k <= nstress; ++k) out(k) = a(k) - b(k);
  return out;
}

struct Outputs {
  Vec6& rate_sum;
  Mat6& compliance_sum;
  Vec6& kelvin_rate;
};

// The Kelvin element's rate from its spring stiffness and dashpot compliance: written to the
// Kelvin rate and added to the rate sum.
void kelvin_rate(const Mat6& spring_stiffness, const Mat6& dashpot_compliance, const Vec6& sig,
                 const Vec6& eps_k, Outputs& o) {
  const Vec6 carried = product(spring_stiffness, eps_k);  // stress of the Kelvin spring
  const Vec6 r = product(dashpot_compliance, minus(sig, carried));
  o.kelvin_rate = r;
  add(o.rate_sum, r);
}

// Isotropic Kelvin element: spring of bulk and shear moduli K, G; dashpot of bulk and shear
// viscosities eta_k, eta_g.
void isotropic_kelvin(double bulk, double shear, double eta_k, double eta_g, double dt,
                      const Vec6& sig, const Vec6& eps_k, Outputs& o) {
  add(o.compliance_sum, isotropic_compliance_kg(dt * bulk + eta_k, dt * shear + eta_g));
  kelvin_rate(isotropic_stiffness_kg(bulk, shear), isotropic_compliance_kg(eta_k, eta_g), sig,
              eps_k, o);
}

// Spring of Young's modulus E and Poisson's ratio nu.
void isotropic_kelvin_e(double e, double nu, double eta_k, double eta_g, double dt,
                        const Vec6& sig, const Vec6& eps_k, Outputs& o) {
  isotropic_kelvin(e / (3.0 * (1.0 - 2.0 * nu)), e / (2.0 * (1.0 + nu)), eta_k, eta_g, dt, sig,
                   eps_k, o);
}

// Isotropic Maxwell dashpot of bulk and shear viscosities mu_k, mu_g.
void isotropic_maxwell(double mu_k, double mu_g, const Vec6& sig, Outputs& o) {
  const Mat6 c = isotropic_compliance_kg(mu_k, mu_g);
  add(o.compliance_sum, c);
  add(o.rate_sum, product(c, sig));
}

// Cross-anisotropic dashpot of the element's orientation.
void aniso_dashpot(const CrossAnisotropic& eta, double alpha, double beta, int ndim,
                   const Vec6& sig, Outputs& o) {
  Mat6 c;
  xaniso_compliance(ndim, eta, alpha, beta, c);
  add(o.compliance_sum, c);
  add(o.rate_sum, product(c, sig));
}

// Cross-anisotropic Kelvin element whose spring and dashpot share nu1 and nu2.
void aniso_kelvin(const CrossAnisotropic& spring, const CrossAnisotropic& dashpot, double alpha,
                  double beta, int ndim, double dt, const Vec6& sig, const Vec6& eps_k,
                  Outputs& o) {
  Mat6 m, t, d, c;
  kelvin_local_compliance(ndim == 3 ? 3 : 2, spring, dashpot, dt, m);
  rot_matrix_visco(t, alpha, beta);
  add(o.compliance_sum, congruence(t, m));
  xaniso_stiffness(ndim, spring, alpha, beta, d);
  xaniso_compliance(ndim, dashpot, alpha, beta, c);
  kelvin_rate(d, c, sig, eps_k, o);
}

}  // namespace

double visco15_poisson(int ndim) { return ndim == 3 ? 0.049 : 0.49; }

void visco_laws(int variant, FView<const double, 1> par, FView<const double, 1> sig_view,
                Vec6& rate_sum, Mat6& compliance_sum, double dtime, Vec6& kelvin_rate_out,
                FView<const double, 1> hv, double alpha, double beta, int ndim) {
  if (variant < 11 || variant > 16) return;
  auto p = [&](int k) { return par(k); };
  Outputs o{rate_sum, compliance_sum, kelvin_rate_out};
  const Vec6 sig = vec(sig_view, 1);
  switch (variant) {
    case 11:  // Kelvin: spring E = P1, nu = P2; dashpot eta_K = P3, eta_G = P4
      isotropic_kelvin_e(p(1), p(2), p(3), p(4), dtime, sig, vec(hv, 9), o);
      break;
    case 12:  // Burgers: Kelvin spring E = P3, nu = P4, dashpot P5, P6; Maxwell dashpot P1, P2
      isotropic_kelvin_e(p(3), p(4), p(5), p(6), dtime, sig, vec(hv, 9), o);
      isotropic_maxwell(p(1), p(2), sig, o);
      break;
    case 16: {  // Burgers with a Kelvin modulus that grows with the equivalent stress q
      const double q = std::sqrt(3.0 * calc_j2(sig_view));
      const double qref = p(10) == 0.0 ? 1.0 : p(10);
      const double e = std::max(p(4), p(3) * (p(9) + std::exp(p(8) + p(7) * q / qref)));
      isotropic_kelvin_e(e, 0.49, p(5), p(6), dtime, sig, vec(hv, 9), o);
      isotropic_maxwell(p(1), p(2), sig, o);
      break;
    }
    case 13:  // cross-anisotropic dashpot eta1 = P1, eta2 = P2, nu1 = P3, nu2 = P4, eta_G = P5
      aniso_dashpot({p(1), p(2), p(3), p(4), p(5)}, alpha, beta, ndim, sig, o);
      kelvin_rate_out = Vec6{};
      break;
    case 14:  // cross-anisotropic Kelvin: spring P1, P2, P3, P4, P5; dashpot P6, P7, P8
      aniso_kelvin({p(1), p(2), p(3), p(4), p(5)}, {p(6), p(7), p(3), p(4), p(8)}, alpha, beta,
                   ndim, dtime, sig, vec(hv, 9), o);
      break;
    case 15: {  // cross-anisotropic Burgers with fixed Poisson's ratios
      const double nu = visco15_poisson(ndim);
      aniso_dashpot({p(1), p(2), nu, nu, p(3)}, alpha, beta, ndim, sig, o);
      aniso_kelvin({p(4), p(5), nu, nu, p(6)}, {p(7), p(8), nu, nu, p(9)}, alpha, beta, ndim,
                   dtime, sig, vec(hv, 9), o);
      break;
    }
    default:
      break;
  }
}

}  // namespace porvane::mech
