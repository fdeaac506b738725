// Prescribed mechanical values over time: ramped forces with the boundary share, linear and
// depth profiles, the water load, penalty displacements and their refusals.
#include <gtest/gtest.h>

#include <vector>

#include "boundary/mech_bc_time.hpp"
#include "boundary_fixture.hpp"
#include "system/system_sizes.hpp"

namespace porvane::boundary::test {

namespace {

// numnp nodes with displacements only; one mechanical type.
struct MechProblem {
  RunData rd;
  int d, npfd, h;
  std::vector<int> ifd;
  std::vector<double> pfd, grhs, unk, unk2, dist, coord, gmat, emat;
  SystemSizes sizes;
  MechProblem(int ndim, int numnp) : d(ndim) {
    npfd = (2 * d + 4) * d + 2;
    h = npfd / 2;
    rd.dims.ndim = d;
    rd.dims.numnp = numnp;
    rd.dims.ndf = d;
    rd.dims.numnu = numnp * d;
    rd.dims.npfd = npfd;
    rd.dims.nfdtype = 1;
    rd.dims.nfluxtype = 1;
    rd.ts.timei = 0.0;
    rd.ts.timef = 100.0;
    rd.ts.time = 40.0;
    rd.ts.dtime = 10.0;  // r = 0.5 at the end of the step
    ifd.assign(3 * numnp, 0);
    pfd.assign(npfd, 0.0);
    grhs.assign(numnp * d, 0.0);
    unk.assign(3 * numnp * d, 0.0);
    unk2.assign(3 * numnp * d, 0.0);
    dist.assign(2 * numnp, 0.0);
    coord.assign(d * numnp, 0.0);
    sizes = SystemSizes::band_storage(numnp, d, d, 1, 0);
    gmat.assign(sizes.gmat_size(), 0.0);
  }
  double& Q(int k) { return pfd[k - 1]; }
  double& nu(int k, int c) { return Q(2 * d + (k - 1) * d + c); }
  void run(Channels& ch, int ivalueonly = 0) {
    std::fill(grhs.begin(), grhs.end(), 0.0);
    std::fill(gmat.begin(), gmat.end(), 0.0);
    GlobalMatrix gm(sizes, gmat, emat);
    gm.set_ivalueonly(ivalueonly);
    const int nn = rd.dims.numnp;
    const MechBcArrays a{{ifd.data(), nn, 3},
                         {pfd.data(), npfd, 1},
                         grhs,
                         {unk.data(), nn * d, 3},
                         {unk2.data(), nn * d, 3},
                         {dist.data(), 2, nn},
                         {coord.data(), d, nn}};
    mech_bc_time(ch, rd, a, gm);
  }
  double entry(int J, int M) {
    GlobalMatrix gm(sizes, gmat, emat);
    return gm.entry(J, M);
  }
};

}  // namespace

using MechBcTime = ScratchChannels;

TEST_F(MechBcTime, RampedForcesScaledByTheBoundaryShare) {
  MechProblem m(2, 1);
  m.ifd[0] = 1;
  m.Q(1) = 3.0;
  m.Q(2) = -1.0;
  m.Q(m.h + 1) = 2.0;
  m.Q(m.h + 2) = -4.0;
  m.dist[0] = 0.5;
  m.Q(m.npfd) = 0.0;  // kind 0: nodal force, no share
  m.run(ch());
  EXPECT_DOUBLE_EQ(m.grhs[0], 3.0 + 0.5 * 2.0);
  EXPECT_DOUBLE_EQ(m.grhs[1], -1.0 - 0.5 * 4.0);
  m.Q(m.npfd) = 1.0;  // kind 1: per unit length, at the end of the interval
  m.rd.ts.time = 90.0;
  m.run(ch());
  EXPECT_DOUBLE_EQ(m.grhs[0], 0.5 * (3.0 + 2.0));
  EXPECT_DOUBLE_EQ(m.grhs[1], 0.5 * (-1.0 - 4.0));
}

TEST_F(MechBcTime, LinearAndDepthProfiles) {
  // Kind 2 from (0, 0) to (10, 0): half the increment at x = 5, none at x < 0.
  MechProblem m(2, 2);
  m.ifd[0] = m.ifd[1] = 1;
  m.coord = {5.0, 0.0, -2.0, 0.0};
  m.Q(1) = 1.0;
  m.Q(m.h + 1) = 4.0;
  m.nu(1, 1) = 10.0;
  m.Q(m.npfd) = 2.0;
  m.dist = {1.0, 0.0, 2.0, 0.0};
  m.run(ch());
  EXPECT_DOUBLE_EQ(m.grhs[0], 1.0 * (1.0 + 2.0));
  EXPECT_DOUBLE_EQ(m.grhs[2], 2.0 * 1.0);
  // Kind 3 in three dimensions with z1 = 0, z2 = -10, z3 = -20 and profile force 6 in x.
  MechProblem t(3, 3);
  for (int n = 0; n < 3; ++n) t.ifd[n] = 1;
  t.coord = {0, 0, -5, 0, 0, -15, 0, 0, -25};
  t.Q(1) = 1.0;
  t.Q(t.h + 1) = 8.0;
  t.Q(4) = 0.0;
  t.Q(5) = -10.0;
  t.Q(6) = -20.0;
  t.nu(1, 1) = 6.0;
  t.Q(t.npfd) = 3.0;
  t.dist = {1.0, 0.0, 1.0, 0.0, 1.0, 0.0};
  t.run(ch());
  EXPECT_DOUBLE_EQ(t.grhs[0], 1.0 + 3.0);
  EXPECT_DOUBLE_EQ(t.grhs[3], 1.0 + 6.0 + 0.5 * 8.0);
  EXPECT_DOUBLE_EQ(t.grhs[6], 1.0);
}

TEST_F(MechBcTime, WaterLoadOnAFace) {
  MechProblem m(2, 1);
  m.ifd[0] = 1;
  m.Q(m.h + 4) = -10.0;  // level 10 held for the interval
  m.Q(m.h + 5) = 1.0;
  m.Q(m.h + 6) = 1.0;
  m.Q(m.h + 7) = -10.0;
  m.Q(m.npfd) = 0.0;
  m.run(ch());
  EXPECT_NEAR(m.grhs[0], 0.0981, 1e-15);
  EXPECT_NEAR(m.grhs[1], -0.0981, 1e-15);
}

TEST_F(MechBcTime, PenaltyHoldsTheIncrementOrTheTotal) {
  MechProblem m(2, 1);
  m.ifd[0] = 1;
  m.nu(1, 1) = 1.0;
  m.nu(2, 2) = 1.0;
  m.Q(m.h) = 1e6;
  m.Q(3) = 0.01;  // rate along the first direction
  m.Q(m.npfd) = 0.0;
  m.unk = {0.5, 0.2, 0, 0, 0, 0};
  m.unk2 = {0.6, 0.2, 0, 0, 0, 0};
  m.run(ch());
  // Pulled from the increment 0.1 towards 0.01 * 10 = 0.1 in x, from 0 to 0 in y.
  EXPECT_NEAR(m.grhs[0], 0.0, 1e-9);
  EXPECT_EQ(m.grhs[1], 0.0);
  EXPECT_DOUBLE_EQ(m.entry(1, 1), 1e6);
  EXPECT_DOUBLE_EQ(m.entry(2, 2), 1e6);
  // A negative coefficient holds the total displacement at 0; no matrix while value-only.
  m.Q(3) = 0.0;
  m.Q(m.h) = -1e6;
  m.run(ch(), 1);
  EXPECT_DOUBLE_EQ(m.grhs[0], -1e6 * 0.6);
  EXPECT_DOUBLE_EQ(m.grhs[1], -1e6 * 0.2);
  EXPECT_EQ(m.entry(1, 1), 0.0);
  m.Q(4) = 0.01;
  EXPECT_THROW(m.run(ch()), RunStop);
  EXPECT_EQ(text(111),
            "  Gamma negative is not compatible with              displacement rate not equal "
            "to 0.0\n");
}

TEST_F(MechBcTime, TieToNode686) {
  MechProblem small(2, 10);
  small.ifd[3] = 1;
  small.Q(small.npfd) = -1.0;
  EXPECT_THROW(small.run(ch()), RunStop);
  MechProblem m(2, 686);
  m.ifd[0] = 1;
  m.Q(m.npfd) = -1.0;
  m.Q(m.h) = 100.0;
  m.nu(1, 1) = 1.0;
  m.nu(2, 2) = 1.0;
  m.unk2[2 * 685] = 0.3;  // node 686 moves 0.3 in x during the step
  m.run(ch());
  EXPECT_DOUBLE_EQ(m.grhs[0], 100.0 * 0.3);
  EXPECT_DOUBLE_EQ(m.grhs[1], 0.0);
  EXPECT_DOUBLE_EQ(m.entry(1, 1), 100.0);
}

}  // namespace porvane::boundary::test
