// The flavia mesh and results files, the node copies at material interfaces and the
// extrapolation of integration-point values to the nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/channels.hpp"
#include "output/flavia.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::blanks;
using testing::join;
using testing::Model;
using testing::split_lines;
using testing::TempDir;

const std::vector<std::string> header6 = {"Title", "", "", "", "", "N_Elems N_Nodos Elem_Type"};

std::vector<std::string> cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The example of the layout: one linear triangle of material 1 at (0,0), (1,0), (0,1).
TEST(FlaviaMesh, OneTriangle) {
  TempDir dir;
  Model m(2, 3, 1, 3, 1);
  m.coord = {0, 0, 1, 0, 0, 1};
  m.lnods = {1, 2, 3};
  Channels ch(dir.path());
  OutputState st;
  flavia_mesh(ch, m.rd, st, m.mesh(), m.lnods_v());
  ch.close_all();
  EXPECT_EQ(dir.read("case.flavia.dat"),
            join(cat(header6, {"      1      3      3", "Nodo Coord_X  Cord_Y  Coord_Z",
                               "    1   0.0000      0.0000    ", "    2   1.0000      0.0000    ",
                               "    3   0.0000      1.0000    ",
                               "Elem  Nodo_1.......Nodo_N  Mat_Type",
                               "      1      1      2      3      1"})));
}

TEST(FlaviaMesh, SixNodeTrianglesCornerMidsideOrder) {
  TempDir dir;
  Model m(2, 6, 1, 6, 3);
  m.coord = {0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4, 5, 6};
  m.ltype = {12};
  m.imatel = {2};
  Channels ch(dir.path());
  OutputState st;
  flavia_mesh(ch, m.rd, st, m.mesh(), m.lnods_v());
  ch.close_all();
  EXPECT_EQ(dir.read("case.flavia.dat"),
            join(cat(header6, {"      1      6      6", "Nodo Coord_X  Cord_Y  Coord_Z",
                               "    1   0.0000      0.0000    ", "    2   2.0000      0.0000    ",
                               "    3   0.0000      2.0000    ", "    4   1.0000      0.0000    ",
                               "    5   1.0000      1.0000    ", "    6   0.0000      1.0000    ",
                               "Elem  Nodo_1.......Nodo_N  Mat_Type",
                               "      1      1      4      2      5      3      6      2"})));
}

TEST(FlaviaMesh, QuadrilateralsWithTrianglesGetTheirZeroNodesFilled) {
  TempDir dir;
  Model m(2, 5, 2, 4, 4);
  m.coord = {0, 0, 1, 0, 1, 1, 0, 1, 2, 0};
  m.lnods = {1, 2, 3, 4, 2, 5, 3, 0};
  m.ltype = {5, 5};
  m.nnel = {4, 3};
  Channels ch(dir.path());
  OutputState st;
  flavia_mesh(ch, m.rd, st, m.mesh(), m.lnods_v());
  ch.close_all();
  const auto lines = split_lines(dir.read("case.flavia.dat"));
  EXPECT_EQ(lines[6], "      2      5      4");
  EXPECT_EQ(lines.back(), "      2      2      5      3      3      1");
  EXPECT_EQ(m.lnods_v()(4, 2), 3) << "the filled node stays in the node list";
}

// Three dimensions: the file is overwritten by a second run; tetrahedra (mnnel 4) take
// eight node columns, the missing ones 0.
TEST(FlaviaMesh, TetrahedraEightColumnsAndOverwritten) {
  TempDir dir;
  Model m(3, 4, 1, 4, 1);
  m.coord = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  m.lnods = {1, 2, 3, 4};
  for (int run = 0; run < 2; ++run) {
    Channels ch(dir.path());
    OutputState st;
    flavia_mesh(ch, m.rd, st, m.mesh(), m.lnods_v());
  }
  const auto lines = split_lines(dir.read("case.flavia.msh"));
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[6], "      1      4      3");
  EXPECT_EQ(lines[8], "    1   0.0000      0.0000      0.0000    ");
  EXPECT_EQ(lines[13], "      1      1      2      3      4      0      0      0      0      1");
}

struct CopyCase {
  const char* what;
  std::vector<int> lnods, imatel;
  int numnp, nnel;
  int copies;
  std::vector<int> uses;  // of the copies numnp+1 ...
};

