// The restart file: the state at the end of a time interval (step number, time, last step
// size, the unknowns of the current iterate, the stresses and history variables of every
// integration point, the element and nodal dependent variables), written as formatted text
// and read back at the start of a run that continues from it.
#pragma once

#include <string>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane::run {

// Name of the file that write_restart writes: <root>_save.dat (isaveopt = 1) or
// <root>_<time>_save.dat with the time in E15.6, leading blanks kept (isaveopt = 2); empty
// for any other isaveopt.
std::string restart_file_name(const RunData& rd);

// Writes the restart file when isaveopt is 1 or 2.  The file is written under a temporary
// name and renamed into place, so that a run ended while writing leaves the former file whole.
void write_restart(Channels& ch, const RunData& rd, const WorkArrays& wa);

// Reads <root>_save.dat into unk2, strwk, hvar, depve and depvn, sets nstep and dtime_conv
// and returns the saved time in output units.  A file that does not match the problem (a
// record missing, a count of values or a leading number that differs) stops the run with a
// message naming the file and the record.
double read_restart(Channels& ch, RunData& rd, WorkArrays& wa);

}  // namespace porvane::run
