// What the post results of an output time hold: selections, separate files, families,
// filters, widened numbers and names, and an independent count of the records.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "base/channels.hpp"
#include "output/post_blocks.hpp"
#include "output/post_files.hpp"
#include "output/post_results.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

using testing::blanks;
using testing::Model;
using testing::split_lines;
using testing::TempDir;

// A structured mesh of nx by ny cells, the left half quadrilaterals (type 5), the right half
// pairs of linear triangles (type 1); liquid pressure, temperature and displacements.
Model grid_model(int nx, int ny) {
  const int numnp = (nx + 1) * (ny + 1);
  int numel = 0;
  for (int i = 0; i < nx; ++i) numel += (i < nx / 2 ? 1 : 2) * ny;
  Model m(2, numnp, numel, 4, 4);
  auto node = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      m.coord_v()(1, node(i, j)) = i;
      m.coord_v()(2, node(i, j)) = j;
    }
  int e = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      if (i < nx / 2) {
        ++e;
        m.ltype[e - 1] = 5;
        m.nnel[e - 1] = 4;
        m.nvalel[e - 1] = 4;
        for (int k = 0; k < 4; ++k) m.lnods_v()(k + 1, e) = std::array{a, b, c, d}[k];
        m.imatel[e - 1] = 1 + (j % 2);
      } else {
        for (const auto& tri : {std::array{a, b, c}, std::array{a, c, d}}) {
          ++e;
          m.ltype[e - 1] = 1;
          m.nnel[e - 1] = 3;
          m.nvalel[e - 1] = 1;
          for (int k = 0; k < 3; ++k) m.lnods_v()(k + 1, e) = tri[k];
          m.imatel[e - 1] = 1 + (j % 2);
        }
      }
    }
  m.set_unknowns(4, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.opts.ioptpl = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.seq.iordpl = 3;
  m.rd.seq.iordt = 4;
  m.rd.seq.iordrhol = 1;
  m.rd.info.iwrres = 6;
  m.rd.info.iowit = 1;
  m.rd.ts.time = 86400;
  m.rd.ts.nstep = 1;
  m.iwrvar.fill(1);
  return m;
}

// Counts the records of a GiD mesh file and a results file with a reader of its own: the
// nodes of the full mesh, the elements of all blocks, and per result block its value records.
struct Counted {
  int nodes = 0;
  int elements = 0;
  std::vector<std::pair<std::string, int>> blocks;  // location and value records
};
Counted count_records(const std::string& msh, const std::string& res) {
  Counted c;
  std::string section;
  for (const auto& l : split_lines(msh)) {
    if (l == "Coordinates" || l == "Elements") section = l;
    else if (l == "End coordinates" || l == "End elements") section.clear();
    else if (!section.empty() && l.rfind("MESH", 0) != 0) {
      std::istringstream s(l);
      long first;
      if (s >> first) (section == "Coordinates" ? c.nodes : c.elements) += 1;
    }
  }
  bool values = false;
  for (const auto& l : split_lines(res)) {
    if (l.rfind("Result ", 0) == 0) c.blocks.push_back({l.find("onNodes") != std::string::npos ? "nodes" : "points", 0});
    else if (l == "Values") values = true;
    else if (l == "End Values") values = false;
    else if (values) c.blocks.back().second += 1;
  }
  return c;
}

TEST(PostResults, RecordCountsOfALargerMesh) {
  TempDir dir;
  Model m = grid_model(12, 7);
  m.write_post(dir.path());
  const Counted c = count_records(dir.read("case.post.msh"), dir.read("case.post.res"));
  const int quads = 6 * 7, tris = 2 * 6 * 7;
  EXPECT_EQ(c.nodes, m.rd.dims.numnp);
  EXPECT_EQ(c.elements, m.rd.dims.numel);
  ASSERT_FALSE(c.blocks.empty());
  int point_blocks = 0;
  for (const auto& [where, n] : c.blocks) {
    if (where == "nodes") {
      EXPECT_EQ(n, m.rd.dims.numnp);
    } else {
      // Per family: one record per element, or a first record and three continuation
      // records per quadrilateral with the four points.
      EXPECT_TRUE(n == quads || n == 4 * quads || n == tris) << n;
      ++point_blocks;
    }
  }
  EXPECT_GT(point_blocks, 10);
}

