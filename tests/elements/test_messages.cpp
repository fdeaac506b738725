// The messages of the element library, as they reach the echo listing and its channels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "elements/mech_kernels.hpp"
#include "elements/nodal_volumes.hpp"
#include "mesh_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {
using Nodes = std::vector<std::vector<double>>;

// Runs the geometry of a mesh, expecting a stop; returns the echo listing.
std::string stopped_listing(Mesh& m) {
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    EXPECT_THROW(m.geometry(ch), RunStop);
  }
  return slurp(dir / "fort.111");
}
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}
}  // namespace

TEST(Messages, VolumeAndLength) {
  Mesh tri(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}}, {{1, {1, 2, 3}}, {1, {1, 3, 2}}});
  EXPECT_EQ(stopped_listing(tri), " Element     2 has volume <=0, stop. Mesh should be improved\n");
  Mesh bar(1, 0, 1, {{2.0}, {1.0}}, {{1, {1, 2}}});
  EXPECT_EQ(stopped_listing(bar), " Element     1 has volume <=0, stop. Mesh should be improved\n");
  Mesh wedge(3, 0, 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
             {{23, {1, 2, 3, 4, 5, 6}}});
  EXPECT_EQ(stopped_listing(wedge), " Element     1 has length <=0, stop\n");
}

// Axisymmetry: an element with a node on the negative side of the axis is refused, also when
// every one of its integration points lies at a positive radius; the same element is taken in
// plane strain, and an element on the positive side is taken.  An element lying on the axis
// has zero radius at its points and is refused by its volume.
TEST(Messages, AxisymmetricElementAcrossTheAxis) {
  struct Case {
    const char* name;
    int ndim, iaxisym, ltype;
    Nodes nodes;     // radial coordinate: x, or y when iaxisym = 2 in two dimensions
    int bad_node;    // first node at a negative radius
  };
  const Nodes quad = {{-0.1, 0}, {2, 0}, {2, 1}, {-0.1, 1}};
  const Nodes quad_y = {{0, -0.1}, {1, -0.1}, {1, 2}, {0, 2}};
  const Nodes tri6 = {{2, 0}, {2, 1}, {-0.2, 0.5}, {2, 0.5}, {0.9, 0.75}, {0.9, 0.25}};
  const std::vector<Case> cases = {
      {"bar", 1, 1, 1, {{-0.1}, {2.0}}, 1},
      {"triangle", 2, 1, 1, {{2, 0}, {2, 1}, {-0.1, 0.5}}, 3},
      {"triangle_y", 2, 2, 1, {{0, 2}, {1, -0.1}, {1, 2}}, 2},
      {"quad2", 2, 1, 2, quad, 1},
      {"quad5", 2, 1, 5, quad, 1},
      {"quad2_y", 2, 2, 2, quad_y, 1},
      {"tri6", 2, 1, 12, tri6, 3},
      {"segment", 2, 1, 8, {{-0.5, 0}, {2, 1}}, 1},
  };
  for (const Case& c : cases) {
    std::vector<int> conn;
    for (size_t k = 1; k <= c.nodes.size(); ++k) conn.push_back(static_cast<int>(k));
    const int mnval = c.ndim == 1 ? 1 : 8;
    Mesh axi(c.ndim, c.iaxisym, mnval, c.nodes, {{c.ltype, conn}});
    char expect[96];
    std::snprintf(expect, sizeof expect,
                  " Element     1 has node %8d at a radius <0 in an axisymmetric mesh, stop\n",
                  c.bad_node);
    EXPECT_EQ(stopped_listing(axi), expect) << c.name;
    Mesh plane(c.ndim, 0, mnval, c.nodes, {{c.ltype, conn}});
    Channels ch(scratch_dir().string());
    EXPECT_NO_THROW(plane.geometry(ch)) << c.name;
  }
  // The node list of the message is the mesh's numbering.
  Mesh two(2, 1, 1, {{1, 0}, {2, 0}, {1, 1}, {-1, 1}}, {{1, {1, 2, 3}}, {1, {1, 3, 4}}});
  EXPECT_EQ(stopped_listing(two),
            " Element     2 has node        4 at a radius <0 in an axisymmetric mesh, stop\n");
  Mesh on_axis(2, 1, 1, {{0, 0}, {0, 1}, {0, 2}}, {{1, {1, 2, 3}}});
  EXPECT_EQ(stopped_listing(on_axis), " Element     1 has volume <=0, stop. Mesh should be improved\n");
}

