// The general information block: which cards are read, the derived output sizes.
#include <gtest/gtest.h>

#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

struct InfoRun {
  ProblemDir dir;
  Channels ch;
  RunData rd;
  explicit InfoRun(const std::vector<std::string>& lines) : ch(dir.path()) {
    dir.write_lines("gen.dat", lines);
    open_reader_channels(ch, rd, dir, "gen.dat");
  }
  int read() { return run_program(ch, [&] { input::read_general_info(ch, rd); }); }
};

TEST(GeneralInfo, LiquidAndTemperatureOnlyWithSaveSwitches) {
  InfoRun r({"       0.5       1.0", "title of the next card", "    1    2    3    5   10    1    2    1    2",
             "       1.0       2.0       3.0       4.0", "       5.0       6.0       7.0       8.0", "   -1"});
  r.rd.opts.ioptpl = 1;
  r.rd.opts.iopttemp = 1;
  r.rd.dims.isolve = 3;
  r.rd.dims.nstress = 6;
  r.rd.dims.ndim = 3;
  r.rd.dims.mnval = 8;
  r.rd.dims.numnp = 100;
  r.rd.dims.numel = 50;
  ASSERT_EQ(r.read(), 0) << r.dir.read("out.txt");
  const GeneralInfo& g = r.rd.info;
  EXPECT_EQ(r.rd.ts.epsilon, 0.5);
  EXPECT_EQ(r.rd.ts.inter, 2);
  EXPECT_EQ(r.rd.ts.itime, 1);
  EXPECT_EQ(g.itermax, 3);
  EXPECT_EQ(g.isaveopt, 2);
  EXPECT_EQ(g.iwrall, 1);
  EXPECT_EQ(g.iwrsep, 0);  // every variable in one file when all are written
  EXPECT_EQ(g.delmxpl, 1.0);
  EXPECT_EQ(g.dplmx, 4.0);
  EXPECT_EQ(g.delmxt, 5.0);
  EXPECT_EQ(g.dtmx, 8.0);
  EXPECT_EQ(g.delmxpg, 0.0);
  EXPECT_EQ(g.delmxu, 0.0);
  EXPECT_EQ(g.nthreads, 0);
  EXPECT_EQ(g.nwrwk, 48);
  EXPECT_EQ(g.nwrmx, (std::array<int, 2>{100, 100}));
  EXPECT_EQ(g.nwrel, 1);
}

TEST(GeneralInfo, ConcentrationLabelsAndSolverCard) {
  InfoRun r({"", "", "    0    1   10    4", "    1.0E-3", "    1.0E-6    1.0E-6    1.0E-6    0", "   -1"});
  r.rd.opts.ioptxws = 2;
  r.rd.dims.isolve = 5;
  r.rd.dims.numnp = 7;
  r.rd.dims.numel = 3;
  ASSERT_EQ(r.read(), 0) << r.dir.read("out.txt");
  EXPECT_EQ(r.rd.info.delmxi, 1e-3);
  EXPECT_EQ(r.rd.info.nthreads, 1);
  EXPECT_EQ(r.rd.info.nwrwk, 35);
  EXPECT_EQ(r.rd.info.nwrel, 3);
  const std::string out = r.dir.read("out.txt");
  EXPECT_NE(out.find(" Maximum abs. error conc.(delmxi) ..: 0.100E-02\n"), std::string::npos);
  EXPECT_NE(out.find(" Maximum error nodal solute \n"), std::string::npos);
  EXPECT_NE(out.find(" Number of threads for parallelization:    1\n\n\n"), std::string::npos);
}

TEST(GeneralInfo, InclusionLabels) {
  InfoRun r({"", "", "    0    1   10    4", "    1.0E-3", "   -1"});
  r.rd.opts.ioptxws = 1;
  r.rd.dims.isolve = 3;
  ASSERT_EQ(r.read(), 0);
  EXPECT_NE(r.dir.read("out.txt").find(" Maximum error nodal inclusions\n"), std::string::npos);
}

// A value wider than its echo field is shown, set off by a blank: the writing frequency of a
// time unit of 25000 s, and a constant gas pressure of 123456 MPa.
TEST(GeneralInfo, EchoWidensFieldsTooNarrowForTheirValues) {
  InfoRun r({"1.0 1.0 123456.0 0 0", "", "0 -25000 10 4 0 0 0 0 0", "1.0E-3 0 0 0", "-1"});
  r.rd.readmode = 1;  // free format: a field of its own for every value
  r.rd.opts.ioptxws = 1;
  r.rd.dims.isolve = 3;
  ASSERT_EQ(r.read(), 0) << r.dir.read("out.txt");
  const std::string out = r.dir.read("out.txt");
  EXPECT_NE(out.find(" Write results freq. (inter) ............: -25000\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" Constant gas pressure (MPa) (pgcons) ...: 123456.00000\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace porvane::testing
