// Grouped total-flux boundary conditions.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "base/fatal.hpp"
#include "boundary/group_flux.hpp"

namespace porvane::boundary {
namespace {

// Two nodes, one mechanical type, flux types with the given kinds and keys; the boundary
// quantities of flux type j over the two nodes are q[j-1].
struct Fluxes {
  RunData rd;
  std::vector<double> pflux, bcnodq;
  Fluxes(std::vector<double> kinds, std::vector<double> keys, std::vector<std::array<double, 2>> q) {
    const int nt = static_cast<int>(kinds.size());
    rd.dims.numnp = 2;
    rd.dims.nfdtype = 1;
    rd.dims.nfluxtype = nt;
    rd.dims.npflux = 40;
    pflux.assign(40 * nt, 0.0);
    for (int j = 1; j <= nt; ++j) {
      p(20, j) = kinds[j - 1];
      p(21, j) = keys[j - 1];
      for (int k : {2, 9, 14, 22, 29, 34}) p(k, j) = 10.0;
      p(3, j) = 10.0;  // not a spread value
    }
    bcnodq.assign(2 * (1 + nt), 0.0);
    for (int n = 0; n < 2; ++n)
      for (int j = 1; j <= nt; ++j) bcnodq[n * (1 + nt) + j - 1] = q[j - 1][n];
  }
  double& p(int i, int j) { return pflux[(i - 1) + 40 * (j - 1)]; }
  void spread() {
    Channels ch(std::filesystem::temp_directory_path().string());
    spread_group_flux(ch, rd, FView<double, 2>(pflux.data(), 40, rd.dims.nfluxtype), bcnodq);
  }
};

TEST(GroupFlux, KeysWithinOneTenthFormOneGroup) {
  Fluxes f({-5, -5}, {1.0, 1.05}, {{{1, 1}}, {{1, 2}}});
  f.spread();
  for (int j = 1; j <= 2; ++j) {
    for (int k : {2, 9, 14, 22, 29, 34}) EXPECT_DOUBLE_EQ(f.p(k, j), 10.0 / 5.0) << k;
    EXPECT_DOUBLE_EQ(f.p(3, j), 10.0);
    EXPECT_EQ(f.p(20, j), 2.0);
    EXPECT_EQ(f.p(21, j), 0.0);
  }
}

TEST(GroupFlux, DistantKeysFormTwoGroups) {
  Fluxes f({-5, -5}, {1.0, 1.2}, {{{1, 1}}, {{1, 2}}});
  f.spread();
  EXPECT_DOUBLE_EQ(f.p(2, 1), 10.0 / 2.0);
  EXPECT_DOUBLE_EQ(f.p(2, 2), 10.0 / 3.0);
}

TEST(GroupFlux, OnlyKindMinusFiveTypesAreGrouped) {
  // Type 1 is an ordinary flux with a value near the key of type 2 in its parameter 21 (an
  // increment): it is neither grouped nor changed, and type 2 forms its own group.
  Fluxes f({2, -5}, {1.0, 1.02}, {{{4, 4}}, {{1, 2}}});
  f.spread();
  EXPECT_EQ(f.p(2, 1), 10.0);
  EXPECT_EQ(f.p(21, 1), 1.0);
  EXPECT_DOUBLE_EQ(f.p(2, 2), 10.0 / 3.0);
  EXPECT_EQ(f.p(20, 2), 2.0);
}

TEST(GroupFlux, FirstTypeAloneOpensItsGroup) {
  Fluxes f({-5}, {1.0}, {{{2, 2}}});
  f.spread();
  EXPECT_DOUBLE_EQ(f.p(2, 1), 10.0 / 4.0);
  EXPECT_EQ(f.p(20, 1), 2.0);
}

TEST(GroupFlux, DisplacementsShiftTheQuantitiesByTheMechanicalTypes) {
  Fluxes f({-5}, {1.0}, {{{2, 2}}});
  f.rd.opts.ioptdispl = 1;
  // The flux quantities then stand after the nfdtype mechanical ones: put them there.
  f.bcnodq = {9, 1, 9, 3};
  f.spread();
  EXPECT_DOUBLE_EQ(f.p(2, 1), 10.0 / 4.0);
}

TEST(GroupFlux, GroupWithoutBoundaryQuantityIsRefused) {
  Fluxes f({-5, -5}, {1.0, 1.05}, {{{0, 0}}, {{0, 0}}});
  EXPECT_THROW(f.spread(), RunStop);
}

TEST(GroupFlux, NoKindMinusFiveChangesNothing) {
  Fluxes f({2, 1}, {1.0, 1.0}, {{{0, 0}}, {{0, 0}}});
  const auto before = f.pflux;
  f.spread();
  EXPECT_EQ(f.pflux, before);
}

}  // namespace
}  // namespace porvane::boundary