TEST(NodeCopies, InterfaceNodesGetOneCopyPerMaterial) {
  const CopyCase cases[] = {
      {"one material", {1, 2, 5, 4, 2, 3, 6, 5}, {1, 1}, 6, 4, 0, {}},
      {"two quadrilaterals sharing an edge", {1, 2, 5, 4, 2, 3, 6, 5}, {1, 2}, 6, 4, 4,
       {1, 1, 1, 1}},
      {"materials 1, 2, 1 around node 1", {1, 2, 3, 1, 3, 4, 1, 4, 5}, {1, 2, 1}, 5, 3, 2 + 2 + 2,
       {2, 1, 1, 1, 1, 1}},
  };
  for (const CopyCase& c : cases) {
    const int numel = static_cast<int>(c.imatel.size());
    Model m(2, c.numnp, numel, c.nnel, 1);
    m.lnods = c.lnods;
    m.imatel = c.imatel;
    m.nnel.assign(numel, c.nnel);
    CopyTable t;
    build_node_copies(m.rd, m.mesh(), t);
    EXPECT_EQ(t.numnp_tot, c.numnp + c.copies) << c.what;
    for (size_t i = 0; i < c.uses.size(); ++i)
      EXPECT_EQ(t.copy_uses[c.numnp + 1 + i], c.uses[i]) << c.what << " copy " << i;
  }
}

TEST(NodeCopies, OrderOfCreationAndSevenMaterials) {
  // Two quadrilaterals 1-2-5-4 (material 1) and 2-3-6-5 (material 2).
  Model m(2, 6, 2, 4, 1);
  m.lnods = {1, 2, 5, 4, 2, 3, 6, 5};
  m.imatel = {1, 2};
  CopyTable t;
  build_node_copies(m.rd, m.mesh(), t);
  EXPECT_EQ(t.copy_node(2, 1), 7);
  EXPECT_EQ(t.copy_node(3, 1), 8);
  EXPECT_EQ(t.copy_node(1, 2), 9);
  EXPECT_EQ(t.copy_node(4, 2), 10);
  EXPECT_EQ(t.copy_node(1, 1), 1);
  EXPECT_EQ(t.copy_of[7], 2);
  EXPECT_EQ(t.copy_of[10], 5);
  // Seven triangles of seven materials around node 1: six copies; the seventh keeps node 1.
  Model s(2, 8, 7, 3, 1);
  s.lnods.clear();
  for (int e = 1; e <= 7; ++e) s.lnods.insert(s.lnods.end(), {1, 1 + e, e == 7 ? 2 : 2 + e});
  s.imatel = {1, 2, 3, 4, 5, 6, 7};
  CopyTable u;
  build_node_copies(s.rd, s.mesh(), u);
  EXPECT_EQ(u.copy_node(1, 7), 1);
  // Every element creates the copies of its nodes in position order: node 1, then its two
  // outer nodes (each shared by two materials); the sixth element's copy of node 1 is 24.
  EXPECT_EQ(u.copy_node(1, 1), 9);
  EXPECT_EQ(u.copy_node(1, 6), 9 + 3 * 5);
}

