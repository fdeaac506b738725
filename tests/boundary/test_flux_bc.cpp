// Flux boundary conditions: node weights and totals, the held value of a large transfer
// coefficient, derivatives against central differences, time tables, ramps, the level below
// a reference, the heat term and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boundary/distribute_bc.hpp"
#include "boundary/flux_bc.hpp"
#include "boundary_fixture.hpp"
#include "flux_fixture.hpp"
#include "boundary/group_flux.hpp"

namespace porvane::boundary::test {

using FluxBc = ScratchChannels;

namespace {

// Calls flux_bc for a one-node element of unit volume.
void one_node(Channels& ch, FluxProblem& p, int node, BoundaryState& st) {
  const BcArrays a = p.arrays();
  GlobalMatrix gm = p.matrix();
  const int nodes[1] = {node};
  const double sl[1] = {0.5};
  ElementBc el;
  el.iel = 1;
  el.nodes = nodes;
  el.volume = 1.0;
  el.sl = sl;
  flux_bc(ch, p.rd, a, el, gm, st);
}

}  // namespace

TEST_F(FluxBc, PrescribedInflowPerLengthTotalsTheGroupFlow) {
  // Two quadrilaterals 2 and 3 wide, one high; the bottom nodes 1, 2, 3 carry a type of kind
  // -5 whose P9 is the total inflow of the group, spread over the bottom length 5.
  FluxProblem p(6, 1, 2, 1, 0, 0, 4, 5);
  p.coord = {0, 0, 2, 0, 5, 0, 5, 1, 2, 1, 0, 1};
  p.rd.dims.numel = 2;
  const std::vector<int> lnods{1, 2, 5, 6, 2, 3, 4, 5};
  const std::vector<int> nnel{4, 4}, ltype{2, 2}, imat{1, 1}, active(6, 1);
  std::vector<int> ifd(18, 0);
  for (int n : {1, 2, 3}) p.ifluxnode[n - 1] = 1;
  p.P(9, 1) = 0.7;
  p.P(20, 1) = -5.0;
  const std::vector<int> nfaces(33, 4);
  const flow::MaterialModelSet models = flow::MaterialModelSet::read(
      {FView<const int, 2>(p.itycl.data(), 200, 1), FView<const double, 3>(p.parcl.data(), 10, 200, 1)});
  const DistributeArrays da{FView<const int, 2>(ifd.data(), 6, 3),
                            FView<const int, 2>(p.ifluxnode.data(), 6, 3),
                            active,
                            FView<const double, 2>(p.coord.data(), 2, 6),
                            FView<const int, 2>(lnods.data(), 4, 2),
                            nnel,
                            ltype,
                            imat,
                            &models,
                            nfaces};
  distribute_bc(ch(), p.rd, da, FView<double, 2>(p.dist.data(), 2, 6));
  boundary::spread_group_flux(ch(), p.rd, FView<double, 2>(p.pflux.data(), 40, 1), p.dist);
  ASSERT_EQ(text(111), "");
  EXPECT_EQ(p.P(20, 1), 2.0);
  // Nodal volumes of the two elements (areas 2 and 3, a quarter to each node).
  p.nodvol = {0.5, 1.25, 0.75, 0.75, 1.25, 0.5};
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  const BcArrays a = p.arrays();
  GlobalMatrix gm = p.matrix();
  for (int e = 0; e < 2; ++e) {
    ElementBc el;
    el.iel = e + 1;
    el.nodes = std::span<const int>(lnods).subspan(4 * e, 4);
    el.volume = e == 0 ? 2.0 : 3.0;
    flux_bc(ch(), p.rd, a, el, gm, st);
  }
  double total = 0.0;
  for (int n = 1; n <= 6; ++n) total += p.rhs(n, 1);
  EXPECT_NEAR(total, 0.7, 1e-14);  // entering flows raise grhs
  EXPECT_NEAR(p.rhs(2, 1), 0.7 * 2.5 / 5.0, 1e-14);
  // As a nodal flow (kind 1) every node receives P9 whole, however many elements share it.
  p.clear();
  p.P(20, 1) = 1.0;
  p.P(9, 1) = 0.7;
  for (int e = 0; e < 2; ++e) {
    ElementBc el;
    el.iel = e + 1;
    el.nodes = std::span<const int>(lnods).subspan(4 * e, 4);
    el.volume = e == 0 ? 2.0 : 3.0;
    flux_bc(ch(), p.rd, a, el, gm, st);
  }
  for (int n : {1, 2, 3}) EXPECT_NEAR(p.rhs(n, 1), 0.7, 1e-14) << n;
}

TEST_F(FluxBc, LargeTransferCoefficientHoldsThePressure) {
  FluxProblem p(1, 1, 2, 1, 0, 0, 1, 0);
  p.ifluxnode[0] = 1;
  p.P(10, 1) = 0.35;
  p.P(11, 1) = 1e10;
  p.P(20, 1) = 1.0;
  p.u2(1, 1) = 0.1;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  one_node(ch(), p, 1, st);
  GlobalMatrix gm = p.matrix();
  // One Newton step of the boundary term alone lands on the held pressure.
  EXPECT_NEAR(p.u2(1, 1) + p.rhs(1, 1) / gm.entry(1, 1), 0.35, 1e-12);
}

TEST_F(FluxBc, ElementsOfTheRegionOnlyForVolumeFlows) {
  // Kind -1: flows per unit volume, only in elements whose every node carries the type.
  FluxProblem p(3, 1, 2, 1, 0, 0, 2, 2);
  p.P(9, 1) = 2.0;
  p.P(20, 1) = -1.0;
  p.ifluxnode[0] = p.ifluxnode[1] = 1;
  const BcArrays a = p.arrays();
  GlobalMatrix gm = p.matrix();
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  const int inside[2] = {1, 2}, across[2] = {2, 3};
  ElementBc el;
  el.volume = 3.0;
  el.nodes = across;
  flux_bc(ch(), p.rd, a, el, gm, st);
  EXPECT_EQ(p.rhs(2, 1), 0.0);
  el.nodes = inside;
  flux_bc(ch(), p.rd, a, el, gm, st);
  EXPECT_DOUBLE_EQ(p.rhs(1, 1), 2.0 * 1.5);
  EXPECT_DOUBLE_EQ(p.rhs(2, 1), 2.0 * 1.5);
}

TEST_F(FluxBc, DerivativesAgreeWithCentralDifferences) {
  // One node with liquid, gas and temperature, vapour, dissolved air and (in the second half
  // of the cases) salt in the liquid, prescribed flows and transfers in both directions; the
  // dependent variables follow the unknowns linearly.
  struct Case {
    double p2, p3, p9, p10, p11;
  };
  for (const bool salt : {false, true})
    for (const Case c : {Case{1e-4, 0.10, 1e-5, 0.15, 1e-2}, Case{-1e-4, 0.16, -1e-5, 0.05, 1e-2},
                         Case{0.0, 0.10, 2e-6, 0.12, -1e-2}}) {
      FluxProblem p(1, 1, 2, 1, 1, 1, 1, 0);
      if (salt) {
        p.rd.opts.ioptxhl = 1;
        p.rd.seq.iordxhl = 5;
        p.rd.seq.ndvn = 5;
        p.depvn.assign(p.rd.seq.nvdvn * 5, 0.0);
      }
      p.ifluxnode[0] = 1;
      const double P[21] = {0,     0.01,  c.p2, c.p3, 1e-3, 0.01, 1.2, 0.03, 0.02, c.p9,
                            c.p10, c.p11, 1e-3, 1000, 0,    20,   0.5, 0,    0,    0.05, 1};
      for (int k = 1; k <= 20; ++k) p.P(k, 1) = P[k];
      auto set_state = [&](double pl, double pg, double t) {
        p.u2(1, 1) = pl;
        p.u2(1, 2) = pg;
        p.u2(1, 3) = t;
        // (value, d/dPl, d/dPg, d/dT) of omega, rhog, omega_a, rhol and the salt fraction.
        const double lin[5][4] = {{0.012 + 0.002 * pl + 0.0004 * t, 0.002, 0.0, 0.0004},
                                  {1.1 + 0.1 * pl + 8.0 * pg - 0.003 * t, 0.1, 8.0, -0.003},
                                  {0.015 + 0.01 * pg, 0.0, 0.01, 0.0},
                                  {1000.0 + 0.45 * pl - 0.2 * t, 0.45, 0.0, -0.2},
                                  {0.05 + 0.02 * pl + 0.001 * t, 0.02, 0.0, 0.001}};
        for (int v = 0; v < (salt ? 5 : 4); ++v)
          for (int k = 0; k < 4; ++k) p.dv(2 + k, v + 1, 1) = lin[v][k];
      };
      const double x0[3] = {0.11, 0.13, 25.0};
      set_state(x0[0], x0[1], x0[2]);
      flow::LawMemory laws;
      AtmModelState atm;
      BoundaryState st(laws, atm);
      p.clear();
      one_node(ch(), p, 1, st);
      GlobalMatrix gm = p.matrix();
      std::vector<double> jac(9);
      for (int r = 1; r <= 3; ++r)
        for (int k = 1; k <= 3; ++k) jac[(r - 1) * 3 + k - 1] = gm.entry(r, k);
      for (int k = 1; k <= 3; ++k) {
        const double h = k == 3 ? 1e-4 : 1e-7;
        std::vector<double> rp(3), rm(3);
        for (int sgn : {1, -1}) {
          double x[3] = {x0[0], x0[1], x0[2]};
          x[k - 1] += sgn * h;
          set_state(x[0], x[1], x[2]);
          p.clear();
          one_node(ch(), p, 1, st);
          for (int r = 1; r <= 3; ++r) (sgn == 1 ? rp : rm)[r - 1] = p.rhs(1, r);
        }
        for (int r = 1; r <= 3; ++r) {
          const double fd = -(rp[r - 1] - rm[r - 1]) / (2 * h);
          EXPECT_NEAR(jac[(r - 1) * 3 + k - 1], fd, 1e-6 * (1.0 + std::abs(fd)))
              << "row " << r << " column " << k << " p11 " << c.p11 << " p2 " << c.p2
              << (salt ? " salt" : "");
        }
      }
    }
}

TEST_F(FluxBc, SoluteCarriedByWaterAndGasHasConsistentDerivatives) {
  // ioptxws = 2: a concentration S carried by the water and, through Henry's constant, by the
  // gas; both directions of each flow.
  for (const double p9 : {1e-5, -1e-5})
    for (const double p2 : {1e-4, -1e-4}) {
      FluxProblem p(1, 1, 2, 1, 1, 0, 1, 0);
      p.rd.opts.ioptxws = 2;
      p.add_components(1);
      p.rd.seq.iordxws = 3;
      p.itycl[16] = 3;              // gas-density law variant 3: Henry's constant in p3
      p.parcl[16 * 10 + 2] = 1e4;
      p.ifluxnode[0] = 1;
      p.P(2, 1) = p2;
      p.P(3, 1) = 0.1;
      p.P(4, 1) = 1e-3;
      p.P(5, 1) = 0.02;
      p.P(6, 1) = 1.2;
      p.P(7, 1) = 0.4;  // concentration of what enters
      p.P(9, 1) = p9;
      p.P(10, 1) = 0.1;
      p.P(11, 1) = 1e-3;
      p.P(12, 1) = 1e-3;
      p.P(13, 1) = 1000.0;
      p.P(8, 1) = 0.02;
      p.P(20, 1) = 1.0;
      p.u(1, 2) = 0.1;
      auto set_state = [&](const double* x) {
        for (int k = 1; k <= 3; ++k) p.u2(1, k) = x[k - 1];
        p.dv(2, 1, 1) = 0.01 + 0.002 * x[0];
        p.dv(3, 1, 1) = 0.002;
        p.dv(2, 2, 1) = 1.1 + 8.0 * x[1];
        p.dv(4, 2, 1) = 8.0;
        p.dv(2, 4, 1) = 1000.0 + 0.45 * x[0];
        p.dv(3, 4, 1) = 0.45;
      };
      const double x0[3] = {0.12, 0.11, 0.3};
      flow::LawMemory laws;
      AtmModelState atm;
      BoundaryState st(laws, atm);
      set_state(x0);
      p.clear();
      one_node(ch(), p, 1, st);
      GlobalMatrix gm = p.matrix();
      for (int k = 1; k <= 3; ++k) {
        const double h = 1e-7;
        double rp = 0, rm = 0;
        for (int sgn : {1, -1}) {
          double x[3] = {x0[0], x0[1], x0[2]};
          x[k - 1] += sgn * h;
          set_state(x);
          p.clear();
          one_node(ch(), p, 1, st);
          (sgn == 1 ? rp : rm) = p.rhs(1, 3);
        }
        const double fd = -(rp - rm) / (2 * h);
        EXPECT_NEAR(gm.entry(3, k), fd, 1e-6 * (1.0 + std::abs(fd)))
            << "column " << k << " p9 " << p9 << " p2 " << p2;
      }
    }
}

TEST_F(FluxBc, TimeTableMarkersRampsAndTheStartOfStepPressure) {
  FluxProblem p(1, 1, 2, 1, 0, 0, 1, 0);
  p.ifluxnode[0] = 1;
  // Table rows (column 1, column 2, time): a prescribed flow read from column 2 by marker.
  p.tbcf = {0.0, 0.0, 0.0, 2.0, 4.0, 100.0};
  p.P(9, 1) = -99902.0;
  p.P(20, 1) = 1.0;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  p.rd.ts.time = 20.0;
  p.rd.ts.dtime = 5.0;  // t* = 25
  one_node(ch(), p, 1, st);
  EXPECT_DOUBLE_EQ(p.rhs(1, 1), 1.0);
  // -999 in slot 9 reads column 9, which the table lacks.
  p.P(9, 1) = -999.0;
  EXPECT_THROW(one_node(ch(), p, 1, st), RunStop);
  // P10 = -998: from the start-of-step pressure towards P30 over the interval; at the end
  // of the interval the stored P10 becomes P30.
  p.P(9, 1) = 0.0;
  p.P(10, 1) = -998.0;
  p.P(30, 1) = 0.2;
  p.P(11, 1) = 1.0;
  p.u(1, 1) = 0.1;
  p.u2(1, 1) = 0.1;
  p.clear();
  one_node(ch(), p, 1, st);
  EXPECT_NEAR(p.rhs(1, 1), (0.1 + 0.25 * (0.2 - 0.1) - 0.1) * 1.0, 1e-15);
  EXPECT_EQ(p.P(10, 1), -998.0);
  p.rd.ts.time = 90.0;
  p.rd.ts.dtime = 10.0;
  p.clear();
  one_node(ch(), p, 1, st);
  EXPECT_EQ(p.P(10, 1), 0.2);
  EXPECT_NEAR(p.rhs(1, 1), 0.2 - 0.1, 1e-15);
  // A further iteration of that step holds the same pressure.
  p.clear();
  one_node(ch(), p, 1, st);
  EXPECT_NEAR(p.rhs(1, 1), 0.2 - 0.1, 1e-15);
  // An interval of zero length ramps at once.
  p.rd.ts.timei = p.rd.ts.timef = 100.0;
  p.P(10, 1) = 0.1;
  p.P(30, 1) = 0.05;
  p.clear();
  one_node(ch(), p, 1, st);
  EXPECT_NEAR(p.rhs(1, 1), 0.15 - 0.1, 1e-15);
}

TEST_F(FluxBc, BelowTheReferenceLevelThePressureIsHydrostatic) {
  FluxProblem p(1, 1, 2, 1, 0, 0, 1, 0);
  p.ifluxnode[0] = 1;
  p.coord = {0.0, -3.0};
  p.P(9, 1) = 5.0;     // no flow below the level
  p.P(10, 1) = 0.1;
  p.P(11, 1) = -1.0;   // seepage above, transfer below
  p.P(18, 1) = -1.0;   // reference level
  p.P(31, 1) = 0.01;
  p.P(33, 1) = 1000.0;
  p.P(20, 1) = 1.0;
  p.u2(1, 1) = 0.0;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  one_node(ch(), p, 1, st);
  // P10 = 0.1 - 0.01 * 1000 * (-3 + 1) = 20.1; flow -(20.1 - 0) * 1 leaves negative.
  EXPECT_NEAR(p.rhs(1, 1), 20.1, 1e-12);
}

TEST_F(FluxBc, HeatTermPullsTowardsTheTemperatureAndDecaysInTime) {
  FluxProblem p(1, 1, 2, 0, 0, 1, 1, 0);
  p.ifluxnode[0] = 1;
  p.P(15, 1) = 30.0;
  p.P(16, 1) = 2.0;
  p.P(20, 1) = 1.0;
  p.u2(1, 1) = 20.0;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  one_node(ch(), p, 1, st);
  EXPECT_DOUBLE_EQ(p.rhs(1, 1), 20.0);
  EXPECT_DOUBLE_EQ(p.matrix().entry(1, 1), 2.0);
  // A heat flow with time factor 1e-6 halves after ln 2 / 1e-6 s of t*.
  p.clear();
  p.P(16, 1) = 0.0;
  p.P(14, 1) = 4.0;
  p.P(17, 1) = 1e-6;
  p.rd.ts.timef = 1e7;
  p.rd.ts.time = std::log(2.0) / 1e-6;
  p.rd.ts.dtime = 0.0;
  one_node(ch(), p, 1, st);
  EXPECT_NEAR(p.rhs(1, 1), 2.0, 1e-12);
}

TEST_F(FluxBc, RefusesTransferWithoutTheOutsideState) {
  FluxProblem p(1, 1, 2, 1, 1, 0, 1, 0);
  p.ifluxnode[0] = 1;
  p.P(20, 1) = 1.0;
  p.P(12, 1) = 1e-3;  // liquid transfer without rhol0
  p.P(8, 1) = 0.02;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  EXPECT_THROW(one_node(ch(), p, 1, st), RunStop);
  // The message, then the type, the node and the parameters to give.
  EXPECT_EQ(text(111),
            "  ERROR: betal>0.0 and rhol0=0, stop\n  boundary condition is not complet\n"
            "  (flux boundary-condition type 1 at node 1: betal = P12, rhol0 = P13 (P33 below the "
            "reference level P18 of a hydrostatic type))\n");
}

}  // namespace porvane::boundary::test

