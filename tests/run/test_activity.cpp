// Activity counts and active-region boundary of small meshes.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/fatal.hpp"
#include "flow/material_models.hpp"
#include "run/activity.hpp"

namespace porvane::run {
namespace {

// The models of nummat materials from a table of law parameters (every variant 0).
flow::MaterialModelSet models_of(const std::vector<double>& parcl, int nummat) {
  const std::vector<int> itycl(static_cast<std::size_t>(200 * nummat), 0);
  return flow::MaterialModelSet::read({FView<const int, 2>(itycl.data(), 200, nummat),
                                       FView<const double, 3>(parcl.data(), 10, 200, nummat)});
}

// A 3x3 patch of four-node quadrilaterals (type 2) on a 4x4 grid of nodes numbered row by
// row; material 1 is active, material 2 carries the activity value v.
struct Patch {
  RunData rd;
  std::vector<int> lnods, imatel, ltype, nnel, ifluxnode;
  std::vector<double> parcl;
  explicit Patch(double v, int middle_material = 2) {
    rd.dims.numnp = 16;
    rd.dims.numel = 9;
    rd.dims.ndim = 2;
    rd.dims.mnnel = 4;
    rd.dims.nummat = 2;
    rd.opts.ioptpl = 1;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) {
        const int n1 = r * 4 + c + 1;
        lnods.insert(lnods.end(), {n1, n1 + 1, n1 + 5, n1 + 4});
        imatel.push_back(1);
        ltype.push_back(2);
        nnel.push_back(4);
      }
    imatel[4] = middle_material;  // the middle element
    ifluxnode.assign(3 * 16, 0);
    parcl.assign(10 * 200 * 2, 0.0);
    par(1, 50, 2) = v;
    par(6, 50, 2) = 7;  // flux type of the excavated nodes
  }
  double& par(int i, int icl, int m) { return parcl[(i - 1) + 10 * ((icl - 1) + 200 * (m - 1))]; }
  flow::MaterialModelSet models() const { return models_of(parcl, 2); }
};

const std::vector<int> inner = {6, 7, 10, 11};
bool is_inner(int n) { return n == 6 || n == 7 || n == 10 || n == 11; }

TEST(Activity, AllActivePatchFlagsTheTwelveOuterNodes) {
  Patch p(0.0);
  std::vector<int> act(16), flag(16);
  elem_activity(p.rd, act, p.nnel, p.imatel, p.lnods, p.ifluxnode, p.models());
  const auto inc = node_elem_incidence(p.rd, p.lnods);
  EXPECT_EQ(inc.mxelnode, 4);
  Channels ch(std::filesystem::temp_directory_path().string());
  const auto nf = faces(ch, p.rd, p.ltype);
  active_nodes(p.rd, inc, flag, p.lnods, p.nnel, p.ltype, p.imatel, p.models(), nf);
  int flagged = 0;
  for (int n = 1; n <= 16; ++n) {
    EXPECT_EQ(flag[n - 1], is_inner(n) ? 0 : 1) << "node " << n;
    flagged += flag[n - 1];
    // 1000 per element at the node: corners 1, edges 2, inner nodes 4.
    const int row = (n - 1) / 4, col = (n - 1) % 4;
    const int elements = (row == 0 || row == 3 ? 1 : 2) * (col == 0 || col == 3 ? 1 : 2);
    EXPECT_EQ(act[n - 1], 1000 * elements) << "node " << n;
  }
  EXPECT_EQ(flagged, 12);
  for (int v : p.ifluxnode) EXPECT_EQ(v, 0);
}

TEST(Activity, InactiveMiddleElementOpensItsEdges) {
  Patch p(-1.0);
  std::vector<int> act(16), flag(16);
  elem_activity(p.rd, act, p.nnel, p.imatel, p.lnods, p.ifluxnode, p.models());
  const auto inc = node_elem_incidence(p.rd, p.lnods);
  Channels ch(std::filesystem::temp_directory_path().string());
  active_nodes(p.rd, inc, flag, p.lnods, p.nnel, p.ltype, p.imatel, p.models(),
               faces(ch, p.rd, p.ltype));
  for (int n : inner) {
    EXPECT_EQ(act[n - 1], 2999) << "node " << n;
    EXPECT_EQ(flag[n - 1], 1) << "node " << n;
    EXPECT_EQ(p.ifluxnode[n - 1], 7) << "node " << n;  // first free slot
  }
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(flag[n - 1], 1);
}

TEST(Activity, ActivityValueIsTruncatedTowardZero) {
  // -0.9 leaves the material active, -1.5 makes it inactive.
  for (auto [v, expected] : {std::pair{-0.9, 4000}, std::pair{-1.5, 2999}}) {
    Patch p(v);
    std::vector<int> act(16);
    elem_activity(p.rd, act, p.nnel, p.imatel, p.lnods, p.ifluxnode, p.models());
    EXPECT_EQ(act[5], expected) << "v = " << v;
  }
}

TEST(Activity, FluxSlotsOfExcavatedNodes) {
  Patch p(-1.0);
  // Node 6: slot 1 holds the type already; node 7: slots 1 and 2 taken, slot 3 replaced;
  // node 10: slot 1 taken, slot 2 free.
  auto slot = [&](int n, int k) -> int& { return p.ifluxnode[(n - 1) + 16 * (k - 1)]; };
  slot(6, 1) = 7;
  slot(7, 1) = 1;
  slot(7, 2) = 2;
  slot(7, 3) = 3;
  slot(10, 1) = 4;
  std::vector<int> act(16);
  elem_activity(p.rd, act, p.nnel, p.imatel, p.lnods, p.ifluxnode, p.models());
  EXPECT_EQ(slot(6, 1), 7);
  EXPECT_EQ(slot(6, 2), 0);
  EXPECT_EQ(slot(7, 3), 7);
  EXPECT_EQ(slot(10, 2), 7);
  EXPECT_EQ(slot(11, 1), 7);
  // Without flow nothing is put on the nodes.
  Patch q(-1.0);
  q.rd.opts.ioptpl = 0;
  elem_activity(q.rd, act, q.nnel, q.imatel, q.lnods, q.ifluxnode, q.models());
  for (int v : q.ifluxnode) EXPECT_EQ(v, 0);
}

TEST(Activity, NodeOfInactiveElementsOnlyIsNegative) {
  Patch p(-1.0);
  p.imatel.assign(9, 2);
  std::vector<int> act(16);
  elem_activity(p.rd, act, p.nnel, p.imatel, p.lnods, p.ifluxnode, p.models());
  EXPECT_EQ(act[0], -1);
  EXPECT_EQ(act[5], -4);
}

TEST(Activity, FacesPerElementType) {
  Channels ch(std::filesystem::temp_directory_path().string());
  RunData rd;
  rd.dims.ndim = 2;
  const std::vector<int> types2 = {1, 12};
  auto nf = faces(ch, rd, types2);
  EXPECT_EQ(nf[0], 3);
  EXPECT_EQ(nf[11], 3);
  EXPECT_EQ(nf[13], 3);
  EXPECT_EQ(nf[8], 4);
  EXPECT_EQ(nf[6], 0);
  rd.dims.ndim = 3;
  nf = faces(ch, rd, types2);
  EXPECT_EQ(nf[0], 4);
  EXPECT_EQ(nf[1], 0);  // prism of type 2
  EXPECT_EQ(nf[2], 6);
  EXPECT_EQ(nf[25], 5);
  EXPECT_EQ(nf[32], 16);
  const std::vector<int> too_high = {1, 34};
  EXPECT_THROW(faces(ch, rd, too_high), RunStop);
}

TEST(Activity, IncidenceListsEveryElementOnceInOrder) {
  Patch p(0.0);
  // An element that names a node twice still appears once in its list.
  p.lnods[0 * 4 + 3] = 2;  // element 1: nodes 1 2 6 2
  const auto inc = node_elem_incidence(p.rd, p.lnods);
  auto iel = inc.view(16);
  EXPECT_EQ(iel(1, 2), 1);
  EXPECT_EQ(iel(2, 2), 2);
  EXPECT_EQ(iel(3, 2), 0);
  EXPECT_EQ(iel(1, 6), 1);
  EXPECT_EQ(iel(2, 6), 2);
  EXPECT_EQ(iel(3, 6), 4);
  EXPECT_EQ(iel(4, 6), 5);
}

// A 2x2x2 block of eight-node hexahedra (27 nodes, node 14 in the middle); hexahedron 1
// belongs to material 2 with activity value v.
void hex_block(double v, std::vector<int>& flag) {
  RunData rd;
  rd.dims.ndim = 3;
  rd.dims.numnp = 27;
  rd.dims.numel = 8;
  rd.dims.mnnel = 8;
  rd.dims.nummat = 2;
  std::vector<int> lnods, imatel, ltype(8, 3), nnel(8, 8);
  auto node = [](int i, int j, int k) { return 1 + i + 3 * j + 9 * k; };
  for (int c = 0; c < 2; ++c)
    for (int b = 0; b < 2; ++b)
      for (int a = 0; a < 2; ++a) {
        for (int k : {c, c + 1})
          lnods.insert(lnods.end(), {node(a, b, k), node(a + 1, b, k), node(a + 1, b + 1, k),
                                     node(a, b + 1, k)});
        imatel.push_back(lnods.size() == 8 ? 2 : 1);
      }
  std::vector<double> parcl(10 * 200 * 2, 0.0);
  parcl[(50 - 1) * 10 + 2000] = v;
  const auto inc = node_elem_incidence(rd, lnods);
  Channels ch(std::filesystem::temp_directory_path().string());
  flag.assign(27, 0);
  active_nodes(rd, inc, flag, lnods, nnel, ltype, imatel,
               models_of(parcl, 2), faces(ch, rd, ltype));
}

TEST(Activity, HexahedraAcrossQuadrilateralFaces) {
  std::vector<int> flag;
  hex_block(0.0, flag);
  for (int n = 1; n <= 27; ++n) EXPECT_EQ(flag[n - 1], n == 14 ? 0 : 1) << n;
  // v = -2 still counts as a neighbour across quadrilateral faces: the middle stays inside.
  hex_block(-2.0, flag);
  EXPECT_EQ(flag[13], 0);
  // v = -1 does not: its faces towards the middle become boundary faces.
  hex_block(-1.0, flag);
  EXPECT_EQ(flag[13], 1);
}

TEST(Activity, OneDimensionFlagsEveryNode) {
  RunData rd;
  rd.dims.ndim = 1;
  rd.dims.numnp = 3;
  rd.dims.numel = 2;
  rd.dims.mnnel = 2;
  rd.dims.nummat = 1;
  std::vector<int> lnods = {1, 2, 2, 3}, imatel = {1, 1}, ltype = {1, 1}, nnel = {2, 2};
  std::vector<double> parcl(2000, 0.0);
  std::vector<int> flag(3, 0);
  const auto inc = node_elem_incidence(rd, lnods);
  active_nodes(rd, inc, flag, lnods, nnel, ltype, imatel,
               models_of(parcl, 1), {});
  EXPECT_EQ(flag, (std::vector<int>{1, 1, 1}));
}

}  // namespace
}  // namespace porvane::run
