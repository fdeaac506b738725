/*
 * Builds node-level quantities from element data: cell volumes of the nodes, counts of the element
 * slots that name each node, the direction of a segment, and small geometry and boundary tests.
 * nodal_volumes needs volgp to hold the point volumes of every element already. It zeroes vnode,
 * spreads each element's volume over its nodes, and only then fills the empty segment volumes, so
 * those read finished nodal totals. The three boundary tests share boundary_nodes, which walks the
 * element list of the first node and looks up each candidate element in the lists of the other
 * nodes.
 */
#include "elements/nodal_volumes.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "base/fatal.hpp"

namespace porvane {

void nodal_volumes(const ElementDims& d, Channels& ch, int unit, const NodalVolumeArrays& a,
                   int iflag2) {
  for (int n = 1; n <= d.numnp; ++n) a.vnode(n) = 0.0;
  for (int e = 1; e <= d.numel; ++e) {
    // removed is indexed from 0 and imatel holds material numbers from 1, hence the minus one.
    if (a.removed[static_cast<std::size_t>(a.imatel(e) - 1)] != 0) continue;
    double ve = 0.0;
    // Joints (2-D ltype 7) weight point p by the width of the node at local slot p, so at most
    // four points are used even when mnval is larger.
    if (d.ndim == 2 && a.ltype(e) == 7) {
      for (int p = 1; p <= std::min(4, d.mnval); ++p)
        ve += a.volgp(p, e) * a.nodwidth(a.lnods(p, e));
    } else {
      for (int p = 1; p <= d.mnval; ++p) ve += a.volgp(p, e);
    }
    const int nn = a.nnel(e);
    // Equal split: an element of volume 2.0 with four nodes adds 0.5 to each of them.
    for (int k = 1; k <= nn; ++k) a.vnode(a.lnods(k, e)) += ve / nn;
  }
  // Segments without a section of their own take the cell volume of their first node.
  for (int e = 1; e <= d.numel; ++e)
    if (a.ltype(e) == 8 && a.volgp(1, e) < 1.0e-14) a.volgp(1, e) = a.vnode(a.lnods(1, e));

  // iflag2 = 1 writes to the given unit; iflag2 = 3 writes to channel 33 and also prints volgp(1,
  // e), which is only the first point's volume and, for a segment, the value filled in above.
  if (iflag2 == 1 || iflag2 == 3) {
    const int out = iflag2 == 1 ? unit : 33;
    ch.write(out, "(/,/,' Volume associated to cell centered in nodes',/)", {});
    for (int n = 1; n <= d.numnp; ++n) ch.write(out, "(I5,E12.5)", {n, a.vnode(n)});
    if (iflag2 == 3) {
      ch.write(out, "(/,/,' Volume associated to elements',/)", {});
      for (int e = 1; e <= d.numel; ++e) ch.write(out, "(I5,E12.5)", {e, a.volgp(1, e)});
    }
  }
}

void node_element_count(const ElementDims& d, FView<int, 1> valence, FView<const int, 1> nnel,
                        FView<const int, 2> lnods) {
  // A node named in two slots of one element is counted twice.
  for (int n = 1; n <= d.numnp; ++n) valence(n) = 0;
  for (int e = 1; e <= d.numel; ++e)
    for (int k = 1; k <= nnel(e); ++k) valence(lnods(k, e)) += 1;
}

double segment_geometry(const ElementDims& d, Channels& ch, FView<const double, 2> coord, int n1,
                        int n2, FView<double, 1> dir) {
  const double dx = coord(1, n2) - coord(1, n1);
  const double dy = coord(2, n2) - coord(2, n1);
  const double len = std::sqrt(dx * dx + dy * dy);
  // The negated test also stops on a NaN length.
  if (!(len > 0.0))
    fatal_stop_records(ch, d.genout_unit,
                       "(' Nodes ',I8,' and ',I8,' of a segment coincide, stop')", {n1, n2});
  dir(1) = dx / len;
  dir(2) = dy / len;
  // dir(2) is dy / len, the sine of the segment's angle to the x axis.
  return dir(2);
}

int max_node_valence(const ElementDims& d, FView<const int, 2> lnods) {
  if (d.numnp <= 0) return INT_MIN;
  std::vector<int> count(d.numnp, 0);
  for (int e = 1; e <= d.numel; ++e)
    for (int k = 1; k <= d.mnnel; ++k) {
      const int n = lnods(k, e);
      // Zero slots are empty and skipped; all mnnel slots are read, not just the first nnel(e).
      if (n != 0) ++count[n - 1];
    }
  return *std::max_element(count.begin(), count.end());
}

namespace {

bool in_row(FView<const int, 2> nodelem, int node, int e) {
  // The row ends at the first 0; a full row without e also gives false.
  for (idx_t k = 1; k <= nodelem.extent(1); ++k) {
    const int el = nodelem(k, node);
    if (el == 0) return false;
    if (el == e) return true;
  }
  return false;
}

void boundary_nodes(std::span<const int> nodes, FView<const int, 2> nodelem, FView<int, 1> flags,
                    FView<const double, 3> parcl, FView<const int, 1> imatel, bool skip_minus2) {
  int counted = 0;
  const int first = nodes[0];
  for (idx_t k = 1; k <= nodelem.extent(1); ++k) {
    const int e = nodelem(k, first);
    if (e == 0) break;
    bool all = true;
    for (size_t i = 1; i < nodes.size() && all; ++i) all = in_row(nodelem, nodes[i], e);
    if (!all) continue;
    const double p = parcl(1, 50, imatel(e));
    if (p == -1.0 || (skip_minus2 && p == -2.0)) continue;
    // A second counting element means two elements share the face, so the flags stay as they are.
    if (++counted >= 2) return;  // an inner face
  }
  for (int n : nodes) flags(n) = 1;
}

}  // namespace

void boundary_face4(std::span<const int, 4> nodes, FView<const int, 2> nodelem,
                    FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel) {
  boundary_nodes(nodes, nodelem, flags, parcl, imatel, false);
}
void boundary_face3(std::span<const int, 3> nodes, FView<const int, 2> nodelem,
                    FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel) {
  boundary_nodes(nodes, nodelem, flags, parcl, imatel, true);
}
void boundary_edge(std::span<const int, 2> nodes, FView<const int, 2> nodelem,
                   FView<int, 1> flags, FView<const double, 3> parcl, FView<const int, 1> imatel) {
  boundary_nodes(nodes, nodelem, flags, parcl, imatel, false);
}

double plane_through_nodes(int ndim, int n1, int n2, int n3, FView<const double, 2> coord,
                           double& x, double& y, double& z, double& dd) {
  if (ndim < 2) return 0.0;
  const double x1 = coord(1, n1), y1 = coord(2, n1), x2 = coord(1, n2), y2 = coord(2, n2);
  // In 2-D the third point lies above node 1 at z = 1, so cc comes out as 0 and the value depends
  // only on x and y.
  double z1 = 0, z2 = 0, x3 = x1, y3 = y1, z3 = 1;
  if (ndim == 3) {
    z1 = coord(3, n1);
    z2 = coord(3, n2);
    x3 = coord(1, n3);
    y3 = coord(2, n3);
    z3 = coord(3, n3);
  }
  // aa, bb and cc are the cofactors of the cross product of the two edge vectors; they are not
  // normalised, so value is a signed multiple of the distance.
  const double aa = y1 * (z2 - z3) + y2 * (z3 - z1) + y3 * (z1 - z2);
  const double bb = z1 * (x2 - x3) + z2 * (x3 - x1) + z3 * (x1 - x2);
  const double cc = x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2);
  const double d0 = -(aa * x1 + bb * y1 + cc * z1);
  const double value = aa * x + bb * y + cc * z + d0;
  x = aa;
  y = bb;
  z = cc;
  dd = d0;
  return value;
}