// Extrapolation of integration-point values to the nodes reproduces the fields that the
// rule of each element is exact for.
TEST(FlaviaExtrapolation, BilinearTrilinearAndLinearFieldsAreExact) {
  const double s = 1.0 / std::sqrt(3.0);
  {
    // Rectangle [0,2] x [0,1]; point i at natural coordinates (+-s, +-s) nearest node i.
    const double xi[4] = {-1, 1, 1, -1}, eta[4] = {-1, -1, 1, 1};
    auto f = [](double x, double y) { return 1 + 2 * x - 3 * y + 0.5 * x * y; };
    auto x_of = [](double a) { return 1 + a; };
    auto y_of = [](double b) { return 0.5 + 0.5 * b; };
    std::vector<double> g(4), nodal(8);
    for (int i = 0; i < 4; ++i) g[i] = f(x_of(s * xi[i]), y_of(s * eta[i]));
    for (int lt : {2, 5}) {
      ASSERT_TRUE(extrapolate_to_nodes(2, lt, 4, g, nodal, {}, {}));
      for (int i = 0; i < 4; ++i) EXPECT_NEAR(nodal[i], f(x_of(xi[i]), y_of(eta[i])), 1e-8);
    }
  }
  {
    const double xi[8] = {-1, 1, 1, -1, -1, 1, 1, -1}, eta[8] = {-1, -1, 1, 1, -1, -1, 1, 1},
                 zeta[8] = {-1, -1, -1, -1, 1, 1, 1, 1};
    auto f = [](double a, double b, double c) {
      return 2 - a + 0.5 * b + 3 * c + 0.25 * a * b - 0.75 * b * c + 1.5 * a * c + 0.125 * a * b * c;
    };
    std::vector<double> g(8), nodal(8);
    for (int i = 0; i < 8; ++i) g[i] = f(s * xi[i], s * eta[i], s * zeta[i]);
    ASSERT_TRUE(extrapolate_to_nodes(3, 3, 8, g, nodal, {}, {}));
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(nodal[i], f(xi[i], eta[i], zeta[i]), 1e-7);
  }
  {
    // Six-node triangle; points at area coordinates 2/3, 1/6, 1/6 of each corner.
    std::vector<double> coord = {0.2, 0.1, 3.0, 0.5, 1.0, 2.5, 1.6, 0.3, 2.0, 1.5, 0.6, 1.3};
    FView<const double, 2> c(coord.data(), 2, 6);
    const std::vector<int> nodes = {1, 2, 3, 4, 5, 6};
    auto f = [](double x, double y) { return 4 - 2 * x + 7 * y; };
    std::vector<double> g(3), nodal(6);
    for (int i = 0; i < 3; ++i) {
      double x = 0, y = 0;
      for (int j = 0; j < 3; ++j) {
        const double w = i == j ? 2.0 / 3.0 : 1.0 / 6.0;
        x += w * c(1, j + 1);
        y += w * c(2, j + 1);
      }
      g[i] = f(x, y);
    }
    ASSERT_TRUE(extrapolate_to_nodes(2, 12, 3, g, nodal, c, nodes));
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(nodal[k - 1], f(c(1, k), c(2, k)), 1e-8);
  }
}

// A flow model of one triangle: fluxes, saturation at the nodes, the pressure unknown and
// the liquid density, each as a block of the results file.
struct FlaviaModel {
  Model m;
  std::vector<double> ipweight;
  std::vector<std::string> nodal_names = {"Liq. Pres.", "Liq. Dens."};
  std::vector<std::string> element_names = {"Liq. Sat. ", " Porosity "};
  FlaviaModel(int ndim, int numnp, int numel, int mnnel, int mnval)
      : m(ndim, numnp, numel, mnnel, mnval) {}
  FlaviaArrays arrays(int iwhead = 0) {
    const PostArrays p = m.arrays();
    FlaviaArrays a;
    a.unk2 = p.unk2;
    a.stress_ip = p.stress_ip;
    a.hvar = p.hvar;
    a.elem_flux = p.elem_flux;
    a.mesh = p.mesh;
    a.grav = p.grav;
    a.depvn = p.depvn;
    a.depve = p.depve;
    a.nvalel = p.nvalel;
    a.ipweight = FView<const double, 2>(ipweight.data(), m.rd.dims.mnval, m.rd.dims.numel);
    a.nodal_names = nodal_names;
    a.element_names = element_names;
    a.iwhead = iwhead;
    return a;
  }
};

// One triangle with the liquid pressure solved and ndvn nodal dependent variables, the liquid
// density last, at the first step (converged in its first iteration: no log line).
void one_flow_triangle(FlaviaModel& f, int ndvn) {
  Model& m = f.m;
  m.coord = {0, 0, 1, 0, 0, 1};
  m.lnods = {1, 2, 3};
  m.set_unknowns(1, ndvn);
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordrhol = ndvn;
  m.rd.info.iwrres = 2;
  m.rd.ts.time = 86400;
  m.rd.ts.dtime = 86400;
  m.rd.ts.nstep = 1;
  m.rd.ts.iter = 1;
  f.ipweight = {0.5};
}

// The older post-processing results of f written to case.flavia.res of dir; the echo listing
// is case_gen.out.
void write_flavia(const TempDir& dir, FlaviaModel& f) {
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  ch.open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
  OutputState st;
  FlaviaScratch scratch(f.m.rd);
  EXPECT_TRUE(flavia_results(ch, f.m.rd, st, f.arrays(), scratch));
  ch.close_all();
}

