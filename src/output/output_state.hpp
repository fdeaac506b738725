// What the results writers keep between calls, and the references they are handed.
//
// The run control owns one OutputState for the run and passes it to every writer; nothing
// of the output subsystem is global.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/fview.hpp"

namespace porvane {

// The copy table of the material-interface nodes of the flavia files (built once, at the
// first write of the flavia results of the run, when iwrres = 4).  Nodes and copies are
// numbered from 1; vectors are indexed by that number (entry 0 unused).
struct CopyTable {
  bool built = false;
  int numnp_tot = 0;                 // nodes including the copies (numnp while empty)
  std::vector<int> node_mat;         // (numnp+1): material of a node, -1 interface, 0 none
  std::vector<int> copy_of;          // (numnp_tot+1): parent node of copy r > numnp
  std::vector<int> copy_uses;        // (numnp_tot+1): element node positions using copy r
  std::vector<int> elem_touch;       // (numel+1): -1 when the element holds an interface node
  std::vector<int> lnods_copy;       // mnnel * numel: node or copy of every position
  int mnnel = 0;
  // lnods_copy(k, e), 1-based.
  int copy_node(int k, int e) const { return lnods_copy[static_cast<size_t>(e - 1) * mnnel + (k - 1)]; }
};

// Kept by the writers from one call to the next.
struct OutputState {
  double tlastwr = 0.0;  // time (s) of the last results write; 0 at the start of a run
  // Kind texts of the post result-block writers ("Scalar", "Vector", "Matrix", 15 characters).
  std::string node_kind = "Scalar         ";
  std::string gp_kind = "Scalar         ";
  std::string nodal_block_kind = "Scalar         ";
  // Flavia mesh writer: element type number and node columns of the last call.
  int flavia_type = 0;
  int flavia_npe = 0;
  CopyTable copies;
  // The grid's coordinates (ndim, numnp) when the mesh moves with the displacements: every
  // mesh file is written with them (empty: the mesh does not move).
  std::vector<double> grid_coord;
};

// The result selections of the post-processing files, as read from the grid file.
struct PostSelection {
  const std::array<int, 64>& iwrvar;           // 1: result variable i+1 selected
  const std::array<std::string, 64>& namevar;  // result names (up to 20 characters)
  int iwhead = 0;                              // 2: piezometric head in the results files
};

// The mesh as the writers read it: first coordinate set, element node lists and types.
struct MeshRef {
  FView<const double, 2> coord;  // (ndim, numnp)
  FView<const int, 2> lnods;     // (mnnel, numel)
  FView<const int, 1> ltype;     // (numel)
  FView<const int, 1> nnel;      // (numel)
  FView<const int, 1> imatel;    // (numel)
};

// The mesh m as the mesh files give it: with the grid's coordinates where it moves.
inline MeshRef grid_mesh(MeshRef m, const OutputState& st) {
  if (!st.grid_coord.empty())
    m.coord = FView<const double, 2>(st.grid_coord.data(), m.coord.extent(1), m.coord.extent(2));
  return m;
}

}  // namespace porvane
