// Element geometry: measures, gradients, axisymmetric volumes, refused elements and the data
// of line, finite-volume and joint elements.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mesh_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {

using Nodes = std::vector<std::vector<double>>;

struct GeoCase {
  const char* name;
  int ndim, ltype;
  Nodes nodes;
  std::vector<int> conn;  // empty: 1..nodes
  double measure;         // exact length, area or volume (times section where one applies)
  // Line elements multiply their length or area by this. For example, segment_2d has length 5
  // times section 2, giving 10.
  double section = 1.0;
  bool linear_exact = true;  // the gradients reproduce a linear field
  // The tolerance is relative; the test scales it by the measure.
  double tol = 1e-12;
};

// This is the signed polygon area, positive for counter-clockwise order. For tri the terms -0.42,
// 4.09 and -0.05 give 3.62/2 = 1.81.
double shoelace(const Nodes& p, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) {
    const auto& a = p[k];
    const auto& b = p[(k + 1) % n];
    s += a[0] * b[1] - b[0] * a[1];
  }
  return s / 2;
}
// Centroid of a simple polygon.
std::array<double, 2> centroid(const Nodes& p, int n) {
  // Both sums and the area carry the same orientation sign, so the centroid comes out right for
  // either winding.
  double cx = 0, cy = 0;
  for (int k = 0; k < n; ++k) {
    const auto& a = p[k];
    const auto& b = p[(k + 1) % n];
    const double cr = a[0] * b[1] - b[0] * a[1];
    cx += (a[0] + b[0]) * cr;
    cy += (a[1] + b[1]) * cr;
  }
  // The centroid divides by six times the signed area; a degenerate polygon with zero area would
  // divide by zero.
  const double a6 = 6 * shoelace(p, n);
  return {cx / a6, cy / a6};
}
// Midpoints keep the quadratic elements straight-sided, so their measures equal those of the
// corner elements.
std::vector<double> mid(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> m(a.size());
  for (size_t i = 0; i < a.size(); ++i) m[i] = (a[i] + b[i]) / 2;
  return m;
}
// This is the determinant of the three edge vectors from node 1, divided by 6. It is positive for
// a right-handed node order; for tet it is 1.66/6.
double tet_volume(const Nodes& p) {
  double e[3][3];
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 3; ++x) e[k][x] = p[k + 1][x] - p[0][x];
  return (e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
          e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
          e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0])) / 6;
}

const Nodes tri = {{0.1, 0.2}, {2.3, 0.4}, {0.7, 1.9}};
const Nodes quad = {{0, 0}, {2, 0.2}, {2.4, 1.8}, {-0.2, 1.5}};
// Corners come first, then the midpoints of edges 1-2, 2-3 and 3-1.
Nodes tri6() { return {tri[0], tri[1], tri[2], mid(tri[0], tri[1]), mid(tri[1], tri[2]), mid(tri[2], tri[0])}; }
const Nodes tet = {{0.1, 0, 0}, {1.2, 0.1, 0}, {0.2, 1.1, 0.1}, {0.3, 0.2, 1.4}};
// The midpoints follow the edges 1-2, 2-3, 1-3, 1-4, 2-4, 3-4.
Nodes tet10() {
  return {tet[0], tet[1], tet[2], tet[3], mid(tet[0], tet[1]), mid(tet[1], tet[2]),
          mid(tet[0], tet[2]), mid(tet[0], tet[3]), mid(tet[1], tet[3]), mid(tet[2], tet[3])};
}
// Prism over a general triangle with a slanted plane top: volume = A * mean height.
const Nodes prism_nodes = {{0, 0, 0}, {2, 0.2, 0}, {0.5, 1.5, 0},
                           {0, 0, 1}, {2, 0.2, 1.5}, {0.5, 1.5, 2}};
// Half the cross product of the edges (2, 0.2) and (0.5, 1.5) is 1.45. The mean height (1 + 1.5 +
// 2)/3 = 1.5 gives a volume of 2.175.
const double prism_area = 0.5 * (2 * 1.5 - 0.2 * 0.5);
// Hexahedron over a 2 x 1 rectangle with a warped top: volume = 2 * mean top height.
const Nodes hex_nodes = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0},
                         {0, 0, 1}, {2, 0, 1.2}, {2, 1, 1.5}, {0, 1, 0.8}};

