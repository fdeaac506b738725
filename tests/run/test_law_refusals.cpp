// Material input that no law can serve, on whole problems: refused at the material reading
// that brings it (the first, or the one of a later time card) with a message naming material
// and law, and a non-zero exit.
#include <gtest/gtest.h>

#include <functional>

#include "problem_run.hpp"

namespace porvane::testing {
namespace {

// A law card and its five parameter cards; values[k] is parameter k + 1 (0 is left blank).
std::vector<std::string> law_with_params(int icl, int variant, std::array<double, 10> values = {}) {
  char head[64];
  std::snprintf(head, sizeof head, "%5d%-20s%5d", icl, "law", variant);
  std::vector<std::string> l = {head};
  for (int k = 0; k < 5; ++k) {
    auto v = [](double x) {
      char b[32];
      std::snprintf(b, sizeof b, "%.3g", x);
      return x == 0 ? std::string() : std::string(b);
    };
    l.push_back(param_card("p", v(values[k]), "q", v(values[k + 5])));
  }
  return l;
}

// The laws of the base problem's material 1 with one more law.
void add_law(std::vector<std::string>& g, const std::vector<std::string>& cards) {
  g.insert(g.begin() + law_card_line + 6, cards.begin(), cards.end());
}

// A second time interval, 100 s to 200 s, whose material block gives the laws of cards.
void second_interval(std::vector<std::string>& g, const std::vector<std::string>& cards) {
  const std::vector<std::string> flux(g.begin() + flux_type_line, g.end() - 1);  // "1", P1..P20, -1
  std::vector<std::string> more = {
      "     100.0       0.0       0.0       0.0     200.0       1.0       0.0       1.0       1.0",
      "    1"};
  more.insert(more.end(), cards.begin(), cards.end());
  more.insert(more.end(), {"   -1", "   -1"});
  more.insert(more.end(), flux.begin(), flux.end());
  g.insert(g.end() - 1, more.begin(), more.end());
}

struct Refusal {
  const char* name;
  std::function<void(std::vector<std::string>&)> change;
  std::vector<std::string> lines;  // consecutive lines the listing must hold
};

TEST(LawRefusals, MessageNamingMaterialAndLaw) {
  const std::vector<Refusal> cases = {
      {"a retention variant that does not exist (it behaved as variant 1)",
       [](auto& g) { g[law_card_line] = "    6Retention curve        99"; },
       {" Material 1, law ICL 6 (retention curve): variant ITYCL = 99 does not exist (the law has "
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20)"}},
      {"a negative intrinsic permeability",
       [](auto& g) { add_law(g, law_with_params(7, 1, {-1e-18, 1e-18})); },
       {" Material 1, law ICL 7 (intrinsic permeability): the permeability P1 must not be "
        "negative, not -1e-18"}},
      {"a zero intrinsic permeability beside a given one",
       [](auto& g) { add_law(g, law_with_params(7, 1, {1e-18})); },
       {" Material 1, law ICL 7 (intrinsic permeability): the permeability P2 is 0 while another "
        "principal permeability is given"}},
      {"the hysteretic retention curve without iopthys = 1 (it became a plain curve)",
       [](auto& g) { g[law_card_line] = "    6Retention curve        20"; },
       {" Material 1, law ICL 6 (retention curve): variant 20, the hysteretic curve, needs the "
        "hysteresis state: set iopthys = 1"}},
      {"salt values that nothing computes (no text-format chemistry)",
       [](auto& g) { g[other_options_line] = "    2    1    0    0    0    0    0    0"; },
       {" Salt in liquid phase (ioptxhl) = 2 takes its salt values from the text-format",
        " chemistry (ioptxws = 3 with a file <root>_chem.dat), which this problem does",
        " not have: use ioptxhl = 0 or 1, or that chemistry. stop"}},
      {"a variant that does not exist in a later time card",
       [](auto& g) { second_interval(g, law_with_params(14, 21, {0, 1, 3, 0, 1})); },
       // the first interval's laws are sound: the refusal is the second reading's
       {"", " Material 1, law ICL 14 (liquid relative permeability): variant ITYCL = 21 does not "
        "exist (the law has 1 2 3 4 5 6 7 8 9 10 11 12)"}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    std::vector<std::string> gen = base_gen_lines();
    c.change(gen);
    std::string listing;
    EXPECT_EQ(run_problem(dir, gen, listing), exit_stopped);
    EXPECT_TRUE(holds_lines(lines_of(listing), c.lines)) << listing;
  }
}

// The same second interval with a law that exists runs to the end: the refusal above is the
// variant's, not the interval's.
TEST(LawRefusals, LaterTimeCardWithKnownLawsRuns) {
  ProblemDir dir;
  std::vector<std::string> gen = base_gen_lines();
  second_interval(gen, law_with_params(14, 6, {0, 1, 3, 0, 1}));
  std::string listing;
  EXPECT_EQ(run_problem(dir, gen, listing), exit_ok) << listing;
}

}  // namespace
}  // namespace porvane::testing
