// Nodal shares of the boundary length and area: their sums, the split among the nodes of an
// edge or face, axisymmetry, activity and excluded materials.
#include <gtest/gtest.h>

#include <numbers>
#include <numeric>
#include <vector>

#include "boundary/distribute_bc.hpp"
#include "boundary_fixture.hpp"

namespace porvane::boundary::test {

namespace {

using std::numbers::pi;

// A mesh of one material whose every node carries mechanical type 1 and flux type 1.
struct Mesh {
  int ndim = 2, numnp = 0, mnnel = 0;
  std::vector<double> coord;
  std::vector<int> lnods, nnel, ltype, imatel, ifd, iflux, active;
  std::vector<double> parcl = std::vector<double>(10 * 200, 0.0);
  std::vector<int> itycl = std::vector<int>(200, 0);
  std::vector<int> nfaces = std::vector<int>(33, 0);
  RunData rd;

  Mesh(int dim, std::vector<double> xyz, int mn) : ndim(dim), mnnel(mn), coord(std::move(xyz)) {
    numnp = static_cast<int>(coord.size()) / ndim;
    ifd.assign(3 * numnp, 0);
    iflux.assign(3 * numnp, 0);
    for (int n = 0; n < numnp; ++n) ifd[n] = iflux[n] = 1;
    active.assign(numnp, 1);
    nfaces[0] = dim == 3 ? 4 : 3;
    nfaces[2] = 6;
    nfaces[25] = 5;
    nfaces[32] = 16;
    rd.dims.ndim = dim;
    rd.dims.numnp = numnp;
    rd.dims.nfdtype = 1;
    rd.dims.nfluxtype = 1;
    rd.opts.ioptdispl = 1;
    rd.opts.ioptpl = 1;
  }
  void element(int type, std::vector<int> nodes) {
    nnel.push_back(static_cast<int>(nodes.size()));
    nodes.resize(mnnel, 0);
    lnods.insert(lnods.end(), nodes.begin(), nodes.end());
    ltype.push_back(type);
    imatel.push_back(1);
    rd.dims.numel = static_cast<int>(ltype.size());
  }
  // D(1, n) mechanical and D(2, n) flux shares.
  std::vector<double> run(Channels& ch) {
    std::vector<double> d(2 * numnp, -1.0);
    const flow::MaterialModelSet models = flow::MaterialModelSet::read(
        {FView<const int, 2>(itycl.data(), 200, 1), FView<const double, 3>(parcl.data(), 10, 200, 1)});
    const DistributeArrays a{FView<const int, 2>(ifd.data(), numnp, 3),
                             FView<const int, 2>(iflux.data(), numnp, 3),
                             active,
                             FView<const double, 2>(coord.data(), ndim, numnp),
                             FView<const int, 2>(lnods.data(), mnnel, rd.dims.numel),
                             nnel,
                             ltype,
                             imatel,
                             &models,
                             nfaces};
    distribute_bc(ch, rd, a, FView<double, 2>(d.data(), 2, numnp));
    return d;
  }
  static double mech(const std::vector<double>& d, int n) { return d[2 * (n - 1)]; }
  static double flux(const std::vector<double>& d, int n) { return d[2 * (n - 1) + 1]; }
  static double sum(const std::vector<double>& d, int k) {
    double s = 0;
    for (std::size_t i = k - 1; i < d.size(); i += 2) s += d[i];
    return s;
  }
};

}  // namespace

using DistributeBc = ScratchChannels;

TEST_F(DistributeBc, LinearEdgesShareTheirLengthHalfAndHalf) {
  // Two quadrilaterals side by side, 2 and 3 long; only the bottom nodes carry types.
  Mesh m(2, {0, 0, 2, 0, 5, 0, 5, 1, 2, 1, 0, 1}, 4);
  m.element(2, {1, 2, 5, 6});
  m.element(2, {2, 3, 4, 5});
  for (int n : {4, 5, 6}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
  const auto d = m.run(ch());
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 1), 1.0);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 2), 2.5);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 3), 1.5);
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 1), 5.0);
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 2), 5.0);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 4), 0.0);
}

