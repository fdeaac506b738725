// The boundary terms of an element (flux boundary conditions and the atmospheric boundary),
// called by the element loop after the element's flow, heat and transport terms.  Until the
// boundary subsystem is merged they add nothing (boundary_terms_pending.cpp); then these
// three calls become boundary::flux_bc, boundary::atm_bc_nodes and
// boundary::atm_bc_nodes_ext with the boundary arrays of the run and this element.
#pragma once

#include <array>
#include <span>

#include "base/general_data.hpp"
#include "base/work_arrays.hpp"

namespace porvane {
class Channels;
class GlobalMatrix;
}  // namespace porvane

namespace porvane::assembly {

// The element as the boundary routines see it.
struct ElementBoundary {
  int iel = 0, imat = 1;
  std::span<const int> nodes;      // the element's n nodes
  double ve = 0.0;                 // element volume
  std::span<const double> sl;      // nodal saturations of the element (mnnel values)
  // Salt shares and their derivatives that the flow and heat element left (21 values).
  const std::array<double, 21>* shares = nullptr;
};

void flux_bc(Channels& ch, const RunData& rd, WorkArrays& wa, const ElementBoundary& el,
             GlobalMatrix& gm);
void atm_bc_nodes(Channels& ch, const RunData& rd, WorkArrays& wa, const ElementBoundary& el,
                  GlobalMatrix& gm);
void atm_bc_nodes_ext(Channels& ch, const RunData& rd, WorkArrays& wa, const ElementBoundary& el,
                      GlobalMatrix& gm);

}  // namespace porvane::assembly
