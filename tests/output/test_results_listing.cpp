// The results listing <root>_out.out, the history tables and the stress path, against text
// derived by hand from their record layouts.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "input/general_data_input.hpp"
#include "input/grid_file.hpp"
#include "output/head_contours.hpp"
#include "output/results_listing.hpp"
#include "output/row_records.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::TempDir;
using testing::join;
using testing::split_lines;

// One three-node triangle (0,0) (1,0) (0,1) with the liquid pressure solved and the liquid
// density as the only nodal dependent variable.
struct Listing {
  // Run data of a single three-node triangle: two dimensions, three nodes, one element, six stress
  // components, eight history values, and ten force-data entries of each of two boundary types.
  RunData rd;
  input::OutputSelections sel;
  OutputState st;
  // Each vector stays alive for the views that arrays() builds. unk and unk2 hold three columns of
  // numnu values. depvn holds a pair of entries per nodal variable and node, and the second entry
  // of each pair is the one the listing prints. flux is two components by one element by three
  // columns.
  std::vector<double> unk, unk2, depvn, depve, stress, hvar, flux, ipw, pfd, gradn, coord;
  // The connectivity of the single triangle, one integration point, with element type 1.
  std::vector<int> ifd, lnods{1, 2, 3}, nnel{3}, nvalel{1}, ltype{1};
  std::vector<std::string> labels;
  ElementDims ed;

  // iordpl = ndf puts the liquid pressure last among the unknowns of a node. With ndf = 1, the
  // pressure of node n lands at unk2[n - 1], giving -0.1, -0.2 and -0.3 in the listing.
  explicit Listing(int ndf = 1, int ndvn = 1) {
    Dimensions& d = rd.dims;
    d.ndim = 2;
    d.numnp = 3;
    d.numel = 1;
    d.mnnel = 3;
    d.mnval = 1;
    d.ndf = ndf;
    // Three nodes times ndf unknowns per node.
    d.numnu = 3LL * ndf;
    d.nstress = 6;
    d.nelstr = 1;
    d.nhv = 8;
    d.npfd = 10;
    d.nfdtype = 2;
    rd.opts.ioptpl = 1;
    rd.seq.iordpl = ndf;
    rd.seq.iordrhol = 1;
    rd.seq.ndvn = ndvn;
    rd.seq.nvdvn = 2;
    rd.seq.iordsl = 1;
    rd.seq.iordpor = 6;
    rd.seq.ndve = 9;
    rd.ts.facttime = 86400.0;
    rd.ts.time = 86400.0;
    rd.ts.dtime = 3600.0;
    rd.ts.timef = 10 * 86400.0;
    rd.ts.nstep = 1;
    rd.ts.inter = 1;
    unk.assign(3 * d.numnu, 0.0);
    unk2.assign(3 * d.numnu, 0.0);
    depvn.assign(2 * ndvn * 3, 0.0);
    depve.assign(9, 0.0);
    stress.assign(6, 0.0);
    hvar.assign(8, 0.0);
    flux.assign(2 * 3, 0.0);
    // The weight of the single integration point.
    ipw.assign(1, 0.5);
    pfd.assign(20, 0.0);
    // ifdnode is (numnp, 3) in column order, so ifd[2] is node 3 in the first column.
    ifd.assign(9, 0);
    coord = {0, 0, 1, 0, 0, 1};
    // The returned dimensions size gradn below, and ListingScratch takes them where strains are
    // needed.
    ed = make_element_dims(2, 0, 3, 1, 3, 1, 1);
    gradn.assign(static_cast<size_t>(ed.ngradn1) * ed.ngradn2, 0.0);
    // dN/dx of the three nodes.
    const double g[6] = {-1, -1, 1, 0, 0, 1};
    // The gradients of the linear triangle (0,0) (1,0) (0,1), stored as node 1 (-1,-1), node 2
    // (1,0), node 3 (0,1). A displacement ux at node 2 therefore gives eps_x = ux directly.
    std::copy(g, g + 6, gradn.begin());
    // Nodal titles are ten characters each, matching the A10 of the listing header.
    labels = {"liq. pres.", " liq.dens."};
    for (int n = 1; n <= 3; ++n) {
      unk2[(n - 1) * ndf + ndf - 1] = -0.1 * n;
      // This is the second entry of variable 1's pair at node n. The listing and the head tables
      // read the density 1000 from it.
      depvn[(n - 1) * 2 * ndvn + 1] = 1000.0;
    }
    // The tests expect depve[1] (0.6) as the liquid saturation and depve[5] (0.35) as the
    // porosity, which is iordpor = 6 counted from one.
    depve[0] = 0.5;
    depve[1] = 0.6;
    depve[2] = 0.7;
    depve[5] = 0.35;
    flux[0] = 1e-6;
    flux[1] = -2e-6;
  }