std::vector<GeoCase> cases() {
  // A repeated node in conn makes a degenerate element: {1,2,2} is measured as a segment of length
  // 5 times section 2, and {1,2,3,3} as a triangle of area √2/2 times 2. The joint is 4 long and
  // 0.5 wide, giving 2. The wedge is a unit-area triangle 0.5 thick. The hexahedron is area 2
  // times mean top height 1.125.
  return {
      {"bar", 1, 1, {{0.5}, {2.0}}, {}, 1.5},
      {"triangle", 2, 1, tri, {}, shoelace(tri, 3)},
      {"fv_triangle", 2, 14, tri, {}, shoelace(tri, 3)},
      {"segment_2d", 2, 8, {{0, 0}, {3, 4}}, {}, 10.0, 2.0, false},
      {"triangle_as_segment", 2, 1, {{0, 0}, {3, 4}}, {1, 2, 2}, 10.0, 2.0, false},
      {"quad2", 2, 2, quad, {}, shoelace(quad, 4)},
      {"quad3", 2, 3, quad, {}, shoelace(quad, 4)},
      {"quad4", 2, 4, quad, {}, shoelace(quad, 4)},
      {"quad5", 2, 5, quad, {}, shoelace(quad, 4)},
      {"quad6", 2, 6, quad, {}, shoelace(quad, 4)},
      {"quad9", 2, 9, quad, {}, shoelace(quad, 4)},
      // ltype 7: nodes 3 and 4 beside nodes 1 and 2; its points carry L/4 (the width enters
      // the nodal volumes).
      {"quad7", 2, 7, {{0, 0}, {3, 0}, {0, 1}, {3, 1}}, {}, 3.0},
      {"tri6", 2, 12, tri6(), {}, shoelace(tri, 3), 1.0, true, 1e-8},
      {"joint", 2, 16, {{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}}, {}, 2.0, 1.0, false},
      {"tetrahedron", 3, 1, tet, {}, tet_volume(tet)},
      {"triangle_in_space", 3, 1, {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, {1, 2, 3, 3},
       std::sqrt(2.0), 2.0, false},
      {"segment_3d", 3, 8, {{0, 0, 0}, {1, 2, 2}}, {}, 1.5, 0.5, false},
      {"prism2", 3, 2, prism_nodes, {}, prism_area * 1.5},
      {"prism25", 3, 25, prism_nodes, {}, prism_area * 1.5},
      {"prism26", 3, 26, prism_nodes, {}, prism_area * 1.5},
      {"hexahedron", 3, 3, hex_nodes, {}, 2 * 1.125},
      {"tet10", 3, 33, tet10(), {}, tet_volume(tet)},
      {"joint_wedge", 3, 23,
       {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, {2, 0, 0.5}, {0, 1, 0.5}}, {}, 0.5, 1.0,
       false},
  };
}

Mesh one_element(int ndim, int iaxisym, int ltype, const Nodes& nodes, std::vector<int> conn,
                 int mnval = 8) {
  // An empty conn means nodes 1..n in order.
  if (conn.empty())
    for (size_t k = 1; k <= nodes.size(); ++k) conn.push_back(static_cast<int>(k));
  return Mesh(ndim, iaxisym, mnval, nodes, {{ltype, conn}});
}

// Only type 16 in 2-D and type 23 in 3-D count as joints.
bool is_joint(int ndim, int lt) { return (ndim == 2 && lt == 16) || (ndim == 3 && lt == 23); }

class GeometryByType : public ::testing::TestWithParam<GeoCase> {};

}  // namespace

