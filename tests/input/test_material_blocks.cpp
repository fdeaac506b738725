// Material blocks: variants, law copies, porosity and relative-permeability completion,
// column-50 switches, the defaults of the fluid laws.
#include <gtest/gtest.h>

#include <utility>

#include "../run/base_problem.hpp"
#include "input/general_data_input.hpp"
#include "problem_fixture.hpp"

namespace porvane::testing {
namespace {

// Test harness for one material read: a scratch directory, the reader channels, the run data and
// two flat arrays that hold 200 law columns per material, reached through the 1-based views ity()
// and par().
struct MaterialRun {
  ProblemDir dir;
  Channels ch;
  RunData rd;
  std::vector<int> itycl;
  std::vector<double> parcl;
  explicit MaterialRun(int nummat, const std::vector<std::string>& lines) : ch(dir.path()) {
    // gen.dat is written before open_reader_channels is called on it; nummat is set first as well,
    // because the arrays below and both views are sized from it.
    dir.write_lines("gen.dat", lines);
    rd.dims.nummat = nummat;
    open_reader_channels(ch, rd, dir, "gen.dat");
    // Zero-filled, so any law column that no card sets reads back as 0 unless read_materials gives
    // it a default.
    itycl.assign(200 * nummat, 0);
    parcl.assign(10 * 200 * nummat, 0.0);
  }
  FView<int, 2> ity() { return view<2>(itycl, 200, rd.dims.nummat); }
  FView<double, 3> par() { return view<3>(parcl, 10, 200, rd.dims.nummat); }
  // Runs read_materials with its stop handling and returns the exit code: 0 on success,
  // exit_stopped when a card is refused.
  int read(int first_reading) {
    return run_program(ch, [&] { input::read_materials(ch, rd, ity(), par(), first_reading); });
  }
};

// A law card and its five parameter cards; values[k] is parameter k+1 (0 is written blank).
std::vector<std::string> law(int icl, int variant, std::array<double, 10> values = {}) {
  char head[64];
  // The law number takes 5 columns, the name 20 and the variant 5; for example icl 6 with variant
  // 0 gives "    6law" followed by 17 blanks and "    0".
  std::snprintf(head, sizeof head, "%5d%-20s%5d", icl, "law", variant);
  std::vector<std::string> l = {head};
  for (int k = 0; k < 5; ++k) {
    // Card k carries parameters k+1 and k+6, and a zero becomes an empty field, so the card leaves
    // that parameter blank.
    auto v = [](double x) { return x == 0 ? std::string() : std::to_string(x); };
    l.push_back(param_card("p", v(values[k]), "q", v(values[k + 5])));
  }
  return l;
}

// A material card, its law cards, then the "-1" that closes the block; the callers add one more
// "-1" to end the interval.
std::vector<std::string> block(int imat, std::vector<std::vector<std::string>> laws) {
  std::vector<std::string> l = {"    " + std::to_string(imat)};
  for (auto& x : laws) l.insert(l.end(), x.begin(), x.end());
  l.push_back("   -1");
  return l;
}

TEST(Materials, FirstReadingVariantsAndEcho) {
  MaterialRun r(1, join({block(1, {law(6, 0, {0.1, 0.072, 0.3, 0, 1})}), {"   -1"}}));
  ASSERT_EQ(r.read(0), 0);
  auto ity = r.ity();
  EXPECT_EQ(ity(6, 1), 1);
  EXPECT_EQ(ity(21, 1), 0);
  EXPECT_EQ(ity(90, 1), 0);
  EXPECT_EQ(ity(25, 1), 3);
  EXPECT_EQ(ity(26, 1), 3);
  EXPECT_EQ(ity(200, 1), 1);
  const auto out = lines_of(r.dir.read("out.txt"));
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[3], " PARAMETERS FOR MATERIAL NUMBER IMAT=    1");
  EXPECT_EQ(out[5], " ICL=    6law                  ITYCL=    1");
  EXPECT_EQ(out[6], "p                    0.100E+00q                    0.000E+00");
}

// With ioptpg 1, column 14 becomes a copy of law 6, and column 19 takes 0.1 and 0.3 from
// parameters 1 and 3, with parameters 4 and 5 derived as 1 - 0.99 and 1 - 0.01.
TEST(Materials, RelativePermeabilitiesFromTheRetentionCurve) {
  MaterialRun r(1, join({block(1, {law(6, 1, {0.1, 0.072, 0.3, 0.01, 0.99})}), {"   -1"}}));
  r.rd.opts.ioptpg = 1;
  ASSERT_EQ(r.read(0), 0);
  auto p = r.par();
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(p(i, 14, 1), p(i, 6, 1)) << i;
  EXPECT_EQ(p(3, 19, 1), 0.3);
  EXPECT_DOUBLE_EQ(p(4, 19, 1), 1 - 0.99);
  EXPECT_DOUBLE_EQ(p(5, 19, 1), 1 - 0.01);
  EXPECT_EQ(p(1, 19, 1), 0.1);
}

// Both cases end with the larger minimum porosity, 0.1. The warning is written only when the law 1
// value, 0.05, is the one raised; raising the law 7 value from 0.05 stays silent.
TEST(Materials, MinimumPorosity) {
  MaterialRun quiet(1, join({block(1, {law(1, 1, {0, 0, 0, 0, 0.1}), law(7, 1, {0, 0, 0, 0, 0.05})}), {"   -1"}}));
  ASSERT_EQ(quiet.read(0), 0);
  EXPECT_EQ(quiet.par()(5, 7, 1), 0.1);
  EXPECT_EQ(quiet.dir.read("out.txt").find("WARNING"), std::string::npos);

  MaterialRun warned(1, join({block(1, {law(1, 1, {0, 0, 0, 0, 0.05}), law(7, 1, {0, 0, 0, 0, 0.1})}), {"   -1"}}));
  ASSERT_EQ(warned.read(0), 0);
  EXPECT_EQ(warned.par()(5, 1, 1), 0.1);
  EXPECT_NE(warned.dir.read("out.txt").find(
                "\n WARNING:\n Minimum porosity does not coincide between\n"
                " Elastic and hydraulic models. The maximum\n"
                " value is assumed. Material:  1 Pormin:   0.10000\n\n"),
            std::string::npos);
}

TEST(Materials, LawCopyAndColumn50Switches) {
  // Material 2 sets switch 2 in column 50. Material 3 gives parameter 2 as 1.7 and takes material
  // 1's law 6 (0.5, variant 2), yet keeps its own 1.7 in column 50. The second interval gives
  // material 2 a switch of 0.
  MaterialRun r(3, join({block(1, {law(6, 2, {0.5})}), block(2, {law(50, 1, {2})}),
                         block(3, {law(50, 1, {0, 1.7})}), {"   -1"},
                         // second interval: only material 2 again
                         block(2, {law(50, 1, {0})}), {"   -1"}}));
  auto p = r.par();
  auto ity = r.ity();
  double switch_before_second_block = 0;
  // Both readings run inside one run_program call, so the switch value left by the first reading
  // can be captured before the second reading changes it.
  ASSERT_EQ(run_program(r.ch, [&] {
    input::read_materials(r.ch, r.rd, ity, p, 0);
    EXPECT_EQ(p(1, 6, 3), 0.5);
    EXPECT_EQ(ity(6, 3), 2);
    EXPECT_EQ(p(2, 50, 3), 1.7);  // column 50 is not copied
    // Switch 2 on material 2 leaves these law columns at variant 0, while column 5 gets variant 1.
    for (int icl : {3, 4, 32, 33, 34, 35, 36, 73}) EXPECT_EQ(ity(icl, 2), 0) << icl;
    EXPECT_EQ(ity(5, 2), 1);
    switch_before_second_block = p(1, 50, 2);
    input::read_materials(r.ch, r.rd, ity, p, 1);
  }),
            0);
  EXPECT_EQ(switch_before_second_block, 2.0);
  EXPECT_EQ(p(1, 50, 2), 0.0);  // given again as 0 in the second interval
}

// A stored switch of 2 becomes -1 at a later reading even when no material block is read and
// nothing is echoed.
TEST(Materials, Column50SwitchTurnsIntoMinusOneAtTheNextCall) {
  MaterialRun r(1, {"   -1"});
  r.par()(1, 50, 1) = 2;
  ASSERT_EQ(r.read(1), 0);
  EXPECT_EQ(r.par()(1, 50, 1), -1.0);
  EXPECT_EQ(r.dir.read("out.txt"), "");  // no block: nothing echoed, no default applied
  EXPECT_EQ(r.par()(2, 10, 1), 0.0);
}

TEST(Materials, FluidDefaultsComeFromMaterialOneOnly) {
  // Only material 2 is given. Material 1 still receives 1002.6 in law 15, and material 2 gets 2700
  // and 5.9e-6. Reading one block against nummat 2 writes the count message.
  MaterialRun r(2, join({block(2, {law(15, 1)}), {"   -1"}}));
  ASSERT_EQ(r.read(1), 0);
  auto p = r.par();
  EXPECT_EQ(p(1, 15, 1), 1002.6);
  EXPECT_EQ(p(1, 15, 2), 0.0);
  EXPECT_EQ(p(2, 10, 2), 2700.0);
  EXPECT_EQ(p(1, 11, 2), 5.9e-6);
  const std::string out = r.dir.read("out.txt");
  EXPECT_NE(out.find("\n\n The number of materials     1 is not equal to NUMMAT=    2\n\n"),
            std::string::npos)
      << out;
}

TEST(Materials, TwoBlocksOfOneMaterialCountAsTwo) {
  // Two blocks for material 1 are counted as two materials, so the count matches nummat 2 and no
  // mismatch is reported.
  MaterialRun r(2, join({block(1, {law(6, 1)}), block(1, {law(7, 1)}), {"   -1"}}));
  ASSERT_EQ(r.read(0), 0);
  EXPECT_NE(r.dir.read("out.txt").find("********** Parameter information has been read "),
            std::string::npos);
}

TEST(Materials, ElasticityWithStateSurfaceWarns) {
  // Reading law 1 and law 4 in the same material triggers the warning that their strains are added
  // up.
  MaterialRun r(1, join({block(1, {law(1, 1, {100, 0, 0.3}), law(4, 1, {0.1, 0, 0, 0.2})}), {"   -1"}}));
  ASSERT_EQ(r.read(0), 0);
  EXPECT_NE(r.dir.read("out.txt").find(
                "\n WARNING:\n Parameters for linear elasticity and for \n"
                " state surface model are read (material    1)\n"
                " These two models can be combined but strains \n"
                " from the two equations will be added up. \n\n"),
            std::string::npos);
}

TEST(Materials, RefusedIndices) {
  struct Bad {
    const char* name;
    std::vector<std::string> lines;
    const char* message;
  };
  // Nummat is 2 in every case, so material 3 and copy source 5 both lie out of range, as do
  // material -2 and law column 0.
  const Bad cases[] = {
      {"material above nummat", {"    3"}, " material higher than nummat. stop\n"},
      {"material below 1", {"   -2"}, " material number lower than 1 in a material card. stop\n"},
      {"law column 0", join({{"    1"}, law(0, 1)}),
       " law number ICL outside 1 to 200 in a law card of material 1. stop\n"},
      {"copy source beyond nummat", join({block(1, {law(50, 1, {0, 5})}), {"   -1"}}),
       " material 1 takes its laws from material 5 (ICL 50, parameter 2),\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MaterialRun r(2, c.lines);
    EXPECT_EQ(r.read(0), exit_stopped);
    const std::string out = r.dir.read("out.txt");
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
  }
}

// Free format: a law card is read whole or refused; nothing of the card before it is kept.
TEST(Materials, FreeFormatLawCardReadWholeOrRefused) {
  // Five free-format parameter cards, with only parameter 1 given.
  auto params = [](std::string_view p1) {
    std::vector<std::string> l = {"P1 " + std::string(p1) + " x 0"};
    for (int k = 2; k <= 5; ++k) l.push_back(std::string("P").append(std::to_string(k)).append(" 0 x 0"));
    return l;
  };
  struct Case {
    const char* name;
    std::string second_card;  // the law card after "7 Permeability 6" and its parameters
    const char* error;        // the read error, or empty when the card is read
    int variant8 = 0, icl7_variant = 6;
  };
  const Case cases[] = {
      {"a word for the law number", "abc Dispersivity 1", "gen.dat, record 8: bad integer value \"abc\""},
      {"a real for the variant", "8 Dispersivity 1.5", "gen.dat, record 8: bad integer value \"1.5\""},
      // A slash leaves the variant 0: the variant in force stays, not the previous card's.
      {"variant cut off by a slash", "8 Dispersivity /", "", 1},
      {"variant given", "8 Dispersivity 2", "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Material 1, law 7 variant 6 with permeability 1e-19, then the card under test and its
    // parameters; "-1 /" closes the block and "-1" closes the interval.
    MaterialRun r(1, join({{"1", "7 Permeability 6"}, params("1e-19"), {c.second_card}, params("0.005"),
                           {"-1 /", "-1"}}));
    r.rd.readmode = 1;
    if (*c.error) {
      // read_materials is called directly so that the fio::ReadError can be caught and its message
      // compared; the permeability read earlier must still be 1e-19.
      try {
        input::read_materials(r.ch, r.rd, r.ity(), r.par(), 0);
        ADD_FAILURE() << "the card was read";
      } catch (const fio::ReadError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
      }
      EXPECT_EQ(r.par()(1, 7, 1), 1e-19);  // the permeability is the one given
      continue;
    }
    ASSERT_EQ(r.read(0), 0);
    EXPECT_EQ(r.ity()(7, 1), c.icl7_variant);
    EXPECT_EQ(r.ity()(8, 1), c.variant8);
    EXPECT_EQ(r.par()(1, 7, 1), 1e-19);
    EXPECT_EQ(r.par()(1, 8, 1), 0.005);
  }
}

TEST(Materials, FlagOfRetentionVariant20) {
  RunData rd;
  rd.dims.nummat = 3;
  std::vector<int> itycl(600, 1);
  // Only material 2 has law 6 at variant 20, so it alone is flagged 1; the 7s in flags are
  // overwritten with 0 for the others.
  view<2>(itycl, 200, 3)(6, 2) = 20;
  std::vector<int> flags(3, 7);
  input::flag_mat_itycl20(rd, view<2>(std::as_const(itycl), 200, 3), flags);
  EXPECT_EQ(flags, (std::vector<int>{0, 1, 0}));
}

}  // namespace
}  // namespace porvane::testing