TEST(PostResults, SeparateFilesOnlyForSelectedResults) {
  TempDir dir;
  Model m = grid_model(2, 1);
  m.iwrvar.fill(0);
  m.iwrvar[2 - 1] = 1;   // Liquid_Pressure
  m.iwrvar[17 - 1] = 1;  // Stresses
  m.rd.info.iwrsep = 1;
  m.root_uptake_flag = 1;  // Water_uptake has no file of its own here
  m.write_post(dir.path());
  std::vector<std::string> names;
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"case_Liquid_Pressure.post.msh",
                                             "case_Liquid_Pressure.post.res",
                                             "case_Stresses.post.msh", "case_Stresses.post.res"}));
  const std::string pl = dir.read("case_Liquid_Pressure.post.res");
  EXPECT_NE(pl.find("Result Liquid_Pressure"), std::string::npos);
  EXPECT_EQ(pl.find("Result Stresses"), std::string::npos);
  // Every results file holds the GaussPoints blocks of the whole mesh.
  EXPECT_NE(pl.find("GaussPoints         GP_2DLQ"), std::string::npos);
  EXPECT_NE(dir.read("case_Stresses.post.res").find("Result Stresses"), std::string::npos);
}

TEST(PostResults, NegativeSeparationWritesNothing) {
  TempDir dir;
  Model m = grid_model(2, 1);
  m.rd.info.iwrsep = -1;
  m.root_uptake_flag = 1;
  EXPECT_TRUE(m.write_post(dir.path()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PostResults, NotAnOutputStepWritesNothing) {
  TempDir dir;
  Model m = grid_model(2, 1);
  m.rd.ts.nstep = 3;
  m.rd.ts.inter = 5;
  m.rd.ts.timef = 1e9;
  Channels ch(dir.path());
  const PostSelection sel = m.selection();
  post_open_files(ch, m.rd, sel, m.mesh());
  ch.flush_all();
  const std::string header = dir.read("case.post.res");
  OutputState st;
  st.tlastwr = 1000;
  PostScratch scratch(m.rd);
  EXPECT_FALSE(post_results(ch, m.rd, sel, st, m.arrays(), scratch));
  ch.close_all();
  EXPECT_EQ(st.tlastwr, 1000);
  EXPECT_EQ(dir.read("case.post.res"), header);
}

TEST(PostResults, MeshFamiliesAndTheirOrder) {
  // Elements: 2-D type 12, type 1, type 16 (joint), type 2 (no family), type 1.
  TempDir dir;
  Model m(2, 8, 5, 6, 3);
  m.ltype = {12, 1, 16, 2, 1};
  m.nnel = {6, 3, 4, 4, 3};
  m.lnods = {1, 2, 3, 4, 5, 6, 1, 2, 3, 0, 0, 0, 5, 6, 7, 8, 0, 0, 1, 2, 3, 4, 0, 0, 2, 3, 4, 0, 0, 0};
  m.rd.info.iwrres = 5;
  m.set_unknowns(1, 1);
  Channels ch(dir.path());
  const PostSelection sel = m.selection();
  post_open_files(ch, m.rd, sel, m.mesh());
  ch.close_all();
  std::vector<std::string> mesh_headers, gauss;
  for (const auto& l : split_lines(dir.read("case.post.msh")))
    if (l.rfind("MESH", 0) == 0) mesh_headers.push_back(l);
  for (const auto& l : split_lines(dir.read("case.post.res")))
    if (l.rfind("GaussPoints", 0) == 0) gauss.push_back(l.substr(12, 15));
  ASSERT_EQ(mesh_headers.size(), 5u);
  EXPECT_NE(mesh_headers[1].find("2DLT dimension     2 ElemType        Triangle Nnode     3"), std::string::npos);
  EXPECT_NE(mesh_headers[2].find("2DQT dimension     2 ElemType        Triangle Nnode     6"), std::string::npos);
  EXPECT_NE(mesh_headers[3].find("2DLQ"), std::string::npos);
  EXPECT_NE(mesh_headers[4].find("2DLJ"), std::string::npos);
  EXPECT_EQ(gauss, (std::vector<std::string>{blanks(8) + "GP_2DLT", blanks(8) + "EL_2DQT",
                                             blanks(8) + "GP_2DQT", blanks(8) + "EL_2DLQ",
                                             blanks(8) + "GP_2DLQ", blanks(8) + "EL_2DLJ",
                                             blanks(8) + "GP_2DLJ"}));
}

TEST(PostResults, ElementFilterAndHistoryBlocks) {
  TempDir dir;
  Model m = grid_model(2, 2);  // elements 1, 4: quadrilaterals; material 1 then 2 by row
  m.iwrvar.fill(0);
  for (int i : {12, 16, 21}) m.iwrvar[i - 1] = 1;
  m.rd.opts.ioptpg = 1;
  m.parcl_v()(1, 50, 2) = -1.0;  // material 2 is left out of the filtered results
  m.itycl_v()(33, 2) = 1;        // and has the visco-plastic law and CASM
  m.itycl_v()(90, 2) = 1;
  m.write_post(dir.path());
  const Counted c = count_records(dir.read("case.post.msh"), dir.read("case.post.res"));
  // Triangles come before quadrilaterals.  Porosity: material 1 only (2 triangles, 1
  // quadrilateral); gas flux: everything (4 triangles, 2 quadrilaterals); P0 twice, for
  // material 2 (2 triangles; 1 quadrilateral with a first and three continuation records).
  std::vector<int> counts;
  for (const auto& b : c.blocks) counts.push_back(b.second);
  EXPECT_EQ(counts, (std::vector<int>{2, 1, 4, 2, 2, 4, 2, 4}));
  int p0 = 0;
  for (const auto& l : split_lines(dir.read("case.post.res"))) p0 += l.rfind("Result P0  ", 0) == 0;
  EXPECT_EQ(p0, 4);
}

// The second internal storage's history variable is written for the elements whose material
// has both the BExM model (ICL 81) and the second internal storage (ICL 86), and only for them.
TEST(PostResults, HistoryOfTheSecondInternalStorage) {
  const struct {
    const char* name;
    int v81, v86;
    bool written;
  } cases[] = {{"both models", 1, 1, true},
               {"without the second storage", 1, 0, false},
               {"without BExM", 0, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Model m = grid_model(2, 2);  // material 1 then 2 by row
    m.iwrvar.fill(0);
    m.iwrvar[64 - 1] = 1;
    m.itycl_v()(81, 2) = c.v81;
    m.itycl_v()(86, 2) = c.v86;
    m.write_post(dir.path());
    const Counted n = count_records(dir.read("case.post.msh"), dir.read("case.post.res"));
    int records = 0;
    for (const auto& b : n.blocks) records += b.second;
    // Material 2 holds 2 triangles and 1 quadrilateral (a first and three continuation
    // records).
    EXPECT_EQ(records, c.written ? 2 + 4 : 0);
  }
}

TEST(PostResults, WidenedNumbersAndNames) {
  EXPECT_EQ(number_field(0, 99999), "I5");
  EXPECT_EQ(number_field(0, 123456), "I6");
  EXPECT_EQ(number_field(1, 123456), "I");
  TempDir dir;
  Model m(2, 3, 1, 3, 1);
  m.lnods = {1, 2, 3};
  m.set_unknowns(12, 1);
  m.rd.dims.nc = 11;
  m.rd.opts.ioptxws = 3;
  m.rd.seq.iordxws = 1;
  m.rd.info.iwrres = 5;
  m.rd.ts.nstep = 1;
  m.rd.info.iowit = 1;
  m.iwrvar[6 - 1] = 1;
  // Two secondary species of the chemistry's node records follow the components as scalars.
  m.nsecondary = 2;
  m.secondary_conc = {0.25, 0.5, 0.75, 1.25, 1.5, 1.75};
  m.write_post(dir.path());
  std::vector<std::string> names;
  const std::string res = dir.read("case.post.res");
  for (const auto& l : split_lines(res))
    if (l.rfind("Result", 0) == 0) names.push_back(l.substr(7, l.find(" Isochrones") - 7));
  ASSERT_EQ(names.size(), 13u);
  EXPECT_EQ(names[0], "Concentration_1");
  EXPECT_EQ(names[8], "Concentration_9");
  EXPECT_EQ(names[9], "Concentration_10");
  EXPECT_EQ(names[10], "Concentration_11");
  EXPECT_EQ(names[11], "Concentration_12");
  EXPECT_EQ(names[12], "Concentration_13");
  const std::size_t last = res.find("Concentration_13");
  ASSERT_NE(last, std::string::npos);
  const std::string block = res.substr(last, res.find("End Values", last) - last);
  EXPECT_NE(block.find("Scalar"), std::string::npos) << block;
  EXPECT_NE(block.find("    3    0.175000E+01\n"), std::string::npos) << block;
  EXPECT_EQ(block.find("0.750000E+00"), std::string::npos) << block;
}

TEST(PostResults, HeadIceAndHumidity) {
  TempDir dir;
  Model m(2, 2, 1, 3, 1);
  m.coord = {0, 0, 0, 10};
  m.lnods = {1, 2, 2};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptpl = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordt = 2;
  m.rd.seq.iordrhol = 1;
  m.rd.info.pgcons = 0.1;
  m.rd.info.iwrres = 5;
  m.rd.info.iowit = 1;
  m.rd.ts.nstep = 1;
  m.rd.ts.time = 86400;
  m.iwhead = 2;
  m.grav = {0, -1e-5, 0, 0};
  m.itycl_v()(6, 1) = 18;  // freezing retention law
  for (int i : {57, 61}) m.iwrvar[i - 1] = 1;
  m.unknown(1, 1) = 0.01;  // head 1 at the bottom (rho |g| = 0.01 MPa per unit height)
  m.unknown(1, 2) = 0.0;
  m.unknown(2, 1) = -0.1;  // head 0 at the top, 10 higher
  m.unknown(2, 2) = 27.0;
  m.depvn_v()(2, 1, 1) = 1000;
  m.depvn_v()(2, 1, 2) = 1000;
  Channels ch(dir.path());
  ch.open_output(114, "case.flavia.res", OpenStatus::unknown, "flavia results");
  const PostSelection sel = m.selection();
  post_open_files(ch, m.rd, sel, m.mesh());
  OutputState st;
  PostScratch scratch(m.rd);
  post_results(ch, m.rd, sel, st, m.arrays(), scratch);
  ch.close_all();
  EXPECT_EQ(dir.read("case.flavia.res"),
            " Piezo_head       0.100000E+01\n"
            "     1    0.10000E+01\n"
            "     2    0.00000E+00\n");
  const auto lines = split_lines(dir.read("case.post.res"));
  std::vector<std::string> blocks;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("Result", 0) == 0) blocks.push_back(lines[i].substr(7, 15) + lines[i + 2] + "|" + lines[i + 3]);
  // Ice pressure 0.91 pl - 306 T/(T + 273); humidity exp(-(pg - pl) 1e6 0.018016/(rho R T)).
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0], "Piezo_head         1    0.100000E+01|    2    0.000000E+00");
  EXPECT_EQ(blocks[1], "Ice_pressure       1    0.910000E-02|    2   -0.276310E+02");
  EXPECT_EQ(blocks[2], "Relative_Humidi    1    0.999286E+00|    2    0.998557E+00");
}

}  // namespace
}  // namespace porvane

