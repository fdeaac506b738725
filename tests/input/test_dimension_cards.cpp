// The dimension and option cards: band sizes, solver sizes, the read mode, the grid pre-scan.
#include <gtest/gtest.h>

#include "../run/base_problem.hpp"
#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

// Opens the problem and reads its dimension cards; returns the exit status.
int read_dims(ProblemDir& dir, const std::vector<std::string>& gen,
              const std::vector<std::string>& grid, RunData& rd) {
  // The root file holds the case name. The channels then work on case_gen.dat and case_gri.dat,
  // and the listing the tests read back is case_gen.out.
  dir.write("root.dat", "case\n");
  dir.write_lines("case_gen.dat", gen);
  dir.write_lines("case_gri.dat", grid);
  Channels ch(dir.path());
  // open_files must run first: read_gen_dims reads the cards through the channels it opens.
  return run_program(ch, [&] {
    input::open_files(ch, rd);
    input::read_gen_dims(ch, rd);
  });
}

// Keeps the base grid's first five lines, a header and four node cards, then puts the given header
// first and appends the element cards.
std::vector<std::string> grid_with_elements(const std::vector<std::string>& elements,
                                            const std::string& header = "    0    0") {
  std::vector<std::string> g = base_grid_lines();
  g.resize(5);
  g[0] = header;
  g.insert(g.end(), elements.begin(), elements.end());
  return g;
}

TEST(DimensionCards, BandSizesOfTheBandSolver) {
  ProblemDir dir;
  auto gen = base_gen_lines();
  gen[d1_line] = "  100    1    2    0    1    0";
  gen[d2_line] = "   10   20    0    3    4    3";
  gen[main_options_line] = "    1    1    0    0    0";
  RunData rd;
  ASSERT_EQ(read_dims(dir, gen, base_grid_lines(), rd), 0) << dir.read("case_gen.out");
  // The warning below gives the rule 2*(mxdifn+1)-1, so 21 corresponds to mxdifn 10.
  EXPECT_EQ(rd.dims.mbandt, 21);
  // In these numbers mbndg is 2*mbndh-1 (65 = 2*33-1) and mbndl is mbndh-1 (32).
  EXPECT_EQ(rd.dims.mbndg, 65);
  EXPECT_EQ(rd.dims.mbndh, 33);
  EXPECT_EQ(rd.dims.mbndl, 32);
  EXPECT_EQ(rd.dims.mbndoff, 32);
  EXPECT_EQ(rd.dims.ldgmat, 98);
  EXPECT_EQ(rd.dims.ncgmat, 300);
  EXPECT_EQ(rd.dims.nz, 0);
  EXPECT_EQ(rd.dims.ncgsvec, 1);
  const auto out = lines_of(dir.read("case_gen.out"));
  const std::vector<std::string> warning = {"  WARNING:", "  mbandt not equal to 2*(mxdifn+1)-1",
                                            "  mbandt is set to:          21"};
  // std::search requires the three warning lines to appear consecutively and in this order.
  EXPECT_NE(std::search(out.begin(), out.end(), warning.begin(), warning.end()), out.end());
}

TEST(DimensionCards, BlockSparseSizesInFreeFormat) {
  ProblemDir dir;
  auto gen = base_gen_lines();
  // A first field of -999 switches to free format. The numbers move to the card inserted after it,
  // which is why the later line indices are shifted by one.
  gen[d1_line] = " -999";
  gen.insert(gen.begin() + 2, "4 1 2 0 1 0");
  gen[d2_line + 1] = "0 30 0 1 4 5";
  gen[b_line + 1] = "0 1";
  gen[main_options_line + 1] = "0 1 0 0 0";
  gen[other_options_line + 1] = "0 1 0 0 0 0 0 0";
  RunData rd;
  ASSERT_EQ(read_dims(dir, gen, base_grid_lines(), rd), 0) << dir.read("case_gen.out");
  EXPECT_EQ(rd.readmode, 1);
  EXPECT_EQ(rd.dims.numnp, 4);
  EXPECT_EQ(rd.dims.nz1, 1);
  EXPECT_EQ(rd.dims.nz2, 30);
  EXPECT_EQ(rd.dims.nz, 30);
  EXPECT_EQ(rd.dims.ldgmat, 1);
  EXPECT_EQ(rd.dims.ncgmat, 30);
  EXPECT_EQ(rd.dims.ncgsvec, 11);
  const auto out = lines_of(dir.read("case_gen.out"));
  const std::vector<std::string> widths = {
      " Global matrix band width (mbndg) or      ", " nothing (isolve=5) .....................:       0",
      " Global matrix half band width (mbndh) or ", " nothing (isolve=5) .....................:       0"};
  EXPECT_NE(std::search(out.begin(), out.end(), widths.begin(), widths.end()), out.end());
}

