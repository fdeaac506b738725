// The restart file: the state at the end of a time interval (step number, time, last step
// size, the unknowns of the current iterate, the stresses and history variables of every
// integration point, the element and nodal dependent variables), written as formatted text
// and read back at the start of a run that continues from it.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "chemistry/chemistry_service.hpp"

namespace porvane::run {

// Owner name of the restart file's channel.
inline constexpr std::string_view restart_file_owner = "restart file";

// Name of the file that write_restart_files writes: <root>_save.dat (isaveopt = 1) or
// <root>_<time>_save.dat with the time in E15.6, leading blanks kept (isaveopt = 2); empty
// for any other isaveopt.
std::string restart_file_name(const RunData& rd);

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

// What the step after the restart file's time needs besides the restart file, which the run
// that continues from it must have to compute that step as the uninterrupted run does.  It
// goes in the step file beside the restart file, <root>_step_save.dat (or
// <root>_<time>_step_save.dat), written, renamed and recorded in the lengths file with the
// chemistry restart file: the same first record, then one record each (the leading number
// 1 to 12, 100 values to a line, further lines continuing the record):
//   1  the time loop's values: the proposed size of the next step (dtnext), the growth factor,
//      the tolerance of the error estimation, the time of the last results write, the largest
//      stress change of the last stress integration and its element, the diverging fields of
//      the last two passes, the reference corrections of the divergence test (5), the
//      gravity in use (ndim values: ramped over an interval before time 0, the first step of
//      the next interval takes the value set before it started), then the boundary of the
//      time intervals at which the file was written (IntervalBoundary): the time of the state
//      in seconds (timei: the restart file's first record holds it to six digits only, and
//      interval starts closer than that print alike) and the number of the time card read
//      there (cards_read).  A step file written by an earlier version of the program ends the
//      record after the gravity, without these two;
//   2  the old level of the nodal unknowns, unk (value, rate and increment, column after
//      column): the start of the step that converged last, whose rates the prediction of a
//      negative itime and whose liquid pressures the boundary conditions kept at an interval
//      start read;
//   3  the increments of the current level (third column of unk2, the sum of the corrections
//      of the step: with a negative itime the values are replaced by the trapezoidal rule and
//      differ from the change of the value);
//   4  the two auxiliary values of every unknown (unkaux);
//   5  the element flux vectors of the last output time (liquid, gas, conduction: ndim values
//      per element each), 6  those of the air, vapour, heat and solute (four);
//   7, 8, 9  the hysteresis state of the nodes, of the elements and their suctions;
//   10  the nodal coordinates (every set: with the mesh updated by the displacements they are
//       no longer the grid's), 11  the mean vertical coordinate of every element, which the
//       time loop takes once from the grid's coordinates;
//   12  the flux boundary-condition types of every node (three slots), which the materials
//       switched off in earlier intervals have added to.
// The values are the run's own, to the last bit (17 significant digits; the growth factor
// is unbounded, Infinity, after a step whose error estimate was 0).
//
// The boundary of the time intervals at which a restart file is written: the start of the
// interval that opens there (or the end of the last one) in seconds, to the last bit, and the
// number of the time card just read there, in the order the run reads the cards (the card
// that opens that interval, or the end of the list).  Two cards may start at the same time (a
// card repeated, or one that starts before the end of the card before): the number tells
// which of them the restart file was written at.
struct IntervalBoundary {
  double seconds = 0;
  int card = 0;
};
struct StepState {
  double dtnext = 0, dt_factor = 1, err_tolerance = 0, tlastwr = 0, dsig_max = 0;
  // As read back (the writer writes the run's timei and cards_read); none from a step file
  // written by an earlier version.
  std::optional<IntervalBoundary> boundary;
  int iel_dsig_max = 0;
  std::array<int, 2> divhist{};
  std::array<double, 5> corrprev{};
  // (ndim, numel, 3) and (ndim, numel, 4), as the output keeps them.
  std::vector<double> elem_flux, elem_flux_nd;
  std::vector<double> unk;        // (numnu, 3): the old level of the nodal unknowns
  std::vector<double> zelem;      // (nelstr), as the time loop keeps it
  std::vector<double> ifluxnode;  // (numnp, 3): the types, as reals
};

// The lengths of the output files recorded with the restart file <root>_save.dat, read before
// any output file is opened, with every check of the files beside the restart file that can be
// made then.  Of <root>_outputs_save.dat and the former one kept aside
// (<root>_outputs_save.dat.previous), every one there must be whole (each its own closing
// record); the one taken is the one written with the restart file as it is (its first line,
// length and CRC-32).  With `chemistry` (the run reads a chemistry restart file) and a
// chemistry restart file recorded in it, that file must be there as it was written:
// <root>_chem_save.dat or its .previous.  Every output file it records must hold the bytes it
// records: up to its recorded length, the recorded CRC-32 (a file shorter than that lost
// storage since and is kept by the times of its records; a file written anew is not
// checked).  Each file is read once.  Any of these that fails stops the run (standard error
// alone; exit status exit_io_error for a damaged lengths file, exit_stopped for files that do
// not belong together), with every file as it was: nothing is renamed here
// (put_lengths_file_in_place does it).  None when no lengths file is there (a restart file
// written without one).
struct RecordedLengths {
  std::string file;           // the lengths file's name in place, <root>_outputs_save.dat
  std::string found;          // the one taken: that name, or its .previous
  Channels::Lengths lengths;  // output file name as opened -> bytes and CRC-32
  std::string chem_file;      // the chemistry restart file recorded, as found; empty: none
  std::string step_file;      // the step file recorded, as found; empty: none
};
std::optional<RecordedLengths> read_output_lengths(Channels& ch, const std::string& root,
                                                   bool chemistry = true);
// The lengths file taken put in its place when it is the former one, so that the restart files
// this run writes set it aside again rather than the newer one.
void put_lengths_file_in_place(Channels& ch, const RecordedLengths& r);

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

// Reads the step file back, after read_restart (whose step number it must share, and whose
// saved time is saved): `checked`, the file that the lengths file showed to be the one written
// with the restart file, or without it <root>_step_save.dat or its .previous when that is the
// one of the restart file's step and time; a former file is put back in place.  The gravity
// and records 3, 4, 7 to 10 go into the work arrays, the rest into the result (the old level of
// the unknowns after the chemistry has started from the grid's initial unknowns).  None when there is no step
// file (a restart file written by an earlier version of the program): the run then continues
// as those did, from the restart file alone.  A file of another step or time, one that does
// not match the problem or that was cut short stops the run as for the chemistry restart
// file; so does a value that no run writes in its field, naming the record and the value: a
// proposed step size not above 0, a growth factor not above 0 (it may be unbounded), a
// negative tolerance or largest stress change, a whole number that is none or lies outside
// its range (the element of the largest stress change 0 to numel, the diverging fields of a
// pass 0 to ndf, the number of the time card from 1 to the largest int, a flux
// boundary-condition type above the flux types of the problem), a time of the state that is
// not the time of the first record, any other value not a finite number.  Record 1 holds the
// time of the state and the card's number both, or neither.
std::optional<StepState> read_step_file(Channels& ch, const RunData& rd, WorkArrays& wa,
                                        double saved, const std::string& checked = {});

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

// A time card of the problem as the messages name it: its number in the list, where it starts
// in the general data, and its start (or, for the end of the list, the last card's end) in the
// restart file's units, and in seconds.
struct CardAt {
  int number = 0;
  std::string place;
  double time = 0.0;
  double seconds = 0.0;
};

// Where the restart file's time lies among the time cards.  The restart file is written at a
// boundary of the time intervals, after the card of the next interval has been read: its time
// is the start of that card, or the end of the last card.
struct PassedCards {
  enum class At {
    card_start,    // the start of the current card: the run continues with it
    end_of_list,   // at or after the end of the last card: nothing is left to run
    off_boundary,  // inside the time the cards cover, at no card's start
    two_starts,    // compared in six digits (no exact time), at the start of the current card
                   // and at the next boundary as well: which one cannot be told
  };
  At at = At::card_start;
  // With off_boundary: the last card that starts before the restart time (number 0: none),
  // and the first card that starts after it, or with number 0 the end of the last card.
  // With two_starts: the current card, and the next card, or with number 0 the end of the
  // current card, which ends the list.
  CardAt before, after;
  // The restart time in seconds to the last bit that the cards were compared with; none:
  // compared in the restart file's six digits.
  std::optional<double> exact;
};

// Reads the time cards (with their material and boundary-condition blocks) of the intervals
// run before the restart file's time, the first card (at `first_place`) having been read, so
// that the run continues with the interval that opened at that time.  The cards are read as
// the uninterrupted run reads them one after the other (a card without a time factor keeps
// the one before), and counted as it counts them (TimeState::cards_read).
//
// With `at`, the boundary that the step file holds, the run continues with the card of its
// number when that card starts at its time to the last bit, as it does in the list the restart
// file was written with (found by reading the general data ahead, on a reading of its own): the
// cards before it are passed whatever their starts (a card repeated starts where the card
// before it started; a card may start before the end of the card before).  Otherwise (the
// cards before it changed since: intervals run split otherwise, or left out of the list) each
// card's start is compared with that time, up to the first card whose start is not earlier,
// with which the run continues when it starts at that time.
//
// Without it (no step file, or one written by an earlier version) each card's start is
// compared with the restart time of the first record in the restart file's units and digits
// (`h`: its time and time factor), up to the first card whose start is not earlier; when the
// card after that one (or the end of the list) prints as that time too, the result is
// two_starts: that card is read ahead on a reading of its own, the run's reading left before
// it.
//
// Either way, a list that ends before the card reached has been run (end_of_list) when its
// last card ends at or before the restart time; a restart time at no card's start is
// off_boundary, naming the cards around it.
//
// read_materials reads the material blocks of each card passed and of the card reached (not
// the first of the run).  The blocks of the card at which the reading stops that the run does
// not continue with are not read.
PassedCards pass_done_intervals(Channels& ch, RunData& rd,
                                const std::function<void()>& read_materials,
                                FView<double, 2> pflux, FView<double, 2> pfd,
                                const RestartHeader& h, std::optional<IntervalBoundary> at,
                                std::string first_place);

// The lines of the refusal of a restart file whose time lies at no start of the time cards of
// the general data (p.at is off_boundary), or, compared in six digits, at two (two_starts);
// `untouched`: no file of the folder has been changed.
std::vector<std::string> off_boundary_lines(const std::string& save_file,
                                            const std::string& gen_file, const RestartHeader& h,
                                            const PassedCards& p, bool untouched);

// The problem in the channels' directory continues from a restart file: where its time lies
// among the time cards (by the boundary that the step file beside it holds, its time to the
// last bit and its card's number: the one in place or kept aside whose first record holds the
// restart file's step and time).
// Found by reading the general data without writing anything; a problem that cannot be read
// so (the step file too) is left to the run, which reports what it finds.
struct RestartCheck {
  bool restart = false;   // <root>_save.dat exists
  bool finished = false;  // and its time is at or after the end of the last time interval
  PassedCards passed;     // where its time lies among the time cards
  RestartHeader header;   // its first record: its time in the units of its time factor
  std::optional<bool> chemistry;  // the run has a chemistry (ioptxws 3 or 4); none: not read
  std::string rootname, save_file, gen_file;
};
RestartCheck check_restart(const std::string& directory);

// Ends the run, before any output file is opened, when the restart file of `c` holds the end
// of the last time interval: the message goes to standard error.
void refuse_finished_restart(Channels& ch, const RestartCheck& c);

// Ends the run, before any output file is opened, when the time of the restart file of `c`
// lies at no start of the time cards (they are not the cards it was written with), or,
// without the boundary of a step file, at two: the message goes to standard error, the exit
// status is exit_stopped.
void refuse_off_boundary_restart(Channels& ch, const RestartCheck& c);

}  // namespace porvane::run
