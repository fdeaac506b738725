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

// Writes the message, naming the file and the record read last, on the echo channel and
// stops the run.
[[noreturn]] void refuse_input(Channels& ch, int echo, const fio::InputFile& in,
                               const std::string& what);

}  // namespace porvane::chem::legacy