TEST(FlaviaResults, OneTriangleFlowBlocks) {
  TempDir dir;
  FlaviaModel f(2, 3, 1, 3, 1);
  one_flow_triangle(f, 1);
  Model& m = f.m;
  const double pl[] = {-0.5, -1.0, 0.25}, sat[] = {0.7, 0.8, 0.9};
  for (int n = 1; n <= 3; ++n) {
    m.unknown(n, 1) = pl[n - 1];
    m.depvn_v()(2, 1, n) = 1000;
    m.depve_v()(m.rd.seq.iordsl + n - 1, 1) = sat[n - 1];
  }
  m.flux_v()(1, 1, 1) = 1e-3;
  m.flux_v()(2, 1, 1) = -2e-3;
  write_flavia(dir, f);
  const std::string h = "    1   0.100000E+01    1    1    0";  // step 1, t, scalar, nodes, 0
  const std::string v = "    1   0.100000E+01    2    1    0";  // vector
  EXPECT_EQ(dir.read("case.flavia.res"),
            join({" Liq_Ph._Flux" + v,
                  "     1  0.1000E-02 -0.2000E-02", "     2  0.1000E-02 -0.2000E-02",
                  "     3  0.1000E-02 -0.2000E-02",
                  "     Liq. Sat. " + h, "     1 0.70000E+00", "     2 0.80000E+00",
                  "     3 0.90000E+00",
                  "     Liq. Pres." + h, "     1-0.50000E+00", "     2-0.10000E+01",
                  "     3 0.25000E+00",
                  "     Liq. Dens." + h, "     1 0.10000E+04", "     2 0.10000E+04",
                  "     3 0.10000E+04"}));
  EXPECT_EQ(dir.read("case_gen.out"), "");
}

// Salt carried by the chemistry (ioptxhl = 2): the nodal dependent variables are the salt,
// the water activity and the liquid density, each block under its own name.
TEST(FlaviaResults, SaltOfTheChemistryNamesEveryNodalBlock) {
  TempDir dir;
  FlaviaModel f(2, 3, 1, 3, 1);
  f.nodal_names = {"Liq. Pres.", "    xhl   ", "  w-acti  ", "Liq. Dens."};
  one_flow_triangle(f, 3);
  Model& m = f.m;
  m.rd.opts.ioptxhl = 2;
  m.rd.seq.iordxhl = 1;
  for (int n = 1; n <= 3; ++n) {
    m.unknown(n, 1) = -0.5;
    m.depvn_v()(2, 1, n) = 0.01;
    m.depvn_v()(2, 2, n) = 0.98;
    m.depvn_v()(2, 3, n) = 1000;
  }
  write_flavia(dir, f);
  const std::string text = dir.read("case.flavia.res");
  // Each name, then the value of node 1 under it.
  for (auto [name, value] : {std::pair{"    xhl   ", " 0.10000E-01"}, {"  w-acti  ", " 0.98000E+00"},
                             {"Liq. Dens.", " 0.10000E+04"}}) {
    const auto at = text.find(std::string(name) + "    1   0.100000E+01    1    1    0\n     1");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(text.substr(text.find('\n', at) + 7, 12), value) << name;
  }
}

