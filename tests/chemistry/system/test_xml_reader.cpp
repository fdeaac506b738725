/*
 * Checks the line-based XML reader. XML_GET returns one tag per call, with its attributes and the
 * data lines after it; the tests also cover opening through the fixture, XML_OPTIONS, attribute
 * lookup, closing, channel choice, and putting a handle back after a copy has read ahead. describe
 * turns a result and the handle's eof and failed flags into one string. read_all collects results
 * until XML_OK turns false, so each case states the reader's whole output. Other tests check the
 * reports written to the fixture on open failures, length limits, fatal parse errors and dropped
 * items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem_fixture.hpp"
#include "chemistry/system/xml_file.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;

namespace {

// One result of XML_GET: "/" for an end tag, the tag, its attributes as name=value and its data
// lines in quotes; " eof" or " failed" when the call ended the reading.
std::string describe(const XmlTag& t, const XMLFILE_T& h) {
  // A self-closing element also comes back with the / mark, as the cases show for <S/>.
  std::string s = (t.end_tag ? "/" : "") + t.tag;
  for (const auto& a : t.attribs) s += " " + a.name + "=" + a.value;
  s += " [";
  for (std::size_t i = 0; i < t.data.size(); ++i) s += (i ? ",'" : "'") + t.data[i] + "'";
  s += "]";
  if (h.at_eof) s += " eof";
  if (h.failed) s += " failed";
  return s;
}

// Every result the reader gives until it cannot go on.
std::vector<std::string> read_all(ChemFiles& f, const std::string& text, bool trim = false,
                                  const XmlSlots& slots = {}) {
  // The guard caps the loop at 50 calls in case the reader never stops.
  f.write("t.xml", text);
  XMLFILE_T h = f.open("t.xml");
  XML_OPTIONS(f.io(), h, {.trim_data = trim});
  std::vector<std::string> out;
  XmlTag t;
  for (int guard = 0; XML_OK(h) && guard < 50; ++guard) {
    XML_GET(f.io(), h, t, slots);
    out.push_back(describe(t, h));
  }
  return out;
}

struct ReadCase {
  const char* what;
  std::string text;
  bool trim;
  std::vector<std::string> results;
};

using porvane::chem::test::decl;

}  // namespace

TEST(XmlReader, TagsAttributesAndDataLines) {
  // Data lines are the pieces of text between a tag and the next one, split at line ends: <A>
  // alone on its line gives two empty pieces, the rest of its line and the text before </A>.
  // trim_data strips blanks and drops empty pieces. A self-closing tag is read in one call. A
  // comment is read as a tag whose name runs to the first blank or line end, so <!--c--> is one
  // tag, while <!-- note --> gives !-- with data note and then a nameless end tag.
  const std::vector<ReadCase> cases = {
      {"no declaration line: parsed from the first line", "<A>\n</A>\n", false,
       {"A ['','']", "/A [''] eof"}},
      {"declaration line passed over", decl + "<A x=\"1\">\n</A>\n", false,
       {"A x=1 ['','']", "/A [''] eof"}},
      {"declaration and root on one line: the whole line passed over",
       "<?xml version=\"1.0\"?><A>\n<B/>\n</A>\n", false, {"/B ['','']", "/A [''] eof"}},
      {"first tag indented by a TAB is read as a tag", decl + "\t<A>\n</A>\n", false,
       {"A ['','']", "/A [''] eof"}},
      {"blank line between declaration and first tag", decl + "\n<A x=\"1\">\n</A>\n", false,
       {"A x=1 ['','']", "/A [''] eof"}},
      {"two start tags on one line", "<A><B>\n</B></A>\n", false,
       {"A ['']", "B ['','']", "/B ['']", "/A [''] eof"}},
      {"empty element with attributes: one call", "<S Name=\"x\" M=\"1\"/>\n<T/>\n", false,
       {"/S Name=x M=1 ['','']", "/T [''] eof"}},
      {"empty element without attributes, blank before />", "<S />\n<T/>\n", false,
       {"/S ['','']", "/T [''] eof"}},
      {"tag over several lines joined with single blanks", "<A x=\"a\n   b\"\n  y=\"2\">\n<T/>\n", false,
       {"A x=a b y=2 ['','']", "/T [''] eof"}},
      {"blanks around =, value with blanks, = and >", "<A x = \"a  b\" y= \"=>\" >\n<T/>\n", false,
       {"A x=a  b y==> ['','']", "/T [''] eof"}},
      {"value without quotes is fatal", "<A x=1>\n<T/>\n", false, {"A x= [] failed"}},
      {"value in single quotes is fatal", "<A x='1'>\n<T/>\n", false, {"A x= [] failed"}},
      {"comment with a blank after !--: two results", "<!-- note -->\n<T/>\n", false,
       {"!-- ['note']", "/ ['','']", "/T [''] eof"}},
      {"comment without blanks ends on its line", "<!--c-->\n<A/>\n<!-- d -->\n", false,
       {"!--c-- ['','']", "/A ['','']", "!-- ['d']", "/ [''] eof"}},
      {"comment without blank after !-- over several lines", "<!--c\n<A/> d-->\n<T/>\n", false,
       {"!--c ['<A/> d']", "/ ['','']", "/T [''] eof"}},
      {"processing instruction and document type come back as tags",
       "<A>\n<?pi x?>\n<!DOCTYPE a>\n</A>\n", false,
       {"A ['','']", "?pi ['','']", "!DOCTYPE ['','']", "/A [''] eof"}},
      {"indented text kept as it is", "<A>\n   text\n</A>\n", false,
       {"A ['','   text','']", "/A [''] eof"}},
      {"indented text tidied with trim_data", "<A>\n   text\n</A>\n", true, {"A ['text']", "/A [] eof"}},
      {"entities decoded once in data lines, kept in attribute values",
       "<A x=\"&lt;&amp;\">a &lt; b &gt; c &amp;lt; d</A>\n", false,
       {"A x=&lt;&amp; ['a < b > c &lt; d']", "/A [''] eof"}},
  };
  // A fresh ChemFiles per case keeps files and reports apart. In the last case entities in data
  // are decoded once, so &amp;lt; becomes &lt;, while attribute values keep them as written.
  for (const auto& c : cases) {
    ChemFiles f;
    EXPECT_EQ(read_all(f, c.text, c.trim), c.results) << c.what;
  }
}

// Lookup ignores case and a trailing blank in the name and gives the 1-based position of the first
// match, so MOB wins over mob. When nothing matches, or the list is empty, it returns -1 and
// leaves the value as it was.
TEST(XmlReader, FindAttribIgnoresCaseAndKeepsValueWhenAbsent) {
  const std::vector<XmlAttrib> attribs = {{"Name", "Calcite"}, {"MOB", "imm"}, {"mob", "liq"}};
  std::string value = "unchanged";
  EXPECT_EQ(XML_FINDATTRIB(attribs, "mob", value), 2);
  EXPECT_EQ(value, "imm");
  EXPECT_EQ(XML_FINDATTRIB(attribs, "NAME ", value), 1);
  EXPECT_EQ(value, "Calcite");
  value = "unchanged";
  EXPECT_EQ(XML_FINDATTRIB(attribs, "Type", value), -1);
  EXPECT_EQ(XML_FINDATTRIB(std::span<const XmlAttrib>(), "Name", value), -1);
  EXPECT_EQ(value, "unchanged");
}

// Closing sets the channel to -1, and a second close leaves it there; a read on the closed handle
// changes nothing in the tag but marks the handle failed.
TEST(XmlReader, ReadingAClosedHandleFails) {
  ChemFiles f;
  f.write("t.xml", "<A/>\n<B/>\n");
  XMLFILE_T h = f.open("t.xml");
  XML_CLOSE(f.io(), h);
  EXPECT_EQ(h.channel, -1);
  XML_CLOSE(f.io(), h);  // stays closed
  XmlTag t;
  t.tag = "before";
  XML_GET(f.io(), h, t);
  EXPECT_EQ(t.tag, "before");
  EXPECT_TRUE(t.attribs.empty());
  EXPECT_TRUE(t.data.empty());
  EXPECT_TRUE(h.failed);
  EXPECT_FALSE(XML_OK(h));
}

// Only a declaration without ?> leaves the channel open after the failure. A file of declaration
// lines alone gets the same report as an empty file.
TEST(XmlReader, OpeningFailures) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    std::vector<std::string> report;
    bool stays_open;
  };
  using fio::list_record;
  const std::vector<Case> cases = {
      {"missing file", nullptr, {list_record({"XML_OPEN: file does not exist: t.xml"})}, false},
      {"empty file", "",
       {list_record({"XML_OPEN: error reading file with LU-number:", 10}),
        list_record({"Possibly no line starting with \"<?xml\""})},
       false},
      {"only declaration lines", "<?xml version=\"1.0\"?>\n<?other?>\n",
       {list_record({"XML_OPEN: error reading file with LU-number:", 10}),
        list_record({"Possibly no line starting with \"<?xml\""})},
       false},
      {"declaration without ?>", "<?xml version=\"1.0\"\n<A/>\n",
       {list_record({"XML_OPEN: error reading file with LU-number:", 10}),
        list_record({"Line starting with \"<?xml\" should end with \"?>\""})},
       true},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    if (c.text) f.write("t.xml", c.text);
    XMLFILE_T h = f.open("t.xml");
    EXPECT_TRUE(h.failed) << c.what;
    EXPECT_FALSE(XML_OK(h)) << c.what;
    EXPECT_EQ(h.channel >= 0, c.stays_open) << c.what;
    std::string expected;
    for (const auto& line : c.report) expected += line + "\n";
    EXPECT_EQ(f.report(), expected) << c.what;
  }
}

// Opening picks the lowest channel from 10 not claimed elsewhere and holds it, so the next open
// moves on: with 10 claimed, a gets 11 and b gets 12. With every channel up to xml_last_channel
// taken, XML_OPEN stops the run with a report.
TEST(XmlReader, OpenTakesTheFirstChannelNoOtherOutputHasClaimed) {
  ChemFiles f;
  f.write("t.xml", "<A/>\n");
  f.ch().claim(10, "history table");  // written later, to fort.10
  XMLFILE_T a = f.open("t.xml");
  XMLFILE_T b = f.open("t.xml");
  EXPECT_EQ(a.channel, 11);
  EXPECT_EQ(b.channel, 12);
  for (int u = 13; u <= xml_last_channel; ++u) f.ch().claim(u, "history table");
  XMLFILE_T c;
  EXPECT_THROW(XML_OPEN(f.io(), c, "t.xml", true), RunStop);
  EXPECT_EQ(f.report(), fio::list_record({"XML_OPEN: no free channel from 10 to 99 for file t.xml"}) + "\n");
}

// Texts longer than the reader can hold are refused, never cut.
TEST(XmlReader, TextsLongerThanTheirSlotsAreRefused) {
  const std::string v80(80, 'v'), v81(81, 'v');
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // empty: accepted
    int line;             // of the report
  };
  const std::vector<Case> cases = {
      {"80-character value", "<Reaction Form=\"" + v80 + "\"/>\n", "", 0},
      {"81-character Form", "<Reaction Form=\"" + v81 + "\"/>\n",
       "Error: attribute value longer than 80 characters", 2},
      {"trailing blanks of a value do not count", "<Reaction Form=\"" + v80 + "   \"/>\n", "", 0},
      {"81-character attribute name", "<Reaction " + v81 + "=\"1\"/>\n",
       "Error: attribute name longer than 80 characters", 2},
      {"81-character tag", "<" + v81 + "/>\n", "Error: tag name longer than 80 characters", 2},
      {"201-character data line", "<A>\n" + std::string(201, 'd') + "\n</A>\n",
       "Error: data line longer than 200 characters", 3},
      {"a long comment is not read", "<!-- " + std::string(300, 'c') + " -->\n<A/>\n", "", 0},
      {"line of 1001 characters", "<A x=\"1\"/>" + std::string(990, ' ') + "x\n",
       "Error: line longer than 1000 characters", 2},
      {"tag joined beyond 1000 characters",
       "<A\n" + std::string(600, 'x') + "=\"1\"\n" + std::string(600, 'y') + "=\"2\"/>\n",
       "Error: tag longer than 1000 characters", 4},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    // The case text follows a declaration and is followed by End and Last, so an accepted case
    // reaches End with the reader still able to go on.
    f.write("t.xml", "<?xml version=\"1.0\"?>\n" + c.text + "<End/>\n<Last/>\n");
    XMLFILE_T h = f.open("t.xml");
    XmlTag t;
    while (XML_OK(h) && !is_tag(t, "End")) XML_GET(f.io(), h, t, chem_slots);
    if (c.message.empty()) {
      EXPECT_TRUE(XML_OK(h)) << c.what;
      EXPECT_EQ(f.report(), "") << c.what;
    } else {
      // A refused text ends the reading and closes the file, with a located error that names
      // t.xml.
      EXPECT_TRUE(h.failed) << c.what;
      EXPECT_EQ(h.channel, -1) << c.what;
      EXPECT_EQ(f.report(), test::error_line(c.message, c.line, "t.xml")) << c.what;
    }
  }
}

// Each broken tag fails the first XML_GET, closes unit 10 and reports the problem with the line it
// is at or near. A > inside a quoted value does not end the tag, so in the second case the
// unclosed quote of y is what gets reported.
TEST(XmlReader, FatalParseErrorsCloseTheFileWithTheirReport) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> report;
  };
  using fio::list_record;
  const std::vector<Case> cases = {
      {"end of tag not found", "<A x=\"1\"\n",
       {list_record({"XML_GET - end of tag not found (buffer too small?)"}),
        list_record({"   At or near line", 1})}},
      {"wrong ending of tag", "<A x=\"a>b\" y=\"2\n",
       {list_record({"XML_GET - wrong ending of tag y=\"2"}), list_record({"   At or near line", 1})}},
      {"malformed attribute-value pair", "<A x=1>\n",
       {list_record({"XML_GET - malformed attribute-value pair: 1>"}),
        list_record({"   At or near line", 1})}},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    f.write("t.xml", c.text);
    XMLFILE_T h = f.open("t.xml");
    XmlTag t;
    XML_GET(f.io(), h, t);
    EXPECT_TRUE(h.failed) << c.what;
    EXPECT_EQ(h.channel, -1) << c.what;
    EXPECT_FALSE(f.ch().is_open(10)) << c.what;
    std::string expected;
    for (const auto& line : c.report) expected += line + "\n";
    EXPECT_EQ(f.report(), expected) << c.what;
  }
}

// The given slots keep only two attributes and two data lines here, so x, y, the empty rest of the
// tag's line and one are kept, while z and two are dropped. The drops are reported in both modes,
// and truncation_fatal decides whether the handle then fails.
TEST(XmlReader, DroppedAttributesAndDataLinesEndTheReadingOnlyWhenAskedTo) {
  for (const bool fatal : {false, true}) {
    ChemFiles f;
    f.write("t.xml", "<A x=\"1\" y=\"2\" z=\"3\">\none\ntwo\n</A>\n");
    XMLFILE_T h = f.open("t.xml");
    XML_OPTIONS(f.io(), h, {.truncation_fatal = fatal});
    XmlTag t;
    XML_GET(f.io(), h, t, XmlSlots{80, 2, 80, 2, 200});
    EXPECT_EQ(describe(t, h), "A x=1 y=2 ['','one']");  // the rest of the tag is lost
    EXPECT_TRUE(h.attribs_dropped);
    EXPECT_TRUE(h.data_dropped);
    EXPECT_TRUE(XML_TRUNCATED(h));
    EXPECT_EQ(XML_OK(h), !fatal);
    EXPECT_EQ(XML_FAILED(h), fatal);
    EXPECT_EQ(f.report(), fio::list_record({"XML_GET - more attributes than could be stored: z=\"3\">"}) +
                              "\n" + fio::list_record({"   At or near line", 1}) + "\n" +
                              fio::list_record({"XML_GET - more data lines than could be stored: two"}) +
                              "\n" + fio::list_record({"   At or near line", 3}) + "\n");
  }
}

// With report_details, XML_GET reports the tag, the end of file it reached and its counts, and
// XML_CLOSE reports the unit it closes.
TEST(XmlReader, DetailReportsOnlyWhenAskedFor) {
  ChemFiles f;
  f.write("t.xml", "<A x=\"1\"/>\n");
  XMLFILE_T h = f.open("t.xml");
  XML_OPTIONS(f.io(), h, {.report_details = true});
  XmlTag t;
  XML_GET(f.io(), h, t);
  XML_CLOSE(f.io(), h);
  using fio::list_record;
  EXPECT_EQ(f.report(), list_record({"XML_GET - tag found: A"}) + "\n" +
                            list_record({"XML_GET - end of file found - LU-number:", 10}) + "\n" +
                            list_record({"XML_GET - number of attributes:", 1}) + "\n" +
                            list_record({"XML_GET - number of data lines:", 1}) + "\n" +
                            list_record({"XML_CLOSE: Closing file with LU-number", 10}) + "\n");
}

// The copy starts with C still held from the line of B and reads to the end of the file.
// XML_REPOSITION then puts the file back where h left it, so h goes on with C, D and the end of A.
TEST(XmlReader, ACopyReadsAheadAndTheFileIsPutBack) {
  ChemFiles f;
  f.write("t.xml", "<?xml version=\"1.0\"?>\n<A>\n  <B x=\"1\"/> <C/>\n  <D/>\n</A>\n");
  XMLFILE_T h = f.open("t.xml");
  XmlTag t;
  XML_GET(f.io(), h, t);
  XML_GET(f.io(), h, t);  // B: the rest of its line, C, stays in the handle
  XMLFILE_T copy = h;
  XmlTag ct = t;
  while (XML_OK(copy)) XML_GET(f.io(), copy, ct);
  XML_REPOSITION(f.io(), h);
  std::vector<std::string> rest;
  while (XML_OK(h)) {
    XML_GET(f.io(), h, t);
    rest.push_back(describe(t, h));
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"/C ['','']", "/D ['','']", "/A [''] eof"}));
}
