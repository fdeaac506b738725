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

// A boundary of the time intervals at the restart time: before the card `next` (number 0: the
// end of the list), which starts at it, or which follows the card `ended`, which ends at it.
struct BoundaryAt {
  CardAt next;
  std::optional<CardAt> ended;  // none: `next` starts at it
};

// Where the run that continues from a restart file goes on among the time cards.  The restart
// file is written at a boundary of the time intervals, after the card of the next interval has
// been read: its time is the start of that card, or the end of the last card.
struct PassedCards {
  enum class At {
    card_start,      // the run goes on with the card numbered `card`
    end_of_list,     // the list ends at the boundary: nothing is left to run
    off_boundary,    // the restart time is no boundary of the time intervals
    two_boundaries,  // the restart time is the time of two boundaries of the time intervals,
                     // and at which one the restart file was written cannot be told
  };
  At at = At::card_start;
  // With card_start, the card the run goes on with; with end_of_list found by the card's
  // number, the number of the end of the list.
  int card = 0;
  // What the step file holds of the boundary besides the restart file's six digits: nothing
  // (no step file, or one of an earlier version), the restart time to the last bit and the
  // number of the card read there (`step_card`; an earlier version), those and the general
  // data read before that card (the version before), or those and the time intervals of the
  // cards before it.
  enum class Held { six_digits, card, general_data, time_intervals };
  Held held = Held::six_digits;
  int step_card = 0;
  // With general_data or time_intervals: the present general data give the same before the
  // card of the step file's number.
  bool same = false;
  // With off_boundary: the last card that starts before the restart time (number 0: none),
  // and the first card that starts after it, or with number 0 the end of the last card.  With
  // end_of_list found by the card's number: the end of the list (number 0, its place).
  CardAt before, after;
  // With two_boundaries: the first two, in the order of the list.
  std::vector<BoundaryAt> boundaries;
  // The number of the last card of the list, where the general data were read to its end.
  int last_card = 0;
  // The restart time in seconds to the last bit that the cards were compared with; none:
  // compared in the restart file's six digits.
  std::optional<double> exact;
};

// Reads the time cards (with their material and boundary-condition blocks) of the intervals
// run before the restart file's time, the first card having been read with its blocks, so that
// the run goes on with the card that the uninterrupted run of the present general data reads
// after the boundary at which the restart file was written.  The cards are read as the
// uninterrupted run reads them one after the other (a card without a time factor keeps the
// one before), and counted as it counts them (TimeState::cards_read).  Where to go on is found
// first, on a reading of the general data of its own (the whole list of time cards):
//
// With `at`, the boundary that the step file holds, where the time intervals of the cards
// before the card of its number are those the restart file's run took (their length and
// CRC-32), the run goes on with that card whatever its start (a card repeated starts where the
// card before it started; a card may start before the end of the card before), or, where that
// card ends the list, nothing is left to run: the title, tolerances, materials and boundary
// values before it may have changed.  A step file of the version before holds the general data
// read before the card instead, and gives the card of its number where those are the same; one
// of the version before that gives it where it starts at the restart time.
//
// Otherwise (the time intervals before it changed since, or a step file of an earlier version
// whose card is not found so) the card is chosen by the boundaries of the list at the restart
// time, compared to the last bit; without `at` (no step file, or one of an earlier version) in
// the restart file's units and six digits (`h`: its time and time factor).  A boundary is
// there before each card that starts at that time, or that follows a card that ends at it, and
// at the end of the list where the last card ends at it.  The run goes on after the one
// boundary there (with two, which one the restart file was written at cannot be told:
// two_boundaries).  A list that ends there, or whose cards all start earlier and that ends
// before the restart time, has been run (end_of_list); a restart time at no boundary is
// off_boundary, naming the cards around it.
//
// read_materials reads the material blocks of each card passed and of the card reached (not
// the first of the run).  Nothing of the cards after the one the run goes on with is read
// (the reading of its own aside).
PassedCards pass_done_intervals(Channels& ch, RunData& rd,
                                const std::function<void()>& read_materials,
                                FView<double, 2> pflux, FView<double, 2> pfd,
                                const RestartHeader& h, std::optional<IntervalBoundary> at);

// The lines of the refusal of a restart file whose time is no boundary of the time intervals of
// the general data (p.at is off_boundary), or that of two (two_boundaries); `untouched`: no
// file of the folder has been changed.
std::vector<std::string> off_boundary_lines(const std::string& save_file,
                                            const std::string& gen_file, const RestartHeader& h,
                                            const PassedCards& p, bool untouched);

// The problem in the channels' directory continues from a restart file: where it goes on among
// the time cards (by the boundary that the step file beside it holds: the one in place or kept
// aside whose first record holds the restart file's step and time).
// Found by reading the general data without writing anything; a problem that cannot be read
// so (the step file too) is left to the run, which reports what it finds.
struct RestartCheck {
  bool restart = false;   // <root>_save.dat exists
  bool finished = false;  // and the time cards leave nothing to run after it
  PassedCards passed;     // where the run goes on among the time cards
  RestartHeader header;   // its first record: its time in the units of its time factor
  std::optional<bool> chemistry;  // the run has a chemistry (ioptxws 3 or 4); none: not read
  std::string rootname, save_file, gen_file;
};
RestartCheck check_restart(const std::string& directory);

// Ends the run, before any output file is opened, when the time cards leave nothing to run
// after the restart file of `c`: the message goes to standard error.
void refuse_finished_restart(Channels& ch, const RestartCheck& c);

// Ends the run, before any output file is opened, when the time of the restart file of `c`
// is no boundary of the time intervals (they are not the cards it was written with), or that
// of two that cannot be told apart: the message goes to standard error, the exit status is
// exit_stopped.
void refuse_off_boundary_restart(Channels& ch, const RestartCheck& c);

}  // namespace porvane::run
