// Nodal volumes, node valences, segment direction and the mesh-neighbourhood operations.
#include <gtest/gtest.h>

#include <climits>

#include "elements/nodal_volumes.hpp"
#include "mesh_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {

struct VolumeSetup {
  Mesh m;
  std::vector<int> nnel, imatel;
  std::vector<int> removed;  // per material: 1 when its elements are excavated or inactive
  std::vector<double> vnode;
  explicit VolumeSetup(Mesh mesh) : m(std::move(mesh)) {
    for (int e = 1; e <= m.d.numel; ++e) {
      nnel.push_back(element_nodes(m.d.ndim, m.ltype[e - 1]));
      imatel.push_back(1);
    }
    vnode.assign(m.d.numnp, -1.0);
  }
  NodalVolumeArrays arrays() {
    NodalVolumeArrays a;
    a.lnods = view<2>(std::as_const(m.lnods), m.d.mnnel, m.d.numel);
    a.ltype = view<1>(std::as_const(m.ltype), m.d.numel);
    a.nnel = view<1>(std::as_const(nnel), m.d.numel);
    a.volgp = m.v();
    a.vnode = view<1>(vnode, m.d.numnp);
    a.nodwidth = view<1>(std::as_const(m.nodwidth), m.d.numnp);
    removed.resize(static_cast<std::size_t>(m.d.nummat), 0);
    a.removed = removed;
    a.imatel = view<1>(std::as_const(imatel), m.d.numel);
    return a;
  }
  void run(Channels& ch, int iflag2 = 0) {
    m.geometry(ch);
    nodal_volumes(m.d, ch, m.d.genout_unit, arrays(), iflag2);
  }
};

}  // namespace

TEST(NodalVolumes, SharesOfTheElementsAroundEachNode) {
  // Two triangles of area 0.5 sharing the edge 2-3, and a node of no element.
  VolumeSetup s(Mesh(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {5, 5}},
                     {{1, {1, 2, 3}}, {1, {2, 4, 3}}}));
  Channels ch(scratch_dir().string());
  s.run(ch);
  EXPECT_DOUBLE_EQ(s.vnode[0], 0.5 / 3);
  EXPECT_DOUBLE_EQ(s.vnode[1], 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.vnode[2], 1.0 / 3);
  EXPECT_DOUBLE_EQ(s.vnode[3], 0.5 / 3);
  EXPECT_DOUBLE_EQ(s.vnode[4], 0.0);
}

TEST(NodalVolumes, ExcavatedMaterialAddsNothing) {
  VolumeSetup s(Mesh(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}},
                     {{1, {1, 2, 3}}, {1, {2, 4, 3}}}, 2));
  s.imatel = {1, 2};
  s.removed = {0, 1};
  Channels ch(scratch_dir().string());
  s.run(ch);
  EXPECT_DOUBLE_EQ(s.vnode[3], 0.0);
  EXPECT_DOUBLE_EQ(s.vnode[1], 0.5 / 3);
  s.removed = {0, 0};
  s.run(ch);
  EXPECT_DOUBLE_EQ(s.vnode[3], 0.5 / 3);
}

// A node listed twice in an element receives two shares.
TEST(NodalVolumes, RepeatedNodeReceivesTwoShares) {
  VolumeSetup s(Mesh(2, 0, 1, {{0, 0}, {3, 4}}, {{1, {1, 2, 2}}}));
  s.m.section[0] = 3.0;
  Channels ch(scratch_dir().string());
  s.run(ch);
  EXPECT_DOUBLE_EQ(s.vnode[0], 15.0 / 3);
  EXPECT_DOUBLE_EQ(s.vnode[1], 30.0 / 3);
}

// A four-node element of ltype 7 has the widths of its nodes in its volume.
TEST(NodalVolumes, WidthsOfLtype7) {
  VolumeSetup s(Mesh(2, 0, 4, {{0, 0}, {3, 0}, {0, 1}, {3, 1}}, {{7, {1, 2, 3, 4}}}));
  s.m.nodwidth = {1.0, 2.0, 3.0, 4.0};
  Channels ch(scratch_dir().string());
  s.run(ch);
  // Each point volume is 3/4.
  const double ve = 0.75 * (1 + 2 + 3 + 4);
  for (int n = 0; n < 4; ++n) EXPECT_DOUBLE_EQ(s.vnode[n], ve / 4);
}

// A segment with no section of its own takes the cell volume of its first node.
TEST(NodalVolumes, SegmentWithoutSection) {
  VolumeSetup s(Mesh(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {5, 5}, {6, 6}},
                     {{1, {1, 2, 3}}, {8, {2, 4}}, {8, {3, 5}}}));
  Channels ch(scratch_dir().string());
  s.m.geometry(ch);
  auto v = s.m.v();
  v(1, 2) = 0.0;    // no section
  v(1, 3) = 1e-14;  // a section of its own
  nodal_volumes(s.m.d, ch, s.m.d.genout_unit, s.arrays(), 0);
  EXPECT_DOUBLE_EQ(v(1, 2), 0.5 / 3);
  EXPECT_DOUBLE_EQ(v(1, 3), 1e-14);
  EXPECT_DOUBLE_EQ(s.vnode[1], 0.5 / 3);  // unchanged by the fill-in
}

TEST(NodalVolumes, ListingChannels) {
  for (int iflag2 : {0, 1, 3}) {
    VolumeSetup s(Mesh(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}}, {{1, {1, 2, 3}}}));
    const auto dir = scratch_dir();
    {
      Channels ch(dir.string());
      s.run(ch, iflag2);
    }
    EXPECT_EQ(std::filesystem::exists(dir / "fort.111"), iflag2 == 1) << iflag2;
    EXPECT_EQ(std::filesystem::exists(dir / "fort.33"), iflag2 == 3) << iflag2;
  }
}

