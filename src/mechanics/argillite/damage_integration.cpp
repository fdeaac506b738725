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

}  // namespace

Vec6 energy_weighted(const Vec6& v) {
  Vec6 w = v;
  for (int i = 1; i <= nnormal; ++i) w(i) *= 0.5;
  return w;
}

double damage_energy(const Vec6& b, const Vec6& eps) { return mech::dot(b, energy_weighted(eps)); }

double damage_viscous(const Params& par, double dt) { return par(13) == 0.0 ? 0.0 : par(13) / dt; }

double threshold_slope(int variant, double e1, double kappa, double d) {
  switch (variant) {
    case 1:
      return e1;
    case 2:
      return e1 * kappa;
    default:
      return e1 / (1.0 + d);
  }
}

void damage_correction(Mat6& D, const Vec6& g, const Vec6& x, const Vec6& eps, double j) {
  if (j == 0.0) return;
  const Vec6 wx = energy_weighted(x), dwe = mech::product(D, energy_weighted(eps));
  for (int c = 1; c <= nstress; ++c)
    for (int i = 1; i <= nstress; ++i) D(i, c) -= g(i) * (wx(c) + dwe(c)) / j;
}

DamageOutcome damage_newton(const DamageStage& st, int& iterations, PivotNote* messages) {
  DamageOutcome out;
  // The strain the energy release is taken at: fixed, or that of the stress B through the
  // compliance of the damaged rock, exp(d) C0 B.
  auto energy_strain = [&](const Vec6& b, double d) {
    return st.compliance == nullptr ? st.strain : damaged_strain(*st.compliance, b, d);
  };
  const double d0 = st.d0, kappa0 = st.kappa0, e1 = st.e1;
  Vec6 x = st.x0, b;
  for (int i = 1; i <= nstress; ++i) b(i) = st.b_start(i) + st.x0(i);
  double kappa = kappa0, dd = 0.0;

  // Damage grows in this sub-step when the elastic trial reaches the threshold.
  const bool active = damage_energy(b, energy_strain(b, d0)) - (kappa0 + st.cs * st.s_end) >= -st.tol;
  if (active) {
    std::array<double, nlocal_damage * nlocal_damage> a{};
    std::array<double, nlocal_damage> r{};
    FView<double, 2> rows(a.data(), nlocal_damage, nlocal_damage);  // rows(k, i): equation i
    double norm = 2.0 * st.tol;
    while (norm > st.tol) {
      if (++iterations == st.maxit || dd < 0.0) return out;
      const double dmg = d0 + dd, shrink = std::exp(-dd);
      const Vec6 eps = energy_strain(b, dmg);
      const double y = damage_energy(b, eps), fd = y - (kappa + st.cs * st.s_end);
      // dY/dB and dY/dd: with the strain of the stress, Y = exp(d) B^T W C0 B.
      Vec6 dy = energy_weighted(eps);
      double dy_dd = 0.0;
      if (st.compliance != nullptr) {
        const Vec6 cwb = mech::product(*st.compliance, energy_weighted(b));
        for (int i = 1; i <= nstress; ++i) dy(i) += std::exp(dmg) * cwb(i);
        dy_dd = y;
      }
      // Hardening law of the variant and its slope in d.
      double r7 = 0.0, g = 0.0;
      switch (st.variant) {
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
      // Share of the trial stress left to the damage branch, h = (1 + b)/(exp(k3 dd) + b).
      const double ek = std::exp(st.k3 * dd), h = (1.0 + st.b) / (ek + st.b);
      const double dh = h + st.k3 * ek * (1.0 + st.b) / ((ek + st.b) * (ek + st.b));
      a.fill(0.0);
      for (int i = 1; i <= nstress; ++i) {
        r[i - 1] = st.x0(i) * h * shrink - x(i) - (1.0 - shrink) * st.b_start(i);
        rows(i, i) = 1.0;
        rows(8, i) = (st.x0(i) * dh + st.b_start(i)) * shrink;
        rows(i, 8) = dy(i);
      }
      r[6] = r7;
      rows(7, 7) = 1.0;
      rows(8, 7) = -g;
      // A damage function within the tolerance of the threshold is on it: a converged damaging
      // step leaves fd within rounding of 0 on either side, and a held or unloading strain
      // must then keep the damage, not drive it back.
      r[7] = std::fabs(fd) < st.tol ? 0.0 : st.viscous * dd - fd;
      rows(7, 8) = -1.0;
      rows(8, 8) = dy_dd - st.viscous;
      if (alg_solvns(a, r, nlocal_damage, nlocal_damage, messages) != -1.0)
        return out;
      double nx = 0.0;
      for (int i = 1; i <= nstress; ++i) {
        x(i) += r[i - 1];
        b(i) += r[i - 1];
        nx += r[i - 1] * r[i - 1];
      }
      kappa += r[6];
      dd += r[7];
      norm = std::max({std::sqrt(nx), std::fabs(r[6]), std::fabs(r[7])});
      if (!std::isfinite(norm + kappa + dd)) return out;
    }
    if (dd < 0.0) return out;
  } else {
    // One pass with nothing to correct.
    if (++iterations == st.maxit) return out;
  }
  out.result = dd > 0.0 ? 1 : 0;
  out.x = x;
  out.b = b;
  out.kappa = kappa;
  out.dd = dd;
  out.strain = energy_strain(b, d0 + dd);
  return out;
}

Mat6 damaged_stiffness(int ndim, const Params& par, double f) {
  double n = par(41), nu = par(4), nu_axis = par(33), g_axis = par(37) * f, beta = par(36);
  Mat6 D;
  argil_elastic_matrix(ndim, D, par(3) * f, n, nu, nu_axis, g_axis, par(35), beta);
  return D;
}

Mat6 undamaged_compliance(int ndim, const Params& par) {
  double n = par(41), nu = par(4), nu_axis = par(33), g_axis = par(37), beta = par(36);
  Mat6 C;
  argil_compliance_matrix(ndim, C, par(3), n, nu, nu_axis, g_axis, par(35), beta);
  return C;
}

Vec6 damaged_strain(const Mat6& compliance, const Vec6& b, double d) {
  Vec6 e = mech::product(compliance, b);
  for (double& v : e.a) v *= std::exp(d);
  return e;
}

int argil_damage_step(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                      int& iterations, PivotNote* messages) {
  const Params& par = rec.par;
  iterations = 0;
  DamageStage st;
  st.variant = rec.ctrl.idam;
  st.tol = rec.tol.local;
  st.maxit = rec.ctrl.maxit;
  st.s_end = c.suction + d.dsuction;
  for (int i = 1; i <= nstress; ++i) st.strain(i) = c.eps_total(i) + d.deps(i);

  // Stiffness of the damaged rock at the start of the sub-step.
  st.kappa0 = c.damage_a;
  st.d0 = c.damage_b;
  st.x0 = mech::product(damaged_stiffness(ndim, par, std::exp(-st.d0)), d.deps);
  st.b_start = c.eps_damage;
  st.e1 = par(5) + par(21) * st.s_end;
  st.cs = par(20);
  st.viscous = damage_viscous(par, d.dtime);

  const DamageOutcome o = damage_newton(st, iterations, messages);
  if (o.result < 0) return -1;
  const double grown = 1.0 - std::exp(-o.dd);
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) += o.x(i);
    c.eps_total(i) = st.strain(i);
    c.eps_damage(i) = o.b(i);
    c.eps_damage2(i) += st.strain(i) * grown;
  }
  c.damage_a = o.kappa;
  c.damage_b = st.d0 + o.dd;
  c.suction = st.s_end;
  c.temperature += d.dtemperature;
  c.time += d.dtime;
  return o.result;
}

}  // namespace porvane::mechanics::argillite
