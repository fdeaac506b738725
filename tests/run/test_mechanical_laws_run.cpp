// Whole runs of a small problem with displacements whose material asks for mechanical laws:
// the laws it cannot use are refused when the material blocks are read (at the start and at a
// later time card), with one record per fault and a non-zero exit; history variables too few
// for the laws stop the run at the initial state of the stress points.
#include <gtest/gtest.h>

#include <functional>

#include "../input/problem_fixture.hpp"
#include "base_problem.hpp"
#include "run/run_control.hpp"

namespace porvane::testing {
namespace {

// A law card of the material block (ICL, name, variant) and its five parameter cards.
std::vector<std::string> law_cards(int icl, int variant, const std::vector<double>& p) {
  auto num = [](int v) {
    std::string s = std::to_string(v);
    return std::string(5 - s.size(), ' ') + s;
  };
  std::vector<std::string> c = {num(icl) + std::string(20, 'x') + num(variant)};
  auto value = [&](std::size_t k) { return k < p.size() ? std::to_string(p[k]) : std::string("0"); };
  for (std::size_t k = 0; k < 5; ++k)
    c.push_back(param_card(p_label(k + 1), value(k), p_label(k + 6), value(k + 5)));
  return c;
}

// The base problem with displacements: two displacement unknowns per node, one mechanical
// type, nhv history variables, the displacement tolerance card, the given law cards added to
// material 1 and an empty mechanical block; a second interval whose material block holds the
// cards `later` when they are given.
std::vector<std::string> displacement_problem(int nhv, const std::vector<std::string>& laws,
                                              const std::vector<std::string>& later = {}) {
  std::vector<std::string> g = base_gen_lines();
  g[d1_line] = "    4    1    2    0    1" + std::string(5 - std::to_string(nhv).size(), ' ') + std::to_string(nhv);
  g[d2_line] = "    1    3    0    3    4    3";
  g[b_line] = "    1    1";
  g[main_options_line] = "    1    1    0    0    0";
  if (!later.empty()) {
    std::vector<std::string> interval = {
        "     100.0       1.0       0.0       0.0     200.0       1.0       0.0       1.0       1.0",
        "    1"};
    interval.insert(interval.end(), later.begin(), later.end());
    interval.insert(interval.end(), {"   -1", "   -1", "   -1", "   -1"});
    g.insert(g.end() - 1, interval.begin(), interval.end());
  }
  g.insert(g.begin() + flux_type_line, "   -1");                // no mechanical type given
  g.insert(g.begin() + law_card_line + 6, laws.begin(), laws.end());  // after the retention law
  g.insert(g.begin() + liquid_tolerance_line, "    1.0E-4       1.0    1.0E-8       1.0");
  return g;
}

std::vector<std::string> displacement_grid() {
  std::vector<std::string> g = base_grid_lines();
  // The initial stresses of the element, before its element data.
  g.insert(g.begin() + 8, "    1         -0.100         -0.100         -0.100          0.000          0.000          0.000");
  return g;
}

TEST(MechanicalLawsOfARun, RefusedWhenTheMaterialsAreRead) {
  struct Case {
    const char* name;
    int nhv;
    std::vector<std::string> laws, later;
    std::vector<std::string> records;  // consecutive lines the listing must hold
    int status;
  };
  const auto elastic = law_cards(1, 1, {100, 0, 0.3});
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Case> cases = {
      {"linear elasticity runs through", 20, elastic, {}, {}, 0},
      {"Poisson's ratio 0.5", 20, law_cards(1, 1, {100, 0, 0.5}), {},
       {" Material 1, law ICL 1: Poisson's ratio P3 = 0.5 must lie in (-1, 0.5)",
        " The mechanical laws of the materials above cannot be used, stop"},
       1},
      {"elasticity variant without a law", 20, law_cards(1, 9, {100, 0, 0.3}), {},
       {" Material 1, law ICL 1: variant 9 is not defined"}, 1},
      {"creep parameters out of range", 20, with(elastic, law_cards(2, 11, {1, 1})), {},
       {" Material 1, law ICL 2: variant 11: Poisson's ratio P2 = 1 must lie in (-1, 0.5)"}, 1},
      {"rock model damage without its modulus", 82, with(elastic, law_cards(70, 1, {})), {},
       {" Material 1, law ICL 70: Young's modulus P1 of the undamaged rock must be positive"}, 1},
      {"model for unsaturated soils without its parameters", 20, with(elastic, law_cards(21, 1, {})), {},
       {" Material 1, law ICL 27: the yield tolerance P1 = 0 must lie in [1e-12, 1]",
        " Material 1, law ICL 27: the elastic error tolerance P2 = 0 must lie in [1e-12, 1]"},
       1},
      {"damage scale not positive", 20, with(elastic, law_cards(32, 2, {0.5, 0, 0, 0.001, 0})), {},
       {" Material 1, law ICL 32: the damage scale P5 = 0 of variant 2 must be positive"}, 1},
      {"history variables too few for damage", 4,
       with(elastic, law_cards(32, 2, {0.5, 0, 0, 0.001, 0.01})), {},
       {"  Error, nhv should be at least equal 20    ", "  Damage model requires history variables ",
        "  Execution stops  "},
       1},
      {"refused at a later time card", 20, elastic, law_cards(1, 1, {100, 0, 0.5}),
       {" Material 1, law ICL 1: Poisson's ratio P3 = 0.5 must lie in (-1, 0.5)"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    dir.write("root.dat", "case\n");
    dir.write_lines("case_gen.dat", displacement_problem(c.nhv, c.laws, c.later));
    dir.write_lines("case_gri.dat", displacement_grid());
    Channels ch(dir.path());
    const int status = run_program(ch, [&] { run::main_program(ch); });
    const std::string listing = dir.read("case_gen.out");
    EXPECT_EQ(status, c.status) << listing.substr(listing.size() > 3000 ? listing.size() - 3000 : 0);
    const auto lines = lines_of(listing);
    if (!c.records.empty()) {
      EXPECT_NE(std::search(lines.begin(), lines.end(), c.records.begin(), c.records.end()), lines.end())
          << listing.substr(listing.size() > 3000 ? listing.size() - 3000 : 0);
    }
    // The first interval ran through before the later card was read.
    if (!c.later.empty()) {
      EXPECT_NE(listing.find("Time:   0.100000E+03"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace porvane::testing
