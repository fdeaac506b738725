#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "channels_fixture.hpp"
#include "flow/flow_post_update.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {

// Two-node bars of length 1 along x: grad u = u2 - u1.
class BarKernels : public ElementFluxKernels {
 public:
  void darcy_flux(int, double kr, double mu, double rho, FView<const double, 2> k,
                  FView<const double, 1> grav, FView<const double, 1> u, FView<double, 1> q) const override {
    q(1) = -(kr / mu) * k(1, 1) * ((u(2) - u(1)) - rho * grav(1));
  }
  void conductive_flux(int, double lambda, FView<const double, 1> u, FView<double, 1> q) const override {
    q(1) = -lambda * (u(2) - u(1));
  }
  void diffusive_flux(int, FView<const double, 2> d, FView<const double, 1> u, FView<double, 1> q) const override {
    q(1) = -d(1, 1) * (u(2) - u(1));
  }
};

// A 1-D column of two bars over three nodes, liquid pressure and temperature solved
// (ndf = 2: Pl, T), one material.
struct Column {
  int numnp = 3, numel = 2, ndf = 2, nummat = 1, ndve = 10;
  std::vector<int> lnods{1, 2, 2, 3}, nnel{2, 2}, imatel{1, 1}, ihysmat{0}, itycl;
  std::vector<double> parcl, grav{0.0, -10.0}, unk2, unk, depvn, depve, hysnode, elfactor, flux, flux_nd;
  FlowParams prm;
  TimeState ts;
  MaterialModelSet models;
  BarKernels kernels;
  TempChannels tc;
  LawMemory mem;

  Column() {
    itycl.assign(nicl * nummat, 0);
    parcl.assign(mpar * nicl * nummat, 0.0);
    // Incompressible water of 1000 kg/m3 and viscosity 1e-9 MPa s, conductivity 2 W/(m K).
    P(1, 15) = 1000.0;
    P(1, 16) = 1e-9;
    P(1, 9) = 2.0;
    P(2, 9) = 2.0;
    P(1, 12) = 1e-9;
    P(3, 12) = 1.0;
    unk2 = {0.3, 10.0, 0.2, 20.0, 0.0, 40.0};
    unk = {0.1, 10.0, 0.1, 10.0, 0.1, 10.0};
    depvn.assign(2 * 3 * numnp, 0.0);
    depve.assign(ndve * numel, 0.0);
    for (int e = 0; e < numel; ++e) {
      depve[e * ndve + 0] = 1.0;  // nodal saturations, element saturation and its alternative
      depve[e * ndve + 1] = 1.0;
      depve[e * ndve + 2] = 1.0;
      depve[e * ndve + 3] = 1.0;
      depve[e * ndve + 4] = 0.4;    // porosity
      depve[e * ndve + 5] = 1e-12;  // k11
    }
    hysnode.assign(4 * numnp * nummat, 0.0);
    elfactor.assign(4 * numel, 0.0);
    flux.assign(1 * numel * 3, -7.0);
    flux_nd.assign(1 * numel * 4, -7.0);
    prm.ndim = 1;
    prm.ndf = ndf;
    prm.ioptpl = 1;
    prm.iopttemp = 1;
    prm.iordpl = 1;
    prm.iordt = 2;
    prm.iordsl = 1;
    prm.iordpor = 5;
    prm.iordperm = 6;
    prm.iordtherm = 7;
    prm.pgcons = 0.1;
    prm.epsilon = 1.0;
    prm.theta = 1.0;
    ts.time = 5.0;
    ts.timei = 0.0;
    ts.timef = 10.0;
    prm.ts = &ts;
  }
  double& P(int k, int icl_number, int m = 1) { return view<3>(parcl, mpar, nicl, nummat)(k, icl_number, m); }
  PostArrays arrays() {
    PostArrays a;
    a.lnods = view<2>(lnods, 2, numel);
    a.nnel = view<1>(nnel, numel);
    a.imatel = view<1>(imatel, numel);
    a.ihysmat = view<1>(ihysmat, nummat);
    models = MaterialModelSet::read({view<2>(std::as_const(itycl), nicl, nummat),
                                     view<3>(std::as_const(parcl), mpar, nicl, nummat)});
    a.models = &models;
    a.grav = view<1>(grav, 2);
    a.unk2 = unk2;
    a.unk = unk;
    a.depvn = view<3>(depvn, 2, 3, numnp);
    a.depve = view<2>(depve, ndve, numel);
    a.hysnode = view<3>(hysnode, 4, numnp, nummat);
    a.elfactor = view<2>(elfactor, 4, numel);
    a.elem_flux = view<3>(flux, 1, numel, 3);
    a.elem_flux_nd = view<3>(flux_nd, 1, numel, 4);
    return a;
  }
  void run(bool output = true) { flow_post_update(tc.ch(), prm, arrays(), kernels, output, mem); }
  double q(int el, int block) { return flux[static_cast<std::size_t>((block - 1) * numel + el - 1)]; }
  double qnd(int el, int block) { return flux_nd[static_cast<std::size_t>((block - 1) * numel + el - 1)]; }
};

}  // namespace

