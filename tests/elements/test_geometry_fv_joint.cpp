// Refused elements and the data of finite-volume triangles, joints and joint wedges.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "mesh_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {
using Nodes = std::vector<std::vector<double>>;
Mesh single(int ndim, int iaxisym, int ltype, const Nodes& nodes, int mnval = 4) {
  std::vector<int> conn;
  for (size_t k = 1; k <= nodes.size(); ++k) conn.push_back(static_cast<int>(k));
  return Mesh(ndim, iaxisym, mnval, nodes, {{ltype, conn}});
}
}  // namespace

// Elements of non-positive size stop the run; so does one with a non-positive Jacobian at a
// point even when its total volume is positive.
TEST(GeometryErrors, RefusedElements) {
  struct C {
    const char* name;
    int ndim, iaxisym, ltype;
    Nodes nodes;
  };
  const std::vector<C> cs = {
      {"bar reversed", 1, 0, 1, {{2.0}, {1.0}}},
      {"bar of zero length", 1, 0, 1, {{1.0}, {1.0}}},
      {"clockwise triangle", 2, 0, 1, {{0, 0}, {0, 1}, {1, 0}}},
      {"clockwise quadrilateral", 2, 0, 2, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      {"clockwise one-point quadrilateral", 2, 0, 3, {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
      // Node 3 pulled inside: the area is positive, the Jacobian near node 3 is not.
      {"re-entrant quadrilateral", 2, 0, 2, {{0, 0}, {2, 0}, {0.3, 0.3}, {0, 2}}},
      {"re-entrant one-point quadrilateral", 2, 0, 3, {{0, 0}, {2, 0}, {0.3, 0.3}, {0, 2}}},
      {"quadrilateral across the axis", 2, 1, 2, {{-1, 0}, {0.5, 0}, {0.5, 1}, {-1, 1}}},
      {"segment of zero length", 2, 0, 8, {{1, 1}, {1, 1}}},
      {"tetrahedron with nodes 2 and 3 exchanged", 3, 0, 1,
       {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}}},
      {"inverted hexahedron", 3, 0, 3,
       {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"joint wedge of zero thickness", 3, 0, 23,
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"joint with both ends at one point", 2, 0, 16, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const C& c : cs) {
    Mesh m = single(c.ndim, c.iaxisym, c.ltype, c.nodes, 8);
    Channels ch(scratch_dir().string());
    EXPECT_THROW(m.geometry(ch), RunStop) << c.name;
  }
}

// The element before a refused one keeps its new data.
TEST(GeometryErrors, ElementsBeforeTheFailingOneKeepTheirData) {
  Mesh m(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, {{1, {1, 2, 3}}, {1, {2, 3, 4}}});
  Channels ch(scratch_dir().string());
  EXPECT_THROW(m.geometry(ch), RunStop);
  EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.5);
}

TEST(GeometryErrors, ElementTypeThatDoesNotFitTheDimensions) {
  Mesh m = single(2, 0, 2, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1);  // four points, mnval 1
  Channels ch(scratch_dir().string());
  EXPECT_THROW(m.geometry(ch), RunStop);
}

TEST(FiniteVolumeTriangle, EdgeData) {
  Mesh m = single(2, 0, 14, {{0, 0}, {1, 0}, {0, 1}}, 1);
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    m.geometry(ch);
  }
  auto g = m.g();
  EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.5);
  const double e12[4] = {-1, 0, 1, 0};
  for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(g(7 + s, 1, 1), e12[s]);
  const double e13[4] = {0, -1, 0, 1};
  for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(g(11 + s, 1, 1), e13[s]);
  const double e23[4] = {0.5, -0.5, -0.5, 0.5};
  for (int s = 0; s < 4; ++s) EXPECT_DOUBLE_EQ(g(15 + s, 1, 1), e23[s]);
  for (int s = 19; s <= 21; ++s) EXPECT_NEAR(g(s, 1, 1), 1.0 / 3, 1e-15);
  EXPECT_TRUE(std::filesystem::exists(dir / "fort.777"));
}

// A vertical edge uses the horizontal distance of the centroid.
TEST(FiniteVolumeTriangle, VerticalEdge) {
  Mesh m = single(2, 0, 14, {{1, 0}, {4, 1}, {1, 3}}, 1);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  // Edge (1, 3) is vertical at x = 1; the centroid lies at x = 2; L13 = 3.
  EXPECT_NEAR(m.g()(20, 1, 1), 3.0 * 1.0, 1e-14);
  // Every product L*d is twice the area of the sub-triangle: together twice the area.
  const double s = m.g()(19, 1, 1) + m.g()(20, 1, 1) + m.g()(21, 1, 1);
  EXPECT_NEAR(s, 2 * m.v()(1, 1), 1e-13);
}

TEST(FiniteVolumeTriangle, RefusesAxisymmetry) {
  Mesh m = single(2, 1, 14, {{1, 0}, {2, 0}, {1, 1}}, 1);
  Channels ch(scratch_dir().string());
  EXPECT_THROW(m.geometry(ch), RunStop);
  // The element's data were computed before the stop.
  EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.5);
}

