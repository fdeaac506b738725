// The chemical-system file read whole: the record, its numerical options and its output
// options with their files.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chemsys.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::report_unit;

namespace {

// Water, calcite and portlandite, with a gas: aqueous H2O, H+, OH-, Ca+2, CO3-2 (phase 1),
// CO2(g) (2), CaCO3(s) (3), Ca(OH)2(s) (4).  Four equilibrium reactions leave four
// components, found by row reduction.
const std::string sysf_phases =
    " <PhaseS>\n"
    "  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n   <Species Name=\"H+\"/>\n"
    "   <Species Name=\"OH-\"/>\n   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n"
    "  </Phase>\n"
    "  <Phase Name=\"CO2\" Mob=\"gas\">\n   <PhaseModel Type=\"Gas\"/>\n"
    "   <Species Name=\"CO2(g)\"/>\n  </Phase>\n"
    "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
    "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n"
    "  <Phase Name=\"Portlandite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.3e-5\"/>\n"
    "   <Species Name=\"Ca(OH)2(s)\"/>\n  </Phase>\n"
    " </PhaseS>\n";
// Reactions are numbered in this order, which is what SatI and Rate output lists resolve names to
// ("co2;water" gives 4 and 1).
const std::string sysf_reactions =
    " <ReactionS>\n"
    "  <Reaction Name=\"water\" Form=\"H2O = H+ + OH-\" LogK=\"-14\"/>\n"
    "  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n"
    "  <Reaction Name=\"portlandite\" Form=\"Ca(OH)2(s) = Ca+2 + 2OH-\" LogK=\"-5.2\"/>\n"
    "  <Reaction Name=\"co2\" Form=\"CO2(g) + 2OH- = CO3-2 + H2O\" LogK=\"9.8\"/>\n"
    " </ReactionS>\n";
// Row reduction derives the components; it is also what lets fromprim speciation take its
// primaries from them.
const std::string sysf_components = " <ComponentS Method=\"rref\"/>\n";

// The head is replaceable, so tests can drop the Name, set phreeqcfile or give an over-long name.
std::string sysf_text(const std::string& blocks, const std::string& head = "<ChemSys Name=\"lime\">") {
  return "<?xml version=\"1.0\"?>\n" + head + "\n" + blocks + "</ChemSys>\n";
}
// The extra blocks follow the components, and the full lime system precedes them.
std::string sysf_with(const std::string& more) {
  return sysf_text(sysf_phases + sysf_reactions + sysf_components + more);
}

// The file name matters beyond reading: the default output file names are derived from it.
CHEMSYS_T sysf_read(ChemFiles& f, const std::string& text,
                    const std::string& name = "lime_ChemSys.xml") {
  f.write(name, text);
  CHEMSYS_T sys;
  ChemSysReadXml(f.io(), sys, name, report_unit);
  return sys;
}

// The run stops with the message in the report.
void sysf_refused(const std::string& text, const std::string& message) {
  SCOPED_TRACE(message);
  ChemFiles f;
  EXPECT_THROW(sysf_read(f, text), RunStop);
  EXPECT_NE(f.report().find(message), std::string::npos) << f.report();
}

// Flattens to (phase, species) index pairs, both counted from 1, so whole lists can be compared at
// once.
std::vector<std::pair<int, int>> sysf_pairs(const ChemList<SPEC_T>& l) {
  std::vector<std::pair<int, int>> v;
  for (const SPEC_T& s : l) v.emplace_back(s.iphase, s.ispecies);
  return v;
}
std::vector<int> sysf_ints(const ChemList<std::int32_t>& l) { return {l.begin(), l.end()}; }

}  // namespace

