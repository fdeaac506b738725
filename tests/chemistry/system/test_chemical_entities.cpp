/*
 * Tests the species helpers: the element table, the molar mass of a symbol, and the molar mass and
 * charge parsed from a species name. They also read Species elements of a Phase through the
 * ChemFiles fixture. Formula and charge errors come back as a thrown ChemInputError. Errors met
 * while reading a file go to the fixture's report as one line naming the file and line, and stop
 * the run with RunStop. Species lists are indexed from 1 through operator(), so s(1) is the first
 * species written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem_fixture.hpp"
#include "chemistry/system/chemical_entities.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::chemsys_file;
using porvane::chem::test::error_line;

TEST(Species, ElementTableIsOrderedByMass) {
  // The loop compares each mass with the one before it, so the table must be sorted with masses
  // never decreasing, from H at index 0 to Fm at index 99.
  ASSERT_EQ(element_table.size(), 100u);
  for (std::size_t i = 1; i < element_table.size(); ++i)
    EXPECT_LE(element_table[i - 1].mass, element_table[i].mass) << element_table[i].symbol;
  EXPECT_EQ(element_table[0].symbol, "H");
  EXPECT_EQ(element_table[99].symbol, "Fm");
}

TEST(Species, ElementLookupIsCaseSensitive) {
  // A trailing blank is dropped ("C " finds carbon) but a leading one is not (" C" gives 0). A
  // case mismatch ("CO", "ca") or an unknown symbol ("Cal") also gives 0.0 rather than an error.
  const std::vector<std::pair<std::string, double>> cases = {
      {"C", 0.0120107}, {"C ", 0.0120107}, {"Co", 0.0589332}, {"CO", 0.0}, {"ca", 0.0},
      {"Fm", 0.257},    {" C", 0.0},       {"Cal", 0.0},      {"", 0.0},
  };
  for (const auto& [symbol, mass] : cases) EXPECT_EQ(SpeciesMolMass(symbol), mass) << symbol;
}

TEST(Species, MolarMassOfAName) {
  // A sub-formula after ':' is scaled by its count. CaSO4:2H2O is 0.1361406 + 2 × 0.0180152 =
  // 0.172171, and CaSO4:0.5H2O adds half a water, giving 0.1451482. A leading count ("2H2O") is
  // not applied. The charge suffix and "(g)" leave the neutral formula's mass. A name in which no
  // symbol is found gets 1.0, not 0.
  const std::vector<std::pair<std::string, double>> cases = {
      {"CaCO3", 0.1000869},
      {"H2O", 0.0180152},
      {"CaSO4:2H2O", 0.172171},
      {"CaSO4:2(H2O)", 0.172171},  // the multiplier counts once for a group
      {"CaSO4:0.5H2O", 0.1451482},
      {"Ca(OH)2", 0.0740926},
      {"Ca((OH)2)2", 0.1081072},
      {"SO4-2", 0.0960626},
      {"CO2(g)", 0.0440095},
      {"Fe(OH)2+", 0.0898596},
      {"h2o", 1.0},  // no symbol matches
      {"2H2O", 0.0180152},
      {"e-", 1.0},
      {"X-", 1.0},
      {"Calcite", 1.0},
      {"(((((((((H)))))))))", 0.0010079},  // nine nested groups
      {"H2O" + std::string(77, ' '), 0.0180152},
  };
  // The 1e-12 tolerance holds the summed masses to the table's decimals, so a wrong count or a
  // dropped group shows up.
  for (const auto& [name, mass] : cases) EXPECT_NEAR(SpeciesParseFormula(name), mass, 1e-12) << name;
}

TEST(Species, FormulaErrors) {
  // Nine nested groups are accepted above, and the tenth level is refused. A stray ')' gives
  // "Unbalanced" or "Parenthesis error" depending on where it stands. A count with two points, or
  // a bare '.', names the whole species in the message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"((((((((((H))))))))))", "Too many parentheses"},
      {"Ca(OH", "Unbalanced parentheses in species"},
      {"OH)", "Unbalanced parentheses in species"},
      {"OH)Ca2", "Unbalanced parentheses in species"},
      {"OH))", "Parenthesis error in species"},
      {"Ca1.2.3O", "Error: bad count in the formula of species Ca1.2.3O"},
      {"CaSO4:.H2O", "Error: bad count in the formula of species CaSO4:.H2O"},
  };
  for (const auto& [name, message] : cases) {
    try {
      SpeciesParseFormula(name);
      // Without this line, a name that parses without throwing would let the case pass silently.
      ADD_FAILURE() << name << " accepted";
    } catch (const ChemInputError& e) {
      EXPECT_EQ(std::string(e.what()), message) << name;
    }
  }
}

TEST(Species, ChargeOfAName) {
  // A run of signs counts its repeats ("PO4---" is -3), and a signed number gives that number,
  // which may be fractional (Fe+2.5). "e-" has charge 0, while "E-" and "X-" have -1, so only the
  // exact lower-case name is treated apart.
  const std::vector<std::pair<std::string, double>> cases = {
      {"e-", 0},       {"X-", -1},      {"Fe(OH)2+", 1}, {"HCO3-", -1},     {"Al+3", 3},
      {"Al+++", 3},    {"Th++++", 4},   {"Ca+2", 2},     {"Na+", 1},        {"SO4-2", -2},
      {"CO3--", -2},   {"PO4---", -3},  {"H2O", 0},      {"CO2(g)", 0},     {"E-", -1},
      {"Fe+2.5", 2.5},
  };
  for (const auto& [name, charge] : cases) EXPECT_EQ(SpeciesCharge(name), charge) << name;
  // A sign inside the name, or text after the charge, is refused rather than ignored.
  EXPECT_THROW(SpeciesCharge("Fe-oxide"), ChemInputError);
  EXPECT_THROW(SpeciesCharge("Ca+2(aq)"), ChemInputError);
}

namespace {

// The species of the one phase of a file.
SpeciesList species_of(ChemFiles& f, const std::string& phase) {
  // EXPECT_EQ records a wrong phase count but goes on, so phases(1) is still read even when it
  // fails.
  CHEMSYS_T sys = f.read_phases(chemsys_file(phase));
  EXPECT_EQ(sys.phases.size(), 1);
  return sys.phases(1).species;
}

}  // namespace

TEST(Species, ReadFromTheirElements) {
  ChemFiles f;
  // Attribute names match in any case ("name", "FICT") and values are trimmed ("YES "). A leading
  // number is read and the text after it is passed over (" 0.04 kg/mol"). Commented-out species
  // and PhaseModel add no species.
  const SpeciesList s = species_of(
      f, "  <Phase Name=\"Aqueous\">\n"
         "   <Species Name=\"H2O\"/>\n"
         "   <Species Name=\"Na+\" Charge=\"0\" MolMass=\"0\" IonSize=\"4.0\" b_TJ=\"0.075\" Fict=\"no\"/>\n"
         "   <Species name=\"e-\" FICT=\"YES \"/>\n"
         "   <!--<Species Name=\"Cl-\"/>-->\n"
         "   <Species Name=\"Ca+2\" MolMass=\" 0.04 kg/mol\">\n"
         "     <Note Text=\"nested elements are passed over\"/>\n"
         "   </Species>\n"
         "   <PhaseModel Type=\"Aqueous\"/>\n"
         "  </Phase>\n");
  ASSERT_EQ(s.size(), 4);
  EXPECT_EQ(s(1).Name, "H2O");
  EXPECT_NEAR(s(1).MolMass, 0.0180152, 1e-12);
  EXPECT_EQ(s(1).Charge, 0);
  // A MolMass of 0 written in the file is likewise kept, not recomputed from the formula.
  EXPECT_EQ(s(2).Charge, 0);  // the attribute wins over the name
  EXPECT_EQ(s(2).MolMass, 0);
  EXPECT_EQ(s(2).IonSize, 4.0);
  EXPECT_EQ(s(2).b_TJ, 0.075);
  EXPECT_FALSE(s(2).Fict);
  EXPECT_EQ(s(3).Name, "e-");
  EXPECT_TRUE(s(3).Fict);
  EXPECT_EQ(s(3).Charge, 0);
  // "e-" gets the 1.0 given to names with no element symbol, and its charge 0 follows
  // SpeciesCharge.
  EXPECT_EQ(s(3).MolMass, 1.0);
  EXPECT_EQ(s(4).MolMass, 0.04);
  EXPECT_EQ(s(4).Charge, 2);
}

// Both forms, self-closed or holding only a PhaseModel, count as having no Species children. The
// phase name "Calcite" holds no element symbol, so the species gets mass 1.0.
TEST(Species, APhaseWithoutSpeciesHasOneNamedAfterIt) {
  for (const std::string phase : {"  <Phase Name=\"Calcite\"/>\n",
                                  "  <Phase Name=\"Calcite\">\n   <PhaseModel MolVol=\"3.69e-5\"/>\n  </Phase>\n"}) {
    ChemFiles f;
    const SpeciesList s = species_of(f, phase);
    ASSERT_EQ(s.size(), 1);
    EXPECT_EQ(s(1).Name, "Calcite");
    EXPECT_EQ(s(1).MolMass, 1.0);
    EXPECT_EQ(s(1).Charge, 0);
    EXPECT_FALSE(s(1).Fict);
  }
}

// Every error stops the run with one line naming the file and the line of the element.
TEST(Species, ErrorsStopTheRun) {
  // The species stands on line 7; a reader that took it whole has read on to line 8, where
  // the next tag begins.
  struct Case {
    const char* what;
    std::string species;
    std::string message;
    // The line expected in the error report, counted in the generated file.
    int line;
  };
  const std::vector<Case> cases = {
      {"no name", "<Species MolMass=\"1\"/>", "Error: Species without a name", 8},
      {"Fict neither Yes nor No", "<Species Name=\"X-\" Fict=\"true\"/>", "Error: Fict should be Yes or No", 8},
      {"MolMass not a number", "<Species Name=\"X-\" MolMass=\"abc\"/>",
       "Error: the value of MolMass is not a number", 8},
      {"blank Charge", "<Species Name=\"X-\" Charge=\" \"/>", "Error: the value of Charge is not a number", 8},
      {"b_TJ not a number", "<Species Name=\"X-\" b_TJ=\"b\"/>", "Error: the value of b_TJ is not a number", 8},
      {"formula error", "<Species Name=\"OH)\"/>", "Unbalanced parentheses in species", 8},
      {"charge error", "<Species Name=\"Fe-oxide\"/>", "Error: bad charge in the name of species Fe-oxide", 8},
      {"81-character name", "<Species Name=\"" + std::string(81, 'N') + "\"/>",
       "Error: attribute value longer than 80 characters", 7},
      {"malformed third species", "<Species Name=Ca+2/>", "Error: XML reading failed in Phase", 7},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    const std::string file = chemsys_file("  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n"
                                          "   <Species Name=\"Na+\"/>\n   " +
                                          c.species + "\n  </Phase>\n");
    EXPECT_THROW(f.read_phases(file), RunStop) << c.what;
    // error_line builds the exact report line from the message and line, and the full report is
    // printed when it is missing.
    EXPECT_NE(f.report().find(error_line(c.message, c.line)), std::string::npos) << c.what << "\n"
                                                                                 << f.report();
  }
}
