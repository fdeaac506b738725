/*
 * Moves the primary concentrations between the node records and the nodal unknowns, viewed as ndf
 * rows by numnp columns; scatter_primaries then speciates each node and counts the failures.
 */
#include "chemistry/legacy/transport_coupling.hpp"

namespace porvane::chem::legacy {

void gather_primaries(const chem_def& def, const chem_nodes_t& nodes, std::span<double> unk,
                      int numnp, int ndf) {
  // Primary j sits in row ndf - nc + j: with ndf = 4 and nc = 2, rows 3 and 4 of each node's
  // column.
  const FView<double, 2> u(unk.data(), ndf, numnp);
  for (int n = 1; n <= numnp; ++n)
    for (int j = 1; j <= def.nc; ++j) u(ndf - def.nc + j, n) = nodes(n).conc(def.ind_prim(j));
}

ScatterSummary scatter_primaries(const chem_def& def, chem_nodes_t& nodes,
                                 std::span<const double> unk, int numnp, int ndf,
                                 SpeciationWork& work) {
  const FView<const double, 2> u(unk.data(), ndf, numnp);
  for (int n = 1; n <= numnp; ++n)
    for (int j = 1; j <= def.nc; ++j) nodes(n).conc(def.ind_prim(j)) = u(ndf - def.nc + j, n);
  ScatterSummary s;
  if (def.nrequi < 1) return s;
  for (int n = 1; n <= numnp; ++n) {
    const SpeciationOutcome o = speciate_node(def, nodes(n), work);
    if (!o.speciated)
      ++s.not_speciated;
    else if (!o.converged)
      ++s.not_converged;
  }
  return s;
}

}  // namespace porvane::chem::legacy