TEST(ChemSysFile, RecordOfTheFile) {
  ChemFiles f;
  // Speciation is given in lower case here; the comparison with the method names is
  // case-insensitive.
  const CHEMSYS_T sys = sysf_read(f, sysf_with(" <Numerics Speciation=\"fromcomaqu\"/>\n"));
  EXPECT_EQ(sys.Name, "lime");
  EXPECT_EQ(sys.phases.size(), 4);
  // The aqueous phase is the liquid, the CO2 phase marked Mob="gas" is the gas, and the two
  // minerals are immobile.
  EXPECT_EQ((std::vector<int>{sys.nliq, sys.ngas, sys.nimm}), (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(sys.nequi, 4);
  EXPECT_EQ(sys.nkin, 0);
  EXPECT_EQ(ChemSysNumComAll(sys), 4);
  EXPECT_EQ(ChemSysNumCom(sys), 4);
  // The aqueous phase keeps its water species but adds no constraint: the water follows from
  // the balance of its component.  The gas has none, the two minerals have theirs.
  EXPECT_EQ(sysf_ints(sys.constr), (std::vector<int>{3, 4}));
  // One work entry per phase; dSatI of phase 1 has a column for each of that phase's five species.
  ASSERT_EQ(sys.work.size(), 4);
  EXPECT_EQ(sys.work(1).dSatI.rows(), 4);
  EXPECT_EQ(sys.work(1).dSatI.cols(), 5);
  EXPECT_EQ(sys.work(1).dLiq.rows(), 4);
  EXPECT_EQ(sys.work(3).dConcdU.cols(), 4);
  // No solve has run yet, and the empty report shows that a valid file leaves no warnings.
  EXPECT_EQ(sys.numerics.niter, 0);
  EXPECT_EQ(f.report(), "");
}

TEST(ChemSysFile, BlocksInAnyOrderAndOnlyTheFirstSystem) {
  ChemFiles f;
  const std::string numerics = " <Numerics Tol=\"1e-9\" UseLn=\"no\"/>\n";
  const std::string output = " <Output>\n  <VolF Phases=\"Calcite\"/>\n </Output>\n";
  const CHEMSYS_T a = sysf_read(f, sysf_with(numerics + output));
  ChemFiles g;
  const CHEMSYS_T b = sysf_read(
      g, sysf_text(output + numerics + sysf_components + sysf_reactions + sysf_phases) +
             "<ChemSys Name=\"second\">\n <Numerics Tol=\"1\"/>\n</ChemSys>\n");
  EXPECT_EQ(b.Name, "lime");
  EXPECT_EQ(b.phases.size(), a.phases.size());
  EXPECT_EQ(b.nequi, a.nequi);
  EXPECT_EQ(b.comps.size(), a.comps.size());
  // Same component names in the same order show that row reduction does not depend on the order of
  // the blocks.
  for (int k = 1; k <= a.comps.size(); ++k) EXPECT_EQ(b.comps(k).name, a.comps(k).name);
  EXPECT_EQ(b.numerics.Tol, 1e-9);
  EXPECT_FALSE(b.numerics.UseLn);
  EXPECT_EQ(sysf_ints(b.output.VolF), (std::vector<int>{3}));
}

TEST(ChemSysFile, DefaultsWithoutNumericsAndOutput) {
  ChemFiles f;
  const CHEMSYS_T sys = sysf_read(f, sysf_with("") , "lime_ChemSys.xml");
  const NUMERICS_T& n = sys.numerics;
  EXPECT_EQ(n.Method, "NR");
  EXPECT_EQ(n.Speciation, "FromComAqu");
  EXPECT_EQ(n.Tol, 1e-6);
  EXPECT_EQ(n.MaxIter, 20);
  EXPECT_EQ(n.MaxFac, 1000.0);
  EXPECT_TRUE(n.UseLn);
  EXPECT_EQ(n.TimeWeight, 1.0);
  EXPECT_TRUE(n.Primaries.empty());
  EXPECT_TRUE(n.secondaries.empty());
  EXPECT_EQ(sys.output.File, "lime_Chem.txt");
  EXPECT_EQ(sys.output.FileTime, "lime_ChemT.txt");
  // Without an Output element the file names are still set but no channel is opened: units stay 0
  // and no file is created.
  EXPECT_EQ(sys.output.unit, 0);
  EXPECT_EQ(sys.output.unittime, 0);
  EXPECT_TRUE(sys.output.Acti.empty() && sys.output.Conc.empty() && sys.output.Comp.empty() &&
              sys.output.Rate.empty() && sys.output.SatI.empty() && sys.output.VolF.empty());
  EXPECT_FALSE(std::filesystem::exists(f.dir() / "lime_Chem.txt"));
  // Without a name the system has its default one.
  const CHEMSYS_T unnamed =
      sysf_read(f, sysf_text(sysf_phases + sysf_reactions + sysf_components, "<ChemSys>"), "u.xml");
  EXPECT_EQ(unnamed.Name, "Chemical system");
}

TEST(ChemSysFile, ReactionsFromThePhreeqcDatabase) {
  ChemFiles f;
  // Identity lines such as "H+ = H+" add no reaction. Only H2O = OH- + H+ with its -log_k becomes
  // a reaction, leaving three species minus one reaction, so two components.
  f.write("w.dat",
          "SOLUTION_SPECIES\nH+ = H+\nH2O = H2O\nH2O = OH- + H+\n  -log_k -14.0\n"
          "Ca+2 = Ca+2\nEND\n");
  // The phreeqcfile is a PHREEQC output whose "Database file:" line names the .dat file that is
  // then read.
  f.write("w.out", "   Reading data base.\n------------------\nDatabase file: w.dat  (read 12:00)\n");
  const std::string phases =
      " <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n   <Species Name=\"H+\"/>\n"
      "   <Species Name=\"OH-\"/>\n  </Phase>\n </PhaseS>\n";
  // The reactions block of the file is passed over, kinetic reaction and all.
  const std::string ignored =
      " <ReactionS>\n  <Reaction Name=\"k\" Form=\"H+ = OH-\" Kin=\"yes\">\n"
      "   <RateLaw Type=\"Monod\" Phase=\"Aqueous\" Const=\"1\"/>\n  </Reaction>\n </ReactionS>\n";
  const CHEMSYS_T sys = sysf_read(
      f, sysf_text(phases + ignored + sysf_components, "<ChemSys phreeqcfile=\"w.out\">"));
  EXPECT_EQ(sys.nequi, 1);
  EXPECT_EQ(sys.nkin, 0);
  ASSERT_EQ(sys.reactions.size(), 1);
  EXPECT_DOUBLE_EQ(sys.reactions(1).LogK, -14.0);
  EXPECT_EQ(ChemSysNumCom(sys), 2);
}

TEST(ChemSysFile, RefusedFiles) {
  const std::string body = sysf_phases + sysf_reactions + sysf_components;
  struct Case {
    std::string text, message;
  };
  // A root that is not ChemSys, a ChemSys with no phases, and an unopenable phreeqcfile are each
  // fatal.
  const std::vector<Case> cases = {
      {"<?xml version=\"1.0\"?>\n<System/>\n", "Error: No chemical system found"},
      {"<?xml version=\"1.0\"?>\n<ChemSys Name=\"empty\"/>\n",
       "Error: Chemical system must have at least one phase and one component"},
      {sysf_text(body, "<ChemSys phreeqcfile=\"none.out\">"), "Error opening file: none.out"},
  };
  for (const Case& c : cases) sysf_refused(c.text, c.message);
  // A missing file is a file without a system.
  ChemFiles f;
  CHEMSYS_T sys;
  // Opening a missing file is not reported separately; it reads as no system, with the file name
  // in the report.
  EXPECT_THROW(ChemSysReadXml(f.io(), sys, "absent_ChemSys.xml", report_unit), RunStop);
  EXPECT_NE(f.report().find("Error: No chemical system found"), std::string::npos);
  EXPECT_NE(f.report().find("absent_ChemSys.xml"), std::string::npos);
}

TEST(ChemSysFile, RefusedPhreeqcOutputFiles) {
  const std::string phases =
      " <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H+\"/>\n  </Phase>\n </PhaseS>\n";
  struct Case {
    std::string output, message;
  };
  // The output must hold a "Database file:" line, that line must name a file ending in .dat, and
  // that file must open.
  const std::vector<Case> cases = {
      {"no database named here\n", "Error: no Database file: line in p.out"},
      {"Database file: phreeqc.db\n", "Error: the Database file: line of p.out names no .dat file"},
      {"Database file: missing.dat\n", "Error opening file: missing.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ChemFiles f;
    f.write("p.out", c.output);
    EXPECT_THROW(sysf_read(f, sysf_text(phases + sysf_components, "<ChemSys phreeqcfile=\"p.out\">")),
                 RunStop);
    EXPECT_NE(f.report().find(c.message), std::string::npos) << f.report();
  }
}

TEST(ChemSysFile, NumericalOptions) {
  ChemFiles f;
  const CHEMSYS_T sys = sysf_read(
      f, sysf_with(" <Numerics Method=\"nr\" Speciation=\"FromPrim \" Tol=\"1d-8\" MaxIter=\"7\""
                   " MaxFac=\"10\" UseLn=\"NO\" TimeWeight=\"0.5\""
                   " Primaries=\"H2O;Ca+2;CO3-2; H+\"/>\n"));
  const NUMERICS_T& n = sys.numerics;
  EXPECT_EQ(n.Method, "nr");
  EXPECT_EQ(n.Speciation, "FromPrim");
  EXPECT_EQ(speciation_method(n.Speciation), SpeciationMethod::fromprim);
  EXPECT_EQ(n.Tol, 1e-8);
  EXPECT_EQ(n.MaxIter, 7);
  EXPECT_EQ(n.MaxFac, 10.0);
  EXPECT_FALSE(n.UseLn);
  EXPECT_EQ(n.TimeWeight, 0.5);
  // Primaries keep their written order. The secondaries are every other species in
  // phase-then-species order: OH-, CO2(g), CaCO3(s), Ca(OH)2(s).
  EXPECT_EQ(sysf_pairs(n.Primaries),
            (std::vector<std::pair<int, int>>{{1, 1}, {1, 4}, {1, 5}, {1, 2}}));
  EXPECT_EQ(sysf_pairs(n.secondaries),
            (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {3, 1}, {4, 1}}));
  // With primaries given, no constraints are kept, unlike the {3, 4} under fromcomaqu.
  EXPECT_TRUE(sys.constr.empty());
  // The ends of the ranges of the tolerance, the iteration limit and the time weight are taken.
  for (const auto& [tol, max_iter, weight] :
       {std::tuple{"1e-14", "0", "0"}, std::tuple{"1", "1000", "1"}}) {
    ChemFiles g;
    const CHEMSYS_T s = sysf_read(g, sysf_with(" <Numerics Tol=\"" + std::string(tol) +
                                                 "\" MaxIter=\"" + max_iter +
                                                 "\" TimeWeight=\"" + weight + "\"/>\n"));
    EXPECT_EQ(s.numerics.Tol, std::stod(tol));
    EXPECT_EQ(s.numerics.MaxIter, std::stoi(max_iter));
    EXPECT_EQ(s.numerics.TimeWeight, std::stod(weight));
  }
}

TEST(ChemSysFile, PrimariesFromTheComponentsAndTheSecondariesInOrder) {
  // Two liquid phases of 5 and 3 species tied by 5 reactions leave 3 components.
  const std::string phases =
      " <PhaseS>\n  <Phase Name=\"P\" Mob=\"liq\">\n   <Species Name=\"A1\"/>\n"
      "   <Species Name=\"A2\"/>\n   <Species Name=\"A3\"/>\n   <Species Name=\"A4\"/>\n"
      "   <Species Name=\"A5\"/>\n  </Phase>\n  <Phase Name=\"Q\" Mob=\"liq\">\n"
      "   <Species Name=\"B1\"/>\n   <Species Name=\"B2\"/>\n   <Species Name=\"B3\"/>\n"
      "  </Phase>\n </PhaseS>\n"
      " <ReactionS>\n  <Reaction Form=\"A1 = A2\"/>\n  <Reaction Form=\"A3 = A2\"/>\n"
      "  <Reaction Form=\"A5 = A4\"/>\n  <Reaction Form=\"B2 = B1\"/>\n"
      "  <Reaction Form=\"B3 = B1\"/>\n </ReactionS>\n";
  {
    ChemFiles f;
    // Eight species tied by five reactions leave three components, so exactly three primaries are
    // needed. The secondaries are the remaining five in phase-then-species order.
    const CHEMSYS_T sys = sysf_read(
        f, sysf_text(phases + sysf_components +
                     " <Numerics Speciation=\"fromprim\" Primaries=\"A2;A4; B1\"/>\n"));
    EXPECT_EQ(sysf_pairs(sys.numerics.Primaries),
              (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}, {2, 1}}));
    EXPECT_EQ(sysf_pairs(sys.numerics.secondaries),
              (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 5}, {2, 2}, {2, 3}}));
  }
  {
    // Without Primaries the species that name the components of the row reduction.
    ChemFiles f;
    const CHEMSYS_T sys =
        sysf_read(f, sysf_text(phases + sysf_components + " <Numerics Speciation=\"fromprim\"/>\n"));
    ASSERT_EQ(sys.numerics.Primaries.size(), 3);
    for (int u = 1; u <= 3; ++u) {
      EXPECT_EQ(sys.numerics.Primaries(u).iphase, sys.comps(u).iphase);
      EXPECT_EQ(sys.numerics.Primaries(u).ispecies, sys.comps(u).ispec);
    }
    EXPECT_EQ(sys.numerics.secondaries.size(), 5);
  }
  {
    // Under fromcomaqu the primaries are not looked at.
    ChemFiles f;
    // Speciation defaults to fromcomaqu, so the names are never resolved and no error is raised
    // for them.
    const CHEMSYS_T sys = sysf_read(
        f, sysf_text(phases + sysf_components + " <Numerics Primaries=\"nothing;at;all;x\"/>\n"));
    EXPECT_TRUE(sys.numerics.Primaries.empty());
    EXPECT_TRUE(sys.numerics.secondaries.empty());
  }
}

