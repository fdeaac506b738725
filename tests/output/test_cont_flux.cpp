// The boundary tables: the boundary flow table, the flow totals and the canister power, with the
// boundary flow law they are computed with; the boundary-force and nodal reaction tables of a
// mechanical problem.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "output/cont_flux_table.hpp"
#include "output/reactions.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::TempDir;
using testing::join;
using testing::split_lines;

// A mesh of one element whose nodes all carry flux types, with the liquid pressure or the
// temperature solved; every node's weight is 1 (its volume is the element's share).
struct FluxModel {
  RunData rd;
  input::OutputSelections sel;
  OutputState out;
  flow::LawMemory laws;
  ContFluxState st{laws};
  std::vector<double> pflux, parcl, gpw, nodeval, volnode, bcarea, coord, unk, unk2, depve,
      depvn, plint, tbcf;
  std::vector<int> ifl, lnods, nnel, nvalel, ltype, imatel, itycl;
  mutable flow::MaterialModelSet models;

  // ndim 1: a two-node bar from x = 0 to 1; ndim 2: the triangle (0,0) (1,0) (0,1).
  explicit FluxModel(int ndim) {
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = ndim == 1 ? 2 : 3;
    d.numel = 1;
    d.mnnel = d.numnp;
    d.mnval = 1;
    d.ndf = 1;
    d.numnu = d.numnp;
    d.nummat = 1;
    d.npflux = 40;
    d.nfluxtype = 3;
    d.nfdtype = 1;
    rd.opts.ioptpl = 1;
    rd.seq.iordpl = 1;
    rd.seq.ndvn = 1;
    rd.seq.nvdvn = 2;
    rd.info.theta = 1.0;
    rd.ts.facttime = 86400.0;
    rd.ts.time = 86400.0;
    rd.ts.dtime = 3600.0;
    rd.ts.timei = 0.0;
    rd.ts.timef = 10 * 86400.0;
    rd.ts.nstep = 1;
    rd.ts.inter = 1;
    sel.iwrflux = 2;
    const int n = d.numnp;
    pflux.assign(40 * 3, 0.0);
    parcl.assign(static_cast<size_t>(d.mpar) * d.nicl, 0.0);
    itycl.assign(d.nicl, 0);
    gpw = {0.5};
    nodeval.assign(n, 1.0);
    volnode.assign(n, 0.5 / n);
    bcarea.assign(4 * n, 0.0);
    coord = ndim == 1 ? std::vector<double>{0, 1} : std::vector<double>{0, 0, 1, 0, 0, 1};
    unk.assign(3 * n, 0.0);
    unk2.assign(3 * n, 0.0);
    depve.assign(n + 2, 1.0);
    depvn.assign(2 * n, 0.0);
    plint.assign(n, 0.0);
    ifl.assign(3 * n, 0);
    lnods.clear();
    for (int k = 1; k <= n; ++k) lnods.push_back(k);
    nnel = {n};
    nvalel = {1};
    ltype = {1};
    imatel = {1};
    rd.seq.iordsl = 1;
    rd.seq.ndve = n + 2;
  }

  double& p(int k, int t) { return pflux[(t - 1) * 40 + k - 1]; }
  int& slot(int n, int s) { return ifl[(s - 1) * rd.dims.numnp + n - 1]; }

  ContFluxArrays arrays() {
    const Dimensions& d = rd.dims;
    ContFluxArrays a;
    a.ifluxnode = {ifl.data(), d.numnp, 3};
    a.pflux = {pflux.data(), 40, 3};
    a.lnods = {lnods.data(), d.mnnel, 1};
    a.nnel = {nnel.data(), 1};
    a.nvalel = {nvalel.data(), 1};
    a.ltype = {ltype.data(), 1};
    a.imatel = {imatel.data(), 1};
    models = flow::MaterialModelSet::read({FView<const int, 2>(itycl.data(), d.nicl, 1),
                                           FView<const double, 3>(parcl.data(), d.mpar, d.nicl, 1)});
    a.models = &models;
    a.gpweight = {gpw.data(), 1, 1};
    a.nodeval = nodeval;
    a.volnode = volnode;
    a.bcarea = {bcarea.data(), 4, d.numnp};
    a.coord = {coord.data(), d.ndim, d.numnp};
    a.unk = {unk.data(), d.numnu, 3};
    a.unk2 = {unk2.data(), d.numnu, 3};
    a.depve = {depve.data(), rd.seq.ndve, 1};
    a.depvn = {depvn.data(), 2, 1, d.numnp};
    a.pl_interval = plint;
    if (!tbcf.empty()) {
      a.bcf.read = true;
      a.bcf.ncolbcf = 3;
      a.bcf.nrowbcf = 2;
      a.bcf.facttime = rd.ts.facttime;
      a.bcf.tbcf = {tbcf.data(), 4, 2};
    }
    return a;
  }