namespace porvane::boundary::test {

TEST_F(FluxBc, GeostaticProfileAndModulatedPressureWithItsTrace) {
  // Kind -3 in three dimensions: the pressure grows by 9.81 rho_l / 1e6 per metre of depth.
  FluxProblem p(1, 1, 3, 1, 0, 0, 1, 0);
  p.ifluxnode[0] = 1;
  p.coord = {0.0, 0.0, -100.0};
  p.dv(2, 3, 1) = 1000.0;  // liquid density
  p.P(10, 1) = 0.1;
  p.P(11, 1) = 1.0;
  p.P(20, 1) = -3.0;
  flow::LawMemory laws;
  AtmModelState atm;
  BoundaryState st(laws, atm);
  one_node(ch(), p, 1, st);
  EXPECT_NEAR(p.rhs(1, 1), 0.1 + 100.0 * 9.81 * 1000.0 / 1e6, 1e-12);
  // Kind 1 with P37 > 0: P10 (1 + sin(pi P38 t*/P37)), and the pair (t*, P10) on channel 1999.
  p.clear();
  p.coord = {0.0, 0.0, 0.0};
  p.P(20, 1) = 1.0;
  p.P(37, 1) = 100.0;
  p.P(38, 1) = 25.0;
  p.rd.ts.time = 0.0;
  p.rd.ts.dtime = 1.0;  // t* = 1
  one_node(ch(), p, 1, st);
  const double pl0 = 0.1 * (1.0 + std::sin(3.141592654 * 25.0 / 100.0));
  EXPECT_NEAR(p.rhs(1, 1), pl0, 1e-12);
  const std::string trace = text(1999);
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), '\n');
  EXPECT_NEAR(std::stod(trace.substr(trace.find_first_not_of(' '))), 1.0, 1e-12);
}

}  // namespace porvane::boundary::test