TEST(ChemSysFile, RefusedNumericalOptions) {
  // The lime system has four components, so two primaries are too few and five too many. "h+"
  // resolves to H+ because the lookup ignores case, making H+ named twice. Messages echo the value
  // as written ("-1e-6", "1e6"). With the default Tol 1e-6 the MaxFac bound is 1.00001; with Tol
  // 1e-3 it is 1.01.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Method=\"Picard\"", "Error: No such numerical method"},
      {"Speciation=\"fromall\"", "Error: No such numerical method"},
      {"UseLn=\"true\"", "Error: No such option for UseLn"},
      {"Speciation=\"fromprim\" Primaries=\"H2O;H+\"", "Error: To few primary species."},
      {"Speciation=\"fromprim\" Primaries=\"H2O;H+;OH-;Ca+2;CO3-2\"", "Error: To many primary species."},
      {"Speciation=\"fromprim\" Primaries=\"H2O;H+;Na+;Ca+2\"", "Error: Primary species not found."},
      {"Speciation=\"fromprim\" Primaries=\"H2O;h+;H+;Ca+2\"", "Error: Primary species named twice."},
      {"MaxIter=\"-1\"", "Error: MaxIter=-1 lies outside 0 to 1000"},
      {"MaxIter=\"1001\"", "Error: MaxIter=1001 lies outside 0 to 1000"},
      {"MaxIter=\"100000000\" Tol=\"1e-8\"", "Error: MaxIter=100000000 lies outside 0 to 1000"},
      {"MaxIter=\"2.5\"", "Error: the value of MaxIter is not a whole number"},
      {"Tol=\"0\"", "Error: Tol=0 lies outside 1e-14 to 1"},
      {"Tol=\"-1e-6\"", "Error: Tol=-1e-6 lies outside 1e-14 to 1"},
      {"Tol=\"1e-300\"", "Error: Tol=1e-300 lies outside 1e-14 to 1"},
      {"Tol=\"9.9e-15\"", "Error: Tol=9.9e-15 lies outside 1e-14 to 1"},
      {"Tol=\"1.5\"", "Error: Tol=1.5 lies outside 1e-14 to 1"},
      // A step held at MaxFac must not count as converged: MaxFac from 1 + 10 Tol on.
      {"MaxFac=\"1\"", "Error: MaxFac=1 lies below 1 + 10 Tol = 1.00001"},
      {"MaxFac=\"0.5\"", "Error: MaxFac=0.5 lies below 1 + 10 Tol = 1.00001"},
      {"MaxFac=\"1.000001\"", "Error: MaxFac=1.000001 lies below 1 + 10 Tol = 1.00001"},
      {"MaxFac=\"1.000009\"", "Error: MaxFac=1.000009 lies below 1 + 10 Tol = 1.00001"},
      {"Tol=\"1e-3\" MaxFac=\"1.005\"", "Error: MaxFac=1.005 lies below 1 + 10 Tol = 1.01"},
      {"TimeWeight=\"half\"", "Error: the value of TimeWeight is not a number"},
      {"TimeWeight=\"1e6\"", "Error: TimeWeight=1e6 lies outside 0 to 1"},
      {"TimeWeight=\"1e300\"", "Error: TimeWeight=1e300 lies outside 0 to 1"},
      {"TimeWeight=\"1.0000001\"", "Error: TimeWeight=1.0000001 lies outside 0 to 1"},
      {"TimeWeight=\"-0.5\"", "Error: TimeWeight=-0.5 lies outside 0 to 1"},
  };
  for (const auto& [attributes, message] : cases)
    sysf_refused(sysf_with(" <Numerics " + attributes + "/>\n"), message);
  // Components listed by hand name no species to take as primaries.
  const std::string manual =
      " <ComponentS>\n  <Component Form=\"H2O + OH-\"/>\n  <Component Form=\"H+ - OH-\"/>\n"
      "  <Component Form=\"Ca+2 + CaCO3(s)\"/>\n  <Component Form=\"CO3-2 + CaCO3(s)\"/>\n"
      " </ComponentS>\n";
  const std::string phases =
      " <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n   <Species Name=\"H+\"/>\n"
      "   <Species Name=\"OH-\"/>\n   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n"
      "  </Phase>\n  <Phase Name=\"Calcite\">\n   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n"
      " </PhaseS>\n <ReactionS>\n  <Reaction Form=\"H2O = H+ + OH-\"/>\n"
      "  <Reaction Form=\"CaCO3(s) = Ca+2 + CO3-2\"/>\n </ReactionS>\n";
  // With components given as Forms and no Method="rref", fromprim has no primaries to take and
  // refuses.
  sysf_refused(sysf_text(phases + manual + " <Numerics Speciation=\"fromprim\"/>\n"),
               "Error: Primary species must be specified or Rref method used for components.");
}

