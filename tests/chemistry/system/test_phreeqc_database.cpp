/*
 * Checks that a database in the PHREEQC format completes the phases of a system and yields its
 * reactions. completed and reactions read a ChemSys text through the fixture, write the database
 * to test.dat, open it on db_unit, run the PHREEQC reader on it and close the unit. The tests then
 * cover logical-line splitting, keyword recognition, species parameters and molar volumes, log K
 * spellings and analytic expressions, and the errors that stop the run or fail a number read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chemsys.hpp"
#include "chemistry/system/phreeqc_database.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;

namespace {

// Input unit on which the database file is opened for each reading.
constexpr int db_unit = 50;

// A small database in the PHREEQC format with the log K of water, calcite and carbon dioxide
// as analytic expressions of the temperature (made up to give the usual values at 25 C).
const std::string database =
    "SOLUTION_MASTER_SPECIES\n"
    "H     H+     -1.0     H     1.008\n"
    "SOLUTION_SPECIES\n"
    "H+ = H+ ; H2O = H2O\n"
    "Ca+2 = Ca+2 ; CO3-2 = CO3-2\n"
    "Na+ = Na+\n"
    "\t-gamma\t5.0\t0.1650   # ion size of sodium\n"
    "H2O = OH- + H+\n"
    "  -analytic -8.509104 0.01 -4000.0 2.0\n"
    "CO3-2 + 2H+ = CO2 + H2O\n"
    "  -log_k 16.681\n"
    "  -llnl_gamma 4.0\n"
    "EXCHANGE_SPECIES\n"
    "X- = X-\n"
    "Na+ + X- = NaX ; log_k 0.0\n"
    "PHASES\n"
    "Calcite\n"
    "  CaCO3 = CO3-2 + Ca+2\n"
    "  -analytic 17.396684 -0.03 3000.0 -10.0 -200000.0\n"
    "  -Vm 36.9 cm3/mol\n"
    "CO2(g)\n"
    "  CO2(g) = CO2\n"
    "  -analytic -1.170311 0.001 500.0 -1.0 1.0e4 1.0e-6 99.0\n"
    "END\n";

// Read in mobility order, these become phase 1 Aqueous, 2 Gas, 3 calcite and 4 Exchange;
// molvol(sys, 3) relies on that order.
const std::string system_file = porvane::chem::test::chemsys_file(
    "  <Phase Name=\"Aqueous\" Mob=\"liq\">\n   <Species Name=\"H2O\" MolMass=\"0.018\"/>\n"
    "   <Species Name=\"H+\"/>\n   <Species Name=\"OH-\"/>\n   <Species Name=\"Ca+2\"/>\n"
    "   <Species Name=\"CO3-2\"/>\n   <Species Name=\"CO2\"/>\n   <Species Name=\"Na+\"/>\n"
    "  </Phase>\n"
    "  <Phase Name=\"Gas\" Mob=\"gas\">\n   <Species Name=\"CO2(g)\"/>\n  </Phase>\n"
    "  <Phase Name=\"calcite\" Mob=\"imm\">\n   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n"
    "  <Phase Name=\"Exchange\" Mob=\"imm\">\n   <Species Name=\"X-\"/>\n"
    "   <Species Name=\"NaX\"/>\n  </Phase>\n");

// The phases of the system completed from a database.
CHEMSYS_T completed(ChemFiles& f, const std::string& db, const std::string& sys_text = system_file) {
  // The phases must be read before the database, because the reader completes the species already
  // in sys.phases.
  CHEMSYS_T sys = f.read_phases(sys_text);
  f.write("test.dat", db);
  EXPECT_TRUE(f.ch().open_input(db_unit, "test.dat"));
  PHASEREADPHREEQC(f.ch(), sys.phases, sys.phases.size(), sys.nliq, sys.ngas, db_unit,
                   porvane::chem::test::report_unit);
  f.ch().close(db_unit);
  return sys;
}

// The reactions of the system from a database, each as its name, Form and log K.
std::vector<std::string> reactions(ChemFiles& f, const std::string& db,
                                   const std::string& sys_text = system_file) {
  CHEMSYS_T sys = f.read_phases(sys_text);
  f.write("test.dat", db);
  EXPECT_TRUE(f.ch().open_input(db_unit, "test.dat"));
  // Preset to -1 so the check below shows the reader set the count, equal to the reactions it
  // kept.
  int count = -1;
  ReactionReadPhreeqc(f.ch(), sys.reactions, sys.phases, sys.phases.size(), sys.nliq, sys.ngas,
                      count, db_unit, porvane::chem::test::report_unit);
  f.ch().close(db_unit);
  EXPECT_EQ(count, sys.reactions.size());
  std::vector<std::string> out;
  // Each reaction is written as name, Form and log K with four decimals, left-trimmed.
  for (const REACTION_T& r : sys.reactions)
    out.push_back(r.Name + ": " + ReactionForm(r, sys.phases, sys.phases.size()) + " log K " +
                  std::string(ltrim(fio::edit_f(r.LogK, 9, 4))));
  return out;
}

const SPECIES_T& species(const CHEMSYS_T& sys, const std::string& name) {
  // The name must exist in the system; a search that finds nothing would index phase 0.
  const SPEC_T s = PhaseFindSpecies(sys.phases, name, sys.phases.size());
  return sys.phases(s.iphase).species(s.ispecies);
}

double molvol(const CHEMSYS_T& sys, int p) { return std::get<MINERAL_T>(*sys.phases(p).model).MolVol; }

// Replaces the first occurrence only; if from is absent, find yields npos and std::string::replace
// throws out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

}  // namespace

TEST(PhreeqcDatabase, LogicalLines) {
  struct Case {
    const char* what;
    std::string records;
    std::vector<std::string> lines;  // up to and with the end of the file
  };
  // Parts after a semicolon keep their leading blank (" b"). Tabs turn into blanks, and # starts a
  // comment that also drops any semicolons after it. Blank lines and blank parts are skipped, a
  // line is cut to 160 characters, and past the end each read gives "end".
  const std::vector<Case> cases = {
      {"a record split at its semicolons", "a;b;c\nd\n", {"a", " b", " c", "d", "end"}},
      {"blank and comment lines passed over, tabs are blanks",
       "\n   \n# comment; with semicolon\n\tx\t1 # note\n", {" x 1", "end"}},
      {"blank parts of a split record passed over", ";x\na;\n ; \n", {" x", "a", "end"}},
      {"a comment ends the record before its semicolons", "a # b;c\n", {"a", "end"}},
      {"cut at 160 characters", std::string(159, 'x') + "yz\n", {std::string(159, 'x') + "y", "end"}},
      {"an empty file", "", {"end", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    f.write("lines.dat", c.records);
    ASSERT_TRUE(f.ch().open_input(db_unit, "lines.dat"));
    PHREEQC_LINE_T line;
    std::vector<std::string> got;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      // Each case reads exactly as many lines as it expects, so the empty file is read twice past
      // its end.
      PhreeqcReadLine(line, f.ch().input(db_unit));
      got.push_back(line.text);
    }
    EXPECT_EQ(got, c.lines);
  }
}

TEST(PhreeqcDatabase, Keywords) {
  // Block names count in any case and with words after them. Option lines that begin with blanks
  // and a dash do not, nor does a reaction line.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"SOLUTION_SPECIES", true},  {"Equilibrium_Phases 1", true}, {"RATES", true},
      {"END", true},               {"Calcite_endmember", true},    {"  -end", false},
      {"  -gamma 5.0 0.165", false}, {"Na+ + X- = NaX", false},    {"surface_master_species", true},
  };
  for (const auto& [line, keyword] : cases) EXPECT_EQ(PhreeqcIsKeyword(line), keyword) << line;
}

TEST(PhreeqcDatabase, CompletesTheSpecies) {
  ChemFiles f;
  const CHEMSYS_T sys = completed(f, database);
  // Ca+2 has no -gamma line and takes this ion size.
  const double default_size = 3.045994517209869;
  EXPECT_EQ(species(sys, "Na+").IonSize, 5.0);
  EXPECT_EQ(species(sys, "Na+").b_TJ, 0.165);
  EXPECT_DOUBLE_EQ(species(sys, "Ca+2").IonSize, default_size);
  // Without -gamma, b_TJ is 0.15276 times four for Ca+2 and once for OH-, and CO2 takes 0.1 from
  // its -llnl_gamma entry.
  EXPECT_DOUBLE_EQ(species(sys, "Ca+2").b_TJ, 0.15276 * 4);
  EXPECT_DOUBLE_EQ(species(sys, "CO2").b_TJ, 0.1);
  EXPECT_DOUBLE_EQ(species(sys, "OH-").b_TJ, 0.15276);
  // NaX gets charge 1.0 from the database and is not fictitious, while X- gets -1 and is marked
  // fictitious.
  EXPECT_EQ(species(sys, "NaX").Charge, 1.0);
  EXPECT_FALSE(species(sys, "NaX").Fict);
  EXPECT_EQ(species(sys, "X-").Charge, -1.0);
  EXPECT_TRUE(species(sys, "X-").Fict);
  // Gas and exchange species keep their activity parameters.
  EXPECT_EQ(species(sys, "CO2(g)").IonSize, 0.0);
  EXPECT_EQ(species(sys, "NaX").IonSize, 0.0);
  // 36.9 cm3/mol ends as 3.69e-5 m3/mol on the calcite phase.
  EXPECT_DOUBLE_EQ(molvol(sys, 3), 3.69e-5);
}

TEST(PhreeqcDatabase, MolarVolumeUnits) {
  // A bare number is taken as cm3/mol, and dm3 and m3 values are converted to the same 3.69e-5.
  for (const std::string vm : {"-Vm 36.9 cm3/mol", "-Vm 36.9", "-Vm 0.0369 dm3/mol", "-vm 3.69e-5 m3/mol"}) {
    SCOPED_TRACE(vm);
    ChemFiles f;
    const CHEMSYS_T sys = completed(f, replaced(database, "-Vm 36.9 cm3/mol", vm));
    EXPECT_DOUBLE_EQ(molvol(sys, 3), 3.69e-5);
  }
}

// A molar volume of 0 or below would give a mineral of the system no amount or a negative
// one: refused, with the option as written, its line and the database.  A gas takes no molar
// volume, so its -Vm is not looked at.
TEST(PhreeqcDatabase, MolarVolumesOfNoAmountRefused) {
  for (const std::string vm : {"-Vm -36.9 cm3/mol", "-Vm 0", "-Vm -1e-300 m3/mol"}) {
    SCOPED_TRACE(vm);
    ChemFiles f;
    EXPECT_THROW(completed(f, replaced(database, "-Vm 36.9 cm3/mol", vm)), RunStop);
    EXPECT_EQ(f.report(), porvane::chem::test::error_line(
                              "Error: the molar volume of phase calcite is not positive: " + vm, 20,
                              "test.dat"));
  }
  // The same -Vm 0 placed under CO2(g) is not read: calcite keeps its volume and the report stays
  // empty.
  ChemFiles f;
  const CHEMSYS_T sys =
      completed(f, replaced(database, "  CO2(g) = CO2\n", "  CO2(g) = CO2\n  -Vm 0\n"));
  EXPECT_DOUBLE_EQ(molvol(sys, 3), 3.69e-5);
  EXPECT_EQ(f.report(), "");
}

TEST(PhreeqcDatabase, ReactionsOfTheSystem) {
  ChemFiles f;
  // Log K values come at 25 C, from -analytic where it is given. The database entry Calcite
  // becomes the system species CaCO3(s) of phase calcite, and each Form lists the reactants and
  // products in the reader's own order.
  EXPECT_EQ(reactions(f, database),
            (std::vector<std::string>{
                "OH- formation: H2O = H+ + OH- log K -13.9948",
                "CO2 formation: 2H+ + CO3-2 = H2O + CO2 log K 16.6810",
                "NaX exchange: Na+ + X- = NaX log K 0.0000",
                "Calcite dissolution: CaCO3(s) = Ca+2 + CO3-2 log K -8.4800",
                "CO2(g) dissolution: CO2(g) = CO2 log K -1.4682"}));
}

// Every word in which "-l", "logk" or "log_k" stands, as written, gives the log K, but a word
// that begins with "-ll".
TEST(PhreeqcDatabase, LogKSpellings) {
  // "-LOG_K" and "-llnl_gamma" give no log K, so 0.0000. Where a line holds two options, the later
  // one wins.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-log_k -13.5", "-13.5000"}, {"log_k -13.5", "-13.5000"},   {"logk -13.5", "-13.5000"},
      {"-log_K -13.5", "-13.5000"}, {"-logK -13.5", "-13.5000"},   {"-log -13.5", "-13.5000"},
      {"-l -13.5", "-13.5000"},     {"-llnl_gamma 4.0", "0.0000"}, {"-LOG_K -13.5", "0.0000"},
      {"-log_k -13.5 -llnl_gamma 4.0", "-13.5000"},
  };
  for (const auto& [option, logk] : cases) {
    SCOPED_TRACE(option);
    ChemFiles f;
    EXPECT_EQ(reactions(f, "SOLUTION_SPECIES\nH2O = OH- + H+\n  " + option + "\n"),
              (std::vector<std::string>{"OH- formation: H2O = H+ + OH- log K " + logk}));
  }
}

TEST(PhreeqcDatabase, EntriesAndTheirLogK) {
  struct Case {
    const char* what;
    std::string db;
    std::vector<std::string> reactions;
  };
  const std::string calcite_entry = "PHASES\nCalcite\n  CaCO3 = CO3-2 + Ca+2\n";
  const std::string dissolution = "Calcite dissolution: CaCO3(s) = Ca+2 + CO3-2";
  // The later option wins. Two analytic coefficients give 1.0 + 0.002*298.15 = 1.5963, and a third
  // coefficient adds 298.15/298.15 = 1, giving 2.5963. delta_h alone leaves log K at 0. An
  // existing "(s)" is not doubled, Aragonite is skipped, and reactions with unknown or surface
  // species are dropped. Without a water species, H2O is removed from the reaction.
  const std::vector<Case> cases = {
      {"log_k then analytic", calcite_entry + "  -log_k 2.0\n  -analytic 1.0 0.002\n", {dissolution + " log K 1.5963"}},
      {"analytic then log_k", calcite_entry + "  -analytic 1.0 0.002\n  log_k 2.0\n", {dissolution + " log K 2.0000"}},
      {"three coefficients", calcite_entry + "  -a 1.0 0.002 298.15\n", {dissolution + " log K 2.5963"}},
      {"options are read as written", calcite_entry + "  -log_k 2.0\n  -LOG_K 3.0\n  logk -1.5\n",
       {dissolution + " log K -1.5000"}},
      {"only delta_h", calcite_entry + "  delta_h -2.297 kcal\n  -gamma 5.0 0.1\n", {dissolution + " log K 0.0000"}},
      {"the last word of a line counts", calcite_entry + "  -log_k 2.0 -l 3.5\n", {dissolution + " log K 3.5000"}},
      {"the marker already written", "PHASES\nCalcite\n  CaCO3(s) = CO3-2 + Ca+2\n  log_k -8.48\n",
       {dissolution + " log K -8.4800"}},
      {"a phase that the system lacks",
       "PHASES\nAragonite\n  CaCO3 = CO3-2 + Ca+2\n  log_k -8.3\nCalcite\n  CaCO3 = CO3-2 + Ca+2\n  log_k -8.48\n",
       {dissolution + " log K -8.4800"}},
      {"species the system lacks, surface species and exchange options",
       "SOLUTION_SPECIES\nCa+2 + H2O = CaOH+ + H+\n  log_k -12.78\n"
       "SURFACE_SPECIES\nHfo_wOH = Hfo_wOH\nH+ + OH- = H2O\n"
       "EXCHANGE_SPECIES\nNa+ + X- = NaX\n  -analytic 9.0\n  -gamma 4.0 0.075\n  log_k -0.5\n",
       {"NaX exchange: Na+ + X- = NaX log K -0.5000"}},
      {"water left out where the system has none",
       "SOLUTION_SPECIES\nH2O + Ca+2 = CaOH+ + H+\n  log_k -12.78\n",
       {"CaOH+ formation: Ca+2 = H+ + CaOH+ log K -12.7800"}},
  };
  const std::string no_water = porvane::chem::test::chemsys_file(
      "  <Phase Name=\"Aqueous\" Mob=\"liq\">\n   <Species Name=\"H+\"/>\n   <Species Name=\"Ca+2\"/>\n"
      "   <Species Name=\"CaOH+\"/>\n  </Phase>\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    // Only the case whose description starts with "water" uses the system without a water species.
    EXPECT_EQ(reactions(f, c.db, std::string(c.what).starts_with("water") ? no_water : system_file), c.reactions);
  }
}

TEST(PhreeqcDatabase, Faults) {
  struct Case {
    const char* what;
    std::string db;
    std::vector<std::string> stop;
  };
  const std::string no_equal = "Error reading phreeqc file: reaction with = is expected";
  // Each entry is read as a reaction where one is due, so a first-column log_k or a phase name at
  // the end of the file meets the missing "=" error.
  const std::vector<Case> cases = {
      {"solution species without =", "SOLUTION_SPECIES\nlog_k -14\nH2O = OH- + H+\n", {no_equal}},
      {"exchange species without =", "EXCHANGE_SPECIES\nX-\n", {no_equal}},
      {"an option line from the first column", "PHASES\nCalcite\n  CaCO3 = CO3-2 + Ca+2\nlog_k -8.48\n  -Vm 36.9\n",
       {no_equal}},
      {"a phase at the end of the file", "PHASES\nCalcite\n", {no_equal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      ChemFiles f;
      try {
        completed(f, c.db);
        ADD_FAILURE() << "no stop";
      } catch (const RunStop& stop) {
        // On the listing (the report channel), and from there to standard error.
        EXPECT_EQ(stop.lines(), c.stop);
        // The stop names the report channel's file, and the report holds the message once, after a
        // leading blank.
        EXPECT_EQ(stop.file(), "fort." + std::to_string(porvane::chem::test::report_unit));
        EXPECT_EQ(f.report(), " " + c.stop[0] + "\n");
      }
    }
    ChemFiles f;
    try {
      reactions(f, c.db);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.lines(), c.stop);
    }
  }
}

TEST(PhreeqcDatabase, MissingSpeciesListed) {
  // The database without the exchange block and the carbon dioxide gas.
  const std::string db = database.substr(0, database.find("EXCHANGE_SPECIES")) + "PHASES\nCalcite\n  CaCO3 = CO3-2 + Ca+2\nEND\n";
  ChemFiles f;
  // All missing species are listed before the run stops, in the order of the system's phases: the
  // gas, then the exchanger.
  const std::vector<std::string> missing = {"Error reading phreeqc: Species not found: CO2(g)",
                                            "Error reading phreeqc: Species not found: X-",
                                            "Error reading phreeqc: Species not found: NaX"};
  try {
    completed(f, db);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    // Listed on the listing (the report channel), and from there on standard error.
    EXPECT_EQ(stop.lines(), missing);
    EXPECT_EQ(f.report(), " " + missing[0] + "\n " + missing[1] + "\n " + missing[2] + "\n");
  }
}

TEST(PhreeqcDatabase, NumbersThatCannotBeRead) {
  // A -gamma with one number and a -Vm with a word fail as a number read, as fio::ReadError, not
  // as a RunStop.
  for (const std::string line : {"  -gamma 5.0\n", "  -Vm many\n"}) {
    SCOPED_TRACE(line);
    ChemFiles f;
    const std::string db = line.find("Vm") != std::string::npos
                               ? replaced(database, "  -Vm 36.9 cm3/mol\n", line)
                               : replaced(database, "\t-gamma\t5.0\t0.1650   # ion size of sodium\n", line);
    EXPECT_THROW(completed(f, db), fio::ReadError);
  }
  ChemFiles f;
  // An unreadable log K fails the reaction reader the same way.
  EXPECT_THROW(reactions(f, replaced(database, "-log_k 16.681", "-log_k high")), fio::ReadError);
}
