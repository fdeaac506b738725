// Sub-stepping of the rock model's stress update over the strain increment of one point.
//
// The increment is cut into sub-steps; each is integrated by the routine the switches
// select, halved when that routine's local iteration fails, and (with nsub > 0) checked
// against the same sub-step integrated in nsub parts, whose difference sets the next
// sub-step size.  At the end the stress increment and the new state values are returned.
#pragma once

#include "base/fview.hpp"
#include "mechanics/argillite/argil_records.hpp"
#include "mechanics/argillite/function_ref.hpp"
#include "mechanics/argillite/local_solve.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::argillite {

using mech::Vec6;

// The quantities the integrations carry over a sub-step.
struct Carried {
  Vec6 sig;        // model stress
  Vec6 eps_damage; // strain vector of the damage integrations less the reference vector
  Vec6 eps_total, eps_plastic, eps_damage2, eps_delayed;
  double hardening = 0.0;   // plastic hardening variable
  double damage_a = 0.0;    // first internal variable of the damage integrations
  double plastic_multiplier = 0.0;
  double damage_b = 0.0;    // second internal variable of the damage integrations
  double suction = 0.0, temperature = 0.0, time = 0.0;
};

// The increments of one sub-step.
struct SubstepIncrements {
  Vec6 deps;
  double dsuction = 0.0, dtemperature = 0.0, dtime = 0.0;
};

// The integration routine of one sub-step: it updates the copy in place and returns r >= 0
// on success (0: no inelastic mechanism active), -1 when its local iteration failed (the
// sub-step is halved) and below -1 on an error.
using SubstepRoutine = FunctionRef<int(const SubstepIncrements&, Carried&)>;

struct SubstepOutcome {
  int status = 1;        // 1 success, -1 failure
  bool forced = false;   // the reductions ran out and the rest of the step was accepted
  int last_result = 0;   // r of the last integration call
  int reductions = 0;    // halvings and refusals by the error estimate
  int calls = 0;         // integration calls
};

// Integrates the step (increments of the whole step) from the committed copy, which holds
// the end values on success.  A copy with a non-finite value, or a non-finite error
// estimate, counts as a failed sub-step.
SubstepOutcome argil_substeps(const SubstepIncrements& step, const Control& ctrl,
                              const Tolerances& tol, Carried& committed, SubstepRoutine integrate);

// The status value (state 3) of a step whose last integration returned r.
double argil_status(int r, int ihvopt);

// What the point's update hands the driver besides the records.
struct DriverInput {
  Vec6 deps;                   // strain increment of the step (engineering shears)
  double dsuction = 0.0, dtemperature = 0.0, dtime = 0.0;
  Vec6 sig_start;              // model stress at the start of the step
  double suction = 0.0, temperature = 0.0;  // at the start of the step
  double time = 0.0;           // at the start of the sub-steps
  int nonlocal_flag = 0;
  double nonlocal_value = 0.0;
};

struct DriverResult {
  int status = 1;  // 1 success, -1 failure (the step is cut)
  Vec6 dsig;       // stress increment
  bool forced = false;
  int reductions = 0, calls = 0;
};

// The committed copy at the start of the step: the start values of the input and the state
// values (state 1..41), the damage strain vector less its reference vector.
Carried carried_from_state(const DriverInput& in, FView<const double, 1> state);

// The end values of a successful step into state(1..41): everything but the reference
// vector (12..17), and the status (3) from the last integration's result.
void state_from_carried(const Carried& end, int last_result, int ihvopt, FView<double, 1> state);

// Stress update of one point: state(1..41) in, the end values written on success only
// (state 12..17 never).  ndim selects the elastic matrix of the problem; messages takes the
// null-pivot line of the local solves (may be null).
DriverResult argil_driver(const DriverInput& in, const Records& rec, int ndim,
                          FView<double, 1> state, PivotNote* messages);

}  // namespace porvane::mechanics::argillite
