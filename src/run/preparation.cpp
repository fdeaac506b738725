// The preparation before the time loop.
#include <algorithm>

#include "input/general_data_input.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars&) {
  // Gravity.
  input::read_gravity(ch, rd, wa.grav);

  // The grid (nodes, elements, initial state), the node-element incidence, the faces of the
  // element types and the liquid-pressure transform of ioptpc = 2 follow the grid reader.

  // Optional tables.
  if (rd.units.atm_unit != 0) input::read_atm_table(ch, rd, wa.atmdata_view(rd));
  if (rd.units.bcf_unit != 0) input::read_bcf_table(ch, rd, wa.tbcf_view(rd));

  // The block-sparse pattern follows the grid.

  // First time card.
  rd.ts.facttime = 1;
  if (input::read_time_card(ch, rd) == 1) {
    ch.write_list(rd.units.genout_unit, {" Error, no parameters and b.c. read"});
    return false;
  }

  input::read_materials(ch, rd, wa.itycl_view(rd), wa.parcl_view(rd), 0);

  // Element geometry follows the grid.
  if (rd.opts.iupdpor == 1) std::fill(wa.porrate.begin(), wa.porrate.end(), 0.0);

  input::read_bc_params(ch, rd, wa.pflux_view(rd), wa.pfd_view(rd));

  // Restart, element activity, nodal volumes, boundary distribution and meshes follow the grid
  // and the time loop.

  // Materials whose retention curve has hysteresis (the set-up of their state follows the grid).
  if (rd.opts.iopthys == 1)
    input::flag_mat_itycl20(rd, FView<const int, 2>(wa.itycl_view(rd)), wa.matflag);

  // Output at the start and the chemistry follow the output subsystem and the chemistry.
  if (rd.files.irestart == 0) rd.ts.nstep = 0;
  return true;
}

}  // namespace porvane::run
