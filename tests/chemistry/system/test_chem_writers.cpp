// The writers of the chemistry results: the nodal blocks of the post-processing results file,
// the text tables of the chemistry output files and the XML files written back for the readers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chem_writers.hpp"
#include "chemistry/system/local_chem.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::report_unit;

namespace {

// The post helper opens this unit with status unknown, writes and closes it on every call, so each
// call's text replaces the previous one; RangesListsAndGroups relies on this when it posts twice
// from one case.
constexpr int cw_post_unit = 115;  // as the results file of a run

// Calcite in a solution of its ions: Aqueous (Ca+2, CO3-2) and Calcite (CaCO3(s)); the
// reactions calcite and a second one, pair, that forms the ion pair CaCO3_ion_pair_(aq)
// (a species name longer than a table column); the components Ca and C.
std::string cw_calcite(const std::string& output) {
  // Species are numbered Ca+2, CO3-2, ion pair within Aqueous (Chep(1)) and CaCO3(s) within
  // Calcite (Chep(2)); reactions calcite then pair; components Ca then C. The helpers that set
  // values by index depend on this order. The given Output text goes last, just before the end
  // tag.
  return "<?xml version=\"1.0\"?>\n<ChemSys Name=\"calcite\">\n <PhaseS>\n"
         "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"1000\"/>\n"
         "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n"
         "   <Species Name=\"CaCO3_ion_pair_(aq)\"/>\n  </Phase>\n"
         "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
         "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
         "  <Reaction Name=\"calcite\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n"
         "  <Reaction Name=\"pair\" Form=\"CaCO3_ion_pair_(aq) = Ca+2 + CO3-2\" LogK=\"-3.2\"/>\n"
         " </ReactionS>\n <ComponentS>\n"
         "  <Component Name=\"Ca\" Form=\"Ca+2 + CaCO3(s) + CaCO3_ion_pair_(aq)\"/>\n"
         "  <Component Name=\"C\" Form=\"CO3-2 + CaCO3(s) + CaCO3_ion_pair_(aq)\"/>\n"
         " </ComponentS>\n" +
         output + "</ChemSys>\n";
}

// Every output list, the same species under Acti and Conc.
const std::string cw_all_lists =
    " <Output>\n  <Acti Species=\"Ca+2\"/>\n  <Conc Species=\"Ca+2\"/>\n"
    "  <Comp Components=\"Ca; C\"/>\n  <SatI Reactions=\"calcite\"/>\n"
    "  <Rate Reactions=\"calcite\"/>\n  <VolF Phases=\"Calcite\"/>\n </Output>\n";

// A chemical system read from its file (its output files opened in the case's folder) with
// chemistries of it named "1", "2", ...
struct WriterCase {
  // Owns the temporary folder, the channels and the XML module that the system's output files and
  // the read-back helpers use.
  ChemFiles f;
  CHEMSYS_T sys;
  // Each entry holds a Name and a Cur state; the tests set results through Cur.
  ChemList<CHEM_T> chems;

