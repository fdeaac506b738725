/*
 * Runs one implicit sub-step of the coupled rock: the elastic law at the start gives the strain
 * both branches take, damage_newton grows the damage branch, plastic_newton integrates the plastic
 * branch from its own stress, and only when both succeed are the carried stress, strains, damage,
 * hardening, suction, temperature and time advanced together. Both solvers add to the same
 * iterations counter.
 */
#include "mechanics/argillite/coupled_integration.hpp"

#include <cmath>

#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"

namespace porvane::mechanics::argillite {

int argil_damage_plastic_step(const SubstepIncrements& d, Carried& c, const Records& rec,
                              int ndim, const NonLocal& nl, int& iterations, PivotNote* messages) {
  using mech::nstress;
  const Params& par = rec.par;
  iterations = 0;

  // The strain both branches take, from the elastic law of the plastic branch at the start.
  ElasticLaw law = argil_elastic_law(rec.ctrl.iela, par, c.sig, c.suction, c.eps_total, rec.el);
  Vec6 deps_delayed;
  const Vec6 deps_m = stress_strain_increment(d, c, rec, ndim, law.suction_modulus, deps_delayed);

  // Damage branch: stiffness of the damaged rock in its share of the coupling.
  const double k1 = par(6), k3 = par(45), k4 = par(40);
  // Worked case: k1 = 1, k3 = 0, k4 = 1 and d0 = 0 give l0 = 1, b = 1 and share = exp(0) 1/2 =
  // 0.5.
  const double d0 = c.damage_b, l0 = k1 * std::exp(-k3 * d0), b = k4 * l0;
  const double share = std::exp(-d0) * l0 / (1.0 + b);
  // The strain of the branch stress through the undamaged rock's compliance, the inverse of
  // the stiffness that the share scales.
  const Mat6 C0 = undamaged_compliance(ndim, par);

  DamageStage st;
  st.variant = rec.ctrl.idam;
  st.tol = rec.tol.local;
  st.maxit = rec.ctrl.maxit;
  st.s_end = c.suction + d.dsuction;
  // x0 is the trial stress increment of the damage branch, its damaged stiffness times the common
  // strain.
  st.x0 = mech::product(damaged_stiffness(ndim, par, share), deps_m);
  st.b_start = c.eps_damage;
  st.kappa0 = c.damage_a;
  st.d0 = d0;
  st.e1 = par(5) + par(21) * st.s_end;
  st.cs = par(20);
  st.viscous = damage_viscous(par, d.dtime);
  st.k3 = k3;
  st.b = b;
  st.compliance = &C0;
  const DamageOutcome dam = damage_newton(st, iterations, messages);
  // A failed damage iteration returns before anything in c is written.
  if (dam.result < 0) return -1;

  // Plastic branch from its own stress.
  Vec6 sig_p;
  // The point's stress is sigma = (1 + b) sigma_p + b B at the start, so this inverts it with B
  // the stored branch stress c.eps_damage; for b = 1, sigma = 4 and B = 2 this gives sigma_p = 1.
  for (int i = 1; i <= nstress; ++i) sig_p(i) = (c.sig(i) - b * c.eps_damage(i)) / (1.0 + b);
  double beta_p = par(36);
  Mat6 Dp;
  argil_elastic_matrix(ndim, Dp, law.e, law.n, law.nu, law.nu_axis, law.g_axis, par(35), beta_p);
  MechanismPoint at;
  at.suction = st.s_end;
  at.temperature = c.temperature + d.dtemperature;
  at.dt = d.dtime;
  CriterionMechanism criterion{rec, ndim, nl};
  const PlasticOutcome pl = plastic_newton(Dp, deps_m, sig_p, c.hardening, at, rec,
                                           Mechanism(criterion), rec.ctrl.maxit, iterations,
                                           messages);
  // A failed plastic iteration also returns with c untouched, since the damage results are held
  // only in dam so far.
  if (pl.result < 0) return -1;

  // rho is the coupling b of the end damage, so the stress below mixes the branches with the grown
  // damage.
  const double d_end = d0 + dam.dd, rho = k4 * k1 * std::exp(-k3 * d_end);
  const double grown = 1.0 - std::exp(-dam.dd);
  for (int i = 1; i <= nstress; ++i) {
    c.sig(i) = (1.0 + rho) * (sig_p(i) + pl.dsig(i)) + rho * dam.b(i);
    c.eps_damage(i) = dam.b(i);
    c.eps_total(i) += d.deps(i);
    c.eps_plastic(i) += pl.deps_plastic(i);
    // The damage strain grows by the step's strain times 1 - exp(-dd), so a step with no damage
    // growth adds nothing.
    c.eps_damage2(i) += dam.strain(i) * grown;
    c.eps_delayed(i) += deps_delayed(i);
  }
  c.damage_a = dam.kappa;
  c.damage_b = d_end;
  c.hardening = pl.hardening;
  c.plastic_multiplier += pl.dlambda;
  c.suction = st.s_end;
  c.temperature = at.temperature;
  c.time += d.dtime;
  // The code packs the two flags: damage only gives 1, plastic flow only gives 2, both give 3.
  return dam.result + 2 * pl.result;
}

}  // namespace porvane::mechanics::argillite