// MaxFac written as the decimal of 1 + 10 Tol reaches its bound, whatever the rounding of the
// bound in binary (Tol 0.07 gives 1.7000000000000002 against a MaxFac of 1.7), for every Tol
// of one or two digits from 1e-3 to 1; 1e-9 below it is refused, with the bound shown to its
// last bit, above the value refused.
TEST(ChemSysFile, LeastStepLimitAsWritten) {
  // A number given as an integer scaled by 10^decimals, as a decimal text.
  const auto decimal = [](long long scaled, int decimals) {
    std::string digits = std::to_string(scaled);
    if (decimals == 0) return digits;
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
    return digits;
  };
  // Tol is d × 10^-k, and tol_e5 is d × 10^(5-k); the filter keeps only Tol from 1e-3 to 1. For d
  // = 7 and k = 2: ten is 10 and Tol is "7e-2". at_bound is decimal(17, 1) = "1.7". below is
  // 1700000000 - 1 with nine decimals, "1.699999999".
  for (int k = 1; k <= 5; ++k)
    for (int d = 1; d <= 99; ++d) {
      long long ten = 1;  // 10^(k-1)
      for (int i = 1; i < k; ++i) ten *= 10;
      const long long tol_e5 = d * 10000LL / ten;  // Tol in units of 1e-5
      if (tol_e5 < 100 || tol_e5 > 100000) continue;
      const std::string tol = std::to_string(d) + "e-" + std::to_string(k);
      const std::string at_bound = decimal(ten + d, k - 1);
      long long below_scaled = ten + d;  // the bound less 1e-9, with nine decimals
      for (int i = k - 1; i < 9; ++i) below_scaled *= 10;
      const std::string below = decimal(below_scaled - 1, 9);
      SCOPED_TRACE("Tol " + tol + ", MaxFac " + at_bound + " and " + below);
      {
        ChemFiles f;
        CHEMSYS_T sys;
        EXPECT_NO_THROW(sys = sysf_read(f, sysf_with(" <Numerics Tol=\"" + tol + "\" MaxFac=\"" +
                                                     at_bound + "\"/>\n")))
            << f.report();
        EXPECT_EQ(sys.numerics.MaxFac, std::stod(at_bound));
      }
      ChemFiles f;
      EXPECT_THROW(sysf_read(f, sysf_with(" <Numerics Tol=\"" + tol + "\" MaxFac=\"" + below + "\"/>\n")),
                   RunStop);
      const std::string head = " Error: MaxFac=" + below + " lies below 1 + 10 Tol = ";
      const std::string report = f.report();
      ASSERT_TRUE(report.starts_with(head)) << report;
      // The bound is the text between the fixed head and the next blank of the report.
      const std::string bound = report.substr(head.size(), report.find(' ', head.size()) - head.size());
      // The bound as the reading computes it, read back bit for bit, and the value below it.
      EXPECT_EQ(std::stod(bound), 1.0 + 10.0 * std::stod(tol)) << bound;
      EXPECT_LT(std::stod(below), std::stod(bound)) << bound;
    }
}

