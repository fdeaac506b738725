// Geometry of the finite-volume triangle, the joint element and the joint wedge.
#include <cmath>

#include "base/fatal.hpp"
#include "elements/geometry_ops.hpp"

namespace porvane::geometry {

// Computes the geometry of three element kinds, each writing its volume into v(1) and its derived
// quantities into column 1 of g. finite_volume_triangle runs after the linear-triangle stage and
// adds per-edge direction data and edge weights. joint_element first permutes its four nodes and
// coordinates in place, then derives the joint axis, thickness and length. joint_wedge uses the
// base triangle's linear gradients plus the height between nodes 1 and 4. A degenerate or inverted
// shape leaves a nonpositive or zero volume for the caller to act on.
void finite_volume_triangle(const ElementDims& d, Channels& ch, const ElemCoords& c, Cols g,
                            Vols v) {
  // Edge data fill slots 7..18 (three edges of four slots each) and the weights fill 19..21, so
  // the column must hold at least 21 rows; otherwise the run stops.
  if (d.ngradn1 < 21)
    fatal_stop(ch, d.genout_unit,
               {"Internal variable not correct", "ngradn1=21 is required", "for ltype=14 in 2-D"});
  // Shoelace signed area, positive when nodes 1, 2, 3 run counterclockwise; for (0,0), (1,0),
  // (0,1) it gives 0.5.
  const double area = 0.5 * ((c.x(2) * c.y(3) - c.x(3) * c.y(2)) +
                             (c.x(3) * c.y(1) - c.x(1) * c.y(3)) +
                             (c.x(1) * c.y(2) - c.x(2) * c.y(1)));
  v(1) = area;
  // A clockwise or degenerate triangle keeps its nonpositive area in v(1) and gets no edge data.
  if (area <= 0.0) return;

  // Edges in the order (1, 2), (1, 3), (2, 3).
  constexpr int edge[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  const double xc = (c.x(1) + c.x(2) + c.x(3)) / 3.0;
  const double yc = (c.y(1) + c.y(2) + c.y(3)) / 3.0;
  double l2[3], dist[3];
  for (int m = 0; m < 3; ++m) {
    const int i = edge[m][0], j = edge[m][1];
    l2[m] = (c.x(i) - c.x(j)) * (c.x(i) - c.x(j)) + (c.y(i) - c.y(j)) * (c.y(i) - c.y(j));
    // Edge m owns slots s..s+3, that is 7..10, 11..14 and 15..18.
    const int s = 7 + 4 * m;
    // The slots hold (Pi - Pj)/|Pi - Pj|^2 and its negative; edge (0,0)-(1,0) gives l2 = 1 and
    // slots -1, 0, 1, 0.
    g(s, 1) = (c.x(i) - c.x(j)) / l2[m];
    g(s + 1, 1) = (c.y(i) - c.y(j)) / l2[m];
    g(s + 2, 1) = (c.x(j) - c.x(i)) / l2[m];
    g(s + 3, 1) = (c.y(j) - c.y(i)) / l2[m];
    // Distance from the centroid to the line through the edge.
    if (c.x(i) != c.x(j)) {
      // Distance to the line y = yi + slope(x - xi); edges with equal x take the else branch,
      // which avoids dividing by zero.
      const double slope = (c.y(j) - c.y(i)) / (c.x(j) - c.x(i));
      dist[m] = std::abs(slope * (xc - c.x(i)) - (yc - c.y(i))) / std::sqrt(1.0 + slope * slope);
    } else {
      dist[m] = std::abs(c.x(i) - xc);
    }
  }
  // Debug output: a header line, then the three distances, then the three squared lengths.
  ch.write_list(ChannelNumbers::fv_debug_unit, {"ANCHOS I LARGOS"});
  ch.write_list(ChannelNumbers::fv_debug_unit, {dist[0], dist[1], dist[2]});
  ch.write_list(ChannelNumbers::fv_debug_unit, {l2[0], l2[1], l2[2]});
  // Edge length times centroid distance; for the triangle (0,0), (1,0), (0,1), edge (1,2) has
  // length 1 and distance 1/3, giving 1/3. finite_volume_products multiplies this by the edge
  // slots.
  for (int m = 0; m < 3; ++m) g(19 + m, 1) = std::sqrt(l2[m]) * dist[m];
  if (d.iaxisym > 0) fatal_stop(ch, d.genout_unit, {"Axisymmetry not available in Finite Volumes"});
}

void joint_element(const ElementDims& d, FView<int, 1> lnods_e, ElemCoords& c,
                   FView<const int, 2> itycl, FView<const double, 3> parcl, Cols g, Vols v) {
  // Put the node list into its fixed orientation: ends 1-2 and 3-4 on the short sides.
  const double dx = c.x(2) - c.x(1), dy = c.y(2) - c.y(1);
  // Stays null when no rotation is needed; otherwise new node k is old node order[k], so rot_a
  // makes (1,2,3,4) become old (2,3,4,1).
  const int* order = nullptr;
  static constexpr int rot_a[4] = {2, 3, 4, 1};
  static constexpr int rot_b[4] = {4, 1, 2, 3};
  static constexpr int swap_c[4] = {4, 2, 1, 3};
  // The quadrant of the 1→2 direction picks the test, and a strict comparison of two side extents
  // picks the permutation. Ties leave the order unchanged.
  if (dy > 0 && dx <= 0) {
    if (dy > c.x(1) - c.x(4)) order = rot_a;
  } else if (dy <= 0 && dx < 0) {
    if (c.x(4) - c.x(3) > c.y(1) - c.y(4)) order = rot_b;
  } else if (dy < 0 && dx >= 0) {
    if (c.y(4) - c.y(3) > c.x(3) - c.x(2)) order = rot_b;
    else if (c.y(4) - c.y(3) < c.x(3) - c.x(2)) order = swap_c;
  } else if (dy >= 0 && dx > 0) {
    if (c.y(3) - c.y(2) > dx) order = swap_c;
    else if (c.y(3) - c.y(2) < dx) order = rot_a;
  }
  if (order) {
    // Coordinates and node numbers are copied first so the permutation reads values that have not
    // yet moved.
    const ElemCoords old = c;
    int nodes[4];
    for (int k = 0; k < 4; ++k) nodes[k] = lnods_e(k + 1);
    for (int k = 0; k < 4; ++k) {
      lnods_e(k + 1) = nodes[order[k] - 1];
      c.p[k] = old.p[order[k] - 1];
    }
  }

  // Midpoints of end 1-2 and end 3-4; the joint axis runs between them and has length t.
  const double m12x = (c.x(1) + c.x(2)) / 2, m12y = (c.y(1) + c.y(2)) / 2;
  const double m34x = (c.x(3) + c.x(4)) / 2, m34y = (c.y(3) + c.y(4)) / 2;
  const double t = std::hypot(m12x - m34x, m12y - m34y);
  // The negated test also treats a NaN length as no axis.
  if (!(t > 0.0)) {
    // Both ends at one point: no axis; the volume check refuses the element.
    v(1) = 0.0;
    return;
  }
  // Unit axis pointing from the 3-4 midpoint to the 1-2 midpoint.
  const double nx = (m12x - m34x) / t, ny = (m12y - m34y) / t;
  // Mean of the side vectors 1→2 and 4→3.
  const double sx = ((c.x(2) - c.x(1)) + (c.x(3) - c.x(4))) / 2;
  const double sy = ((c.y(2) - c.y(1)) + (c.y(3) - c.y(4))) / 2;
  // atan folds opposite axis directions onto one angle in (-pi/2, pi/2); a vertical axis uses
  // asin(ny) = ±pi/2.
  g(1, 1) = nx != 0.0 ? std::atan(ny / nx) : std::asin(ny);
  g(2, 1) = ny / 2;
  g(3, 1) = ny;
  g(4, 1) = nx;
  // Signed cross product of the axis and the mean side; axis (0,1) with side (1,0) gives -1.
  double w = nx * sy - ny * sx;
  // A joint elasticity law (variant 16) in the material list gives the thickness: that of the
  // last such material.
  for (int m = 1; m <= d.nummat; ++m)
    if (itycl(1, m) == 16) w = parcl(5, 1, m);
  g(5, 1) = w;
  // Component of the mean side along the axis.
  g(6, 1) = sx * nx + sy * ny;
  // Axisymmetric: scaled by 2·pi times the mean radial coordinate of the four nodes.
  if (d.iaxisym > 0) {
    double rbar = 0.0;
    for (int k = 1; k <= 4; ++k) rbar += c.r(k, d.iaxisym);
    rbar /= 4;
    v(1) = w * t * two_pi * rbar;
    g(7, 1) = t * two_pi * rbar;
  } else {
    // Slot 7 holds the length; joint_products reads it as q.
    v(1) = w * t;
    g(7, 1) = t;
  }
}

double joint_wedge(const ElementDims&, const ElemCoords& c, Cols g, Vols v) {
  const double two_a = (c.x(2) * c.y(3) - c.y(2) * c.x(3)) + (c.x(3) * c.y(1) - c.y(3) * c.x(1)) +
                       (c.x(1) * c.y(2) - c.x(2) * c.y(1));
  const double area = two_a / 2;
  // Only nodes 1 and 4 set the height, and a negative h makes the volume negative.
  const double h = c.z(4) - c.z(1);
  v(1) = area * h;
  // At zero area v(1) is still written as 0, but no slot of g is touched.
  if (area != 0.0) {
    // Same formulas as linear_triangle; dividing by the signed two_a carries its sign into the
    // gradients.
    g(1, 1) = (c.y(2) - c.y(3)) / two_a;
    g(2, 1) = (c.x(3) - c.x(2)) / two_a;
    g(3, 1) = (c.y(3) - c.y(1)) / two_a;
    g(4, 1) = (c.x(1) - c.x(3)) / two_a;
    g(5, 1) = (c.y(1) - c.y(2)) / two_a;
    g(6, 1) = (c.x(2) - c.x(1)) / two_a;
    // Slots 7 and 8 are read by wedge_products as the area and the height.
    g(7, 1) = area;
    g(8, 1) = h;
  }
  return h;
}

}  // namespace porvane::geometry
