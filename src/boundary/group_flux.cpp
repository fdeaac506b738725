// Grouped total-flux boundary conditions.
#include "boundary/group_flux.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"

namespace porvane::boundary {

void spread_group_flux(Channels& ch, const RunData& rd, FView<double, 2> pflux,
                       std::span<const double> bcnodq) {
  const Dimensions& d = rd.dims;
  const int ntypes = d.nfluxtype;
  if (d.npflux < 40) return;  // no flux parameter sets of the full length
  auto kind_is_group = [&](int j) { return pflux(20, j) == -5.0; };

  // Groups: only kind -5 types are grouped; a type joins the group of the first earlier
  // kind -5 type whose key is within 0.1, otherwise it opens a new group (the first type too).
  std::vector<int> group(ntypes + 1, 0);
  int groups = 0;
  for (int j = 1; j <= ntypes; ++j) {
    if (!kind_is_group(j)) continue;
    for (int i = 1; i < j; ++i)
      if (kind_is_group(i) && std::abs(pflux(21, i) - pflux(21, j)) < 0.1) {
        group[j] = group[i];
        break;
      }
    if (group[j] == 0) group[j] = ++groups;
  }
  if (groups == 0) return;

  // Boundary quantity of every group over all nodes.
  const int per_node = d.nfdtype + d.nfluxtype;
  const int offset = rd.opts.ioptdispl == 1 ? d.nfdtype : 0;
  std::vector<double> total(groups + 1, 0.0);
  for (int j = 1; j <= ntypes; ++j) {
    if (group[j] == 0) continue;
    for (int n = 0; n < d.numnp; ++n) {
      const std::size_t at = static_cast<std::size_t>(n) * per_node + offset + j - 1;
      if (at < bcnodq.size()) total[group[j]] += bcnodq[at];
    }
  }
  // Flows per unit of boundary measure.
  for (int j = 1; j <= ntypes; ++j) {
    const int g = group[j];
    if (g == 0) continue;
    if (total[g] == 0.0)
      fatal_stop(ch, rd.units.genout_unit,
                 {" Flux boundary condition " + std::to_string(j) +
                      " (kind -5, total flow of a group): the nodes of its group carry no",
                  " boundary length or area, so the total cannot be spread, stop"});
    for (int p : {2, 9, 14, 22, 29, 34}) pflux(p, j) /= total[g];
    pflux(20, j) = 2.0;
    pflux(21, j) = 0.0;
  }
}

}  // namespace porvane::boundary
