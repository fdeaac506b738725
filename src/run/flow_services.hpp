// The flow and heat services the time loop calls, with the arrays of the run.
#pragma once

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::run {

// Intrinsic permeabilities (and conductivities) of the elements at the start of a step.
void upd_permeability(Channels& ch, const RunData& rd, WorkArrays& wa);

}  // namespace porvane::run
