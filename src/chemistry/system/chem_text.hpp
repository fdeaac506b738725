// Texts of the chemistry: case folding, blanks, names and the numbers of attribute values.
//
// Texts are held without their trailing blanks (the fixed-length fields they stand for are
// blank-padded, so trailing blanks never count); leading blanks are kept.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace porvane::chem {

// A fault in the chemistry input found by an operation that has no file at hand (a species
// formula, a charge written in a name, an unknown speciation method).  The readers of the
// chemical-system file turn it into an error report with the line and the file.
class ChemInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every letter A to Z replaced by its lower-case letter; all other characters unchanged.
std::string lowercase(std::string_view text);

std::string_view rtrim(std::string_view text);  // trailing blanks cut
std::string_view ltrim(std::string_view text);  // leading blanks cut
bool is_blank(std::string_view text);           // only blanks, or empty
bool is_letter(char c);                         // A to Z or a to z
bool is_number_char(char c);                    // a digit, a sign or the decimal point
bool holds(std::string_view text, std::string_view what);  // `what` stands somewhere in `text`

// Two chemistry names (species, phases, keywords) are the same when they agree in lower case
// with their trailing blanks cut; leading blanks count.
bool same_name(std::string_view a, std::string_view b);

// The first item of a text read as a real number in free format (leading blanks skipped; the
// item ends at a blank, a comma or a slash): "2", "0.5", "-1.0d-3", "+2".  False when the text
// holds no item or the item is not a number.
bool first_number(std::string_view text, double& value);

}  // namespace porvane::chem
