// The boundary and root flow tables of the atmospheric boundary nodes.
#include <gtest/gtest.h>

#include "base/channels.hpp"
#include "output/flow_tables.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::TempDir;
using testing::join;
using testing::split_lines;

// A two-node bar whose node 2 carries an atmospheric type (1) and node 1 a vegetated type (2),
// under a harmonic table of constant variables (18 columns: the slope needs them).
struct TableModel {
  RunData rd;
  input::OutputSelections sel;
  OutputState out;
  flow::LawMemory st_laws;
  boundary::AtmModelState st_atm;
  FlowTablesState st{st_laws, st_atm};
  std::vector<double> pflux, unk, unk2, depvn, dist, atm, parcl, depve, hys;
  std::vector<double> elfactor = std::vector<double>(4, 0.0);  // (ndim + 3, 1): no retention factors
  std::vector<int> ifl, active, lnods{1, 2}, nnel{2}, imatel{1}, itycl, ihys{0};
  mutable flow::MaterialModelSet models;

  TableModel() {
    Dimensions& d = rd.dims;
    d.ndim = 1;
    d.numnp = 2;
    d.numel = 1;
    d.mnnel = 2;
    d.ndf = 2;
    d.numnu = 4;
    d.nummat = 1;
    d.nfdtype = 1;
    d.nfluxtype = 2;
    rd.opts.ioptpl = 1;
    rd.opts.iopttemp = 1;
    rd.seq.iordpl = 1;
    rd.seq.iordt = 2;
    rd.seq.ndvn = 1;
    rd.seq.nvdvn = 2;
    rd.seq.iordpor = 1;
    rd.seq.ndve = 1;
    rd.info.pgcons = 0.1;
    rd.ts.epsilon = 1.0;
    rd.ts.facttime = 86400.0;
    rd.ts.time = 86400.0;
    rd.ts.dtime = 3600.0;
    rd.ts.timef = 10 * 86400.0;
    rd.ts.nstep = 1;
    rd.ts.inter = 1;
    sel.iwrflux = 2;
    pflux.assign(80, 0.0);
    // Atmospheric type: latitude 0.7, heights 2 and 0.01, gas density 1.2, albedos, transfer
    // coefficients; the 15th parameter (slope angle) is not a saturation.
    const double k5[21] = {0, 0.7, 0, 0, 2.0, 0.01, 1.0, 1.2, 0.3, 0.1, 1e-3, 1e-6, 1, 1, 1,
                           0.2, 0, 0, 0, 2, 5.0};
    for (int k = 1; k <= 20; ++k) pflux[k - 1] = k5[k];
    pflux[20] = 0.01;
    pflux[40 + 19] = 6.0;
    ifl = {0, 1, 0, 0, 0, 0};
    active = {1, 1};
    unk = {-0.3, 20.0, -0.3, 20.0};
    unk.resize(12, 0.0);
    unk2 = unk;
    depvn = {1.1, 1.1, 1.1, 1.1};
    dist = {0, 0, 0, 0.5, 0, 0};  // D(type, node): node 2 has share 0.5 of type 1
    atm.assign(8 * 18, 0.0);
    const double mean[9] = {20.0, 0.1, 0.6, 300.0, 0.5, 1e-5, 2.0, 350.0, 0.7};
    for (int k = 1; k <= 9; ++k) atm[(2 * k - 1) * 8 + 1] = mean[k - 1];
    parcl.assign(static_cast<size_t>(d.mpar) * d.nicl, 0.0);
    itycl.assign(d.nicl, 0);
    // Linear retention curve Sl = 1 - s (variant 2, P1 = 1, Sls = 1).
    itycl[5] = 2;
    parcl[5 * d.mpar + 0] = 1.0;
    parcl[5 * d.mpar + 4] = 1.0;
    depve = {0.4};
  }

