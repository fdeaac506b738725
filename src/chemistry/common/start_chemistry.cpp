#include "chemistry/common/start_chemistry.hpp"

#include <cmath>
#include <cstddef>

#include "base/fortran_format.hpp"

namespace porvane::chem {

StartChemistry start_chemistry(std::span<const double> unk, int ndf, int nc, int n, int count) {
  StartChemistry s;
  s.value = unk[static_cast<std::size_t>(n - 1) * static_cast<std::size_t>(ndf) +
                static_cast<std::size_t>(ndf - nc)];
  if (!std::isfinite(s.value)) return s;
  const double k = std::round(s.value);  // halves away from zero
  if (k >= 1.0 && k <= static_cast<double>(count)) s.index = static_cast<int>(k);
  return s;
}

std::string names_no_chemistry(const StartChemistry& s, int count, std::string_view what) {
  return "its first chemical unknown " + message_real(s.value) + " names no " + std::string(what) +
         (count > 0 ? " of 1.." + std::to_string(count) : " (there is none)");
}

std::string message_real(double v) {
  const std::string t = fio::edit_g(v, 14, 6);
  const auto first = t.find_first_not_of(' '), last = t.find_last_not_of(' ');
  return first == std::string::npos ? t : t.substr(first, last - first + 1);
}

}  // namespace porvane::chem