// One quadrilateral with mechanics: stresses (xx, yy, xy, zz), displacements, four history
// blocks (variables 2, 4, 6, 8) and the porosity.
TEST(FlaviaResults, OneQuadrilateralMechanics) {
  TempDir dir;
  FlaviaModel f(2, 4, 1, 4, 4);
  Model& m = f.m;
  m.coord = {0, 0, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4};
  m.ltype = {5};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.info.iwrres = 3;
  m.rd.info.iowit = 0;
  m.rd.ts.time = 3 * 86400;
  m.rd.ts.dtime = 86400;
  m.rd.ts.timef = 3 * 86400;
  m.rd.ts.nstep = 4;
  m.rd.ts.iter = 2;
  for (int k = 1; k <= 4; ++k) {
    m.stress_v()(1, k, 1) = -1;
    m.stress_v()(2, k, 1) = -2;
    m.stress_v()(3, k, 1) = -3;
    m.stress_v()(4, k, 1) = 0.5;
    for (int j = 1; j <= 8; ++j) m.hvar_v()(j, k, 1) = j;
  }
  m.unknown(3, 1) = 0.01;
  m.unknown(3, 2) = -0.02;
  m.depve_v()(m.rd.seq.iordpor, 1) = 0.35;
  f.ipweight = {0.25, 0.25, 0.25, 0.25};
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  ch.open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
  OutputState st;
  FlaviaScratch scratch(m.rd);
  EXPECT_TRUE(flavia_results(ch, m.rd, st, f.arrays(), scratch));
  ch.close_all();
  const std::string t3 = "   0.300000E+01";
  std::vector<std::string> expected = {" " + blanks(7) + "Stress     1" + t3 + "    4    1    0"};
  for (int n = 1; n <= 4; ++n)
    expected.push_back("     " + std::to_string(n) + "-0.10000E+01-0.20000E+01 0.50000E+00-0.30000E+01");
  expected.push_back(" Displacements    1" + t3 + "    2    1    0");
  for (int n = 1; n <= 4; ++n)
    expected.push_back("     " + std::to_string(n) +
                       (n == 3 ? " 0.10000E-01-0.20000E-01" : " 0.00000E+00 0.00000E+00"));
  for (int j = 1; j <= 4; ++j) {
    expected.push_back("  Hist_Var_   " + std::to_string(j) + "    1" + t3 + "    1    1    0");
    for (int n = 1; n <= 4; ++n)
      expected.push_back("     " + std::to_string(n) + " 0." + std::to_string(2 * j) + "0000E+01");
  }
  expected.push_back("      Porosity     1" + t3 + "    1    1    0");
  for (int n = 1; n <= 4; ++n) expected.push_back("     " + std::to_string(n) + " 0.35000E+00");
  EXPECT_EQ(dir.read("case.flavia.res"), join(expected));
  EXPECT_EQ(dir.read("case_gen.out"),
            " *Time step#    4 Time:   0.259200E+06 Dtime(k):   0.864000E+05\n");
}

// One six-node triangle: stresses linear in the coordinates are extrapolated exactly from
// the three points to the six nodes.
TEST(FlaviaResults, SixNodeTriangleStresses) {
  TempDir dir;
  FlaviaModel f(2, 6, 1, 6, 3);
  Model& m = f.m;
  m.coord = {0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4, 5, 6};
  m.ltype = {12};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.dims.nhv = 0;
  m.rd.info.iwrres = 2;
  m.rd.ts.time = 86400;
  m.rd.ts.nstep = 1;
  m.rd.ts.iter = 1;
  // Points (1/3, 1/3), (4/3, 1/3), (1/3, 4/3); xx = 1 + x, yy = -(2 + y), xy = x - y + 3.
  const double px[3] = {1.0 / 3, 4.0 / 3, 1.0 / 3}, py[3] = {1.0 / 3, 1.0 / 3, 4.0 / 3};
  for (int k = 1; k <= 3; ++k) {
    m.stress_v()(1, k, 1) = 1 + px[k - 1];
    m.stress_v()(2, k, 1) = -(2 + py[k - 1]);
    m.stress_v()(4, k, 1) = px[k - 1] - py[k - 1] + 3;
  }
  m.depve_v()(m.rd.seq.iordpor, 1) = 0.3;
  f.ipweight = {2.0 / 3, 2.0 / 3, 2.0 / 3};
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  OutputState st;
  FlaviaScratch scratch(m.rd);
  flavia_results(ch, m.rd, st, f.arrays(), scratch);
  ch.close_all();
  const std::string t = "    1   0.100000E+01";
  EXPECT_EQ(dir.read("case.flavia.res"),
            join({"        Stress " + t + "    4    1    0",
                  "     1 0.10000E+01-0.20000E+01 0.30000E+01 0.00000E+00",
                  "     2 0.30000E+01-0.20000E+01 0.50000E+01 0.00000E+00",
                  "     3 0.10000E+01-0.40000E+01 0.10000E+01 0.00000E+00",
                  "     4 0.20000E+01-0.20000E+01 0.40000E+01 0.00000E+00",
                  "     5 0.20000E+01-0.30000E+01 0.30000E+01 0.00000E+00",
                  "     6 0.10000E+01-0.30000E+01 0.20000E+01 0.00000E+00",
                  " Displacements" + t + "    2    1    0",
                  "     1 0.00000E+00 0.00000E+00", "     2 0.00000E+00 0.00000E+00",
                  "     3 0.00000E+00 0.00000E+00", "     4 0.00000E+00 0.00000E+00",
                  "     5 0.00000E+00 0.00000E+00", "     6 0.00000E+00 0.00000E+00",
                  "      Porosity " + t + "    1    1    0", "     1 0.30000E+00",
                  "     2 0.30000E+00", "     3 0.30000E+00", "     4 0.30000E+00",
                  "     5 0.30000E+00", "     6 0.30000E+00"}));
}