  // The flows of every node (numnp x nflow).
  std::vector<double> flows(Channels& ch) {
    ContFluxArrays a = arrays();
    const FlowColumns fc = flow_columns(rd, a);
    std::vector<double> t(static_cast<size_t>(rd.dims.numnp) * fc.nflow);
    boundary_node_flows(ch, rd, a, st, fc, FlowTable(t.data(), rd.dims.numnp, fc.nflow));
    return t;
  }
};

std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  double x;
  while (s >> x) v.push_back(x);
  return v;
}

TEST(ContFlux, PrescribedInflowReadsMinusOne) {
  TempDir dir;
  FluxModel m(2);
  m.p(20, 1) = 1;
  m.p(9, 1) = 1.0;  // 1 kg/s entering, no transfer
  for (int n = 1; n <= 3; ++n) m.slot(n, 1) = 1;
  Channels ch(dir.path());
  ContFluxArrays a = m.arrays();
  EXPECT_TRUE(write_cont_flux(ch, m.rd, m.sel, m.out, a, m.st));
  ch.close_all();
  // Header (8X,A4,3X,A7,7X,A7,7X,A7,7X,A5,9X); rows I12 then 1X,E13.6.
  EXPECT_EQ(dir.read("fort.70"),
            join({"        node      Time       Coord_x       Coord_y       water",
                  "           1  0.100000E+01  0.000000E+00  0.000000E+00 -0.100000E+01",
                  "           2  0.100000E+01  0.100000E+01  0.000000E+00 -0.100000E+01",
                  "           3  0.100000E+01  0.000000E+00  0.100000E+01 -0.100000E+01"}));
  const auto totals = split_lines(dir.read("fort.72"));
  ASSERT_EQ(totals.size(), 1u);
  const auto v = numbers(totals[0]);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[1], -3.0);
  EXPECT_EQ(v[2], 0.0);
  EXPECT_FALSE(dir.exists("fort.316"));
}

// A chemistry of two components that the table only counts and names.
class TwoComponents : public boundary::BoundaryChemistry {
 public:
  int num_components() const override { return 2; }
  void get_com(int, std::string_view, std::span<double> t) override { std::fill(t.begin(), t.end(), 0.0); }
  void get_der_com(int, std::string_view, std::span<double> d) override { std::fill(d.begin(), d.end(), 0.0); }
  void water_com(int, std::string_view, std::span<double> t) override { std::fill(t.begin(), t.end(), 0.0); }
  boundary::LegacyChemRecord legacy_record(int) override { return {}; }
  boundary::LegacyChemRecord legacy_water(int) override { return {}; }
};

TEST(ContFlux, HeaderOfTenLabelsWithComponentNames) {
  // Three coordinates, water, air, energy and two components: ten labels.  The component
  // names (first 7 characters) are items of the header, never read as format text; under
  // A11 each stands right-justified after 4 (or 6) blanks.
  TempDir dir;
  FluxModel m(2);
  m.rd.dims.ndim = 3;
  m.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  m.rd.opts.ioptpg = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.opts.ioptxws = 4;
  TwoComponents chem;
  const std::vector<std::string> names = {"Ca(2+)'x/", "HCO3-"};
  Channels ch(dir.path());
  ContFluxArrays a = m.arrays();
  a.chemistry = &chem;
  a.component_names = names;
  EXPECT_TRUE(write_cont_flux(ch, m.rd, m.sel, m.out, a, m.st));
  ch.close_all();
  EXPECT_EQ(m.st.labels.size(), 10u);
  EXPECT_EQ(m.st.header_format,
            "(8X,A4,3X,A7,7X,A7,7X,A7,7X,A7,7X,A5,9X,A3,11X,A6,8X,A11,3X,A11,3X)");
  EXPECT_EQ(dir.read("fort.70"),
            "        node      Time       Coord_x       Coord_y       Coord_z       water"
            "         air           energy            Ca(2+)'         HCO3-\n");
}