  // Builds the views with the shapes the listing expects. The views point into this object's
  // vectors, so the object must outlive them.
  ListingArrays arrays() const {
    const Dimensions& d = rd.dims;
    ListingArrays a;
    a.unk2 = {unk2.data(), d.numnu, 3};
    a.unk = {unk.data(), d.numnu, 3};
    a.depvn = {depvn.data(), 2, rd.seq.ndvn, d.numnp};
    a.depve = {depve.data(), rd.seq.ndve, d.numel};
    // One element slot with six stress components at one point. hvar holds nhv values in the same
    // slot.
    a.stress_ip = {stress.data(), 6, 1, 1};
    a.hvar = {hvar.data(), d.nhv, 1, 1};
    a.elem_flux = {flux.data(), 2, 1, 3};
    a.ipweight = {ipw.data(), 1, 1};
    a.pfd = {pfd.data(), d.npfd, d.nfdtype};
    a.ifdnode = {ifd.data(), d.numnp, 3};
    a.lnods = {lnods.data(), 3, 1};
    a.nnel = {nnel.data(), 1};
    a.nvalel = {nvalel.data(), 1};
    a.ltype = {ltype.data(), 1};
    a.nodal_labels = labels;
    a.elem_labels = {"Liq. Sat. ", " Porosity "};
    a.element_dims = &ed;
    a.gradn = {gradn.data(), ed.ngradn1, ed.ngradn2, 1};
    return a;
  }
};

// Records of rows cut into slices, formatted on 1, 2, 4 and 8 threads: the same text in row
// order, at slice ends too (a slice holds 1024 rows).
TEST(RowRecords, SameTextInRowOrderOnAnyThreadCount) {
  // The counts cover an empty table, one row, and both sides of the 1024-row slice boundary, where
  // a threaded writer could drop or reorder rows.
  for (int rows : {0, 1, 1023, 1024, 1025, 5000}) {
    std::string expected;
    // The reference text comes from a single sequential pass over the same format.
    for (int r = 1; r <= rows; ++r)
      fio::write_formatted(expected, fio::cached_format("(I6,E15.6)"),
                           std::array<fio::Item, 2>{r, 0.5 * r});
    for (int threads : {1, 2, 4, 8}) {
      TempDir dir;
      Channels ch(dir.path());
      ch.open_output(113, "rows.out", OpenStatus::unknown, "results listing");
      // The callback appends row r's text, and write_row_records must emit the slices in row order
      // whatever the thread count.
      write_row_records(ch, 113, rows, UpdateThreads{threads, 1}, [](int r, std::string& text) {
        fio::write_formatted(text, fio::cached_format("(I6,E15.6)"),
                             std::array<fio::Item, 2>{r, 0.5 * r});
      });
      ch.close_all();
      EXPECT_EQ(dir.read("rows.out"), expected) << rows << " rows, " << threads << " threads";
    }
  }
}

TEST(ResultsListing, BlockOfAFlowProblem) {
  TempDir dir;
  Listing m;
  Channels ch(dir.path());
  ch.open_output(113, "case_out.out", OpenStatus::unknown, "results listing");
  ListingScratch sc;
  // A listing step sets tlastwr to the current time, 86400 s, which is printed as 1 day after
  // division by facttime.
  EXPECT_TRUE(write_results(ch, m.rd, m.sel, m.st, m.arrays(), sc));
  EXPECT_DOUBLE_EQ(m.st.tlastwr, 86400.0);
  ch.close_all();
  // E16.9 of 1 day; titles as 3X,A10,2X (the trailing blanks of a record are not written);
  // rows I5 then 1X,E14.8 (a negative value loses its leading zero).
  EXPECT_EQ(dir.read("case_out.out"),
            join({" RESULTS AT TIME: 0.100000000E+01",
                  " node   liq. pres.      liq.dens.",
                  "    1 -.10000000E+00 0.10000000E+04",
                  "    2 -.20000000E+00 0.10000000E+04",
                  "    3 -.30000000E+00 0.10000000E+04",
                  " Phase flux vectors: computed at k+epsilon (conductiv.) and k+theta (gradient).       ",
                  " element   (liquid)    (gas)   (heat conduction) ",
                  "    1 0.10000000E-05 -.20000000E-05",
                  " Other elementwise dependent variables",
                  " Elem.   Liq. Sat. ",
                  "    1 0.60000000E+00"}));
}