TEST(DimensionCards, MinusNineNineNineOutsideTheFirstFieldIsNoSwitch) {
  ProblemDir dir;
  auto gen = base_gen_lines();
  // Only in the first field does -999 switch format; here it is simply read as numel.
  gen[d1_line] = "    4 -999    2    0    1    0";
  RunData rd;
  read_dims(dir, gen, base_grid_lines(), rd);
  EXPECT_EQ(rd.readmode, 0);
  EXPECT_EQ(rd.dims.numnp, 4);
  EXPECT_EQ(rd.dims.numel, -999);
}

TEST(DimensionCards, DefaultsAndOrderOfTheUnknowns) {
  ProblemDir dir;
  auto gen = base_gen_lines();
  gen[d2_line] = "    1    3    0    4    0    3";
  gen[main_options_line] = "    1    1    0    1    0";
  gen[b_line] = "    0    0";
  RunData rd;
  // mnval 0 becomes 1; the grid's type-2 element needs 4 points, but that is the grid's check.
  ASSERT_EQ(read_dims(dir, gen, base_grid_lines(), rd), 0) << dir.read("case_gen.out");
  EXPECT_EQ(rd.dims.mnval, 1);
  EXPECT_EQ(rd.dims.nhv, 2);
  EXPECT_EQ(rd.seq.iordpl, 3);
  EXPECT_EQ(rd.seq.iordt, 4);
  EXPECT_EQ(rd.seq.iordpg, 0);
  EXPECT_EQ(rd.dims.nfluxtype, 1);
  EXPECT_EQ(rd.dims.npflux, 1);
  EXPECT_EQ(rd.dims.nfdtype, 1);
  EXPECT_EQ(rd.dims.npfd, 1);
  EXPECT_EQ(rd.dims.nstress, 6);
  EXPECT_EQ(rd.dims.nelstr, 1);
  EXPECT_EQ(rd.dims.nshp, 21);
  EXPECT_EQ(rd.dims.nshpip, 1);
  const auto out = lines_of(dir.read("case_gen.out"));
  // The echo shows the counts of 0 as read, although afterwards they are stored as 1.
  const std::vector<std::string> counts = {" Number of mech. b.c. types (nfdtype)....:       0",
                                           " Number of parameters mech. b.c. (npfd)..:       0",
                                           " Number of flux b.c. types (nfluxtype)...:       0",
                                           " Number of parameters flux b.c. (npflux).:       0"};
  EXPECT_NE(std::search(out.begin(), out.end(), counts.begin(), counts.end()), out.end());
}

TEST(DimensionCards, BcfTableSizes) {
  ProblemDir dir;
  // Sits beside the case name: the first line gives 7 rows and the second line gives 6 columns.
  dir.write("case_bcf.dat", "7\n-3 1 2 3\n");
  RunData rd;
  ASSERT_EQ(read_dims(dir, base_gen_lines(), base_grid_lines(), rd), 0);
  EXPECT_EQ(rd.dims.nrowbcf, 7);
  EXPECT_EQ(rd.dims.ncolbcf, 6);
}

// Each case gives the grid text, any part files to write, the read mode and numel, and the
// expected widest element and joint flag.
struct PrescanCase {
  const char* name;
  std::vector<std::string> grid;
  std::vector<std::pair<std::string, std::string>> part_files;
  int readmode;
  int numel;
  int mnnel;
  bool joint;
};