  FlowTableArrays arrays() const {
    const Dimensions& d = rd.dims;
    FlowTableArrays a;
    a.ifluxnode = {ifl.data(), 2, 3};
    a.pflux = {pflux.data(), 40, 2};
    a.unk2 = {unk2.data(), 4, 3};
    a.unk = {unk.data(), 4, 3};
    a.depvn = {depvn.data(), 2, 1, 2};
    a.dist = {dist.data(), 3, 2};
    a.atmdata = {atm.data(), 8, 18};
    a.active = active;
    a.lnods = {lnods.data(), 2, 1};
    a.nnel = {nnel.data(), 1};
    a.imatel = {imatel.data(), 1};
    models = flow::MaterialModelSet::read({FView<const int, 2>(itycl.data(), d.nicl, 1),
                                           FView<const double, 3>(parcl.data(), d.mpar, d.nicl, 1)});
    a.models = &models;
    a.depve = {depve.data(), 1, 1};
    a.elfactor = {elfactor.data(), 4, 1};
    a.ihysmat = ihys;
    return a;
  }
};

TEST(FlowTables, BoundaryTableRowsAreTheModelFlowsOutwardTimesTheShare) {
  TempDir dir;
  TableModel m;
  Channels ch(dir.path());
  const FlowTableArrays a = m.arrays();
  // The saturation handed to the model comes from the retention curve: suction 0.4, Sl 0.6.
  flow::LawMemory probe_laws;
  boundary::AtmModelState probe_atm;
  FlowTablesState probe(probe_laws, probe_atm);
  const boundary::AtmNodeState s = table_node_state(ch, m.rd, a, probe, 2);
  EXPECT_NEAR(s.sl.value, 0.6, 1e-12);
  // The model evaluated over the step just completed.
  boundary::AtmModelState ref_state;
  flow::HeatLawMemory heat;
  boundary::AtmContext ctx;
  ctx.atmdata = a.atmdata;
  ctx.rootname = "case";
  const boundary::AtmFlows ref =
      boundary::atm_boundary(ch, ctx, a.pflux.column(1), 86400.0 - 3600.0, 3600.0, s, ref_state, heat);
  ASSERT_NE(ref.water.value, 0.0);
  EXPECT_TRUE(write_boundary_flows(ch, m.rd, m.sel, m.out, a, m.st));
  ch.close_all();
  const std::string row = fio::format_records(
      "(I5,5E15.6)", {2, -ref.water.value * 0.5, -ref.energy.value * 0.5});
  // A blank line, the title with the time in output units (E25.14), a blank line, the rows.
  EXPECT_EQ(dir.read("fort.701"),
            join({"", " BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01",
                  ""}) + row);
}

// The saturation of a node is that of its element's own retention curve, the one the flow and
// the atmospheric terms take: P1 = 0.5 with the retention factors (2, 1, 1) of the element data
// gives the saturation of P1 = 1 (0.6 at the suction 0.4), P1 = 0.5 without them 0.2.
TEST(FlowTables, NodeSaturationOfTheElementsRetentionFactors) {
  struct Case {
    double p1, factor, sl;
  } cases[] = {{1.0, 0.0, 0.6}, {0.5, 2.0, 0.6}, {0.5, 0.0, 0.2}};
  for (const Case& c : cases) {
    TempDir dir;
    TableModel m;
    m.parcl[5 * m.rd.dims.mpar + 0] = c.p1;
    m.elfactor = {0.0, c.factor, 1.0, 1.0};
    Channels ch(dir.path());
    flow::LawMemory laws;
    boundary::AtmModelState atm;
    FlowTablesState st(laws, atm);
    EXPECT_NEAR(table_node_state(ch, m.rd, m.arrays(), st, 2).sl.value, c.sl, 1e-12)
        << "P1 " << c.p1 << ", factor " << c.factor;
  }
}

