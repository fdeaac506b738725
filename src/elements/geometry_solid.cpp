// Geometry of the solid element types.
#include <cmath>

#include "elements/geometry_ops.hpp"

namespace porvane::geometry {

namespace {

// Computes the geometry of solid elements and of lines and triangles in 3-D space. Prisms,
// hexahedra and ten-node tetrahedra pass natural derivatives to solid_point, which builds the 3x3
// Jacobian, inverts it by cofactors and writes gradients into slots 1..3n of a point's column.
// Shape values follow those slots and the volumes go into v(j). Four-node tetrahedra, triangles
// and lines use closed forms built from Vec3 differences, cross products and dot products. Bool
// results tell whether every determinant was positive; the other functions leave a nonpositive
// volume in v(1). gauss_z is 1/√3.
constexpr double gauss_z = 0.577350269189626;

struct Vec3 {
  double x, y, z;
};
// Vector from node j to node i.
Vec3 sub(const ElemCoords& c, int i, int j) {
  return {c.x(i) - c.x(j), c.y(i) - c.y(j), c.z(i) - c.z(j)};
}
Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Six times the volume of the tetrahedron of nodes 1-4 (positive for a right-handed
// (P2 - P1, P3 - P1, P4 - P1)).
double six_volume(const ElemCoords& c) {
  // Scalar triple product; the unit corner tetrahedron gives 1, a volume of 1/6.
  return dot(sub(c, 2, 1), cross(sub(c, 3, 1), sub(c, 4, 1)));
}

// Gradients of n shape functions at one point of a solid isoparametric map from their
// natural derivatives dn[k][i] (node k, natural coordinate i); slots 1..3n of column col.
// Returns det J; the gradients are written only when det J > 0.
double solid_point(const ElemCoords& c, int n, const double (*dn)[3], Cols g, idx_t col) {
  // Rows index the natural coordinate and columns x, y, z.
  double jac[3][3] = {};  // jac[i][k] = d x_k / d xi_i
  for (int m = 1; m <= n; ++m)
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) jac[i][k] += dn[m - 1][i] * c.p[m - 1][k];
  const double det = jac[0][0] * (jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1]) -
                     jac[0][1] * (jac[1][0] * jac[2][2] - jac[1][2] * jac[2][0]) +
                     jac[0][2] * (jac[1][0] * jac[2][1] - jac[1][1] * jac[2][0]);
  if (det > 0.0) {
    double inv[3][3];
    // inv is jac's inverse (adjugate over det), so grad N = inv · dN/dxi.
    inv[0][0] = (jac[1][1] * jac[2][2] - jac[1][2] * jac[2][1]) / det;
    inv[0][1] = (jac[0][2] * jac[2][1] - jac[0][1] * jac[2][2]) / det;
    inv[0][2] = (jac[0][1] * jac[1][2] - jac[0][2] * jac[1][1]) / det;
    inv[1][0] = (jac[1][2] * jac[2][0] - jac[1][0] * jac[2][2]) / det;
    inv[1][1] = (jac[0][0] * jac[2][2] - jac[0][2] * jac[2][0]) / det;
    inv[1][2] = (jac[0][2] * jac[1][0] - jac[0][0] * jac[1][2]) / det;
    inv[2][0] = (jac[1][0] * jac[2][1] - jac[1][1] * jac[2][0]) / det;
    inv[2][1] = (jac[0][1] * jac[2][0] - jac[0][0] * jac[2][1]) / det;
    inv[2][2] = (jac[0][0] * jac[1][1] - jac[0][1] * jac[1][0]) / det;
    for (int m = 1; m <= n; ++m)
      for (int k = 0; k < 3; ++k)
        g(3 * (m - 1) + k + 1, col) =
            inv[k][0] * dn[m - 1][0] + inv[k][1] * dn[m - 1][1] + inv[k][2] * dn[m - 1][2];
  }
  return det;
}

// Trilinear functions of the hexahedron at (xi, eta, zeta).
constexpr double hex_xi[8] = {-1, 1, 1, -1, -1, 1, 1, -1};
constexpr double hex_eta[8] = {-1, -1, 1, 1, -1, -1, 1, 1};
constexpr double hex_zeta[8] = {-1, -1, -1, -1, 1, 1, 1, 1};
// Derivatives and values of N_k = (1 + xi_k·xi)(1 + eta_k·eta)(1 + zeta_k·zeta)/8.
void trilinear(double xi, double eta, double zeta, double (*dn)[3], double* nval) {
  for (int k = 0; k < 8; ++k) {
    const double fx = 1 + hex_xi[k] * xi, fy = 1 + hex_eta[k] * eta, fz = 1 + hex_zeta[k] * zeta;
    dn[k][0] = hex_xi[k] * fy * fz / 8;
    dn[k][1] = hex_eta[k] * fx * fz / 8;
    dn[k][2] = hex_zeta[k] * fx * fy / 8;
    nval[k] = fx * fy * fz / 8;
  }
}

}  // namespace