// A horizontal joint drawn counter-clockwise from its lower left node, long side first, is
// reordered to start at (L, 0).
TEST(JointElement, ReorderingAndQuantities) {
  const double len = 4, w = 0.5;
  Mesh m = single(2, 0, 16, {{0, 0}, {len, 0}, {len, w}, {0, w}}, 4);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  EXPECT_EQ(m.node(1, 1), 2);
  EXPECT_EQ(m.node(2, 1), 3);
  EXPECT_EQ(m.node(3, 1), 4);
  EXPECT_EQ(m.node(4, 1), 1);
  auto g = m.g();
  EXPECT_DOUBLE_EQ(g(1, 1, 1), 0.0);  // theta
  EXPECT_DOUBLE_EQ(g(3, 1, 1), 0.0);  // n_y
  EXPECT_DOUBLE_EQ(g(4, 1, 1), 1.0);  // n_x
  EXPECT_DOUBLE_EQ(g(5, 1, 1), w);
  EXPECT_DOUBLE_EQ(g(6, 1, 1), 0.0);
  EXPECT_DOUBLE_EQ(g(7, 1, 1), len);
  EXPECT_DOUBLE_EQ(m.v()(1, 1), w * len);
  // The reordered list is stable under a second call.
  const auto l1 = m.lnods;
  m.geometry(ch);
  EXPECT_EQ(m.lnods, l1);
}

// A variant-16 law anywhere in the material list gives the thickness (last such material).
TEST(JointElement, ThicknessFromMaterialList) {
  Mesh m(2, 0, 4, {{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}}, {{16, {1, 2, 3, 4}}}, 3);
  auto ity = view<2>(m.itycl, m.nicl, 3);
  auto par = view<3>(m.parcl, m.mpar, m.nicl, 3);
  ity(1, 2) = 16;
  par(5, 1, 2) = 0.01;
  ity(1, 3) = 16;
  par(5, 1, 3) = 0.02;
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  EXPECT_DOUBLE_EQ(m.g()(5, 1, 1), 0.02);
  EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.02 * 4);
}

TEST(JointElement, AxisymmetricLength) {
  Mesh m = single(2, 1, 16, {{1, 0}, {3, 0}, {3, 0.5}, {1, 0.5}}, 4);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  const double t = 2 * std::numbers::pi * 2.0 * 2.0;
  EXPECT_NEAR(m.g()(7, 1, 1), t, 1e-12);
  EXPECT_NEAR(m.v()(1, 1), 0.5 * t, 1e-12);
  EXPECT_EQ(m.g()(m.d.ngradn1, 1, 1), 0.0);  // no radius stored
}

TEST(JointWedge, Quantities) {
  Mesh m = single(3, 0, 23, {{0, 0, 1}, {2, 0, 1}, {0, 1, 1}, {0, 0, 1.5}, {2, 0, 1.5}, {0, 1, 1.5}},
                  1);
  Channels ch(scratch_dir().string());
  m.geometry(ch);
  auto g = m.g();
  const double grads[6] = {-0.5, -1, 0.5, 0, 0, 1};
  for (int s = 1; s <= 6; ++s) EXPECT_DOUBLE_EQ(g(s, 1, 1), grads[s - 1]);
  EXPECT_DOUBLE_EQ(g(7, 1, 1), 1.0);
  EXPECT_DOUBLE_EQ(g(8, 1, 1), 0.5);
  EXPECT_DOUBLE_EQ(m.v()(1, 1), 0.5);
}
