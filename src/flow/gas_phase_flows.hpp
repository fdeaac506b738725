// Gas-phase nodal flows of the coupling exchange: what the gas phase adds to the nodal water
// and air flows (storage change of the vapour and air in the gas-filled pores, advection with
// the Darcy flow of the gas, diffusion and dispersion of vapour with the opposite molar flow
// of air), completing the boundary flows of the exchange set at an output step.
#pragma once

#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "elements/element_dims.hpp"
#include "flow/flow_laws.hpp"
#include "flow/flow_params.hpp"
#include "flow/material_models.hpp"

namespace porvane {

class Channels;

struct GasPhaseArrays {
  FView<const int, 1> ltype, imatel, nnel, nvalel;  // (numel)
  FView<const int, 2> lnods;         // (mnnel, numel)
  std::span<const int> ihysmat;      // (nummat)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 2> ipvol;      // (mnval, numel)
  std::span<const double> grav;      // 2 ndim: the second half is the gravity as read
  FView<const double, 3> gradn;      // (ngradn1, ngradn2, numel)
  FView<const double, 2> unk, unk2;  // (numnu, 3)
  FView<const double, 3> depvn;      // (nvdvn, ndvn, numnp)
  FView<double, 2> depve;            // (ndve, numel): the two places after the node saturations
  FView<const double, 2> elanis;     // (ndim + 3, numel); may be empty
  FView<double, 3> hysnode;          // (4, numnp, nummat)
  FView<double, 2> hyselem;          // (4, numel)
  std::span<const double> nodfac;    // nodal factor of every node (element type 7)
};

// Scratch sized once for the run from the element extents.
// laws is the run's law memory.
struct GasPhaseScratch {
  GasPhaseScratch(const ElementDims& d, flow::LawMemory& law_memory);
  std::vector<double> gradprod, bmat, c, y, g, k, dten, q, nodal_sl, nodal_p, pgth, xth;
  flow::LawMemory& laws;
};

// Adds the gas-phase contributions of every element to qwnode and qanode (numnp each, kg/s,
// positive entering) and converts both to mol/s.  Rewrites depve(iordsl + N) and
// depve(iordsl + N + 1) of every element and values 2 and 4 of the hysteresis states.
// Elements without nodes are skipped; a zero element volume adds no storage term.
void gas_phase_flows(Channels& ch, const RunData& rd, const flow::FlowParams& params,
                     const GasPhaseArrays& a, GasPhaseScratch& sc, std::span<double> qwnode,
                     std::span<double> qanode);

}  // namespace porvane