TEST(ResultsListing, WritingOptionDecidesListingAndLastWrite) {
  struct Case {
    int iwrres;
    bool listed;
    double tlastwr;
  } cases[] = {{0, true, 86400.0}, {3, true, 0.0}, {5, false, 0.0}, {2, false, 0.0},
               {7, true, 86400.0}};
  for (const Case& c : cases) {
    TempDir dir;
    Listing m;
    m.rd.info.iwrres = c.iwrres;
    Channels ch(dir.path());
    ch.open_output(113, "case_out.out", OpenStatus::unknown, "results listing");
    ListingScratch sc;
    EXPECT_EQ(write_results(ch, m.rd, m.sel, m.st, m.arrays(), sc), c.listed) << c.iwrres;
    EXPECT_DOUBLE_EQ(m.st.tlastwr, c.tlastwr) << c.iwrres;
    ch.close_all();
    // An empty file is expected whenever write_results returns false.
    EXPECT_EQ(dir.read("case_out.out").empty(), !c.listed) << c.iwrres;
  }
}

TEST(ResultsListing, TwelveTitlesContinueOnAThirdLine) {
  TempDir dir;
  // ndvn = 11 gives room for the nodal dependent variables selected by the storage positions
  // below.
  Listing m(1, 11);
  m.rd.seq.iordxhl = 2;
  m.rd.seq.iordxwg = 3;
  m.rd.seq.iordrhog = 4;
  m.rd.seq.iordxal = 5;
  m.rd.opts.ioptxhl = 2;
  // ndf 1 + nvar 6 = 7 titles: below the ten of a line.
  Channels ch(dir.path());
  std::vector<std::string> row;
  // Only six of those positions produce listing columns here, so one unknown plus six variables
  // make seven titles.
  EXPECT_EQ(listing_nodal_variables(m.rd), 6);
  m.rd.dims.ndf = 6;  // 6 + 6 = 12 titles
  // With no nodes, only the header lines are written, which keeps the title layout alone in the
  // file.
  m.rd.dims.numnp = 0;
  m.labels.clear();
  for (int k = 1; k <= 12; ++k)
    m.labels.push_back("title " + std::string(k < 10 ? "0" : "") + std::to_string(k) + "  ");
  m.rd.opts.ioptpl = 0;
  ch.open_output(113, "case_out.out", OpenStatus::unknown, "results listing");
  write_listing_block(ch, m.rd, m.arrays());
  ch.close_all();
  const auto lines = split_lines(dir.read("case_out.out"));
  ASSERT_EQ(lines.size(), 3u);
  std::string second = " node", third;
  // Every title is three blanks, the ten-character label and two blanks, except that the two
  // blanks after a line's last title are dropped. The blanks inside a label are kept.
  for (int k = 0; k < 10; ++k) second += "   " + m.labels[k] + (k < 9 ? "  " : "");
  // The third line joins the two leftover titles: the two trailing blanks of title 11 and the
  // three leading blanks of title 12 make five.
  third = "   " + m.labels[10] + "     " + m.labels[11];
  // Each title is 3X,A10,2X; the blanks that end a record are not written.
  EXPECT_EQ(lines[1], second);
  EXPECT_EQ(lines[2], third);
}

