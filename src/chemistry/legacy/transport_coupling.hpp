// The transport unknowns of the text-format chemistry are the concentrations of the primary
// species, the last nc of every node's ndf unknowns (unknown f of node n at (n-1) ndf + f).
// gather_primaries copies the nodes' primary concentrations into an array of nodal unknowns;
// scatter_primaries copies them back and brings every node into equilibrium.
#pragma once

#include <span>

#include "chemistry/legacy/chem_def.hpp"
#include "chemistry/legacy/node_equilibrium.hpp"

namespace porvane::chem::legacy {

void gather_primaries(const chem_def& def, const chem_nodes_t& nodes, std::span<double> unk,
                      int numnp, int ndf);

// What the speciation of the nodes left: nodes not speciated (kept as they were) and nodes
// whose iterations did not converge (kept at their last iterate).  The run goes on either way.
struct ScatterSummary {
  int not_speciated = 0;
  int not_converged = 0;
};

// All nodes are copied first, then speciated in node order (only with equilibrium reactions).
ScatterSummary scatter_primaries(const chem_def& def, chem_nodes_t& nodes,
                                 std::span<const double> unk, int numnp, int ndf,
                                 SpeciationWork& work);

}  // namespace porvane::chem::legacy
