// The chemistry of a build without a chemical system.
#include "chemistry/chemistry_service.hpp"

#include <algorithm>

namespace porvane::chemistry {

int NoChemistry::ChemSysNumCom(const RunData& rd) {
  // The general data's component count is returned and kept in nc_, since there is no chemical
  // system to count.
  nc_ = rd.dims.nc;
  return nc_;
}

void NoChemistry::get_com(int, std::string_view, std::span<double> totals) {
  // Every entry of the caller's span is zeroed, whatever the node and group.
  std::fill(totals.begin(), totals.end(), 0.0);
}

void NoChemistry::water_com(int, std::string_view, std::span<double> totals) {
  std::fill(totals.begin(), totals.end(), 0.0);
}

void NoChemistry::get_der_com(int, std::string_view, std::span<double> derivatives) {
  std::fill(derivatives.begin(), derivatives.end(), 0.0);
}

}  // namespace porvane::chemistry
