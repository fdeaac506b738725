// The run control: start-up of the run and the preparation before the time loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "assembly/element_loop.hpp"
#include "base/work_arrays.hpp"
#include "input/grid_file.hpp"
#include "input/output_selections.hpp"
#include "boundary/atm_boundary.hpp"
#include "flow/flow_laws.hpp"
#include "flow/flow_params.hpp"
#include "flow/material_models.hpp"
#include "output/output_state.hpp"
#include "flow/gas_phase_flows.hpp"
#include "output/coupling_exchange.hpp"
#include "run/output_carry.hpp"

namespace porvane::run {

// The scalars the main program owns besides the work arrays.
struct RunScalars {
  // The values the laws keep from one call to the next and the atmospheric state: one of each
  // per run, handed to every caller (element terms, boundary terms, nodal dependent
  // variables, the hysteresis updates, the output tables and the coupling exchange).
  flow::LawMemory laws;
  boundary::AtmModelState atm;
  // The settings of the flow terms, the state updates and the output evaluations: built once
  // the general data are read and again after every time card (new_time_card).
  flow::FlowParams flow_params;
  double exval1 = 0;
  double exval2 = 0;
  double dtnext = 0;  // step size the time loop proposes for its next step
  // The state of the time loop that a run continuing from a restart file read from the step
  // file beside it, which the time loop takes up at its start.
  std::optional<StepState> restored_step;
  // The time cards from the first to the one that starts at the restart time, as a continued
  // run read them: the output units the records of the run before print their times in.
  std::vector<CardUnit> restart_cards;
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
  // The models of the materials, built from the material table after every material reading
  // (read_materials).
  flow::MaterialModelSet models;
  // The coupling exchange set of the output steps (iflag2 = -999), sized from the mesh at its
  // first use, with what its routines keep from call to call.
  ExchangeSet exchange;
  ExchangeState exchange_state{laws, atm};
  std::unique_ptr<GasPhaseScratch> gas_phase;
};

// A time card has been read: the settings that come with it (epsilon, itime).
inline void new_time_card(const RunData& rd, RunScalars& sc) {
  sc.flow_params = flow::FlowParams::from(rd);
}

// Sizes the work arrays from the general data and allocates and zeroes them; a work array
// whose extent does not fit in 64 bits, or that cannot be allocated, stops the run with a
// message naming it.
void allocate_work_arrays(Channels& ch, const RunData& rd, WorkArrays& wa);

// Reads the rest of the problem that precedes the first time step: gravity, grid, tables,
// the first time card with its material and boundary-condition blocks, the element
// geometry, the restart file and the time cards it has done, the element activity, the
// meshes and the chemistry.  A list of time cards without an interval to run stops the run
// after " Error, no parameters and b.c. read".  A run that continues from a restart file (start,
// from run::carry_on_outputs) says so in the echo listing once it has read the restart files.
bool prepare_run(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc,
                 chemistry::ChemistryService& chem, const RunStart& start);

// Reads the material blocks of a time card (input::read_materials) and builds the run's model
// set from the completed table: a law parameter out of range stops the run there.
// first_reading as for input::read_materials.
void read_materials(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc,
                    int first_reading);

class Assembly;

// The mechanics and the chemistry of the run: the only way the run reaches either.
using Services = assembly::Services;

// The whole run: start-up, preparation and the time loop, with the assembly and the services
// of the run (the mechanics without mechanical models, no chemical system).
void main_program(Channels& ch);
// The same with another assembly, and other services (the tests drive the time loop with
// their own).
void main_program(Channels& ch, Assembly& assembly);
void main_program(Channels& ch, Assembly& assembly, Services services);
// The whole run as main_program(ch), the run's own element loop handed to `through`, whose
// result the time loop calls (the fuzz targets bound the number of passes with it).
void main_program(Channels& ch, const std::function<Assembly&(Assembly&)>& through);

}  // namespace porvane::run
