// The chemistry a node starts from, in both chemistries: the node's first chemical unknown of
// the initial conditions, rounded to the nearest integer (halves away from zero), names one of
// the chemistries counted from 1 (the local chemistries of the chemical-system file, or the
// chemical types of the text-format chemistry).  Header only: both chemistry libraries use it.
#pragma once

#include <cmath>
#include <cstddef>
#include <span>

namespace porvane::chem {

struct StartChemistry {
  double value = 0;  // the node's first chemical unknown
  int index = 0;     // the chemistry it names, 1..count; 0 when it names none
};

// The first chemical unknown of node n (1..numnp) among its ndf unknowns (the chemical ones
// the last nc), and the chemistry of 1..count it names; index 0 when the value is not finite
// or rounds outside 1..count (the caller refuses the node).
inline StartChemistry start_chemistry(std::span<const double> unk, int ndf, int nc, int n,
                                      int count) {
  StartChemistry s;
  s.value = unk[static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(ndf) +
                static_cast<std::size_t>(ndf - nc)];
  if (!std::isfinite(s.value)) return s;
  const double k = std::round(s.value);
  if (k >= 1.0 && k <= static_cast<double>(count)) s.index = static_cast<int>(k);
  return s;
}

}  // namespace porvane::chem
