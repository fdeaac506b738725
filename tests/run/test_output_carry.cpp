// What a run that continues from a restart file without recorded lengths keeps of the output
// files of the run before it: for every kind of record, the part before the first output time
// later than the restart time, compared as the records print their time, in the unit of the
// time card each was written under; and how each output goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../input/problem_fixture.hpp"
#include "base/fortran_format.hpp"
#include "input/general_data_input.hpp"
#include "chemistry/legacy/initial_concentrations.hpp"
#include "input/output_selections.hpp"
#include "output/cont_flux_table.hpp"
#include "output/flavia.hpp"
#include "output/flow_tables.hpp"
#include "output/post_files.hpp"
#include "output/reactions.hpp"
#include "output/results_listing.hpp"
#include "run/balance_logs.hpp"
#include "run/output_carry.hpp"
#include "run/restart_file.hpp"
#include "run/time_loop.hpp"

namespace porvane::testing {
namespace {

// A block of the GiD results file: its title with the time, and one value.
std::string post_block(const std::string& name, const std::string& time) {
  return "Result " + name + " Isochrones    " + time + " Scalar          onNodes\nValues\n" +
         "           1    0.100000E+00\nEnd Values\n";
}

// A history record of the time t (output units) and n values v, laid out as the tables write
// it: a record of more than 20 nodes or elements goes on over further lines.
std::string history_record(double t, int n, double v) {
  std::vector<double> rec(static_cast<std::size_t>(n) + 1, v);
  rec[0] = t;
  return fio::format_records(history_format, {rec});
}

// The header of a nodal history table, up to its first record.
const std::string history_header = " ***\n        time       1\n  ----------\n";

// The first n lines of a text, with their line ends.
std::string first_lines(const std::string& text, int n) {
  std::size_t end = 0;
  for (int i = 0; i < n; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

// The header of a table of n nodes (more than 20), as the grid reader writes it: its numbers go
// on over a second line, which begins with a number.
std::string wide_history_header(int n) {
  std::vector<int> nodes(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) nodes[static_cast<std::size_t>(i)] = i + 1;
  return input::history_header(RunData{}, "20260101  ", "  Liq.Pres", 1, false, nodes);
}

// A block of the boundary node flows: its header, and a row of node 1 at the time t (output
// units); a block whose flows are all 0 is its header alone.
const std::string flows_header = "        node      Time       Coord_x       water\n";
std::string flows_block(const std::string& t) {
  return flows_header + "           1  " + t + "  0.000000E+00  0.420056E-07\n";
}

struct KeptCase {
  const char* name;
  std::string owner;
  double t;                // restart time, seconds
  std::string kept, rest;  // the file is kept + rest; kept is what stays
};

TEST(OutputCarry, KeepsTheRecordsUpToTheRestartTime) {
  const std::vector<KeptCase> cases = {
      {"listing blocks, hours", std::string(input::results_listing_owner), 7200.0,
       " PROBLEM\n RESULTS AT TIME: 0.100000000E+01\n    1 0.5\n RESULTS AT TIME: 0.200000000E+01\n"
       "    1 0.6\n",
       " RESULTS AT TIME: 0.300000000E+01\n    1 0.7\n"},
      {"history rows, equal as printed", input::nodal_history_owner(1), 7200.0,
       " ***\n        time       1\n  ----------\n 0.10000E+01 0.5\n 0.20000E+01 0.6\n",
       " 0.20001E+01 0.7\n 0.30000E+01 0.8\n"},
      {"history rows, between two output times", input::element_history_owner(2), 5400.0,
       " ***\n 0.10000E+01 0.5\n", " 0.20000E+01 0.6\n"},
      {"boundary force rows", boundary_force_y_owner, 3600.0, " 0.10000E+01 0.5\n",
       " 0.20000E+01 0.6\n"},
      // A record of more than 20 values goes on over lines that begin with a value: only the
      // first line of a record holds its time, whatever the values read as.
      {"history rows of 24 nodes, values read as later times", input::nodal_history_owner(1),
       7200.0, history_header + history_record(1.0, 24, 5.0) + history_record(2.0, 24, 5.0),
       history_record(3.0, 24, 5.0)},
      {"history rows of 24 nodes under the header of 24 nodes, whose numbers go on over a line",
       input::nodal_history_owner(1), 7200.0,
       wide_history_header(24) + history_record(1.0, 24, 5.0) + history_record(2.0, 24, 5.0),
       history_record(3.0, 24, 5.0)},
      {"history rows of 40 elements: the line that goes on is full",
       input::element_history_owner(1), 7200.0,
       history_record(1.0, 40, 5.0) + history_record(2.0, 40, 5.0),
       history_record(3.0, 40, 5.0)},
      {"boundary force rows of 20 nodes: a record a line", boundary_force_x_owner, 7200.0,
       history_record(1.0, 20, 5.0) + history_record(2.0, 20, 5.0),
       history_record(3.0, 20, 5.0)},
      {"head contours, seconds", std::string(input::head_liquid_owner), 3600.0,
       " ***\n PIEZOMETRIC HEAD AT TIME:0.36000E+04\n    1   1.0000\n    3\n",
       " PIEZOMETRIC HEAD AT TIME:0.72000E+04\n    1   1.1000\n    3\n"},
      {"boundary node flows: the header of an output time goes with its rows",
       std::string(input::boundary_flows_owner), 3600.0,
       " ***\nNegative values are inflow.\n        node   Time\n           1  0.100000E+01 0.1\n",
       "        node   Time\n           1  0.200000E+01 0.2\n"},
      // The blocks opened after the restart time's without a row (flows all 0) are later.
      {"boundary node flows: a block without rows after the restart time's",
       std::string(input::boundary_flows_owner), 3600.0, " ***\n" + flows_block("0.100000E+01"),
       flows_header},
      {"boundary node flows: a block without rows before a later one",
       std::string(input::boundary_flows_owner), 3600.0, " ***\n" + flows_block("0.100000E+01"),
       flows_header + flows_block("0.300000E+01")},
      // When the restart time's block has no row either, the blocks without rows after the
      // last row stay: their times are not known.
      {"boundary node flows: blocks without rows after an earlier row",
       std::string(input::boundary_flows_owner), 3600.0,
       " ***\n" + flows_block("0.500000E+00") + flows_header + flows_header, ""},
      {"flow totals, list-directed", flow_totals_owner, 3600.0, "   1.0000000000000000  0.5  0.0\n",
       "   2.0000000000000000  0.6  0.0\n"},
      {"canister power after its label", canister_power_owner, 3600.0,
       " Canister power\n   1.0000000000000000  0.5  0.0\n", "   1.5000000000000000  0.6  0.0\n"},
      {"atmospheric flow table: the empty record before the title goes with it",
       boundary_flow_table_owner, 3600.0,
       "\n BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n    1 0.1\n",
       "\n BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.20000000000000E+01\n\n    1 0.2\n"},
      {"boundary forces: the empty record before the time goes with it",
       std::string(input::boundary_reactions_owner), 3600.0,
       " ***\n\n\n\n BOUNDARY FORCES AT TIME:     0.10000000000000E+01\n\n\n  node     x\n"
       "           1   0.1000000000000000E+01\n",
       "\n BOUNDARY FORCES AT TIME:     0.20000000000000E+01\n\n\n  node     x\n"},
      {"nodal reactions", nodal_reactions_owner, 3600.0,
       "\n BOUNDARY FORCES AT TIME:     0.10000000000000E+01\n\n\n           1   0.5\n",
       "\n BOUNDARY FORCES AT TIME:     0.20000000000000E+01\n\n\n           1   0.6\n"},
      {"convergence table, seconds", std::string(run::conv_table_owner), 3600.0,
       "    Time  dt\n      0.360000E+04      0.100000E+01\n",
       "      0.360100E+04      0.100000E+01\n"},
      {"salt balance, seconds", std::string(run::salt_balance_owner), 10.0,
       "  ** salt balance at time:   10.000000000000000\n 0.1E+00\n",
       "  ** salt balance at time:   20.000000000000000\n 0.2E+00\n"},
      {"flavia result blocks", std::string(input::flavia_results_owner), 3600.0,
       " Displacements    1   0.100000E+01    2    1    0\n    1 0.10000E+01 0.20000E+01\n"
       "  Liq_Pressure    1   0.100000E+01    1    1    0\n    1 0.10000E+00\n",
       " Displacements    1   0.150000E+01    2    1    0\n    1 0.10000E+01 0.20000E+01\n"},
      {"a table without times is kept whole", stress_path_owner, 0.0,
       "  0.100000E+01  0.200000E+01\n  0.300000E+01  0.400000E+01\n", ""},
      {"no record later than the restart time", std::string(input::results_listing_owner), 36000.0,
       " RESULTS AT TIME: 0.100000000E+01\n    1 0.5\n", ""},
      // A last record cut short, without its line end (the run that wrote it was ended after
      // its restart file), goes, whatever it reads as.
      {"history row cut short where it reads as an earlier time", input::nodal_history_owner(1), 7200.0,
       " 0.10000E+01 0.5\n 0.20000E+01 0.6\n", " 0.3"},
      {"history record of 24 nodes cut short in a line that goes on with it: the record goes",
       input::nodal_history_owner(1), 7200.0, history_header + history_record(1.0, 24, 0.5),
       history_record(2.0, 24, 0.5).substr(0, 260)},
      // Cut at the end of a line of a record that goes on over further lines: the record goes
      // whole, its lines counted as the file's first record's, or, in a file of one record,
      // as its header's numbers ask.
      {"history record of 21 nodes cut at the end of its first line",
       input::nodal_history_owner(1), 7200.0,
       wide_history_header(21) + history_record(1.0, 21, 0.5),
       first_lines(history_record(2.0, 21, 0.5), 1)},
      {"the one history record, of 21 nodes, cut at the end of its first line",
       input::nodal_history_owner(1), 7200.0, wide_history_header(21),
       first_lines(history_record(1.0, 21, 0.5), 1)},
      {"boundary force record of 24 nodes (no header) cut at the end of its first line",
       boundary_force_x_owner, 7200.0, history_record(1.0, 24, 6.0),
       first_lines(history_record(2.0, 24, 6.0), 1)},
      {"history record of 45 elements cut at the end of its second line",
       input::element_history_owner(1), 7200.0, history_record(1.0, 45, 0.5),
       first_lines(history_record(2.0, 45, 0.5), 2)},
      {"listing block cut short in its title", std::string(input::results_listing_owner), 7200.0,
       " RESULTS AT TIME: 0.100000000E+01\n    1 0.5\n", " RESULTS AT TI"},
      {"atmospheric flow table cut short in its title: its empty record goes too",
       boundary_flow_table_owner, 3600.0,
       "\n BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n    1 0.1\n",
       "\n BOUNDARY FLOWS (INFLOW=>NE"},
      // The run that wrote the file ended right after the empty record that opens a later
      // block: that record goes, not the empty records of the restart time's block (one after
      // the time in the flow tables, two in the reaction tables, which end a block without
      // rows).
      {"atmospheric flow table ending in the empty record that opens a later block",
       boundary_flow_table_owner, 3600.0,
       "\n BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n    1 0.1\n",
       "\n"},
      {"root flow blocks without rows ending in the empty record that opens a later block",
       root_flow_table_owner, 3600.0,
       "\n ROOT FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.50000000000000E+00\n\n"
       "\n ROOT FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n",
       "\n"},
      {"root flow table ending in the restart time's block without rows", root_flow_table_owner,
       3600.0, "\n ROOT FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n", ""},
      {"boundary forces ending in the empty record that opens a later block",
       std::string(input::boundary_reactions_owner), 3600.0,
       " ***\n\n\n\n BOUNDARY FORCES AT TIME:     0.10000000000000E+01\n\n\n  node     x\n"
       "           1   0.1000000000000000E+01\n",
       "\n"},
      {"nodal reaction blocks without rows ending in the empty record that opens a later block",
       nodal_reactions_owner, 3600.0,
       "\n BOUNDARY FORCES AT TIME:     0.10000000000000E+01\n\n\n", "\n"},
      {"nodal reactions ending in the restart time's block without rows", nodal_reactions_owner,
       3600.0, "\n BOUNDARY FORCES AT TIME:     0.10000000000000E+01\n\n\n", ""},
      {"a table without times cut short", stress_path_owner, 0.0,
       "  0.100000E+01  0.200000E+01\n", "  0.300000E+01  0.40"},
      // The GiD results file: the header and every block of a time not later than the restart
      // time stay.
      {"GiD results header only", std::string(post_results_owner), 3600.0,
       "GiD Post Results File 1.0\n\nGaussPoints x\n", ""},
      {"GiD results blocks", std::string(post_results_owner), 3600.0,
       "GiD Post Results File 1.0\n" + post_block("Liquid_Pressure", "0.100000E+01"),
       post_block("Liquid_Pressure", "0.200000E+01")},
      {"GiD results blocks of a chemistry, names in quotes", std::string(post_results_owner),
       3600.0,
       "GiD Post Results File 1.0\n" + post_block("\"VolF Calcite (m3_phase/m3_medium)\"",
                                                  "0.100000E+01"),
       post_block("\"VolF Calcite (m3_phase/m3_medium)\"", "0.100001E+01")},
      {"GiD results: a restart time that prints as the block's time", std::string(post_results_owner),
       0.9999999 * 3600.0, "GiD Post Results File 1.0\n" + post_block("T", "0.100000E+01"), ""},
      {"GiD results: a restart time that prints before the block's time",
       std::string(post_results_owner), 0.9999 * 3600.0, "GiD Post Results File 1.0\n",
       post_block("T", "0.100000E+01")},
      {"GiD results block cut short", std::string(post_results_owner), 36000.0,
       "GiD Post Results File 1.0\n" + post_block("T", "0.100000E+01"), "Result Liquid_Pres"},
  };
  ProblemDir dir;
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/table.txt";
    dir.write("table.txt", c.kept + c.rest);
    const run::KeptPart kept =
        run::kept_length(path, run::time_stamps_of(c.owner), c.t, {{0.0, 36000.0, 3600.0}});
    EXPECT_EQ(kept.bytes, c.kept.size());
    EXPECT_TRUE(kept.placed);
  }
}

// A first card of a day printing its times in hours, then cards of a day each in days (the
// cards from the first to the one that starts at the restart time).
const std::vector<run::CardUnit> hours_then_days = {
    {0.0, 86400.0, 3600.0}, {86400.0, 172800.0, 86400.0}, {172800.0, 259200.0, 86400.0}};

struct PlacedCase {
  const char* name;
  std::string owner;
  std::vector<run::CardUnit> cards;
  double t;                // restart time, seconds: the start of the last card
  std::string kept, rest;  // the file is kept + rest; kept is what stays
  bool placed = true;
};

// Cards that print their times in other units: each record read in the unit of the card it
// was written under, placed card after card by the order of the records.
TEST(OutputCarry, KeepsTheRecordsOfCardsInOtherUnits) {
  const std::string history_hours =
      " ***\n        time       1\n 0.00000E+00 0.5\n 0.61783E+01 0.6\n 0.24000E+02 0.7\n";
  const std::string listing_hours =
      " RESULTS AT TIME: 0.000000000E+00\n    1 0.5\n RESULTS AT TIME: 0.617831897E+01\n"
      "    1 0.6\n RESULTS AT TIME: 0.240000000E+02\n    1 0.7\n";
  const std::vector<PlacedCase> cases = {
      {"history rows in hours, then in days up to the restart time",
       input::nodal_history_owner(1), hours_then_days, 172800.0,
       history_hours + " 0.12054E+01 0.8\n 0.20000E+01 0.9\n", ""},
      {"history rows in days after the restart time go", input::nodal_history_owner(1),
       hours_then_days, 172800.0, history_hours + " 0.12054E+01 0.8\n 0.20000E+01 0.9\n",
       " 0.23549E+01 0.8\n 0.30000E+01 0.9\n"},
      {"listing blocks in hours, then in days after the restart time",
       std::string(input::results_listing_owner),
       {hours_then_days[0], hours_then_days[1]}, 86400.0, listing_hours,
       " RESULTS AT TIME: 0.120540000E+01\n    1 0.8\n"},
      // A record in days that is not later than the end of the card in hours, as read in
      // hours, goes with the card in days all the same: it is earlier than the record before.
      {"a record in days that reads as a time of the card in hours",
       std::string(input::results_listing_owner), hours_then_days, 172800.0,
       listing_hours + " RESULTS AT TIME: 0.150000000E+01\n    1 0.8\n",
       " RESULTS AT TIME: 0.210000000E+01\n    1 0.9\n"},
      {"the records of one time at a card's end stay with that card",
       std::string(input::flavia_results_owner), {hours_then_days[0], hours_then_days[1]},
       86400.0,
       " Liq_Pressure    1   0.240000E+02    1    1    0\n    1 0.10000E+00\n"
       " Liq_Saturation    1   0.240000E+02    1    1    0\n    1 0.90000E+00\n",
       " Liq_Pressure    1   0.150000E+01    1    1    0\n    1 0.10000E+00\n"},
      // Values of the lines that go on with a record that read as times of a later card.
      {"history rows of 24 nodes in hours, then in days", input::nodal_history_owner(1),
       hours_then_days, 172800.0,
       history_header + history_record(0.0, 24, 1.5) + history_record(6.1783, 24, 1.5) +
           history_record(24.0, 24, 1.5) + history_record(1.2054, 24, 1.5) +
           history_record(2.0, 24, 1.5),
       history_record(2.3549, 24, 1.5)},
      {"boundary node flows: a block without rows after the restart time's, in hours",
       std::string(input::boundary_flows_owner), {hours_then_days[0], hours_then_days[1]},
       86400.0, flows_block("0.617832E+01") + flows_block("0.240000E+02"), flows_header},
      {"list-directed: the end of a card a last digit past it",
       flow_totals_owner, hours_then_days, 172800.0,
       "   6.178318970000000  0.5  0.0\n   24.00000000000001  0.5  0.0\n"
       "   1.500000000000000  0.6  0.0\n   2.000000000000000  0.6  0.0\n",
       "   2.500000000000000  0.7  0.0\n"},
      {"days, then a card added in years (restart file at the end of the days)",
       input::nodal_history_owner(1), {{0.0, 864000.0, 86400.0}, {864000.0, 1728000.0, 31557600.0}},
       864000.0, " 0.50000E+01 0.5\n 0.10000E+02 0.6\n", ""},
      {"minutes, a card in minutes, then days",
       input::element_history_owner(1),
       {{0.0, 3600.0, 60.0}, {3600.0, 86400.0, 60.0}, {86400.0, 864000.0, 86400.0},
        {864000.0, 1728000.0, 86400.0}},
       864000.0, " 0.60000E+02 0.5\n 0.14400E+04 0.6\n 0.50000E+01 0.7\n 0.10000E+02 0.8\n",
       " 0.11000E+02 0.9\n"},
      {"times in seconds are read alike under every card", std::string(run::conv_table_owner),
       hours_then_days, 172800.0, "      0.864000E+05      0.100000E+01\n      0.172800E+06      0.100000E+01\n",
       "      0.172900E+06      0.100000E+01\n"},
      // A record that no card holds in order (here the file goes back in time, as one kept
      // whole by a continuation before does): the file is kept whole, its records after the
      // restart time too, but for a last record cut short.
      {"records that cannot be placed: kept whole", input::nodal_history_owner(1),
       hours_then_days, 172800.0,
       history_hours + " 0.20000E+01 0.8\n 0.15000E+01 0.9\n 0.20000E+01 0.9\n 0.30000E+01 0.9\n",
       " 0.3", false},
      {"a record before the first card: kept whole", input::nodal_history_owner(1),
       {{3600.0, 86400.0, 3600.0}, {86400.0, 172800.0, 86400.0}}, 86400.0,
       " 0.50000E+00 0.5\n 0.24000E+02 0.6\n 0.15000E+01 0.7\n", "", false},
  };
  ProblemDir dir;
  for (const PlacedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path() + "/table.txt";
    dir.write("table.txt", c.kept + c.rest);
    const run::KeptPart kept = run::kept_length(path, run::time_stamps_of(c.owner), c.t, c.cards);
    EXPECT_EQ(kept.bytes, c.kept.size());
    EXPECT_EQ(kept.placed, c.placed);
  }
}

// The file kept whole is named on standard error.
TEST(OutputCarry, AFileWhoseRecordsCannotBePlacedIsNamed) {
  ProblemDir dir;
  const std::string text = " 0.24000E+02 0.5\n 0.50000E+00 0.6\n";
  dir.write("fort.50", text);
  Channels ch(dir.path());
  RunData rd;
  rd.ts.time = 86400.0;
  const Channels::KeptLength kept =
      run::carried_outputs(ch, rd, {hours_then_days[0], hours_then_days[1]});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kept(input::nodal_history_owner(1), dir.path() + "/fort.50"), text.size());
  const std::string message = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message,
            "porvane: Warning: fort.50: its records print their times in the output units of "
            "several time cards and cannot be placed among them: the file is kept whole, with "
            "its records after the restart time if it has any\n");
}

// The echo listing is appended to, the files wholly given by the input (meshes, echoes of input
// files) and the restart files are written anew, every other output keeps its records up to
// the restart time.
TEST(OutputCarry, EachOutputGoesOnAsItsKindAsks) {
  EXPECT_EQ(run::carry_of(input::echo_listing_owner), Carry::append);
  for (std::string_view owner :
       {post_mesh_owner, flavia_mesh_owner, input::mesh_export_owner,
        chem::legacy::chemistry_echo_owner, chem::legacy::initial_chemistry_echo_owner,
        run::restart_file_owner})
    EXPECT_EQ(run::carry_of(owner), Carry::anew) << owner;
  for (std::string_view owner :
       {post_results_owner, input::results_listing_owner, input::flavia_results_owner,
        std::string_view(stress_path_owner), std::string_view("porosity_output.dat")})
    EXPECT_EQ(run::carry_of(owner), Carry::records) << owner;
}

}  // namespace
}  // namespace porvane::testing
