// The chemistry a node starts from, in both chemistries: the node's first chemical unknown of
// the initial conditions, rounded to the nearest integer (halves away from zero), names one of
// the chemistries counted from 1 (the local chemistries of the chemical-system file, or the
// chemical types of the text-format chemistry).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace porvane::chem {

struct StartChemistry {
  double value = 0;  // the node's first chemical unknown
  int index = 0;     // the chemistry it names, 1..count; 0 when it names none
};

// The first chemical unknown of node n (1..numnp) among its ndf unknowns (the chemical ones
// the last nc), and the chemistry of 1..count it names; index 0 when the value is not finite
// or rounds outside 1..count (the caller refuses the node).
StartChemistry start_chemistry(std::span<const double> unk, int ndf, int nc, int n, int count);

// The line of a node that names no chemistry: "its first chemical unknown 2.50000 names no
// <what> of 1..<count>" (" (there is none)" when count is 0).
std::string names_no_chemistry(const StartChemistry& s, int count, std::string_view what);

}  // namespace porvane::chem