TEST(Messages, FiniteVolumeTriangle) {
  Mesh axi(2, 1, 1, {{1, 0}, {2, 0}, {1, 1}}, {{14, {1, 2, 3}}});
  EXPECT_EQ(stopped_listing(axi), " Axisymmetry not available in Finite Volumes\n");
  Mesh small(2, 0, 1, {{1, 0}, {2, 0}, {1, 1}}, {{14, {1, 2, 3}}});
  small.d.ngradn1 = 20;
  EXPECT_EQ(stopped_listing(small),
            " Internal variable not correct\n ngradn1=21 is required\n for ltype=14 in 2-D\n");
}

// The debug records of a finite-volume triangle: the text, the three distances, the three
// squared edge lengths.
TEST(Messages, FiniteVolumeDebugRecords) {
  Mesh m(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}}, {{14, {1, 2, 3}}});
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    m.geometry(ch);
    m.geometry(ch);  // every call adds its records
  }
  const auto l = lines_of(slurp(dir / "fort.777"));
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], " ANCHOS I LARGOS");
  const double d[3] = {1.0 / 3, 1.0 / 3, std::sqrt(2.0) / 6}, l2[3] = {1, 1, 2};
  std::istringstream r1(l[1]), r2(l[2]);
  for (int k = 0; k < 3; ++k) {
    double a, b;
    r1 >> a;
    r2 >> b;
    EXPECT_NEAR(a, d[k], 1e-15);
    EXPECT_EQ(b, l2[k]);
  }
  EXPECT_EQ(l[3], l[0]);
}

TEST(Messages, IntegrationPointOnTheAxis) {
  Mesh m(2, 1, 4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{2, {1, 2, 3, 4}}});
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    m.geometry(ch);
    auto g = m.g();
    g(m.d.ngradn1, 3, 1) = 0.0;
    std::vector<double> bmat(static_cast<size_t>(m.d.nbrows) * 2 * m.d.mnnel * m.d.mnval);
    EXPECT_THROW(shape_ni_over_r(m.d, ch, 4, 4, element_gradn(FView<const double, 3>(g), 1), 2,
                                 view<3>(bmat, m.d.nbrows, 2 * m.d.mnnel, m.d.mnval)),
                 RunStop);
  }
  EXPECT_EQ(slurp(dir / "fort.111"),
            " integration point on the symmetry axis\n cannot compute Ni/r \n");
}

// The nodal volume listing: two empty lines, the title, an empty line, then (I5,E12.5).
TEST(Messages, NodalVolumeListing) {
  Mesh m(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}}, {{1, {1, 2, 3}}});
  std::vector<int> nnel = {3}, imatel = {1};
  std::vector<double> vnode(3);
  NodalVolumeArrays a;
  a.lnods = view<2>(std::as_const(m.lnods), m.d.mnnel, 1);
  a.ltype = view<1>(std::as_const(m.ltype), 1);
  a.nnel = view<1>(std::as_const(nnel), 1);
  a.volgp = m.v();
  a.vnode = view<1>(vnode, 3);
  a.nodwidth = view<1>(std::as_const(m.nodwidth), 3);
  const std::vector<int> removed = {0};
  a.removed = removed;
  a.imatel = view<1>(std::as_const(imatel), 1);
  const std::string nodes =
      "\n\n Volume associated to cell centered in nodes\n\n"
      "    1 0.16667E+00\n    2 0.16667E+00\n    3 0.16667E+00\n";
  {
    const auto dir = scratch_dir();
    {
      Channels ch(dir.string());
      m.geometry(ch);
      nodal_volumes(m.d, ch, m.d.genout_unit, a, 1);
    }
    EXPECT_EQ(slurp(dir / "fort.111"), nodes);
  }
  {
    const auto dir = scratch_dir();
    {
      Channels ch(dir.string());
      m.geometry(ch);
      nodal_volumes(m.d, ch, m.d.genout_unit, a, 3);
    }
    EXPECT_EQ(slurp(dir / "fort.33"),
              nodes + "\n\n Volume associated to elements\n\n    1 0.50000E+00\n");
  }
}