TEST_P(GeometryByType, MeasureGradientSumsAndLinearField) {
  const GeoCase& gc = GetParam();
  Mesh m = one_element(gc.ndim, 0, gc.ltype, gc.nodes, gc.conn);
  // section[0] belongs to the single element.
  m.section[0] = gc.section;
  Channels ch(scratch_dir().string());
  m.geometry(ch);

  const int npts = element_points(gc.ndim, gc.ltype);
  const int n = element_nodes(gc.ndim, gc.ltype);
  EXPECT_NEAR(m.vol(1, npts), gc.measure, gc.tol * gc.measure);
  // Joints are checked for their measure only; the gradient and shape-function checks below are
  // skipped for them.
  if (is_joint(gc.ndim, gc.ltype)) return;

  auto g = m.g();
  const double grad[3] = {0.7, -0.4, 0.25};
  auto field = [&](int node) {
    double f = 1.3;
    for (int a = 1; a <= gc.ndim; ++a) f += grad[a - 1] * m.x(a, node);
    return f;
  };
  int cols = npts;
  // These two types store one column beyond their points, and it must also satisfy the gradient
  // checks.
  if ((gc.ndim == 2 && gc.ltype == 5) || (gc.ndim == 3 && gc.ltype == 3)) ++cols;
  for (int j = 1; j <= cols; ++j) {
    for (int a = 1; a <= gc.ndim; ++a) {
      double sum = 0, df = 0;
      for (int k = 1; k <= n; ++k) {
        // Row (k-1)·ndim + a holds component a of the gradient of node k at column j.
        sum += g((k - 1) * gc.ndim + a, j, 1);
        df += g((k - 1) * gc.ndim + a, j, 1) * field(m.node(k, 1));
      }
      // Shape functions sum to one, so their gradients sum to zero at every column.
      EXPECT_NEAR(sum, 0.0, 1e-9) << "point " << j << " component " << a;
      if (gc.linear_exact) {
        EXPECT_NEAR(df, grad[a - 1], 1e-8) << "point " << j << " component " << a;
      }
    }
    // Shape-function values, where stored, sum to one.
    if (npts > 1 && j <= npts) {
      double s = 0;
      // Shape-function values follow the gradients in rows ndim·n + 1 onwards.
      for (int k = 1; k <= n; ++k) s += g(gc.ndim * n + k, j, 1);
      EXPECT_NEAR(s, 1.0, 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, GeometryByType, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Axisymmetric volumes follow Pappus: 2 pi times the radius of the centroid times the area
// (or length times section), with x (iaxisym = 1) or y (iaxisym = 2) as the radius.
TEST(Geometry, AxisymmetricVolumesFollowPappus) {
  const Nodes off_axis = {{1, 0.5}, {3, 0.7}, {3.4, 2.3}, {0.8, 2.0}};
  const Nodes rect = {{1, 0.5}, {3, 0.5}, {3, 2.5}, {1, 2.5}};
  const Nodes para = {{1, 0.5}, {3, 1.0}, {3.5, 2.5}, {1.5, 2.0}};
  const Nodes tr = {{1.1, 0.6}, {3.3, 0.8}, {1.7, 2.3}};
  // The corner triangle serves as the outline because the mid-side nodes lie on straight edges.
  const Nodes tr6 = {tr[0], tr[1], tr[2], mid(tr[0], tr[1]), mid(tr[1], tr[2]), mid(tr[2], tr[0])};
  struct C {
    int ltype;
    Nodes nodes;
    Nodes outline;
    double tol;
  };
  const std::vector<C> cs = {{1, tr, tr, 1e-12},       {2, off_axis, off_axis, 1e-12},
                             {5, off_axis, off_axis, 1e-12}, {9, off_axis, off_axis, 1e-12},
                             {4, rect, rect, 1e-12},   {6, rect, rect, 1e-12},
                             {3, para, para, 1e-12},   {12, tr6, tr, 1e-8}};
  for (int iax = 1; iax <= 2; ++iax) {
    for (const C& c : cs) {
      Mesh m = one_element(2, iax, c.ltype, c.nodes, {});
      Channels ch(scratch_dir().string());
      m.geometry(ch);
      const int nc = static_cast<int>(c.outline.size());
      const auto cen = centroid(c.outline, nc);
      // iaxisym selects the centroid coordinate used as the radius: x for 1 and y for 2.
      const double expect = 2 * std::numbers::pi * cen[iax - 1] * shoelace(c.outline, nc);
      EXPECT_NEAR(m.vol(1, element_points(2, c.ltype)), expect, c.tol * expect)
          << "ltype " << c.ltype << " iaxisym " << iax;
    }
    // Segment: 2 pi r_mid L s; its radius is the radial coordinate too.
    Mesh s = one_element(2, iax, 8, {{1, 2}, {4, 6}}, {});
    s.section[0] = 0.5;
    Channels ch(scratch_dir().string());
    s.geometry(ch);
    const double rmid = iax == 1 ? 2.5 : 4.0;
    EXPECT_NEAR(s.v()(1, 1), 2 * std::numbers::pi * rmid * 5 * 0.5, 1e-12);
    // The last row of the point column holds the radius of the point.
    EXPECT_DOUBLE_EQ(s.g()(s.d.ngradn1, 1, 1), rmid);
  }
  // 1-D bar: 2 pi r_mid L.
  Mesh b = one_element(1, 1, 1, {{2.0}, {3.0}}, {}, 1);
  Channels ch(scratch_dir().string());
  b.geometry(ch);
  EXPECT_NEAR(b.v()(1, 1), 2 * std::numbers::pi * 2.5, 1e-12);
  EXPECT_DOUBLE_EQ(b.g()(b.d.ngradn1, 1, 1), 2.5);
}

// Known values of single elements.
TEST(Geometry, ReferenceElements) {
  Channels ch(scratch_dir().string());
  {
    Mesh m = one_element(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}}, {}, 1);
    m.geometry(ch);
    EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.5);
    const double g[6] = {-1, -1, 1, 0, 0, 1};
    for (int s = 1; s <= 6; ++s) EXPECT_DOUBLE_EQ(m.g()(s, 1, 1), g[s - 1]);
  }
  {
    // On the unit square with a single point, each shape-function gradient at the centre is ±0.5
    // in both components.
    Mesh m = one_element(2, 0, 3, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 1);
    m.geometry(ch);
    EXPECT_DOUBLE_EQ(m.v()(1, 1), 1.0);
    const double g[8] = {-0.5, -0.5, 0.5, -0.5, 0.5, 0.5, -0.5, 0.5};
    for (int s = 1; s <= 8; ++s) EXPECT_NEAR(m.g()(s, 1, 1), g[s - 1], 1e-15);
  }
  for (int lt : {2, 4, 6}) {
    // The point volumes of the unit square split evenly, 1/np each.
    Mesh m = one_element(2, 0, lt, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 4);
    m.geometry(ch);
    const int np = element_points(2, lt);
    for (int j = 1; j <= np; ++j) EXPECT_NEAR(m.v()(j, 1), 1.0 / np, 1e-15);
  }
  {
    Mesh m = one_element(3, 0, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {}, 1);
    m.geometry(ch);
    EXPECT_DOUBLE_EQ(m.v()(1, 1), 1.0 / 6);
    const double g[12] = {-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int s = 1; s <= 12; ++s) EXPECT_DOUBLE_EQ(m.g()(s, 1, 1), g[s - 1]);
  }
  {
    Mesh m = one_element(3, 0, 1, {{0, 0, 0}, {1, 0, 1}, {0, 1, 0}}, {1, 2, 3, 3}, 1);
    m.geometry(ch);
    // Node 2 at (1, 0, 1) has gradient (0.5, 0, 0.5) in rows 4–6. The repeated fourth node gets
    // zero rows.
    EXPECT_DOUBLE_EQ(m.v()(1, 1), std::sqrt(2.0) / 2);
    EXPECT_NEAR(m.g()(4, 1, 1), 0.5, 1e-15);
    EXPECT_NEAR(m.g()(5, 1, 1), 0.0, 1e-15);
    EXPECT_NEAR(m.g()(6, 1, 1), 0.5, 1e-15);
    for (int s = 10; s <= 12; ++s) EXPECT_EQ(m.g()(s, 1, 1), 0.0);
  }
  {
    Mesh m = one_element(3, 0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
                         {}, 2);
    m.geometry(ch);
    EXPECT_NEAR(m.v()(1, 1), 0.25, 1e-14);
    EXPECT_NEAR(m.v()(2, 1), 0.25, 1e-14);
  }
  {
    Mesh m = one_element(3, 0, 3,
                         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                          {1, 1, 1}, {0, 1, 1}},
                         {}, 8);
    m.geometry(ch);
    for (int j = 1; j <= 8; ++j) EXPECT_NEAR(m.v()(j, 1), 0.125, 1e-15);
    // Column 9, the extra column of the hexahedron, holds gradients of magnitude 0.25 at the
    // centre of the unit cube.
    for (int s = 1; s <= 24; ++s) EXPECT_NEAR(std::abs(m.g()(s, 9, 1)), 0.25, 1e-15);
  }
  {
    Mesh m = one_element(3, 0, 33, tet10(), {}, 6);
    m.volgp.assign(m.volgp.size(), 9.0);  // entries beyond the points are cleared
    m.geometry(ch);
    // Each of the four points of tet10 carries a quarter of the volume, and columns 5 and 6,
    // prefilled with 9, are zeroed.
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(m.v()(j, 1), tet_volume(tet) / 4, 1e-15);
    EXPECT_EQ(m.v()(5, 1), 0.0);
    EXPECT_EQ(m.v()(6, 1), 0.0);
  }
}

