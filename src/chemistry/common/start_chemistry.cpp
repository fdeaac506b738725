/*
 * Turns a node's first chemical unknown into the number of the chemistry it names, and builds the
 * message line for a node whose value names no chemistry.
 */
#include "chemistry/common/start_chemistry.hpp"

#include <cmath>
#include <cstddef>

#include "base/fatal.hpp"

namespace porvane::chem {

StartChemistry start_chemistry(std::span<const double> unk, int ndf, int nc, int n, int count) {
  StartChemistry s;
  // The chemical unknowns are the last nc of the node's ndf unknowns. For example, ndf 5, nc 2 and
  // node 3 give offset 10 + 3 = 13.
  s.value = unk[static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(ndf) +
                static_cast<std::size_t>(ndf - nc)];
  // A NaN or infinite value keeps index 0.
  if (!std::isfinite(s.value)) return s;
  const double k = std::round(s.value);  // halves away from zero
  if (k >= 1.0 && k <= static_cast<double>(count)) s.index = static_cast<int>(k);
  return s;
}

std::string names_no_chemistry(const StartChemistry& s, int count, std::string_view what) {
  return "its first chemical unknown " + message_real(s.value) + " names no " + std::string(what) +
         (count > 0 ? " of 1.." + std::to_string(count) : " (there is none)");
}

}  // namespace porvane::chem