TEST(NodeValence, CountsElementSlots) {
  Mesh m(2, 0, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {9, 9}}, {{1, {1, 2, 3}}, {1, {2, 4, 3}}});
  std::vector<int> nnel = {3, 3}, val(5, -1);
  node_element_count(m.d, view<1>(val, 5), view<1>(std::as_const(nnel), 2),
                     view<2>(std::as_const(m.lnods), m.d.mnnel, 2));
  EXPECT_EQ(val, (std::vector<int>{1, 2, 2, 1, 0}));
  EXPECT_EQ(max_node_valence(m.d, view<2>(std::as_const(m.lnods), m.d.mnnel, 2)), 2);
  ElementDims empty = m.d;
  empty.numnp = 0;
  EXPECT_EQ(max_node_valence(empty, view<2>(std::as_const(m.lnods), m.d.mnnel, 2)), INT_MIN);
}

TEST(SegmentGeometry, DirectionAndCoincidentNodes) {
  Mesh m(2, 0, 1, {{1, 1}, {4, 5}, {1, 1}}, {{8, {1, 2}}});
  const auto coord = view<2>(std::as_const(m.coord), 2, 3);
  std::vector<double> dir(2);
  Channels ch(scratch_dir().string());
  EXPECT_DOUBLE_EQ(segment_geometry(m.d, ch, coord, 1, 2, view<1>(dir, 2)), 0.8);
  EXPECT_DOUBLE_EQ(dir[0], 0.6);
  EXPECT_THROW(segment_geometry(m.d, ch, coord, 1, 3, view<1>(dir, 2)), RunStop);
}

TEST(MeshNeighbourhood, BoundaryFacesAndEdges) {
  // Two triangles sharing edge 2-3; nodelem(mxelnode = 2, numnp = 4).
  std::vector<int> nodelem = {1, 0, 1, 2, 1, 2, 2, 0};
  std::vector<int> imatel = {1, 2};
  std::vector<double> parcl(10 * 200 * 2, 0.0);
  auto ne = view<2>(std::as_const(nodelem), 2, 4);
  auto par = view<3>(parcl, 10, 200, 2);
  auto im = view<1>(std::as_const(imatel), 2);
  std::vector<int> flags(4, 0);
  const int inner[2] = {2, 3}, outer[2] = {1, 2};
  boundary_edge(std::span<const int, 2>(inner), ne, view<1>(flags, 4), par, im);
  EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0}));
  boundary_edge(std::span<const int, 2>(outer), ne, view<1>(flags, 4), par, im);
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 0, 0}));
  // With the second element excavated the shared edge lies on the boundary.
  par(1, 50, 2) = -1.0;
  flags.assign(4, 0);
  boundary_edge(std::span<const int, 2>(inner), ne, view<1>(flags, 4), par, im);
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 1, 0}));
  // -2 counts for edges and four-node faces, not for three-node faces.
  par(1, 50, 2) = -2.0;
  flags.assign(4, 0);
  boundary_edge(std::span<const int, 2>(inner), ne, view<1>(flags, 4), par, im);
  EXPECT_EQ(flags, (std::vector<int>{0, 0, 0, 0}));
  const int face[3] = {1, 2, 3};
  boundary_face3(std::span<const int, 3>(face), ne, view<1>(flags, 4), par, im);
  EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 0}));
}

TEST(MeshNeighbourhood, PlaneThroughNodesAndQuadOrder) {
  std::vector<double> c3 = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  double x = 0.3, y = 0.4, z = 2.0, dd = 0;
  const double val = plane_through_nodes(3, 1, 2, 3, view<2>(std::as_const(c3), 3, 3), x, y, z, dd);
  EXPECT_DOUBLE_EQ(val, 2.0);  // the plane z = 0 with C = 1
  EXPECT_DOUBLE_EQ(x, 0.0);
  EXPECT_DOUBLE_EQ(y, 0.0);
  EXPECT_DOUBLE_EQ(z, 1.0);
  EXPECT_DOUBLE_EQ(dd, 0.0);
  std::vector<double> c2 = {0, 0, 2, 0};
  x = 1.0, y = 3.0, z = 0;
  EXPECT_DOUBLE_EQ(plane_through_nodes(2, 1, 2, 2, view<2>(std::as_const(c2), 2, 2), x, y, z, dd),
                   -6.0);  // A = 0, B = -2: the line y = 0
  x = 5;
  EXPECT_EQ(plane_through_nodes(1, 1, 2, 2, view<2>(std::as_const(c2), 1, 4), x, y, z, dd), 0.0);
  EXPECT_EQ(x, 5);

  // A thin element given long side first is renumbered so that 1-2 is a short side; given
  // short side first it stays.
  std::vector<double> q = {0, 0, 4, 0, 4, 0.5, 0, 0.5};
  int nodes[4] = {1, 2, 3, 4};
  quad_node_order(view<2>(std::as_const(q), 2, 4), std::span<int, 4>(nodes));
  EXPECT_EQ(std::vector<int>(nodes, nodes + 4), (std::vector<int>{4, 1, 2, 3}));
  int turned[4] = {2, 3, 4, 1};
  quad_node_order(view<2>(std::as_const(q), 2, 4), std::span<int, 4>(turned));
  EXPECT_EQ(std::vector<int>(turned, turned + 4), (std::vector<int>{2, 3, 4, 1}));
}
