/*
 * Integrates a sub-step by the option-2 return mapping for criterion codes 1 to 3. An isotropic
 * elastic predictor uses a modulus from the start stress. Corrections along D n follow, each
 * re-evaluating the criterion through return2_criterion, until |F| less lambda eta/dt is within
 * tol. argil_tangent2 gives the matching tangent, and argil_soft_factor supplies a smoothed ramp
 * factor with its slope.
 */
#include "mechanics/argillite/return_mapping.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/argillite/yield_mechanisms.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;


double viscous_term(const Params& par, double dt) { return par(12) == 0.0 ? 0.0 : par(12) / dt; }

}  // namespace

double argil_dot(FView<const double, 1> a, FView<const double, 1> b, int n) {
  return mech::dot(a.span().first(usize(n)), b.span().first(usize(n)));
}

namespace {

// A step of the slope at the threshold xk, from 0 to 1 (rising) or from 1 to 0, smoothed by
// the logistic function within 0.05 of the threshold.
double soft_step(double x, double xk, bool rising) {
  const double d = x - xk;
  // Inside the band the step is logistic with scale 0.005. It gives 0.5 at the threshold, and for
  // a rising step 0.01 above it, 1/(1 + e^-2), about 0.88.
  if (std::fabs(d) <= 0.05) return 1.0 / (1.0 + std::exp((rising ? -d : d) / 0.005));
  return (d > 0.0) == rising ? 1.0 : 0.0;
}

}  // namespace

SoftFactor argil_soft_factor(double x, double x1, double x2, double x3, double u, double v) {
  const bool falls = x3 < 1.0;
  double c = 1.0;
  // c ramps from 0 at x1 to 1 at x2 and, when x3 < 1, falls linearly from x3 to 0 at x = 1. The
  // value is min(1, c u) floored at v u. Example: x1 0.2, x2 0.4, x 0.3 and u 1 give c 0.5; both
  // steps are 1, so the slope is 1/0.2 = 5.
  if (x < x1)
    c = 0.0;
  else if (x <= x2)
    c = (x - x1) / (x2 - x1);
  else if (falls && x > x3)
    c = 1.0 - (x - x3) / (1.0 - x3);
  double slope = soft_step(x, x1, true) * soft_step(x, x2, false) / (x2 - x1);
  if (falls) slope -= soft_step(x, x3, true) / (1.0 - x3);
  return {std::max(std::min(1.0, c * u), v * u), slope * u};
}

bool has_return2(int icrit) { return icrit >= 1 && icrit <= 3; }

double return2_modulus(const Records& rec, const Vec6& sig) {
  const Params& par = rec.par;
  const double p = mean(sig);
  switch (rec.ctrl.icrit) {
    case 1:
      // Code 1 uses P26 (p + P27) floored at P1. Code 3 uses (1 + e) p / P1 floored at P53, or at
      // 1e-19 when P53 is not positive. Other codes use P1.
      return std::max(par(1), par(26) * (p + par(27)));
    case 3: {
      const double kmin = par(53) > 0.0 ? par(53) : 1e-19;
      return std::max((1.0 + rec.el.void_ratio) * p / par(1), kmin);
    }
    default:
      return par(1);
  }
}

double return2_suction_strain(const Records& rec, double s, double ds) {
  if (!rec.ctrl.suction_modulus) return 0.0;
  const double c = rec.par(15);
  // The strain is zero unless the control sets a suction modulus. Each normal component takes ds /
  // (3C), where C is slot 15, or for code 3 (1 + e)(0.1 + s) over slot 15. Code 1 with C 20 and ds
  // 0.6 gives 0.01.
  return ds / (3.0 * (rec.ctrl.icrit == 3 ? (1.0 + rec.el.void_ratio) * (0.1 + s) / c : c));
}

Mat6 isotropic_matrix(double e, double nu) {
  Mat6 d;
  // The Lamé constants come from E and nu. The shear diagonal holds G, matching engineering shear
  // strains.
  const double g = e / (2.0 * (1.0 + nu)), l = 2.0 * g * nu / (1.0 - 2.0 * nu);
  for (int i = 1; i <= nnormal; ++i) {
    for (int k = 1; k <= nnormal; ++k) d(i, k) = l;
    d(i, i) = l + 2.0 * g;
    d(i + nnormal, i + nnormal) = g;
  }
  return d;
}

