/*
 * Integrates the criterion-6 plastic mechanism over one sub-step, optionally with the creep of
 * viscosity switch 3, by Newton iteration on the unknowns stress increment (columns 1..6), plastic
 * strain (7..12), creep hardening kc (13) and multiplier (14). argil_creep_c6 gives the creep rate
 * and its derivatives, plastic_residual_c6 the residual and argil_jacobian_c6 its negative
 * derivative, both evaluated at the criterion result of the same iterate. argil_plastic_c6 repeats
 * evaluate, Jacobian and residual after each correction and changes the carried state only after
 * convergence.
 */
#include "mechanics/argillite/criterion6_integration.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/local_solve.hpp"
#include "mechanics/argillite/plastic_integration.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;

// Columns of the unknowns.
constexpr int col_eps = 6, col_kc = 13, col_lambda = 14;

}  // namespace

CreepRate argil_creep_c6(const Vec6& sig, const Vec6& eps_p, double kc, const Params& par,
                         double dt) {
  CreepRate c;
  const double q0 = par(46), a = par(47), n1 = par(48), n2 = par(49);
  // No creep below the threshold q0 of the accumulated plastic-strain norm, or when the factor a
  // is 0; everything is then returned zero.
  if (a == 0.0 || strain_norm(eps_p) < q0) return c;
  const double p = (sig(1) + sig(2) + sig(3)) / 3.0;
  const double b = a * std::exp(-n1 * kc);
  for (int i = 1; i <= nstress; ++i) {
    // For normal components the rate is b (s + n2 p), with s the deviatoric stress; n2 = 0 gives a
    // purely deviatoric rate, and the factor 2 on shears matches the engineering shear strains.
    c.rate(i) = b * (i <= nnormal ? sig(i) - p + n2 * p : 2.0 * sig(i));
    // The factor exp(-n1 kc) makes every rate component's derivative by kc equal to -n1 times
    // itself.
    c.drate_dk(i) = -n1 * c.rate(i);
  }
  for (int j = 1; j <= nnormal; ++j)
    for (int i = 1; i <= nnormal; ++i)
      c.drate_dsig(i, j) = b * ((i == j ? 1.0 : 0.0) - 1.0 / 3.0 + n2 / 3.0);
  for (int i = nnormal + 1; i <= nstress; ++i) c.drate_dsig(i, i) = 2.0 * b;
  Vec6 e;
  for (int i = 1; i <= nstress; ++i) e(i) = dt * c.rate(i);
  const double l = strain_norm(e);
  // nc is the gradient of strain_norm at the creep increment e, so nc . e = l; kc thus grows by
  // the norm of the step's creep strain, and nc stays zero when there is no creep.
  if (l > 0.0)
    for (int i = 1; i <= nstress; ++i) c.nc(i) = (i <= nnormal ? 1.0 : 0.5) * e(i) / l;
  return c;
}

void argil_jacobian_c6(FView<double, 2> J, const Mat6& D, const Params& par, const C6Result& m,
                       const CreepRate& c, double dlambda, double dt) {
  // The Jacobian is cleared first because several blocks, such as the kc row's plastic-strain
  // columns, are never written.
  for (int j = 1; j <= nlocal_c6; ++j)
    for (int i = 1; i <= nlocal_c6; ++i) J(i, j) = 0.0;
  // G = dlambda dm/dsigma + dt dc/dsigma.
  Mat6 g;
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i)
      g(i, j) = dlambda * m.dm_dsig(i, j) + dt * c.drate_dsig(i, j);
  const Vec6 dm = mech::product(D, m.m), dck = mech::product(D, c.drate_dk);
  for (int j = 1; j <= nstress; ++j) {
    Vec6 gj, mj;
    for (int i = 1; i <= nstress; ++i) {
      gj(i) = g(i, j);
      mj(i) = m.dm_deps(i, j);
    }
    const Vec6 dg = mech::product(D, gj), dmj = mech::product(D, mj);
    for (int i = 1; i <= nstress; ++i) {
      // Each block is minus the derivative of the matching residual: the stress row's residual
      // D(deps_e - dlambda m - dt c) - dsig gives I + D G by sigma.
      J(i, j) = (i == j ? 1.0 : 0.0) + dg(i);
      J(i, col_eps + j) = dlambda * dmj(i);
      J(col_eps + i, j) = -g(i, j);
      J(col_eps + i, col_eps + j) = (i == j ? 1.0 : 0.0) - dlambda * m.dm_deps(i, j);
    }
  }
  double nc_dk = 0.0;
  for (int i = 1; i <= nstress; ++i) {
    J(i, col_kc) = dt * dck(i);
    J(i, col_lambda) = dm(i);
    J(col_eps + i, col_kc) = -dt * c.drate_dk(i);
    J(col_eps + i, col_lambda) = -m.m(i);
    double s = 0.0;
    for (int k = 1; k <= nstress; ++k) s += c.nc(k) * c.drate_dsig(k, i);
    // nc is held fixed here, so the kc row has only the derivative of the rate.
    J(col_kc, i) = -dt * s;
    nc_dk += c.nc(i) * c.drate_dk(i);
  }
  J(col_kc, col_kc) = 1.0 - dt * nc_dk;

  const ConsistencyRow row = consistency_row(par, m.f, dlambda, dt);
  for (int i = 1; i <= nstress; ++i) {
    J(col_lambda, i) = row.gradient * m.df_dsig(i);
    // The multiplier row scales dF by the consistency row's gradient, consistent with what
    // consistency_row gives as residual.
    J(col_lambda, col_eps + i) = row.gradient * m.df_deps(i);
  }
  J(col_lambda, col_lambda) = row.multiplier;
}