TEST(ResultsListing, StressesWithHistoryValuesOfThePoint) {
  struct Case {
    int nhv;
    std::string hv;  // printed history values
  } cases[] = {{8, " 0.20000000E+01 0.40000000E+01 0.60000000E+01 0.80000000E+01"},
               {3, " 0.10000000E+01"}};
  for (const Case& c : cases) {
    TempDir dir;
    Listing m;
    // No liquid and no nodes leave the stress block as the first block after the header lines.
    m.rd.opts.ioptpl = 0;
    m.rd.opts.ioptdispl = 1;
    m.rd.dims.nhv = c.nhv;
    m.rd.dims.numnp = 0;
    m.hvar.assign(8, 0.0);
    for (int k = 0; k < 8; ++k) m.hvar[k] = k + 1;
    m.stress = {-1, -2, -3, 0.5, 0, 0};
    Channels ch(dir.path());
    ch.open_output(113, "case_out.out", OpenStatus::unknown, "results listing");
    auto a = m.arrays();
    // Only the view is reshaped to c.nhv rows. The vector keeps its eight values, so the two cases
    // differ in nhv alone.
    a.hvar = {m.hvar.data(), c.nhv, 1, 1};
    write_listing_block(ch, m.rd, a);
    ch.close_all();
    const auto lines = split_lines(dir.read("case_out.out"));
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[2], " Stress state (elementwise)");
    EXPECT_EQ(lines[3],
              " element    s1         s2         s3          s12        s23        s31        history    ");
    EXPECT_EQ(lines[4], "    1 -.10000000E+01 -.20000000E+01 -.30000000E+01 0.50000000E+00 "
                        "0.00000000E+00 0.00000000E+00" + c.hv);
    // The porosity block follows, titled by the second element title.
    EXPECT_EQ(lines[6], " Elem.    Porosity ");
  }
}

