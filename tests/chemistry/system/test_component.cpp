/*
 * Tests how chemical components are read, built, written and parsed. Each case builds a
 * chemical-system XML text from string pieces, and read_comp_system feeds it through the phase,
 * reaction and component readers in the same order the full reader uses. The resulting components
 * are compared as text lines made by describe_comps. A fresh ChemFiles per case holds the
 * in-memory files and collects the report. Successful cases expect an empty report. Failing cases
 * expect a RunStop exception plus a report line with the message and the expected line number.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chemsys.hpp"
#include "chemistry/system/component.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::error_line;

namespace {

// Calcite in water, with a gas: 5 liquid species, CO2(g), CaCO3(s).  Lines 1 to 17.
const std::string calcite_phases =
    "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n"
    "  <Phase Name=\"Aqueous\" Mob=\"liq\">\n"
    "   <Species Name=\"H2O\"/>\n   <Species Name=\"H+\"/>\n   <Species Name=\"OH-\"/>\n"
    "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
    "  <Phase Name=\"Gas\" Mob=\"gas\">\n   <Species Name=\"CO2(g)\"/>\n  </Phase>\n"
    "  <Phase Name=\"Calcite\" Mob=\"imm\">\n   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n"
    " </PhaseS>\n";

// Builds a ReactionS element with one equilibrium Reaction per form. When kinetic is non-empty, it
// adds one kinetic reaction with a Monod rate law on the Calcite phase. Every element takes one
// line, so the block has forms.size() + 2 lines, or 3 more with a kinetic reaction.
std::string reactions_of(const std::vector<std::string>& forms, const std::string& kinetic = "") {
  std::string s = " <ReactionS>\n";
  for (const std::string& f : forms) s += "  <Reaction Form=\"" + f + "\"/>\n";
  if (!kinetic.empty())
    s += "  <Reaction Form=\"" + kinetic + "\" Kin=\"yes\">\n"
         "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1\"/>\n  </Reaction>\n";
  return s + " </ReactionS>\n";
}

const std::string water = "H2O = H+ + OH-";
const std::string calcite = "CaCO3(s) = Ca+2 + CO3-2";

// Reads phases, reactions and components of a chemical-system file as the reader of the
// whole file does: each from the ChemSys start tag.
CHEMSYS_T read_comp_system(ChemFiles& f, const std::string& text) {
  CHEMSYS_T sys = f.read_phases(text);
  XMLFILE_T h = f.open("sys_ChemSys.xml");
  XmlTag t;
  // Skips ahead to the ChemSys start tag (or the end of the file), because the reaction reader
  // expects the handle and tag positioned there.
  do XML_GET(f.io(), h, t, chem_slots);
  while (XML_OK(h) && !is_tag(t, "ChemSys"));
  // The reaction reader fills nequi and nkin, which the component reader then uses, so the two
  // calls cannot swap.
  ReactionReadXml(f.io(), sys.reactions, sys.phases, sys.phases.size(), sys.nequi, sys.nkin, h, t);
  sys.nhet = sys.nholc = sys.nhoi = -1;  // the reader zeroes them
  XML_REPOSITION(f.io(), h);  // the reaction reader read ahead on a copy
  CompReadXml(f.io(), sys.comps, sys.phases, sys.reactions, sys.phases.size(), sys.reactions.size(),
              sys.nequi, sys.nliq, sys.ngas, sys.nimm, sys.nhet, sys.nholc, sys.nhoi, h, t);
  XML_CLOSE(f.io(), h);
  return sys;
}

// Each component as its name and its non-zero coefficients by species name.
std::string describe_comps(const CHEMSYS_T& sys, const COMP_T& c) {
  // Entries follow phase order and then species order, not the order in the Form. For example, "-
  // OH- + H+" comes out as "H+ 1 OH- -1". Coefficients use default stream formatting, so 1.0
  // prints as 1.
  std::string s = c.name + ":";
  for (int p = 1; p <= sys.phases.size(); ++p)
    for (int j = 1; j <= sys.phases(p).species.size(); ++j)
      if (c.coef(p).c(j) != 0.0) {
        std::ostringstream v;
        v << c.coef(p).c(j);
        s += " " + sys.phases(p).species(j).Name + " " + v.str();
      }
  return s;
}
std::vector<std::string> describe_comps(const CHEMSYS_T& sys) {
  std::vector<std::string> out;
  for (const COMP_T& c : sys.comps) out.push_back(describe_comps(sys, c));
  return out;
}

}  // namespace

TEST(ComponentNames, SplitAtSemicolons) {
  struct Case {
    std::string text;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"a;b;c", {"a", "b", "c"}},
      {"a; b", {"a", "b"}},
      {"a;;b", {"a", "", "b"}},
      {"a;", {"a", ""}},
      {"   Ca+2  ", {"Ca+2"}},
      {"   ", {""}},
      {"", {""}},
      {";", {"", ""}},
      {"  " + std::string(85, 'x') + ";y", {std::string(80, 'x'), "y"}},
  };
  // The names vector starts as {"old"} so that each case shows the vector is replaced, not
  // appended to. The cases show that blanks around a name are trimmed, empty pieces are kept, and
  // a name is cut to 80 characters.
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    std::vector<std::string> names = {"old"};
    int count = 0;
    CompSplitNames(c.text, names, count);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(count, static_cast<int>(c.names.size()));
  }
}

// Reads hand-written component lists and checks names, coefficients, the het/holc/hoi counts and
// each component's kin values. Expected components come out grouped het, then holc, then hoi, each
// group in file order. Other elements inside ComponentS are skipped, and an unnamed component
// takes its position among the Component elements as its name ("1", "5").
TEST(Components, ListedInTheFile) {
  struct Case {
    const char* what;
    std::string reactions, components;
    std::vector<std::string> comps;
    int nhet, nholc, nhoi;
    std::vector<std::vector<double>> kin;  // per component
  };
  const std::string eq = reactions_of({water, calcite});
  const std::string five =
      "  <Component Name=\"H2O\" Type=\"holc\" Form=\"H2O + OH-\"/>\n"
      "  <Component Name=\"H+\" Type=\"HolC\" Form=\"H+ - OH-\"/>\n"
      "  <Component Name=\"Ca\" Form=\"Ca+2 + CaCO3(s)\"/>\n"
      "  <Component Name=\"C\" Type=\"HET\" Form=\"CO3-2 +CaCO3(s) +2 CO2(g)  - 2CO2(g)\"/>\n"
      "  <Component Name=\"Gas\" Form=\"CO2(g)\"/>\n";
  // For kin, take the kinetic reaction CaCO3(s) = Ca+2 + CO3-2, with stoichiometry -1, +1, +1.
  // Component Ca (-1 Ca+2, -1 CO3-2) gives -1 - 1 = -2. C (CO3-2 + CaCO3(s)) gives 1 - 1 = 0. The
  // hoi component CaCO3(s) gives -1. Without a kinetic reaction, kin is empty.
  const std::vector<Case> cases = {
      {"types ordered het, holc, hoi in the order read; no Method is manual",
       reactions_of({water}, calcite),
       " <ComponentS>\n  <Component Type=\"hoi\" Form=\"CaCO3(s)\"/>\n"
       "  <Component Name=\"H2O\" Type=\"holc\" Form=\"H2O + OH-\"/>\n"
       "  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s)\"/>\n  <Other Form=\"x\"/>\n"
       "  <Component Name=\"Ca\" Type=\"het\" Form=\"- Ca+2 - CO3-2\"/>\n"
       "  <Component Form=\"CO2(g)\" Type=\"Het\"/>\n"
       "  <Component Name=\"H+\" Type=\"HolC\" Form=\"+ 2 H+ - 2OH-\"/>\n </ComponentS>\n",
       {"C: CO3-2 1 CaCO3(s) 1", "Ca: Ca+2 -1 CO3-2 -1", "5: CO2(g) 1",
        "H2O: H2O 1 OH- 1", "H+: H+ 2 OH- -2", "1: CaCO3(s) 1"},
       3, 2, 1, {{0}, {-2}, {0}, {0}, {0}, {-1}}},
      {"capitals in tags, attribute names and Method; a species named twice is summed", eq,
       " <COMPONENTS METHOD=\"MANUAL\">\n" + five + " </COMPONENTS>\n",
       {"Ca: Ca+2 1 CaCO3(s) 1", "C: CO3-2 1 CaCO3(s) 1", "Gas: CO2(g) 1", "H2O: H2O 1 OH- 1",
        "H+: H+ 1 OH- -1"},
       3, 2, 0, {{}, {}, {}, {}, {}}},
      {"kinetic changes of het components", reactions_of({water}, calcite),
       " <ComponentS Method=\"manual\">\n" + five +
           "  <Component Name=\"X\" Form=\"CaCO3(s)\"/>\n </ComponentS>\n",
       {"Ca: Ca+2 1 CaCO3(s) 1", "C: CO3-2 1 CaCO3(s) 1", "Gas: CO2(g) 1", "X: CaCO3(s) 1",
        "H2O: H2O 1 OH- 1", "H+: H+ 1 OH- -1"},
       4, 2, 0, {{0}, {0}, {0}, {-1}, {0}, {0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    const CHEMSYS_T sys = read_comp_system(f, calcite_phases + c.reactions + c.components + "</ChemSys>\n");
    EXPECT_EQ(describe_comps(sys), c.comps);
    EXPECT_EQ(sys.nhet, c.nhet);
    EXPECT_EQ(sys.nholc, c.nholc);
    EXPECT_EQ(sys.nhoi, c.nhoi);
    // Compares only as many components as both the system and the case hold, so a count mismatch
    // shows up through describe_comps instead of an out-of-range access.
    for (int i = 1; i <= sys.comps.size() && i <= static_cast<int>(c.kin.size()); ++i)
      EXPECT_EQ(sys.comps(i).kin.values(), c.kin[static_cast<std::size_t>(i - 1)]) << i;
    EXPECT_EQ(f.report(), "");
  }
}

TEST(Components, NoneNeeded) {
  // Two species and two equilibrium reactions leave no component: an empty ComponentS, or
  // none at all, is accepted and the counts are 0.
  const std::string phases =
      "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n"
      "   <Species Name=\"A\"/>\n   <Species Name=\"B\"/>\n  </Phase>\n </PhaseS>\n" +
      reactions_of({"A = B", "A = 2B"});
  // The second text has no ComponentS element at all. That is accepted here, because Ns - Nequ = 2
  // - 2 = 0 components are needed.
  for (const std::string& components : {std::string(" <ComponentS/>\n"), std::string()}) {
    ChemFiles f;
    const CHEMSYS_T sys = read_comp_system(f, phases + components + "</ChemSys>\n");
    EXPECT_EQ(sys.comps.size(), 0);
    EXPECT_EQ(sys.nhet + sys.nholc + sys.nhoi, 0);
    EXPECT_EQ(f.report(), "");
  }
}

// Each malformed component list must stop the run with RunStop and write the given message to the
// report.
TEST(Components, ErrorsStopTheRun) {
  struct Case {
    std::string reactions;
    std::string components;  // from line 16 on, after the reactions
    std::string message;
    int line;  // counted from the first line of the components
  };
  const std::string eq = reactions_of({water, calcite});
  const std::string ok =
      "  <Component Form=\"H2O + OH-\" Type=\"holc\"/>\n  <Component Form=\"H+ - OH-\"/>\n"
      "  <Component Form=\"Ca+2 + CaCO3(s)\"/>\n  <Component Form=\"CO3-2 + CaCO3(s)\"/>\n";
  const std::vector<Case> cases = {
      {eq, " <ComponentS Method=\"auto\">\n </ComponentS>\n", "Error: No such method for Components", 1},
      {eq, " <ComponentS>\n" + ok + "  <Component Form=\"CO2(g)\"/>\n  <Component Form=\"CO2(g)\"/>\n",
       "Error: more components than needed", 7},
      {eq, " <ComponentS>\n  <Component Type=\"mobile\" Form=\"H2O\"/>\n", "Error: No such type of component", 2},
      {eq, " <ComponentS>\n  <Component Name=\"x\"/>\n", "Error: Component without a Form", 2},
      {eq, " <ComponentS>\n" + ok + " </ComponentS>\n", "Error: Number of components not equal to Ns - Nequ", 6},
      {eq, " <ComponentS>\n  <Component Form=\"   \"/>\n", "Error:  is not a species. Species must start with letter or (", 2},
      {eq, " <ComponentS>\n  <Component Form=\"2 *H2O\"/>\n", "Error: *H2O is not a species. Species must start with letter or (", 2},
      {eq, " <ComponentS>\n  <Component Form=\"H2O + 2\"/>\n", "Error:  is not a species. Species must start with letter or (", 2},
      {eq, " <ComponentS>\n  <Component Form=\"Ca+2+CO3-2\"/>\n", "Error: Species not found: Ca+2+CO3-2", 2},
      {eq, " <ComponentS>\n  <Component Form=\"" + std::string(199, ' ') + "2\"/>\n",
       "Error: Form is too long. Maximum number of characters is   200", 2},
      {eq, " <ComponentS>\n  <Component Form=\"2.0.1 H2O\"/>\n", "Error: bad number in component Form: 2.0.1", 2},
      {eq, " <ComponentS>\n" + ok + "  <Component Name=\"G\" Form=\"CO2(g) + H2O\"/>\n </ComponentS>\n",
       "Error: Component G does not eliminate equilibrium stoichiometry", 7},
      {reactions_of({water}, calcite),
       " <ComponentS>\n" + ok + "  <Component Form=\"CO2(g)\"/>\n  <Component Name=\"Ca \" Type=\"holc\" Form=\"Ca+2\"/>\n </ComponentS>\n",
       "Error: Component Ca is not conservative", 8},
      {eq, " <ComponentS>\n  <Component Form=\"H2O + OH-\" Type=\"holc\"/>\n  <Component Form=\"H+ - OH-\"/>\n"
           "  <Component Form=\"CO2(g)\" Type=\"holc\"/>\n  <Component Form=\"CO3-2 + CaCO3(s)\"/>\n"
           "  <Component Form=\"Ca+2 + CaCO3(s)\"/>\n </ComponentS>\n",
       "Error: Component 3 is not homogeneously liquid", 7},
      {eq, " <ComponentS>\n" + ok + "  <Component Name=\"gas\" Form=\"CO2(g)\" Type=\"hoi\"/>\n </ComponentS>\n",
       "Error: Component gas is not homogeneously immobile", 7},
      // More equilibrium reactions than species, and a system with components but no list.
      // (the first refused on the ChemSys tag, on line 2; the second at the end of the file)
      {reactions_of({water, calcite, water, water, water, water, water, water}), "",
       "Error: more equilibrium reactions than species", 3 - 28},
      {eq, "", "Error: no ComponentS element", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + "\n" + c.components);
    ChemFiles f;
    EXPECT_THROW(read_comp_system(f, calcite_phases + c.reactions + c.components + "</ChemSys>\n"), RunStop);
    const int first = 18 + static_cast<int>(std::count(c.reactions.begin(), c.reactions.end(), '\n'));
    EXPECT_NE(f.report().find(error_line(c.message, first + c.line)), std::string::npos) << f.report();
  }
}

namespace {

// Aqueous species in the given order with the given reactions, components by row reduction.
std::string rref_file(const std::vector<std::string>& aqueous, const std::vector<std::string>& immobile,
                      const std::string& reactions, const std::string& components =
                          " <ComponentS Method=\"RREF\">\n  <Component Form=\"nonsense\"/>\n </ComponentS>\n") {
  // Unlike calcite_phases, this text has no gas phase, and the immobile phase appears only when
  // immobile species are given. The default components element asks for Method RREF, and its
  // Component with an unknown species must not be read, or the case would fail.
  std::string s = "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\" Mob=\"liq\">\n";
  for (const std::string& a : aqueous) s += "   <Species Name=\"" + a + "\"/>\n";
  s += "  </Phase>\n";
  if (!immobile.empty()) {
    s += "  <Phase Name=\"Calcite\" Mob=\"imm\">\n";
    for (const std::string& a : immobile) s += "   <Species Name=\"" + a + "\"/>\n";
    s += "  </Phase>\n";
  }
  return s + " </PhaseS>\n" + reactions + components + "</ChemSys>\n";
}

}  // namespace

// Builds components by row reduction. Each component is named after its pivot species, holds
// coefficient 1 on it, and replaces the species eliminated by the equilibrium reactions. Reversing
// the species order changes which species is eliminated. Species outside every equilibrium
// reaction become single-species components: immobile ones count as hoi and liquid ones as holc.
TEST(Components, ByRowReduction) {
  struct Case {
    const char* what;
    std::vector<std::string> aqueous, immobile;
    std::string reactions;
    std::vector<std::string> comps;
    int nhet, nholc, nhoi;
  };
  const std::vector<std::string> aq = {"H2O", "H+", "OH-", "Ca+2", "CO3-2"};
  const std::vector<Case> cases = {
      {"one reaction", {"A", "B", "C"}, {}, reactions_of({"A + B = C"}), {"A: A 1 C 1", "B: B 1 C 1"}, 0, 2, 0},
      {"pivots from the last species first", {"C", "B", "A"}, {}, reactions_of({"A + B = C"}),
       {"C: C 1 A 1", "B: B 1 A -1"}, 0, 2, 0},
      {"water", {"H2O", "H+", "OH-"}, {}, reactions_of({water}), {"H2O: H2O 1 OH- 1", "H+: H+ 1 OH- -1"}, 0, 2, 0},
      {"water alone", {"H2O"}, {}, "", {"H2O: H2O 1"}, 0, 1, 0},
      {"calcite", aq, {"CaCO3(s)"}, reactions_of({water, calcite}),
       {"CO3-2: CO3-2 1 CaCO3(s) 1", "H2O: H2O 1 OH- 1", "H+: H+ 1 OH- -1", "Ca+2: Ca+2 1 CO3-2 -1"},
       1, 3, 0},
      {"no equilibrium reaction", aq, {"CaCO3(s)"}, reactions_of({}, calcite),
       {"CO3-2: CO3-2 1", "H2O: H2O 1", "H+: H+ 1", "OH-: OH- 1", "Ca+2: Ca+2 1 CO3-2 -1", "CaCO3(s): CaCO3(s) 1"},
       1, 4, 1},
      {"a mineral outside the reactions", {"H2O", "H+", "OH-"}, {"Quartz", "CaCO3(s)"}, reactions_of({water}),
       {"H2O: H2O 1 OH- 1", "H+: H+ 1 OH- -1", "Quartz: Quartz 1", "CaCO3(s): CaCO3(s) 1"}, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    const CHEMSYS_T sys = read_comp_system(f, rref_file(c.aqueous, c.immobile, c.reactions));
    EXPECT_EQ(describe_comps(sys), c.comps);
    EXPECT_EQ(sys.nhet, c.nhet);
    EXPECT_EQ(sys.nholc, c.nholc);
    EXPECT_EQ(sys.nhoi, c.nhoi);
    // Checks that each component points back, through iphase and ispec, to the species it is named
    // after, with a unit coefficient there.
    for (const COMP_T& comp : sys.comps) {
      ASSERT_GT(comp.iphase, 0);
      EXPECT_EQ(sys.phases(comp.iphase).species(comp.ispec).Name, comp.name);
      EXPECT_EQ(comp.coef(comp.iphase).c(comp.ispec), 1.0);
    }
    EXPECT_EQ(f.report(), "");
  }
}

// The reaction sets here either repeat water or add twice water. Both make the equilibrium
// reactions linearly dependent, and row reduction must refuse them.
TEST(Components, DependentReactionsRefused) {
  for (const std::string& reactions : {reactions_of({water, calcite, water}),
                                       reactions_of({water, calcite, "2 H2O = 2 H+ + 2 OH-"})}) {
    ChemFiles f;
    const std::string text = rref_file({"H2O", "H+", "OH-", "Ca+2", "CO3-2"}, {"CaCO3(s)"}, reactions,
                                       " <ComponentS Method=\"rref\"/>\n");
    EXPECT_THROW(read_comp_system(f, text), RunStop);
    EXPECT_NE(f.report().find(error_line("Error: equilibrium reactions are not linearly independent", 21)),
              std::string::npos)
        << f.report();
  }
}

TEST(Components, FormsWritten) {
  struct Case {
    std::vector<std::string> species;
    std::vector<double> coef;
    std::string form;
  };
  // The cases show these formatting rules. A coefficient of 1 is left out, and a leading minus is
  // written as "- ". Values within 5e-11 of an integer are written as that integer. Non-integers
  // keep a fixed style ("12.250", "0.2"). If every coefficient is 1e-10 or smaller in size, the
  // form is empty.
  const std::vector<Case> cases = {
      {{"A", "B", "C"}, {1, 2, -1}, "A + 2B - C"},
      {{"C", "A"}, {-1, 1}, "- C + A"},
      {{"A", "B", "C"}, {2 + 5e-11, 1 - 5e-11, -1 - 5e-11}, "2A + B - C"},
      {{"A", "B"}, {12.25, 2.125}, "12.250A + 2.125B"},
      {{"A", "B"}, {-150, 0.2}, "- 150A + 0.2B"},
      {{"A", "B"}, {1e-10, -1e-11}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    PhaseList phases;
    PHASE_T& p = PhaseAppend(phases);
    for (const std::string& s : c.species) SpeciesAppend(p.species).Name = s;
    COMP_T comp;
    comp.coef.append().c = ChemVector(static_cast<idx_t>(c.coef.size()));
    for (std::size_t i = 0; i < c.coef.size(); ++i) comp.coef(1).c(static_cast<idx_t>(i + 1)) = c.coef[i];
    // The last argument is the 1-based number of the phase list's only phase; the coefficients
    // were set on coef(1).
    EXPECT_EQ(CompFormString(comp, phases, 1), c.form);
  }
}

TEST(Components, WrittenAndReadBack) {
  ChemFiles f;
  const std::string phases_and_reactions =
      rref_file({"H2O", "H+", "OH-", "Ca+2", "CO3-2"}, {"CaCO3(s)"}, reactions_of({water, calcite}), "");
  // Removes the trailing "</ChemSys>\n" (11 characters) so that a components element can be put in
  // before it.
  const CHEMSYS_T sys = read_comp_system(
      f, phases_and_reactions.substr(0, phases_and_reactions.size() - 11) + " <ComponentS Method=\"rref\"/>\n</ChemSys>\n");
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  // Writes components 1 to comps.size(). The expected text shows Method="Manual" and a Type on
  // each component, so reading it back takes the manual path and must give the same system as row
  // reduction did.
  CompWriteXml(f.io(), sys.comps, sys.phases, 1, sys.comps.size(), sys.phases.size(), sys.nhet, sys.nholc, h);
  XML_CLOSE(f.io(), h);
  const std::string written = f.read("w.xml");
  EXPECT_EQ(written,
            "<?xml version=\"1.0\"?>\n<ComponentS Method=\"Manual\">\n"
            "   <Component Name=\"CO3-2\" Type=\"Het\" Form=\"CO3-2 + CaCO3(s)\"/>\n"
            "   <Component Name=\"H2O\" Type=\"HolC\" Form=\"H2O + OH-\"/>\n"
            "   <Component Name=\"H+\" Type=\"HolC\" Form=\"H+ - OH-\"/>\n"
            "   <Component Name=\"Ca+2\" Type=\"HolC\" Form=\"Ca+2 - CO3-2\"/>\n"
            "</ComponentS>\n");
  ChemFiles g;
  // Drops the XML declaration line of the written file, so that only the ComponentS element is
  // placed inside the ChemSys text.
  const CHEMSYS_T again = read_comp_system(
      g, phases_and_reactions.substr(0, phases_and_reactions.size() - 11) +
             written.substr(written.find('\n') + 1) + "</ChemSys>\n");
  EXPECT_EQ(describe_comps(again), describe_comps(sys));
  EXPECT_EQ(again.nhet, 1);
  EXPECT_EQ(again.nholc, 3);
  EXPECT_EQ(g.report(), "");
}

// Calls the Form parser on its own, so the coefficients it leaves behind can be checked, including
// after a failure.
TEST(Components, FormParsedDirectly) {
  PhaseList phases;
  PHASE_T& p = PhaseAppend(phases);
  for (const char* s : {"A", "H2O", "Twenty_one_characters"}) SpeciesAppend(p.species).Name = s;
  struct Case {
    std::string form;
    std::vector<double> coef;  // what the component holds afterwards
    int ierr;
    std::string msg;
  };
  // Terms for the same species add up, and a sign before a number flips it. On failure, terms
  // already parsed stay applied: "A + B" keeps A at 1. The species list holds the full
  // 21-character name, yet the lookup fails and reports only its first 20 characters.
  const std::vector<Case> cases = {
      {"A + A", {2, 0, 0}, 0, ""},
      {"2H2O - 0.5 A", {-0.5, 2, 0}, 0, ""},
      {"-A +-2 H2O", {-1, -2, 0}, 0, ""},
      {"A + B", {1, 0, 0}, -1, "Error: Species not found: B"},
      {"Twenty_one_characters", {0, 0, 0}, -1, "Error: Species not found: Twenty_one_character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    COMP_T comp;
    comp.coef.append().c = ChemVector(3);
    // ierr and msg start at values no case expects, which shows the parser sets both on success as
    // well as on failure.
    int ierr = 5;
    std::string msg = "old";
    CompParseForm(comp, phases, 1, c.form, ierr, msg);
    EXPECT_EQ(ierr, c.ierr);
    EXPECT_EQ(msg, c.msg);
    EXPECT_EQ(comp.coef(1).c.values(), c.coef);
  }
}
