// Boundary-condition blocks.
#include <gtest/gtest.h>

#include <map>

#include "../run/base_problem.hpp"
#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

struct BcRun {
  ProblemDir dir;
  Channels ch;
  RunData rd;
  std::vector<double> pflux, pfd;
  // The folder is made before the channels because dir is declared before ch. The folder must
  // exist when the general-data file and out.txt are opened in it. The tables get 18 rows per
  // mechanical type and 40 per flux type, matching npfd and npflux.
  BcRun(const std::vector<std::string>& lines, int nfdtype, int nfluxtype) : ch(dir.path()) {
    dir.write_lines("gen.dat", lines);
    rd.dims.ndim = 2;
    rd.dims.nfdtype = nfdtype;
    rd.dims.nfluxtype = nfluxtype;
    rd.dims.npfd = 18;
    rd.dims.npflux = 40;
    // Only the atmospheric case in the Stops test sets this to something other than 0.
    rd.units.atm_unit = 0;
    open_reader_channels(ch, rd, dir, "gen.dat");
    pflux.assign(40 * nfluxtype, 0.0);
    pfd.assign(18 * nfdtype, 0.0);
  }
  // Tests index this view from 1: flux()(1, 1) holds P(1) of the first type and flux()(21, 1)
  // holds P(21).
  FView<double, 2> flux() { return view<2>(pflux, 40, rd.dims.nfluxtype); }
  int read() {
    // A stop of the reader comes back here as exit_stopped, so the test process keeps running and
    // can read the echo afterwards.
    return run_program(ch, [&] {
      input::read_bc_params(ch, rd, flux(), view<2>(pfd, 18, rd.dims.nfdtype));
    });
  }
};

// A flux type card and its twenty parameter cards: values[j] is P(j+1), P(j+21) stays 0 unless
// given in increments.
std::vector<std::string> flux_type(int t, std::map<int, std::string> values) {
  // The type number is padded to five columns only for one-digit types, which are the only ones
  // the tests use.
  std::vector<std::string> l = {"    " + std::to_string(t)};
  // Card j carries P(j) and P(j+20), with any key not in values left as an empty field. count
  // comes before operator[], so reading does not add entries to the map.
  for (int j = 1; j <= 20; ++j)
    l.push_back(param_card("label", values.count(j) ? values[j] : "", "increment",
                           values.count(j + 20) ? values[j + 20] : ""));
  return l;
}

TEST(BcParams, TitleOfTheFluxBlockFollowsTheCountedTypes) {
  // Both types have P(20) = 1, and the block title appears at two different places in the echo.
  BcRun twice(join({flux_type(1, {{20, "1"}}), flux_type(2, {{20, "1"}}), {"   -1"}}), 1, 2);
  twice.rd.opts.ioptpl = 1;
  ASSERT_EQ(twice.read(), 0);
  const std::string out = twice.dir.read("out.txt");
  EXPECT_NE(out.find(" PARAMETERS FOR BALANCE BOUNDARY COND.:"),
            out.rfind(" PARAMETERS FOR BALANCE BOUNDARY COND.:"));

  // When the first type has P(20) = -2 instead, find and rfind agree, so the title appears at most
  // once.
  BcRun once(join({flux_type(1, {{20, "-2"}}), flux_type(2, {{20, "1"}}), {"   -1"}}), 1, 2);
  once.rd.opts.ioptpl = 1;
  ASSERT_EQ(once.read(), 0);
  const std::string out1 = once.dir.read("out.txt");
  EXPECT_EQ(out1.find(" PARAMETERS FOR BALANCE BOUNDARY COND.:"),
            out1.rfind(" PARAMETERS FOR BALANCE BOUNDARY COND.:"));
}

TEST(BcParams, EchoOfAFluxParameterCard) {
  // Only the first card is filled: label 0.25 gives P(1) and increment -1.5 gives P(21).
  BcRun r(join({flux_type(1, {{1, "0.25"}, {21, "-1.5"}}), {"   -1"}}), 1, 1);
  r.rd.opts.ioptpl = 1;
  ASSERT_EQ(r.read(), 0);
  const auto out = lines_of(r.dir.read("out.txt"));
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out[2], " Type:    1");
  // The flux labels keep the last 18 of their 20 columns.
  EXPECT_EQ(out[3], "  bel                 0.250000E+00  crement            -0.150000E+01");
  EXPECT_EQ(r.flux()(1, 1), 0.25);
  EXPECT_EQ(r.flux()(21, 1), -1.5);
}

