// The grid file read as a whole and its card groups one by one.
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/fatal.hpp"
#include "grid_fixture.hpp"
#include "input/card_io.hpp"
#include "input/output_selections.hpp"

namespace porvane::input {
namespace {

using testing::GridFixture;

// Builds the banner rule of the history table headers: a leading blank, then eleven runs of eleven
// asterisks, each followed by a blank, 1 + 11 × 12 = 133 characters in all.
std::string stars11() {
  std::string s = " ";
  for (int i = 0; i < 11; ++i) s += "*********** ";
  return s;
}

// A 3x1 strip of quadrilaterals (8 nodes, 3 elements) in fixed format, with generated nodes,
// a generated element, interpolated initial conditions and output selections.
const char* kStripFixed =
    "    1    0\n"
    "    1       0.0       0.0  1  1  0  1  0  0\n"
    "    4       3.0       0.0  1  1  0  1  0  0\n"
    "    5       0.0       1.0  0  1  0  2  0  0\n"
    "    8       3.0       1.0  0  1  0  2  0  0\n"
    "    1    1    2    1    2    6    5\n"
    "    3    0    0    3    4    8    7\n"
    "    1            0.1\n"
    "    8            0.8\n"
    "    1            0.3            0.0            0.0            0.0            0.0"
    "            0.0            0.0            0.0            0.0            1.0\n"
    "    3           0.35\n"
    "    2    1    0    0    0    0    0    0    0    0    0    0\n"
    "    1    8\n"
    "    0    0\n"
    "    0    0\n"
    "    1    2   -1    0    0    0    0    0    0    0    0    0\n"
    "    2\n";

// The header card "1 0" asks for the mesh export (the first value; 0 in the part-file test leaves
// the mesh empty) and ifmt = 0. Nodes 2, 3, 6 and 7 and element 2 carry no card and are generated
// from the cards on either side.
TEST(GridFile, FixedFormatStripWithGeneration) {
  GridFixture f("strip_fixed");
  f.open(kStripFixed);
  // Reads every card group of the file in turn, from the nodes to the output selections.
  f.read();
  // Mesh export: header, nodes (I5, 2E10.4, 6I3), elements (20I5).
  EXPECT_EQ(f.mesh(),
            "    8    3    0    0    0\n"
            "  0.\n"
            "    10.0000E+000.0000E+00  1  1  0  1  0  0\n"
            "    20.1000E+010.0000E+00  1  1  0  1  0  0\n"
            "    30.2000E+010.0000E+00  1  1  0  1  0  0\n"
            "    40.3000E+010.0000E+00  1  1  0  1  0  0\n"
            "    50.0000E+000.1000E+01  0  1  0  2  0  0\n"
            "    60.1000E+010.1000E+01  0  1  0  2  0  0\n"
            "    70.2000E+010.1000E+01  0  1  0  2  0  0\n"
            "    80.3000E+010.1000E+01  0  1  0  2  0  0\n"
            "    1    1    2    1    2    6    5\n"
            "    2    1    2    2    3    7    6\n"
            "    3    1    2    3    4    8    7\n");
  // Listing: the initial conditions (I5, 10(1X, E11.5)), then the echo of the selections.
  const std::string listing = f.listing();
  // Initial conditions were given only for nodes 1 and 8 (0.1 and 0.8); nodes 2 to 7 are
  // interpolated linearly, 0.1 per node.
  EXPECT_EQ(listing,
            "    1 0.10000E+00\n"
            "    2 0.20000E+00\n"
            "    3 0.30000E+00\n"
            "    4 0.40000E+00\n"
            "    5 0.50000E+00\n"
            "    6 0.60000E+00\n"
            "    7 0.70000E+00\n"
            "    8 0.80000E+00\n"
            "\n"
            " Time evolution of nodal variables  \n"
            " written in files FOR05?.DAT according to:\n"
            " Number of nodes (noutot) .....:    2\n"
            " Variables (ivou(10))..:       1       0       0       0       0       0       0"
            "       0       0       0\n"
            " Nodes (nodout(20)) ...:       1       8       1\n"
            "\n"
            " Time evolution of elementwise variables\n"
            " written in file FOR08?.DAT\n"
            " according to:\n"
            " Number of elements (lout) .....:    1\n"
            " Variables (ielvout(10)) .:       2      -1       0       0       0       0       0"
            "       0       0       0\n"
            " Elements (nelout(10)) ...:       2       1\n");
  // Arrays.
  EXPECT_EQ(f.wa.imatel, (std::vector<int>{1, 1, 1}));
  // Element 3's card gives material 0 and type 0, and element 2 has no card, so both take material
  // 1 and type 2 from element 1.
  EXPECT_EQ(f.wa.ltype, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(f.wa.nvalel, (std::vector<int>{4, 4, 4}));
  EXPECT_DOUBLE_EQ(f.wa.depve[0], 0.3);
  EXPECT_DOUBLE_EQ(f.wa.depve[1], 0.3);   // copy of the porosity
  EXPECT_DOUBLE_EQ(f.wa.depve[2], 0.3);   // element 2 repeats element 1
  EXPECT_DOUBLE_EQ(f.wa.depve[4], 0.35);
  EXPECT_DOUBLE_EQ(f.wa.hetflag[1], 1.0);
  // The selection cards end their intervals with 0, and the stored interval is 1, as the trailing
  // 1 of each echoed list shows.
  EXPECT_EQ(f.sel.internode, 1);
  EXPECT_EQ(f.sel.interelement, 1);
  // Nodal variable 1 goes to channel 50. The element selectors 2 (porosity) and -1 (stress
  // component 1) go to channels 81 and 82.
  EXPECT_EQ(f.sel.nodal_history_unit[0], 50);
  EXPECT_EQ(f.sel.element_history_unit[0], 81);
  EXPECT_EQ(f.sel.element_history_unit[1], 82);
  // The file ends after the element list, so no result-selection records follow and the iwrvar
  // flags stay 0.
  EXPECT_EQ(f.sel.nwhead, 0);
  EXPECT_EQ(f.sel.iwrvar[0], 0);
  // Variable names are held padded to 20 characters; trim_right strips the padding before the
  // comparison.
  EXPECT_EQ(trim_right(f.sel.namevar[63]), "BExM_s_micro");
  EXPECT_EQ(f.sel.namevar[0].size(), 20u);

  // History headers.
  const std::string date = fit(date_string(), 10);
  // Each history table starts the same way: the banner, the title fitted to 40 columns with the
  // date fitted to 10, the line of "t", the banner again and a blank line.
  const std::string head = stars11() + "\n *" + fit("Grid test", 40) + "   " + date + "\n *" +
                           fit("t", 40) + "\n" + stars11() + "\n\n";
  // The column-word line always holds 20 words of 12 columns, whatever the number of listed nodes
  // or elements; here only 2 nodes and 1 element are listed.
  std::string node_words, element_words;
  for (int i = 0; i < 20; ++i) {
    node_words += "        node";
    element_words += "     element";
  }
  // Below the words, the time line sets each node number right-aligned in 12 columns. With fewer
  // than 20 numbers no dashed line follows.
  EXPECT_EQ(f.out("fort.50"), head + " Time evolution of  Liq.Pres. (position:  1 ) at nodes:\n\n" +
                                  "            " + node_words + "\n" +
                                  "        time           1           8\n");
  // Each selected element variable writes a table of its own, here for the single listed element
  // 2.
  EXPECT_EQ(f.out("fort.81"),
            head + " Time evolution of  Porosity  (position:  2 ) at elements:\n\n" +
                "            " + element_words + "\n" + "        time           2\n");
  EXPECT_EQ(f.out("fort.82"),
            head + " Time evolution of     stress (position:  1 ) at elements:\n\n" +
                "            " + element_words + "\n" + "        time           2\n");
}

// The same strip in free format, with the new layout (elements first, node format line).
TEST(GridFile, FreeFormatNewLayoutEchoesElementsFirst) {
  // ifmt = 2 puts the element group first. The node group then opens with a format line and a
  // further line, "skipped line", before the node cards.
  GridFixture f("strip_free");
  f.rd.readmode = 1;
  // Free format lets a card run over lines: element 3's nodes 3 4 8 7 continue on the next line.
  // The "/" after 0.3 ends that record early.
  f.open(
      "1 2\n"
      "1 1 2 1 2 6 5\n"
      "3 0 2 3 4\n"
      "  8 7\n"
      "(I5,2F10.0,6I3)\n"
      "skipped line\n"
      "1 0.0 0.0 1 1 0 1 0 0\n"
      "4 3.0 0.0 1 1 0 1 0 0\n"
      "5 0.0 1.0 0 1 0 2 0 0\n"
      "8 3.0 1.0 0 1 0 2 0 0\n"
      "1 0.1\n"
      "8 0.8\n"
      "1 0.3 0 0 0 0 0 0 0 0 1\n"
      "3 0.3 /\n"
      "0 0 0 0 0 0 0 0 0 0 0 0\n"
      "\n"
      "0 0\n"
      "0 0\n"
      "0 0 0 0 0 0 0 0 0 0 0 0\n"
      "\n"
      "1 1 0 0 0 0\n"
      "0 0 0 0 0\n"
      "0 0 0 0 1\n"
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0 0 1\n");
  f.read();
  const std::string mesh = f.mesh();
  // In this layout the mesh export lists the elements before the nodes; the values are the same as
  // in the fixed-format test.
  EXPECT_EQ(mesh,
            "    8    3    0    0    0\n"
            "  0.\n"
            "    1    1    2    1    2    6    5\n"
            "    2    1    2    2    3    7    6\n"
            "    3    1    2    3    4    8    7\n"
            "    10.0000E+000.0000E+00  1  1  0  1  0  0\n"
            "    20.1000E+010.0000E+00  1  1  0  1  0  0\n"
            "    30.2000E+010.0000E+00  1  1  0  1  0  0\n"
            "    40.3000E+010.0000E+00  1  1  0  1  0  0\n"
            "    50.0000E+000.1000E+01  0  1  0  2  0  0\n"
            "    60.1000E+010.1000E+01  0  1  0  2  0  0\n"
            "    70.2000E+010.1000E+01  0  1  0  2  0  0\n"
            "    80.3000E+010.1000E+01  0  1  0  2  0  0\n");
  // Result selections of free format: flags 1, 2, 16 and 64.
  EXPECT_EQ(f.sel.iwrvar[0], 1);
  // The five result records hold 6 + 5 + 5 + 36 + 12 = 64 flags, mapped to iwrvar[0..63] in order.
  // The fifth value of the third record lands on index 6 + 5 + 4 = 15, and the last value of the
  // last record on 63.
  EXPECT_EQ(f.sel.iwrvar[1], 1);
  EXPECT_EQ(f.sel.iwrvar[2], 0);
  EXPECT_EQ(f.sel.iwrvar[15], 1);
  EXPECT_EQ(f.sel.iwrvar[63], 1);
  EXPECT_EQ(f.sel.ivou[0], 1);  // 0 becomes 1
  // noutot = 0: no nodal echo.
  EXPECT_EQ(f.listing().find("Time evolution"), std::string::npos);
}

// ifmt = 1: the four lines after the header name part files holding the nodes, the elements, the
// initial conditions and the element data. The selections stay in the grid file.
TEST(GridFile, PartFilesHoldTheCardGroupsAndSelectionsFollowTheNames) {
  GridFixture f("parts");
  f.file("nodes.txt",
         "    1       0.0       0.0  1  1  0  1  0  0\n"
         "    4       3.0       0.0  1  1  0  1  0  0\n"
         "    5       0.0       1.0  0  1  0  2  0  0\n"
         "    8       3.0       1.0  0  1  0  2  0  0\n");
  f.file("elements.txt",
         "    1    1    2    1    2    6    5\n"
         "    3    0    0    3    4    8    7\n");
  f.file("initial.txt", "    1            0.1\n    8            0.8\n");
  f.file("data.txt", "    1            0.3\n    3            0.3\n");
  // On the first name line only the first word, nodes.txt, names the file; "two words" is ignored,
  // as the reading of nodes.txt shows.
  f.open(
      "    0    1\n"
      "nodes.txt two words\n"
      "elements.txt\n"
      "initial.txt\n"
      "data.txt\n"
      "    0    0    0    0    0    0    0    0    0    0    0    0\n"
      "\n"
      "    1    3\n"
      "    0    0\n"
      "    0    0    0    0    0    0    0    0    0    0    0    0\n"
      "\n");
  f.read();
  // The part files are read on channels 90 to 93, one per card group, in the order of the name
  // lines.
  EXPECT_EQ(f.grid.part_units, (std::array<int, 4>{90, 91, 92, 93}));
  EXPECT_EQ(f.mesh(), "");  // iwrgrid = 0
  // The card "1 3" sets iwhead = 1 and nwhead = 3. nwhead is kept as -3, while the echo shows 3.
  EXPECT_EQ(f.sel.iwhead, 1);
  EXPECT_EQ(f.sel.nwhead, -3);
  // Node 4 is interpolated between node 1 (0.1) and node 8 (0.8): 0.1 + 3 × 0.1 = 0.4.
  EXPECT_DOUBLE_EQ(f.wa.unk[3], 0.4);
  // Head contours of the liquid: banner on channel 60 and the echo.
  const std::string date = fit(date_string(), 10);
  // The head-contour file opens with rules of 78 asterisks rather than the 133-character rule of
  // the history tables, and ends its banner with two blank lines.
  EXPECT_EQ(f.out("fort.60"), " " + std::string(78, '*') + "\n *" + fit("Grid test", 40) + "   " +
                                  date + "\n *" + fit("t", 40) + "\n " + std::string(78, '*') +
                                  "\n\n\n");
  EXPECT_EQ(f.listing(),
            "\n File FOR060.dat or/and FOR061.dat\n contain data for head contours:\n"
            " Writing option head contours(iwhead):    1\n"
            " Number of head contours(nwhead).....:    3\n");
  // The grid channel stays open with part files, the part channels are closed.
  EXPECT_TRUE(f.ch->is_open(f.rd.units.grid_unit));
  EXPECT_FALSE(f.ch->is_open(90));
}

// nfdtype = 3 and nfluxtype = 6 are high enough to accept the type values 1 to 6 given on node 1's
// card.
TEST(GridFile, NodeGenerationOnTheLine) {
  GridFixture f("nodes");
  f.rd.dims.numnp = 5;
  f.rd.dims.nfdtype = 3;
  f.rd.dims.nfluxtype = 6;
  f.open("    1       0.0       0.0  1  2  3  4  5  6\n"
         "    5       4.0       8.0  0  0  0  0  0  0\n");
  read_nodes(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
  // Nodes 2 to 4 lie at even steps between (0, 0) and (4, 8), so node n sits at (n - 1, 2(n - 1)).
  const double expected[5][2] = {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}};
  for (int n = 0; n < 5; ++n) {
    EXPECT_DOUBLE_EQ(f.wa.coord[2 * n], expected[n][0]);
    EXPECT_DOUBLE_EQ(f.wa.coord[2 * n + 1], expected[n][1]);
  }
  // ifdnode and ifluxnode hold numnp = 5 rows per type column. The generated nodes copy the types
  // of the starting card (1 2 3 and 4 5 6), not the zeros on node 5's card.
  for (int n = 2; n <= 4; ++n)
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(f.wa.ifdnode[(n - 1) + 5 * k], k + 1);
      EXPECT_EQ(f.wa.ifluxnode[(n - 1) + 5 * k], k + 4);
    }
}

TEST(GridFile, ElementGenerationAndDefaults) {
  GridFixture f("elements");
  f.rd.dims.numel = 8;
  f.rd.dims.numnp = 20;
  f.rd.dims.nummat = 3;
  // Element 1 has material 2 and type 2. Elements 2 and 3 are generated from it, each node number
  // raised by 1 per element.
  f.open("    1    2    2    1    2    5    4\n"
         "    4    0    0    4    5    8    7\n"
         "    7    3    7    1    2    3    4\n"
         "    8    0    0   11   12   14   13\n");
  read_elements(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
  // lnods holds four node numbers per element; this returns those of the 1-based element e.
  auto nodes = [&](int e) {
    return std::vector<int>(f.wa.lnods.begin() + 4 * (e - 1), f.wa.lnods.begin() + 4 * e);
  };
  EXPECT_EQ(nodes(2), (std::vector<int>{2, 3, 6, 5}));
  EXPECT_EQ(nodes(3), (std::vector<int>{3, 4, 7, 6}));
  EXPECT_EQ(f.wa.imatel[2], 2);
  EXPECT_EQ(f.wa.imatel[3], 2);  // material 0 takes the one of element 3
  // Type 7: nodes 3 and 4 exchanged on the card; generated element 6 raises element 5.
  EXPECT_EQ(nodes(7), (std::vector<int>{1, 2, 4, 3}));
  // Element 8 with material 0 after element 7 takes material 3 and type 7 (exchanged).
  EXPECT_EQ(f.wa.imatel[7], 3);
  EXPECT_EQ(nodes(8), (std::vector<int>{11, 12, 13, 14}));
  // Element 7 (index 6) has four values per element, as its four nodes suggest.
  EXPECT_EQ(f.wa.nvalel[6], 4);
}

TEST(GridFile, QuasiExplicitSchemeNeedsMxdifnZero) {
  // No mechanics, theta = epsilon = 0, band solver: the band width is not compared with the
  // elements; the run goes on only with mxdifn = 0 (mbndg = ndf (2 mxdifn + 2) - 1).
  for (int mxdifn : {0, 1}) {
    GridFixture f("quasi" + std::to_string(mxdifn));
    f.rd.dims.isolve = 3;
    // With ndf = 1 the band formula gives 2 mxdifn + 1: a band of 1 for mxdifn 0 and of 3 for
    // mxdifn 1.
    f.rd.dims.mbndg = 2 * mxdifn + 1;
    f.open("    1    1    2    1    2    6    5\n    3    0    0    3    4    8    7\n");
    int status = 0;
    try {
      read_elements(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
    } catch (const RunStop& stop) {
      status = stop.status();
    }
    // A nonzero mxdifn stops the run through RunStop with status 1; mxdifn 0 lets read_elements
    // return normally.
    EXPECT_EQ(status, mxdifn == 0 ? 0 : 1);
    // The notice is written in both cases; only the exit status tells the two runs apart.
    EXPECT_EQ(f.listing(), " Quasi-explicit scheme is used mxdifn should be equal to 0  \n\n");
  }
}

TEST(GridFile, InitialConditionsInterpolated) {
  GridFixture f("initial");
  f.rd.dims.numnp = 11;
  f.open("    1            0.1\n   11            1.1\n");
  read_initial_conditions(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
  // Linear interpolation between the two cards gives 0.1 n at node n; the tolerance absorbs
  // rounding in the steps.
  for (int n = 1; n <= 11; ++n) EXPECT_NEAR(f.wa.unk[n - 1], 0.1 * n, 1e-14) << n;
}

// The card order is: element number, six stresses, ten history values, then po*. A card with
// element number 0 replaces the next point of the element read last.
TEST(GridFile, InitialStressesCopiedToPointsAndSkippedElements) {
  GridFixture f("stress");
  f.rd.dims.numel = 5;
  f.with_displacements();
  f.rd.dims.nhv = 20;
  f.rd.readmode = 1;
  f.open(
      // element 1: 6 stresses, history variables 1, 3, ..., 19, po*; then its point 2
      "1 -1 -2 -3 -4 -5 -6  1 3 5 7 9 11 13 15 17 19  99\n"
      "0 8 8 8 8 8 8  0 0 0 0 0 0 0 0 0 0  0\n"
      "4 -10 -20 -30 -40 -50 -60  0 0 0 0 0 0 0 0 0 0  0\n"
      "5 -7 -7 -7 0 0 0  0 0 0 0 0 0 0 0 0 0  0\n"
      "0 1 1 1 1 1 1  0 0 0 0 0 0 0 0 0 0  0\n"
      "0 2 2 2 2 2 2  0 0 0 0 0 0 0 0 0 0  0\n"
      "7 3 3 3 3 3 3  0 0 0 0 0 0 0 0 0 0  0\n");
  // read_init_stress writes into hvar without sizing it, so the test provides nhv × 4 points ×
  // numel = 20 × 4 × 5 = 400 zeros.
  f.wa.hvar.assign(20 * 4 * 5, 0.0);
  read_init_stress(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
  // Stress and history values are stored point by point: six components (or nhv values) per point,
  // four points per element, elements in order.
  auto s = [&](int c, int p, int e) { return f.wa.stress[(c - 1) + 6 * ((p - 1) + 4 * (e - 1))]; };
  auto h = [&](int k, int p, int e) { return f.wa.hvar[(k - 1) + 20 * ((p - 1) + 4 * (e - 1))]; };
  // The point card after element 1 overrides only point 2, including its history values.
  EXPECT_EQ(s(1, 2, 1), 8);
  EXPECT_EQ(h(19, 2, 1), 0);
  // Elements 2 and 3 have no card and copy element 1's card values to all four points. They do not
  // take point 2's override, so for element 2, point 2 still holds -1.
  for (int e : {1, 2, 3})
    for (int p = 1; p <= 4; ++p) {
      if (e == 1 && p == 2) continue;
      EXPECT_EQ(s(1, p, e), -1) << e << " " << p;
      EXPECT_EQ(s(6, p, e), -6);
      EXPECT_EQ(h(19, p, e), 19);
      EXPECT_EQ(h(2, p, e), 0);
    }
  EXPECT_EQ(s(2, 4, 4), -20);
  // A point card was seen: after the card of element numel, mnval - 1 = 3 more cards give
  // points 2 to 4 of element 5, whatever number they carry.
  EXPECT_EQ(s(1, 1, 5), -7);
  EXPECT_EQ(s(1, 2, 5), 1);
  EXPECT_EQ(s(1, 3, 5), 2);
  EXPECT_EQ(s(1, 4, 5), 3);
}

TEST(GridFile, PoStarGoesToHistoryVariableSevenOfPointOne) {
  GridFixture f("postar");
  f.rd.dims.numel = 1;
  f.with_displacements();
  f.rd.dims.nhv = 9;
  f.rd.readmode = 1;
  // Element 1's card holds six stresses, one further value and po* = 0.25.
  f.open("1 1 2 3 4 5 6  0.5  0.25\n");
  f.wa.hvar.assign(9 * 4, 0.0);
  read_init_stress(*f.ch, f.rd, f.grid, f.rd.units.grid_unit, f.wa);
  // The value after the stresses becomes history variable 1 at every point, but po* goes only to
  // variable 7 of point 1; point 2's variable 7 stays 0.
  EXPECT_EQ(f.wa.hvar[0], 0.5);
  EXPECT_EQ(f.wa.hvar[6], 0.25);
  EXPECT_EQ(f.wa.hvar[9 + 0], 0.5);
  EXPECT_EQ(f.wa.hvar[9 + 6], 0.0);
}

TEST(GridFile, ElementDataDefaults) {
  GridFixture f("elemdata");
  f.rd.dims.numel = 2;
  f.rd.seq.iordperm = 3;
  f.rd.seq.ndve = 4;
  f.rd.readmode = 1;
  f.open("1 0.0 0 0 0 0 0 0 0 0 0\n2 0.2 2 0 0 0 0 1 0 0 1\n");
  // read_elem_data runs here without read_elements, so the test sets the element types itself;
  // type 8 gives element 1 the segment case.
  f.wa.ltype = {8, 2};
  read_elem_data(*f.ch, f.rd, f.rd.units.grid_unit, f.wa);
  EXPECT_EQ(f.wa.depve[0], 0.9);  // segment with porosity 0
  // The second value of element 1, the copy of the porosity, takes the same default as the
  // porosity.
  EXPECT_EQ(f.wa.depve[1], 0.9);
  EXPECT_EQ(f.wa.elanis[0], 1.0);
  EXPECT_EQ(f.wa.elanis[1], 1.0);
  EXPECT_EQ(f.wa.elanis[5 + 0], 2.0);
  EXPECT_EQ(f.wa.elanis[5 + 1], 2.0);
  // Further factors: sum positive, the ones below 1e-25 become 1.
  EXPECT_EQ(f.wa.elanis[5 + 2], 1.0);
  EXPECT_EQ(f.wa.elanis[5 + 3], 1.0);
  EXPECT_EQ(f.wa.elanis[5 + 4], 1.0);
  // The tenth field after element 2's number, 1, becomes its heterogeneity flag.
  EXPECT_EQ(f.wa.hetflag[1], 1.0);
}

TEST(GridFile, HistoryHeaderNumbersTwentyToALineThenTheDashedLine) {
  RunData rd;
  rd.files.title = "T";
  rd.files.rootname = "r";
  std::vector<int> numbers(20);
  for (int i = 0; i < 20; ++i) numbers[i] = 101 + i;
  // Builds a header from the given date and label directly, without any file, to check its layout
  // against the count of numbers.
  const std::string h = history_header(rd, "20260101  ", "    ux    ", 1, false, numbers);
  // The time line is 12 columns of "time" followed by each number right-aligned in 12 columns. The
  // dashed line has one 12-column dash group for the time column and one per number: 21 groups for
  // 20 numbers.
  std::string time_line = "        time", dashes = "  ----------";
  for (int i = 0; i < 20; ++i) {
    time_line += "    " + std::string(5, ' ') + std::to_string(101 + i);
    dashes += "  ----------";
  }
  const std::string tail = time_line + "\n" + dashes + "\n\n";
  ASSERT_GE(h.size(), tail.size());
  EXPECT_EQ(h.substr(h.size() - tail.size()), tail);
  // With 19 numbers the header ends with the time line.
  numbers.pop_back();
  const std::string h19 = history_header(rd, "20260101  ", "    ux    ", 1, false, numbers);
  // With 19 numbers the header ends with the last number, 119, right-aligned in 12 columns, and a
  // newline.
  EXPECT_EQ(h19.substr(h19.size() - 13), "         119\n");
  // With more than 20 the numbers go on over further lines of 20, each number above the column
  // of its value in the records (which go on the same way), and the dashed line follows.
  numbers.resize(44);
  for (int i = 0; i < 44; ++i) numbers[i] = 101 + i;
  const std::string h44 = history_header(rd, "20260101  ", "    ux    ", 1, false, numbers);
  std::string lines[2];
  // Numbers 121 to 140 fill the second line and 141 to 144 the third. These lines have no leading
  // time column, and the dashed line keeps the 21 groups of the first line.
  for (int i = 20; i < 44; ++i) lines[i < 40 ? 0 : 1] += "         " + std::to_string(101 + i);
  const std::string wrapped = time_line + "\n" + lines[0] + "\n" + lines[1] + "\n" + dashes + "\n\n";
  ASSERT_GE(h44.size(), wrapped.size());
  EXPECT_EQ(h44.substr(h44.size() - wrapped.size()), wrapped);
  // Everything above the time line is the same whatever the count of numbers.
  EXPECT_EQ(h44.substr(0, h44.size() - wrapped.size()), h.substr(0, h.size() - tail.size()));
}

TEST(GridFile, TwentyHistoryNodesEchoTheIntervalLine) {
  GridFixture f("twenty");
  f.rd.dims.numnp = 20;
  f.rd.readmode = 1;
  std::string nodes;
  for (int n = 1; n <= 20; ++n) nodes += std::to_string(n) + " ";
  // Nodal variable 1 twice, write interval 3; the last two result records as repeat counts.
  f.open("20 1 1 0 0 0 0 0 0 0 0 3\n" + nodes +
         "\n0 0\n0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n\n0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n");
  std::array<std::string, 100> labels;
  labels[0] = " Liq.Pres.";
  // Calls the selection reader directly, with a fixed date and only the first nodal label set.
  read_output_options(*f.ch, f.rd, "20260101  ", labels, 1, {"", ""}, f.sel);
  std::string node_line = " Nodes (nodout(20)) ...:";
  // Each node number is right-aligned in 8 columns. With 20 nodes, the interval goes on a line of
  // its own after the list.
  for (int n = 1; n <= 20; ++n) node_line += std::string(n < 10 ? 7 : 6, ' ') + std::to_string(n);
  EXPECT_NE(f.listing().find(node_line + "\n Intermitence (internode):    3\n"), std::string::npos)
      << f.listing();
  // Variable 1 twice: its table receives the header twice.
  const std::string table = f.out("fort.50");
  // The second search starts just after the first match, so a hit there proves the table holds two
  // headers.
  EXPECT_NE(table.find(" Time evolution of", table.find(" Time evolution of") + 1), std::string::npos);
}

// More than 20 history nodes: the echo's node list and the table's header go on over further
// lines of 20 (before, the layouts held 20 and the reading stopped on the header's).
TEST(GridFile, MoreThanTwentyHistoryNodesGoOnOverFurtherLines) {
  GridFixture f("twenty_four");
  f.rd.dims.numnp = 24;
  f.rd.readmode = 1;
  std::string nodes;
  for (int n = 1; n <= 24; ++n) nodes += std::to_string(n) + " ";
  f.open("24 1 0 0 0 0 0 0 0 0 0 3\n" + nodes +
         "\n0 0\n0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n\n0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n");
  std::array<std::string, 100> labels;
  labels[0] = " Liq.Pres.";
  read_output_options(*f.ch, f.rd, "20260101  ", labels, 1, {"", ""}, f.sel);
  const auto numbers = [](int from, int to) {
    std::string line;
    for (int n = from; n <= to; ++n) line += std::string(n < 10 ? 7 : 6, ' ') + std::to_string(n);
    return line;
  };
  // Continuation lines are indented 24 spaces, the width of " Nodes (nodout(20)) ...:", so that
  // numbers 21 to 24 stand under the columns of the first line.
  EXPECT_NE(f.listing().find(" Nodes (nodout(20)) ...:" + numbers(1, 20) + "\n" +
                             std::string(24, ' ') + numbers(21, 24) +
                             "\n Intermitence (internode):    3\n"),
            std::string::npos)
      << f.listing();
  const std::string table = f.out("fort.50");
  EXPECT_NE(table.find("        time"), std::string::npos) << table;
  // Nodes 21 to 24 continue on the line after the time line, in 12-column fields, before the
  // dashed line.
  EXPECT_NE(table.find("\n          21          22          23          24\n  ----------"),
            std::string::npos)
      << table;
}

TEST(GridFile, AccumulatedStrainHistoryHasAChannelOfItsOwn) {
  GridFixture f("acc_strain");
  f.rd.readmode = 1;
  // The element card "1 3 2 ..." selects variables 3 and 2 for the single element 3.
  f.open("1 1 0 0 0 0 0 0 0 0 0 0\n2\n0 0\n0 0\n1 3 2 0 0 0 0 0 0 0 0 0\n3\n"
         "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n");
  std::array<std::string, 100> labels;
  read_output_options(*f.ch, f.rd, "20260101  ", labels, 1, {"", " Porosity "}, f.sel);
  // Variable 3 writes to channel 183 and variable 2 (porosity) to channel 81, each under its own
  // channel.
  EXPECT_EQ(f.sel.element_history_unit[0], 183);
  EXPECT_EQ(f.sel.element_history_unit[1], 81);
  EXPECT_NE(f.out("fort.183").find(" Time evolution of acc.strain (position:  3 ) at elements:"),
            std::string::npos)
      << f.out("fort.183");
  // Neither channel is taken by another output, so no relocation notice appears in the listing.
  EXPECT_EQ(f.listing().find("belongs to another output"), std::string::npos);
}

TEST(GridFile, HistoryTablesNeverShareAChannelWithOtherOutputs) {
  // Nodal variable 11 would go to channel 60 (head contours of the liquid) and history
  // variable 5 (selector -11) to channel 92 (a grid part file): both get channels of their own.
  GridFixture f("shared");
  f.rd.readmode = 1;
  f.rd.dims.ndf = 11;  // node rows of eleven columns
  // The card "1 4" after the node list turns on head contours, which take channel 60, the channel
  // that nodal variable 11 would use.
  f.open("1 11 0 0 0 0 0 0 0 0 0 0\n2\n1 4\n0 0\n1 -11 0 0 0 0 0 0 0 0 0 0\n3\n"
         "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n36*0\n12*0\n");
  std::array<std::string, 100> labels;
  read_output_options(*f.ch, f.rd, "20260101  ", labels, 1, {"", ""}, f.sel);
  // The relocated tables take consecutive channels from relocated_history_base, the nodal one
  // first; the file names show this base is 3001.
  EXPECT_EQ(f.sel.nodal_history_unit[0], relocated_history_base);
  EXPECT_EQ(f.sel.element_history_unit[0], relocated_history_base + 1);
  EXPECT_EQ(f.out("fort.60").find("Time evolution"), std::string::npos);
  EXPECT_NE(f.out("fort.3001").find("(position: 11 ) at nodes:"), std::string::npos);
  EXPECT_NE(f.out("fort.3002").find(" hist. v.  (position:  5 ) at elements:"), std::string::npos);
  // Relocation keeps channel 92 from being opened at all for the element history.
  EXPECT_FALSE(std::filesystem::exists(f.dir / "fort.92"));
  const std::string listing = f.listing();
  EXPECT_NE(listing.find(" Nodal history of variable 11: its channel 60 belongs to another "
                         "output; written to fort.3001"),
            std::string::npos);
  EXPECT_NE(listing.find(" Element history of selector -11: its channel 92 belongs to another "
                         "output; written to fort.3002"),
            std::string::npos);
}

TEST(GridFile, NodalLabelsFollowTheOptions) {
  RunData rd;
  rd.opts.ioptpl = 1;
  rd.opts.ioptpc = 1;
  rd.opts.ioptpg = 1;
  rd.opts.iopttemp = 1;
  rd.seq.iordxwg = 4;
  std::array<std::string, 100> labels;
  // The count returned is the number of labels filled; with these options that is five: capillary
  // pressure, gas pressure, temperature, xwg and liquid density.
  ASSERT_EQ(build_nodal_labels(rd, labels), 5);
  // ioptpc = 1 names the first unknown " pc=pl-pg " instead of " Liq.Pres.".
  EXPECT_EQ(labels[0], " pc=pl-pg ");
  EXPECT_EQ(labels[1], " Gas Pres.");
  EXPECT_EQ(labels[2], " Temperat.");
  EXPECT_EQ(labels[3], "   xwg    ");
  EXPECT_EQ(labels[4], " Liq.dens.");
  rd.opts.ioptpc = 3;  // no liquid-pressure entry
  EXPECT_EQ(build_nodal_labels(rd, labels), 4);
  EXPECT_EQ(labels[0], " Gas Pres.");
}

// The chemical unknowns follow the unknowns of the fields, one title per component: its name
// where the chemical-system file gave it with the count (cut to the title's width), else
// numbered; the dependent variables follow them.
TEST(GridFile, NodalLabelsOfTheChemicalUnknowns) {
  struct Case {
    int ioptxws;
    std::vector<std::string> names;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {4, {"Ca+2", "HCO3-", "Calcite_long"},
       {" Liq.Pres.", " Temperat.", " Ca+2     ", " HCO3-    ", " Calcite_l", " Liq.dens."}},
      {3, {}, {" Liq.Pres.", " Temperat.", " solute 1 ", " solute 2 ", " solute 3 ", " Liq.dens."}},
  };
  for (const Case& c : cases) {
    RunData rd;
    rd.opts.ioptpl = 1;
    rd.opts.iopttemp = 1;
    rd.opts.ioptxws = c.ioptxws;
    rd.dims.nc = 3;
    rd.dims.component_names = c.names;
    std::array<std::string, 100> labels;
    // Each label is 10 characters wide: a blank and the name cut to nine characters, so
    // "Calcite_long" gives " Calcite_l". Without names, the components are numbered " solute k ".
    ASSERT_EQ(build_nodal_labels(rd, labels), static_cast<int>(c.want.size()));
    EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + c.want.size()), c.want);
  }
}

TEST(GridFile, JointDirectionAndStresses) {
  GridFixture f("joint");
  f.rd.dims.numnp = 4;
  f.rd.dims.numel = 1;
  f.with_displacements();
  // The joint step reads no cards; the empty grid file only gives the fixture its channels.
  f.open("");
  f.wa.ltype = {7};
  f.wa.lnods = {1, 2, 4, 3};
  f.wa.coord = {0, 0, 0, 2, 1, 0, 1, 2};  // nodes 1 and 2 on x = 0, going upwards
  // Sets the stresses of point 1 only. The call fills all four points of the joint from them.
  auto s = [&](int c, int p) -> double& { return f.wa.stress[(c - 1) + 6 * (p - 1)]; };
  s(1, 1) = -1;
  s(2, 1) = -2;
  s(3, 1) = -3;
  s(4, 1) = 0.5;
  s(5, 1) = 7;
  joint_directions_and_stresses(*f.ch, f.rd, f.wa);
  // The direction runs from the first node (0, 0) to the second (0, 2), normalised to (0, 1).
  EXPECT_DOUBLE_EQ(f.wa.orient[0], 0.0);
  EXPECT_DOUBLE_EQ(f.wa.orient[1], 1.0);
  // With the joint along the y axis, its normal stress is the xx component s1 and its shear stress
  // is -s12 = -0.5. Components 3 and 4 are cleared and component 5 is kept.
  for (int p = 1; p <= 4; ++p) {
    EXPECT_DOUBLE_EQ(s(1, p), -1.0);  // normal stress = s1
    EXPECT_DOUBLE_EQ(s(2, p), -0.5);  // shear stress = -s12
    EXPECT_EQ(s(3, p), 0.0);
    EXPECT_EQ(s(4, p), 0.0);
    EXPECT_EQ(s(5, p), 7.0);
  }
}

}  // namespace
}  // namespace porvane::input