// Two quadrilaterals of materials 1 and 2 sharing an edge, written under iwrres = 4 (node 2 and
// node 5 on the interface), with displacements and the liquid pressure.
void two_materials(FlaviaModel& f) {
  Model& m = f.m;
  m.coord = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
  m.lnods = {1, 2, 5, 4, 2, 3, 6, 5};
  m.ltype = {5, 5};
  m.imatel = {1, 2};
  m.set_unknowns(3, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.info.iwrres = 4;
  m.rd.dims.nhv = 0;
  m.rd.ts.iter = 1;
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 3;
  m.depve_v()(m.rd.seq.iordpor, 1) = 0.2;
  m.depve_v()(m.rd.seq.iordpor, 2) = 0.4;
  f.ipweight.assign(8, 0.25);
}

// The results of the steps given (the time in days, as the step number) written to
// case.flavia.res of dir by one run; the unknowns change with the time.
void write_steps(const TempDir& dir, FlaviaModel& f, const std::vector<int>& steps) {
  Model& m = f.m;
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  OutputState st;
  FlaviaScratch scratch(m.rd);
  for (int step : steps) {
    m.rd.ts.nstep = step;
    m.rd.ts.time = 86400.0 * step;
    for (int n = 1; n <= 6; ++n) m.unknown(n, 3) = -0.1 * n * step;
    EXPECT_TRUE(flavia_results(ch, m.rd, st, f.arrays(), scratch)) << "step " << step;
  }
  ch.close_all();
}

// Under iwrres = 4 the mesh with copies at step 1, and per-material averages on the copies, 0
// on the interface nodes.
TEST(FlaviaResults, MaterialCopiesMeshAndAverages) {
  TempDir dir;
  FlaviaModel f(2, 6, 2, 4, 4);
  two_materials(f);
  write_steps(dir, f, {1});
  const auto mesh = split_lines(dir.read("case.flavia.dat"));
  EXPECT_EQ(mesh[6], "      2     10      4");
  EXPECT_EQ(mesh[14], "    7   1.0000      0.0000    ") << "copy 7 of node 2";
  EXPECT_EQ(mesh[17], "   10   1.0000      1.0000    ") << "copy 10 of node 5";
  EXPECT_EQ(mesh[19], "      1      1      7      8      4      1");
  EXPECT_EQ(mesh[20], "      2      9      3      6     10      2");
  const auto res = split_lines(dir.read("case.flavia.res"));
  // Blocks: stress, displacements, liquid flux, saturation, porosity, pressure: 11 records each.
  ASSERT_EQ(res.size(), 6u * 11u);
  const int porosity = 4 * 11;
  EXPECT_EQ(res[porosity], "      Porosity     1   0.100000E+01    1    1    0");
  EXPECT_EQ(res[porosity + 1], "     1 0.20000E+00");
  EXPECT_EQ(res[porosity + 2], "     2 0.00000E+00") << "interface node";
  EXPECT_EQ(res[porosity + 3], "     3 0.40000E+00");
  EXPECT_EQ(res[porosity + 7], "     7 0.20000E+00") << "copy of node 2 for material 1";
  EXPECT_EQ(res[porosity + 9], "     9 0.40000E+00") << "copy of node 2 for material 2";
  const int pressure = 5 * 11;
  EXPECT_EQ(res[pressure + 9], "     9-0.20000E+00") << "a copy repeats its parent's unknown";
}

// A run that continues from a restart file starts beyond step 1: its first write builds the
// copy table and writes the mesh with copies anew, and each of its blocks has a row for every
// node and copy, as the uninterrupted run's blocks of the same time.
TEST(FlaviaResults, ContinuedRunWritesTheCopiesAsTheUninterruptedRun) {
  TempDir dir;
  FlaviaModel a(2, 6, 2, 4, 4), b(2, 6, 2, 4, 4);
  two_materials(a);
  two_materials(b);
  a.m.rd.info.iowit = b.m.rd.info.iowit = 1;  // no log line in the echo listing
  write_steps(dir, a, {1, 5});
  const std::string mesh = dir.read("case.flavia.dat");
  const auto all = split_lines(dir.read("case.flavia.res"));
  ASSERT_EQ(all.size(), 2u * 6u * 11u);  // two times of six blocks of a header and 10 rows
  std::filesystem::remove(dir.path() + "/case.flavia.dat");
  write_steps(dir, b, {5});
  EXPECT_EQ(dir.read("case.flavia.dat"), mesh);
  EXPECT_EQ(split_lines(dir.read("case.flavia.res")),
            std::vector<std::string>(all.begin() + 6 * 11, all.end()));
}

// A structured grid of nx x ny four-node quadrilaterals with unit spacing, nodes and elements
// numbered row by row; the right half of material 2, so that an interface runs along one column
// of nodes.
void fill_two_material_grid(Model& m, int nx, int ny) {
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      m.coord_v()(1, j * (nx + 1) + i + 1) = i;
      m.coord_v()(2, j * (nx + 1) + i + 1) = j;
    }
  for (int j = 0, e = 1; j < ny; ++j)
    for (int i = 0; i < nx; ++i, ++e) {
      const int a = j * (nx + 1) + i + 1;
      const int nd[4] = {a, a + 1, a + nx + 2, a + nx + 1};
      for (int k = 0; k < 4; ++k) m.lnods_v()(k + 1, e) = nd[k];
      m.ltype[e - 1] = 5;
      m.imatel[e - 1] = 1 + (i >= nx / 2);
    }
}