TEST(ChemSysFile, OutputOptionsAndFiles) {
  ChemFiles f;
  f.write("lime_ChemT.txt", "kept\n");
  const CHEMSYS_T sys = sysf_read(
      f, sysf_with(" <Output>\n  <Acti Species=\"h+;CO3-2\"/>\n  <Conc Species=\"CaCO3(s)\"/>\n"
                   "  <Comp Components=\"" + std::string() + "H2O;Ca+2\"/>\n"
                   "  <SatI Reactions=\"calcite\"/>\n  <Rate Reactions=\"co2;water\"/>\n"
                   "  <VolF Phases=\"portlandite;Calcite\"/>\n  <Conc/>\n  <Other Species=\"x\"/>\n"
                   "  <SatI Reactions=\"water\"/>\n </Output>\n"));
  const OUTPUT_T& o = sys.output;
  EXPECT_EQ(sysf_pairs(o.Acti), (std::vector<std::pair<int, int>>{{1, 2}, {1, 5}}));
  EXPECT_EQ(sysf_pairs(o.Conc), (std::vector<std::pair<int, int>>{{3, 1}}));
  ASSERT_EQ(o.Comp.size(), 2);
  EXPECT_EQ(sys.comps(o.Comp(1)).name, "H2O");
  EXPECT_EQ(sys.comps(o.Comp(2)).name, "Ca+2");
  EXPECT_EQ(sysf_ints(o.SatI), (std::vector<int>{1}));  // the later list replaces the first
  // Lists keep the written order, not the order of the reactions or phases.
  EXPECT_EQ(sysf_ints(o.Rate), (std::vector<int>{4, 1}));
  EXPECT_EQ(sysf_ints(o.VolF), (std::vector<int>{4, 3}));
  // Both files are open, the existing one as it was.
  EXPECT_GT(o.unit, 0);
  EXPECT_GT(o.unittime, 0);
  EXPECT_TRUE(std::filesystem::exists(f.dir() / "lime_Chem.txt"));
  EXPECT_EQ(f.read("lime_ChemT.txt"), "kept\n");
}

