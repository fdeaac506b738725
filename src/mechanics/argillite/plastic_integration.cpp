/*
 * Integrates one plastic sub-step implicitly. argil_plastic builds the elastic law and matrix at
 * the start state, and stress_strain_increment strips the suction, thermal and delayed strains
 * from the increment. plastic_newton then iterates from an elastic trial: each pass re-evaluates
 * the mechanism, solves with alg_solvns, and rebuilds argil_jacobian and plastic_residual, whose
 * last rows both come from consistency_row. The carried state is written only after the iteration
 * succeeds.
 */
#include "mechanics/argillite/plastic_integration.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/local_solve.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"

namespace porvane::mechanics::argillite {

namespace {

using mech::nnormal;
using mech::nstress;

// alpha beyond this marks the plane problem with its bedding normal along y.
constexpr double plane_normal_y = 6.2831849;

}  // namespace

ConsistencyRow consistency_row(const Params& par, double f, double dlambda, double dt) {
  ConsistencyRow row;
  // Worked example with eta 1, pref 1, N 1, dt 1, F 2 and dlambda 0.5: power is 2, residual 0.5/2
  // - 2 = -1.75, gradient 1 + 0.5/4 = 1.125 and multiplier -0.5.
  const double eta = par(12), pref = par(50), n = par(51);
  if (eta == 0.0) {
    row.residual = -f;
    row.multiplier = f == 0.0 ? 1.0 : 0.0;
  } else if (f > 0.0) {
    const double power = std::pow(f / pref, n);  // (F/pref)^N
    row.overstress = true;
    row.residual = dlambda * eta / (dt * power) - f;
    row.gradient = 1.0 + eta * n * dlambda / (dt * pref * power * (f / pref));
    row.multiplier = -eta / (dt * power);
  } else {
    // With gradient 0 and multiplier 1 the Newton step is -dlambda, which brings dlambda back to 0
    // in one pass.
    row.residual = -dlambda;
    row.gradient = 0.0;
    row.multiplier = 1.0;
  }
  return row;
}

ElasticLaw argil_elastic_law(int iela, const Params& par, const Vec6& sig0, double s0,
                             const Vec6& eps_total0, const ElementData& el) {
  ElasticLaw l;
  const double p = mean(sig0);
  l.nu = par(2);
  l.n = par(31);
  l.nu_axis = par(32);
  l.g_axis = par(34);
  l.suction_modulus = par(15);
  switch (iela) {
    // Code 1, when P26 >= 0: P27 plus P26 times the mean stress, floored at P1. Otherwise the
    // modulus is linear in the element's z. Both forms then gain P42 times the suction.
    case 1:
      l.e = (par(26) >= 0.0 ? std::max(par(1), par(27) + par(26) * p) : par(1) + par(26) * el.z) +
            par(42) * s0;
      break;
    case 3: {
      // Code 3: a bulk modulus (1 + e) p / k from void ratio and mean stress, floored at P53, is
      // turned into Young's modulus by E = 3K(1 - 2 nu).
      const double e = el.void_ratio, pref = par(50);
      const double k = par(1) * (1.0 + par(42) * s0);
      const double bulk = std::max((1.0 + e) * p / std::max(1e-19, k), par(53));
      l.e = 3.0 * bulk * (1.0 - 2.0 * l.nu);
      // The suction stiffness P3 exp(P5 s), grown with the mean stress by 1 + P9 ln(p/P10),
      // and floored before it divides.
      double ks = par(15) * std::exp(par(52) * s0);
      if (par(26) != 0.0 && p > 0.0) ks *= 1.0 + par(26) * std::log(p / par(27));
      l.suction_modulus = (s0 + pref) * (1.0 + e) / std::max(1e-19, ks);
      break;
    }
    case 8: {
      const double ev = eps_total0(1) + eps_total0(2) + eps_total0(3);
      // Code 8 picks the modulus by band of accumulated volumetric strain (up to P32, up to P34,
      // beyond) and makes the law isotropic. Any other code leaves e at 0.
      const double e0 = ev <= par(32) ? par(1) : ev <= par(34) ? par(52) : par(31);
      l.e = e0 + par(42) * s0;
      l.n = 1.0;
      l.nu_axis = 0.0;
      l.g_axis = 0.0;
      break;
    }
    default:
      break;
  }
  return l;
}

Vec6 thermal_expansion(const Params& par, int ndim) {
  const double along = par(28), normal = par(39);
  double alpha = par(35), beta = ndim == 3 ? par(36) : 0.0;
  Vec6 a;
  a(1) = along;
  a(2) = along;
  a(3) = normal;
  if (alpha > plane_normal_y) {
    a(2) = normal;
    a(3) = along;
    beta = 0.0;
  }
  // Material strain to global strain: the transpose of the stress transformation.
  Mat6 t;
  mech::rot_matrix_visco(t, alpha, beta);
  return mech::transposed_product(t, a);
}

Vec6 argil_visc_strain1(const Vec6& ev, const Vec6& sig0, const Params& par, double dt) {
  Vec6 out;
  const double w3 = par(46), w4 = par(47), w5 = par(48), w6 = par(49);
  const double p = mean(sig0);
  Vec6 s = sig0;
  for (int i = 1; i <= nnormal; ++i) s(i) -= p;
  const double q = std::sqrt(1.5 * (s(1) * s(1) + s(2) * s(2) + s(3) * s(3) +
                                    2.0 * (s(4) * s(4) + s(5) * s(5) + s(6) * s(6))));
  // There is no delayed strain without a rate factor, below the threshold w3 of the equivalent
  // stress q, or at q = 0, where s/q cannot be formed.
  if (w4 == 0.0 || q < w3 || q == 0.0) return out;
  const double eeq = std::sqrt(2.0 / 3.0 * (ev(1) * ev(1) + ev(2) * ev(2) + ev(3) * ev(3) +
                                           0.5 * (ev(4) * ev(4) + ev(5) * ev(5) + ev(6) * ev(6))));
  const double rate = w4 * std::pow(q - w3, w5) * std::pow(1.0 - eeq, w6);
  // The rate is per day, so dt = 86400 s gives days = 1. Shears take 3 s/q against 1.5 s/q on the
  // normals, as engineering strains.
  const double days = dt / 60.0 / 60.0 / 24.0;
  for (int i = 1; i <= nstress; ++i) out(i) = days * rate * (i <= nnormal ? 1.5 : 3.0) * s(i) / q;
  return out;
}

Vec6 argil_visc_strain2(const Vec6& ev, double hardening0, const Vec6& sig0, const Params& par,
                        double dt) {
  Vec6 out;
  const double w3 = par(46), w4 = par(47), w5 = par(48), w6 = par(49);
  // This law acts only once the hardening variable reaches w3. Its rate decays exponentially with
  // the size of the accumulated delayed strain, and shears are doubled as engineering strains.
  if (w4 == 0.0 || w3 > hardening0) return out;
  const double a = w4 * std::exp(-w5 * std::sqrt(ev(1) * ev(1) + ev(2) * ev(2) + ev(3) * ev(3) +
                                                  0.5 * (ev(4) * ev(4) + ev(5) * ev(5) + ev(6) * ev(6))));
  const double p = mean(sig0);
  for (int i = 1; i <= nstress; ++i)
    out(i) = dt * a * (i <= nnormal ? sig0(i) - p + w6 * p : 2.0 * sig0(i));
  return out;
}

std::array<double, nlocal> plastic_residual(const Mat6& D, const Vec6& deps_stress,
                                            double hardening0, const Params& par, double dt,
                                            const PlasticUnknowns& x, const MechanismResult& m) {
  std::array<double, nlocal> r{};
  Vec6 e;
  for (int i = 1; i <= nstress; ++i) e(i) = deps_stress(i) - x.dlambda * m.n(i);
  const Vec6 de = mech::product(D, e);
  for (int i = 1; i <= nstress; ++i) r[i - 1] = de(i) - x.dsig(i);
  r[6] = x.dlambda * m.h - (x.hardening - hardening0);
  r[7] = consistency_row(par, m.f, x.dlambda, dt).residual;
  return r;
}

void argil_jacobian(FView<double, 2> J, const Mat6& D, const Params& par, const MechanismResult& m,
                    double dlambda, double dt) {
  // Every entry is cleared first, since only the non-zero blocks are written below.
  for (int j = 1; j <= nlocal; ++j)
    for (int i = 1; i <= nlocal; ++i) J(i, j) = 0.0;
  const Vec6 dn = mech::product(D, m.n);
  const Vec6 dnk = mech::product(D, m.d2g_dsig_dk);
  for (int i = 1; i <= nstress; ++i) {
    for (int j = 1; j <= nstress; ++j) {
      double s = 0.0;
      for (int k = 1; k <= nstress; ++k) s += D(i, k) * m.d2g_dsig2(k, j);
      J(i, j) = (i == j ? 1.0 : 0.0) + dlambda * s;
    }
    // Each stress row is the identity plus dlambda D d2G/dsigma2, with dlambda D d2G/dsigma dkappa
    // in the kappa column and D n in the dlambda column.
    J(i, 7) = dlambda * dnk(i);
    J(i, 8) = dn(i);
    J(7, i) = -dlambda * m.dh_dsig(i);
  }
  J(7, 7) = 1.0 - dlambda * m.dh_dk;
  J(7, 8) = -m.h;

  const ConsistencyRow row = consistency_row(par, m.f, dlambda, dt);
  for (int i = 1; i <= nstress; ++i) J(8, i) = row.gradient * m.df_dsig(i);
  J(8, 7) = row.gradient * m.df_dk;
  J(8, 8) = row.multiplier;
}

PlasticOutcome plastic_newton(const Mat6& D, const Vec6& deps_stress, const Vec6& sig0,
                              double hardening0, const MechanismPoint& point, const Records& rec,
                              Mechanism mechanism, int maxit, int& iterations, PivotNote* messages) {
  const Params& par = rec.par;
  const double tol = rec.tol.local, dt = point.dt;
  PlasticOutcome out;
  out.result = -1;

  // Elastic trial.
  MechanismPoint at = point;
  PlasticUnknowns x;
  // The stress and hardening residuals of the trial are left at 0, as they are with dsig = D deps,
  // kappa = kappa0 and dlambda = 0, so only the consistency row starts non-zero.
  x.dsig = mech::product(D, deps_stress);
  x.hardening = hardening0;
  MechanismResult m;
  auto evaluate = [&] {
    for (int i = 1; i <= nstress; ++i) at.sig(i) = sig0(i) + x.dsig(i);
    m = MechanismResult{};
    mechanism(at, x.hardening, m);
  };
  evaluate();
  std::array<double, nlocal * nlocal> jac{};
  FView<double, 2> J(jac.data(), nlocal, nlocal);
  argil_jacobian(J, D, par, m, x.dlambda, dt);
  // The consistency equation at the trial: -F, or no flow (dlambda = 0) inside the surface of
  // the overstress law.
  std::array<double, nlocal> r{};
  r[7] = consistency_row(par, m.f, x.dlambda, dt).residual;
  // norm_sig starts above tol to force one pass. At an elastic point without viscosity F is 0, so
  // the right-hand side is all zero. The solve then returns zeros, and the loop ends after that
  // pass with result 0.
  double norm_sig = 2.0 * tol, norm7 = 0.0, norm8 = 0.0;
  Vec6 deps_plastic;

  std::array<double, nlocal * nlocal> rows{};
  while (!(norm_sig <= tol && norm7 <= tol && norm8 <= tol)) {
    // iterations counts on from the caller's value and is raised before the test, so reaching
    // maxit fails the sub-step.
    if (++iterations == maxit) return out;
    // The solver takes the equations one after another.
    FView<double, 2> A(rows.data(), nlocal, nlocal);
    // The transpose puts each equation's coefficients next to one another, which is how alg_solvns
    // reads them. On success r holds the Newton increment.
    for (int i = 1; i <= nlocal; ++i)
      for (int k = 1; k <= nlocal; ++k) A(k, i) = J(i, k);
    // A null pivot fails the sub-step, leaving rows and r as the elimination had them.
    if (alg_solvns(rows, r, nlocal, nlocal, messages) != -1.0) return out;
    for (int i = 1; i <= nstress; ++i) x.dsig(i) += r[i - 1];
    x.hardening += r[6];
    x.dlambda += r[7];
    evaluate();
    argil_jacobian(J, D, par, m, x.dlambda, dt);
    r = plastic_residual(D, deps_stress, hardening0, par, dt, x, m);
    // These are the tolerance cut-offs: no hardening residual where h is 0, and no consistency
    // residual once |F| is below tol.
    if (m.h == 0.0) r[6] = 0.0;
    if (std::fabs(m.f) < tol) r[7] = 0.0;
    for (int i = 1; i <= nstress; ++i) deps_plastic(i) = x.dlambda * m.n(i);
    // The plastic strain above uses dlambda as solved; only the value carried into the next pass
    // is kept at or above 0.
    x.dlambda = std::max(x.dlambda, 0.0);
    norm_sig = 0.0;
    for (int i = 0; i < nstress; ++i) norm_sig += r[i] * r[i];
    norm_sig = std::sqrt(norm_sig);
    norm7 = std::fabs(r[6]);
    norm8 = std::fabs(r[7]);
    // A non-finite residual or stress never converges: the sub-step is halved.
    if (!std::isfinite(norm_sig + norm7 + norm8 + x.hardening + x.dlambda)) return out;
  }
  for (int i = 1; i <= nstress; ++i)
    if (!std::isfinite(x.dsig(i)) || !std::isfinite(deps_plastic(i))) return out;
  // result 1 needs a positive multiplier, so a converged dlambda of 0 reports the point as
  // elastic.
  out.result = x.dlambda > 0.0 ? 1 : 0;
  out.dsig = x.dsig;
  out.deps_plastic = deps_plastic;
  out.hardening = x.hardening;
  out.dlambda = x.dlambda;
  return out;
}

Vec6 stress_strain_increment(const SubstepIncrements& d, const Carried& c, const Records& rec,
                             int ndim, double suction_modulus, Vec6& deps_delayed) {
  const Params& par = rec.par;
  deps_delayed = Vec6{};
  // Delayed strain is computed only when the time at the end of the sub-step is positive, by the
  // law that ivisc selects (1 or 2). Any other value leaves it 0.
  if (c.time + d.dtime > 0.0) {
    if (rec.ctrl.ivisc == 1) deps_delayed = argil_visc_strain1(c.eps_delayed, c.sig, par, d.dtime);
    if (rec.ctrl.ivisc == 2)
      deps_delayed = argil_visc_strain2(c.eps_delayed, c.hardening, c.sig, par, d.dtime);
  }
  const Vec6 expansion = thermal_expansion(par, ndim);
  Vec6 deps_stress;
  for (int i = 1; i <= nstress; ++i) {
    // Suction shrinkage goes to the normal components only, ds / (3C) each: ds 0.3 with C 10 gives
    // 0.01.
    const double suction = i <= nnormal ? d.dsuction / (3.0 * suction_modulus) : 0.0;
    deps_stress(i) = d.deps(i) - suction + d.dtemperature * expansion(i) - deps_delayed(i);
  }
  return deps_stress;
}

int argil_plastic(const SubstepIncrements& d, Carried& c, const Records& rec, int ndim,
                  Mechanism mechanism, int& iterations, PivotNote* messages) {
  const Params& par = rec.par;
  // iterations restarts at 0 for every sub-step.
  iterations = 0;

  // Elastic law and matrix at the start of the sub-step.
  ElasticLaw law = argil_elastic_law(rec.ctrl.iela, par, c.sig, c.suction, c.eps_total, rec.el);
  double beta = par(36);
  Mat6 D;
  argil_elastic_matrix(ndim, D, law.e, law.n, law.nu, law.nu_axis, law.g_axis, par(35), beta);

  // Strains that do not come from the stress.
  Vec6 deps_delayed;
  const Vec6 deps_stress =
      stress_strain_increment(d, c, rec, ndim, law.suction_modulus, deps_delayed);

  MechanismPoint at;
  at.suction = c.suction + d.dsuction;
  at.temperature = c.temperature + d.dtemperature;
  at.dt = d.dtime;
  const PlasticOutcome o = plastic_newton(D, deps_stress, c.sig, c.hardening, at, rec, mechanism,
                                          rec.ctrl.maxit, iterations, messages);
  // Returning here leaves c holding its start values.
  if (o.result < 0) return -1;
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) += o.dsig(i);
    c.eps_total(i) += d.deps(i);
    c.eps_plastic(i) += o.deps_plastic(i);
    c.eps_delayed(i) += deps_delayed(i);
  }
  c.hardening = o.hardening;
  c.plastic_multiplier += o.dlambda;
  c.suction = at.suction;
  c.temperature = at.temperature;
  c.time += d.dtime;
  return o.result;
}

}  // namespace porvane::mechanics::argillite