  // With n = 0 no chemistry is set up, which is enough for the tests that only write the system's
  // XML elements.
  WriterCase(const std::string& text, int n) {
    f.write("cw_ChemSys.xml", text);
    // A read that stops the run puts the accumulated report into the test failure before
    // rethrowing, so a broken system text shows why it was refused.
    try {
      ChemSysReadXml(f.io(), sys, "cw_ChemSys.xml", report_unit);
    } catch (const RunStop&) {
      ADD_FAILURE() << f.report();
      throw;
    }
    // LocalChemSetup appends a chemistry sized for sys and returns it, so naming it at once gives
    // chemistry k the name of its own number.
    for (int k = 1; k <= n; ++k) LocalChemSetup(chems, sys).Name = std::to_string(k);
  }
  LOCALCHEM_T& cur(int k) { return chems(k).Cur; }
  // Copies the chemistries into the vector form the writers take. Take it after setting values,
  // because later changes through cur() do not reach a copy already taken.
  std::vector<CHEM_T> nodes() const { return {chems.begin(), chems.end()}; }
  // The post-processing blocks of chemistries first..last at the time.
  std::string post(int first, int last, double time) {
    // The file is reopened on every call, which means that values changed between calls (as in
    // RangesListsAndGroups) reach the new snapshot taken just below.
    ch().open_output(cw_post_unit, "cw.post.res", OpenStatus::unknown, "post results");
    const std::vector<CHEM_T> n = nodes();
    // first and last are chemistry numbers, and the nodes are written under those numbers, not
    // renumbered from 1.
    ChemWritePost(ch(), cw_post_unit, sys, n, first, last, time);
    ch().close(cw_post_unit);
    return f.read("cw.post.res");
  }
  Channels& ch() { return f.ch(); }
};

// Two calcite nodes with distinct values of every result.
void cw_two_nodes(WriterCase& c) {
  // Node 1 takes values that all differ from node 2's: Ca+2 activity 1e-7 gives p = 7, and the
  // 5.754399e-5 concentration tests rounding to six digits (0.575440E-04).
  LOCALCHEM_T& a = c.cur(1);
  a.Chep(1).Acti(1) = 1e-7;
  a.Chep(1).Conc(1) = 5.754399e-5;
  // ComLiq and ComImm are indexed by component, 1 = Ca and 2 = C.
  a.ComLiq(1) = 0.25;
  a.ComLiq(2) = 0.5;
  a.ComImm(1) = 270.0;
  a.ComImm(2) = 271.0;
  a.SatI(1) = -0.125;
  a.Rate(1) = -1.5e-9;
  // Chep(2) is the Calcite phase, whose volume fraction the VolF list reports.
  a.Chep(2).VolF = 0.01;
  LOCALCHEM_T& b = c.cur(2);
  // Activity 1 gives p = 0, a second value that tests the sign of a zero.
  b.Chep(1).Acti(1) = 1.0;
  b.Chep(1).Conc(1) = 1e-3;
  b.ComLiq(1) = 1.0;
  b.ComLiq(2) = 2.0;
  b.ComImm(1) = 3.0;
  b.ComImm(2) = 4.0;
  b.SatI(1) = 0.0;
  b.Rate(1) = 0.0;
  b.Chep(2).VolF = 0.25;
}

// The frame of one post-processing block at 86400 s, which is written as 0.864000E+05. Each value
// line has the node number right-aligned in 12 columns and the value in E format with six digits.
std::string cw_block(const std::string& name, const std::string& values) {
  return "Result  \"" + name + "\" Isochrones    0.864000E+05 Scalar onNodes\nValues\n" + values +
         "End Values\n";
}

}  // namespace

// Blocks follow the list order Acti, Conc, Comp, SatI, Rate, VolF. Within Comp, all the liquid
// blocks come first (Ca, C), then all the immobile ones.
TEST(ChemWritePost, BlocksOfTwoNodes) {
  WriterCase c(cw_calcite(cw_all_lists), 2);
  cw_two_nodes(c);
  // No gas phase: the components give a liquid and an immobile block each.
  const std::string expected =
      cw_block("pCa+2 (-logActi)",
               "           1    0.700000E+01\n           2    0.000000E+00\n") +
      cw_block("Conc Ca+2(mol/kg_water)",
               "           1    0.575440E-04\n           2    0.100000E-02\n") +
      cw_block("Liq Comp Ca (mol/m3_phase)",
               "           1    0.250000E+00\n           2    0.100000E+01\n") +
      cw_block("Liq Comp C (mol/m3_phase)",
               "           1    0.500000E+00\n           2    0.200000E+01\n") +
      cw_block("Imm Comp Ca (mol/m3_medium)",
               "           1    0.270000E+03\n           2    0.300000E+01\n") +
      cw_block("Imm Comp C (mol/m3_medium)",
               "           1    0.271000E+03\n           2    0.400000E+01\n") +
      cw_block("SatI calcite", "           1   -0.125000E+00\n           2    0.000000E+00\n") +
      cw_block("Rate calcite (mol/m3_medium/s)",
               "           1   -0.150000E-08\n           2    0.000000E+00\n") +
      cw_block("VolF Calcite (m3_phase/m3_medium)",
               "           1    0.100000E-01\n           2    0.250000E+00\n");
  EXPECT_EQ(c.post(1, 2, 86400.0), expected);
}

