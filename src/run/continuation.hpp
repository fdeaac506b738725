// Where a run that continues from a restart file goes on among the time cards of its general
// data, and the refusals of a restart file that the time cards leave nothing to run from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "run/restart_file.hpp"
#include "run/step_file.hpp"

namespace porvane::run {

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
