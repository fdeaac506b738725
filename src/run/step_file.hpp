// The step file beside the restart file: what the step after the restart file's time needs
// besides the restart file.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "run/restart_file.hpp"

namespace porvane::run {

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
//      interval starts closer than that print alike), the number of the time card read
//      there (cards_read), the length and CRC-32 of the records of the general data read
//      before that card (read_before_card), and those of the time intervals of the cards
//      before it (intervals_before_card).  Step files written by earlier versions of the
//      program end the record after the gravity, after the card's number, or after the
//      general data read;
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
// interval that opens there (or the end of the last one) in seconds, to the last bit, the
// number of the time card just read there, in the order the run reads the cards (the card
// that opens that interval, or the end of the list), what the run had read of the general
// data before that card, and the time intervals of the cards before it.  Two cards may start
// at the same time (a card repeated, or one that starts before the end of the card before),
// and a card may start anywhere (a card that starts before the end of the card before takes
// the time back): where the time intervals before the card are the same, the run that
// continues reads as many cards up to it, and goes on with the card of that number.
struct IntervalBoundary {
  double seconds = 0;
  int card = 0;
  std::optional<FileSum> read_before;       // none from step files of earlier versions
  std::optional<FileSum> intervals_before;  // none from step files of earlier versions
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
// pass 0 to ndf, the number of the time card from 1 to the largest int, a length of the
// general data read or of the time intervals that a double does not hold exactly, a CRC-32
// above 2^32-1, a flux boundary-condition type above the flux types of the problem), a time of
// the state that is not the time of the first record, any other value not a finite number.
// Record 1 holds the time of the state and the card's number both, or neither; the length and
// CRC-32 of the general data read only after them, and those of the time intervals only after
// those.
std::optional<StepState> read_step_file(Channels& ch, const RunData& rd, WorkArrays& wa,
                                        double saved, const std::string& checked = {});

// The boundary (the restart time to the last bit, the number of the time card read there and
// what was read before it) that the step file beside the restart file (first record h) holds:
// of the one in place and the one kept aside, the one whose first record holds the restart
// file's step and time.  None without a step file, or with one written by an earlier version
// that holds no card's number.  A step file whose first records cannot be taken stops as
// read_step_file does.
std::optional<IntervalBoundary> step_file_boundary(Channels& ch, const RunData& rd,
                                                   const RestartHeader& h);

// The step file under its temporary name, for write_restart_files; empty when isaveopt asks
// for no restart file.
std::string write_step_temporary(Channels& ch, const RunData& rd, const WorkArrays& wa,
                                 const StepState& step);

}  // namespace porvane::run