// The first step of a thermo-hydro-mechanical run written with node copies (iwrres = 4):
// displacements, liquid pressure (unknown 3) and temperature (unknown 4).
void thm_copies_step(Model& m) {
  m.rd.opts.ioptdispl = 1;
  m.rd.opts.ioptpl = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.seq.iordpl = 3;
  m.rd.seq.iordt = 4;
  m.rd.info.iwrres = 4;
  m.rd.ts.time = 86400;
  m.rd.ts.nstep = 1;
}

// Independent count of the records of every block of a larger mesh.
TEST(FlaviaResults, RecordCountsOfALargerMesh) {
  TempDir dir;
  const int nx = 9, ny = 5, numnp = (nx + 1) * (ny + 1), numel = nx * ny;
  FlaviaModel f(2, numnp, numel, 4, 4);
  Model& m = f.m;
  fill_two_material_grid(m, nx, ny);
  m.set_unknowns(4, 1);
  thm_copies_step(m);
  m.rd.seq.iordrhol = 1;
  f.ipweight.assign(4 * numel, 0.25);
  f.nodal_names = {"Displ. X  ", "Displ. Y  ", "Liq. Pres.", "Temperat. ", "Liq. Dens."};
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  ch.open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
  OutputState st;
  FlaviaScratch scratch(m.rd);
  flavia_results(ch, m.rd, st, f.arrays(), scratch);
  ch.close_all();
  // The interface runs along one column of nodes: ny + 1 nodes, two copies each.
  const int rows = numnp + 2 * (ny + 1);
  int blocks = 0, records = 0;
  for (const auto& l : split_lines(dir.read("case.flavia.res"))) {
    // A block header begins with its name; a record with its node number.
    if (std::isalpha(static_cast<unsigned char>(l[l.find_first_not_of(' ')]))) {
      if (blocks > 0) {
        EXPECT_EQ(records, rows) << "block " << blocks;
      }
      ++blocks;
      records = 0;
    } else {
      ++records;
    }
  }
  EXPECT_EQ(records, rows);
  // Stress, displacements, 4 history blocks, 2 fluxes, saturation, porosity, 2 unknowns,
  // the liquid density.
  EXPECT_EQ(blocks, 1 + 1 + 4 + 2 + 2 + 2 + 1);
  const auto mesh = split_lines(dir.read("case.flavia.dat"));
  EXPECT_EQ(mesh.size(), 6u + 1 + 1 + rows + 1 + numel);
}

