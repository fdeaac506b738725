// The titles of the results listing over their values, in whole runs of problem folders: the
// liquid pressure alone, liquid pressure and temperature (the bundled heater), and the two
// chemistries, whose chemical unknowns stand between the unknowns of the fields and the nodal
// dependent variables.  Every title of a block's node header stands over the column of the
// quantity it names: the column holds values of that quantity's range at every node of every
// block, and the header has one title per value of a row.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base/fatal.hpp"
#include "run/run_control.hpp"

namespace porvane::testing {
namespace {

namespace fs = std::filesystem;

// A title and the range of the values it must stand over.
struct Column {
  std::string title;
  double lo, hi;
};

struct Case {
  const char* name;
  fs::path folder;       // the problem folder, copied
  const char* listing;   // its results listing
  std::vector<Column> columns;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> lines_of(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

class ListingTitles : public ::testing::TestWithParam<Case> {};

TEST_P(ListingTitles, EachTitleStandsOverItsOwnValues) {
  const Case& c = GetParam();
  ProblemDir dir;
  for (const auto& e : fs::directory_iterator(c.folder))
    if (e.is_regular_file() && e.path().extension() != ".md")
      fs::copy_file(e.path(), fs::path(dir.path()) / e.path().filename());
  {
    Channels ch(dir.path());
    ASSERT_EQ(run_program(ch, [&] { run::main_program(ch); }), 0);
  }
  const auto listing = lines_of(fs::path(dir.path()) / c.listing);
  // The header " node" + ten titles of 15 columns (3X,A10,2X), a row I5 + values of 15 columns
  // (1X,E14.8): title k stands over value k.
  int blocks = 0, rows = 0;
  std::vector<std::string> titles;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const std::string& l = listing[i];
    if (l.rfind(" RESULTS AT TIME:", 0) == 0) {
      ++blocks;
      titles.clear();
      const std::string& h = listing.at(i + 1);
      ASSERT_EQ(h.rfind(" node", 0), 0u) << h;
      for (std::size_t at = 5; at < h.size(); at += 15) titles.push_back(trimmed(h.substr(at, 15)));
      std::vector<std::string> want;
      for (const Column& col : c.columns) want.push_back(col.title);
      ASSERT_EQ(titles, want) << "block " << blocks;
      ++i;
      continue;
    }
    if (titles.empty()) continue;
    std::istringstream in(l);
    int node = 0;
    if (l.size() < 5 || !(std::istringstream(l.substr(0, 5)) >> node)) {
      titles.clear();  // the node rows end
      continue;
    }
    ++rows;
    std::vector<double> values;
    for (std::size_t at = 5; at < l.size(); at += 15) values.push_back(std::stod(l.substr(at, 15)));
    ASSERT_EQ(values.size(), titles.size()) << l;
    for (std::size_t k = 0; k < values.size(); ++k)
      EXPECT_TRUE(values[k] >= c.columns[k].lo && values[k] <= c.columns[k].hi)
          << "block " << blocks << ", node " << node << ": " << values[k] << " under \""
          << titles[k] << "\"";
  }
  EXPECT_GT(blocks, 1);
  EXPECT_GT(rows, blocks);
}

const fs::path cases = PORVANE_CASES;

// The liquid density of the exponential law lies near 1000 kg/m3 (995.8 at 0.1 MPa and 20 C,
// 913 at 100 C); no other quantity of these problems comes near it.
INSTANTIATE_TEST_SUITE_P(
    Runs, ListingTitles,
    ::testing::Values(
        // A column 10 m high at hydrostatic pressure, 0.1 MPa at its top.
        Case{"liquid_pressure", cases / "porvane/column_hydrostatic", "hyd_out.out",
             {{"Liq.Pres.", 0.09, 0.3}, {"Liq.dens.", 990.0, 1000.0}}},
        // The heater in unsaturated clay: suction (negative pressure, MPa) and 20 to 100 C;
        // the vapour mass fraction of the gas (xwg) and its density as the dependent variables.
        Case{"liquid_pressure_and_temperature", PORVANE_EXAMPLE, "heater_out.out",
             {{"Liq.Pres.", -200.0, 0.2},
              {"Temperat.", 19.9, 100.1},
              {"xwg", 0.0, 0.5},
              {"Gas dens.", 0.3, 1.5},
              {"Liq.dens.", 900.0, 1010.0}}},
        // Calcite at equilibrium in a closed cell: the liquid totals of its two components
        // (mol per m3 of water) under their names.
        Case{"chemical_system", cases / "porvane/calcite_closed_cell", "cell_out.out",
             {{"Liq.Pres.", -1e-6, 1e-6},
              {"Ca", 0.0575, 0.0576},
              {"C", 0.0575, 0.0576},
              {"Liq.dens.", 990.0, 1000.0}}},
        // A tracer of the text-format chemistry entering a column: its one component, numbered.
        Case{"text_format_chemistry", cases / "porvane/tracer_column_legacy", "tracer_out.out",
             {{"Liq.Pres.", -1.0, 1.0}, {"solute 1", -1e-6, 1.1}, {"Liq.dens.", 950.0, 1010.0}}}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace porvane::testing