// Kind -3 in two dimensions: the geostatic profile of the outside pressure follows the node's
// vertical (last) coordinate, as the flux boundary condition applies it.
TEST(ContFlux, GeostaticProfileFollowsTheVerticalCoordinate) {
  TempDir dir;
  FluxModel m(2);
  m.rd.seq.iordrhol = 1;
  for (int n = 1; n <= 3; ++n) {
    m.depvn[(n - 1) * 2] = 1000.0;  // liquid density
    m.slot(n, 1) = 1;
  }
  m.p(20, 1) = -3;
  m.p(11, 1) = 2.0;  // transfer toward the outside pressure p10 = 0 at z = 0
  Channels ch(dir.path());
  const std::vector<double> t = m.flows(ch);
  // Pl = 0 everywhere: node 3 at y = 1 sees the outside pressure -9.81e-3 MPa.
  EXPECT_EQ(t[0], 0.0);
  EXPECT_EQ(t[1], 0.0);
  EXPECT_NEAR(t[2], 2.0 * 9.81e-3, 1e-15);
}

TEST(ContFlux, SteadyColumnTotalsVanish) {
  // A bar at steady state: 1e-3 kg/s enters at x = 0, and the held pressure 0.1 MPa at x = 1
  // lets the same flow out through its transfer coefficient.
  TempDir dir;
  FluxModel m(1);
  m.p(20, 1) = 1;
  m.p(9, 1) = 1e-3;
  m.p(20, 2) = 1;
  m.p(10, 2) = 0.1;
  m.p(11, 2) = 1e6;
  m.slot(1, 1) = 1;
  m.slot(2, 1) = 2;
  m.unk2[1] = 0.1 + 1e-9;
  Channels ch(dir.path());
  ContFluxArrays a = m.arrays();
  write_cont_flux(ch, m.rd, m.sel, m.out, a, m.st);
  ch.close_all();
  const auto rows = split_lines(dir.read("fort.70"));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "        node      Time       Coord_x       water");
  const auto v = numbers(split_lines(dir.read("fort.72"))[0]);
  // Round-off of the pressure difference 1e-9 against 0.1, times the coefficient 1e6.
  EXPECT_NEAR(v[1], 0.0, 1e-12);
}

TEST(ContFlux, WritingOptionDecides) {
  struct Case {
    const char* what;
    int iwrflux, nstep;
    double time;
    bool written;
  } cases[] = {{"option 0", 0, 1, 86400.0, false},
               {"option 2, negative time", 2, 3, -10.0, false},
               {"option 2", 2, 3, 86400.0, true},
               {"option 3 within the interval", 3, 3, 86400.0, false},
               {"option 3 first step", 3, 1, 86400.0, true},
               {"option 3 interval end", 3, 9, 10 * 86400.0, true},
               {"option 1 step 2 after the listing", 1, 2, 86400.0, false}};
  for (const Case& c : cases) {
    TempDir dir;
    FluxModel m(1);
    m.sel.iwrflux = c.iwrflux;
    m.rd.ts.nstep = c.nstep;
    m.rd.ts.time = c.time;
    m.out.tlastwr = 86400.0;
    Channels ch(dir.path());
    ContFluxArrays a = m.arrays();
    EXPECT_EQ(write_cont_flux(ch, m.rd, m.sel, m.out, a, m.st), c.written) << c.what;
  }
}

