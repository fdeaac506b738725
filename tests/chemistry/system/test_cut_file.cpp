// Chemical-system files that end before their elements do: every reader stops the run with a
// message instead of reading on.  Run under a time limit, so that a reader that loops at the end
// of the file fails the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chem_fixture.hpp"

using namespace porvane;
using namespace porvane::chem;
using porvane::chem::test::ChemFiles;
using porvane::chem::test::error_line;

TEST(CutFile, EveryReaderStopsAtTheEndOfTheFile) {
  const std::string head = "<?xml version=\"1.0\"?>\n<ChemSys>\n <PhaseS>\n";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
    int line;
  };
  const std::vector<Case> cases = {
      {"inside a Phase, after a species",
       head + "  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n   <Species Name=\"Na+\"/>\n",
       "Error: unexpected end of file in Phase", 6},
      {"inside a Phase, right after its start tag", head + "  <Phase Name=\"Aqueous\">\n",
       "Error: unexpected end of file in PhaseS", 4},
      {"inside a Species element", head + "  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\">\n    <Note/>\n",
       "Error: unexpected end of file in Species", 6},
      {"inside a PhaseModel element",
       head + "  <Phase Name=\"Calcite\">\n   <PhaseModel Type=\"Mineral\">\n   </PhaseModel\n",
       "Error: XML reading failed in Phase", 6},
      {"inside a Phase start tag", head + "  <Phase Name=\"Aqueous\"\n",
       "Error: XML reading failed in PhaseS", 4},
      {"after a Phase, inside PhaseS", head + "  <Phase Name=\"Calcite\"/>\n  <Phase Name=\"Quartz\"/>\n",
       "Error: unexpected end of file in PhaseS", 5},
  };
  for (const auto& c : cases) {
    ChemFiles f;
    EXPECT_THROW(f.read_phases(c.text), RunStop) << c.what;
    EXPECT_NE(f.report().find(error_line(c.message, c.line)), std::string::npos) << c.what << "\n"
                                                                                  << f.report();
  }
}