// With mnval > 4 the centre column of ltype 5 is still column 5; further columns stay 0.
TEST(Geometry, CentreColumnOfQuad5) {
  Mesh m = one_element(2, 0, 5, quad, {}, 6);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  // ngradn2 is mnval + 1 = 7: the six columns allowed by mnval plus one.
  EXPECT_EQ(m.d.ngradn2, 7);
  double s = 0;
  for (int k = 1; k <= 8; ++k) s += std::abs(m.g()(k, 5, 1));
  EXPECT_GT(s, 0.0);
  for (int j = 6; j <= 7; ++j)
    for (int k = 1; k <= m.d.ngradn1; ++k) EXPECT_EQ(m.g()(k, j, 1), 0.0);
  // The centre column holds gradients but carries no point volume.
  EXPECT_EQ(m.v()(5, 1), 0.0);
}

TEST(Geometry, SectionZeroIsTakenAsOneThousandth) {
  for (int ndim : {2, 3}) {
    Nodes nodes = ndim == 2 ? Nodes{{0, 0}, {2, 0}} : Nodes{{0, 0, 0}, {0, 2, 0}};
    Mesh m = one_element(ndim, 0, 8, nodes, {}, 1);
    m.section[0] = 0.0;
    Channels ch(scratch_dir().string());
    m.geometry(ch);
    // A zero section is replaced by 0.001, so a length of 2 gives 0.002.
    EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.002);
  }
}

