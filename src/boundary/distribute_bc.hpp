// Distribution of boundary quantities over element edges and faces: the share of every node
// in the boundary length (2-D, times 2 pi r in axisymmetry) or area (3-D) of each mechanical
// and flux boundary-condition type it carries.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "flow/material_models.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// The mesh and boundary-condition arrays that distribute_bc reads.
struct DistributeArrays {
  FView<const int, 2> ifdnode;      // (numnp, 3) mechanical types, 0 = none
  FView<const int, 2> ifluxnode;    // (numnp, 3) flux types, 0 = none
  std::span<const int> active;      // numnp flags: 1 = the node belongs to an active element
                                    // (the run control hands the nodes on the boundary of the
                                    // active region)
  FView<const double, 2> coord;     // (ndim, numnp) current coordinates
  FView<const int, 2> lnods;        // (mnnel, numel)
  std::span<const int> nnel;        // numel
  std::span<const int> ltype;       // numel
  std::span<const int> imatel;      // numel
  // The models of the materials (required): an element whose construction switch removes it
  // adds nothing.
  const flow::MaterialModelSet* models = nullptr;
  std::span<const int> nfaces;      // face count of element type ltype at entry ltype - 1
};

// Column of flux type f in the distribution table: nfdtype + f with displacements solved.
inline int flux_column(const RunData& rd, int f) {
  return (rd.opts.ioptdispl >= 1 ? rd.dims.nfdtype : 0) + f;
}

// Rewrites D(nfdtype + nfluxtype, numnp) completely: D(t, n) is the share of node n in the
// boundary measure of mechanical type t, D(flux_column(f), n) that of flux type f.
// With iflag3 = 9 the table is dumped on the diagnostic channel ChannelNumbers::bc_dump_unit.
void distribute_bc(Channels& ch, const RunData& rd, const DistributeArrays& a, FView<double, 2> D);

}  // namespace porvane::boundary