namespace porvane {
namespace {

// Nodal dependent variables: each block holds its own variable (value 2), whatever else is
// selected; the node number takes twelve columns after free-format input.
TEST(PostResults, NodalDependentVariableBlocks) {
  testing::TempDir dir;
  testing::Model m(2, 2, 1, 3, 1);
  m.lnods = {1, 2, 2};
  m.set_unknowns(1, 3);
  m.rd.readmode = 1;
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordxwg = 1;
  m.rd.seq.iordrhog = 2;
  m.rd.seq.iordrhol = 3;
  m.rd.info.iwrres = 5;
  m.rd.info.iowit = 1;
  m.rd.ts.nstep = 1;
  m.rd.ts.time = 86400;
  for (int n = 1; n <= 2; ++n)
    for (int j = 1; j <= 3; ++j) {
      m.depvn_v()(1, j, n) = -1.0;       // previous state: never written
      m.depvn_v()(2, j, n) = 10 * j + n;  // current value
    }
  for (int i : {8, 11}) m.iwrvar[i - 1] = 1;  // vapour and liquid density; not gas density
  m.write_post(dir.path());
  const std::string t1 = "   0.100000E+01", scalar = "Scalar         ";
  const std::string res = dir.read("case.post.res");
  const std::string blocks = res.substr(res.find("\nResult") + 1);
  EXPECT_EQ(blocks, testing::join({
                        "Result Vapour_Conc     Isochrones " + t1 + " " + scalar + " onNodes",
                        "Values", "           1    0.110000E+02", "           2    0.120000E+02",
                        "End Values",
                        "Result Liq_Dens        Isochrones " + t1 + " " + scalar + " onNodes",
                        "Values", "           1    0.310000E+02", "           2    0.320000E+02",
                        "End Values"}));
}

}  // namespace
}  // namespace porvane