TEST(FlowPostUpdate, OnlyAtOutputSteps) {
  Column c;
  c.run(false);
  EXPECT_EQ(c.q(1, 1), -7.0);
}

// Darcy flux of the liquid and conductive heat flux; heat dispersion follows with its block.
TEST(FlowPostUpdate, LiquidAndHeatBlocks) {
  Column c;
  c.run();
  // -(1/1e-9) 1e-12 ((0.2 - 0.3) - 1000 * (-10)) : gravity along x of -10
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (-0.1 + 10000.0), 1e-12);
  EXPECT_NEAR(c.q(2, 1), -1e-3 * (-0.2 + 10000.0), 1e-12);
  EXPECT_NEAR(c.q(1, 2), -2.0 * 10.0, 1e-12);  // heat block follows the liquid block
  EXPECT_NEAR(c.q(2, 2), -2.0 * 20.0, 1e-12);
  EXPECT_EQ(c.q(1, 3), -7.0);                   // no third block
  EXPECT_EQ(c.qnd(1, 1), 0.0);                  // heat dispersion without dispersivity
  EXPECT_EQ(c.qnd(1, 2), -7.0);
}

// theta = 0: gradients from the start-of-step values only.
TEST(FlowPostUpdate, TimeWeights) {
  Column c;
  c.prm.theta = 0.0;
  c.run();
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (0.0 + 10000.0), 1e-12);
  EXPECT_NEAR(c.q(1, 2), 0.0, 1e-12);
}

TEST(FlowPostUpdate, ConstructionSwitch) {
  Column c;
  c.P(1, 50) = -1.4;  // truncated to -1: skipped
  c.run();
  EXPECT_EQ(c.q(1, 1), -7.0);
  c.P(1, 50) = 1.0;  // ramp up, exponent 0 taken as 1, half the interval: half the gravity
  c.run();
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (-0.1 + 5000.0), 1e-12);
  c.P(1, 50) = 2.0;  // ramp down: also half
  c.run();
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (-0.1 + 5000.0), 1e-12);
  c.ts.timef = c.ts.timei = c.ts.time;  // an interval of zero length counts as complete
  c.run();
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (-0.1 + 0.0), 1e-12);
}

// Nodal relative permeabilities: one dry node gives 0 for the smallest, the mean of the others
// for the mean of positive values.
TEST(FlowPostUpdate, NodalRelativePermeability) {
  Column c;
  // Linear relative permeability krl = Se and linear retention Sl = 1 - s.
  c.itycl[14 - 1] = 2;
  c.P(4, 14) = 0.0;
  c.P(5, 14) = 1.0;
  c.itycl[6 - 1] = 2;  // linear retention: Sl = 1 - s/p1
  c.P(1, 6) = 1.0;
  c.P(5, 6) = 1.0;
  c.unk2 = {0.1, 10.0, -0.9, 10.0, 0.1, 10.0};  // node 2 at suction 1: Sl = 0
  c.prm.ioptpc = -5;
  c.run();
  EXPECT_EQ(c.q(1, 1), 0.0);
  c.prm.ioptpc = -3;
  c.run();
  EXPECT_NEAR(c.q(1, 1), -1e-3 * (-1.0 + 10000.0), 1e-12);  // krl = 1 from node 1 alone
}

TEST(FlowPostUpdate, DissolvedAirOnlyWithLiquidFlow) {
  Column c;
  c.prm.iordxal = 3;
  for (int n = 1; n <= 3; ++n) c.depvn[static_cast<std::size_t>((n - 1) * 6 + 4)] = 1e-5 * n;  // value 1
  for (int n = 1; n <= 3; ++n) c.depvn[static_cast<std::size_t>((n - 1) * 6 + 5)] = 2e-5 * n;  // value 2
  c.run();
  // D = phi Da Sl rho_l with Da = 1e-9 exp(0) and no dispersivity.
  EXPECT_NEAR(c.qnd(1, 1), -(0.4 * 1e-9 * 1.0 * 1000.0) * 2e-5, 1e-20);
  EXPECT_EQ(c.qnd(1, 2), 0.0);  // heat dispersion is the second block now
  // With krl = 0 (dry elements) the block keeps its earlier value.
  c.depve[2] = c.depve[12] = 0.0;
  c.itycl[14 - 1] = 2;
  c.P(4, 14) = 0.0;
  c.P(5, 14) = 1.0;
  c.flux_nd.assign(c.flux_nd.size(), -7.0);
  c.run();
  EXPECT_EQ(c.qnd(1, 1), -7.0);
}
