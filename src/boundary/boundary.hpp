// The boundary conditions and the atmosphere, as the rest of the program reaches them:
//  - run control, preparation: distribute_bc (after the mesh, the faces and the active-node
//    flags, again when they change), check_flux_params (after every reading of the
//    boundary-condition blocks);
//  - element loop, per element after its flow, heat and transport terms:
//    element_boundary_terms (flux_bc, atm_bc_nodes, atm_bc_nodes_ext);
//  - time loop, after the element loop when displacements are solved: mech_bc_time;
//  - flow totals and tables: seepage_law, atm_boundary, atm_boundary_ext.
#pragma once

#include "boundary/atm_boundary.hpp"
#include "boundary/atm_data.hpp"
#include "boundary/bc_checks.hpp"
#include "boundary/bc_chemistry.hpp"
#include "boundary/bc_tables.hpp"
#include "boundary/distribute_bc.hpp"
#include "boundary/flux_bc.hpp"
#include "boundary/mech_bc_time.hpp"

namespace porvane::boundary {

// The boundary terms of one element, in the element loop's order.
inline void element_boundary_terms(Channels& ch, const RunData& rd, const BcArrays& a,
                                   const ElementBc& el, GlobalMatrix& gm, BoundaryState& st) {
  flux_bc(ch, rd, a, el, gm, st);
  atm_bc_nodes(ch, rd, a, el, gm, st);
  atm_bc_nodes_ext(ch, rd, a, el, gm, st);
}

}  // namespace porvane::boundary
