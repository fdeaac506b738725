/*
 * Tests the XML writer and reader: elements written with XML_OPEN, XML_PUT and XML_CLOSE, the
 * depth the handle tracks, reading the output back with XML_GET, counting tags ahead with
 * XML_COUNTTAGS, and XML_DISPATCH passing each element to start, data and end handlers. The helper
 * `written` runs a list of put calls through one handle and returns the file text. The text is
 * compared with `decl` followed by the expected elements. Each test uses its own ChemFiles, so no
 * file written by one case is read by another.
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

using porvane::chem::test::decl;

// The arguments of one XML_PUT call; the cases use the kinds "open", "elem" and "close", and any
// other kind writes nothing.
struct PutCall {
  std::string tag;
  std::vector<XmlAttrib> attribs;
  std::vector<std::string> data;
  std::string kind;
};

// The text a handle at the given depth writes for the calls.
std::string written(ChemFiles& f, int depth, std::vector<PutCall> calls) {
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  // Setting the depth after opening sets the indentation of the first element: three blanks per
  // level, so depth 1 gives "   <Phase" and its child at depth 2 gives six blanks.
  h.depth = depth;
  for (auto& c : calls) XML_PUT(f.io(), h, c.tag, c.attribs, c.data, c.kind);
  XML_CLOSE(f.io(), h);
  // The file is read only after XML_CLOSE, so the comparison sees everything the calls wrote.
  return f.read("w.xml");
}

}  // namespace

TEST(XmlWriter, ElementsAndTheirIndentation) {
  struct Case {
    const char* what;
    int depth;
    std::vector<PutCall> calls;
    std::string text;  // after the declaration line
  };
  // Each expected text follows the declaration line. A blank case expects "", meaning nothing
  // beyond `decl`.
  const std::vector<Case> cases = {
      {"open at depth 1, then close", 1,
       {{"Phase", {{"Name", "Calcite"}}, {}, "open"}, {"Species", {{"Name", "Ca"}}, {}, "elem"},
        {"Phase", {}, {}, "close"}},
       "   <Phase Name=\"Calcite\">\n      <Species Name=\"Ca\"/>\n   </Phase>\n"},
      {"names and values left-adjusted, trailing blanks cut", 0,
       {{"S", {{"  Name ", "  x y  "}}, {}, "elem"}}, "<S Name=\"x y\"/>\n"},
      {"elem with one data line on a single line", 0,
       {{"S", {{"a", "1"}}, {"text"}, "elem"}}, "<S a=\"1\"> text </S>\n"},
      {"elem with several data lines", 0,
       {{"S", {}, {"one", "", "  three"}, "elem"}}, "<S> one\n \n   three </S>\n"},
      {"elem whose values and data are all blank writes nothing", 0,
       {{"S", {{"a", " "}}, {" "}, "elem"}, {"S", {}, {}, "elem"}}, ""},
      {"attribute with a blank value left out of every start tag", 0,
       {{"S", {{"a", ""}, {"b", "2"}}, {}, "open"}, {"S", {}, {}, "close"}}, "<S b=\"2\">\n</S>\n"},
      {"nothing escaped", 0, {{"S", {{"a", "<&>"}}, {}, "elem"}}, "<S a=\"<&>\"/>\n"},
      {"unknown kind writes nothing", 0, {{"S", {{"a", "1"}}, {}, "Elem"}}, ""},
      {"no indentation below depth 1", -2, {{"S", {{"a", "1"}}, {}, "elem"}}, "<S a=\"1\"/>\n"},
  };
  for (const auto& c : cases) {
    // A fresh ChemFiles per case keeps one case's w.xml out of the next.
    ChemFiles f;
    EXPECT_EQ(written(f, c.depth, c.calls), decl + c.text) << c.what;
  }
}

TEST(XmlWriter, DepthFollowsOpenAndClose) {
  ChemFiles f;
  XMLFILE_T h;
  XML_OPEN(f.io(), h, "w.xml", false);
  // A new handle starts at depth 0. Each "open" adds one and each "close" takes one away; "elem"
  // leaves the depth unchanged.
  EXPECT_EQ(h.depth, 0);
  XML_PUT(f.io(), h, "A", {}, {}, "open");
  XML_PUT(f.io(), h, "B", {}, {}, "open");
  EXPECT_EQ(h.depth, 2);
  XML_PUT(f.io(), h, "C", {}, {}, "elem");
  EXPECT_EQ(h.depth, 2);
  XML_PUT(f.io(), h, "B", {}, {}, "close");
  XML_PUT(f.io(), h, "A", {}, {}, "close");
  EXPECT_EQ(h.depth, 0);
}

TEST(XmlWriter, WhatIsWrittenReadsBack) {
  ChemFiles f;
  written(f, 0,
          {{"ChemSys", {{"Name", "Calcite system"}}, {}, "open"},
           {"Note", {{"Lang", "en"}}, {"first line", "  second line"}, "elem"},
           {"Species", {{"Name", "Ca+2"}, {"MolMass", "0.040078"}}, {}, "elem"},
           {"ChemSys", {}, {}, "close"}});
  XMLFILE_T h = f.open("w.xml");
  XmlTag t;
  std::vector<std::string> got;
  // XML_GET is called until XML_OK reports the handle finished, so every tag in the file is
  // collected.
  while (XML_OK(h)) {
    XML_GET(f.io(), h, t);
    std::string s = (t.end_tag ? "/" : "") + t.tag;
    for (const auto& a : t.attribs) s += " " + a.name + "=" + a.value;
    if (t.tag == "Note" && !t.end_tag) s += " | " + t.data.at(0) + " | " + t.data.at(1);
    got.push_back(s);
  }
  // An element with data reads back as a start tag carrying its data, then its end tag. A
  // self-closing element such as Species reads back as an end tag that keeps its attributes. The
  // second data line keeps its leading blanks.
  EXPECT_EQ(got, (std::vector<std::string>{"ChemSys Name=Calcite system", "Note Lang=en | first line | "
                                           "   second line",
                                           "/Note", "/Species Name=Ca+2 MolMass=0.040078", "/ChemSys"}));
}

TEST(XmlWriter, CountTagsLooksAheadAndLeavesTheReaderWhereItWas) {
  ChemFiles f;
  f.write("t.xml", decl +
                       "<ChemSys>\n <PhaseS>\n  <Phase Name=\"a\">\n  </Phase>\n  <Phase Name=\"b\"/>\n"
                       "  <Other/>\n  <Phase Name=\"c\">\n   <Species Name=\"x\"/>\n  </Phase>\n"
                       " </PhaseS>\n <Phase Name=\"outside\"/>\n</ChemSys>\n");
  // Reading two tags leaves the reader on PhaseS. Then the three tags that follow are read, with
  // or without a count first. Equal lists show that counting does not move the reader.
  auto next_tags = [&](bool count) {
    XMLFILE_T h = f.open("t.xml");
    XmlTag t;
    XML_GET(f.io(), h, t);
    XML_GET(f.io(), h, t);  // PhaseS
    int n = -1;
    // The result is 3 because names match whatever their case. Only the Phase elements a, b and c
    // inside PhaseS are counted. Other, Species and the Phase outside the list are not counted.
    if (count) n = XML_COUNTTAGS(f.io(), h, t, "phase", "PHASES");
    std::vector<std::string> tags;
    for (int i = 0; i < 3; ++i) {
      XML_GET(f.io(), h, t);
      tags.push_back(t.tag);
    }
    XML_CLOSE(f.io(), h);
    return std::make_pair(n, tags);
  };
  const auto counted = next_tags(true);
  EXPECT_EQ(counted.first, 3);
  EXPECT_EQ(counted.second, next_tags(false).second);

  // On the end tag of the enclosing element nothing is read.
  XMLFILE_T h = f.open("t.xml");
  // A tag that is already the end of PhaseS gives 0, and the handle's position must be unchanged.
  XmlTag end_of_list{"PhaseS", true, {}, {}};
  const XMLFILE_T before = h;
  EXPECT_EQ(XML_COUNTTAGS(f.io(), h, end_of_list, "Phase", "PhaseS"), 0);
  EXPECT_EQ(h.line_count, before.line_count);
  EXPECT_EQ(h.line, before.line);
}

TEST(XmlWriter, DispatchHandsEveryElementToTheHandlers) {
  ChemFiles f;
  f.write("good.xml", decl + "<A x=\"1\">\n <B y=\"2\"/>\n text\n</A>\n");
  std::vector<std::string> calls;
  XmlHandlers handlers{
      [&](std::string_view tag, std::span<const XmlAttrib> a, bool&) {
        calls.push_back("start " + std::string(tag) + " " + std::to_string(a.size()));
      },
      [&](std::string_view tag, std::span<const std::string> d, bool&) {
        calls.push_back("data " + std::string(tag) + " " + std::to_string(d.size()));
      },
      [&](std::string_view tag, bool&) { calls.push_back("end " + std::string(tag)); }};
  // error starts true, so EXPECT_FALSE shows that a good file clears it.
  bool error = true;
  XML_DISPATCH(f.io(), "good.xml", XmlSlots{}, handlers, test::report_unit, error);
  EXPECT_FALSE(error);
  // The end tag of the root comes with the end of the file: the reading stops before it.
  EXPECT_EQ(calls, (std::vector<std::string>{"start A 1", "data A 2", "start B 1", "data B 3", "end B"}));
  EXPECT_EQ(f.report(), "");
  // Unit 10 is checked closed after the dispatch.
  EXPECT_FALSE(f.ch().is_open(10));

  f.write("bad.xml", decl + "<A x=1>\n</A>\n");
  // An attribute value without quotes sets error, and the report gets the reading-error record.
  XML_DISPATCH(f.io(), "bad.xml", XmlSlots{}, handlers, std::nullopt, error);
  EXPECT_TRUE(error);
  EXPECT_NE(f.report().find(fio::list_record({"Error reading XML file!"})), std::string::npos);

  // A handler stops the reading.
  calls.clear();
  // A start handler that sets its flag stops the reading after the first element.
  handlers.start = [&](std::string_view tag, std::span<const XmlAttrib>, bool& e) {
    calls.push_back(std::string(tag));
    e = true;
  };
  XML_DISPATCH(f.io(), "good.xml", XmlSlots{}, handlers, std::nullopt, error);
  EXPECT_TRUE(error);
  EXPECT_EQ(calls, (std::vector<std::string>{"A"}));
}