void return2_criterion(const MechanismPoint& at, double& kappa, const Records& rec, int ndim,
                       MechanismResult& r) {
  const Params& par = rec.par;
  switch (rec.ctrl.icrit) {
    case 1: {
      // The older Mohr-Coulomb form on ramps, its cohesion c0 + s tan(phi_b) softening as a
      // whole, with the exact slope of the Lode angle and no second-order items; h is the Lode
      // function K itself.
      Records own = rec;
      // A copy of the records carries the cohesion, slot 8, raised by suction times slot 16,
      // leaving rec unchanged.
      own.par(8) = par(8) + at.suction * par(16);
      MechanismPoint first = at;
      first.mode = 1;
      argil_crit_mc1(first, kappa, own, r, true);
      r.h *= 1.5;
      return;
    }
    case 2:
      return argil_crit_hb(at, kappa, rec, ndim, r);
    case 3: {
      // The preconsolidation pressure hardens with lambda(s) - kappa_e.
      argil_crit_cc(at, kappa, rec, ndim, r);
      const double lambda0 = par(8), kappa_e = par(1);
      const double lambda_s =
          lambda0 * ((1.0 - par(16)) * std::exp(-par(17) * at.suction) + par(16));
      // Example: lambda0 0.2, kappa_e 0.02 and lambda(s) 0.11 give f = 0.18 / 0.09 = 2, which
      // doubles h and its stress derivative. dh/dkappa = h/kappa holds for an h proportional to
      // kappa.
      const double f = (lambda0 - kappa_e) / (lambda_s - kappa_e);
      r.h *= f;
      for (double& v : r.dh_dsig.a) v *= f;
      r.dh_dk = r.h / kappa;
      r.d2g_dsig_dk = Vec6{};
      return;
    }
    default:
      return;
  }
}

int argil_return2(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                  int& iterations) {
  const Params& par = rec.par;
  const double tol = rec.tol.local, nu = par(2);
  iterations = 0;

  // Suction and thermal strains of the normal components.
  const double w = return2_suction_strain(rec, c.suction, d.dsuction);
  const double t = par(28) * d.dtemperature;

  // Isotropic elastic predictor with the modulus of the start stress.
  Vec6 sig = c.sig;
  {
    Vec6 e = d.deps;
    for (int i = 1; i <= nnormal; ++i) e(i) += t - w;
    const Vec6 ds = mech::product(isotropic_matrix(return2_modulus(rec, sig), nu), e);
    for (int i = 1; i <= nstress; ++i) sig(i) += ds(i);
  }
  MechanismPoint at;
  at.suction = c.suction + d.dsuction;
  at.temperature = c.temperature + d.dtemperature;
  at.dt = d.dtime;
  // Without the elastic cut the surface is evaluated also below -tol, so F is known wherever the
  // predictor lands.
  at.elastic_cut = false;
  double kappa = c.hardening, dlambda = 0.0, lambda = 0.0;
  Vec6 deps_p;
  MechanismResult m;
  auto evaluate = [&] {
    at.sig = sig;
    m = MechanismResult{};
    return2_criterion(at, kappa, rec, ndim, m);
  };
  evaluate();

  int result = 0;
  // The return runs for codes 1 to 3 only, and only when F > -tol. A trial within tol of the
  // surface counts as plastic (result 1) with no correction.
  if (has_return2(rec.ctrl.icrit) && m.f > -tol) {
    result = 1;
    const double visc = viscous_term(par, d.dtime);
    if (std::fabs(m.f) > tol) {
      do {
        // The return fails when the counter reaches maxit or the previous correction came out
        // negative.
        if (++iterations == rec.ctrl.maxit || dlambda < 0.0) return -1;
        const Mat6 D = isotropic_matrix(return2_modulus(rec, sig), nu);
        const Vec6 dn = mech::product(D, m.n);
        const double fdn = argil_dot(m.df_dsig.view(), dn.view(), nstress);
        // dlambda = F / (eta/dt + dF/dsigma . D n - dF/dkappa h) is the correction that removes F
        // to first order.
        dlambda = m.f / (visc + fdn - m.df_dk * m.h);
        kappa += m.h * dlambda;
        lambda += dlambda;
        for (int i = 1; i <= nstress; ++i) {
          sig(i) -= dlambda * dn(i);
          deps_p(i) += dlambda * m.n(i);
        }
        evaluate();
        if (!std::isfinite(m.f + kappa + lambda)) return -1;
      } while (std::fabs(m.f) - lambda * visc > tol);
    }
  }

  // The stress is assigned rather than incremented, because sig started as a copy of c.sig.
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) = sig(i);
    c.eps_total(i) += d.deps(i);
    c.eps_plastic(i) += deps_p(i);
  }
  c.hardening = kappa;
  c.plastic_multiplier += lambda;
  c.suction = at.suction;
  c.temperature = at.temperature;
  c.time += d.dtime;
  return result;
}

Mat6 argil_tangent2(const Vec6& sig, double suction, double temperature, double kappa,
                    const Records& rec, int ndim, int status, double dt) {
  Mat6 D = isotropic_matrix(return2_modulus(rec, sig), rec.par(2));
  // The elastic matrix serves any status >= 0 and any code without this return. A negative status
  // becomes the mechanism mode -status.
  if (status >= 0 || !has_return2(rec.ctrl.icrit)) return D;
  MechanismPoint at;
  at.sig = sig;
  at.suction = suction;
  at.temperature = temperature;
  at.dt = dt;
  at.mode = -status;
  at.elastic_cut = false;
  MechanismResult m;
  return2_criterion(at, kappa, rec, ndim, m);
  const Vec6 dn = mech::product(D, m.n), df = mech::product(D, m.df_dsig);
  const double den =
      viscous_term(rec.par, dt) - m.df_dk * m.h + argil_dot(m.df_dsig.view(), dn.view(), nstress);
  if (den == 0.0) return D;
  Mat6 out = D;
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) out(i, j) -= dn(i) * df(j) / den;
  return out;
}

}  // namespace porvane::mechanics::argillite