// The records of the nodes and copies formatted on 1, 2, 4 and 8 threads (the loops shared
// whatever the row count, the rows cut into several slices): the file is the same byte for
// byte.
TEST(FlaviaResults, SameFileOnAnyThreadCount) {
  const int nx = 45, ny = 25, numnp = (nx + 1) * (ny + 1), numel = nx * ny;
  auto write = [&](int threads) {
    TempDir dir;
    FlaviaModel f(2, numnp, numel, 4, 4);
    Model& m = f.m;
    fill_two_material_grid(m, nx, ny);
    m.set_unknowns(4, 1);
    for (int e = 1; e <= numel; ++e) m.depve_v()(m.rd.seq.iordpor, e) = 0.2 + 0.001 * e;
    for (int n = 1; n <= numnp; ++n)
      for (int k = 1; k <= 4; ++k) m.unknown(n, k) = std::sin(0.37 * n + k);
    thm_copies_step(m);
    f.ipweight.assign(4 * numel, 0.25);
    Channels ch(dir.path());
    ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
    ch.open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
    OutputState st;
    FlaviaScratch scratch(m.rd);
    flavia_results(ch, m.rd, st, f.arrays(), scratch, UpdateThreads{threads, 1});
    ch.close_all();
    return dir.read("case.flavia.res");
  };
  const std::string one = write(1);
  EXPECT_GT(split_lines(one).size(), 10u * numnp);
  for (int threads : {2, 4, 8}) EXPECT_EQ(write(threads), one) << threads << " threads";
}

}  // namespace
}  // namespace porvane

namespace porvane {
namespace {

// A step that is no output step is written all the same when its time step was halved
// exactly 18 times.
TEST(FlaviaResults, EighteenHalvingsForceAWrite) {
  for (const int nhalve : {17, 18}) {
    testing::TempDir dir;
    FlaviaModel f(2, 3, 1, 3, 1);
    Model& m = f.m;
    m.lnods = {1, 2, 3};
    m.set_unknowns(1, 1);
    m.rd.opts.ioptpl = 1;
    m.rd.seq.iordpl = 1;
    m.rd.info.iwrres = 2;
    m.rd.info.iowit = 1;
    m.rd.ts.inter = 10;
    m.rd.ts.nstep = 3;
    m.rd.ts.time = 30;
    m.rd.ts.timef = 1000;
    f.ipweight = {0.5};
      Channels ch(dir.path());
    ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
    OutputState st;
    FlaviaScratch scratch(m.rd);
    FlaviaArrays a = f.arrays();
    a.nhalve = nhalve;
    EXPECT_EQ(flavia_results(ch, m.rd, st, a, scratch), nhalve == 18);
    EXPECT_EQ(st.tlastwr, nhalve == 18 ? 30.0 : 0.0);
  }
}

// Two triangles of weights 0.5 and 1.5 sharing an edge: a shared node gets the weighted mean
// of the two elements' values, the others their own element's value (the node weight is
// formed from the same elements the averaging adds).
TEST(FlaviaResults, NodeValueIsTheWeightedMeanOfItsElements) {
  TempDir dir;
  FlaviaModel f(2, 4, 2, 3, 1);
  Model& m = f.m;
  m.coord = {0, 0, 1, 0, 0, 1, 1, 1};
  m.lnods = {1, 2, 3, 2, 4, 3};
  m.set_unknowns(1, 1);
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 1;
  m.rd.info.iwrres = 2;
  m.rd.ts.time = 86400;
  m.rd.ts.nstep = 1;
  m.rd.ts.iter = 1;
  for (int k = 0; k < 3; ++k) {
    m.depve_v()(m.rd.seq.iordsl + k, 1) = 0.6;
    m.depve_v()(m.rd.seq.iordsl + k, 2) = 0.8;
  }
  f.ipweight = {0.5, 1.5};
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  OutputState st;
  FlaviaScratch scratch(m.rd);
  ASSERT_TRUE(flavia_results(ch, m.rd, st, f.arrays(), scratch));
  ch.close_all();
  const auto res = split_lines(dir.read("case.flavia.res"));
  const auto sat = std::find_if(res.begin(), res.end(), [](const std::string& l) {
    return l.rfind("     Liq. Sat. ", 0) == 0;
  });
  ASSERT_LE(sat + 5, res.end());
  EXPECT_EQ(std::vector<std::string>(sat + 1, sat + 5),
            (std::vector<std::string>{"     1 0.60000E+00", "     2 0.75000E+00",
                                      "     3 0.75000E+00", "     4 0.80000E+00"}));
}

}  // namespace
}  // namespace porvane