// A second call gives the same data, the section of line elements and the reordered joint
// included.
TEST(Geometry, RecomputationIsIdempotent) {
  const Nodes nodes = {{0, 0}, {2, 0.2}, {2.4, 1.8}, {-0.2, 1.5}, {4, 0}, {4, 2},
                       {6, 1}, {0, -1}, {4, -1}, {4, -0.8}, {0, -0.8}};
  // Element 3 is a segment with section 0 and element 4 is the degenerate triangle {6,7,7} with
  // section 3. Their measures are 0.001·2 and 3·√5.
  Mesh m(2, 0, 4, nodes,
         {{2, {1, 2, 3, 4}}, {1, {2, 5, 3}}, {8, {5, 6}}, {1, {6, 7, 7}}, {5, {2, 5, 6, 3}},
          {16, {8, 9, 10, 11}}});
  m.section = {1, 1, 0.0, 3.0, 1, 1};
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  const auto g1 = m.gradn;
  const auto v1 = m.volgp;
  const auto l1 = m.lnods;
  // The joint's nodes are reordered by the first call. The second call must not reorder them
  // again, or lnods and the geometry would change.
  EXPECT_NE(m.node(1, 6), 8);  // the joint was reordered
  m.geometry(ch);
  EXPECT_EQ(m.gradn, g1);
  EXPECT_EQ(m.volgp, v1);
  EXPECT_EQ(m.lnods, l1);
  EXPECT_DOUBLE_EQ(m.v()(1, 3), 0.001 * 2);
  EXPECT_DOUBLE_EQ(m.v()(1, 4), 3.0 * std::hypot(2, 1));
}

// An axisymmetric quadrilateral with two nodes on the axis keeps positive point volumes.
TEST(Geometry, AxisymmetricQuadrilateralTouchingTheAxis) {
  // Two nodes at x = 0 lie on the axis. The centroid radius 0.5 times area 1 gives π.
  Mesh m = one_element(2, 1, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {}, 4);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  for (int j = 1; j <= 4; ++j) EXPECT_GT(m.v()(j, 1), 0.0);
  EXPECT_NEAR(m.vol(1, 4), 2 * std::numbers::pi * 0.5, 1e-12);
}

// The extents derived here agree with those of the general data of the run.
TEST(Geometry, ExtentsFromTheGeneralData) {
  for (int ndim : {1, 2, 3})
    for (int iax : {0, 1})
      for (int mnval : {1, 4, 8}) {
        RunData rd;
        rd.dims.ndim = ndim;
        rd.dims.iaxisym = iax;
        rd.dims.mnval = mnval;
        rd.dims.mnnel = 4;
        // These extents are built by hand for the general data. Only the four fields compared
        // below are required to agree with make_element_dims.
        rd.dims.nshp = ndim == 2 ? 21 : (mnval < 2 ? 4 * ndim : 10 * ndim + 10);
        if (iax) rd.dims.nshp += 1;
        // nshpip is mnval, plus one once mnval is at least 2.
        rd.dims.nshpip = mnval + (mnval >= 2 ? 1 : 0);
        rd.dims.nnpair = 6;
        rd.dims.nstrel = ndim == 2 ? 4 : ndim * (ndim + 1) / 2;
        const ElementDims a = element_dims(rd);
        const ElementDims b = make_element_dims(ndim, iax, 0, 0, 4, mnval, 0);
        EXPECT_EQ(a.ngradn1, b.ngradn1);
        EXPECT_EQ(a.ngradn2, b.ngradn2);
        EXPECT_EQ(a.npairs, b.npairs);
        EXPECT_EQ(a.nbrows, b.nbrows);
      }
}
