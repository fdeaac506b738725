// GiD post-processing files of tiny meshes: mesh file, results header and result blocks,
// byte for byte against records derived from their layouts.
#include <gtest/gtest.h>

#include "base/channels.hpp"
#include "output/post_blocks.hpp"
#include "output/post_files.hpp"
#include "output/post_results.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::blanks;
using testing::join;
using testing::Model;
using testing::TempDir;

// E15.6 fields written by hand.
const std::string t1 = "   0.100000E+01";  // time 1 (output units)
// Type names are padded to 15 characters, as they appear in the Result lines.
const std::string scalar = "Scalar         ", vector = "Vector         ", matrix = "Matrix         ";

// One linear triangle of material 1 at (0,0), (1,0), (0,1): liquid pressure and temperature.
Model triangle() {
  Model m(2, 3, 1, 3, 1);
  m.coord = {0, 0, 1, 0, 0, 1};
  m.lnods = {1, 2, 3};
  m.ltype = {1};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptpl = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordt = 2;
  m.rd.seq.iordrhol = 1;
  // One value per element: this triangle has a single point, so its Gauss results are one row
  // each.
  m.rd.info.iwrres = 5;
  m.rd.ts.time = 86400;
  m.rd.ts.dtime = 86400;
  m.rd.ts.timef = 10 * 86400;
  m.rd.ts.nstep = 1;
  const double pl[] = {-0.5, -1.0, 0.25}, t[] = {20, 25, 30};
  for (int n = 1; n <= 3; ++n) {
    m.unknown(n, 1) = pl[n - 1];
    m.unknown(n, 2) = t[n - 1];
  }
  // This element value is what the Liq_Sat_Deg block prints.
  m.depve_v()(m.rd.seq.iordsl + 3 + 1, 1) = 0.75;
  m.flux_v()(1, 1, 1) = 1.5e-3;
  m.flux_v()(2, 1, 1) = -2e-3;
  // The selected `iwrvar` entries produce the four Result blocks below, in index order.
  for (int i : {2, 4, 13, 15}) m.iwrvar[i - 1] = 1;
  return m;
}

// Node record of the full mesh: I and G without width (I12, G26.17E3).
std::string node_rec(int n, const std::string& x, const std::string& y) {
  return blanks(11) + std::to_string(n) + x + y;
}
const std::string g0 = "   0.0000000000000000     ";  // 0 under G26.17E3
const std::string g1 = "   1.0000000000000000     ";  // 1 under G26.17E3

// Right-justifies in 12 columns; `blanks` takes a negative count for numbers wider than 12.
std::string i12(int v) {
  const std::string s = std::to_string(v);
  return blanks(12 - static_cast<int>(s.size())) + s;
}

TEST(PostFiles, TriangleMeshAndResults) {
  TempDir dir;
  Model m = triangle();
  Channels ch(dir.path());
  // `post_results` appends a step line to channel 111, which is checked at the end of the test.
  ch.open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
  const PostSelection sel = m.selection();
  post_open_files(ch, m.rd, sel, m.mesh());
  OutputState st;
  PostScratch scratch(m.rd);
  // A written step records its time (86400) as `tlastwr`.
  EXPECT_TRUE(post_results(ch, m.rd, sel, st, m.arrays(), scratch));
  EXPECT_EQ(st.tlastwr, 86400);
  ch.close_all();

  // The file opens with a two-node "Full mesh" that holds every coordinate. A per-type mesh
  // follows with empty coordinates, then its elements as number, nodes and material.
  EXPECT_EQ(dir.read("case.post.msh"),
            join({"# GRID FILE",
                  "MESH     \"Full mesh\" dimension     2 ElemType          Linear Nnode     2",
                  "Coordinates", node_rec(1, g0, g0), node_rec(2, g1, g0), node_rec(3, g0, g1),
                  "End coordinates",
                  "MESH " + blanks(11) + "2DLT dimension     2 ElemType " + blanks(7) +
                      "Triangle Nnode     3",
                  "Coordinates", "End coordinates", "Elements",
                  i12(1) + i12(1) + i12(2) + i12(3) + i12(1), "End elements"}));
  // 86400 s shows as 1 in output units. Nodal values use I5 followed by E15.6. Gauss values refer
  // to the GP_2DLT set declared in the header.
  EXPECT_EQ(dir.read("case.post.res"),
            join({"GiD Post Results File 1.0",
                  "GaussPoints " + blanks(8) + "GP_2DLT ElemType " + blanks(7) + "Triangle " +
                      blanks(11) + "2DLT",
                  "Number of Gauss Points:     1",
                  "Natural Coordinates: " + blanks(7) + "Internal", "End GaussPoints",
                  "Result Liquid_Pressure Isochrones " + t1 + " " + scalar + " onNodes", "Values",
                  "    1   -0.500000E+00", "    2   -0.100000E+01", "    3    0.250000E+00",
                  "End Values",
                  "Result Temperature     Isochrones " + t1 + " " + scalar + " onNodes", "Values",
                  "    1    0.200000E+02", "    2    0.250000E+02", "    3    0.300000E+02",
                  "End Values",
                  "Result Liq_Sat_Deg     Isochrones " + t1 + " " + scalar +
                      " onGaussPoints GP_2DLT" + blanks(8),
                  "Values", "    1    0.750000E+00", "End Values",
                  "Result q_liquid_advect Isochrones " + t1 + " " + vector +
                      " onGaussPoints GP_2DLT" + blanks(8),
                  "Values", "    1    0.150000E-02   -0.200000E-02", "End Values"}));
  // The echo line gives the time and step length in seconds, not output units.
  EXPECT_EQ(dir.read("case_gen.out"),
            " *Time step#    1 Time:   0.864000E+05 Dtime(k):   0.864000E+05\n");
}

