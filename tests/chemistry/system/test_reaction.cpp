/*
 * Tests parsing of a reaction form into per-phase stoichiometric coefficients and writing
 * coefficients back as a form. It also tests the reaction list's append, copy into a matrix, deep
 * copy and destroy. A fixed three-phase list gives every species a distinct name, so coefficients
 * are compared as a map from name to value. Lists, phases, reactions and species are indexed from
 * 1.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/reaction.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

// A phase named Aqueous gets the aqueous model and any other name a mineral one, so Water, holding
// H2O, is a mineral phase here.
PhaseList phases_of(const std::vector<std::pair<std::string, std::vector<std::string>>>& list) {
  PhaseList phases;
  for (const auto& [name, species] : list) {
    PHASE_T& p = PhaseAppend(phases);
    p.Name = name;
    for (const std::string& s : species) SpeciesAppend(p.species).Name = s;
    p.model = name == "Aqueous" ? MODEL_T{AQUEOUS_T{}} : MODEL_T{MINERAL_T{}};
  }
  return phases;
}

// An aqueous phase without a water species, and two minerals.
const PhaseList phases = phases_of({{"Aqueous", {"Ca+2", "CO3-2", "H+", "e-", "O2", "A", "B", "X", "Na"}},
                                    {"Calcite", {"CaCO3(s)"}},
                                    {"Water", {"H2O"}}});

// The non-zero coefficients of a reaction by species name.
std::map<std::string, double> coefficients(const REACTION_T& r) {
  // Zeros are left out, so a species that cancels, as A in "A + B = A", is absent rather than 0.
  std::map<std::string, double> m;
  for (int p = 1; p <= phases.size(); ++p)
    for (int k = 1; k <= phases(p).species.size(); ++k)
      if (r.stoich(p).coef(k) != 0.0) m[phases(p).species(k).Name] = r.stoich(p).coef(k);
  return m;
}

}  // namespace

TEST(ReactionForm, ParsedIntoCoefficients) {
  struct Case {
    std::string form;
    std::map<std::string, double> coef;
  };
  // Left-side terms are negative and right-side terms positive. A species on both sides sums, as A
  // to 0. Names match regardless of case and are kept as spelled in the phase. A number may touch
  // its name, as in 2H+, and a minus on the right flips the sign, so X in "2 B - X" is -1.
  const std::vector<Case> cases = {
      {"Ca+2 + CO3-2 = CaCO3(s)", {{"Ca+2", -1}, {"CO3-2", -1}, {"CaCO3(s)", 1}}},
      {"2 H2O = O2 + 4 H+ + 4 e-", {{"H2O", -2}, {"O2", 1}, {"H+", 4}, {"e-", 4}}},
      {"A + B = A", {{"B", -1}}},
      {"ca+2 + co3-2 = caco3(S)", {{"Ca+2", -1}, {"CO3-2", -1}, {"CaCO3(s)", 1}}},
      {"2.5Na", {{"Na", 2.5}}},
      {"3 = X", {{"X", -3}}},
      {"A = -B", {{"A", -1}, {"B", -1}}},
      {"0.5 O2 + 2H+ + 2e- = H2O", {{"O2", -0.5}, {"H+", -2}, {"e-", -2}, {"H2O", 1}}},
      {"A + A = 2 B - X", {{"A", -2}, {"B", 2}, {"X", -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ReactionList list;
    REACTION_T& r = ReactionAppend(list, phases, phases.size());
    // Start values that a successful parse must replace with 0 and an empty message.
    int ierr = 5;
    std::string msg = "old";
    ReactionParseForm(r, phases, c.form, phases.size(), ierr, msg, true);
    EXPECT_EQ(ierr, 0);
    EXPECT_EQ(msg, "");
    EXPECT_EQ(coefficients(r), c.coef);
  }
}

TEST(ReactionForm, Refused) {
  const PhaseList no_water = phases_of({{"Aqueous", {"Ca+2", "OH-", "CaOH+", "H+"}}});
  struct Case {
    std::string form;
    bool strict;
    int ierr;
    std::string msg;
    std::map<std::string, double> coef;  // what was added before a failure
  };
  // Non-strict parsing skips a missing H2O, strict parsing fails on it, and an unknown Mg+2 fails
  // either way. On failure the terms before the bad one stay in the reaction. The long form is 7 +
  // 73 = 80 characters.
  const std::vector<Case> cases = {
      {"Ca+2 + H2O = CaOH+ + H+", false, 0, "", {{"Ca+2", -1}, {"CaOH+", 1}, {"H+", 1}}},
      {"Ca+2 + H2O = CaOH+ + H+", true, -1, "Error: Species not found: H2O", {{"Ca+2", -1}}},
      {"Ca+2 + Mg+2 = CaOH+", false, -1, "Error: Species not found: Mg+2", {{"Ca+2", -1}}},
      {std::string(80, ' '), true, -1,
       "Error:  is not a species. Species must start with letter or (", {}},
      {"Ca+2 = 2 *OH-", true, -1, "Error: *OH- is not a species. Species must start with letter or (",
       {{"Ca+2", -1}}},
      {"Ca+2 = " + std::string(73, '1'), true, -1,
       "Error: Form is too long. Maximum number of characters is    80", {{"Ca+2", -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form + (c.strict ? " strict" : ""));
    ReactionList list;
    REACTION_T& r = ReactionAppend(list, no_water, no_water.size());
    int ierr = 5;
    std::string msg;
    ReactionParseForm(r, no_water, c.form, no_water.size(), ierr, msg, c.strict);
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(msg, c.msg);
    std::map<std::string, double> got;
    // no_water has four species, so its whole first stoichiometry row is checked.
    for (int k = 1; k <= 4; ++k)
      if (r.stoich(1).coef(k) != 0.0) got[no_water(1).species(k).Name] = r.stoich(1).coef(k);
    EXPECT_EQ(got, c.coef);
  }
  // A number that cannot be read.
  for (const std::string form : {"1.2.3 Ca+2 = H+", "3+-2 OH- = H+"}) {
    ReactionList list;
    REACTION_T& r = ReactionAppend(list, no_water, no_water.size());
    int ierr = 0;
    std::string msg;
    EXPECT_THROW(ReactionParseForm(r, no_water, form, no_water.size(), ierr, msg, true),
                 ChemInputError)
        << form;
  }
}

TEST(ReactionForm, ParsingAgainResetsTheCoefficients) {
  ReactionList list;
  REACTION_T& r = ReactionAppend(list, phases, phases.size());
  int ierr = 0;
  std::string msg;
  ReactionParseForm(r, phases, "A = B", phases.size(), ierr, msg, true);
  ReactionParseForm(r, phases, "X = Na", phases.size(), ierr, msg, true);
  // The second parse replaces the first: A and B are gone, not kept beside X and Na.
  EXPECT_EQ(coefficients(r), (std::map<std::string, double>{{"X", -1}, {"Na", 1}}));
}

TEST(ReactionForm, WrittenBack) {
  const PhaseList abcd = phases_of({{"Aqueous", {"A", "B", "C", "D", "E F"}}, {"Mineral", {"G"}}});
  struct Case {
    std::vector<double> aqueous;
    double mineral;
    std::string form;
  };
  // Negative coefficients go left and positive right, a magnitude of 1 is left out, and zeros are
  // skipped. With one side empty the form starts with " = " or ends with " =". The species "E F"
  // is written as E.
  const std::vector<Case> cases = {
      {{-1, -0.5, 2, 12.25, 0}, 0, "A + 0.500B = 2C + 12.250D"},
      {{0.2, 0, 0, 0, 0}, -1, "G = 0.2A"},
      {{0, 0, 0, 0, 1}, 150, " = E + 150G"},
      {{-1, 0, 0, 0, 0}, 0, "A ="},
      {{-10.5, 0, 0, 0, 0}, 1.25, "10.500A = 1.250G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ReactionList list;
    REACTION_T& r = ReactionAppend(list, abcd, abcd.size());
    for (int k = 1; k <= 5; ++k) r.stoich(1).coef(k) = c.aqueous[k - 1];
    r.stoich(2).coef(1) = c.mineral;
    EXPECT_EQ(ReactionForm(r, abcd, abcd.size()), c.form);
  }
  // Read back in phase and species order.
  ReactionList list;
  REACTION_T& r = ReactionAppend(list, phases, phases.size());
  int ierr = 0;
  std::string msg;
  ReactionParseForm(r, phases, "CaCO3(s) = CO3-2 + Ca+2", phases.size(), ierr, msg, true);
  // Terms follow phase and species order, not the order of the parsed form.
  EXPECT_EQ(ReactionForm(r, phases, phases.size()), "CaCO3(s) = Ca+2 + CO3-2");
}

TEST(ReactionList, AppendCopyDestroy) {
  ReactionList list;
  int ierr = 0;
  std::string msg;
  for (const std::string form : {"Ca+2 + CO3-2 = CaCO3(s)", "2 H2O = O2 + 4 H+ + 4 e-", "A = B"}) {
    REACTION_T& r = ReactionAppend(list, phases, phases.size());
    r.Name = form;
    ReactionParseForm(r, phases, form, phases.size(), ierr, msg, true);
  }
  ASSERT_EQ(list.size(), 3);
  // The reactions appended first keep their contents.
  EXPECT_EQ(list(1).Name, "Ca+2 + CO3-2 = CaCO3(s)");
  // CaCO3(s) is species 1 of phase 2, on the right of reaction 1.
  EXPECT_EQ(list(1).stoich(2).coef(1), 1.0);
  EXPECT_EQ(list(3).LogK, 0.0);
  EXPECT_FALSE(list(3).ratelaw);
  // One coefficient row per phase, sized to its species: 9 aqueous, 1 calcite.
  ASSERT_EQ(list(3).stoich.size(), 3);
  EXPECT_EQ(list(3).stoich(1).coef.size(), 9);
  EXPECT_EQ(list(3).stoich(2).coef.size(), 1);

  // Reactions 2 and 3 over the aqueous phase and the calcite: one row each, ten columns.
  ChemMatrix S(2, 11);
  S.fill(7.0);
  // Reactions 2 to 3 over phases 1 to 2. Column 11 keeps the fill 7, so only the ten species
  // columns are written, zeros included. In row 1, H2O sits in phase 3, outside the copy, leaving
  // H+ 4, e- 4 and O2 1.
  ReactionCopy(S.view(), list, 2, 3, 1, 2, 11);
  const std::vector<double> row1 = {0, 0, 4, 4, 1, 0, 0, 0, 0, 0, 7};
  const std::vector<double> row2 = {0, 0, 0, 0, 0, -1, 1, 0, 0, 0, 7};
  for (int c = 1; c <= 11; ++c) {
    EXPECT_EQ(S(1, c), row1[c - 1]) << c;
    EXPECT_EQ(S(2, c), row2[c - 1]) << c;
  }
  // One reaction, one phase: a single row.
  ChemMatrix one(1, 1);
  // Reaction 1, phase 2 only: the calcite coefficient 1.
  ReactionCopy(one.view(), list, 1, 1, 2, 2, 1);
  EXPECT_EQ(one(1, 1), 1.0);
  // Nothing when i2 < i1.
  ReactionCopy(one.view(), list, 2, 1, 1, 3, 1);
  EXPECT_EQ(one(1, 1), 1.0);

  // A copy is deep, the rate law with its kind.
  MONOD_T monod;
  monod.Phase = 2;
  monod.Const = 3.0;
  list(2).ratelaw = monod;
  ReactionList copy = list;
  copy(2).stoich(1).coef(3) = -9.0;
  // std::get throws unless the copy's law is still a MONOD_T.
  std::get<MONOD_T>(*copy(2).ratelaw).Const = 1.0;
  // coef(3) is H+, 4 in reaction 2, untouched by the change to the copy.
  EXPECT_EQ(list(2).stoich(1).coef(3), 4.0);
  EXPECT_EQ(std::get<MONOD_T>(*list(2).ratelaw).Const, 3.0);

  // Reactions 2 to 3 lose their rate law and stoichiometry; reaction 1 keeps both.
  ReactionDestroy(list, 2, 3, phases.size());
  EXPECT_FALSE(list(2).ratelaw);
  EXPECT_EQ(list(2).stoich.size(), 0);
  EXPECT_EQ(list(1).stoich.size(), 3);
}
