// What the two readers of a PHREEQC-format database share.
#pragma once

#include <string>
#include <string_view>

#include "base/channels.hpp"

namespace porvane::chem::phreeqc {

inline constexpr std::string_view no_equal_sign =
    "Error reading phreeqc file: reaction with = is expected";

// Stops the run with a bare message, written on the report channel (the listing) and copied to
// standard error.
[[noreturn]] void stop(Channels& ch, int report, std::string_view message);

// The first word of a text after its leading blanks (up to the next blank).
std::string first_word(std::string_view text);
// The first word after the first "=" of a line.
std::string word_after_equal(std::string_view line);

// The numbers of an option line, read in free format from its text after the option word; a
// number that cannot be read is a read error of the database at its current record.
double read_number(fio::InputFile& in, std::string_view text);

}  // namespace porvane::chem::phreeqc