#include "elements/element_geometry.hpp"

namespace porvane {
namespace {

// Strains and their invariants from the displacements through the element library: a
// stretched square (u_x = 0.01 x, u_y = -0.004 y) has the same strain at every point.
TEST(PostResults, StrainsFromTheDisplacements) {
  testing::TempDir dir;
  testing::Model m(2, 4, 1, 4, 4);
  m.coord = {0, 0, 1, 0, 1, 1, 0, 1};
  m.lnods = {1, 2, 3, 4};
  m.ltype = {5};
  m.set_unknowns(2, 1);
  m.rd.opts.ioptdispl = 1;
  m.rd.info.iwrres = 5;
  m.rd.info.iowit = 1;
  m.rd.ts.nstep = 1;
  m.rd.ts.time = 86400;
  for (int n = 1; n <= 4; ++n) {
    m.unknown(n, 1) = 0.01 * m.coord_v()(1, n);
    m.unknown(n, 2) = -0.004 * m.coord_v()(2, n);
  }
  for (int i : {39, 40, 41}) m.iwrvar[i - 1] = 1;
  const ElementDims ed = make_element_dims(2, 0, 4, 1, 4, 4, 2);
  std::vector<double> gradn(static_cast<size_t>(ed.ngradn1) * ed.ngradn2, 0.0), volgp(4, 0.0),
      nodwidth(4, 0.0), section(1, 1.0);
  Channels ch(dir.path());
  {
    GeometryArrays g{FView<const double, 2>(m.coord.data(), 2, 4), m.lnods_v(),
                     FView<const int, 1>(m.ltype.data(), 1),
                     FView<double, 3>(gradn.data(), ed.ngradn1, ed.ngradn2, 1),
                     FView<double, 2>(volgp.data(), 4, 1),
                     FView<const double, 1>(nodwidth.data(), 4), m.itycl_v(), m.parcl_v(),
                     FView<const double, 1>(section.data(), 1)};
    element_geometry(ed, ch, g);
  }
  const PostSelection sel = m.selection();
  post_open_files(ch, m.rd, sel, m.mesh());
  OutputState st;
  PostScratch scratch(m.rd, &ed);
  PostArrays a = m.arrays();
  a.element_dims = &ed;
  a.gradn = FView<const double, 3>(gradn.data(), ed.ngradn1, ed.ngradn2, 1);
  post_results(ch, m.rd, sel, st, a, scratch);
  ch.close_all();
  const auto lines = testing::split_lines(dir.read("case.post.res"));
  std::vector<std::string> values;
  for (size_t i = 0; i + 2 < lines.size(); ++i)
    if (lines[i].rfind("Result", 0) == 0) values.push_back(lines[i + 2].substr(5));
  ASSERT_EQ(values.size(), 3u);
  const std::string z = "    0.000000E+00";
  EXPECT_EQ(values[0], "    0.100000E-01   -0.400000E-02" + z + z + z + z);
  EXPECT_EQ(values[1], "   -0.600000E-02");
  // sqrt(2/3 ((0.014)^2 + (0.004)^2 + (0.01)^2))
  EXPECT_EQ(values[2], "    0.144222E-01");
}

}  // namespace
}  // namespace porvane

