// What a run that continues from a restart file without recorded lengths keeps of the output
// files of the run before it: for every kind of record, the part before the first output time
// later than the restart time, compared as the records print their time; and how each output
// goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../input/problem_fixture.hpp"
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
      {"head contours, seconds", std::string(input::head_liquid_owner), 3600.0,
       " ***\n PIEZOMETRIC HEAD AT TIME:0.36000E+04\n    1   1.0000\n    3\n",
       " PIEZOMETRIC HEAD AT TIME:0.72000E+04\n    1   1.1000\n    3\n"},
      {"boundary node flows: the header of an output time goes with its rows",
       std::string(input::boundary_flows_owner), 3600.0,
       " ***\nNegative values are inflow.\n        node   Time\n           1  0.100000E+01 0.1\n",
       "        node   Time\n           1  0.200000E+01 0.2\n"},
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
      {"listing block cut short in its title", std::string(input::results_listing_owner), 7200.0,
       " RESULTS AT TIME: 0.100000000E+01\n    1 0.5\n", " RESULTS AT TI"},
      {"atmospheric flow table cut short in its title: its empty record goes too",
       boundary_flow_table_owner, 3600.0,
       "\n BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE)  AT TIME:     0.10000000000000E+01\n\n    1 0.1\n",
       "\n BOUNDARY FLOWS (INFLOW=>NE"},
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
    EXPECT_EQ(run::kept_length(path, run::time_stamps_of(c.owner), c.t, 3600.0), c.kept.size());
  }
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