TEST(ChemWritePost, RangesListsAndGroups) {
  {
    // Empty lists write nothing; a range whose first node is past its last writes the frames.
    WriterCase c(cw_calcite(" <Output/>\n"), 2);
    // An Output element with no lists produces an empty results file, not even a frame.
    EXPECT_EQ(c.post(1, 2, 86400.0), "");
    WriterCase d(cw_calcite(" <Output>\n  <VolF Phases=\"Calcite\"/>\n </Output>\n"), 2);
    // With first = 2 and last = 1 the node loop does not run, but the Result header and End Values
    // are still written.
    EXPECT_EQ(d.post(2, 1, 86400.0), cw_block("VolF Calcite (m3_phase/m3_medium)", ""));
    // A part of the nodes, numbered as they are.
    d.cur(2).Chep(2).VolF = 0.5;
    EXPECT_EQ(d.post(2, 2, 86400.0),
              cw_block("VolF Calcite (m3_phase/m3_medium)", "           2    0.500000E+00\n"));
  }
  {
    // With a gas phase the components give a gas block too, in the order liquid, gas, immobile;
    // a long component name is written whole.
    const std::string name(80, 'K');
    // Phase 2 is the gas phase here, so Chep(2) holds CO2(g). The Conc list comes after Comp in
    // the text, but its block is still written first, so block order follows the fixed list kinds
    // and not the element order.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<ChemSys Name=\"gas\">\n <PhaseS>\n"
        "  <Phase Name=\"Aqueous\">\n   <Species Name=\"CO2(aq)\"/>\n  </Phase>\n"
        "  <Phase Name=\"Gas\">\n   <PhaseModel Type=\"Gas\"/>\n   <Species Name=\"CO2(g)\"/>\n"
        "  </Phase>\n"
        "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\"/>\n"
        "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
        "  <Reaction Name=\"degas\" Form=\"CO2(aq) = CO2(g)\" LogK=\"1.5\"/>\n </ReactionS>\n"
        " <ComponentS>\n  <Component Name=\"" + name + "\" Form=\"CO2(aq) + CO2(g)\"/>\n"
        "  <Component Name=\"Cc\" Form=\"CaCO3(s)\"/>\n </ComponentS>\n"
        " <Output>\n  <Comp Components=\"" + name + "\"/>\n"
        "  <Conc Species=\"CO2(g)\"/>\n </Output>\n</ChemSys>\n";
    WriterCase c(text, 1);
    // Comp stores indices of components, so the listed 80-character name is looked up rather than
    // assumed to be component 1.
    const int k = c.sys.output.Comp(1);
    c.cur(1).ComLiq(k) = 1.0;
    c.cur(1).ComGas(k) = 2.0;
    c.cur(1).ComImm(k) = 3.0;
    c.cur(1).Chep(2).Conc(1) = 0.5;
    EXPECT_EQ(c.post(1, 1, 86400.0),
              cw_block("Conc CO2(g)(bar)", "           1    0.500000E+00\n") +
                  cw_block("Liq Comp " + name + " (mol/m3_phase)", "           1    0.100000E+01\n") +
                  cw_block("Gas Comp " + name + " (mol/m3_phase)", "           1    0.200000E+01\n") +
                  cw_block("Imm Comp " + name + " (mol/m3_medium)", "           1    0.300000E+01\n"));
  }
}

// ChemPActi is the -log10 of an activity. Worked case: 1e-7 gives 7 and 100 gives -2. The denormal
// 5e-324 still has a finite logarithm, about 323.306.
TEST(ChemWritePost, ActivitiesWithoutALogarithm) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double acti;
    double p;
  };
  // An activity that is not a positive finite number gives the one value no activity reaches.
  const Case cases[] = {{1.0, 0.0},  {1e-7, 7.0},           {100.0, -2.0},
                        {5e-324, 323.3062153431158}, {0.0, 999.0}, {-1e-3, 999.0},
                        {nan, 999.0}, {inf, 999.0}};
  for (const Case& k : cases) {
    // Zero, negative, NaN and infinite activities all map to 999, the value listed as out of reach
    // for a real activity.
    EXPECT_NEAR(ChemPActi(k.acti), k.p, 1e-9) << k.acti;
    // Activity 1 must give +0, not -0, so a signed zero cannot reach the written blocks; the CO3-2
    // block below expects an unsigned 0.000000E+00.
    EXPECT_FALSE(std::signbit(ChemPActi(k.acti)) && k.p == 0.0) << "minus zero for " << k.acti;
  }
  // Both Ca+2 entries and the NaN for CO3-2 at node 1 are written as 0.999000E+03, which shows the
  // mapping is applied on the way into the file.
  WriterCase c(cw_calcite(" <Output>\n  <Acti Species=\"Ca+2; CO3-2\"/>\n </Output>\n"), 2);
  c.cur(1).Chep(1).Acti(1) = 0.0;
  c.cur(2).Chep(1).Acti(1) = -1.0;
  c.cur(1).Chep(1).Acti(2) = nan;
  c.cur(2).Chep(1).Acti(2) = 1.0;
  EXPECT_EQ(c.post(1, 2, 86400.0),
            cw_block("pCa+2 (-logActi)",
                     "           1    0.999000E+03\n           2    0.999000E+03\n") +
                cw_block("pCO3-2 (-logActi)",
                         "           1    0.999000E+03\n           2    0.000000E+00\n"));
}

