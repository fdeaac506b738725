// The boundary flow table <root>_cont_flux.dat (channel 70): the flow that every node exchanges
// through its flux boundary conditions, recomputed from the converged state; with it the flow
// totals (channel 72) and the canister power (channel 316).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"
#include "boundary/bc_chemistry.hpp"
#include "boundary/bc_tables.hpp"
#include "flow/flow_laws.hpp"
#include "input/output_selections.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// What the table reads of the run.  pflux is written in one case: parameter 10 of a type that
// follows the node's liquid pressure takes its final value at the end of the interval.
struct ContFluxArrays {
  FView<const int, 2> ifluxnode;     // (numnp, 3), 0 = empty slot
  FView<double, 2> pflux;            // (npflux, nfluxtype)
  FView<const int, 2> lnods;         // (mnnel, numel)
  FView<const int, 1> nnel, nvalel, ltype, imatel;  // (numel)
  const flow::MaterialModelSet* models = nullptr;  // the models of the materials (required)
  FView<const double, 2> gpweight;   // (mnval, numel)
  std::span<const double> nodeval;   // nodal factor of every node (element type 7)
  std::span<const double> volnode;   // (numnp) volume of every node
  FView<const double, 2> bcarea;     // (nfdtype + nfluxtype, numnp) boundary distribution
  FView<const double, 2> coord;      // (ndim, numnp): first set
  FView<const double, 2> unk, unk2;  // (numnu, 3)
  FView<const double, 2> depve;      // (ndve, numel)
  FView<const double, 3> depvn;      // (nvdvn, ndvn, numnp)
  std::span<const double> pl_interval;  // liquid pressure of every node at the interval start
  boundary::BcfTable bcf;            // boundary time-function table
  boundary::BoundaryChemistry* chemistry = nullptr;  // ioptxws 3 or 4
  std::span<const std::string> component_names;      // ioptxws 4: names of the components
};

// Kept from call to call: the labels and the header format (rebuilt at every writing call) and
// the memories of the energy laws.
struct ContFluxState {
  explicit ContFluxState(flow::LawMemory& law_memory) : laws(law_memory) {}
  std::vector<std::string> labels;
  std::string header_format;
  flow::LawMemory& laws;  // the run's law memory
};

// The table's columns: ndisp displacement unknowns before the flow unknowns, nflow columns.
struct FlowColumns {
  int ndisp = 0;
  int nflow = 0;
  int nc = 0;  // chemical components (the last nc columns)
};
FlowColumns flow_columns(const RunData& rd, const ContFluxArrays& a);

// bflux(numnp, nflow), node index fastest.
using FlowTable = FView<double, 2>;

// The flows of flux type t at node n (position k of element e, element saturation s at the
// node) with weight w, added to the node's row of bflux (flow part and heat part).
void bc_node_flows(Channels& ch, const RunData& rd, ContFluxArrays& a, ContFluxState& st,
                   const FlowColumns& fc, int n, double s, int t, double w, FlowTable bflux);

// The whole table of the step into bflux (zeroed first).
void boundary_node_flows(Channels& ch, const RunData& rd, ContFluxArrays& a, ContFluxState& st,
                         const FlowColumns& fc, FlowTable bflux);

// The flow totals (channel 72) and, with temperature, the canister power (channel 316).
void write_flow_totals(Channels& ch, const RunData& rd, const FlowColumns& fc,
                       FView<const double, 2> coord, FView<const double, 2> bflux);

// Called by the time loop after every converged step, after the results listing, when
// ioptpl, ioptpg or iopttemp is 1.  Writes at the steps that iwrflux selects (1 output steps,
// 2 every step with time >= 0, 3 the first step and the interval ends with time >= 0).
// Returns whether it wrote.
bool write_cont_flux(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                     const OutputState& out, ContFluxArrays& a, ContFluxState& st);

inline constexpr const char* flow_totals_owner = "flow totals";
inline constexpr const char* canister_power_owner = "canister power";

}  // namespace porvane