TEST(ChemSysFile, OutputFileNamesAndChannels) {
  {
    // An empty Output element opens the two files of the default names, on the first channels
    // that nothing holds (not standard input, output or error).
    ChemFiles f;
    // Claiming channels 1 to 3 makes 4 the first free one for the concentration file.
    for (int u : {1, 2, 3}) f.ch().claim(u, "other output");
    CHEMSYS_T sys = sysf_read(f, sysf_with(" <Output/>\n"));
    EXPECT_EQ(sys.output.unit, 4);
    EXPECT_EQ(sys.output.unittime, 7);
    EXPECT_TRUE(f.ch().is_open(4) && f.ch().is_open(7));
    EXPECT_TRUE(std::filesystem::exists(f.dir() / "lime_ChemT.txt"));
    // Destroying the system closes them, and a new reading opens them again.
    ChemSysDestroy(f.ch(), sys);
    EXPECT_FALSE(f.ch().is_open(4) || f.ch().is_open(7));
    EXPECT_TRUE(sys.phases.empty());
    EXPECT_TRUE(sys.Name.empty());
    sys = sysf_read(f, sysf_with(" <Output/>\n"));
    EXPECT_EQ(sys.output.unit, 4);
  }
  const std::vector<std::pair<std::string, std::string>> names = {
      {"a.xml", "aChem.txt"}, {"caseChemSys.v2.xml", "caseChem.txt"}, {"plain", "plainChem.txt"}};
  for (const auto& [file, chem] : names) {
    ChemFiles f;
    const CHEMSYS_T sys = sysf_read(f, sysf_with(" <Output/>\n"), file);
    EXPECT_EQ(sys.output.File, chem);
  }
  ChemFiles f;
  const CHEMSYS_T sys =
      sysf_read(f, sysf_with(" <Output File=\"c.txt\" FileTime=\"t.txt\"/>\n"));
  EXPECT_EQ(sys.output.File, "c.txt");
  EXPECT_EQ(sys.output.FileTime, "t.txt");
  EXPECT_TRUE(std::filesystem::exists(f.dir() / "t.txt"));
}