TEST(GridPrescan, FollowsTheLayoutOfTheGridFile) {
  const std::vector<std::string> grid = base_grid_lines();
  // The four node cards of the base grid, reused in the free-format cases.
  const std::vector<std::string> nodes(grid.begin() + 1, grid.begin() + 5);
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // In the free case the six nodes of the type-12 element run over two lines. The part-file case
  // also shows extra text after a file name is tolerated. An unknown type 99 contributes no nodes,
  // so mnnel is 0.
  const std::vector<PrescanCase> cases = {
      {"old layout, fixed", grid_with_elements({"    1    1    1    1    2    3", "    2    1   12    1    2    3    4    1    2"}),
       {}, 0, 2, 6, false},
      {"old layout with a joint element", grid_with_elements({"    1    1   16    1    2    3    4"}), {}, 0, 1, 4, true},
      {"old layout, free, a card over two lines", join({"0 0"}, join(nodes, {"1 1 12 1 2 3", "  4 5 6", "2 1 1 1 2 3"})),
       {}, 1, 2, 6, false},
      {"elements first, fixed, with the group's format line",
       join({"    0    2", "(I5,I5,I5,10I5)", "elements"}, {"    1    1   12    1    2    3    4    5    6"}),
       {}, 0, 1, 6, false},
      {"elements first, free", join({"0 2"}, {"1 1 1 1 2 3", "2 1 3", "1 2 3 4"}), {}, 1, 2, 4, false},
      {"part files", {"    0    1", "nodes.dat", "elems.dat  extra", "ic.dat", "st.dat"},
       {{"elems.dat", "    1    1   12    1    2    3    4    5    6\n"}}, 0, 1, 6, false},
      {"unknown element type counts no nodes", grid_with_elements({"    1    1   99    1    2    3    4"}), {}, 0, 1, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    dir.write_lines("grid.dat", c.grid);
    for (const auto& [name, text] : c.part_files) dir.write(name, text);
    Channels ch(dir.path());
    RunData rd;
    // Only the fields the pre-scan reads are set. open_files is not called; the grid channel is
    // opened directly.
    rd.readmode = c.readmode;
    rd.dims.ndim = 2;
    rd.dims.numnp = 4;
    rd.dims.numel = c.numel;
    ASSERT_TRUE(ch.open_input(rd.units.grid_unit, "grid.dat"));
    input::GridPrescan scan;
    // The scan returns the largest node count of any element and whether a joint element (type 16)
    // occurs.
    EXPECT_EQ(run_program(ch, [&] { scan = input::grid_prescan(ch, rd); }), 0);
    EXPECT_EQ(scan.mnnel, c.mnnel);
    EXPECT_EQ(scan.has_joint, c.joint);
  }
}

TEST(GridPrescan, JointElementRaisesTheHistoryVariables) {
  ProblemDir dir;
  auto grid = grid_with_elements({"    1    1   16    1    2    3    4"});
  auto gen = base_gen_lines();
  RunData rd;
  ASSERT_EQ(read_dims(dir, gen, grid, rd), 0) << dir.read("case_gen.out");
  // The joint element raises nhv to 20 when the base cards leave it lower.
  EXPECT_EQ(rd.dims.nhv, 20);
  EXPECT_EQ(rd.dims.mnnel, 4);

  ProblemDir dir2;
  // With 30 in the sixth field, nhv stays 30 instead of being set to 20.
  gen[d1_line] = "    4    1    2    0    1   30";
  RunData rd2;
  ASSERT_EQ(read_dims(dir2, gen, grid, rd2), 0);
  EXPECT_EQ(rd2.dims.nhv, 30);
}

TEST(GridPrescan, MissingPartFileIsAnIoError) {
  ProblemDir dir;
  // The header names part files that are never written, so the scan ends with exit_io_error.
  dir.write_lines("grid.dat", {"    0    3", "nodes.dat", "elems.dat", "ic.dat", "st.dat"});
  Channels ch(dir.path());
  RunData rd;
  rd.dims.ndim = 2;
  rd.dims.numel = 1;
  ASSERT_TRUE(ch.open_input(rd.units.grid_unit, "grid.dat"));
  EXPECT_EQ(run_program(ch, [&] { input::grid_prescan(ch, rd); }), exit_io_error);
}

}  // namespace
}  // namespace porvane::testing
