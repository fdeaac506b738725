// Start-up of a run: the problem files and the general data, the work arrays, the preparation.
#include <string>

#include "base/fatal.hpp"
#include "input/general_data_input.hpp"
#include "run/run_control.hpp"
#include "run/element_loop_assembly.hpp"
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
    ch.write_list(out, {line});
    stop_after_message(ch, out, {line}, exit_no_memory);
  }
  wa.zero_arrays();
}

void main_program(Channels& ch, Assembly& assembly) {
  RunData rd;
  input::open_files(ch, rd);
  input::read_gen_dims(ch, rd);
  input::storage_sequence(ch, rd);
  input::check_iopthom(ch, rd);
  input::read_general_info(ch, rd);

  WorkArrays wa;
  allocate_work_arrays(ch, rd, wa);

  RunScalars sc;
  prepare_run(ch, rd, wa, sc);
  sc.dtnext = rd.ts.dtime;
  time_loop(ch, rd, wa, sc, assembly);
}

void main_program(Channels& ch) {
  ElementLoopAssembly assembly;
  main_program(ch, assembly);
}

}  // namespace porvane::run