TEST_F(DistributeBc, QuadraticTriangleEdgeGivesCornersAThirdOfEachHalf) {
  // Six-node triangle; the edge 1-4-2 of total length 2L = 4 lies on the boundary.
  Mesh m(2, {0, 0, 4, 0, 0, 4, 2, 0, 2, 2, 0, 2}, 6);
  m.element(12, {1, 2, 3, 4, 5, 6});
  for (int n : {3, 5, 6}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
  const auto d = m.run(ch());
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 1), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 2), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 4), 8.0 / 3.0);
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 2), 4.0);
}

TEST_F(DistributeBc, AxisymmetricSharesSumToTwoPiTimesTheIntegralOfTheRadius) {
  // Edge from r = 1 to r = 3 (linear quadrilateral) and a quadratic triangle edge from r = 3
  // to r = 5.
  for (int type : {2, 12}) {
    Mesh m = type == 2 ? Mesh(2, {1, 0, 3, 0, 3, 1, 1, 1}, 4)
                       : Mesh(2, {3, 0, 5, 0, 3, 2, 4, 0, 4, 1, 3, 1}, 6);
    if (type == 2) {
      m.element(2, {1, 2, 3, 4});
      for (int n : {3, 4}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
    } else {
      m.element(12, {1, 2, 3, 4, 5, 6});
      for (int n : {3, 5, 6}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
    }
    m.rd.dims.iaxisym = 1;
    const auto d = m.run(ch());
    const double r1 = type == 2 ? 1.0 : 3.0, r2 = r1 + 2.0;
    const double exact = 2.0 * pi * (r1 + r2) / 2.0 * 2.0;  // 2 pi int r dl
    EXPECT_NEAR(Mesh::sum(d, 1), exact, 1e-12) << type;
    EXPECT_NEAR(Mesh::sum(d, 2), exact, 1e-12) << type;
    if (type == 2) {
      EXPECT_NEAR(Mesh::flux(d, 1), pi * 2.0 * (2.0 * 1.0 + 3.0) / 3.0, 1e-12);
      EXPECT_NEAR(Mesh::flux(d, 2), pi * 2.0 * (1.0 + 2.0 * 3.0) / 3.0, 1e-12);
    }
  }
}

TEST_F(DistributeBc, RadialBarNodeTakesItsWholeRingForEveryAxisymmetricSetting) {
  // A radial bar from r = 0 to r = 2: its element volumes take 2 pi x for iaxisym 1 and 2
  // alike, so its boundary nodes carry the ring 2 pi x (the node on the axis carries 1).
  for (int iaxisym : {0, 1, 2}) {
    Mesh m(1, {0.0, 2.0}, 2);
    m.element(1, {1, 2});
    m.rd.dims.iaxisym = iaxisym;
    const auto d = m.run(ch());
    const double ring = iaxisym == 0 ? 1.0 : 2.0 * pi * 2.0;
    EXPECT_EQ(Mesh::flux(d, 1), 1.0) << iaxisym;
    EXPECT_EQ(Mesh::mech(d, 1), 1.0) << iaxisym;
    EXPECT_NEAR(Mesh::flux(d, 2), ring, 1e-14 * ring) << iaxisym;
    EXPECT_NEAR(Mesh::mech(d, 2), ring, 1e-14 * ring) << iaxisym;
  }
}

TEST_F(DistributeBc, FacesOfEverySolidTypeShareTheirArea) {
  struct Case {
    int type;
    std::vector<double> xyz;
    std::vector<int> face;  // local nodes that carry the types
    double area;
  };
  // Unit cube corners, a right prism and tetrahedra with one face on z = 0.
  const std::vector<double> cube{0, 0, 0, 2, 0, 0, 2, 3, 0, 0, 3, 0, 0, 0, 1, 2, 0, 1, 2, 3, 1, 0, 3, 1};
  const std::vector<double> prism{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 2, 0, 1, 0, 2, 1};
  const std::vector<double> tet{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1};
  std::vector<double> tet10 = tet;
  // Mid-side nodes 5..10 on edges 1-2, 2-3, 1-3, 1-4, 2-4, 3-4.
  for (auto [a, b] : {std::pair{1, 2}, {2, 3}, {1, 3}, {1, 4}, {2, 4}, {3, 4}})
    for (int c = 0; c < 3; ++c) tet10.push_back(0.5 * (tet[3 * (a - 1) + c] + tet[3 * (b - 1) + c]));
  const std::vector<Case> cases{{3, cube, {1, 2, 3, 4}, 6.0},
                                {26, prism, {1, 2, 3}, 2.0},
                                {26, prism, {1, 2, 4, 5}, 2.0},
                                {1, tet, {1, 2, 3}, 2.0},
                                {33, tet10, {1, 2, 3, 5, 6, 7}, 2.0}};
  for (const Case& c : cases) {
    const int nn = static_cast<int>(c.xyz.size()) / 3;
    Mesh m(3, c.xyz, nn);
    std::vector<int> nodes(nn);
    std::iota(nodes.begin(), nodes.end(), 1);
    m.element(c.type, nodes);
    for (int n = 1; n <= nn; ++n)
      if (std::find(c.face.begin(), c.face.end(), n) == c.face.end()) m.ifd[n - 1] = m.iflux[n - 1] = 0;
    const auto d = m.run(ch());
    EXPECT_NEAR(Mesh::sum(d, 2), c.area, 1e-12) << c.type;
    EXPECT_NEAR(Mesh::sum(d, 1), c.area, 1e-9) << c.type;  // the corner's 1e-10 share
    if (c.type == 33) {
      // Corner sub-triangles: corners two thirds, mid-side nodes one sixth of each (area 1/2);
      // the central one a third to each mid-side node.
      EXPECT_NEAR(Mesh::flux(d, 1), 0.5 * 2.0 / 3.0, 1e-12);
      EXPECT_NEAR(Mesh::flux(d, 5), 2 * 0.5 / 6.0 + 0.5 / 3.0, 1e-12);
      EXPECT_NEAR(Mesh::mech(d, 5), 2 * 0.5 / 2.0 + 0.5 / 3.0, 1e-9);
    }
  }
}

TEST_F(DistributeBc, InactiveNodesAndExcludedMaterials) {
  Mesh m(2, {0, 0, 2, 0, 2, 1, 0, 1}, 4);
  m.element(2, {1, 2, 3, 4});
  for (int n : {3, 4}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
  m.active[1] = 0;
  auto d = m.run(ch());
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 1), 0.0);
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 2), 1.0);  // half the length
  m.active[1] = 1;
  m.parcl[10 * 49] = -1.0;  // parcl(1, 50, 1) < 0
  d = m.run(ch());
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 1), 0.0);
  EXPECT_DOUBLE_EQ(Mesh::sum(d, 2), 0.0);
}

TEST_F(DistributeBc, TwoSlotsOfOneTypeAndFluxColumnsWithoutDisplacements) {
  Mesh m(2, {0, 0, 2, 0, 2, 1, 0, 1}, 4);
  m.element(2, {1, 2, 3, 4});
  for (int n : {3, 4}) m.ifd[n - 1] = m.iflux[n - 1] = 0;
  m.iflux[m.numnp + 0] = 1;  // node 1 carries flux type 1 in slots 1 and 2
  m.rd.opts.ioptdispl = 0;
  const auto d = m.run(ch());
  // Without displacements flux type 1 is column 1; the pair (slot 1, slot 1) and (slot 2,
  // slot 1) each add the half-length.
  EXPECT_DOUBLE_EQ(Mesh::mech(d, 1), 2.0);
  EXPECT_DOUBLE_EQ(Mesh::mech(d, 2), 2.0);
  EXPECT_DOUBLE_EQ(Mesh::flux(d, 1), 0.0);
}

}  // namespace porvane::boundary::test