TEST(ResultsListing, NodalHistoriesFollowTheirRule) {
  struct Case {
    const char* what;
    int iwrres, nstep;
    double time, timei;
    bool written;
  } cases[] = {
      {"first step", 0, 1, 86400.0, 0.0, true},
      {"negative initial time", 0, 1, 86400.0, -10.0, false},
      {"listing set tlastwr at step 2", 0, 2, 86400.0, 0.0, false},
      {"no listing at step 2", 5, 2, 86400.0, 0.0, true},
      {"end of the interval", 0, 2, 10 * 86400.0, 0.0, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Listing m;
    m.rd.info.iwrres = c.iwrres;
    m.rd.ts.nstep = c.nstep;
    m.rd.ts.time = c.time;
    m.rd.ts.timei = c.timei;
    // Nodes 3 and 1 in that order. Selector 1 writes the liquid pressures -0.3 and -0.1, and
    // selector 2 writes the densities of 1000.
    m.sel.noutot = 2;
    m.sel.nodout[0] = 3;
    m.sel.nodout[1] = 1;
    // The negative selectors give the boundary force components, which go to fort.48 and fort.49.
    // Node 3 carries F0 and node 1 has no boundary condition, so its entries are zero.
    m.sel.ivou = {1, 2, -1, -2, 0, 0, 0, 0, 0, 0};
    m.sel.nodal_history_unit = {50, 51, 0, 0, 0, 0, 0, 0, 0, 0};
    m.sel.internode = 1;
    m.pfd[0] = 5.0;   // type 1: F0 = (5, 7), no spring
    m.pfd[1] = 7.0;
    m.ifd[2] = 1;     // node 3
    Channels ch(dir.path());
    ch.open_output(113, "case_out.out", OpenStatus::unknown, "results listing");
    ListingScratch sc;
    write_results(ch, m.rd, m.sel, m.st, m.arrays(), sc);
    ch.close_all();
    if (!c.written) {
      EXPECT_FALSE(dir.exists("fort.50")) << c.what;
      continue;
    }
    // The first column is time / facttime: 1 on the first step, 10 at timef.
    const std::string t = c.time == 86400.0 ? " 0.10000E+01" : " 0.10000E+02";
    EXPECT_EQ(dir.read("fort.50"), t + " -.30000E+00 -.10000E+00\n") << c.what;
    EXPECT_EQ(dir.read("fort.51"), t + " 0.10000E+04 0.10000E+04\n") << c.what;
    EXPECT_EQ(dir.read("fort.48"), t + " 0.50000E+01 0.00000E+00\n") << c.what;
    EXPECT_EQ(dir.read("fort.49"), t + " 0.70000E+01 0.00000E+00\n") << c.what;
  }
}

TEST(ResultsListing, BoundaryForceWithSpring) {
  Listing m(2);
  m.rd.dims.ndf = 2;
  m.rd.opts.ioptdispl = 1;
  // Type 1 in 2-D: F0 (1, 2), rates vn = P3 = 1e-3, vt = P4 = 0, N = (P5, P6) = (0, 1),
  // T = (P7, P8) = (1, 0), stiffness P10 = 100.
  double p[10] = {1, 2, 1e-3, 0, 0, 1, 1, 0, 0, 100};
  std::copy(p, p + 10, m.pfd.begin());
  // Node 1, first column, gets type 1. Node 2 keeps type 0.
  m.ifd[0] = 1;
  // With ndf = 2 and displacements solved, these are node 1's two displacement increments.
  m.unk2[0] = 0.01;  // dux of node 1
  m.unk2[1] = 0.02;  // duy
  // The prescribed normal motion over the step is vn dt = 1e-3 × 10 = 0.01.
  m.rd.ts.dtime = 10.0;
  // f = F0 + k (an N + at T): x = 1 + 100 (at·1 + an·0) and y = 2 + 100 (an·1). Both have an = at
  // = -0.01, so both reduce to F0 - 1.
  const auto f = boundary_force(m.rd, m.arrays(), 1);
  // sn = 0.02, st = 0.01; an = 0.01 - 0.02, at = -0.01.
  EXPECT_NEAR(f[0], 1 + 100 * (1 * -0.01), 1e-12);
  EXPECT_NEAR(f[1], 2 + 100 * (1 * -0.01), 1e-12);
  // A node without a boundary type gets a zero force.
  EXPECT_EQ(boundary_force(m.rd, m.arrays(), 2), (std::array<double, 2>{0.0, 0.0}));
  // Without displacements the first two unknowns are other fields and the node does not move:
  // an = 0.01, at = 0.
  m.rd.opts.ioptdispl = 0;
  const auto g = boundary_force(m.rd, m.arrays(), 1);
  EXPECT_NEAR(g[0], 1.0, 1e-12);
  // Here an = 0.01 and at = 0, so y = 2 + 1 and x stays at F0.
  EXPECT_NEAR(g[1], 2 + 100 * 0.01, 1e-12);
}

// Two triangles (1 2 3) and (2 4 3), with the arrays sized as a run sizes them from its
// options: the unknowns (numnu, 3), the nodal dependent variables (nvdvn, ndvn, numnp), the
// element variables (ndve, numel), the stresses and history variables of one element slot
// when no displacement is solved.  Node 4 has a spring boundary condition.
struct RunShapedProblem {
  RunData rd;
  std::vector<double> unk, depvn, depve, stress, hvar, flux, ipw, pfd, gradn;
  std::vector<int> ifd, lnods{1, 2, 3, 2, 4, 3}, nnel{3, 3}, nvalel{1, 1}, ltype{1, 1};
  ElementDims ed;

  RunShapedProblem(int ioptdispl, int ioptpl, int iopttemp, int ioptxws, int nc) {
    Dimensions& d = rd.dims;
    Options& o = rd.opts;
    o.ioptdispl = ioptdispl;
    o.ioptpl = ioptpl;
    o.iopttemp = iopttemp;
    o.ioptxws = ioptxws;
    d.ndim = 2;
    d.numnp = 4;
    d.numel = 2;
    d.mnnel = 3;
    d.mnval = 1;
    d.nummat = 1;
    d.nhv = 3;
    d.nc = nc;
    // Two displacement components in 2-D, plus one unknown per solved field and one per chemical
    // component.
    d.ndf = 2 * ioptdispl + ioptpl + iopttemp + nc;
    d.numnu = static_cast<long long>(d.numnp) * d.ndf;
    // Without displacements, a single stress component and a single element slot, as a run sizes
    // them.
    d.nstress = ioptdispl == 1 ? 6 : 1;
    d.nelstr = ioptdispl == 1 ? d.numel : 1;
    d.nfdtype = 1;
    // 18 entries for 2-D. The last entry, set below, is the spring stiffness of type 1.
    d.npfd = (2 * d.ndim + 4) * d.ndim + 2;
    // This fills rd.seq, whose nvdvn, ndvn and ndve size the arrays below, so it must run first.
    input::compute_storage_positions(rd);
    rd.files.rootname = "t";
    rd.info.iwrres = 5;
    rd.ts.facttime = 86400.0;
    rd.ts.time = 86400.0;
    rd.ts.dtime = 3600.0;
    rd.ts.timef = 10 * 86400.0;
    rd.ts.nstep = 1;
    rd.ts.inter = 1;
    const StoragePositions& q = rd.seq;
    // Constant values make every record easy to count, whatever it reads.
    unk.assign(3 * d.numnu, 0.5);
    depvn.assign(static_cast<size_t>(q.nvdvn) * q.ndvn * d.numnp, 1.0);
    depve.assign(static_cast<size_t>(q.ndve) * d.numel, 0.25);
    stress.assign(static_cast<size_t>(d.nstress) * d.mnval * d.nelstr, -1.0);
    hvar.assign(static_cast<size_t>(d.nhv) * d.mnval * d.nelstr, 2.0);
    flux.assign(2 * 2 * 3, 1e-6);
    ipw.assign(2, 0.5);
    pfd.assign(d.npfd, 0.0);
    pfd[d.npfd - 1] = 100.0;  // spring stiffness of type 1
    ifd.assign(3 * d.numnp, 0);
    ifd[3] = 1;
    ed = make_element_dims(2, 0, d.numnp, d.numel, d.mnnel, d.mnval, d.nummat);
    gradn.assign(static_cast<size_t>(ed.ngradn1) * ed.ngradn2 * d.numel, 0.0);
  }

  ListingArrays arrays() const {
    const Dimensions& d = rd.dims;
    ListingArrays a;
    // unk2 and unk view the same vector, so the increment and the state both read 0.5.
    a.unk2 = {unk.data(), d.numnu, 3};
    a.unk = {unk.data(), d.numnu, 3};
    a.depvn = {depvn.data(), rd.seq.nvdvn, rd.seq.ndvn, d.numnp};
    a.depve = {depve.data(), rd.seq.ndve, d.numel};
    a.stress_ip = {stress.data(), d.nstress, d.mnval, d.nelstr};
    a.hvar = {hvar.data(), d.nhv, d.mnval, d.nelstr};
    a.elem_flux = {flux.data(), 2, d.numel, 3};
    a.ipweight = {ipw.data(), d.mnval, d.numel};
    a.pfd = {pfd.data(), d.npfd, d.nfdtype};
    a.ifdnode = {ifd.data(), d.numnp, 3};
    a.lnods = {lnods.data(), d.mnnel, d.numel};
    a.nnel = {nnel.data(), d.numel};
    a.nvalel = {nvalel.data(), d.numel};
    a.ltype = {ltype.data(), d.numel};
    a.element_dims = &ed;
    a.gradn = {gradn.data(), ed.ngradn1, ed.ngradn2, d.numel};
    return a;
  }
};

// Every history selector, one at a time, in problems with and without displacements, with and
// without nodal dependent variables, with a chemistry: what the grid file accepts is written
// from the arrays of the problem (the sanitizer builds stop at a read outside them), each
// record with one value per listed node (1 to 4) or element (1, 2); the stress path only where
// displacements are solved.
TEST(ResultsListing, EverySelectionTheGridAcceptsIsWrittenFromTheProblemsArrays) {
  struct Shape {
    const char* name;
    int ioptdispl, ioptpl, iopttemp, ioptxws, nc;
  } shapes[] = {{"displacements", 1, 0, 0, 0, 0},
                {"liquid", 0, 1, 0, 0, 0},
                {"thermo_hydro_mechanical", 1, 1, 1, 0, 0},
                {"chemistry", 0, 1, 0, 3, 3}};
  // A card that lists nothing, followed by an empty list line.
  const std::string none = "0 0 0 0 0 0 0 0 0 0 0 0\n\n";
  // A card with listed entries and selector v, followed by the line of its numbers.
  auto card = [](int listed, int v, const std::string& list) {
    return std::to_string(listed) + " " + std::to_string(v) + " 0 0 0 0 0 0 0 0 0 1\n" + list + "\n";
  };
  // The remaining grid records, all zero.
  const std::string records = "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n";
  TempDir dir;
  for (const Shape& shape : shapes) {
    std::vector<std::pair<bool, int>> selections;  // (element selector, value)
    // Nodal selectors from -3 to 9; element selectors from -10 to 7, plus -170 for the stress
    // path.
    for (int v = -3; v <= 9; ++v) selections.push_back({false, v});
    for (int v = -10; v <= 7; ++v) selections.push_back({true, v});
    selections.push_back({true, -170});
    for (const auto& [element, v] : selections) {
      const std::string name = std::string(shape.name) + (element ? "_element_" : "_nodal_") +
                               std::to_string(v);
      SCOPED_TRACE(name);
      const std::filesystem::path folder = std::filesystem::path(dir.path()) / name;
      std::filesystem::create_directories(folder);
      // The nodal card comes first and the element card after the two "0 0" lines. Exactly one of
      // them carries the selector under test.
      std::ofstream(folder / "t_gri.dat")
          << (element ? none : card(4, v, "1 2 3 4")) << "0 0\n0 0\n"
          << (element ? card(2, v, "1 2") : none) << records;
      RunShapedProblem m(shape.ioptdispl, shape.ioptpl, shape.iopttemp, shape.ioptxws, shape.nc);
      m.rd.readmode = 1;
      Channels ch(folder.string());
      ch.open_output(m.rd.units.genout_unit, "t_gen.out", OpenStatus::unknown, "echo listing");
      ch.open_input(m.rd.units.grid_unit, "t_gri.dat");
      std::array<std::string, 100> labels;
      const int nlabels = input::build_nodal_labels(m.rd, labels);
      input::OutputSelections sel;
      try {
        // A RunStop means the reader refused this selector for this shape, so nothing is written
        // and the selection is skipped.
        input::read_output_options(ch, m.rd, "20260101  ", labels, nlabels, {"", ""}, sel);
      } catch (const RunStop&) {
        ch.close_all();
        continue;  // refused where it is read
      }
      OutputState st;
      ListingScratch sc(&m.ed);
      write_results(ch, m.rd, sel, st, m.arrays(), sc);
      ch.close_all();
      for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string table = file.path().filename().string();
        if (table.rfind("fort.", 0) != 0) continue;
        // fort.301 to fort.304 are the stress path tables, with two values per record.
        const bool stress_path = table >= "fort.301" && table <= "fort.304";
        EXPECT_FALSE(stress_path && shape.ioptdispl != 1) << table;
        for (const std::string& line : split_lines(dir.read(name + "/" + table))) {
          // Other tables start each record with the time 1. Any other line is a header, and
          // records hold one value per listed node or element.
          if (!stress_path && line.rfind(" 0.10000E+01", 0) != 0) continue;  // header lines
          std::istringstream values(line);
          const auto count = std::distance(std::istream_iterator<std::string>(values),
                                           std::istream_iterator<std::string>());
          EXPECT_EQ(count, stress_path ? 2 : 1 + (element ? 2 : 4)) << table << ": " << line;
        }
      }
    }
  }
}

