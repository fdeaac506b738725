#include "mechanics/argillite/damage_integration.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/fview.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/local_solve.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;

constexpr int nlocal_damage = 8;

}  // namespace

double damage_energy(const Vec6& b, const Vec6& eps) {
  double y = 0.0;
  for (int i = 1; i <= nstress; ++i) y += (i <= nnormal ? 0.5 : 1.0) * b(i) * eps(i);
  return y;
}

int argil_damage_step(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                      int& iterations, Channels* messages) {
  const Params& par = rec.par;
  const int variant = rec.ctrl.idam;
  const double tol = rec.tol.local;
  iterations = 0;

  const double s_end = c.suction + d.dsuction;
  Vec6 eps_end;
  for (int i = 1; i <= nstress; ++i) eps_end(i) = c.eps_total(i) + d.deps(i);

  // Stiffness of the damaged rock at the start of the sub-step.
  const double kappa0 = c.damage_a, d0 = c.damage_b, fd0 = std::exp(-d0);
  double n = par(41), nu = par(4), nu_axis = par(33), g_axis = par(37) * fd0, beta = par(36);
  Mat6 D;
  argil_elastic_matrix(ndim, D, par(3) * fd0, n, nu, nu_axis, g_axis, par(35), beta);

  const Vec6 x0 = mech::product(D, d.deps);
  Vec6 b0;
  for (int i = 1; i <= nstress; ++i) b0(i) = c.eps_damage(i) + x0(i);
  Vec6 x = x0, b = b0;
  const double e1 = par(5) + par(21) * s_end, cs = par(20), eta = par(13);
  const double viscous = eta == 0.0 ? 0.0 : eta / d.dtime;
  double kappa = kappa0, dd = 0.0;

  // Damage grows in this sub-step when the elastic trial reaches the threshold.
  const bool active = damage_energy(b0, eps_end) - (kappa0 + cs * s_end) >= -tol;
  if (active) {
    std::array<double, nlocal_damage * nlocal_damage> a{};
    std::array<double, nlocal_damage> r{};
    FView<double, 2> rows(a.data(), nlocal_damage, nlocal_damage);  // rows(k, i): equation i
    double norm = 2.0 * tol;
    while (norm > tol) {
      if (++iterations == rec.ctrl.maxit || dd < 0.0) return -1;
      const double fd = damage_energy(b, eps_end) - (kappa + cs * s_end);
      const double dmg = d0 + dd, shrink = std::exp(-dd);
      // Hardening law of the variant and its slope in d.
      double r7 = 0.0, g = 0.0;
      switch (variant) {
        case 1:
          r7 = dd * e1 - kappa + kappa0;
          g = e1;
          break;
        case 2:
          r7 = std::exp(dd * e1) * kappa0 - kappa;
          g = e1 * std::exp(dd * e1) * kappa0;
          break;
        default:
          r7 = kappa0 - kappa + (std::log(1.0 + dmg) - std::log(1.0 + d0)) * e1;
          g = e1 / (1.0 + dmg);
          break;
      }
      a.fill(0.0);
      for (int i = 1; i <= nstress; ++i) {
        r[i - 1] = x0(i) - x(i) - b0(i) * (1.0 - shrink);
        rows(i, i) = 1.0;
        rows(8, i) = b0(i) * shrink;
        // Row 8: dY/dB.
        rows(i, 8) = (i <= nnormal ? 0.5 : 1.0) * eps_end(i);
      }
      r[6] = r7;
      rows(7, 7) = 1.0;
      rows(8, 7) = -g;
      r[7] = viscous * dd - fd;
      rows(7, 8) = -1.0;
      rows(8, 8) = -viscous;
      if (alg_solvns(a, r, nlocal_damage, nlocal_damage, messages, null_pivot_unit) != -1.0)
        return -1;
      double nx = 0.0;
      for (int i = 1; i <= nstress; ++i) {
        x(i) += r[i - 1];
        b(i) += r[i - 1];
        nx += r[i - 1] * r[i - 1];
      }
      kappa += r[6];
      dd += r[7];
      norm = std::max({std::sqrt(nx), std::fabs(r[6]), std::fabs(r[7])});
      if (!std::isfinite(norm + kappa + dd)) return -1;
    }
    if (dd < 0.0) return -1;
  } else {
    // One pass with nothing to correct.
    if (++iterations == rec.ctrl.maxit) return -1;
  }

  const double grown = 1.0 - std::exp(-dd);
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) += x(i);
    c.eps_total(i) = eps_end(i);
    c.eps_damage(i) = b(i);
    c.eps_damage2(i) += eps_end(i) * grown;
  }
  c.damage_a = kappa;
  c.damage_b = d0 + dd;
  c.suction = s_end;
  c.temperature += d.dtemperature;
  c.time += d.dtime;
  return dd > 0.0 ? 1 : 0;
}

}  // namespace porvane::mechanics::argillite