namespace {

// Every list, with a species name longer than a column under Acti and the second reaction
// alone under SatI.
const std::string cw_table_lists =
    " <Output>\n  <Acti Species=\"CaCO3_ion_pair_(aq)\"/>\n  <Conc Species=\"Ca+2\"/>\n"
    "  <Comp Components=\"Ca; C\"/>\n  <SatI Reactions=\"pair\"/>\n"
    "  <Rate Reactions=\"calcite\"/>\n  <VolF Phases=\"Calcite\"/>\n </Output>\n";

// The table's values of chemistry 1 (and, scaled, of chemistry 2).
void cw_table_values(WriterCase& c) {
  // Chemistry k scales every listed value by k. The ion-pair activity becomes 0 at k = 2, so its p
  // is 999 instead of 3.
  for (int k = 1; k <= c.chems.size(); ++k) {
    LOCALCHEM_T& s = c.cur(k);
    s.Chep(1).Acti(3) = k == 1 ? 1e-3 : 0.0;
    s.Chep(1).Conc(1) = 5.754399e-5 * k;
    s.ComLiq(1) = 0.25 * k;
    s.ComImm(1) = 270.0 * k;
    s.ComLiq(2) = 0.5 * k;
    // ComGas is set even though the system has no gas phase: the tables always write a gas column,
    // and it shows -1 and -2 for C.
    s.ComGas(2) = -1.0 * k;
    s.ComImm(2) = 271.0 * k;
    // SatI(1) belongs to calcite, which is not listed under SatI, so the 1.0 must not appear
    // anywhere in the tables.
    s.SatI(1) = 1.0;
    s.SatI(2) = -0.5 * k;
    s.Rate(1) = -1.5e-9 * k;
    s.Chep(2).VolF = 0.01 * k;
  }
}

// The table columns are 20 characters wide, so these blanks are counted in whole or partial
// columns.
std::string cw_blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
// Each column's rule is a blank followed by 19 hyphens, so n columns give a rule of 20 n
// characters.
std::string cw_hyphens(int columns) {
  std::string s;
  for (int i = 0; i < columns; ++i) s += " -------------------";
  return s;
}
// Three 20-character columns, one per component group, repeated for each listed component.
const std::string cw_lgi = "              Liquid                 Gas            Immobile";
const std::string cw_comp_units = "      (mol/m3_phase)      (mol/m3_phase)     (mol/m3_medium)";
// Each component title spans its three columns (60 characters), left-aligned after one blank.
const std::string cw_comp_titles = " Ca" + cw_blanks(57) + " C" + cw_blanks(58);

// The value columns of the two chemistries, in the order of the lists.
const std::string cw_values[2] = {
    "      3.000000000000  0.575439900000E-04"
    "  0.250000000000E+00  0.000000000000E+00  0.270000000000E+03"
    "  0.500000000000E+00 -0.100000000000E+01  0.271000000000E+03"
    "     -0.500000000000 -0.150000000000E-08  0.100000000000E-01",
    "    999.000000000000  0.115087980000E-03"
    "  0.500000000000E+00  0.000000000000E+00  0.540000000000E+03"
    "  0.100000000000E+01 -0.200000000000E+01  0.542000000000E+03"
    "     -1.000000000000 -0.300000000000E-08  0.200000000000E-01"};

}  // namespace

// The time-history file gets one header and then one row per call. Each row holds the time, the
// chemistry name and all listed values on one line.
TEST(ChemTables, TimeHistoryTable) {
  WriterCase c(cw_calcite(cw_table_lists), 2);
  cw_table_values(c);
  const CHEMSYS_T& sys = c.sys;
  // The header has four lines (titles, names, groups, units) and then one rule for 13 columns:
  // time, name, and the 1+1+6+1+1+1 value columns.
  ChemSysWriteTimeHeader(c.ch(), sys);
  ChemWriteTimeRow(c.ch(), sys, c.chems(1), 3600.0);
  ChemWriteTimeRow(c.ch(), sys, c.chems(2), 7200.0);
  // The Concentr. component title covers six columns, so 100 blanks follow its 20 characters. A
  // name that does not fit its column is cut: the p before the ion pair leaves room for 18 of its
  // characters.
  const std::string expected =
      "                Time     Local Chemistry      -log(activity)   Concentr. species"
      " Concentr. component" + cw_blanks(100) +
      "    Saturation Index      Reaction rates     Volume fraction\n" +
      cw_blanks(40) + " pCaCO3_ion_pair_(aq                Ca+2" + cw_comp_titles +
      "                pair             calcite             Calcite\n" +
      cw_blanks(40) + cw_blanks(20) + "      (mol/kg_water)" + cw_lgi + cw_lgi + cw_blanks(20) +
      "   (mol/m3_medium/s)      (m3/m3_medium)\n" +
      cw_blanks(40) + cw_blanks(40) + cw_comp_units + cw_comp_units + "\n" +
      cw_hyphens(13) + "\n" +
      "  0.360000000000E+04 1                  " + cw_values[0] + "\n" +
      "  0.720000000000E+04 2                  " + cw_values[1] + "\n";
  // The names cw_ChemT.txt and cw_Chem.txt are the ones the reader gave this Output element, which
  // has no File attributes, for the system file cw_ChemSys.xml.
  EXPECT_EQ(c.f.read("cw_ChemT.txt"), expected);
  // The time-history writers touch only the FileTime file; the spatial file stays empty.
  EXPECT_EQ(c.f.read("cw_Chem.txt"), "");
}

