// The run control: start-up of the run and the preparation before the time loop.
#pragma once

#include <memory>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "input/grid_file.hpp"
#include "input/output_selections.hpp"
#include "flow/material_models.hpp"
#include "flow/retention_curve.hpp"
#include "output/output_state.hpp"
#include "flow/gas_phase_flows.hpp"
#include "output/coupling_exchange.hpp"

namespace porvane::run {

// The scalars the main program owns besides the work arrays.
struct RunScalars {
  double exval1 = 0;
  double exval2 = 0;
  double dtnext = 0;  // step size the time loop proposes for its next step
  // What the grid reader keeps for the run: header, column labels, output selections.
  input::GridState grid;
  input::OutputSelections selections;
  // The element-data value of every element (cross-sections and thicknesses), kept apart
  // from the point volumes so that every geometry computation applies it again, and the
  // node widths (none are read: all 0).
  std::vector<double> section;
  std::vector<double> nodwidth;
  // What the results writers keep from one call to the next.
  OutputState output;
  // What the retention curves keep from one evaluation to the next.
  flow::RetentionMemory retention;
  // The models of the materials, built from the material table after every material reading.
  flow::MaterialModelSet models;
  // The coupling exchange set of the output steps (iflag2 = -999), sized from the mesh at its
  // first use, with what its routines keep from call to call.
  ExchangeSet exchange;
  ExchangeState exchange_state;
  std::unique_ptr<GasPhaseScratch> gas_phase;
};

// Sizes the work arrays from the general data and allocates and zeroes them; a work array
// whose extent does not fit in 64 bits, or that cannot be allocated, stops the run with a
// message naming it.
void allocate_work_arrays(Channels& ch, const RunData& rd, WorkArrays& wa);

// Reads the rest of the problem that precedes the first time step: gravity, grid, tables,
// the first time card with its material and boundary-condition blocks, the element
// geometry, the restart file and the time cards it has done, the element activity, the
// meshes and the chemistry.  A list of time cards without an interval to run stops the run
// after " Error, no parameters and b.c. read".
bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc);

// Reads the material blocks of a time card (input::read_materials) and builds the run's model
// set from the completed table: a law parameter out of range stops the run there.
// first_reading as for input::read_materials.
void read_materials(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                    int first_reading);

class Assembly;

// The whole run: start-up, preparation and the time loop, with the assembly of the run.
void main_program(Channels& ch);
// The same with another assembly (the tests drive the time loop with one of their own).
void main_program(Channels& ch, Assembly& assembly);

}  // namespace porvane::run
