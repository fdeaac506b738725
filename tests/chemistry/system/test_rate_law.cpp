/*
 * Tests reading and writing of kinetic rate laws. Each case puts a rate law under the kinetic
 * reaction of one fixed file and reads the phases from that text. It then moves an XML handle to
 * the Reaction tag and hands handle and tag to RateLawReadXml. The law is checked through a text
 * description, the tag the reader stopped on, and the report of ChemFiles. The write test runs
 * RateLawWriteXml on what was read, compares the exact text, then reads that text back and writes
 * it again. Each case makes a fresh ChemFiles, so no report or file carries over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "chem_fixture.hpp"
#include "chemistry/system/chem_reading.hpp"
#include "chemistry/system/rate_law.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::error_line;

namespace {

// Phases on lines 3 to 10; the kinetic reaction's start tag on line 12, its rate law from 13.
std::string file_with_law(const std::string& law) {
  // Aqueous holds H2O, Ca+2 and O2 as species 1 to 3 and Calcite is phase 2, so a read law shows
  // Aqueous as phase 1, Ca+2 as 1.2 and O2 as 1.3. The law is pasted as is and must end in a
  // newline for the line numbers in the error test to hold.
  return "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n"
         "   <Species Name=\"H2O\"/>\n   <Species Name=\"Ca+2\"/>\n   <Species Name=\"O2\"/>\n"
         "  </Phase>\n  <Phase Name=\"Calcite\"/>\n </PhaseS>\n <ReactionS>\n"
         "  <Reaction Name=\"r\" Form=\"Ca+2 = Calcite\" Kin=\"yes\">\n" +
         law + "  </Reaction>\n </ReactionS>\n</ChemSys>\n";
}

// What read_law gives back: the phases the law's names are looked up in, the law if the reader
// made one, and the last tag the reader took, with "/" before it when that tag had the end flag.
struct Read {
  PhaseList phases;
  std::optional<RATELAW_T> law;
  std::string last_tag;
};

// The phases are read from the same text. The handle then moves tag by tag until it stands on the
// first Reaction tag, or until it is no longer OK. The reader is handed that handle and tag, and t
// is left where the reader finished, which is what last_tag records.
Read read_law(ChemFiles& f, const std::string& law) {
  const std::string text = file_with_law(law);
  Read out;
  out.phases = f.read_phases(text).phases;
  XMLFILE_T h = f.open("sys_ChemSys.xml");
  XmlTag t;
  do XML_GET(f.io(), h, t, chem_slots);
  while (XML_OK(h) && !is_tag(t, "Reaction"));
  RateLawReadXml(f.io(), out.law, out.phases, out.phases.size(), h, t);
  out.last_tag = (t.end_tag ? "/" : "") + t.tag;
  XML_CLOSE(f.io(), h);
  return out;
}

// Doubles are compared as fio list-record text on both sides, so an expected value such as 2/3
// needs no exact decimal spelling.
std::string num(double v) { return fio::list_record({v}); }

// A rate law as text: its fields and lists, indices as they are kept.
std::string describe(const RATELAW_T& law) {
  // One lambda per variant alternative. A Lasaga law lists its fields, then each term after " | "
  // with its catalysers as phase.species. A Monod law lists linear, then catalyser, then
  // inhibition factors, each kind in stored order. Linear factors carry no Kappa here.
  return std::visit(
      Branches{[](const LASAGA_T& l) {
                 std::string s = "Lasaga phase " + std::to_string(l.Phase) + " Thresh" + num(l.Thresh) +
                                 " GeomConst" + num(l.GeomConst) + " GeomExp" + num(l.GeomExp) +
                                 " VolF0" + num(l.VolF0);
                 for (const TERM_T& t : l.terms) {
                   s += " | Term Const" + num(t.Const) + " Eact" + num(t.Eact) + " ParInt" +
                        num(t.ParInt) + " ParExt" + num(t.ParExt);
                   for (const CATAL_T& c : t.catals)
                     s += " catal " + std::to_string(c.Phase) + "." + std::to_string(c.Species) +
                          " order" + num(c.Order);
                 }
                 return s;
               },
               [](const MONOD_T& m) {
                 std::string s = "Monod phase " + std::to_string(m.Phase) + " Const" + num(m.Const);
                 for (const LINFACT_T& f : m.linfacts)
                   s += " | lin " + std::to_string(f.Phase) + "." + std::to_string(f.Species);
                 for (const CATFACT_T& f : m.catfacts)
                   s += " | cat " + std::to_string(f.Phase) + "." + std::to_string(f.Species) +
                        " kappa" + num(f.Kappa);
                 for (const INHFACT_T& f : m.inhfacts)
                   s += " | inh " + std::to_string(f.Phase) + "." + std::to_string(f.Species) +
                        " kappa" + num(f.Kappa);
                 return s;
               }},
      law);
}

}  // namespace

TEST(RateLaws, ReadWithTheirDefaults) {
  struct Case {
    const char* what;
    std::string law;
    std::string read;
    std::string last_tag;  // "/" for the end flag, set by an end tag or a one-tag element
  };
  // Case 1 shows the defaults: Thresh 1, GeomExp 2/3, VolF0 0, Eact 0, ParInt 1, ParExt 1. In case
  // 2 tag, attribute and name matching ignores case, and Comment, Other and a Fact inside a Lasaga
  // law are passed over. A Catal may be open and closed, and the second RateLaw is never reached.
  // In case 4 a Term inside a Monod law is ignored and a linear factor's Kappa is dropped.
  const std::vector<Case> cases = {
      {"Lasaga with only what it needs",
       "   <RateLaw Type=\"Lasaga\" Phase=\"Calcite\" GeomConst=\"2.5\">\n    <Term Const=\"1e-6\"/>\n"
       "   </RateLaw>\n",
       "Lasaga phase 2 Thresh" + num(1.0) + " GeomConst" + num(2.5) + " GeomExp" +
           num(0.6666666666666666) + " VolF0" + num(0.0) + " | Term Const" + num(1e-6) + " Eact" +
           num(0.0) + " ParInt" + num(1.0) + " ParExt" + num(1.0),
       "/RateLaw"},
      {"Lasaga in any case, other elements passed over",
       "   <Comment/>\n   <RATELAW type=\"LASAGA\" phase=\"calcite\" thresh=\"0.5\" geomconst=\"3\" "
       "GeomExp=\"1\" VolF0=\"0.01\">\n    <Fact Type=\"lin\" Species=\"O2\"/>\n"
       "    <term const=\"2\" eact=\"40\" parint=\"0.5\" parext=\"2\">\n"
       "     <CATAL species=\"o2\" order=\"0.5\"></Catal>\n     <Other/>\n"
       "     <Catal Species=\"Calcite\" Order=\"1\"/>\n    </term>\n"
       "    <Term Const=\"3\"></Term>\n   </RateLaw>\n   <RateLaw Type=\"Monod\"/>\n",
       "Lasaga phase 2 Thresh" + num(0.5) + " GeomConst" + num(3.0) + " GeomExp" + num(1.0) +
           " VolF0" + num(0.01) + " | Term Const" + num(2.0) + " Eact" + num(40.0) + " ParInt" +
           num(0.5) + " ParExt" + num(2.0) + " catal 1.3 order" + num(0.5) + " catal 2.1 order" +
           num(1.0) + " | Term Const" + num(3.0) + " Eact" + num(0.0) + " ParInt" + num(1.0) +
           " ParExt" + num(1.0),
       "/RateLaw"},
      {"Monod as one tag", "   <RateLaw Type=\"Monod\" Phase=\"Aqueous\" Const=\"0.5\"/>\n",
       "Monod phase 1 Const" + num(0.5), "/RateLaw"},
      {"Monod factors kept by kind in file order",
       "   <RateLaw Type=\"monod\" Phase=\"Calcite\" Const=\"2\">\n"
       "    <Fact Type=\"INH\" Species=\"O2\" Kappa=\"1e-3\"/>\n"
       "    <Fact Type=\"Lin\" Species=\"Ca+2\" Kappa=\"7\"/>\n"
       "    <Term Const=\"3\"/>\n"
       "    <Fact Type=\"cat\" Species=\"Calcite\" Kappa=\"0.2\"/>\n"
       "    <Fact Type=\"lin\" Species=\"O2\"/>\n   </RateLaw>\n",
       "Monod phase 2 Const" + num(2.0) + " | lin 1.2 | lin 1.3 | cat 2.1 kappa" + num(0.2) +
           " | inh 1.3 kappa" + num(1e-3),
       "/RateLaw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    const Read r = read_law(f, c.law);
    // ASSERT_TRUE leaves the whole test, so the cases after a missing law are not run.
    ASSERT_TRUE(r.law);
    EXPECT_EQ(describe(*r.law), c.read);
    EXPECT_EQ(r.last_tag, c.last_tag);
    // An empty report means the reader wrote no message.
    EXPECT_EQ(f.report(), "");
  }
}

TEST(RateLaws, ErrorsStopTheRun) {
  struct Case {
    std::string law;  // from line 13; the reader stands on the line after the tag
    std::string message;
    int line;
  };
  // Heads that carry every attribute a law needs, so each case using them fails only on what it
  // adds.
  const std::string lasaga = "   <RateLaw Type=\"Lasaga\" Phase=\"Calcite\" GeomConst=\"1\">\n";
  const std::string monod = "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"1\">\n";
  // The line is the one after the failing tag, so a one-line law on 13 reports 14. The first case
  // reports 15 because the reader has passed the reaction's end tag on 14. A missing term is found
  // only at the law's end tag. A Fact written with its own end tag fails at that end tag, which is
  // taken as a Fact without a Type.
  const std::vector<Case> cases = {
      {"   <Other/>\n", "Error: Kinetic reaction without a rate law", 15},
      {"   <RateLaw Phase=\"Calcite\"/>\n", "Kinetic rate law needs a type", 14},
      {"   <RateLaw Type=\"tst\"/>\n", "Kinetic rate law type does not exist", 14},
      {"   <RateLaw Type=\"Lasaga\" GeomConst=\"1\"/>\n", "Lasaga rate law needs a phase", 14},
      {"   <RateLaw Type=\"Lasaga\" Phase=\"Quartz\"/>\n", "Lasaga rate law with unknown phase", 14},
      {"   <RateLaw Type=\"Lasaga\" Phase=\"Calcite\"/>\n",
       "Lasaga rate law without granular geometry constant (GeomConst)", 14},
      {lasaga + "    <Term Eact=\"1\"/>\n   </RateLaw>\n",
       "Lasaga rate law term without kinetic rate constant (Const)", 15},
      {lasaga + "    <Term Const=\"1\">\n     <Catal Order=\"1\"/>\n    </Term>\n   </RateLaw>\n",
       "Catalyser must have a species name in Lasaga ratelaw", 16},
      {lasaga + "    <Term Const=\"1\">\n     <Catal Species=\"Mg+2\" Order=\"1\"/>\n    </Term>\n"
                "   </RateLaw>\n",
       "Catalyser of Lasaga rate law with unknown species name", 16},
      {lasaga + "    <Term Const=\"1\">\n     <Catal Species=\"O2\"/>\n    </Term>\n   </RateLaw>\n",
       "Catalyser must have an order in Lasaga ratelaw", 16},
      {"   <RateLaw Type=\"Lasaga\" Phase=\"Calcite\" GeomConst=\"1\"/>\n",
       "Lasaga ratelaw must have at least one term", 14},
      {lasaga + "    <Fact Type=\"lin\" Species=\"O2\"/>\n   </RateLaw>\n",
       "Lasaga ratelaw must have at least one term", 16},
      {"   <RateLaw Type=\"Monod\" Const=\"1\"/>\n", "Monod rate law needs a phase", 14},
      {"   <RateLaw Type=\"Monod\" Phase=\"Quartz\" Const=\"1\"/>\n",
       "Monod rate law with unknown phase", 14},
      {"   <RateLaw Type=\"Monod\" Phase=\"Calcite\"/>\n",
       "Monod rate needs a rate law constant (Const)", 14},
      {monod + "    <Fact Species=\"O2\"/>\n   </RateLaw>\n", "Monod factor without a Type", 15},
      {monod + "    <Fact Type=\"lin\" Species=\"O2\">\n    </Fact>\n   </RateLaw>\n",
       "Monod factor without a Type", 16},
      {monod + "    <Fact Type=\"log\" Species=\"O2\"/>\n   </RateLaw>\n",
       "Monod factor with unknown type", 15},
      {monod + "    <Fact Type=\"lin\"/>\n   </RateLaw>\n",
       "Linear factor must have a species name in Monod ratelaw", 15},
      {monod + "    <Fact Type=\"lin\" Species=\"X\"/>\n   </RateLaw>\n",
       "Linear factor of Monod rate law with unknown species name", 15},
      {monod + "    <Fact Type=\"cat\" Kappa=\"1\"/>\n   </RateLaw>\n",
       "Catalyser factor must have a species name in Monod ratelaw", 15},
      {monod + "    <Fact Type=\"cat\" Species=\"X\"/>\n   </RateLaw>\n",
       "Catalyser factor of Monod rate law with unknown species name", 15},
      {monod + "    <Fact Type=\"cat\" Species=\"O2\"/>\n   </RateLaw>\n",
       "Monod rate law catalyser factor without half saturation (Kappa)", 15},
      {monod + "    <Fact Type=\"inh\"/>\n   </RateLaw>\n",
       "Inhibition factor must have a species name in Monod ratelaw", 15},
      {monod + "    <Fact Type=\"inh\" Species=\"X\"/>\n   </RateLaw>\n",
       "Inhibition factor of Monod rate law with unknown species name", 15},
      {monod + "    <Fact Type=\"inh\" Species=\"O2\"/>\n   </RateLaw>\n",
       "Monod rate law inhibition factor without half saturation (Kappa)", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + "\n" + c.law);
    ChemFiles f;
    EXPECT_THROW(read_law(f, c.law), RunStop);
    // find rather than equality, since the report may hold more than this line; on failure the
    // whole report is printed.
    EXPECT_NE(f.report().find(error_line(c.message, c.line)), std::string::npos) << f.report();
  }
}

// The text the writer gives, and the same text again after reading it back.
TEST(RateLaws, Written) {
  struct Case {
    const char* what;
    std::string law;
    std::string text;
  };
  // The expected text fixes the formats. Thresh, GeomExp, VolF0, ParInt, ParExt and Order are
  // written with five decimals, and GeomConst, Const, Eact and Kappa in exponent form. A Term puts
  // Eact before Const and is one tag without catalysers. Phases and species are written by name.
  // Monod factors come out as Lin, Cat, Inh whatever their file order.
  const std::vector<Case> cases = {
      {"Lasaga",
       "   <RateLaw Type=\"Lasaga\" Phase=\"Calcite\" GeomConst=\"2.5\" VolF0=\"0.01\">\n"
       "    <Term Const=\"1e-6\" ParExt=\"2\"/>\n"
       "    <Term Const=\"3\" Eact=\"40\">\n     <Catal Species=\"O2\" Order=\"0.5\"/>\n"
       "     <Catal Species=\"Calcite\" Order=\"1\"/>\n    </Term>\n   </RateLaw>\n",
       "<RateLaw Type=\"Lasaga\" Phase=\"Calcite\" Thresh=\"1.00000\" GeomConst=\"0.25000E+01\" "
       "GeomExp=\"0.66667\" VolF0=\"0.01000\">\n"
       "   <Term Eact=\"0.00000E+00\" Const=\"0.10000E-05\" ParInt=\"1.00000\" ParExt=\"2.00000\"/>\n"
       "   <Term Eact=\"0.40000E+02\" Const=\"0.30000E+01\" ParInt=\"1.00000\" ParExt=\"1.00000\">\n"
       "      <Catal Species=\"O2\" Order=\"0.50000\"/>\n"
       "      <Catal Species=\"Calcite\" Order=\"1.00000\"/>\n"
       "   </Term>\n</RateLaw>\n"},
      {"Monod, factors grouped by kind",
       "   <RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"2\">\n"
       "    <Fact Type=\"inh\" Species=\"O2\" Kappa=\"1e-3\"/>\n"
       "    <Fact Type=\"lin\" Species=\"Ca+2\"/>\n"
       "    <Fact Type=\"cat\" Species=\"Calcite\" Kappa=\"0.2\"/>\n   </RateLaw>\n",
       "<RateLaw Type=\"Monod\" Phase=\"Calcite\" Const=\"0.20000E+01\">\n"
       "   <Fact Type=\"Lin\" Species=\"Ca+2\"/>\n"
       "   <Fact Type=\"Cat\" Species=\"Calcite\" Kappa=\"0.20000E+00\"/>\n"
       "   <Fact Type=\"Inh\" Species=\"O2\" Kappa=\"0.10000E-02\"/>\n</RateLaw>\n"},
      {"Monod without factors", "   <RateLaw Type=\"Monod\" Phase=\"Aqueous\" Const=\"0.5\"/>\n",
       "<RateLaw Type=\"Monod\" Phase=\"Aqueous\" Const=\"0.50000E+00\"/>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemFiles f;
    const Read r = read_law(f, c.law);
    XMLFILE_T h;
    XML_OPEN(f.io(), h, "w.xml", false);
    RateLawWriteXml(f.io(), *r.law, r.phases, h);
    XML_CLOSE(f.io(), h);
    EXPECT_EQ(f.read("w.xml"), "<?xml version=\"1.0\"?>\n" + c.text);
    // Read back and written again: the same text.
    const Read again = read_law(f, c.text);
    // The handle is reused after XML_CLOSE. Writing the read-back text must give the same bytes,
    // so the written form is a fixed point of reading and writing.
    XML_OPEN(f.io(), h, "w2.xml", false);
    RateLawWriteXml(f.io(), *again.law, again.phases, h);
    XML_CLOSE(f.io(), h);
    EXPECT_EQ(f.read("w2.xml"), f.read("w.xml"));
  }
  // A Lasaga law without terms, as only a program can make it, is one element.
  ChemFiles f;
  // Only the phases are wanted; a Monod law is read because the reader refuses a Lasaga law
  // without terms.
  const Read r = read_law(f, "   <RateLaw Type=\"Monod\" Phase=\"Aqueous\" Const=\"0.5\"/>\n");
  // A default LASAGA_T. The expected text shows its defaults Thresh 1, GeomConst 0, GeomExp 2/3
  // and VolF0 0, and Phase 1 written by name as Aqueous.
  LASAGA_T l;
  l.Phase = 1;
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  RateLawWriteXml(f.io(), RATELAW_T{l}, r.phases, h);
  XML_CLOSE(f.io(), h);
  // Without terms the RateLaw element closes itself.
  EXPECT_EQ(f.read("w.xml"),
            "<?xml version=\"1.0\"?>\n<RateLaw Type=\"Lasaga\" Phase=\"Aqueous\" Thresh=\"1.00000\" "
            "GeomConst=\"0.00000E+00\" GeomExp=\"0.66667\" VolF0=\"0.00000\"/>\n");
}
