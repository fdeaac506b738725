// Prescribed mechanical boundary values over time: nodal forces that vary in time, in space or
// with depth, a water load on a sloping face, and prescribed displacements imposed by a
// penalty along local directions.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "system/global_matrix.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// The node to which a type of kind -1 ties the displacement increments of its nodes.
inline constexpr int tie_node = 686;

struct MechBcArrays {
  FView<const int, 2> ifdnode;   // (numnp, 3) mechanical types, 0 = none
  FView<const double, 2> pfd;    // (npfd, nfdtype)
  std::span<double> grhs;        // numnu
  FView<const double, 2> unk;    // (numnu, 3): start of the step in column 1
  FView<const double, 2> unk2;   // (numnu, 3): current iterate in column 1
  FView<const double, 2> dist;   // distribution table D(nfdtype + nfluxtype, numnp)
  FView<const double, 2> coord;  // (ndim, numnp)
};

// Adds the forces of every node's mechanical types to its displacement rows of grhs and the
// penalty stiffness of prescribed displacements to its displacement diagonal block (unless
// the matrix is not assembled, ivalueonly = 1).  Stops the run for a negative penalty with a
// non-zero displacement rate, and for a type of kind -1 in a mesh without node 686.
void mech_bc_time(Channels& ch, const RunData& rd, const MechBcArrays& a, GlobalMatrix& gm);

}  // namespace porvane::boundary
