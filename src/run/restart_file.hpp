// The restart file: the state at the end of a time interval (step number, time, last step
// size, the unknowns of the current iterate, the stresses and history variables of every
// integration point, the element and nodal dependent variables), written as formatted text
// and read back at the start of a run that continues from it.
#pragma once

#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "chemistry/chemistry_service.hpp"

namespace porvane::run {

// Owner name of the restart file's channel.
inline constexpr std::string_view restart_file_owner = "restart file";

// Name of the file that write_restart_files writes: <root>_save.dat (isaveopt = 1) or
// <root>_<time>_save.dat with the time in E15.6, leading blanks kept (isaveopt = 2), so that
// each boundary keeps its own files: a boundary whose time prints as that of an earlier one
// (noted by note_restart_written) gives the number of its time card as well,
// <root>_<time>_card<n>_save.dat; empty for any other isaveopt.
std::string restart_file_name(const RunData& rd);
// Notes that restart files were written at a boundary of time t in output units (by this run,
// or by a run it continues).
void note_restart_written(RunData& rd, double t);

// The restart files: the restart file, written when isaveopt is 1 or 2, and beside it the
// chemistry's own restart file, <root>_chem_save.dat (or <root>_<time>_chem_save.dat): the same
// first record, then one record per node with the start-of-step values of its nc chemical
// unknowns (unk, which the chemistry sets for every node, active or not) and the state of its
// chemistry; nothing for a chemistry without such a state (or chem null).
//
// The third column of the nodal unknowns holds the change of every value over the step that
// converged last (the current value less the value at the start of that step), from which the
// continued run predicts its first step as the uninterrupted run does.
//
// Beside them goes the lengths file, <root>_outputs_save.dat (or <root>_<time>_outputs_save.dat):
// the same first record, then one record per output file of the run, its length in bytes when
// the restart file was written (I20), a blank and its name, then the length, CRC-32 and name of
// the restart file and of the chemistry restart file, and a closing record that shows the file
// whole (run/lengths_file.hpp); a run that continues from the restart file cuts every output
// file back to that length (run::carry_on_outputs).
//
// The writing goes in stages, so that a run ended at any moment (killed, or the machine
// stopped) leaves a restart file with the chemistry and lengths files of its own step beside
// it, and output files that hold all the run wrote up to the restart file's time:
//   written              the restart and chemistry files complete on the disk under their
//                        temporary names (.tmp), every output file of the run flushed and on
//                        the disk (fsync), then the lengths file on the disk (.tmp);
//   companions_in_place  the chemistry and lengths files renamed into place, each former one
//                        kept as <name>.previous;
//   restart_in_place     the restart file renamed into place;
//   done                 the former chemistry and lengths files removed.
// A test stops the writing after a stage, as a run ended there would.  The file of the former
// step kept aside is the one of the restart file still in place until that is replaced; a run
// that continues from it puts it back in place before it writes restart files of its own.
enum class RestartStage { written, companions_in_place, restart_in_place, done };
struct StepState;
void write_restart_files(Channels& ch, const RunData& rd, const WorkArrays& wa,
                         const chemistry::ChemistryService* chem, const StepState* step = nullptr,
                         RestartStage stop_after = RestartStage::done);
std::string chem_restart_file_name(const RunData& rd);
std::string step_file_name(const RunData& rd);
std::string output_lengths_file_name(const RunData& rd);

// Reads the chemistry restart file back into unk and the node chemistries, after read_restart
// (whose step number it must share, and whose saved time is saved): `checked`, the file that
// the lengths file showed to be the one written with the restart file, or without it
// <root>_chem_save.dat, or <root>_chem_save.dat.previous when that is the one of the restart
// file's step and time (a run ended between the renames); a former file is put back in place.
// No file stops the run with a message naming it; files of another step or time stop it
// saying that the two are out of step; a file that does not match the problem, or that was
// cut short (its last record without the line end the writer ends it with), stops it with a
// message naming the file and the record.
void read_chem_restart(Channels& ch, const RunData& rd, WorkArrays& wa,
                       chemistry::ChemistryService& chem, double saved,
                       const std::string& checked = {});

// The first record of a restart file (and of the files beside it): step number, time in
// output units, last step size and the time factor.
struct RestartHeader {
  int nstep = 0;
  double saved_time = 0, dtime_conv = 0, factor = 0;
};

// Reads <root>_save.dat into unk2, stress_new, hvar, depve and depvn, sets nstep and dtime_conv
// and returns its first record (the saved time in output units).  A file that does not match
// the problem (a record missing, a count of values or a leading number that differs), that was
// cut short (its last record without the line end the writer ends it with), or that holds
// values no state can have (a step number below 1, a time that is not a finite number, a last
// step size that is not a finite number above 0, a time factor of 0; an unknown that is not a
// finite number, a saturation outside 0 to 1, a porosity outside 0 to 1, or of 0 where a fluid
// flows), stops the run with a message naming the file and the record.
//
// The exit status of a refusal of a restart file, chemistry restart file or step file is
// exit_io_error for a file that cannot be opened or a record that cannot be read (a value that
// is no number as the writer writes numbers, Infinity and -Infinity included; a record without
// its line end, cut short), and exit_stopped for a file that does not match the problem, one of
// another step or time than the restart file, and a value that no state has.
RestartHeader read_restart(Channels& ch, RunData& rd, WorkArrays& wa);

// The last step before the restart file lies within the time intervals run up to its time: a
// last step size longer than the time from the earliest start of those intervals (seconds) to
// the saved time, or to the latest end of those intervals when that is later (a card that
// starts before the end of the card before takes the time back), stops the run, naming the
// restart file's first record.
void check_last_step_size(Channels& ch, const RunData& rd, const RestartHeader& h,
                          double earliest_start, double latest_end);

// The first record of <root>_save.dat alone.
RestartHeader read_restart_header(Channels& ch, const RunData& rd);

// A time in seconds in the output units of the time factor `factor`, rounded as a restart file
// written under that factor holds its time (E15.6).
double in_restart_units(double seconds, double factor);

}  // namespace porvane::run
