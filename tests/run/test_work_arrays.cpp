// Sizing, allocation and zeroing of the work arrays, from general data read from files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "../input/problem_fixture.hpp"
#include "base/work_arrays.hpp"
#include "base_problem.hpp"
#include "input/general_data_input.hpp"
#include "run/run_control.hpp"

namespace porvane::testing {
namespace {

// The grid of the base problem with its element as a four-node quadrilateral: only the
// pre-scan of the general data reads it here (mnnel = 4).
std::vector<std::string> quad_grid_lines() {
  std::vector<std::string> g = base_grid_lines();
  g[5] = "    1    1    2    1    2    3    4";
  return g;
}

// Reads the general data of a problem (up to the general information block) and returns
// the extents of its work arrays.
ArrayExtents extents_of(ProblemDir& dir, const std::vector<std::string>& gen, RunData& rd,
                        const std::string& bcf = {}) {
  dir.write("root.dat", "case\n");
  dir.write_lines("case_gen.dat", gen);
  dir.write_lines("case_gri.dat", quad_grid_lines());
  if (!bcf.empty()) dir.write("case_bcf.dat", bcf);
  Channels ch(dir.path());
  ArrayExtents e{};
  int status = run_program(ch, [&] {
    input::open_files(ch, rd);
    input::read_gen_dims(ch, rd);
    input::storage_sequence(ch, rd);
    input::check_iopthom(ch, rd);
    input::read_general_info(ch, rd);
    e = array_extents(rd);
  });
  EXPECT_EQ(status, 0) << dir.read("case_gen.out");
  return e;
}

struct ExtentCase {
  const char* name;
  std::vector<std::pair<int, std::string>> cards;  // line of base_gen_lines -> new card
  std::string bcf;
  std::vector<std::pair<int, std::int64_t>> extents;  // array number -> extent
};

TEST(ArrayExtents, TableOfGeneralDataCases) {
  // The base problem: 4 nodes, 1 element of 4 nodes, 2-D, ndf 1 (liquid pressure), mnval 4,
  // band solver with mxdifn 1, one material, one flux type, no mechanical type.
  const std::vector<ExtentCase> cases = {
      {"band solver: no block-sparse pattern, one solver vector",
       {},
       "",
       {{1, 4}, {7, 200}, {15, 5}, {16, 0}, {21, 8}, {30, 2000}, {31, 40}, {32, 2}, {33, 1},
        {46, 8}, {47, 4}, {48, 8}, {49, 1}, {50, 1}, {51, 1}, {71, 1}, {82, 12}, {85, 4},
        {86, 4 * (3 + 1 + 1)}, {88, 4}, {95, 1}}},
      {"block-sparse solver with ndf 4 and four history variables",
       {{d1_line, "    4    1    2    0    1    4"},
        {d2_line, "    2    3    0    4    4    5"},
        {main_options_line, "    1    1    0    1    0"},
        {liquid_tolerance_line, "    1.0E-6    1.0E-3    1.0E-2       1.0\n"
                                "    1.0E-4    1.0E-3    1.0E-8       0.5\n"
                                "    1.0E-2    1.0E-3    1.0E-8       0.5"},
        {closing_line, "    1.0E-6    1.0E-6    1.0E-6    0\n   -1"}},
       "",
       {{16, 6}, {86, 4 * 4 * 6}, {88, 14 * 16}, {14, 16}, {45, 4}, {87, 16 * 16}, {71, 6}}},
      {"displacements, hysteresis, updated coordinates, many history variables",
       {{d1_line, "    4    1    2    0    1    8"},
        {d2_line, "    1    3    0    3    4    3"},
        {b_line, "    2    1"},
        {main_options_line, "    1    1    0    0    0"},
        {other_options_line, "    0    1    0    0    0    1    2    0"},
        {liquid_tolerance_line, "    1.0E-6    1.0E-3    1.0E-2       1.0\n"
                                "    1.0E-4    1.0E-3    1.0E-8       0.5"}},
       "",
       {{21, 2 * 4 * 3}, {46, 2 * 6 * 4 * 1}, {47, 6 * 4}, {48, 8 * 4}, {49, 4 * 4 * 1},
        {50, 4 * 1}, {51, 1}, {71, 80 * 6}, {33, 18 * 2}, {27, 3 * 4}}},
      {"boundary time-function table of 3 rows and 2 columns",
       {},
       "3\n2 1 2\n0 10 20\n1 11 21\n2 12 22\n",
       {{32, 5 * 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    std::vector<std::string> gen = base_gen_lines();
    for (const auto& [line, text] : c.cards) gen[line] = text;
    RunData rd;
    const ArrayExtents e = extents_of(dir, gen, rd, c.bcf);
    for (const auto& [no, want] : c.extents) EXPECT_EQ(e[no - 1], want) << "array " << no;
    EXPECT_EQ(e[19], 1);  // exdesc
  }
}

TEST(ArrayExtents, AnExtentBeyond64BitsNamesItsArray) {
  RunData rd;
  rd.dims.numnp = std::numeric_limits<int>::max();
  rd.dims.numel = 1;
  rd.dims.ndim = 3;
  rd.dims.mnnel = 1;
  rd.dims.numnu = std::numeric_limits<long long>::max() / 2;
  try {
    array_extents(rd);
    FAIL() << "no overflow found";
  } catch (const WorkArrayError& e) {
    EXPECT_TRUE(e.overflow);
    EXPECT_EQ(e.number, 82);
    EXPECT_EQ(e.name, "unk");
  }
}

TEST(ArrayExtents, LargeProductsAreExactIn64Bits) {
  RunData rd;
  rd.dims.nummat = 20000000;  // 10 * 200 * 2e7 = 4e10 does not fit in 32 bits
  EXPECT_EQ(array_extents(rd)[29], 40000000000LL);
}

TEST(WorkArrays, AllocationFailureStopsWithTheArraysName) {
  ProblemDir dir;
  Channels ch(dir.path());
  ch.open_output(111, "out.txt", OpenStatus::unknown, "echo listing");
  RunData rd;
  // 2^61 unknowns: every extent fits in 64 bits, but no vector of that many integers can be
  // allocated; the first array sized by the unknowns is array 14.
  rd.dims.numnu = 1LL << 61;
  WorkArrays wa;
  EXPECT_EQ(run_program(ch, [&] { run::allocate_work_arrays(ch, rd, wa); }), exit_no_memory);
  EXPECT_EQ(dir.read("out.txt"),
            "  Not enough memory for work array wk14 (array 14) of 2305843009213693952 elements, "
            "stop\n");
}

// The run zeroes nothing after the allocation: every array, small or large (a large one is
// backed by huge pages where the system offers them), is zero as allocated, array 20 too.
TEST(WorkArrays, EveryArrayIsZeroAsAllocated) {
  for (std::int64_t extent : {std::int64_t{5}, std::int64_t{3} << 20}) {
    ArrayExtents e{};
    e.fill(3);
    e[85] = extent;  // gmat: 24 MiB in the second round
    e[19] = extent;  // exdesc
    WorkArrays wa;
    wa.allocate(e);
    ASSERT_EQ(wa.size_of(86), extent);
    EXPECT_EQ(std::count(wa.gmat.begin(), wa.gmat.end(), 0.0), extent);
    EXPECT_EQ(std::count(wa.exdesc.begin(), wa.exdesc.end(), 0), static_cast<long>(wa.exdesc.size()));
    EXPECT_EQ(std::count(wa.lnods.begin(), wa.lnods.end(), 0), 3);
  }
}

TEST(WorkArrays, ZeroingLeavesTheExchangeDescriptorAlone) {
  ArrayExtents e{};
  e.fill(3);
  e[15] = 0;  // jasp of the band solver
  WorkArrays wa;
  wa.allocate(e);
  const auto& info = work_array_info();
  for (int no = 1; no <= n_work_arrays; ++no)
    EXPECT_EQ(wa.size_of(no), no == 16 || !info[no - 1].allocated ? 0 : 3) << "array " << no;
  wa.lnods[2] = 7;
  wa.exdesc[0] = 5;
  wa.hetflag[1] = 2.0;
  wa.zero_arrays();
  EXPECT_EQ(wa.lnods[2], 0);
  EXPECT_EQ(wa.hetflag[1], 0.0);
  EXPECT_EQ(wa.exdesc[0], 5);
  EXPECT_TRUE(wa.jasp.empty());
}

// Every array that is read gets the extent of its own number; the places that nothing reads
// keep their number and extent but take no memory, whatever their extent.
TEST(WorkArrays, OnlyTheArraysThatAreReadAreAllocated) {
  const auto& info = work_array_info();
  ArrayExtents e{};
  for (int k = 0; k < n_work_arrays; ++k) e[k] = k + 2;  // a different extent for every array
  int unread = 0;
  while (unread < n_work_arrays && info[unread].allocated) ++unread;
  ASSERT_LT(unread, n_work_arrays);
  e[unread] = std::int64_t{1} << 61;  // an extent that no memory could hold
  WorkArrays wa;
  ASSERT_NO_THROW(wa.allocate(e));
  for (int no = 1; no <= n_work_arrays; ++no)
    EXPECT_EQ(wa.size_of(no), info[no - 1].allocated ? e[no - 1] : 0)
        << "array " << no << " " << info[no - 1].name;
  EXPECT_EQ(wa.extents(), e);
}

TEST(WorkArrays, NamesFollowTheAllocationOrder) {
  const auto& info = work_array_info();
  EXPECT_STREQ(info[0].name, "lnods");
  EXPECT_STREQ(info[29].name, "parcl");
  EXPECT_STREQ(info[81].name, "unk");
  EXPECT_STREQ(info[98].name, "hetflag");
  for (int k = 0; k < n_work_arrays; ++k) {
    EXPECT_EQ(info[k].number, k + 1);
    EXPECT_EQ(info[k].is_integer, k < 20);
  }
}

}  // namespace
}  // namespace porvane::testing