namespace porvane::boundary::test {

TEST(SaltCouplingOfTheElement, TakesTheSharesInTheirOrder) {
  std::array<double, 21> s{};
  for (int i = 0; i < 21; ++i) s[i] = i;
  const SaltCoupling c = SaltCoupling::from_shares(s);
  EXPECT_EQ(c.fr, 0.0);
  EXPECT_EQ(c.fw, 1.0);
  EXPECT_EQ(c.fs, 4.0);
  EXPECT_EQ(c.dfw[0], 5.0);
  EXPECT_EQ(c.dfa[1], 10.0);
  EXPECT_EQ(c.dfe[2], 15.0);
  EXPECT_EQ(c.dfs[3], 20.0);
}

TEST(BcArraysOfTheRun, ViewsCoverTheWorkArrays) {
  RunData rd;
  Dimensions& d = rd.dims;
  d.numnp = 4;
  d.numel = 1;
  d.ndim = 2;
  d.nummat = 1;
  d.ndf = 1;
  d.numnu = 4;
  d.mnnel = 4;
  d.mnval = 4;
  d.nfdtype = 1;
  d.nfluxtype = 2;
  d.npflux = 40;
  d.npfd = 18;
  rd.opts.ioptpl = 1;
  rd.opts.iopthys = 1;
  d.nhys = {4, 4, 1, 4, 1, 1};
  rd.seq.iordpl = 1;
  rd.seq.ndvn = 3;
  rd.seq.nvdvn = 3;
  rd.seq.ndve = 6;
  rd.units.atm_unit = 0;  // neither table was opened
  rd.units.bcf_unit = 0;
  WorkArrays wa;
  wa.allocate(array_extents(rd));
  std::vector<double> pl(4), salt(4);
  const flow::MaterialModelSet models;
  const BcArrays a = make_bc_arrays(rd, wa, models, pl, salt);
  EXPECT_EQ(a.models, &models);
  EXPECT_EQ(a.pflux.extent(2), 2);
  EXPECT_EQ(a.dist.extent(1), 3);
  EXPECT_EQ(a.dist.extent(2), 4);
  EXPECT_EQ(a.nodvol.size(), 4u);
  EXPECT_EQ(a.hysnode.extent(2), 4);
  EXPECT_EQ(a.unk2.extent(1), 4);
  EXPECT_FALSE(a.atm_read);
  EXPECT_FALSE(a.bcf.read);
}

}  // namespace porvane::boundary::test