void tetrahedron(const ElementDims&, const ElemCoords& c, Cols g, Vols v) {
  const double v6 = six_volume(c);
  // The signed volume is stored even when it is not positive.
  v(1) = v6 / 6.0;
  if (v6 <= 0.0) return;
  const Vec3 e2 = sub(c, 2, 1), e3 = sub(c, 3, 1), e4 = sub(c, 4, 1);
  // grad L_k = (cross product of the two other edges)/6V; L1 takes minus their sum because the L's
  // sum to 1. For the unit tetrahedron, g2 = (1,0,0).
  const Vec3 g2 = cross(e3, e4), g3 = cross(e4, e2), g4 = cross(e2, e3);
  const Vec3 gr[4] = {{-(g2.x + g3.x + g4.x), -(g2.y + g3.y + g4.y), -(g2.z + g3.z + g4.z)},
                      g2, g3, g4};
  for (int k = 0; k < 4; ++k) {
    g(3 * k + 1, 1) = gr[k].x / v6;
    g(3 * k + 2, 1) = gr[k].y / v6;
    g(3 * k + 3, 1) = gr[k].z / v6;
  }
}

void triangle_in_space(const ElementDims&, const ElemCoords& c, double thickness, Cols g,
                       Vols v) {
  // Normal whose length is twice the area.
  const Vec3 nn = cross(sub(c, 2, 1), sub(c, 3, 1));
  const double two_a = std::sqrt(dot(nn, nn));
  const double area = 0.5 * two_a;
  const double vol = effective_section(thickness) * area;
  v(1) = vol;
  // two_a is never negative, so only a zero area, a negative thickness or NaN stops here.
  if (!(vol > 0.0)) return;
  const Vec3 n = {nn.x / two_a, nn.y / two_a, nn.z / two_a};
  // grad L_k = n × (opposite edge)/2A; for (0,0,0), (1,0,0), (0,1,0), node 1 gets (-1,-1,0).
  const Vec3 gr[3] = {cross(n, sub(c, 3, 2)), cross(n, sub(c, 1, 3)), cross(n, sub(c, 2, 1))};
  for (int k = 0; k < 3; ++k) {
    g(3 * k + 1, 1) = gr[k].x / two_a;
    g(3 * k + 2, 1) = gr[k].y / two_a;
    g(3 * k + 3, 1) = gr[k].z / two_a;
  }
}

void line_element_3d(const ElementDims&, const ElemCoords& c, double section, Cols g, Vols v) {
  const Vec3 dd = sub(c, 1, 2);
  const double l2 = dot(dd, dd);
  const double vol = std::sqrt(l2) * effective_section(section);
  v(1) = vol;
  if (vol > 0.0) {
    g(1, 1) = dd.x / l2;
    g(2, 1) = dd.y / l2;
    g(3, 1) = dd.z / l2;
    g(4, 1) = -dd.x / l2;
    g(5, 1) = -dd.y / l2;
    g(6, 1) = -dd.z / l2;
  }
}

bool prism(const ElementDims&, const ElemCoords& c, int ltype, Cols g, Vols v) {
  constexpr double third = 0.333333333333333;
  // ltype 2 uses two centroid points at zeta = ±1/√3. ltype 25 uses three-point Gauss in zeta with
  // weights 5/9, 8/9, 5/9. ltype 26 uses the three edge midpoints on two levels with weight 1/3
  // each. The weights sum to 2 in every case.
  constexpr double g3 = 0.774596669241483;
  double pl[6][3], pz[6], w[6];
  int npts = 0;
  if (ltype == 2) {
    npts = 2;
    for (int j = 0; j < 2; ++j) {
      pl[j][0] = pl[j][1] = pl[j][2] = third;
      w[j] = 1.0;
    }
    pz[0] = -gauss_z;
    pz[1] = gauss_z;
  } else if (ltype == 25) {
    npts = 3;
    for (int j = 0; j < 3; ++j) pl[j][0] = pl[j][1] = pl[j][2] = third;
    pz[0] = -g3; pz[1] = 0.0; pz[2] = g3;
    w[0] = 0.5555555555555555; w[1] = 0.8888888888888888; w[2] = 0.5555555555555555;
  } else {  // 26
    npts = 6;
    const double tri[3][3] = {{0.5, 0.5, 0.0}, {0.0, 0.5, 0.5}, {0.5, 0.0, 0.5}};
    for (int j = 0; j < 6; ++j) {
      for (int k = 0; k < 3; ++k) pl[j][k] = tri[j % 3][k];
      pz[j] = j < 3 ? -gauss_z : gauss_z;
      w[j] = 1.0 / 3.0;
    }
  }
  bool ok = true;
  double dn[6][3], nval[6];
  for (int j = 1; j <= npts; ++j) {
    const double* l = pl[j - 1];
    // Linear zeta factors for the bottom face (nodes 1-3) and the top face (nodes 4-6).
    const double zm = (1 - pz[j - 1]) / 2, zp = (1 + pz[j - 1]) / 2;
    // Natural coordinates (L1, L2, zeta), L3 = 1 - L1 - L2.
    const double dl1[3] = {1, 0, -1}, dl2[3] = {0, 1, -1};
    for (int k = 0; k < 3; ++k) {
      dn[k][0] = dl1[k] * zm;
      dn[k][1] = dl2[k] * zm;
      dn[k][2] = -l[k] / 2;
      dn[k + 3][0] = dl1[k] * zp;
      dn[k + 3][1] = dl2[k] * zp;
      dn[k + 3][2] = l[k] / 2;
      nval[k] = l[k] * zm;
      nval[k + 3] = l[k] * zp;
    }
    const double det = solid_point(c, 6, dn, g, j);
    if (det <= 0.0) ok = false;
    for (int k = 1; k <= 6; ++k) g(18 + k, j) = nval[k - 1];
    // 0.5 is the area of the reference triangle. A unit right triangle extruded to height 2 has
    // det = 1, which sums to volume 1.
    v(j) = det * 0.5 * w[j - 1];
  }
  return ok;
}