TEST(FlowTables, InactiveNodesAndGates) {
  struct Case {
    const char* what;
    int iwrflux;
    double time;
    bool boundary, root;
  } cases[] = {{"option 0", 0, 86400.0, false, false},
               {"option 2, negative time", 2, -10.0, false, true},
               {"option 3", 3, 86400.0, true, false}};
  for (const Case& c : cases) {
    TempDir dir;
    TableModel m;
    m.ifl = {0, 0, 0, 0, 0, 0};  // no atmospheric node: the headers alone
    m.sel.iwrflux = c.iwrflux;
    m.rd.ts.time = c.time;
    std::vector<double> uptake = {7.0, 7.0};
    Channels ch(dir.path());
    const FlowTableArrays a = m.arrays();
    EXPECT_EQ(write_boundary_flows(ch, m.rd, m.sel, m.out, a, m.st), c.boundary) << c.what;
    EXPECT_EQ(write_root_flows(ch, m.rd, m.sel, m.out, a, m.st, uptake), c.root) << c.what;
    EXPECT_EQ(uptake, (std::vector<double>{0.0, 0.0})) << c.what;
    ch.close_all();
    EXPECT_EQ(dir.exists("fort.701"), c.boundary) << c.what;
    EXPECT_EQ(dir.exists("fort.702"), c.root) << c.what;
  }
  // An inactive atmospheric node has no row.
  TempDir dir;
  TableModel m;
  m.active = {1, 0};
  Channels ch(dir.path());
  write_boundary_flows(ch, m.rd, m.sel, m.out, m.arrays(), m.st);
  ch.close_all();
  EXPECT_EQ(split_lines(dir.read("fort.701")).size(), 3u);
}

TEST(FlowTables, RootTableAndUptakeOfTheVegetatedNode) {
  TempDir dir;
  TableModel m;
  // Vegetated type 2 at node 1: heights, radiation factor, stress-factor breakpoints, factors.
  const std::pair<int, double> veg[] = {{1, 2.0},  {2, 0.1},  {3, 1.0},   {4, 100.0},
                                        {5, 1.0},  {6, 50.0}, {7, 500.0}, {9, 0.2},
                                        {10, 0.4}, {11, 0.9}, {14, 1.0},  {15, 0.5},
                                        {16, 0.001}, {17, 1.0}, {18, 1.0}, {20, 6.0}};
  for (const auto& [k, v] : veg) m.pflux[40 + k - 1] = v;
  m.ifl = {2, 1, 0, 0, 0, 0};
  m.dist[1] = 0.25;  // D(2, 1): node 1 has share 0.25 of type 2
  Channels ch(dir.path());
  const FlowTableArrays a = m.arrays();
  flow::LawMemory probe_laws;
  boundary::AtmModelState probe_atm;
  FlowTablesState probe(probe_laws, probe_atm);
  const boundary::AtmNodeState s = table_node_state(ch, m.rd, a, probe, 1);
  boundary::AtmModelState ref_state;
  boundary::AtmContext ctx;
  ctx.atmdata = a.atmdata;
  ctx.rootname = "case";
  // The model at the end of the step; its water flow is positive when it leaves.
  const double wr =
      boundary::atm_boundary_ext(ch, ctx, a.pflux.column(2), 86400.0, 3600.0, s, ref_state)
          .water.value;
  ASSERT_NE(wr, 0.0);
  std::vector<double> uptake(2, 7.0);
  EXPECT_TRUE(write_root_flows(ch, m.rd, m.sel, m.out, a, m.st, uptake));
  ch.close_all();
  EXPECT_NEAR(uptake[0], 0.25 * wr, 1e-15 * std::abs(wr));
  EXPECT_EQ(uptake[1], 0.0);
  EXPECT_EQ(dir.read("fort.702"),
            join({"", " ROOT FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01", ""}) +
                fio::format_records("(I5,5E15.6)", {1, 0.25 * wr}));
}

}  // namespace
}  // namespace porvane
