// The block-sparse pattern built from the element connectivity.
#include <gtest/gtest.h>

#include <set>

#include "base/fatal.hpp"
#include "system_fixtures.hpp"

namespace porvane {
namespace {

using testing::Mesh;
using testing::ScratchDir;

class SparsePattern : public ScratchDir {};

Mesh two_triangles() {
  Mesh m;
  m.numnp = 4;
  m.mnnel = 3;
  m.add({1, 2, 3});
  m.add({2, 4, 3});
  return m;
}

// Runs sparse_structure with a given nz; the listing goes to fort.7.
int build(const Mesh& m, int ndf, int nz, std::vector<int>& iasp, std::vector<int>& jasp,
          Channels& ch) {
  const auto ne = testing::node_elements(m);
  iasp.assign(m.numnp + 1, 0);
  jasp.assign(std::max(nz, 0), 0);
  const auto sz = SystemSizes::block_sparse_storage(m.numnp, ndf, 2, m.mnnel, nz);
  return sparse_structure(m.lnods_view(), ne.view(m.numnp), m.nnel, iasp, jasp, sz, ch, 7);
}

TEST_F(SparsePattern, TwoTrianglesGiveFourteenBlocks) {
  Channels ch(dir.string());
  std::vector<int> iasp, jasp;
  EXPECT_EQ(build(two_triangles(), 2, 14, iasp, jasp, ch), 14);
  EXPECT_EQ(iasp, (std::vector<int>{1, 4, 8, 12, 15}));
  EXPECT_EQ(jasp, (std::vector<int>{1, 2, 3, 1, 2, 3, 4, 1, 2, 3, 4, 2, 3, 4}));
}

TEST_F(SparsePattern, ReportLinesInTheListing) {
  {
    Channels ch(dir.string());
    std::vector<int> iasp, jasp;
    build(two_triangles(), 2, 14, iasp, jasp, ch);
  }
  // Free-format lines: one blank, then the items (texts as they are, integers in I12).
  std::string expect = " SPARSE MATRIX STRUCTURE:\n";
  for (int n = 1; n <= 4; ++n)
    expect += "  Processing node           " + std::to_string(n) + " of            4\n";
  expect += "\n\n Number of non-zero blocks  in the jacobian matrix (nz):        14\n"
            " Number of non-zero coefficients  in the jacobian matrix (nz*ndf*ndf):        56\n"
            "\n";
  EXPECT_EQ(file(7), expect);
}

TEST_F(SparsePattern, RoomEqualToTheCountPassesOneLessStops) {
  std::vector<int> iasp, jasp;
  {
    Channels ch(dir.string());
    EXPECT_EQ(build(two_triangles(), 1, 14, iasp, jasp, ch), 14);
  }
  {
    Channels ch(dir.string());
    try {
      build(two_triangles(), 1, 13, iasp, jasp, ch);
      FAIL() << "nz = 13 must stop the run";
    } catch (const RunStop& stop) {
      EXPECT_NE(stop.status(), 0);
    }
  }
  const std::string listing = file(7);
  EXPECT_NE(listing.find(" stop, nz insufficient, use nz=          14\n"), std::string::npos)
      << listing;
}

TEST_F(SparsePattern, IsolatedNodeRepeatedNodeAndSymmetryOnAMesh) {
  // A 5 x 4 quad mesh numbered in an irregular order, one element listing a node twice
  // (a degenerate quad), and a last node that belongs to no element.
  Mesh m = testing::quad_mesh(5, 4);
  const int perm[] = {0, 7, 3, 12, 19, 1, 14, 5, 9, 16, 2, 11, 18, 6, 13, 4, 10, 17, 8, 15};
  for (int& node : m.lnods)
    if (node > 0) node = perm[node - 1] + 1;
  m.numnp = 21;
  m.add({21 - 1, 21 - 1, 3, 4});  // node 20 listed twice
  Channels ch(dir.string());
  std::vector<int> iasp, jasp;
  const int total = build(m, 1, 1000, iasp, jasp, ch);
  EXPECT_EQ(iasp.back() - 1, total);
  std::set<std::pair<int, int>> pairs;
  for (int n = 1; n <= m.numnp; ++n) {
    bool diagonal = false;
    for (int k = iasp[n - 1]; k < iasp[n]; ++k) {
      if (k > iasp[n - 1]) {
        EXPECT_LT(jasp[k - 2], jasp[k - 1]) << "row " << n;
      }
      diagonal |= jasp[k - 1] == n;
      pairs.insert({n, jasp[k - 1]});
    }
    EXPECT_TRUE(diagonal) << "row " << n;
  }
  for (const auto& [p, q] : pairs) EXPECT_TRUE(pairs.count({q, p})) << p << " " << q;
  // Exactly the pairs that share an element, and the diagonal.
  std::set<std::pair<int, int>> expect;
  for (int n = 1; n <= m.numnp; ++n) expect.insert({n, n});
  for (int e = 0; e < m.numel; ++e)
    for (int i = 0; i < m.nnel[e]; ++i)
      for (int j = 0; j < m.nnel[e]; ++j)
        expect.insert({m.lnods[e * m.mnnel + i], m.lnods[e * m.mnnel + j]});
  EXPECT_EQ(pairs, expect);
  // The isolated node has its diagonal block only.
  EXPECT_EQ(iasp[21] - iasp[20], 1);
  EXPECT_EQ(jasp[iasp[20] - 1], 21);
}

}  // namespace
}  // namespace porvane