TEST(ResultsListing, ElementHistoriesAndStressPath) {
  TempDir dir;
  // ndf = 3 with iordpl = 3: ux, uy and the liquid pressure for each node.
  Listing m(3);
  m.rd.opts.ioptdispl = 1;
  m.rd.opts.ioptpl = 1;
  m.rd.info.iwrres = 5;
  m.sel.lout = 1;
  m.sel.nelout[0] = 1;
  m.sel.interelement = 1;
  // Saturation, porosity, flux x, flux y, flux z (not in 2-D), mean stress 2, history var 1,
  // the stress path.
  m.sel.ielvout = {1, 2, 4, 5, 6, -2, -7, -170, 0, 0};
  // Each unit belongs to the selector in the same place. Flux z and the stress path get unit 0:
  // the former is not written in 2-D, and the latter goes to fort.301 to fort.304.
  m.sel.element_history_unit = {80, 81, 180, 181, 0, 83, 88, 0, 0, 0};
  m.stress = {-1, -3, -2, 0, 0, 0};
  m.hvar = {0.25, 0.5, 0, 0, 0, 0, 0, 0};
  // Displacements ux = 0.01 x, uy = -0.02 y.
  m.unk2[1 * 3 + 0] = 0.01;
  m.unk2[2 * 3 + 1] = -0.02;
  Channels ch(dir.path());
  ListingScratch sc(&m.ed);
  write_results(ch, m.rd, m.sel, m.st, m.arrays(), sc);
  ch.close_all();
  EXPECT_EQ(dir.read("fort.80"), " 0.10000E+01 0.60000E+00\n");
  EXPECT_EQ(dir.read("fort.81"), " 0.10000E+01 0.35000E+00\n");
  EXPECT_EQ(dir.read("fort.180"), " 0.10000E+01 0.10000E-05\n");
  EXPECT_EQ(dir.read("fort.181"), " 0.10000E+01 -.20000E-05\n");
  // Selector -2 gives the second stress component, -3.
  EXPECT_EQ(dir.read("fort.83"), " 0.10000E+01 -.30000E+01\n");
  // Selector -7 gives the first history value, 0.25.
  EXPECT_EQ(dir.read("fort.88"), " 0.10000E+01 0.25000E+00\n");
  // eps = (0.01, -0.02, 0): q = s1 - s2 = 2, axial strain eps2, volumetric
  // -0.01 - 0.0002 = -0.0102, p = 2, hv 2 + 1 = 1.5.
  EXPECT_EQ(dir.read("fort.304"), "   0.200000E-01   0.200000E+01\n");
  EXPECT_EQ(dir.read("fort.301"), "   0.200000E-01   0.102000E-01\n");
  EXPECT_EQ(dir.read("fort.302"), "   0.200000E-01   0.200000E+01\n");
  EXPECT_EQ(dir.read("fort.303"), "   0.200000E+01   0.150000E+01\n");
}