std::array<double, nlocal_c6> plastic_residual_c6(const Mat6& D, const Vec6& deps_e,
                                                  const Params& par, double dt,
                                                  const C6Unknowns& x, const C6Result& m,
                                                  const CreepRate& c) {
  std::array<double, nlocal_c6> r{};
  Vec6 e;
  for (int i = 1; i <= nstress; ++i) e(i) = deps_e(i) - x.dlambda * m.m(i) - dt * c.rate(i);
  const Vec6 de = mech::product(D, e);
  double nce = 0.0;
  for (int i = 1; i <= nstress; ++i) {
    r[i - 1] = de(i) - x.dsig(i);
    // The plastic-strain residual includes the creep strain, so eps_p holds both plastic and creep
    // strain.
    r[col_eps + i - 1] = x.dlambda * m.m(i) + dt * c.rate(i) - x.deps_p(i);
    nce += c.nc(i) * c.rate(i);
  }
  // The kc residual is l - dkc in terms of the creep increment's norm l.
  r[col_kc - 1] = dt * nce - x.dkc;
  r[col_lambda - 1] = consistency_row(par, m.f, x.dlambda, dt).residual;
  return r;
}

int argil_plastic_c6(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                     const NonLocal& nl, int& iterations, PivotNote* messages) {
  const Params& par = rec.par;
  const Control& ctrl = rec.ctrl;
  const double tol = rec.tol.local;
  const bool creep = ctrl.ivisc == 3;
  iterations = 0;

  // Elastic law and matrix at the start of the sub-step.
  ElasticLaw law = argil_elastic_law(ctrl.iela, par, c.sig, c.suction, c.eps_total, rec.el);
  double beta = par(36);
  Mat6 D;
  argil_elastic_matrix(ndim, D, law.e, law.n, law.nu, law.nu_axis, law.g_axis, par(35), beta);

  // Strains that do not come from the stress; the creep of switch 3 is integrated below.
  Vec6 deps_delayed;
  const Vec6 deps_e = stress_strain_increment(d, c, rec, ndim, law.suction_modulus, deps_delayed);

  // Elastic trial.
  C6Unknowns x;
  x.dsig = mech::product(D, deps_e);
  // Under creep the carried damage_a slot holds kc; without it kc starts and stays at 0 and the
  // creep rate is zero.
  const double kc0 = creep ? c.damage_a : 0.0;
  Vec6 sig, eps_p;
  C6Result m;
  CreepRate cr;
  // evaluate sets the stress and plastic strain of the current iterate and recomputes the
  // criterion with second derivatives (mode 2) and the creep rate there, so it must run before
  // each Jacobian and residual.
  auto evaluate = [&] {
    for (int i = 1; i <= nstress; ++i) {
      sig(i) = c.sig(i) + x.dsig(i);
      eps_p(i) = c.eps_plastic(i) + x.deps_p(i);
    }
    argil_crit_c6(sig, eps_p, rec, ndim, 2, nl, m);
    cr = creep ? argil_creep_c6(sig, eps_p, kc0 + x.dkc, par, d.dtime) : CreepRate{};
  };
  evaluate();
  std::array<double, nlocal_c6 * nlocal_c6> jac{};
  FView<double, 2> J(jac.data(), nlocal_c6, nlocal_c6);
  argil_jacobian_c6(J, D, par, m, cr, x.dlambda, d.dtime);
  std::array<double, nlocal_c6> r = plastic_residual_c6(D, deps_e, par, d.dtime, x, m, cr);
  // norm1 starts at 2 tol so that even an elastic trial takes one Newton pass.
  double norm1 = 2.0 * tol, norm2 = 0.0, norm3 = 0.0, norm4 = 0.0;
  Vec6 deps_creep;

  std::array<double, nlocal_c6 * nlocal_c6> rows{};
  while (norm1 > tol || norm2 > tol || norm3 > tol || norm4 > tol) {
    if (++iterations == ctrl.maxit || x.dlambda < 0.0) return -1;
    // The solver takes the equations one after another.
    FView<double, 2> A(rows.data(), nlocal_c6, nlocal_c6);
    // J is transposed into A so each equation lies contiguous for the solver; after a return of
    // -1.0 r holds the correction, and any other return fails the sub-step.
    for (int i = 1; i <= nlocal_c6; ++i)
      for (int k = 1; k <= nlocal_c6; ++k) A(k, i) = J(i, k);
    if (alg_solvns(rows, r, nlocal_c6, nlocal_c6, messages) != -1.0) return -1;
    for (int i = 1; i <= nstress; ++i) {
      x.dsig(i) += r[i - 1];
      x.deps_p(i) += r[col_eps + i - 1];
      deps_creep(i) = d.dtime * cr.rate(i);
    }
    x.dkc += r[col_kc - 1];
    x.dlambda += r[col_lambda - 1];
    evaluate();
    argil_jacobian_c6(J, D, par, m, cr, x.dlambda, d.dtime);
    r = plastic_residual_c6(D, deps_e, par, d.dtime, x, m, cr);
    for (int i = 1; i <= nstress; ++i)
      if (m.m(i) + cr.rate(i) == 0.0) r[col_eps + i - 1] = 0.0;
    if (std::fabs(m.f) < tol) r[col_lambda - 1] = 0.0;
    // A negative multiplier from the correction is clamped to 0 before the next pass.
    x.dlambda = std::max(x.dlambda, 0.0);
    norm1 = norm2 = 0.0;
    for (int i = 0; i < nstress; ++i) {
      norm1 += r[i] * r[i];
      norm2 += r[col_eps + i] * r[col_eps + i];
    }
    norm1 = std::sqrt(norm1);
    norm2 = std::sqrt(norm2);
    norm3 = std::fabs(r[col_kc - 1]);
    norm4 = std::fabs(r[col_lambda - 1]);
    // A non-finite residual or stress never converges: the sub-step is halved.
    if (!std::isfinite(norm1 + norm2 + norm3 + norm4 + x.dkc + x.dlambda)) return -1;
  }

  // The stress and plastic strain are checked once more so that no non-finite value reaches the
  // carried state.
  for (int i = 1; i <= nstress; ++i)
    if (!std::isfinite(x.dsig(i)) || !std::isfinite(x.deps_p(i))) return -1;
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) += x.dsig(i);
    c.eps_total(i) += d.deps(i);
    c.eps_plastic(i) += x.deps_p(i);
    // With creep the delayed strain slot takes the creep strain instead of the delayed part of the
    // increment.
    c.eps_delayed(i) += creep ? deps_creep(i) : deps_delayed(i);
  }
  // The hardening is the norm of the total plastic strain, the measure S that criterion 6 reads.
  c.hardening = strain_norm(c.eps_plastic);
  c.plastic_multiplier += x.dlambda;
  if (creep) c.damage_a = kc0 + x.dkc;
  c.suction += d.dsuction;
  c.temperature += d.dtemperature;
  c.time += d.dtime;
  // The result is 1 when the mechanism flowed and 0 for an elastic sub-step.
  return x.dlambda > 0.0 ? 1 : 0;
}

}  // namespace porvane::mechanics::argillite