namespace porvane {
namespace {

// Ten-node tetrahedra: a mesh block of their own named 3DLT, the four given points of
// GP_3DQT with iwrres = 6, and an element value repeated at the four points.
TEST(PostResults, TenNodeTetrahedra) {
  testing::TempDir dir;
  testing::Model m(3, 10, 1, 10, 4);
  m.ltype = {33};
  m.lnods = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  m.set_unknowns(1, 1);
  m.rd.opts.iupdpor = 1;
  m.rd.info.iwrres = 6;
  m.rd.info.iowit = 1;
  m.rd.ts.nstep = 1;
  m.rd.ts.time = 86400;
  m.depve_v()(m.rd.seq.iordpor, 1) = 0.25;
  m.iwrvar[12 - 1] = 1;
  m.write_post(dir.path());
  const auto mesh = testing::split_lines(dir.read("case.post.msh"));
  EXPECT_EQ(mesh[14], "MESH " + testing::blanks(11) +
                          "3DLT dimension     3 ElemType      Tetrahedra Nnode    10");
  const std::string a = " 0.13820    ", b = " 0.58541    ";
  const std::string p = "    0.250000E+00";
  EXPECT_EQ(dir.read("case.post.res"),
            testing::join(
                {"GiD Post Results File 1.0",
                 "GaussPoints " + testing::blanks(8) + "GP_3DQT ElemType      Tetrahedra " +
                     testing::blanks(11) + "3DLT",
                 "Number of Gauss Points:     4",
                 "Natural Coordinates: " + testing::blanks(10) + "Given", a + a + a, b + a + a,
                 a + b + a, a + a + b, "End GaussPoints",
                 "Result Porosity        Isochrones    0.100000E+01 Scalar          onGaussPoints "
                 "GP_3DQT        ",
                 "Values", "    1" + p, testing::blanks(5) + p, testing::blanks(5) + p,
                 testing::blanks(5) + p, "End Values"}));
}

}  // namespace
}  // namespace porvane

