// The run control: start-up of the run and the preparation before the time loop.
#pragma once

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "input/grid_file.hpp"
#include "input/output_selections.hpp"

namespace porvane::run {

// The scalars the main program owns besides the work arrays.
struct RunScalars {
  double exval1 = 0;
  double exval2 = 0;
  double dtnext = 0;  // step size the time loop proposes for its next step
  // What the grid reader keeps for the run: header, column labels, output selections.
  input::GridState grid;
  input::OutputSelections selections;
};

// Sizes the work arrays from the general data and allocates and zeroes them; a work array
// whose extent does not fit in 64 bits, or that cannot be allocated, stops the run with a
// message naming it.
void allocate_work_arrays(Channels& ch, const RunData& rd, WorkArrays& wa);

// Reads the rest of the problem that precedes the first time step, in this order: gravity,
// (grid), atmospheric and bcf tables, the first time card, its material blocks, its
// boundary-condition blocks.  Returns false when the list of time cards holds no interval.
bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc);

// The whole run: start-up, preparation, and (when it exists) the time loop.
void main_program(Channels& ch);

}  // namespace porvane::run
