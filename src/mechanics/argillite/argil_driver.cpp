/*
 * Integrates the rock model's stress update for one point by adaptive sub-stepping. argil_driver
 * unpacks the state array into a Carried copy with carried_from_state. It then builds a routine
 * that chooses the damage, damage-plastic, plastic or return-mapping integration from the switches
 * and hands both to argil_substeps. argil_substeps advances a done fraction u from 0 to 1 in
 * sub-steps of fraction h. It commits each accepted sub-step into the shared committed copy and
 * halves h on failures; with nsub > 0 it compares a one-shot trial with nsub finer parts to size
 * the next h. Only on success does argil_driver write the stress increment and state_from_carried
 * write the state array back.
 */
#include "mechanics/argillite/argil_driver.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/argillite/coupled_integration.hpp"
#include "mechanics/argillite/criterion6_integration.hpp"
#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/return_mapping.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"

namespace porvane::mechanics::argillite {

namespace {

// Smallest error estimate: the spacing of the reals at 1.
constexpr double error_floor = 2.220446049250313e-16;
// Below this sub-step fraction a step without a reduction limit gives up.
constexpr double smallest_fraction = 1e-12;

// Every increment of the step, time included, is scaled by the same factor, either h for a
// sub-step or h / nsub for one of its parts.
SubstepIncrements scaled(const SubstepIncrements& step, double f) {
  SubstepIncrements d;
  for (int i = 1; i <= mech::nstress; ++i) d.deps(i) = step.deps(i) * f;
  d.dsuction = step.dsuction * f;
  d.dtemperature = step.dtemperature * f;
  d.dtime = step.dtime * f;
  return d;
}

using mech::finite;

// Checks every carried vector and scalar except suction, temperature and time, which the routines
// are not relied on to change.
bool finite(const Carried& c) {
  return finite(c.sig) && finite(c.eps_damage) && finite(c.eps_total) && finite(c.eps_plastic) &&
         finite(c.eps_damage2) && finite(c.eps_delayed) && std::isfinite(c.hardening) &&
         std::isfinite(c.damage_a) && std::isfinite(c.plastic_multiplier) &&
         std::isfinite(c.damage_b);
}

// Relative difference of the one-step and the fine stresses, Richardson-scaled.
double error_estimate(const Vec6& one, const Vec6& fine, int nsub) {
  // div is nsub squared minus 1, the Richardson factor for comparing one step with nsub parts;
  // argil_control sets nsub either above 1 or to 0, so here div is at least 3.
  const double div = static_cast<double>(nsub) * nsub - 1.0;
  double s1 = 0.0, s2 = 0.0;
  for (int i = 1; i <= mech::nstress; ++i) {
    const double d = (fine(i) - one(i)) / div;
    s1 += d * d;
    s2 += fine(i) * fine(i);
  }
  // Example with nsub = 2: one stress (10,0,...) against fine (13,0,...) gives d = 1, s1 = 1, s2 =
  // 169, err = 1/13, about 0.077. A zero fine stress gives 0.
  const double err = s2 == 0.0 ? 0.0 : std::sqrt(s1) / std::sqrt(s2);
  // A NaN is passed through so the caller halves the sub-step; any other value is raised to
  // error_floor, which keeps the growth factor sqrt(tol / err) finite.
  return std::isnan(err) ? err : std::max(err, error_floor);
}

}  // namespace

SubstepOutcome argil_substeps(const SubstepIncrements& step, const Control& ctrl,
                              const Tolerances& tol, Carried& committed, SubstepRoutine integrate) {
  SubstepOutcome out;
  // h is the current sub-step fraction, u the fraction already committed, and err the last error
  // estimate, which stays 0 when nsub is 0.
  double h = 1.0, u = 0.0, err = 0.0;
  // last_result always holds the result of the most recent integration call.
  int& r = out.last_result;
  // The fine trial of the sub-step not yet accepted, when one was made.
  Carried fine;
  bool have_fine = false;

  auto call = [&](const SubstepIncrements& d, Carried& c) {
    ++out.calls;
    const int k = integrate(d, c);
    // A routine that reports success with a non-finite value has failed.
    return (k >= 0 && !finite(c)) ? -1 : k;
  };
  auto reduce = [&](double next) {
    ++out.reductions;
    h = next;
  };

  while (u < 1.0) {
    // A negative maxred sets no reduction limit; such a step gives up only when h falls below
    // 1e-12.
    if (ctrl.maxred < 0 && h < smallest_fraction) {
      out.status = -1;
      return out;
    }
    if (ctrl.maxred > 0 && out.reductions >= ctrl.maxred) {
      // Reductions used up: a later iteration fails; the first one accepts the rest of the
      // step as it stands, and the iteration is not counted as converged.
      if (ctrl.iter > 0) {
        out.status = -1;
        return out;
      }
      out.forced = true;
      // When a fine trial is pending it is committed; otherwise the committed copy stays as it is
      // and the remaining fraction is skipped without integration.
      committed = have_fine ? fine : committed;
      have_fine = false;
      u += h;
      // With the error estimate the last err would shrink the sub-step without end: the
      // rest of the step goes in one.
      const double g = err == 0.0 ? 2.0 : 0.8 * std::sqrt(tol.substep / err);
      // With nsub > 0 the next h is the whole remainder, so the loop ends on the next pass;
      // without it err is 0, so h doubles up to the remainder.
      h = ctrl.nsub > 0 ? 1.0 - u : std::min({g * h, 2.0 * h, 1.0 - u});
      continue;
    }

    const SubstepIncrements d = scaled(step, h);
    Carried one = committed;
    // A result below -1 aborts the whole step, and -1 halves h and retries from the same committed
    // copy.
    if (const int k = call(d, one); k < -1) {
      out.status = -1;
      return out;
    } else if (k == -1) {
      r = k;
      reduce(0.5 * h);
      continue;
    } else {
      r = k;
    }

    if (ctrl.nsub > 0) {
      const SubstepIncrements part = scaled(step, h / ctrl.nsub);
      // The fine trial starts again from the committed copy, not from the one-step result.
      fine = committed;
      have_fine = true;
      bool failed = false;
      for (int k = 1; k <= ctrl.nsub; ++k) {
        const int kr = call(part, fine);
        if (kr < -1) {
          out.status = -1;
          return out;
        }
        r = kr;
        if (kr == -1) {
          failed = true;
          break;
        }
      }
      if (failed) {
        reduce(0.5 * h);
        continue;
      }
      err = error_estimate(one.sig, fine.sig, ctrl.nsub);
      if (std::isnan(err)) {
        reduce(0.5 * h);
        continue;
      }
      // A rejected sub-step shrinks by 0.8 sqrt(tol / err) but never below a tenth. With tol 0.001
      // and err 0.004 the factor is 0.4; with err 1 the factor 0.025 is raised to 0.1.
      if (err > tol.substep) {
        reduce(std::max(0.8 * std::sqrt(tol.substep / err) * h, 0.1 * h));
        continue;
      }
      committed = fine;
      have_fine = false;
    } else {
      committed = one;
    }
    u += h;
    // Growth uses the last estimate: tol 0.001 and err 0.00025 give g = 1.6. Doubling is the cap,
    // and the remainder 1 - u keeps the last sub-step from passing the end of the step.
    const double g = err == 0.0 ? 2.0 : 0.8 * std::sqrt(tol.substep / err);
    h = std::min({g * h, 2.0 * h, 1.0 - u});
  }
  return out;
}

// Zero, meaning no inelastic mechanism, always gives 1. Otherwise ihvopt -1 stores -r and -2
// stores -r - 3, so r = 2 gives -2 or -5; any other ihvopt stores 1.
double argil_status(int r, int ihvopt) {
  if (r == 0) return 1.0;
  if (ihvopt == -1) return -r;
  if (ihvopt == -2) return -r - 3;
  return 1.0;
}

Carried carried_from_state(const DriverInput& in, FView<const double, 1> state) {
  Carried c;
  c.sig = in.sig_start;
  c.suction = in.suction;
  c.temperature = in.temperature;
  c.time = in.time;
  // State layout: 1 hardening, 2 and 5 the damage variables, 3 the status (not read here), 4 the
  // plastic multiplier, then six-slot blocks from 6, 12, 18, 24, 30 and 36.
  c.hardening = state(1);
  c.damage_a = state(2);
  c.plastic_multiplier = state(4);
  c.damage_b = state(5);
  for (int i = 1; i <= mech::nstress; ++i) {
    // Slots 6..11 hold the damage strain including the reference vector in 12..17; it is removed
    // here and added back in state_from_carried, so the reference itself is never rewritten.
    c.eps_damage(i) = state(5 + i) - state(11 + i);
    c.eps_total(i) = state(17 + i);
    c.eps_plastic(i) = state(23 + i);
    c.eps_damage2(i) = state(29 + i);
    c.eps_delayed(i) = state(35 + i);
  }
  return c;
}

void state_from_carried(const Carried& end, int last_result, int ihvopt, FView<double, 1> state) {
  state(1) = end.hardening;
  state(2) = end.damage_a;
  state(3) = argil_status(last_result, ihvopt);
  state(4) = end.plastic_multiplier;
  state(5) = end.damage_b;
  for (int i = 1; i <= mech::nstress; ++i) {
    state(5 + i) = end.eps_damage(i) + state(11 + i);
    state(17 + i) = end.eps_total(i);
    state(23 + i) = end.eps_plastic(i);
    state(29 + i) = end.eps_damage2(i);
    state(35 + i) = end.eps_delayed(i);
  }
}

DriverResult argil_driver(const DriverInput& in, const Records& rec, int ndim,
                          FView<double, 1> state, PivotNote* messages) {
  // Result of a routine this build does not have (the material is refused when read).
  constexpr int not_available = -2;
  // not_available is below -1, so argil_substeps treats it as an error and fails the whole step
  // rather than halving.
  const Control& k = rec.ctrl;
  Carried committed = carried_from_state(in, state);
  SubstepIncrements step;
  step.deps = in.deps;
  step.dsuction = in.dsuction;
  step.dtemperature = in.dtemperature;
  step.dtime = in.dtime;

  const NonLocal nl{in.nonlocal_flag, in.nonlocal_value};
  // The criterion mechanism is built once per step and reused by every sub-step call through the
  // lambda's capture.
  CriterionMechanism criterion{rec, ndim, nl};
  auto routine = [&](const SubstepIncrements& d, Carried& c) -> int {
    // Without an elastic law only damage integrates, and the point stays elastic when the damage
    // switch is zero or negative.
    if (k.iela == 0) {
      if (k.idam <= 0) return 0;
      // The routines' iteration counts are taken into a local and discarded.
      int iterations = 0;
      return argil_damage_step(d, c, rec, ndim, iterations, messages);
    }
    if (k.iela < 0 || k.idam < 0) return 0;
    if (k.idam > 0) {
      int iterations = 0;
      return argil_damage_plastic_step(d, c, rec, ndim, nl, iterations, messages);
    }
    if (k.iint == 1) {
      int iterations = 0;
      if (k.icrit == 6) return argil_plastic_c6(d, c, rec, ndim, nl, iterations, messages);
      if (k.icrit != 0 && !has_mechanism(k.icrit)) return not_available;
      return argil_plastic(d, c, rec, ndim, Mechanism(criterion), iterations, messages);
    }
    if (k.iint == 2) {
      int iterations = 0;
      return argil_return2(d, c, rec, ndim, iterations);
    }
    return 0;
  };
  const SubstepOutcome o = argil_substeps(step, k, rec.tol, committed, SubstepRoutine(routine));

  DriverResult res;
  res.status = o.status;
  res.forced = o.forced;
  res.reductions = o.reductions;
  res.calls = o.calls;
  // A failed step returns with dsig at its default and leaves the state array untouched, so the
  // caller can cut the step and repeat it from the same state.
  if (o.status != 1) return res;
  for (int i = 1; i <= mech::nstress; ++i) res.dsig(i) = committed.sig(i) - in.sig_start(i);
  state_from_carried(committed, o.last_result, k.ihvopt, state);
  return res;
}

}  // namespace porvane::mechanics::argillite