void quad_node_order(FView<const double, 2> coord, std::span<int, 4> nodes) {
  auto px = [&](int k) { return coord(1, nodes[k - 1]); };
  auto py = [&](int k) { return coord(2, nodes[k - 1]); };
  // ma is the vector from the midpoint of side 1-4 to the midpoint of side 2-3, and mb the same
  // from side 1-2 to side 3-4. Nodes (0,0), (1,0), (1,0.1), (0,0.1) give |ma| = 1 and |mb| = 0.1,
  // so the nodes rotate and new nodes 1 and 2 are 0.1 apart.
  const double max_ = ((px(2) + px(3)) - (px(1) + px(4))) / 2;
  const double may = ((py(2) + py(3)) - (py(1) + py(4))) / 2;
  const double mbx = ((px(3) + px(4)) - (px(1) + px(2))) / 2;
  const double mby = ((py(3) + py(4)) - (py(1) + py(2))) / 2;
  // Equal lengths also rotate.
  if (std::hypot(max_, may) < std::hypot(mbx, mby)) return;
  const int old[4] = {nodes[0], nodes[1], nodes[2], nodes[3]};
  nodes[0] = old[3];
  nodes[1] = old[0];
  nodes[2] = old[1];
  nodes[3] = old[2];
}

}  // namespace porvane
