/*
 * Keeps one table of option switches, each with its card, the values a problem runs with and the
 * values read but then stopped by their own message. option_rule finds a switch by linear search
 * and throws std::logic_error for a name not in the table. option_accepts lets a value through
 * when it is in either list. check_option tests it first, then builds the stop message from the
 * rule's card, the file's name and record, and accepted_values, which lists only the run values.
 */
#include "input/option_rules.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/fatal.hpp"

namespace porvane::input {

namespace {

// Several rules share these arrays; each rule's spans point into them, so they need static
// storage.
constexpr int zero[] = {0};
constexpr int one[] = {1};
constexpr int zero_one[] = {0, 1};
constexpr int zero_to_two[] = {0, 1, 2};
constexpr int zero_to_four[] = {0, 1, 2, 3, 4};
constexpr int ndim_values[] = {1, 2, 3};
constexpr int isolve_values[] = {3, 5};
// -5 to -1: relative permeabilities from the nodes; 1: unknown Pl - Pg; 2: unknown tanh(Pl).
constexpr int ioptpc_values[] = {-5, -4, -3, -2, -1, 0, 1, 2};
constexpr int iwrres_values[] = {0, 1, 2, 3, 4, 5, 6};

constexpr std::string_view dimensions = "DIMENSIONS";
constexpr std::string_view main_options = "MAIN OPTIONS";
constexpr std::string_view other_options = "OTHER OPTIONS";
constexpr std::string_view iflags = "IFLAGS";
constexpr std::string_view convergence = "CONVERGENCE";

// Only iopthom has a non-empty stopped list, so its value 1 passes option_accepts but is missing
// from the listed values.
constexpr OptionRule rules[] = {
    {"ndim", dimensions, ndim_values, {}},
    {"iaxisym", dimensions, zero_to_two, {}},
    {"isolve", dimensions, isolve_values, {}},
    {"ioptdispl", main_options, zero_one, {}},
    {"ioptpl", main_options, zero_one, {}},
    {"ioptpg", main_options, zero_to_two, {}},
    {"iopttemp", main_options, zero_one, {}},
    // 3 and 4: the chemistry of <root>_chem.dat or of <root>_ChemSys.xml.
    {"ioptxws", main_options, zero_to_four, {}},
    {"ioptxhl", other_options, zero_to_two, {}},
    {"iupdpor", other_options, zero_one, {}},
    {"ioptxwg", other_options, zero_one, {}},
    {"ioptxal", other_options, zero_one, {}},
    {"ioptpc", other_options, ioptpc_values, {}},
    {"iopthys", other_options, zero_one, {}},
    {"iupdc", other_options, zero_to_two, {}},
    // 1 asks for the homogenized medium.
    {"iopthom", other_options, zero, one},
    // The convergence criterion: any other value would never let a step converge.
    {"iflag1", iflags, zero_to_two, {}},
    {"iowit", convergence, zero_to_two, {}},
    {"iwrres", convergence, iwrres_values, {}},
    // One rule for the restart file and for the output filter of law 50 that reads it.
    {"isaveopt", convergence, zero_to_two, {}},
    {"iwrall", convergence, zero_one, {}},
};

}  // namespace

std::span<const OptionRule> option_rules() { return rules; }

const OptionRule& option_rule(std::string_view name) {
  // The first match wins, so a duplicate name would hide any later entry.
  for (const OptionRule& r : rules)
    if (r.name == name) return r;
  throw std::logic_error("no option rule for " + std::string(name));
}

bool option_accepts(std::string_view name, int value) {
  const OptionRule& r = option_rule(name);
  // Either list accepts: iopthom=1 returns true although values holds only 0.
  return std::find(r.values.begin(), r.values.end(), value) != r.values.end() ||
         std::find(r.stopped.begin(), r.stopped.end(), value) != r.stopped.end();
}

std::string accepted_values(const OptionRule& rule) {
  std::string s;
  for (int v : rule.values) {
    // A separator goes only before a later value; an empty list gives an empty string.
    if (!s.empty()) s += ", ";
    s += std::to_string(v);
  }
  return s;
}

void check_option(Channels& ch, int listing_unit, const fio::InputFile& in, std::string_view name,
                  int value) {
  // An unknown name throws here, inside option_accepts, before any message is built.
  if (option_accepts(name, value)) return;
  const OptionRule& r = option_rule(name);
  // Example: ioptpl=3 gives "Error: ioptpl=3 on the MAIN OPTIONS card (…) is not accepted;" then "
  // ioptpl takes one of 0, 1, stop".
  fatal_stop(ch, listing_unit,
             {" Error: " + std::string(name) + "=" + std::to_string(value) + " on the " +
                  std::string(r.card) + " card (" + in.name() + ", record " +
                  std::to_string(in.record_number()) + ") is not accepted;",
              " " + std::string(name) + " takes one of " + accepted_values(r) + ", stop"});
}

}  // namespace porvane::input