bool hexahedron(const ElementDims&, const ElemCoords& c, Cols g, Vols v) {
  const double a = gauss_z;
  bool ok = true;
  double dn[8][3], nval[8];
  for (int j = 1; j <= 8; ++j) {
    // Each point takes its node's sign pattern scaled by 1/√3, so point j lies nearest node j.
    trilinear(a * hex_xi[j - 1], a * hex_eta[j - 1], a * hex_zeta[j - 1], dn, nval);
    const double det = solid_point(c, 8, dn, g, j);
    if (det <= 0.0) ok = false;
    // Shape values go in slots 25..32.
    for (int k = 1; k <= 8; ++k) g(24 + k, j) = nval[k - 1];
    v(j) = det;
  }
  // Column 9 holds the gradients at the centre, with no volume or shape values.
  trilinear(0, 0, 0, dn, nval);
  if (solid_point(c, 8, dn, g, 9) <= 0.0) ok = false;
  return ok;
}

bool hexahedron_one_point(const ElementDims&, const ElemCoords& c, Cols g, Vols v) {
  double dn[8][3], nval[8];
  trilinear(0, 0, 0, dn, nval);
  const double det = solid_point(c, 8, dn, g, 1);
  // 8 is the volume of the reference cube.
  v(1) = 8.0 * det;
  return det > 0.0;
}

bool tetrahedron10(const ElementDims& d, const ElemCoords& c, Cols g, Vols v) {
  for (int j = 1; j <= d.mnval; ++j) v(j) = 0.0;
  // The volume comes from the corner tetrahedron alone; each point gets a quarter.
  const double vc = six_volume(c) / 6.0;
  // Mid-side nodes 5..10 on the edges (1,2), (2,3), (1,3), (1,4), (2,4), (3,4).
  constexpr int edge[6][2] = {{1, 2}, {2, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}};
  // Four-point rule; 0.5854102 + 3·0.1381966 = 1.
  constexpr double hi = 0.5854102, lo = 0.1381966;
  bool ok = true;
  for (int j = 1; j <= 4; ++j) {
    // l[0] stays unused so that l[i] is L_i.
    double l[5] = {0, lo, lo, lo, lo};
    l[j] = hi;
    // dl[m][i]: derivative of N_m with respect to L_i (i = 1..4) as independent variables.
    double dl[10][5] = {};
    double nval[10];
    for (int k = 1; k <= 4; ++k) {
      dl[k - 1][k] = 4 * l[k] - 1;
      nval[k - 1] = l[k] * (2 * l[k] - 1);
    }
    for (int m = 0; m < 6; ++m) {
      const int i = edge[m][0], k = edge[m][1];
      dl[4 + m][i] = 4 * l[k];
      dl[4 + m][k] = 4 * l[i];
      nval[4 + m] = 4 * l[i] * l[k];
    }
    // Natural coordinates (L2, L3, L4), L1 dependent.
    double dn[10][3];
    for (int m = 0; m < 10; ++m)
      for (int i = 0; i < 3; ++i) dn[m][i] = dl[m][i + 2] - dl[m][1];
    const double det = solid_point(c, 10, dn, g, j);
    if (det <= 0.0) ok = false;
    // Shape values go in slots 31..40.
    for (int k = 1; k <= 10; ++k) g(30 + k, j) = nval[k - 1];
    v(j) = vc / 4.0;
  }
  return ok;
}

}  // namespace porvane::geometry
