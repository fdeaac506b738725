// The services of the flow laws and of the results output that the time loop calls, with the
// arrays of the run.
#pragma once

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/update_threads.hpp"
#include "base/work_arrays.hpp"

namespace porvane::run {

struct RunScalars;

// The threads of the run's per-node and per-element updates (the nodal dependent variables,
// the saturations of the element nodes, the clearing of the global system, the records of the
// results): the one place where they read the pass's thread count.
UpdateThreads update_threads(const RunData& rd);

// Intrinsic permeabilities (and conductivities) of the elements at the start of a step.
void upd_permeability(Channels& ch, const RunData& rd, WorkArrays& wa, const RunScalars& sc);

// Hysteresis state of the retention curves (iopthys = 1): set up by the preparation, at the
// start of a step, after a converged step.
void init_elem_depvar(const RunData& rd, WorkArrays& wa, const RunScalars& sc);
void hyst_update_start(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void hyst_update_conv(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
// The output-step rule for the current step: sets flag to 1 on an output step, otherwise
// leaves it.
void output_step(const RunData& rd, const RunScalars& sc, int& flag);

}  // namespace porvane::run
