// The coupling exchange set of the output steps: node and element state, boundary flows and
// element gradients.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "output/coupling_exchange.hpp"

namespace porvane {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  fs::path dir;
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("porvane-exchange-" + std::string(info->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

// Four nodes on a line at x = 0, 2, 4, 6; elements (1, 2) and (2, 3); node 4 belongs to none.
// Unknowns: liquid pressure (1) and gas pressure (2).
struct ExchangeModel {
  RunData rd;
  std::vector<double> unk, unk2, depvn, depve, ipvol, parcl, elanis, hys, pflux, bcnodq, nodvol,
      atm, gradn;
  std::vector<int> lnods{1, 2, 2, 3}, nnel{2, 2}, nvalel{1, 1}, ltype{1, 1}, imatel{1, 1}, itycl,
      ihys{0}, ifl;
  mutable flow::MaterialModelSet models;

  ExchangeModel() {
    Dimensions& d = rd.dims;
    d.ndim = 1;
    d.numnp = 4;
    d.numel = 2;
    d.mnnel = 2;
    d.ndf = 2;
    d.numnu = 8;
    d.nummat = 1;
    d.nfdtype = 1;
    d.nfluxtype = 2;
    rd.opts.ioptpl = 1;
    rd.seq.iordpl = 1;
    rd.seq.iordpg = 2;
    rd.seq.iordxal = 1;
    rd.seq.iordrhol = 2;
    rd.seq.iordxwg = 3;
    rd.seq.ndvn = 3;
    rd.seq.nvdvn = 2;
    rd.seq.iordsl = 1;
    rd.seq.iordpor = 5;
    rd.seq.ndve = 8;
    rd.info.pgcons = 0.1;
    rd.info.tcons = 20.0;
    rd.info.theta = 1.0;
    rd.ts.epsilon = 0.5;
    rd.ts.dtime = 10.0;
    rd.ts.time = 100.0;
    unk.assign(3 * 8, 0.0);
    unk2.assign(3 * 8, 0.0);
    depvn.assign(2 * 3 * 4, 0.0);
    for (int n = 0; n < 4; ++n) {
      depvn[n * 6 + 0] = 0.01;  // dissolved air, values 1 and 2
      depvn[n * 6 + 1] = 0.02;
      depvn[n * 6 + 2] = 1000.0;  // liquid density
      depvn[n * 6 + 3] = 1001.0;
      depvn[n * 6 + 4] = 0.25;  // vapour mass fraction
      depvn[n * 6 + 5] = 0.25;
    }
    depve.assign(8 * 2, 0.0);
    // Element 1: saturations 0.4, 0.6, spare, weighted 0.55; porosity 0.5 (start 0.45).
    const double e1[8] = {0.4, 0.6, 0.0, 0.55, 0.5, 0.45, 0, 0};
    const double e2[8] = {0.9, 0.3, 0.0, 0.6, 0.25, 0.2, 0, 0};
    std::copy(e1, e1 + 8, depve.begin());
    std::copy(e2, e2 + 8, depve.begin() + 8);
    ipvol = {1.0, 1.0};
    parcl.assign(static_cast<size_t>(d.mpar) * d.nicl, 0.0);
    itycl.assign(d.nicl, 0);
    elanis.assign(4 * 2, 0.0);
    hys.assign(4 * 4, 0.0);
    pflux.assign(80, 0.0);
    bcnodq.assign(3 * 4, 0.0);
    nodvol = {1.0, 2.0, 1.0, 0.0};
    ifl.assign(12, 0);
    atm.assign(1, 0.0);
    gradn.assign(4 * 2, 0.0);
    gradn[0] = -0.5;
    gradn[1] = 0.5;
    gradn[4] = -0.5;
    gradn[5] = 0.5;
  }

  ExchangeArrays arrays() {
    const Dimensions& d = rd.dims;
    ExchangeArrays a;
    a.unk = {unk.data(), 8, 3};
    a.unk2 = {unk2.data(), 8, 3};
    a.depvn = {depvn.data(), 2, 3, 4};
    a.depve = {depve.data(), 8, 2};
    a.lnods = {lnods.data(), 2, 2};
    a.nnel = {nnel.data(), 2};
    a.nvalel = {nvalel.data(), 2};
    a.ltype = {ltype.data(), 2};
    a.imatel = {imatel.data(), 2};
    a.ipvol = {ipvol.data(), 1, 2};
    models = flow::MaterialModelSet::read({FView<const int, 2>(itycl.data(), d.nicl, 1),
                                           FView<const double, 3>(parcl.data(), d.mpar, d.nicl, 1)});
    a.models = &models;
    a.elanis = {elanis.data(), 4, 2};
    a.ihysmat = ihys;
    a.hysnode = {hys.data(), 4, 4, 1};
    a.ifluxnode = {ifl.data(), 4, 3};
    a.pflux = {pflux.data(), 40, 2};
    a.bcnodq = {bcnodq.data(), 3, 4};
    a.nodvol = nodvol;
    a.atmdata = {atm.data(), 1, 1};
    a.gradn = {gradn.data(), 4, 1, 2};
    return a;
  }
};

TEST(ExchangeSet, NodeAndElementState) {
  Scratch s;
  ExchangeModel m;
  Channels ch(s.dir.string());
  ExchangeSet ex(4, 2, 1);
  flow::LawMemory laws;
  boundary::AtmModelState atm;
  ExchangeState st(laws, atm);
  copy_velmora(ch, m.rd, m.arrays(), st, ex);
  // Node 2: pore volumes 0.25 (element 1) and 0.125 (element 2).
  EXPECT_NEAR(ex.first(ex.node_sat, 2), (0.6 * 0.25 + 0.9 * 0.125) / 0.375, 1e-14);
  EXPECT_NEAR(ex.first(ex.node_sat, 1), 0.4, 1e-14);
  // No retention law given: the material is saturated.
  EXPECT_NEAR(ex.second(ex.node_sat, 2), 1.0, 1e-14);
  // A node of no element keeps 0 (no division by its zero pore volume).
  EXPECT_EQ(ex.first(ex.node_sat, 4), 0.0);
  EXPECT_EQ(ex.second(ex.node_sat, 4), 0.0);
  EXPECT_EQ(ex.first(ex.node_rhol, 3), 1000.0);
  EXPECT_EQ(ex.second(ex.node_rhol, 3), 1001.0);
  EXPECT_NEAR(ex.first(ex.node_water, 1), 0.99, 1e-15);
  EXPECT_NEAR(ex.second(ex.node_water, 1), 0.98, 1e-15);
  EXPECT_NEAR(ex.first(ex.node_tk, 4), 293.15, 1e-12);
  EXPECT_EQ(ex.second(ex.node_pg, 4), 0.1);
  // Element 1: mean 0.5, weighted 0.55 at epsilon 0.5 gives the end value 0.6.
  EXPECT_NEAR(ex.first(ex.elem_sat, 1), 0.5, 1e-15);
  EXPECT_NEAR(ex.second(ex.elem_sat, 1), 0.6, 1e-14);
  EXPECT_EQ(ex.first(ex.elem_por, 2), 0.2);
  EXPECT_EQ(ex.second(ex.elem_por, 2), 0.25);
}

TEST(ExchangeSet, Stops) {
  {
    Scratch s;
    ExchangeModel m;
    m.rd.opts.ioptpl = 0;
    Channels ch(s.dir.string());
    ExchangeSet ex(4, 2, 1);
    flow::LawMemory laws;
    boundary::AtmModelState atm;
    ExchangeState st(laws, atm);
    EXPECT_THROW(copy_velmora(ch, m.rd, m.arrays(), st, ex), RunStop);
    ch.close_all();
    EXPECT_EQ(s.read("fort.111"), "  routine copy_velmora requires flow\n");
  }
  {
    Scratch s;
    ExchangeModel m;
    m.rd.ts.epsilon = 0.0;
    Channels ch(s.dir.string());
    ExchangeSet ex(4, 2, 1);
    flow::LawMemory laws;
    boundary::AtmModelState atm;
    ExchangeState st(laws, atm);
    EXPECT_THROW(copy_velmora(ch, m.rd, m.arrays(), st, ex), RunStop);
    ch.close_all();
    EXPECT_EQ(s.read("fort.111"),
              "  Stop, cannot continue in \n  subr.  copy_velmora      \n  because epsilon=0        \n");
    EXPECT_NEAR(ex.first(ex.node_sat, 1), 0.4, 1e-14);  // the node blocks were written first
  }
}

TEST(ExchangeSet, BoundaryFlows) {
  Scratch s;
  ExchangeModel m;
  m.rd.opts.ioptpg = 1;
  // Type 1: 2 kg/s of liquid entering, gas transfer 1 toward 0.1 MPa.  Type 2 (kind -1): a
  // liquid transfer 3 toward 0 MPa at node 3, scaled by the node's volume 0.5.
  m.pflux[20 - 1] = 1;
  m.pflux[9 - 1] = 2.0;
  m.pflux[4 - 1] = 1.0;
  m.pflux[3 - 1] = 0.1;
  m.pflux[40 + 20 - 1] = -1;
  m.pflux[40 + 11 - 1] = 3.0;
  m.nodvol[2] = 0.5;
  m.ifl[0] = 1;  // node 1, slot 1
  m.ifl[2] = 2;  // node 3, slot 1
  m.unk2[0 * 2 + 1] = 0.3;  // Pg of node 1
  m.unk2[2 * 2 + 0] = 0.2;  // Pl of node 3
  m.unk2[2 * 2 + 1] = 0.1;
  Channels ch(s.dir.string());
  ExchangeSet ex(4, 2, 1);
  flow::LawMemory laws;
  boundary::AtmModelState atm;
  ExchangeState st(laws, atm);
  exchange_bc_flows(ch, m.rd, m.arrays(), st, ex);
  // Node 1: liquid -(-2); gas 0.2 leaving, split by the node's vapour fraction 0.25.
  EXPECT_NEAR(ex.q_liquid[0], 2.0, 1e-15);
  EXPECT_NEAR(ex.q_vapour[0], -0.05, 1e-15);
  EXPECT_NEAR(ex.q_air[0], -0.15, 1e-15);
  EXPECT_NEAR(ex.q_gas_mol[0], -(0.15 / 0.02895 + 0.05 / 0.018), 1e-12);
  EXPECT_NEAR(ex.qwnode[0], 2.0 - 0.05, 1e-15);
  EXPECT_NEAR(ex.qanode[0], -0.15, 1e-15);
  // Node 3: 3 (0.2 - 0) leaving, times the nodal volume 0.5.
  EXPECT_NEAR(ex.q_liquid[2], -0.3, 1e-15);
  EXPECT_EQ(ex.q_liquid[1], 0.0);
}

TEST(ExchangeSet, ElementGradient) {
  ExchangeModel m;
  // Pressures 1, 3, 7 at theta 0.5 between start and end levels that differ.
  const double start[3] = {0.0, 2.0, 6.0}, end[3] = {2.0, 4.0, 8.0};
  for (int n = 0; n < 3; ++n) {
    m.unk[n * 2] = start[n];
    m.unk2[n * 2] = end[n];
  }
  m.rd.info.theta = 0.5;
  ExchangeSet ex(4, 2, 1);
  exchange_gradient(m.rd, m.arrays(), 1, ex);
  EXPECT_NEAR(ex.gradient[0], 1.0, 1e-15);
  EXPECT_NEAR(ex.gradient[1], 2.0, 1e-15);
}

// One element whose every point has dN1/dx = 1, node 1 at pressure 1: the x gradient is the
// point weight times the number of points.
TEST(ExchangeSet, ElementGradientPointWeights) {
  struct Case {
    int ndim, ltype, nodes, points;
    double gradient;
  };
  const Case cases[] = {
      {3, 25, 6, 3, 3 * 0.3333},
      {3, 26, 6, 6, 6 * 0.1666},
      {3, 3, 8, 8, 1.0},
      {3, 23, 6, 6, 1.0},
      {2, 2, 4, 4, 1.0},
      {2, 4, 4, 2, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ltype);
    RunData rd;
    rd.dims.ndim = c.ndim;
    rd.dims.numel = 1;
    rd.dims.numnp = c.nodes;
    rd.dims.ndf = 1;
    rd.dims.numnu = c.nodes;
    rd.info.theta = 1.0;
    std::vector<double> unk(3 * c.nodes, 0.0), unk2(3 * c.nodes, 0.0);
    unk2[0] = 1.0;
    std::vector<int> lnods(c.nodes), nnel{c.nodes}, nvalel{c.points}, ltype{c.ltype};
    for (int k = 0; k < c.nodes; ++k) lnods[k] = k + 1;
    const int rows = c.ndim * c.nodes;
    std::vector<double> gradn(static_cast<std::size_t>(rows) * c.points, 0.0);
    for (int p = 0; p < c.points; ++p) gradn[p * rows] = 1.0;
    ExchangeArrays a;
    a.unk = {unk.data(), c.nodes, 3};
    a.unk2 = {unk2.data(), c.nodes, 3};
    a.lnods = {lnods.data(), c.nodes, 1};
    a.nnel = {nnel.data(), 1};
    a.nvalel = {nvalel.data(), 1};
    a.ltype = {ltype.data(), 1};
    a.gradn = {gradn.data(), rows, c.points, 1};
    ExchangeSet ex(c.nodes, 1, c.ndim);
    exchange_gradient(rd, a, 1, ex);
    EXPECT_NEAR(ex.gradient[0], c.gradient, 1e-14);
    EXPECT_EQ(ex.gradient[1], 0.0);
  }
}

}  // namespace
}  // namespace porvane
