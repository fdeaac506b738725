// The coupling exchange of an output step (iflag2 = -999) into RunScalars::exchange: node and
// element state, boundary flows of the nodes, the gas-phase part of the nodal water and air
// flows and the element gas-pressure gradients.
#pragma once

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

void copy_velmora(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void exchange_element_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void gas_phase_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);
void exchange_gas_pressure(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc);

}  // namespace porvane::run