// Head contours: one block per output step, liquid rows only without gas.
TEST(HeadContours, LiquidTableLayout) {
  struct Case {
    int ioptpg;
    bool liquid_rows;
    bool gas_table;
  } cases[] = {{0, true, false}, {1, false, true}};
  for (const Case& c : cases) {
    TempDir dir;
    // ndf = 2 and ndvn = 2, so the pressure of node n sits at unk2[2(n - 1)] and the density 1000
    // sits in depvn.
    Listing m(2, 2);
    m.rd.opts.ioptpg = c.ioptpg;
    m.rd.seq.iordpl = 1;
    m.rd.seq.iordpg = 2;
    m.rd.seq.iordrhog = 2;
    // The value -5 comes back as the last record of each table.
    m.sel.nwhead = -5;
    // Gravity (0, -9.81e-6) for both heads; node 3 at y = 1.
    std::vector<double> grav = {0, -9.81e-6, 0, -9.81e-6};
    // With rho |g| = 1000 × 9.81e-6 = 0.00981, the pressure p/(rho |g|) equals the node number,
    // and the y coordinate is added to it.
    for (int n = 1; n <= 3; ++n) m.unk2[(n - 1) * 2] = 0.00981 * n;
    input::OutputSelections sel = m.sel;
    // depvn is viewed as (2, 2, 3): a pair for each of two variables at each of three nodes.
    HeadArrays a{FView<const double, 2>(m.unk2.data(), m.rd.dims.numnu, 3),
                 FView<const double, 3>(m.depvn.data(), 2, 2, 3), grav,
                 FView<const double, 2>(m.coord.data(), 2, 3)};
    Channels ch(dir.path());
    // Returns true when a head block is written at this output step.
    EXPECT_TRUE(write_piezometric_head(ch, m.rd, sel, m.st, a));
    ch.close_all();
    if (c.liquid_rows) {
      // h = (p - rho g.x) / (rho |g|) = p / (rho |g|) + y: 1, 2 and 3 + 1.
      EXPECT_EQ(dir.read("fort.60"), join({" PIEZOMETRIC HEAD AT TIME:0.86400E+05",
                                           "    1    1.0000", "    2    2.0000",
                                           "    3    4.0000", "   -5"}));
    } else {
      EXPECT_EQ(dir.read("fort.60"), join({" PIEZOMETRIC HEAD AT TIME:0.86400E+05", "   -5"}));
    }
    // Only a solved gas pressure opens the gas table, and the liquid rows are then left out of
    // fort.60.
    EXPECT_EQ(dir.exists("fort.61"), c.gas_table);
    if (c.gas_table) {
      EXPECT_EQ(dir.read("fort.61"), join({" PIEZOMETRIC HEAD AT TIME:0.86400E+05", "   -5"}));
    }
  }
}

}  // namespace
}  // namespace porvane