TEST(BcParams, AtmosphericTypePassesItsRateToTheRadiationType) {
  // Type 2 has P(20) = 5 and P(22) = 0.3, and type 4 has P(20) = 6. With temperature solved, the
  // reader copies the 0.3 into P(17) of type 4.
  BcRun r(join({flux_type(2, {{20, "5"}, {22, "0.3"}}), flux_type(4, {{20, "6"}}), {"   -1"}}), 1, 4);
  r.rd.opts.iopttemp = 1;
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.flux()(17, 4), 0.3);
}

TEST(BcParams, MechanicalBlock) {
  std::vector<std::string> lines = {"    1"};
  // Nine cards give P(1..9) = 1..9 from their first field. Their second fields are empty, so
  // P(10), held in pfd[9], stays 0.
  for (int j = 1; j <= 9; ++j) lines.push_back(param_card("F", std::to_string(j), "G", ""));
  lines.push_back("   -1");
  BcRun r(lines, 1, 1);
  r.rd.opts.ioptdispl = 1;
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.pfd[8], 9.0);
  EXPECT_EQ(r.pfd[9], 0.0);
  const auto out = lines_of(r.dir.read("out.txt"));
  EXPECT_EQ(out[1], " PARAMETERS FOR MECH. BOUNDARY COND.:");
  EXPECT_EQ(out[3], "F                     0.100000E+01G                     0.000000E+00");
}

TEST(BcParams, Stops) {
  struct Stop {
    const char* name;
    std::vector<std::string> lines;
    Options opts;
    int atm_unit;
    std::string message;
  };
  // Three option sets: mechanics only, flow, and flow with chemistry, for the checks that apply to
  // each.
  Options mech;
  mech.ioptdispl = 1;
  Options flow;
  flow.ioptpl = 1;
  Options chem = flow;
  chem.ioptxws = 3;
  // With nfdtype 1, the second type card sits where the closing -1 is expected.
  std::vector<std::string> two_mech = {"    1"};
  for (int k = 0; k < 2; ++k) {
    for (int j = 1; j <= 9; ++j) two_mech.push_back(param_card("F", "1", "G", ""));
    if (k == 0) two_mech.push_back("    1");
  }
  two_mech.push_back("   -1");
  const Stop cases[] = {
      {"mechanical type above nfdtype", {"    3"}, mech, 0,
       "  boundary condition with \n  index higher than nfdtype, stop\n  nfdtype must be increased\n"},
      {"mechanical type 0", {"    0"}, mech, 0, "  index lower than 1 in a mech. b.c. type card, stop\n"},
      {"mechanical block without its end", two_mech, mech, 0,
       "\n Error, mech. b.c. block does not end with -1\n\n"},
      {"atmospheric table without flow", {"   -1"}, mech, 103,
       "  Atmosferic b.c. needs solving for Pl,Pg and T\n  stop\n"},
      {"chemical type missing", join({flux_type(1, {{13, "1000"}}), {"   -1"}}), chem, 0,
       "  Boundary condtion is not complete for Lumerix/TAVREL:\n"
       "  Lumerix/TAVREL needs a Chemical Type (\"Solute\" field) to be an integer larger than zero\n"},
      {"gas density missing", join({flux_type(1, {{2, "0.1"}, {7, "1"}, {13, "1000"}}), {"   -1"}}), chem, 0,
       "  Lumerix/TAVREL needs \"Gas density\" to be larger than zero\n"},
      {"liquid density missing", join({flux_type(1, {{7, "1"}}), {"   -1"}}), chem, 0,
       "  Lumerix/TAVREL needs \"Liquid density\" to be larger than zero\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BcRun r(c.lines, 1, 1);
    // The whole Options set is replaced, so a case's flags never carry over from the fixture or an
    // earlier case.
    r.rd.opts = c.opts;
    r.rd.units.atm_unit = c.atm_unit;
    EXPECT_EQ(r.read(), exit_stopped);
    const std::string out = r.dir.read("out.txt");
    // The full echo is printed when the message is not found.
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
  // A type of kind -2 passes without the chemistry checks.
  BcRun r(join({flux_type(1, {{20, "-2"}}), {"   -1"}}), 1, 1);
  r.rd.opts = chem;
  EXPECT_EQ(r.read(), 0);
}

}  // namespace
}  // namespace porvane::testing
