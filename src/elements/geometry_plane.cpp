// Geometry of the plane element types (and of the 1-D bar).
#include <cmath>

#include "elements/geometry_ops.hpp"

namespace porvane::geometry {

namespace {

// Computes plane and 1-D element geometry. For each integration point j it writes Cartesian
// shape-function gradients into column j of g, then the shape values, the radial coordinate in row
// ngradn1 when axisymmetric, and the weighted volume in v(j). Isoparametric types build natural
// derivatives with bilinear or quadratic_triangle and pass them to plane_point, which forms and
// inverts the 2x2 Jacobian; linear types use closed forms. Axisymmetric volumes are multiplied by
// 2·pi·r at each point. a_gauss is the two-point Gauss abscissa 1/√3.
constexpr double a_gauss = 0.577350269189626;

// Gradients of n shape functions at one point of a plane isoparametric map from their
// natural derivatives; slots 1..2n of column col.  Returns det J; the gradients are written
// only when det J > 0.
double plane_point(const ElemCoords& c, int n, const double* dxi, const double* deta,
                   Cols g, idx_t col) {
  // Jacobian entries dx/dxi, dy/dxi, dx/deta and dy/deta, summed over the nodes.
  double xxi = 0, yxi = 0, xeta = 0, yeta = 0;
  for (int k = 1; k <= n; ++k) {
    xxi += c.x(k) * dxi[k - 1];
    yxi += c.y(k) * dxi[k - 1];
    xeta += c.x(k) * deta[k - 1];
    yeta += c.y(k) * deta[k - 1];
  }
  const double det = xxi * yeta - yxi * xeta;
  if (det > 0.0) {
    for (int k = 1; k <= n; ++k) {
      // Inverse Jacobian applied: slot 2k-1 is dN_k/dx and slot 2k is dN_k/dy. When det <= 0 the
      // column keeps its previous contents.
      g(2 * k - 1, col) = (dxi[k - 1] * yeta - deta[k - 1] * yxi) / det;
      g(2 * k, col) = (deta[k - 1] * xxi - dxi[k - 1] * xeta) / det;
    }
  }
  return det;
}

// Natural derivatives and values of the bilinear functions at (xi, eta) for nodes placed at
// the natural positions (xk, ek).
void bilinear(const double* xk, const double* ek, double xi, double eta, double* dxi,
              double* deta, double* nval) {
  for (int k = 0; k < 4; ++k) {
    // Derivatives and values of N_k = (1 + xk·xi)(1 + ek·eta)/4.
    dxi[k] = xk[k] * (1.0 + ek[k] * eta) * 0.25;
    deta[k] = ek[k] * (1.0 + xk[k] * xi) * 0.25;
    nval[k] = (1.0 + xk[k] * xi) * (1.0 + ek[k] * eta) * 0.25;
  }
}

constexpr double quad_xi[4] = {-1, 1, 1, -1};
constexpr double quad_eta[4] = {-1, -1, 1, 1};
// ltype 7: nodes 3 and 4 beside nodes 1 and 2.
constexpr double local_xi[4] = {-1, 1, -1, 1};
// With local_xi, node 3 sits at (-1,1) and node 4 at (1,1), so nodes 3 and 4 lie across from nodes
// 1 and 2.
constexpr double local_eta[4] = {-1, -1, 1, 1};

}  // namespace

void bar(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  const double len = c.x(2) - c.x(1);
  // The bar must run toward +x; otherwise the nonpositive length is stored as the volume and no
  // gradients are written.
  if (len <= 0.0) {
    v(1) = len;
    return;
  }
  // Linear gradients ±1/len; x1 = 2 and x2 = 5 give -1/3 and 1/3.
  g(1, 1) = -1.0 / len;
  g(2, 1) = 1.0 / len;
  if (d.iaxisym > 0) {
    // The midpoint radius is stored in the last row, and the volume is 2·pi·r·L.
    const double r = (c.x(1) + c.x(2)) * 0.5;
    g(d.ngradn1, 1) = r;
    v(1) = two_pi * r * len;
  } else {
    v(1) = len;
  }
}

void linear_triangle(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  const double two_a = (c.x(2) * c.y(3) - c.x(3) * c.y(2)) + (c.x(3) * c.y(1) - c.x(1) * c.y(3)) +
                       (c.x(1) * c.y(2) - c.x(2) * c.y(1));
  const double area = 0.5 * two_a;
  if (area <= 0.0) {
    v(1) = area;
    return;
  }
  // Constant gradients of the area coordinates; (0,0), (1,0), (0,1) gives two_a = 1 and slots -1,
  // -1, 1, 0, 0, 1.
  g(1, 1) = (c.y(2) - c.y(3)) / two_a;
  g(2, 1) = (c.x(3) - c.x(2)) / two_a;
  g(3, 1) = (c.y(3) - c.y(1)) / two_a;
  g(4, 1) = (c.x(1) - c.x(3)) / two_a;
  g(5, 1) = (c.y(1) - c.y(2)) / two_a;
  g(6, 1) = (c.x(2) - c.x(1)) / two_a;
  if (d.iaxisym > 0) {
    // Radius at the centroid.
    const double r = (c.r(1, d.iaxisym) + c.r(2, d.iaxisym) + c.r(3, d.iaxisym)) / 3.0;
    g(d.ngradn1, 1) = r;
    v(1) = two_pi * area * r;
  } else {
    v(1) = area;
  }
}

void line_element_2d(const ElementDims& d, const ElemCoords& c, double section, Cols g, Vols v) {
  const double dx = c.x(1) - c.x(2);
  const double dy = c.y(1) - c.y(2);
  // Gradients divide by the squared length, giving ±(P1 - P2)/|P1 - P2|^2.
  const double l2 = dx * dx + dy * dy;
  const double len = std::sqrt(l2);
  // effective_section turns a zero section into 0.001, so a zero length or a negative section
  // gives a nonpositive volume.
  double vol = len * effective_section(section);
  // The radius row is written only for a positive volume.
  if (d.iaxisym > 0 && vol > 0.0) {
    const double r = (c.r(1, d.iaxisym) + c.r(2, d.iaxisym)) * 0.5;
    g(d.ngradn1, 1) = r;
    vol *= two_pi * r;
  }
  v(1) = vol;
  if (vol > 0.0) {
    g(1, 1) = dx / l2;
    g(2, 1) = dy / l2;
    g(3, 1) = -dx / l2;
    g(4, 1) = -dy / l2;
  }
}

bool quad_gauss(const ElementDims& d, const ElemCoords& c, int ltype, double h1, double h2,
                Cols g, Vols v) {
  const double a = a_gauss;
  double pxi[4], peta[4], w[4];
  int npts = 4;
  // ltype 4 uses two points on xi = 0 and ltype 6 two points on eta = 0, each with weight 2. All
  // other types use four 2x2 points with weight 1, so the weights sum to 4 in every case.
  switch (ltype) {
    case 4:
      npts = 2;
      pxi[0] = 0; peta[0] = -a; pxi[1] = 0; peta[1] = a;
      w[0] = w[1] = 2.0;
      break;
    case 6:
      npts = 2;
      pxi[0] = -a; peta[0] = 0; pxi[1] = a; peta[1] = 0;
      w[0] = w[1] = 2.0;
      break;
    case 7: {
      const double xs[4] = {-a, a, -a, a}, es[4] = {-a, -a, a, a};
      for (int j = 0; j < 4; ++j) { pxi[j] = xs[j]; peta[j] = es[j]; w[j] = 1.0; }
      break;
    }
    default: {  // 2, 5, 9
      const double xs[4] = {-a, a, a, -a}, es[4] = {-a, -a, a, a};
      for (int j = 0; j < 4; ++j) { pxi[j] = xs[j]; peta[j] = es[j]; w[j] = 1.0; }
      break;
    }
  }
  const double* nxi = ltype == 7 ? local_xi : quad_xi;
  const double* neta = ltype == 7 ? local_eta : quad_eta;

  // ltype 7: the gradients are taken in the element's own frame, the x axis from node 1 to
  // node 2, with the node widths across it.
  ElemCoords frame = c;
  double len = 0.0;
  // The local frame keeps only the length and the widths. For len = 2 and h1 = h2 = 1 the Jacobian
  // is diag(1, 0.5), so det = 0.5 at each point.
  if (ltype == 7) {
    len = std::hypot(c.x(2) - c.x(1), c.y(2) - c.y(1));
    frame.p[0] = {-len / 2, -h1 / 2, 0};
    frame.p[1] = {len / 2, -h2 / 2, 0};
    frame.p[2] = {-len / 2, h1 / 2, 0};
    frame.p[3] = {len / 2, h2 / 2, 0};
  }

  bool ok = true;
  double dxi[4], deta[4], nval[4];
  for (int j = 1; j <= npts; ++j) {
    bilinear(nxi, neta, pxi[j - 1], peta[j - 1], dxi, deta, nval);
    const double det = plane_point(frame, 4, dxi, deta, g, j);
    if (det <= 0.0) ok = false;
    // Shape values go in slots 9..12.
    for (int k = 1; k <= 4; ++k) g(8 + k, j) = nval[k - 1];
    // For ltype 7 each point gets len/4, so the four points sum to the length. Other types use
    // w·det, which sums to the area for a parallelogram.
    v(j) = ltype == 7 ? len / 4.0 : w[j - 1] * det;
    if (d.iaxisym > 0) {
      double r = 0.0;
      // The radius uses the real coordinates c, not the local frame.
      for (int k = 1; k <= 4; ++k) r += nval[k - 1] * c.r(k, d.iaxisym);
      g(d.ngradn1, j) = r;
      v(j) *= two_pi * r;
    }
  }
  // ltype 5 adds a fifth column at the centre with gradients only; no volume is written for it.
  if (ltype == 5) {
    // Element centre: gradients with the Jacobian at the centre, after the point columns.
    bilinear(nxi, neta, 0.0, 0.0, dxi, deta, nval);
    const double det = plane_point(frame, 4, dxi, deta, g, 5);
    if (det <= 0.0) ok = false;
    if (d.iaxisym > 0) {
      double r = 0.0;
      for (int k = 1; k <= 4; ++k) r += c.r(k, d.iaxisym);
      // The mean of the nodal radii equals the bilinear interpolation at (0,0).
      g(d.ngradn1, 5) = r * 0.25;
    }
  }
  return ok;
}

bool quad_averaged(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  // Gradients at the four nodes, averaged into the one column.
  bool ok = true;
  double sum[8] = {};
  double vol = 0.0;
  double dxi[4], deta[4], nval[4];
  double tmp_store[8];
  for (int m = 0; m < 4; ++m) {
    // Evaluated at each corner's natural position; plane_point writes into the 8-slot scratch
    // column tmp.
    bilinear(quad_xi, quad_eta, quad_xi[m], quad_eta[m], dxi, deta, nval);
    FView<double, 2> tmp(tmp_store, 8, 1);
    const double det = plane_point(c, 4, dxi, deta, tmp, 1);
    // A point with det <= 0 is left out of the gradient sum, but its det still enters vol and the
    // sum is still divided by 4.
    if (det <= 0.0) {
      ok = false;
    } else {
      for (int s = 0; s < 8; ++s) sum[s] += tmp_store[s];
    }
    // The corner determinants sum to the area; a unit square gives 0.25 at each corner, for a
    // total of 1.
    vol += det;
  }
  for (int s = 1; s <= 8; ++s) g(s, 1) = sum[s - 1] * 0.25;
  v(1) = vol;
  if (d.iaxisym > 0) {
    double r = 0.0;
    for (int k = 1; k <= 4; ++k) r += c.r(k, d.iaxisym);
    r *= 0.25;
    g(d.ngradn1, 1) = r;
    v(1) *= two_pi * r;
  }
  return ok;
}

namespace {
// Quadratic triangle at area coordinates (l1, l2, l3): natural derivatives with xi = L1,
// eta = L2 (L3 dependent) and values.
void quadratic_triangle(double l1, double l2, double l3, double* dxi, double* deta,
                        double* nval) {
  // Derivatives with L3 = 1 - L1 - L2. Nodes 1-3 are corners; nodes 4, 5 and 6 are the mid-sides
  // of 1-2, 2-3 and 3-1.
  dxi[0] = 4 * l1 - 1;        deta[0] = 0;
  dxi[1] = 0;                 deta[1] = 4 * l2 - 1;
  dxi[2] = -(4 * l3 - 1);     deta[2] = -(4 * l3 - 1);
  dxi[3] = 4 * l2;            deta[3] = 4 * l1;
  dxi[4] = -4 * l2;           deta[4] = 4 * (l3 - l2);
  dxi[5] = 4 * (l3 - l1);     deta[5] = -4 * l1;
  nval[0] = l1 * (2 * l1 - 1);
  nval[1] = l2 * (2 * l2 - 1);
  nval[2] = l3 * (2 * l3 - 1);
  nval[3] = 4 * l1 * l2;
  nval[4] = 4 * l2 * l3;
  nval[5] = 4 * l3 * l1;
}
}  // namespace

bool six_node_triangle(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  // All mnval entries are cleared first because only three are written below.
  for (int j = 1; j <= d.mnval; ++j) v(j) = 0.0;
  // Point coordinates exactly as the element has always used them.
  constexpr double hi = 0.6666666666, lo = 0.1666666666;
  // Each point puts 2/3 on one corner; the weight det/6 per point sums to det/2, so the unit right
  // triangle (det 1) totals 0.5.
  const double pts[3][3] = {{hi, lo, lo}, {lo, hi, lo}, {lo, lo, hi}};
  bool ok = true;
  double dxi[6], deta[6], nval[6];
  for (int j = 1; j <= 3; ++j) {
    quadratic_triangle(pts[j - 1][0], pts[j - 1][1], pts[j - 1][2], dxi, deta, nval);
    const double det = plane_point(c, 6, dxi, deta, g, j);
    if (det <= 0.0) ok = false;
    // Shape values go in slots 13..18.
    for (int k = 1; k <= 6; ++k) g(12 + k, j) = nval[k - 1];
    v(j) = det / 6.0;
    if (d.iaxisym > 0) {
      double r = 0.0;
      for (int k = 1; k <= 6; ++k) r += nval[k - 1] * c.r(k, d.iaxisym);
      g(d.ngradn1, j) = r;
      v(j) *= two_pi * r;
    }
  }
  return ok;
}

bool six_node_triangle_one_point(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  const double t = 1.0 / 3.0;
  double dxi[6], deta[6], nval[6];
  quadratic_triangle(t, t, t, dxi, deta, nval);
  const double det = plane_point(c, 6, dxi, deta, g, 1);
  // At the centroid the corner values are -1/9 and the mid-side values 4/9.
  for (int k = 1; k <= 3; ++k) g(12 + k, 1) = -1.0 / 9.0;
  for (int k = 4; k <= 6; ++k) g(12 + k, 1) = 4.0 / 9.0;
  // The weight 1/2 is the area of the reference triangle.
  v(1) = det / 2.0;
  if (d.iaxisym > 0) {
    double r = 0.0;
    for (int k = 1; k <= 3; ++k) r += -1.0 / 9.0 * c.r(k, d.iaxisym);
    for (int k = 4; k <= 6; ++k) r += 4.0 / 9.0 * c.r(k, d.iaxisym);
    g(d.ngradn1, 1) = r;
    v(1) *= two_pi * r;
  }
  return det > 0.0;
}

}  // namespace porvane::geometry