// The spatial table writes the same value columns as the time rows, split into one section per
// list. Each section repeats the name column and its own titles, units and rule.
TEST(ChemTables, SpatialTable) {
  WriterCase c(cw_calcite(cw_table_lists), 2);
  cw_table_values(c);
  const std::vector<CHEM_T> nodes = c.nodes();
  // The label is framed by rules of 19 hyphens. It is written with one extra leading blank and its
  // trailing blanks dropped.
  ChemWriteTable(c.ch(), c.sys, nodes, 1, 2, " Time: 1 h  ");
  const std::string rows[2] = {" 1                  ", " 2                  "};
  auto section = [&](const std::string& title, const std::string& titles,
                     const std::string& units, int columns, int from, int width) {
    // The rule above each section title is as long as the title minus its leading blank.
    std::string s = "\n " + std::string(title.size() - 1, '-') + "\n" + title + "\n\n" +
                    " Local Chemistry    " + titles + "\n" + units + cw_hyphens(1 + columns) + "\n";
    for (int k = 0; k < 2; ++k)
      s += rows[k] + cw_values[k].substr(static_cast<std::size_t>(from), static_cast<std::size_t>(width)) + "\n";
    return s;
  };
  // The offsets into cw_values cut out 20 characters for each single-column list and 120 for the
  // six component columns, starting at 40.
  const std::string expected =
      "\n -------------------\n  Time: 1 h\n -------------------\n" +
      section(" p(=-log(Activity)) of species", " pCaCO3_ion_pair_(aq", "", 1, 0, 20) +
      section(" Concentration of species", "                Ca+2",
              cw_blanks(20) + "      (mol/kg_water)\n", 1, 20, 20) +
      section(" Concentration of components", cw_comp_titles,
              cw_blanks(20) + cw_lgi + cw_lgi + "\n" + cw_blanks(20) + cw_comp_units +
                  cw_comp_units + "\n",
              6, 40, 120) +
      section(" Saturation index of reactions", "                pair", "", 1, 160, 20) +
      section(" Rate of reactions (mol/m3_medium/s)", "             calcite", "", 1, 180, 20) +
      section(" Volume fraction of phases (m3_phase/m3_medium)", "             Calcite", "", 1,
              200, 20);
  EXPECT_EQ(c.f.read("cw_Chem.txt"), expected);
  EXPECT_EQ(c.f.read("cw_ChemT.txt"), "");
}

// With no lists, the time file still gets its header lines (blank beyond the first 40 columns) and
// the two-column rule. Rows then hold only the time and the name.
TEST(ChemTables, EmptyListsAndUnopenedFiles) {
  {
    // Without lists: the time and name columns, and a block of its label lines only.
    WriterCase c(cw_calcite(" <Output/>\n"), 1);
    const std::vector<CHEM_T> nodes = c.nodes();
    ChemSysWriteTimeHeader(c.ch(), c.sys);
    ChemWriteTimeRow(c.ch(), c.sys, c.chems(1), 0.0);
    // The call without a label adds nothing to the spatial file; the one labelled end adds only
    // the framed label.
    ChemWriteTable(c.ch(), c.sys, nodes, 1, 1);
    ChemWriteTable(c.ch(), c.sys, nodes, 1, 1, "end");
    EXPECT_EQ(c.f.read("cw_ChemT.txt"),
              "                Time     Local Chemistry\n" + cw_blanks(40) + "\n" + cw_blanks(40) +
                  "\n" + cw_blanks(40) + "\n" + cw_hyphens(2) + "\n" +
                  "  0.000000000000E+00 1                  \n");
    EXPECT_EQ(c.f.read("cw_Chem.txt"), "\n -------------------\n end\n -------------------\n");
  }
  {
    // Without an Output element the files are not open: nothing is written anywhere.
    WriterCase c(cw_calcite(""), 1);
    const std::vector<CHEM_T> nodes = c.nodes();
    ChemSysWriteTimeHeader(c.ch(), c.sys);
    ChemWriteTimeRow(c.ch(), c.sys, c.chems(1), 0.0);
    ChemWriteTable(c.ch(), c.sys, nodes, 1, 1, "label");
    // Flushing first ensures that anything a writer had buffered would already be on disk before
    // the existence checks.
    c.ch().flush_all();
    EXPECT_FALSE(std::filesystem::exists(c.f.dir() / "cw_Chem.txt"));
    EXPECT_FALSE(std::filesystem::exists(c.f.dir() / "cw_ChemT.txt"));
  }
}

