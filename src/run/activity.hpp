// Construction and excavation: the elements of every node, the edges or faces of every
// element type, the activity count of every node and the nodes on the boundary of the active
// part of the mesh.  A material is inactive when the integer part of its construction switch
// (flow::ConstructionModel::switch_value) is -1 or less; its inactive_flux_type names the flux
// boundary-condition type its nodes receive.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"

namespace porvane::run {

inline constexpr int mxltype = 33;

// ielnode(mxelnode, numnp): the elements of every node, increasing, each once, 0 after the last.
struct NodeElemIncidence {
  int mxelnode = 0;
  std::vector<int> table;
  FView<int, 2> view(int numnp) { return FView<int, 2>(table.data(), mxelnode, numnp); }
  FView<const int, 2> view(int numnp) const {
    return FView<const int, 2>(table.data(), mxelnode, numnp);
  }
};

// The largest number of element node slots that refer to one node (a node listed twice in
// one element counts twice).
int count_mxelnode(const RunData& rd, std::span<const int> lnods);

// Sizes and fills the incidence table.
NodeElemIncidence node_elem_incidence(const RunData& rd, std::span<const int> lnods);

// Edges (2-D) or faces (3-D) of every element type; stops on a type above 33.
std::array<int, mxltype> faces(Channels& ch, const RunData& rd, std::span<const int> ltype);

// Whether material m is inactive (integer part of its activity value -1 or less).
bool material_inactive(const flow::MaterialModelSet& models, int m);

// Recomputes node_activity (1000 per active element of a node, -1 per inactive one) and
// puts the flux boundary-condition type of inactive materials on their nodes (flow problems).
void elem_activity(const RunData& rd, std::span<int> node_activity, std::span<const int> nnel,
                   std::span<const int> imatel, std::span<const int> lnods,
                   std::span<int> ifluxnode, const flow::MaterialModelSet& models);

// Recomputes active_flag: 1 for the nodes on the boundary of the active region.
void active_nodes(const RunData& rd, const NodeElemIncidence& ielnode, std::span<int> active_flag,
                  std::span<const int> lnods, std::span<const int> nnel,
                  std::span<const int> ltype, std::span<const int> imatel,
                  const flow::MaterialModelSet& models,
                  const std::array<int, mxltype>& nfaces);

}  // namespace porvane::run
