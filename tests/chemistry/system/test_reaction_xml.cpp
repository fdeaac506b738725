/*
 * Checks that a reaction list in a ChemSys XML file is read into a chemical system with the right
 * order, names, Forms, LogK values and kinds, that bad reactions stop the run with a located
 * error, and that ReactionWriteXml writes the list back. file_with puts the case text after a
 * fixed phase block: one aqueous phase with Ca+2 and CO3-2, and a Calcite phase. read_system reads
 * those phases through the fixture, moves a reader onto the ChemSys tag and hands it to
 * ReactionReadXml. describe turns each stored reaction back into a string through ReactionForm, so
 * whole lists compare at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/chemsys.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::error_line;

namespace {

// Phases on lines 3 to 9, then the given text from line 10.
std::string file_with(const std::string& reactions) {
  // The fixed block fills the first nine lines of the file, so the case text starts on the tenth;
  // the lines expected by the error cases count from there.
  return "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n"
         "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
         "  <Phase Name=\"Calcite\"/>\n </PhaseS>\n" +
         reactions + "</ChemSys>\n";
}

// Reads the phases from the built text, then opens sys_ChemSys.xml afresh and takes tags until
// ChemSys has been read or the reader cannot go on. ReactionReadXml therefore starts with the
// handle just past the root tag and t holding it, and it fills sys.reactions together with the
// counts sys.nequi and sys.nkin that the tests compare.
CHEMSYS_T read_system(ChemFiles& f, const std::string& reactions) {
  CHEMSYS_T sys = f.read_phases(file_with(reactions));
  XMLFILE_T h = f.open("sys_ChemSys.xml");
  XmlTag t;
  do XML_GET(f.io(), h, t, chem_slots);
  while (XML_OK(h) && !is_tag(t, "ChemSys"));
  ReactionReadXml(f.io(), sys.reactions, sys.phases, sys.phases.size(), sys.nequi, sys.nkin, h, t);
  XML_CLOSE(f.io(), h);
  return sys;
}

// Each reaction as its name, Form, LogK and kind.
std::vector<std::string> describe(const CHEMSYS_T& sys) {
  std::vector<std::string> out;
  // std::to_string prints six decimals, so a LogK of -8.48 reads -8.480000 and an absent LogK
  // 0.000000; the kinetic suffix appears only when the reaction holds a rate law.
  for (const REACTION_T& r : sys.reactions)
    out.push_back(r.Name + ": " + ReactionForm(r, sys.phases, sys.phases.size()) + " LogK " +
                  std::to_string(r.LogK) + (r.ratelaw ? " kinetic" : ""));
  return out;
}

// A complete Monod rate law with a constant, shared by the kinetic reactions of the cases so that
// they pass the rate-law checks.
const std::string monod = "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1\"/>\n";

}  // namespace

TEST(ReactionList, ReadFromTheFile) {
  struct Case {
    const char* what;
    std::string text;
    // Expected describe lines in the order the reactions are stored, which need not be the reading
    // order.
    std::vector<std::string> reactions;
    // Counts of equilibrium and kinetic reactions, which must agree with the stored kinds.
    int nequi, nkin;
  };
  // In the mixed case the one equilibrium reaction comes first and the two kinetic ones follow it,
  // while each unnamed reaction takes as Name its position among the Reaction tags, so the Other
  // tag takes no number. Tag names, attribute names and Kin values match in any case, a Comment
  // child and a second RateLaw are accepted, a missing LogK gives 0, and a Form comes back in a
  // set species order, not as written. In the last case a Reaction outside the list and the
  // reactions of a second list are not read.
  const std::vector<Case> cases = {
      {"no list", "", {}, 0, 0},
      {"empty list", " <ReactionS/>\n", {}, 0, 0},
      {"list without reactions", " <ReactionS>\n  <Other/>\n </ReactionS>\n", {}, 0, 0},
      {"kinetic after equilibrium, names from the reading order",
       " <ReactionS>\n  <Reaction Form=\"CO3-2 + Ca+2 = Calcite\" Kin=\"YES\">\n" + monod +
           "  </Reaction>\n  <Reaction Form=\"Calcite = Ca+2 + CO3-2\" LogK=\"-8.48\" Kin=\"no\">\n"
           "   <RateLaw Type=\"none\"/>\n  </Reaction>\n"
           "  <Other Form=\"x\"/>\n"
           "  <reaction form=\"Ca+2 = Calcite\" kin=\"Yes\">\n   <Comment/>\n" + monod +
           "   <RateLaw Type=\"again\"/>\n  </reaction>\n </ReactionS>\n",
       {"2: Calcite = Ca+2 + CO3-2 LogK -8.480000",
        "1: Ca+2 + CO3-2 = Calcite LogK 0.000000 kinetic",
        "3: Ca+2 = Calcite LogK 0.000000 kinetic"},
       1, 2},
      {"named, and a reaction outside the list not read",
       " <Reaction Name=\"outside\" Form=\"Ca+2 = Calcite\"/>\n <ReactionS>\n"
       "  <Reaction Name=\"calcite dissolution\" Form=\"Calcite = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n"
       " </ReactionS>\n <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\"/>\n </ReactionS>\n",
       {"calcite dissolution: Calcite = Ca+2 + CO3-2 LogK -8.480000"},
       1, 0},
  };
  // Each case uses its own ChemFiles, so files and the report start empty; a clean read must leave
  // the report empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    const CHEMSYS_T sys = read_system(f, c.text);
    EXPECT_EQ(describe(sys), c.reactions);
    EXPECT_EQ(sys.nequi, c.nequi);
    EXPECT_EQ(sys.nkin, c.nkin);
    EXPECT_EQ(f.report(), "");
  }
}

// Each bad reaction must throw RunStop and leave its message, tied to a line, in the report.
TEST(ReactionList, ErrorsStopTheRun) {
  struct Case {
    std::string text;  // from line 10; the reader stands on the line after the tag
    std::string message;
    int line;
  };
  // A self-closing Reaction is reported one line past its tag; a Reaction with an end tag is
  // reported one line past that end tag. Species are checked before Kin: with the same bad Kin
  // value, a Form naming Mg+2 reports the missing species instead.
  const std::vector<Case> cases = {
      {" <ReactionS>\n  <Reaction Name=\"a\"/>\n </ReactionS>\n", "Error: Reaction without a Form", 12},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 + H2O = Calcite\"/>\n </ReactionS>\n",
       "Error: Species not found: H2O", 12},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\" Kin=\"true\"/>\n </ReactionS>\n",
       "Error: Kin should be Yes or No", 12},
      {" <ReactionS>\n  <Reaction Form=\"Mg+2 = Calcite\" Kin=\"true\"/>\n </ReactionS>\n",
       "Error: Species not found: Mg+2", 12},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\" Kin=\"Yes\"/>\n </ReactionS>\n",
       "Error: Kinetic reaction without a rate law", 12},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\" Kin=\"Yes\">\n  </Reaction>\n </ReactionS>\n",
       "Error: Kinetic reaction without a rate law", 13},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\" Kin=\"Yes\">\n"
       "   <RateLaw Type=\"Monod\" Phase=\"Calcite\"/>\n  </Reaction>\n </ReactionS>\n",
       "Monod rate needs a rate law constant (Const)", 13},
      {" <ReactionS>\n  <Reaction Form=\"1.2.3 Ca+2 = Calcite\"/>\n </ReactionS>\n",
       "Error: bad number in reaction Form: 1.2.3", 12},
      {" <ReactionS>\n  <Reaction Form=\"Ca+2 = Calcite\" LogK=\"high\"/>\n </ReactionS>\n",
       "Error: the value of LogK is not a number", 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + "\n" + c.text);
    ChemFiles f;
    EXPECT_THROW(read_system(f, c.text), RunStop);
    // The report is searched for the located message, so other report lines around it do not fail
    // the case.
    EXPECT_NE(f.report().find(error_line(c.message, c.line)), std::string::npos) << f.report();
  }
}

// Writes back two read reactions; the equilibrium reaction e comes out first, the order the reader
// stored them in, not the order of the file.
TEST(ReactionList, Written) {
  ChemFiles f;
  CHEMSYS_T sys = read_system(
      f, " <ReactionS>\n  <Reaction Name=\"k\" Form=\"Ca+2 + CO3-2 = Calcite\" LogK=\"8.4799\" Kin=\"yes\">\n" +
             monod + "  </Reaction>\n  <Reaction Name=\"e\" Form=\"Calcite = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n"
             " </ReactionS>\n");
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  ReactionWriteXml(f.io(), sys.reactions, sys.phases, 1, 2, sys.phases.size(), h);
  XML_CLOSE(f.io(), h);
  // LogK is written with three decimals, so 8.4799 becomes 8.480. Kin is written as Yes or No,
  // whatever its case in the input and also when it was absent, and the Monod constant 1 is
  // written in exponent form as 0.10000E+01. Only the kinetic reaction gets an end tag around its
  // RateLaw child.
  EXPECT_EQ(f.read("w.xml"),
            "<?xml version=\"1.0\"?>\n<ReactionS>\n"
            "   <Reaction Name=\"e\" Form=\"Calcite = Ca+2 + CO3-2\" LogK=\"-8.480\" Kin=\"No\"/>\n"
            "   <Reaction Name=\"k\" Form=\"Ca+2 + CO3-2 = Calcite\" LogK=\"8.480\" Kin=\"Yes\">\n"
            "      <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"0.10000E+01\"/>\n"
            "   </Reaction>\n</ReactionS>\n");
}
