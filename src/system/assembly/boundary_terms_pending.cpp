// Boundary terms of an element: nothing until the boundary subsystem is merged.
#include "system/assembly/boundary_terms_pending.hpp"

namespace porvane::assembly {

void flux_bc(Channels&, const RunData&, WorkArrays&, const ElementBoundary&, GlobalMatrix&) {}
void atm_bc_nodes(Channels&, const RunData&, WorkArrays&, const ElementBoundary&, GlobalMatrix&) {}
void atm_bc_nodes_ext(Channels&, const RunData&, WorkArrays&, const ElementBoundary&,
                      GlobalMatrix&) {}

}  // namespace porvane::assembly
