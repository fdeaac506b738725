// The values the readers accept for every option switch of the general-data file, in one
// table.  The readers refuse any other value where the switch is read; tests and the rest of
// the program take the accepted values from here.  With these values the tests the program
// makes of a switch agree with each other: for a switch of values 0 and 1, "== 1", "> 0" and
// "!= 0" select the same problems.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/channels.hpp"

namespace porvane::input {

struct OptionRule {
  std::string_view name;         // the switch, as the echo listing and the user documentation name it
  std::string_view card;         // the card that holds it
  std::span<const int> values;   // the values a problem runs with, in increasing order
  std::span<const int> stopped;  // values read, then stopped by a message of their own: what
                                 // they ask for is not built (empty for most switches)
};

// Every switch with its values: ndim, iaxisym and isolve of the DIMENSIONS cards, the
// switches of the MAIN and OTHER OPTIONS cards, iflag1 of the IFLAGS card, iowit, iwrres,
// isaveopt and iwrall of the CONVERGENCE card.  The other values of the IFLAGS card and of
// the CONVERGENCE card (itime, iwrsep) have a meaning for every integer and are not listed.
std::span<const OptionRule> option_rules();

// The rule of a switch; a name that is not in the table is a fault of the program
// (std::logic_error).
const OptionRule& option_rule(std::string_view name);

// True when the reader lets the value through: one of `values` or of `stopped`.
bool option_accepts(std::string_view name, int value);

// The values a problem runs with as the messages list them: "0, 1, 2".
std::string accepted_values(const OptionRule& rule);

// Stops the run when the value is not accepted: the message names the switch, its value, its
// card, the file and record it was read from and the accepted values.
void check_option(Channels& ch, int listing_unit, const fio::InputFile& in, std::string_view name,
                  int value);

}  // namespace porvane::input
