// The atmospheric table and the boundary time-function table.
#include <gtest/gtest.h>

#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

// Writes the table text to bcf.dat and sets the read mode and the table size; bcf_file is only the
// name the messages quote.
struct BcfRun {
  ProblemDir dir;
  Channels ch;
  RunData rd;
  std::vector<double> tbcf;
  BcfRun(const std::string& text, int nrow, int ncol, int readmode) : ch(dir.path()) {
    dir.write("bcf.dat", text);
    rd.readmode = readmode;
    rd.dims.nrowbcf = nrow;
    rd.dims.ncolbcf = ncol;
    rd.files.bcf_file = "case_bcf.dat";
    EXPECT_TRUE(ch.open_input(rd.units.bcf_unit, "bcf.dat"));
    ch.open_output(rd.units.genout_unit, "out.txt", OpenStatus::unknown, "echo listing");
    // Each table row takes ncol + 1 slots; the time goes into the last one, as the expected
    // vectors show.
    tbcf.assign((ncol + 1) * nrow, 0.0);
  }
  int read() {
    return run_program(ch, [&] {
      // The view has ncolbcf + 1 slots per row and |nrowbcf| rows, since the pairs form leaves the
      // row count negative.
      input::read_bcf_table(ch, rd, view<2>(tbcf, rd.dims.ncolbcf + 1, std::abs(rd.dims.nrowbcf)));
    });
  }
};

// Record 1 holds the row count, record 2 the count of listed columns and their numbers (columns 1
// and 2); each row is read as its time followed by one value per listed column.
TEST(BcfTable, RowsForm) {
  BcfRun r("3\n2 1 2\n0 10 20\n1 11 21\n2 12 22\n", 3, 4, 1);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rd.dims.nrowbcf, 3);
  EXPECT_EQ(r.tbcf, (std::vector<double>{10, 20, 0, 0, 0, 11, 21, 0, 0, 1, 12, 22, 0, 0, 2}));
  EXPECT_EQ(r.dir.read("out.txt"),
            "         1         2\n"
            " 0.000E+00 0.100E+02 0.200E+02\n"
            " 0.100E+01 0.110E+02 0.210E+02\n"
            " 0.200E+01 0.120E+02 0.220E+02\n");
}

// In fixed format, a negative column count in the second record selects the pairs form; the four
// values of each record fill columns 1 to 4, and nrowbcf comes back as -2.
TEST(BcfTable, PairsFormInFixedFormatMakesTheRowCountNegative) {
  BcfRun r("         2\n        -2         1         2\n"
           "       0.0      10.0       5.0      20.0\n"
           "       1.0      11.0       6.0      21.0\n",
           2, 4, 0);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rd.dims.nrowbcf, -2);
  EXPECT_EQ(r.tbcf, (std::vector<double>{0, 10, 5, 20, 0, 1, 11, 6, 21, 0}));
}

// With only column 2 listed, the 7 goes into slot 2, the time into slot 3 and slot 1 keeps its -5.
TEST(BcfTable, OneListedColumn) {
  BcfRun r("2\n1 2\n0 7\n1 8\n", 2, 2, 1);
  r.tbcf[0] = -5;  // element 1 of row 1 is left as it was
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.tbcf, (std::vector<double>{-5, 7, 0, 0, 8, 1}));
}

// A column past the table, a pairs form whose columns run past it, and column 0 each stop the run
// with a message naming the second record.
TEST(BcfTable, ColumnOutsideTheTableIsRefused) {
  const std::pair<const char*, int> cases[] = {{"2\n2 1 5\n0 1 2\n0 1 2\n", 4},
                                               {"2\n-2 1 3\n0 1 2 3\n0 1 2 3\n", 4},
                                               {"2\n1 0\n0 1\n0 1\n", 2}};
  for (const auto& [text, ncol] : cases) {
    SCOPED_TRACE(text);
    BcfRun r(text, 2, ncol, 1);
    EXPECT_EQ(r.read(), exit_stopped);
    EXPECT_NE(r.dir.read("out.txt").find("in the second record of case_bcf.dat lies outside"),
              std::string::npos);
  }
}

// Two rows of 14 values, each spread over two lines of 7, are stored in a 2 by 14 column-major
// view.
TEST(AtmTable, RowsOverSeveralLinesStoredByColumns) {
  ProblemDir dir;
  std::string text;
  // Value 100i + j marks row i and column j; a newline follows every seventh value.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 14; ++j) text += std::to_string(100 * i + j) + (j % 7 == 0 ? "\n" : " ");
  dir.write("atm.dat", text);
  Channels ch(dir.path());
  RunData rd;
  rd.seq.nrowatm = 2;
  rd.seq.ncolatm = 14;
  ASSERT_TRUE(ch.open_input(rd.units.atm_unit, "atm.dat"));
  std::vector<double> atm(28, 0.0);
  ASSERT_EQ(run_program(ch, [&] { input::read_atm_table(ch, rd, view<2>(atm, 2, 14)); }), 0);
  auto a = view<2>(atm, 2, 14);
  EXPECT_EQ(a(1, 1), 101);
  EXPECT_EQ(a(1, 14), 114);
  EXPECT_EQ(a(2, 8), 208);
  EXPECT_EQ(atm[1], 201);  // column-major: (2, 1) is the second element
}

}  // namespace
}  // namespace porvane::testing
