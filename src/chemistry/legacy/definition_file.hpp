// The definition file of the text-format chemistry, <root>_chem.dat, with its echo
// <root>_chem.out.  The cards and their units are told in docs/input/legacy_chemistry.md.
#pragma once

#include <string>

#include "base/channels.hpp"
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

// Reads the whole definition from the file on channel in, echoing it on channel echo as the
// reading goes.  Returns only when the file is complete and consistent; otherwise the run
// stops with the message in the echo file (a record that cannot be read ends it with the
// reading error).
void read_chem_def(Channels& ch, int in, int echo, chem_def& def);

// The number of components the first card gives (nc_read) and the count the definition makes
// itself, ns_total - nrequi, with the records they stand on.
struct component_count {
  int nc_read = 0;
  int nc_record = 0;
  int ns_total = 0;  // species of all phases
  int nrequi = 0;    // equilibrium reactions, one secondary species each
  int nrequi_record = 0;
};

// Reads the head of the definition from in: the first card, the phases with their species and
// the number of equilibrium reactions (cards 1 to 4), with the checks of their counts (a
// refusal goes to channel echo).  Nothing is echoed; in stands after card 4.
component_count read_component_count(Channels& ch, fio::InputFile& in, int echo);

// Stops the run, naming the file, the records and both numbers, when nc_read is not the
// definition's own count of components.
void check_component_count(Channels& ch, int echo, const fio::InputFile& in,
                           const component_count& count);

// Writes the message, naming the file and the record read last, on the echo channel and
// stops the run.
[[noreturn]] void refuse_input(Channels& ch, int echo, const fio::InputFile& in,
                               const std::string& what);

}  // namespace porvane::chem::legacy
