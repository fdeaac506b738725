// Newton-Raphson convergence control: the prediction of the unknowns at the first pass of a
// step, the growth factor of the step size, the reductions that failures ask for, the tests
// of the correction of every solved field, divergence and the iteration limit, and the
// decision to apply the correction or to restart the step with a smaller dtime.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

// One call at the head of every pass.  delta: the correction of the last solve (grhs), one
// value per unknown; the corrections of nodes with negative node_activity are zeroed.  Reads
// and writes the time state (dtime, iter, irestart) and st; stops the run when it cuts the
// step below the floor (st.planned_dtime the size the step started with), and after 100
// halvings or 100 other reductions within one step.
void nr_control(Channels& ch, RunData& rd, WorkArrays& wa, std::span<double> delta,
                std::span<const int> active_flag, NrState& st);

// The convergence rule of the criterion switch iflag1 with the counts of the last pass.
bool step_converged(const RunData& rd, const NrState& st);

}  // namespace porvane::run