namespace porvane {
namespace {

TEST(PostResults, BlocksOfTheChemicalSystem) {
  // The chemistry of the chemical-system file writes its blocks where the Concentration result
  // stands: after the unknowns, before the head; to the results file of Concentration when
  // every result has its own.
  struct Case {
    const char* what;
    int ioptxws, concentration_selected, iwrsep;
    const char* file;  // where the blocks go; "" when they are not written
  };
  const Case cases[] = {
      {"one results file", 4, 1, 0, "case.post.res"},
      {"a file per result", 4, 1, 1, "case_Concentration.post.res"},
      {"Concentration not selected", 4, 0, 0, ""},
      {"no results file", 4, 1, -1, ""},
      {"the text-format chemistry", 3, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Model m(2, 2, 1, 3, 1);
    m.coord = {0, 0, 0, 10};
    m.lnods = {1, 2, 2};
    m.set_unknowns(2, 1);
    m.rd.opts.ioptpl = 1;
    m.rd.opts.ioptxws = c.ioptxws;
    m.rd.seq.iordpl = 1;
    m.rd.seq.iordxws = 2;
    m.rd.seq.iordrhol = 1;
    m.rd.info.iwrres = 5;
    m.rd.info.iwrsep = c.iwrsep;
    m.rd.info.iowit = 1;
    m.rd.ts.nstep = 1;
    m.rd.ts.time = 172800;
    m.rd.ts.facttime = 86400;
    m.iwhead = 2;
    m.grav = {0, -1e-5, 0, 0};
    m.depvn_v()(2, 1, 1) = 1000;
    m.depvn_v()(2, 1, 2) = 1000;
    for (int i : {2, 57}) m.iwrvar[i - 1] = 1;
    m.iwrvar[6 - 1] = c.concentration_selected;
    Channels ch(dir.path());
    const PostSelection sel = m.selection();
    post_open_files(ch, m.rd, sel, m.mesh());
    PostArrays a = m.arrays();
    std::vector<std::pair<int, double>> calls;
    a.system_chemistry = [&](int unit, double time_out) {
      calls.emplace_back(unit, time_out);
      ch.write_line(unit, "chemistry blocks");
    };
    OutputState st;
    PostScratch scratch(m.rd);
    EXPECT_TRUE(post_results(ch, m.rd, sel, st, a, scratch));
    ch.close_all();
    if (*c.file == '\0') {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, 2.0);
    const std::string res = dir.read(c.file);
    const std::size_t at = res.find("chemistry blocks\n");
    ASSERT_NE(at, std::string::npos) << res;
    if (c.iwrsep == 0) {
      EXPECT_EQ(calls[0].first, m.rd.units.postres_unit);
      EXPECT_LT(res.find("Result Liquid_Pressure"), at);
      EXPECT_GT(res.find("Result Piezo_head"), at);
    } else {
      EXPECT_EQ(calls[0].first, m.rd.units.postres_units[6 - 1]);
      EXPECT_EQ(dir.read("case.post.res"), "");
    }
  }
}

}  // namespace
}  // namespace porvane
