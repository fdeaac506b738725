// Node-level quantities of the mesh: nodal (cell) volumes, node valences, the direction of a
// segment, and a few mesh-neighbourhood operations.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "elements/element_dims.hpp"

namespace porvane {

// The arrays nodal_volumes reads and writes.
struct NodalVolumeArrays {
  FView<const int, 2> lnods;        // (mnnel, numel)
  FView<const int, 1> ltype;        // (numel)
  FView<const int, 1> nnel;         // (numel)
  FView<double, 2> volgp;           // (mnval, numel): entry 1 of segments may be filled in
  FView<double, 1> vnode;           // (numnp): result, the volume of the cell of every node
  FView<const double, 1> nodwidth;  // (numnp)
  // Per material (nummat): 1 when its elements are excavated or inactive (construction
  // switch below 0), else 0.
  std::span<const int> removed;
  FView<const int, 1> imatel;       // (numel)
};

// Every node receives an equal share (V_e / nnel) of the volume of each element around it;
// elements of a removed material add nothing.  Segments (ltype 8) whose
// volgp(1, e) is below 1e-14 then take the nodal volume of their first node.  iflag2 = 1
// prints the nodal volumes on unit; iflag2 = 3 prints them and the element volumes on
// channel 33.
void nodal_volumes(const ElementDims& d, Channels& ch, int unit, const NodalVolumeArrays& a,
                   int iflag2);

// valence(numnp): the number of element node slots (1..nnel(e)) that name each node.
void node_element_count(const ElementDims& d, FView<int, 1> valence, FView<const int, 1> nnel,
                        FView<const int, 2> lnods);

// Unit vector in the x-y plane from node n1 to node n2 into dir(2); returns its second
// component.  Two nodes at one position in that plane stop the run (message on d.genout_unit).
double segment_geometry(const ElementDims& d, Channels& ch, FView<const double, 2> coord, int n1,
                        int n2, FView<double, 1> dir);

// Operations that no input reaches yet.

// The largest count of non-zero entries of lnods (all mnnel slots) that name one node.
int max_node_valence(const ElementDims& d, FView<const int, 2> lnods);

// nodelem(mxelnode, numnp): per node the elements that contain it, ending at the first 0.
// When at most one counting element contains all the given nodes, the flag of each given
// node is set to 1 (the face or edge lies on the boundary); an element counts when
// parcl(1, 50, its material) is not -1 (for three-node faces also not -2).
void boundary_face4(std::span<const int, 4> nodes, FView<const int, 2> nodelem,
                    FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel);
void boundary_face3(std::span<const int, 3> nodes, FView<const int, 2> nodelem,
                    FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel);
void boundary_edge(std::span<const int, 2> nodes, FView<const int, 2> nodelem,
                   FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel);

// The plane through three nodes (3-D) or the line through the first two (2-D):
// A x + B y + C z + D.  Returns its value at (x, y, z), then overwrites x, y, z with A, B, C
// and dd with D.  In 1-D returns 0 and changes nothing.
double plane_through_nodes(int ndim, int n1, int n2, int n3, FView<const double, 2> coord,
                           double& x, double& y, double& z, double& dd);

// Renumbers a four-node element (nodes 4, 1, 2, 3) unless sides 1-2 and 3-4 are already the
// closer pair, so that the element is thin from node 1 to node 2.
void quad_node_order(FView<const double, 2> coord, std::span<int, 4> nodes);

}  // namespace porvane