// One four-node quadrilateral (type 5) with displacements and liquid pressure, free-format
// input (default integer width), stresses at the four points (iwrres = 6).
TEST(PostFiles, QuadrilateralMechanicsEveryPoint) {
  TempDir dir;
  Model m(2, 4, 1, 4, 4);
  m.coord = {0, 0, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4};
  m.ltype = {5};
  m.set_unknowns(3, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.seq.iordpl = 3;
  // Free-format input widens the integer fields to I12; the triangle test prints `"    1"` under
  // I5.
  m.rd.readmode = 1;
  m.rd.info.iwrres = 6;
  m.rd.info.iowit = 1;
  m.rd.ts.time = 2 * 86400;
  m.rd.ts.timef = 2 * 86400;
  m.rd.ts.nstep = 7;
  // Only node 3 moves, so the other displacement rows are zeros.
  m.unknown(3, 1) = 1e-3;
  m.unknown(3, 2) = -2e-3;
  for (int k = 1; k <= 4; ++k) {
    // Each point k gets a distinct xx of -k and xy of k/2, so every row can be told apart.
    m.stress_v()(1, k, 1) = -k;        // xx
    m.stress_v()(4, k, 1) = 0.5 * k;   // xy
  }
  m.depve_v()(m.rd.seq.iordpor, 1) = 0.4;
  for (int i : {1, 12, 17}) m.iwrvar[i - 1] = 1;
  EXPECT_TRUE(m.write_post(dir.path()));

  const std::string z = "    0.000000E+00";  // 1X, E15.6 of 0
  auto e = [](const std::string& v) { return " " + v; };
  const std::string t2 = "   0.200000E+01";
  EXPECT_EQ(dir.read("case.post.msh"),
            join({"# GRID FILE",
                  "MESH     \"Full mesh\" dimension     2 ElemType          Linear Nnode     2",
                  "Coordinates", node_rec(1, g0, g0), node_rec(2, g1, g0), node_rec(3, g1, g1),
                  node_rec(4, g0, g1), "End coordinates",
                  "MESH " + blanks(11) + "2DLQ dimension     2 ElemType   Quadrilateral Nnode     4",
                  "Coordinates", "End coordinates", "Elements",
                  i12(1) + i12(1) + i12(2) + i12(3) + i12(4) + i12(1), "End elements"}));
  // EL_2DLQ is a one-point "Given" set at (0, 0) that carries per-element values such as porosity.
  // GP_2DLQ holds the four internal points. In the Matrix block only the first row carries the
  // element number, and each row lists xx, yy, zz, xy and two zeros.
  EXPECT_EQ(dir.read("case.post.res"),
            join({"GiD Post Results File 1.0",
                  "GaussPoints " + blanks(8) + "EL_2DLQ ElemType   Quadrilateral " + blanks(11) +
                      "2DLQ",
                  "Number of Gauss Points:     1",
                  "Natural Coordinates: " + blanks(10) + "Given", "  0.0000      0.0000    ",
                  "End GaussPoints",
                  "GaussPoints " + blanks(8) + "GP_2DLQ ElemType   Quadrilateral " + blanks(11) +
                      "2DLQ",
                  "Number of Gauss Points:     4",
                  "Natural Coordinates: " + blanks(7) + "Internal", "End GaussPoints",
                  "Result Displacements   Isochrones " + t2 + " " + vector + " onNodes", "Values",
                  i12(1) + z + z, i12(2) + z + z, i12(3) + e("   0.100000E-02") + e("  -0.200000E-02"),
                  i12(4) + z + z, "End Values",
                  // Porosity: one value per element, under the element set.
                  "Result Porosity        Isochrones " + t2 + " " + scalar +
                      " onGaussPoints EL_2DLQ" + blanks(8),
                  "Values", i12(1) + e("   0.400000E+00"), "End Values",
                  "Result Stresses        Isochrones " + t2 + " " + matrix +
                      " onGaussPoints GP_2DLQ" + blanks(8),
                  "Values",
                  i12(1) + e("  -0.100000E+01") + z + z + e("   0.500000E+00") + z + z,
                  blanks(5) + e("  -0.200000E+01") + z + z + e("   0.100000E+01") + z + z,
                  blanks(5) + e("  -0.300000E+01") + z + z + e("   0.150000E+01") + z + z,
                  blanks(5) + e("  -0.400000E+01") + z + z + e("   0.200000E+01") + z + z,
                  "End Values"}));
}

// One six-node triangle (type 12, three points) with one value per element (iwrres = 5):
// the stresses are the mean of the three points under EL_2DQT.
TEST(PostFiles, SixNodeTriangleElementMeans) {
  TempDir dir;
  Model m(2, 6, 1, 6, 3);
  m.coord = {0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4, 5, 6};
  m.ltype = {12};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.info.iwrres = 5;
  m.rd.ts.time = 86400;
  m.rd.ts.nstep = 1;
  m.rd.info.iowit = 1;
  // The mean of -3, -6 and -9 is -6, the single yy value expected under EL_2DQT.
  for (int k = 1; k <= 3; ++k) m.stress_v()(2, k, 1) = -3.0 * k;  // yy: -3, -6, -9
  m.iwrvar[17 - 1] = 1;
  m.write_post(dir.path());

  const std::string g2 = "   2.0000000000000000     ";
  EXPECT_EQ(dir.read("case.post.msh"),
            join({"# GRID FILE",
                  "MESH     \"Full mesh\" dimension     2 ElemType          Linear Nnode     2",
                  "Coordinates", node_rec(1, g0, g0), node_rec(2, g2, g0), node_rec(3, g0, g2),
                  node_rec(4, g1, g0), node_rec(5, g1, g1), node_rec(6, g0, g1),
                  "End coordinates",
                  "MESH " + blanks(11) + "2DQT dimension     2 ElemType " + blanks(7) +
                      "Triangle Nnode     6",
                  "Coordinates", "End coordinates", "Elements",
                  i12(1) + i12(1) + i12(2) + i12(3) + i12(4) + i12(5) + i12(6) + i12(1),
                  "End elements"}));
  const std::string z = "    0.000000E+00";
  // The element set sits at (1/3, 1/3), while the three-point set is given at 1/6 and 2/3. Without
  // free format the element number prints under I5.
  EXPECT_EQ(dir.read("case.post.res"),
            join({"GiD Post Results File 1.0",
                  "GaussPoints " + blanks(8) + "EL_2DQT ElemType " + blanks(7) + "Triangle " +
                      blanks(11) + "2DQT",
                  "Number of Gauss Points:     1",
                  "Natural Coordinates: " + blanks(10) + "Given", " 0.33333     0.33333    ",
                  "End GaussPoints",
                  "GaussPoints " + blanks(8) + "GP_2DQT ElemType " + blanks(7) + "Triangle " +
                      blanks(11) + "2DQT",
                  "Number of Gauss Points:     3",
                  "Natural Coordinates: " + blanks(10) + "Given", " 0.16667     0.16667    ",
                  " 0.66667     0.16667    ", " 0.16667     0.66667    ", "End GaussPoints",
                  "Result Stresses        Isochrones " + t1 + " " + matrix +
                      " onGaussPoints EL_2DQT" + blanks(8),
                  "Values", "    1" + z + "   -0.600000E+01" + z + z + z + z, "End Values"}));
}

}  // namespace
}  // namespace porvane