TEST(ChemSysFile, RefusedOutputOptions) {
  // Any name that is not found refuses the whole list, and an empty list counts as not found.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<Acti Species=\"\"/>", "Error: Species for output activity not found."},
      {"<Conc Species=\"H+;Na+\"/>", "Error: Species for output concentration not found."},
      {"<Comp Components=\"Na\"/>", "Error: Component for output concentration not found."},
      {"<SatI Reactions=\"gypsum\"/>", "Error: Reaction for output saturation index not found."},
      {"<Rate Reactions=\"\"/>", "Error: Reaction for output rate not found."},
      {"<VolF Phases=\"Gypsum\"/>", "Error: Phase for output volume fraction not found."},
  };
  for (const auto& [child, message] : cases)
    sysf_refused(sysf_with(" <Output>\n  " + child + "\n </Output>\n"), message);
  sysf_refused(sysf_with(" <Output File=\"same.txt\" FileTime=\"same.txt\"/>\n"),
               "Error: File and FileTime of Output name the same file");
}

// A component's Form holds up to 200 characters, every other value 80: whatever the order of
// the blocks, every search for a block passes over the components, and only a Form longer
// than 200 characters is refused.
TEST(ChemSysFile, LongFormsInEveryOrderOfTheBlocks) {
  const std::string phases =
      " <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"Ca+2\"/>\n"
      "   <Species Name=\"CO3-2\"/>\n  </Phase>\n  <Phase Name=\"Calcite\">\n"
      "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n";
  const std::string reactions =
      " <ReactionS>\n  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\"/>\n"
      " </ReactionS>\n";
  const std::string numerics = " <Numerics Tol=\"1e-9\"/>\n";
  const std::string output = " <Output>\n  <VolF Phases=\"Calcite\"/>\n </Output>\n";
  for (const int length : {80, 81, 200, 201})
    for (const std::string order : {"PRCNO", "CPRNO", "PRNOC", "ONCRP"}) {
      SCOPED_TRACE("Form of " + std::to_string(length) + " characters, blocks " + order);
      // Ca+2, blanks, + CaCO3(s): the blanks part the terms and make up the length.
      const std::string form = "Ca+2" + std::string(static_cast<std::size_t>(length - 14), ' ') +
                               "+ CaCO3(s)";
      ASSERT_EQ(form.size(), static_cast<std::size_t>(length));
      const std::string components = " <ComponentS>\n  <Component Name=\"Ca\" Form=\"" + form +
                                     "\"/>\n  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s)\"/>\n"
                                     " </ComponentS>\n";
      std::string blocks;
      // Each letter places one block: P phases, R reactions, C components, N numerics, O output.
      for (const char b : order)
        blocks += b == 'P' ? phases : b == 'R' ? reactions : b == 'C' ? components
                                                 : b == 'N' ? numerics : output;
      ChemFiles f;
      if (length > 200) {
        EXPECT_THROW(sysf_read(f, sysf_text(blocks)), RunStop);
        // The first error in the report must be the 200-character one, so no search for another
        // block stopped earlier at the 80-character limit.
        EXPECT_EQ(f.report().find("Error:"),
                  f.report().find("Error: attribute value longer than 200 characters"))
            << f.report();
        continue;
      }
      const CHEMSYS_T sys = sysf_read(f, sysf_text(blocks));
      EXPECT_EQ(f.report(), "");
      ASSERT_EQ(sys.comps.size(), 2);
      // Component Ca has coefficient 1 for Ca+2 and 0 for CO3-2 in phase 1, and 1 for CaCO3(s) in
      // phase 2, whatever the blanks.
      EXPECT_EQ(sys.comps(1).coef(1).c.values(), (std::vector<double>{1, 0}));
      EXPECT_EQ(sys.comps(1).coef(2).c.values(), (std::vector<double>{1}));
      EXPECT_EQ(sys.numerics.Tol, 1e-9);
      // Calcite is phase 2 in this smaller system.
      EXPECT_EQ(sysf_ints(sys.output.VolF), (std::vector<int>{2}));
    }
}

// The tag a reader acts on keeps to 80 characters a value, wherever the search found it.
TEST(ChemSysFile, LongValuesOfTheTagsReadRefused) {
  const std::string long_name(81, 'x');
  // Primaries, though not resolved under fromcomaqu, are still held to 80 characters, as are File
  // and the ChemSys Name.
  for (const std::string& text :
       {sysf_with(" <Numerics Speciation=\"fromcomaqu\" Primaries=\"" + long_name + "\"/>\n"),
        sysf_with(" <Output File=\"" + long_name + "\"/>\n"),
        sysf_text(sysf_phases + sysf_reactions + sysf_components,
                  "<ChemSys Name=\"" + long_name + "\">")})
    sysf_refused(text, "Error: attribute value longer than 80 characters");
}