TEST(ContFlux, LiquidLawCases) {
  struct Case {
    const char* what;
    double p9, p10, p11, p19, pl;
    double ql;
  } cases[] = {
      {"one-way below -h", 0.5, 0.0, -2.0, 0.1, -1.0, -0.5},
      {"one-way at 0", 0.5, 0.0, -2.0, 0.1, 0.0, 0.05 - 0.5},
      {"one-way above h", 0.5, 0.0, -2.0, 0.1, 1.0, 2.0 - 0.5},
      {"linear transfer", 0.0, 0.2, 3.0, 0.0, 0.5, 0.9},
      {"no flow", 0.0, 0.0, 0.0, 0.0, 0.3, 0.0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FluxModel m(1);
    m.p(20, 1) = 1;
    m.p(9, 1) = c.p9;
    m.p(10, 1) = c.p10;
    m.p(11, 1) = c.p11;
    m.p(19, 1) = c.p19;
    m.slot(1, 1) = 1;
    m.slot(2, 1) = 1;
    m.unk2[0] = c.pl;
    Channels ch(dir.path());
    const auto f = m.flows(ch);
    EXPECT_NEAR(f[0], c.ql, 1e-12) << c.what;
  }
}

TEST(ContFlux, TimeTableReferencesAndRamps) {
  TempDir dir;
  FluxModel m(1);
  // Columns 1..3 at 0 and 100 days; column 3 holds 2 throughout.
  m.tbcf = {0, 0, 2, 0, 0, 0, 2, 100};
  m.p(20, 1) = 1;
  m.p(9, 1) = -99903;  // column 3
  m.p(29, 1) = 0.0;
  m.p(20, 2) = 1;
  m.p(9, 2) = 1.0;
  m.p(29, 2) = 9.0;  // ramp: 1 + 9 r with r = 1 / 10
  m.slot(1, 1) = 1;
  m.slot(2, 1) = 2;
  Channels ch(dir.path());
  const auto f = m.flows(ch);
  EXPECT_NEAR(f[0], -2.0, 1e-12);
  EXPECT_NEAR(f[1], -1.9, 1e-12);
}

TEST(ContFlux, KindMinusOneOnPartOfTheElementAddsNothing) {
  TempDir dir;
  FluxModel m(2);
  m.p(20, 1) = -1;
  m.p(9, 1) = 1.0;
  m.slot(1, 1) = 1;
  m.slot(2, 1) = 1;
  Channels ch(dir.path());
  auto f = m.flows(ch);
  EXPECT_EQ(f[0], 0.0);
  m.slot(3, 1) = 1;
  f = m.flows(ch);
  // Every node carries it: the weight is the element's share m/nnel, not divided by the volume.
  EXPECT_NEAR(f[0], -0.5 / 3, 1e-15);
}

TEST(ContFlux, IncompleteTransferDataStops) {
  TempDir dir;
  FluxModel m(1);
  m.p(20, 1) = 1;
  m.p(12, 1) = 1.0;  // betal > 0 without an outside liquid density
  m.slot(1, 1) = 1;
  Channels ch(dir.path());
  EXPECT_THROW(m.flows(ch), RunStop);
  ch.close_all();
  EXPECT_EQ(dir.read("fort.111"),
            join({"  ERROR: betal>0.0 and rhol0=0, stop", "  boundary condition is not complet",
                  "  (flux boundary-condition type 1 at node 1: betal = P12, rhol0 = P13 (P33 below "
                  "the reference level P18 of a hydrostatic type))"}));
}

// Heat: a prescribed heat flow at the instant time - (1 - theta) dtime, a heat transfer, and
// the canister power of the nodes in the first region.
TEST(ContFlux, HeatFlowsAndCanisterPower) {
  struct Case {
    const char* what;
    int ndim;
    std::vector<double> coord;
    double e1;  // canister power of region 1
  } cases[] = {
      {"2-D node inside region 1", 2, {0.2, 5.0, 0.4501, 5.0}, 0.0},
      {"1-D: y is 0", 1, {0.2, 5.0}, 0.0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    FluxModel m(c.ndim);
    m.rd.dims.numnp = 2;
    m.rd.dims.numnu = 2;
    m.rd.dims.mnnel = 2;
    m.nnel = {2};
    m.lnods = {1, 2};
    m.volnode = {0.25, 0.25};
    m.ifl.assign(6, 0);
    m.unk.assign(6, 0.0);
    m.unk2.assign(6, 0.0);
    m.rd.opts.ioptpl = 0;
    m.rd.opts.iopttemp = 1;
    m.rd.seq.iordpl = 0;
    m.rd.seq.iordt = 1;
    m.rd.info.theta = 0.5;
    m.rd.ts.time = 100.0;
    m.rd.ts.dtime = 10.0;
    m.coord = c.coord;
    m.p(20, 1) = 1;
    m.p(14, 1) = 10.0;
    m.p(17, 1) = 0.01;
    m.slot(1, 1) = 1;
    m.slot(2, 1) = 1;
    Channels ch(dir.path());
    ContFluxArrays a = m.arrays();
    write_cont_flux(ch, m.rd, m.sel, m.out, a, m.st);
    ch.close_all();
    const double q = -10.0 * std::exp(-0.01 * 95.0);
    const auto lines = split_lines(dir.read("fort.316"));
    ASSERT_EQ(lines.size(), 2u) << c.what;
    EXPECT_EQ(lines[0], " Canister power") << c.what;
    const auto v = numbers(lines[1]);
    ASSERT_EQ(v.size(), 3u);
    const double expected_e1 = c.ndim == 2 ? q : 0.0;
    EXPECT_NEAR(v[1], expected_e1, 1e-12) << c.what;
    EXPECT_EQ(v[2], 0.0) << c.what;
    const auto rows = split_lines(dir.read("fort.70"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NEAR(numbers(rows[1]).back(), q, 1e-6) << c.what;
  }
}

// A mechanical model for the reaction tables: numnp nodes with ndf unknowns (the first ndim
// displacements), nfdtype mechanical types and one flux type, every node active.  The step ends
// at day 2 of an interval from day 0 to day 4 (ramp ratio 0.5) and lasts half a second.
struct ReactModel {
  RunData rd;
  input::OutputSelections sel;
  OutputState out;
  std::vector<double> pfd, unk, unk2, bcarea, coord, reacnode;
  std::vector<int> ifd, active;

  ReactModel(int ndim, int numnp, int ndf, int nfdtype = 2) {
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = numnp;
    d.ndf = ndf;
    d.numnu = static_cast<long long>(numnp) * ndf;
    d.nfdtype = nfdtype;
    d.nfluxtype = 1;
    d.npfd = (2 * ndim + 4) * ndim + 2;
    rd.opts.ioptdispl = 1;
    rd.ts.facttime = 86400.0;
    rd.ts.time = 2 * 86400.0;
    rd.ts.dtime = 0.5;
    rd.ts.timei = 0.0;
    rd.ts.timef = 4 * 86400.0;
    rd.ts.nstep = 3;
    rd.ts.inter = 1;
    sel.iwrreact = 2;
    pfd.assign(static_cast<size_t>(d.npfd) * nfdtype, 0.0);
    unk.assign(static_cast<size_t>(d.numnu) * 3, 1.0);
    unk2 = unk;
    bcarea.assign(static_cast<size_t>(nfdtype + 1) * numnp, 0.0);
    coord.assign(static_cast<size_t>(ndim) * numnp, 0.0);
    reacnode.assign(static_cast<size_t>(ndf) * numnp, 0.0);
    ifd.assign(3 * static_cast<size_t>(numnp), 0);
    active.assign(numnp, 1);
  }

  double& p(int k, int t) { return pfd[static_cast<size_t>(t - 1) * rd.dims.npfd + k - 1]; }
  int& slot(int n, int s) { return ifd[static_cast<size_t>(s - 1) * rd.dims.numnp + n - 1]; }
  double& x(int i, int n) { return coord[static_cast<size_t>(n - 1) * rd.dims.ndim + i - 1]; }
  double& area(int t, int n) {
    return bcarea[static_cast<size_t>(n - 1) * (rd.dims.nfdtype + 1) + t - 1];
  }
  double& reaction(int f, int n) {
    return reacnode[static_cast<size_t>(f - 1) * rd.dims.numnp + n - 1];
  }
  // Displacement increment of the step: the start value 1, the end value 1 + v.
  void increment(int n, int k, double v) {
    unk2[static_cast<size_t>(n - 1) * rd.dims.ndf + k - 1] = 1.0 + v;
  }

  ReactionArrays arrays() const {
    const Dimensions& d = rd.dims;
    ReactionArrays a;
    a.ifdnode = {ifd.data(), d.numnp, 3};
    a.pfd = {pfd.data(), d.npfd, d.nfdtype};
    a.unk = {unk.data(), d.numnu, 3};
    a.unk2 = {unk2.data(), d.numnu, 3};
    a.bcarea = {bcarea.data(), d.nfdtype + 1, d.numnp};
    a.coord = {coord.data(), d.ndim, d.numnp};
    a.active = {active.data(), d.numnp};
    a.reacnode = {reacnode.data(), d.numnp, d.ndf};
    return a;
  }

  // Both tables of the step into a fresh directory: the boundary-force file and fort.76.
  std::pair<std::string, std::string> write(bool expect_written = true) {
    TempDir dir;
    Channels ch(dir.path());
    ch.open_output(71, "case_cont_react.dat", OpenStatus::unknown, input::boundary_reactions_owner);
    const ReactionArrays a = arrays();
    EXPECT_EQ(write_cont_react(ch, rd, sel, out, a), expect_written);
    EXPECT_EQ(write_react_nodes(ch, rd, sel, out, a), expect_written);
    ch.close_all();
    EXPECT_EQ(dir.exists("fort.76"), expect_written);
    return {dir.read("case_cont_react.dat"), dir.exists("fort.76") ? dir.read("fort.76") : ""};
  }
};

// The values as E25.16 writes them.
const std::string e_zero = "   0.0000000000000000E+00";
const std::string e_half = "   0.5000000000000000E+00";
const std::string e_one = "   0.1000000000000000E+01";
const std::string e_two = "   0.2000000000000000E+01";
const std::string time_line = " BOUNDARY FORCES AT TIME:     0.20000000000000E+01";

TEST(ReactionTables, LayoutsInOneTwoAndThreeDimensions) {
  {
    // Two dimensions.  Node 1 at (0.5, 2) carries a type of kind 1 (measure 0.5 at the node)
    // and one of kind 0 with a penalty; node 2 is active without types (a row of reactions
    // only); node 3 carries a type but is not active (no row at all).
    ReactModel m(2, 3, 3);
    m.x(1, 1) = 0.5;
    m.x(2, 1) = 2.0;
    m.x(1, 2) = -1.0;
    m.active[2] = 0;
    m.slot(1, 1) = 1;
    m.slot(1, 2) = 2;
    m.slot(3, 1) = 1;
    m.area(1, 1) = 0.5;
    m.area(2, 1) = 0.5;  // kind 0 is not scaled
    // Type 1: base force (1, -2) and increments (2, 4) at ratio 0.5: f = (2, 0), times 0.5.
    m.p(18, 1) = 1;
    m.p(1, 1) = 1;
    m.p(2, 1) = -2;
    m.p(10, 1) = 2;
    m.p(11, 1) = 4;
    // Type 2: penalty 4 along x and y, rate 1 along x over dtime 0.5; increment (0.25, -0.5):
    // f = 4 (0.5 - 0.25, 0 + 0.5) = (1, 2).
    m.p(9, 2) = 4;
    m.p(3, 2) = 1;
    m.p(5, 2) = 1;
    m.p(8, 2) = 1;
    m.increment(1, 1, 0.25);
    m.increment(1, 2, -0.5);
    m.reaction(1, 1) = 1.5;
    m.reaction(2, 1) = -0.25;
    m.reaction(1, 2) = -1.5;
    m.reaction(2, 2) = 0.25;
    m.reaction(1, 3) = 9.0;
    const auto [forces, reactions] = m.write();
    EXPECT_EQ(forces, join({"", time_line, "", "",
                            "  node     x     y     fx    fy     0     nodal_area",
                            "           1" + e_half + e_two + e_one + e_zero + e_zero + e_half,
                            "           1" + e_half + e_two + e_one + e_two + e_zero + e_one}));
    EXPECT_EQ(reactions,
              join({"", time_line, "", "",
                    "           1   0.1500000000000000E+01  -0.2500000000000000E+00" + e_zero,
                    "           2  -0.1500000000000000E+01   0.2500000000000000E+00" + e_zero}));
  }
  {
    // Three dimensions, seven unknowns per node: the reactions go on a second line, under the
    // first line's values.  Kind 1 with measure 2, base force (1, 2, 3), no increments.
    ReactModel m(3, 2, 7);
    m.active[1] = 0;
    m.x(1, 1) = 1;
    m.x(2, 1) = 2;
    m.x(3, 1) = 4;
    m.slot(1, 3) = 2;
    m.area(2, 1) = 2;
    m.p(32, 2) = 1;
    m.p(1, 2) = 1;
    m.p(2, 2) = 2;
    m.p(3, 2) = 3;
    for (int f = 1; f <= 7; ++f) m.reaction(f, 1) = 0.5 * f;
    const auto [forces, reactions] = m.write();
    EXPECT_EQ(forces, join({"", time_line, "", "",
                            "  node     x     y     z     fx     fy     fz     nodal_area",
                            "           1" + e_one + e_two + "   0.4000000000000000E+01" + e_two +
                                "   0.4000000000000000E+01   0.6000000000000000E+01" + e_two}));
    EXPECT_EQ(reactions,
              join({"", time_line, "", "",
                    "           1" + e_half + e_one + "   0.1500000000000000E+01" + e_two +
                        "   0.2500000000000000E+01   0.3000000000000000E+01",
                    "            " + std::string("   0.3500000000000000E+01")}));
  }
  {
    // One dimension: no column header; the row holds x, f1, two zeros and the factor.
    ReactModel m(1, 1, 2, 1);
    m.x(1, 1) = 0.5;
    m.slot(1, 1) = 1;
    m.p(1, 1) = 3;
    m.reaction(1, 1) = -0.5;
    const auto [forces, reactions] = m.write();
    EXPECT_EQ(forces, join({"", time_line, "", "",
                            "           1" + e_half + "   0.3000000000000000E+01" + e_zero +
                                e_zero + e_one}));
    EXPECT_EQ(reactions,
              join({"", time_line, "", "", "           1  -0.5000000000000000E+00" + e_zero}));
  }
}

TEST(ReactionTables, WrittenAtTheStepsTheOptionSelects) {
  struct Case {
    const char* what;
    int iwrreact, ioptdispl;
    double time;  // days
    int inter;    // 2: step 3 is no output step
    bool written;
  } cases[] = {
      {"no tables", 0, 1, 2, 1, false},
      {"every step, one the output rule skips", 2, 1, 2, 2, true},
      {"every step, but not at a negative time", 2, 1, -1, 1, false},
      {"output steps, at one", 1, 1, 2, 1, true},
      {"output steps, at another step", 1, 1, 2, 2, false},
      {"without displacements", 2, 0, 2, 1, false},
      {"an option without tables", 3, 1, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReactModel m(2, 1, 2);
    m.slot(1, 1) = 1;
    m.sel.iwrreact = c.iwrreact;
    m.rd.opts.ioptdispl = c.ioptdispl;
    m.rd.ts.time = c.time * 86400.0;
    m.rd.ts.timei = -4 * 86400.0;
    m.rd.ts.inter = c.inter;
    const auto [forces, reactions] = m.write(c.written);
    EXPECT_EQ(forces.empty(), !c.written);
    EXPECT_EQ(reactions.empty(), !c.written);
  }
  // Every written step appends its block.
  TempDir dir;
  ReactModel m(2, 1, 2);
  Channels ch(dir.path());
  const ReactionArrays a = m.arrays();
  for (int step = 0; step < 2; ++step) EXPECT_TRUE(write_react_nodes(ch, m.rd, m.sel, m.out, a));
  ch.close_all();
  const std::string block = join({"", time_line, "", "", "           1" + e_zero + e_zero});
  EXPECT_EQ(dir.read("fort.76"), block + block);
}

TEST(ReactionTables, BoundaryForceOfEveryKind) {
  // Node 1 at (1, 3), increment (0.25, -0.5), measure 0.5; the type's base force (1, -2),
  // increments (2, 4), directions x and y; ramp ratio 0.5, dtime 0.5.  Water pressure per metre
  // of head: 9810 / 1e6 = 0.00981 MPa.
  const double w = 0.00981;
  struct Case {
    const char* what;
    std::vector<std::pair<int, double>> p;  // parameters set over the common ones
    double f1, f2, factor;
    bool zero_interval = false;
    int numnp = 3;
  } cases[] = {
      {"kind 0: base force plus the ramped increments", {}, 2, 0, 1},
      {"kind 1: scaled by the node's measure", {{18, 1}}, 1, 0, 0.5},
      {"kind 3: ramped in time, not scaled", {{18, 3}}, 2, 0, 1},
      {"the kind is the integer part", {{18, 1.75}}, 1, 0, 0.5},
      {"an interval of zero length is complete", {}, 3, 2, 1, true},
      {"kind 2, A and B equal in every axis: the base force",
       {{18, 2}, {3, 1}, {4, 1}, {5, 1}, {8, 1}}, 0.5, -1, 0.5},
      {"kind 2 along x, no penalty", {{18, 2}, {9, 4}, {5, 4}, {8, 0}}, 0.75, -0.5, 0.5},
      {"kind 2: y decides over x", {{18, 2}, {5, 4}, {8, 6}}, 1, 0, 0.5},
      {"penalty on the rates and the increments", {{9, 4}, {3, 1}}, 3, 2, 1},
      {"penalty of kind 1, scaled", {{18, 1}, {9, 4}, {3, 1}}, 1.5, 1, 0.5},
      {"a negative penalty adds nothing", {{9, -4}}, 2, 0, 1},
      {"water level ramped, no final level", {{13, 10}, {14, 1}, {15, 1}}, 1 + 2 * w, -2 - 2 * w, 1},
      {"water level and final level reached at once",
       {{13, -10}, {16, -12}, {14, 1}, {15, 2}}, 1 + 9 * w, -2 - 18 * w, 1},
      {"final level ramped", {{13, 10}, {16, 14}, {14, 1}, {15, 0}}, 1 + 4 * w, -2, 1},
      {"water below the node", {{13, 4}, {14, 1}, {15, 1}}, 1, -2, 1},
      {"tie to node 686 beyond the mesh: read as at rest, the penalty with its sign",
       {{18, -1}, {9, -2}}, 0.5, -1, 1},
      {"tie to node 686", {{18, -1}, {9, -2}}, -1.5, -3, 1, false, 686},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReactModel m(2, c.numnp, 3, 1);
    m.x(1, 1) = 1;
    m.x(2, 1) = 3;
    m.area(1, 1) = 0.5;
    m.increment(1, 1, 0.25);
    m.increment(1, 2, -0.5);
    if (c.numnp >= 686) {
      m.increment(686, 1, 1);
      m.increment(686, 2, 1);
    }
    if (c.zero_interval) m.rd.ts.timei = m.rd.ts.timef;
    m.p(1, 1) = 1;
    m.p(2, 1) = -2;
    m.p(10, 1) = 2;
    m.p(11, 1) = 4;
    m.p(5, 1) = 1;
    m.p(8, 1) = 1;
    for (const auto& [k, v] : c.p) m.p(k, 1) = v;
    const BoundaryForce bf = boundary_force(m.rd, m.arrays(), 1, 1);
    EXPECT_NEAR(bf.f[0], c.f1, 1e-12);
    EXPECT_NEAR(bf.f[1], c.f2, 1e-12);
    EXPECT_EQ(bf.f[2], 0.0);
    EXPECT_EQ(bf.factor, c.factor);
  }
}

}  // namespace
}  // namespace porvane
