// Start-up of a run: the problem files and the general data, the work arrays, the preparation.
#include <string>

#include "base/fatal.hpp"
#include "chemistry/legacy_chemistry.hpp"
#include "chemistry/runtime_chemistry.hpp"
#include "input/general_data_input.hpp"
#include "mechanics/advanced_models.hpp"
#include "mechanics/stress_point_mechanics.hpp"
#include "run/run_control.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/output_carry.hpp"
#include "run/restart_file.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

void allocate_work_arrays(Channels& ch, const RunData& rd, WorkArrays& wa) {
  try {
    wa.allocate(array_extents(rd));
  } catch (const WorkArrayError& e) {
    const int out = rd.units.genout_unit;
    const std::string which =
        " work array " + e.name + " (array " + std::to_string(e.number) + ")";
    const std::string line =
        e.overflow ? " The extent of" + which + " does not fit in 64 bits, stop"
                   : " Not enough memory for" + which + " of " + std::to_string(e.extent) +
                         " elements, stop";
    fatal_stop(ch, out, {line}, exit_no_memory);
  }
  // Every array is zero as allocated.
}

namespace {

// The problem files, the general data and the work arrays; where the run starts.
RunStart read_general_data(Channels& ch, RunData& rd, WorkArrays& wa) {
  // A problem that continues from a restart file: unless nothing is left to run, or the files
  // beside the restart file do not belong to it (then the run ends here, before any file is
  // opened), the output files of the run before are carried on, not emptied.
  RunStart start = carry_on_outputs(ch);
  input::open_files(ch, rd);
  input::read_gen_dims(ch, rd);
  input::storage_sequence(ch, rd);
  input::check_iopthom(ch, rd);
  input::read_general_info(ch, rd);
  allocate_work_arrays(ch, rd, wa);
  return start;
}

void prepare_and_loop(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc,
                      Assembly& assembly, Services services, const RunStart& start) {
  prepare_run(ch, rd, wa, sc, services.chemistry, start);
  sc.dtnext = rd.ts.dtime;
  time_loop(ch, rd, wa, sc, assembly, services);
}

}  // namespace

void main_program(Channels& ch, Assembly& assembly, Services services) {
  RunData rd;
  WorkArrays wa;
  const RunStart start = read_general_data(ch, rd, wa);
  RunScalars sc;
  sc.flow_params = flow::FlowParams::from(rd);
  prepare_and_loop(ch, rd, wa, sc, assembly, services, start);
}

void main_program(Channels& ch, Assembly& assembly) {
  mechanics::HeldMechanics mech;
  chemistry::NoChemistry chem;
  main_program(ch, assembly, Services{mech, chem});
}

void main_program(Channels& ch, const std::function<Assembly&(Assembly&)>& through) {
  RunData rd;
  WorkArrays wa;
  const RunStart start = read_general_data(ch, rd, wa);
  RunScalars sc;
  sc.flow_params = flow::FlowParams::from(rd);
  // With displacements solved the stresses of the points are integrated and their element
  // terms assembled; otherwise nothing moves.
  mechanics::HeldMechanics held;
  mechanics::StressPointMechanics stress_points(sc.laws.retention, mechanics::product_models());
  mechanics::MechanicsService& mech =
      rd.opts.ioptdispl == 1 ? static_cast<mechanics::MechanicsService&>(stress_points) : held;
  // The chemistry of the chemical-system file or the text-format chemistry when the general
  // data ask for one, else none.
  chemistry::NoChemistry none;
  chemistry::LegacyChemistry legacy;
  chemistry::RuntimeChemistry runtime;
  chemistry::ChemistryService& chem =
      rd.opts.ioptxws == 4   ? static_cast<chemistry::ChemistryService&>(runtime)
      : rd.opts.ioptxws == 3 ? static_cast<chemistry::ChemistryService&>(legacy)
                             : none;
  const Services services{mech, chem};
  ElementLoopAssembly assembly(ch, rd, sc.flow_params, sc.models, sc.laws, sc.atm, services);
  prepare_and_loop(ch, rd, wa, sc, through(assembly), services, start);
}

void main_program(Channels& ch) {
  main_program(ch, [](Assembly& a) -> Assembly& { return a; });
}

}  // namespace porvane::run