// Each case reads a Numerics element and writes it back: missing attributes get defaults (NR,
// FromComAqu, Tol 1e-6, MaxIter 20, MaxFac 1000, UseLn Yes, TimeWeight 1).
TEST(ChemXmlWriters, NumericsElement) {
  struct Case {
    const char* numerics;  // the attributes read
    const char* written;
    double tol = 0;  // when not 0, the tolerance written in place of the one read
  };
  // Speciation is written as it was spelled when read, while UseLn is normalized to Yes or No.
  // TimeWeight uses two decimals, and no TimeWeight is written for FromPrim.
  const Case cases[] = {
      {"", "<Numerics Method=\"NR\" Speciation=\"FromComAqu\" Tol=\"0.10E-05\" MaxIter=\"20\""
           " MaxFac=\"0.10E+04\" UseLn=\"Yes\" TimeWeight=\"1.00\"/>"},
      {"Speciation=\"fromcomaqukin\" Tol=\"1e-8\" MaxIter=\"1000\" MaxFac=\"15\" UseLn=\"no\""
       " TimeWeight=\"0.5\"",
       "<Numerics Method=\"NR\" Speciation=\"fromcomaqukin\" Tol=\"0.10E-07\" MaxIter=\"1000\""
       " MaxFac=\"0.15E+02\" UseLn=\"No\" TimeWeight=\"0.50\"/>"},
      // An exponent of three digits (a tolerance the reader would refuse, set after reading).
      {"Speciation=\"FromPrim\" Primaries=\"co3-2;Ca+2\"",
       "<Numerics Method=\"NR\" Speciation=\"FromPrim\" Tol=\"0.10-119\" MaxIter=\"20\""
       " MaxFac=\"0.10E+04\" UseLn=\"Yes\" Primaries=\"CO3-2; Ca+2\"/>",
       1e-120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.numerics);
    // Primaries are written in the system's spelling of each species, joined by a semicolon and a
    // blank.
    WriterCase c(cw_calcite(std::string(" <Numerics ") + k.numerics + "/>\n"), 0);
    // Tol is set after reading so that a value the reader would refuse can still reach the writer.
    if (k.tol != 0) c.sys.numerics.Tol = k.tol;
    XMLFILE_T h;
    // The false flag opens n.xml for writing, where the fixture's open() passes true to read.
    XML_OPEN(c.f.io(), h, "n.xml", false);
    ChemSysWriteNumerics(c.f.io(), c.sys.numerics, c.sys.phases,
                         c.sys.numerics.Primaries.size(), h);
    XML_CLOSE(c.f.io(), h);
    // Writing produces the declaration line, then the single element. In the E format a
    // three-digit exponent takes the place of the E, so 1e-120 becomes 0.10-119.
    EXPECT_EQ(c.f.read("n.xml"), chem::test::decl + k.written + "\n");
  }
}

TEST(ChemXmlWriters, OutputElement) {
  {
    WriterCase c(cw_calcite(cw_table_lists), 0);
    XMLFILE_T h;
    XML_OPEN(c.f.io(), h, "o.xml", false);
    ChemSysWriteOutput(c.f.io(), c.sys.output, c.sys.phases, c.sys.reactions, c.sys.comps, h);
    XML_CLOSE(c.f.io(), h);
    // The element carries both file names; each list becomes a child line indented three blanks,
    // with names joined by a semicolon and a blank.
    EXPECT_EQ(c.f.read("o.xml"),
              chem::test::decl +
                  "<Output File=\"cw_Chem.txt\" FileTime=\"cw_ChemT.txt\">\n"
                  "   <Acti Species=\"CaCO3_ion_pair_(aq)\"/>\n"
                  "   <Conc Species=\"Ca+2\"/>\n   <Comp Components=\"Ca; C\"/>\n"
                  "   <SatI Reactions=\"pair\"/>\n   <Rate Reactions=\"calcite\"/>\n"
                  "   <VolF Phases=\"Calcite\"/>\n</Output>\n");
  }
  {
    // Empty lists: the two file names and no child.
    WriterCase c(cw_calcite(" <Output File=\"a.txt\" FileTime=\"b.txt\"/>\n"), 0);
    XMLFILE_T h;
    XML_OPEN(c.f.io(), h, "o.xml", false);
    ChemSysWriteOutput(c.f.io(), c.sys.output, c.sys.phases, c.sys.reactions, c.sys.comps, h);
    XML_CLOSE(c.f.io(), h);
    EXPECT_EQ(c.f.read("o.xml"),
              chem::test::decl + "<Output File=\"a.txt\" FileTime=\"b.txt\">\n</Output>\n");
  }
}

