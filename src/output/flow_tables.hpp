// The boundary and root flow tables: the water, dry-air and energy flows that the atmospheric
// boundary nodes exchange (channel 701) and the water taken up by the roots of a vegetated
// boundary (channel 702), which also fills the nodal root uptake of the post-processing results.
#pragma once

#include <span>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"
#include "boundary/atm_boundary.hpp"
#include "flow/flow_laws.hpp"
#include "input/output_selections.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

struct FlowTableArrays {
  FView<const int, 2> ifluxnode;     // (numnp, 3), 0 = empty slot
  FView<const double, 2> pflux;      // (npflux, nfluxtype)
  FView<const double, 2> unk2, unk;  // (numnu, 3)
  FView<const double, 3> depvn;      // (nvdvn, ndvn, numnp)
  FView<const double, 2> dist;       // (nfdtype + nfluxtype, numnp) boundary distribution
  FView<const double, 2> atmdata;    // (nrowatm, ncolatm)
  std::span<const int> active;       // (numnp) active-node flags; empty: every node active
  // The element data the liquid saturation of a node is evaluated with: the retention curve
  // of the material of the first element that holds the node, with that element's retention
  // factors, at that element's porosity.
  FView<const int, 2> lnods;         // (mnnel, numel)
  FView<const int, 1> nnel, imatel;  // (numel)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 2> depve;      // (ndve, numel)
  FView<const double, 2> elfactor;   // (ndim + 3, numel): element data; ndim+1..ndim+3 scale the retention law
  std::span<const int> ihysmat;      // (nummat) 1: hysteretic retention curve
  FView<const double, 3> hysnode;    // (4, numnp, nummat) hysteresis state (read only)
};

// Kept from call to call: the values of the atmospheric models, the law memories, the
// element that gives every node its saturation (found at the first call), and the saturation
// of the last call (used when the liquid pressure is not solved).
struct FlowTablesState {
  FlowTablesState(flow::LawMemory& law_memory, boundary::AtmModelState& atm_state)
      : laws(law_memory), atm(atm_state) {}
  flow::LawMemory& laws;  // the run's law memory and atmospheric state
  boundary::AtmModelState& atm;
  std::vector<int> node_element, node_position;
  double sl = 0.0;
};

// The node state handed to the atmospheric models, each value at the time level epsilon; its
// derivatives are 0.
boundary::AtmNodeState table_node_state(Channels& ch, const RunData& rd, const FlowTableArrays& a,
                                        FlowTablesState& st, int n);

// Called by the time loop after the boundary flow table when ioptpl, ioptpg or iopttemp is 1.
// Returns whether the table was written.
bool write_boundary_flows(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                          const OutputState& out, const FlowTableArrays& a, FlowTablesState& st);

// Called right after write_boundary_flows.  Zeroes root_uptake (numnp) at every call, then at
// a writing step fills it with the share-weighted root water flow of every vegetated node
// (positive when water leaves through the roots).  Returns whether the table was written.
bool write_root_flows(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                      const OutputState& out, const FlowTableArrays& a, FlowTablesState& st,
                      std::span<double> root_uptake);

inline constexpr const char* boundary_flow_table_owner = "atmospheric boundary flows";
inline constexpr const char* root_flow_table_owner = "root flows";

}  // namespace porvane