// Counts, component names, the rate law and the numerics must survive the round trip.
TEST(ChemXmlWriters, ChemicalSystemReadBack) {
  // A system with a kinetic reaction, written, read back and written again: the two files are
  // the same, and the second reading has the record of the first.
  const std::string text =
      "<?xml version=\"1.0\"?>\n<ChemSys Name=\"round trip\">\n <PhaseS>\n"
      "  <Phase Name=\"Aqueous\">\n   <PhaseModel Type=\"Aqueous\" Dens=\"998\" Water=\"H2O\"/>\n"
      "   <Species Name=\"H2O\"/>\n   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n"
      "  </Phase>\n"
      "  <Phase Name=\"CO2\" Mob=\"gas\">\n   <PhaseModel Type=\"Gas\" PresRef=\"2\"/>\n"
      "   <Species Name=\"CO2(g)\"/>\n  </Phase>\n"
      "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\" MolVol=\"3.69e-5\"/>\n"
      "   <Species Name=\"CaCO3(s)\"/>\n  </Phase>\n </PhaseS>\n <ReactionS>\n"
      "  <Reaction Name=\"co2\" Form=\"CO2(g) + H2O = CO3-2\" LogK=\"-1.5\"/>\n"
      "  <Reaction Name=\"dissolution\" Form=\"CaCO3(s) = Ca+2 + CO3-2\" LogK=\"-8.48\" Kin=\"yes\">\n"
      "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1e-3\"/>\n  </Reaction>\n"
      " </ReactionS>\n <ComponentS Method=\"rref\"/>\n"
      " <Numerics Speciation=\"fromcomaqukin\" Tol=\"1e-9\" TimeWeight=\"0.5\"/>\n"
      " <Output File=\"rt.txt\" FileTime=\"rtT.txt\">\n  <Acti Species=\"Ca+2\"/>\n"
      "  <Rate Reactions=\"dissolution\"/>\n  <VolF Phases=\"Calcite; CO2\"/>\n </Output>\n"
      "</ChemSys>\n";
  ChemFiles f;
  f.write("a_ChemSys.xml", text);
  CHEMSYS_T a;
  ChemSysReadXml(f.io(), a, "a_ChemSys.xml", report_unit);
  // The written system must also read back without any report, which the empty report checked
  // below confirms.
  ChemSysWriteXml(f.io(), a, "b_ChemSys.xml");
  const std::string b_text = f.read("b_ChemSys.xml");
  // The files of the output options are the system's own: the first system lets them go
  // before the second opens them.
  const std::vector<std::string> comp_names = [&] {
    std::vector<std::string> v;
    for (const COMP_T& k : a.comps) v.push_back(k.name);
    return v;
  }();
  const int nequi = a.nequi, nkin = a.nkin, nhet = a.nhet, nholc = a.nholc, nhoi = a.nhoi;
  // Destroying a releases its output files before b opens them again under the same names.
  ChemSysDestroy(f.ch(), a);
  CHEMSYS_T b;
  ChemSysReadXml(f.io(), b, "b_ChemSys.xml", report_unit);
  ChemSysWriteXml(f.io(), b, "c_ChemSys.xml");
  // Writing what was read back gives exactly the first written file, so one pass fixes the layout.
  EXPECT_EQ(f.read("c_ChemSys.xml"), b_text);
  EXPECT_EQ(f.report(), "");
  EXPECT_EQ(b.Name, "round trip");
  // One phase each: Aqueous is liquid, CO2 is the gas phase and Calcite is immobile.
  EXPECT_EQ((std::vector<int>{b.nliq, b.ngas, b.nimm}), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ((std::vector<int>{b.nequi, b.nkin, b.nhet, b.nholc, b.nhoi}),
            (std::vector<int>{nequi, nkin, nhet, nholc, nhoi}));
  ASSERT_EQ(b.comps.size(), static_cast<int>(comp_names.size()));
  for (int k = 1; k <= b.comps.size(); ++k) EXPECT_EQ(b.comps(k).name, comp_names[k - 1]);
  EXPECT_TRUE(b.reactions(2).ratelaw.has_value());
  EXPECT_EQ(b.numerics.Speciation, "fromcomaqukin");
  EXPECT_EQ(b.numerics.Tol, 1e-9);
  EXPECT_EQ(b.numerics.TimeWeight, 0.5);
  EXPECT_EQ(b.output.File, "rt.txt");
  EXPECT_EQ(b.output.FileTime, "rtT.txt");
  EXPECT_EQ(b.output.Acti.size(), 1);
  EXPECT_EQ(b.output.Rate.size(), 1);
  ASSERT_EQ(b.output.VolF.size(), 2);
  // VolF stores phase indices in the listed order: Calcite is phase 3 and CO2 is phase 2.
  EXPECT_EQ(b.output.VolF(1), 3);
  EXPECT_EQ(b.output.VolF(2), 2);
  // The layout around the blocks: the start tag, an empty line after each block, the end tag.
  const std::string head = chem::test::decl + "<ChemSys Name=\"round trip\">\n\n   <PhaseS>\n";
  EXPECT_EQ(b_text.substr(0, head.size()), head);
  EXPECT_NE(b_text.find("   </PhaseS>\n\n   <ReactionS>\n"), std::string::npos);
  // Components read with Method rref are written under Method Manual, and the read-back names are
  // the same.
  EXPECT_NE(b_text.find("   </ReactionS>\n\n   <ComponentS Method=\"Manual\">\n"), std::string::npos);
  EXPECT_NE(b_text.find("   </ComponentS>\n\n   <Numerics "), std::string::npos);
  EXPECT_NE(b_text.find("/>\n\n   <Output File=\"rt.txt\" FileTime=\"rtT.txt\">\n"),
            std::string::npos);
  const std::string tail = "   </Output>\n\n</ChemSys>\n";
  EXPECT_EQ(b_text.substr(b_text.size() - tail.size()), tail);
}

TEST(ChemXmlWriters, LocalChemistries) {
  // Only chemistries 2 and 3 are written. Chemistry 3 keeps the values of a fresh setup:
  // temperature 25, volume fractions 0 and concentrations 1e-10.
  WriterCase c(cw_calcite(""), 3);
  c.cur(2).Temp = 12.5;
  c.cur(2).Chep(1).VolF = 0.25;
  c.cur(2).Chep(1).Conc(1) = 5.754399e-5;
  // A value this small is written with a three-digit exponent in place of the E, as -0.10000-119.
  c.cur(2).Chep(1).Conc(2) = -1e-120;
  c.cur(2).Chep(2).VolF = 0.01;
  c.cur(2).Chep(2).Conc(1) = 1.0;
  // Names are written as they stand, blanks included; the other chemistries keep their number
  // names.
  c.chems(3).Name = "Boundary water";
  const std::vector<CHEM_T> nodes = c.nodes();
  // Each LocalChem block is followed by an empty line. Temp is written with five decimals, and
  // VolF and Conc in E format with five digits.
  LocalChemWriteXml(c.f.io(), nodes, 2, 3, "lc.xml");
  EXPECT_EQ(c.f.read("lc.xml"),
            chem::test::decl +
                "<LocalChemS>\n\n"
                "   <LocalChem Name=\"2\" Temp=\"12.50000\">\n"
                "      <Phase Name=\"Aqueous\" VolF=\"0.25000E+00\">\n"
                "         <Species Name=\"Ca+2\" Conc=\"0.57544E-04\"/>\n"
                "         <Species Name=\"CO3-2\" Conc=\"-0.10000-119\"/>\n"
                "         <Species Name=\"CaCO3_ion_pair_(aq)\" Conc=\"0.10000E-09\"/>\n"
                "      </Phase>\n"
                "      <Phase Name=\"Calcite\" VolF=\"0.10000E-01\">\n"
                "         <Species Name=\"CaCO3(s)\" Conc=\"0.10000E+01\"/>\n"
                "      </Phase>\n"
                "   </LocalChem>\n\n"
                "   <LocalChem Name=\"Boundary water\" Temp=\"25.00000\">\n"
                "      <Phase Name=\"Aqueous\" VolF=\"0.00000E+00\">\n"
                "         <Species Name=\"Ca+2\" Conc=\"0.10000E-09\"/>\n"
                "         <Species Name=\"CO3-2\" Conc=\"0.10000E-09\"/>\n"
                "         <Species Name=\"CaCO3_ion_pair_(aq)\" Conc=\"0.10000E-09\"/>\n"
                "      </Phase>\n"
                "      <Phase Name=\"Calcite\" VolF=\"0.00000E+00\">\n"
                "         <Species Name=\"CaCO3(s)\" Conc=\"0.10000E-09\"/>\n"
                "      </Phase>\n"
                "   </LocalChem>\n\n"
                "</LocalChemS>\n");
}
