// The start-up of a run on whole problems: the stops and warnings of the general-data file,
// each with its message lines in the echo listing and the exit status of the run.
#include <gtest/gtest.h>

#include <functional>

#include "problem_run.hpp"

namespace porvane::testing {
namespace {

// One row of the parameterized suite. Before the run, `change` edits a fresh copy of the base
// general-data lines and may write extra files into the problem directory. `lines` must then
// appear in the echo listing, and `status` is the run's exit code: 0 for runs that go through,
// warnings included, and 1 for runs that stop.
struct StopCase {
  // Shown only through SCOPED_TRACE, because the test instances themselves are named by index.
  const char* name;
  // Edits lines by their index in the vector from base_gen_lines (d2_line, main_options_line and
  // the like), or adds files such as case_chem.dat or case_ChemSys.xml that the start-up then
  // finds.
  std::function<void(std::vector<std::string>&, ProblemDir&)> change;
  std::vector<std::string> lines;  // consecutive lines the listing must hold
  int status;
};

// Replaces the whole card at a 0-based index. The index is the line's position in the vector, so
// it counts all the general-data lines before it.
void set(std::vector<std::string>& g, int line, const std::string& text) { g[line] = text; }

// Chemical systems of one component (water alone) and of three (calcite and its ions in water).
const char* const one_component_system =
    "<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n  </Phase>\n"
    " </PhaseS>\n <ComponentS Method=\"rref\"/>\n</ChemSys>\n";
// Four cases write this file: one with the chemistry switched off, and three with ioptxws set
// through the main options card, which stop for different reasons.
const char* const three_component_system =
    "<ChemSys>\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n"
    "   <Species Name=\"Ca+2\"/>\n   <Species Name=\"CO3-2\"/>\n  </Phase>\n"
    "  <Phase Name=\"Calcite\"/>\n </PhaseS>\n <ReactionS>\n"
    "  <Reaction Form=\"Calcite = Ca+2 + CO3-2\" LogK=\"-8.48\"/>\n </ReactionS>\n"
    " <ComponentS Method=\"rref\"/>\n</ChemSys>\n";

// A text-format chemistry of three species in one ideal phase, each its own component.
const char* const three_component_definition =
    "1 3       nphases, nc\nphases\nwater 2 3\nA 0 0 0\nB 0 0 0\nC 0 0 0\nend of the phase\n"
    "0 nrequi\n--\n0 nrkin\n--\n1 0 0\n0 1 0\n0 0 1\nisphase\n1\n1\n1\nind_prim\n1\n2\n3\n";

// Returned by reference to a function-local static, so the vector is built on the first call only.
// INSTANTIATE_TEST_SUITE_P reads its size at registration, and each test body indexes into it.
// Moving an entry changes which index, and so which test name, it runs under.
const std::vector<StopCase>& stop_cases() {
  static const std::vector<StopCase> cases = {
      {"base problem runs through", [](auto&, auto&) {},
       {" PARAMETERS FOR BALANCE BOUNDARY COND.:", " Type:    1"}, 0},
      {"solver neither 3 nor 5",
       [](auto& g, auto&) { set(g, d2_line, "    1    3    0    1    4    4"); },
       {" WARNING: OPTIONS FOR SOLVER ARE:", " isolve=3: direct solver (LU+backsubst.)",
        " isolve=5: iterative solver (CGS)", " (these two options do not require",
        " external libraries)", " ISOLVE must be changed. stop"},
       1},
      {"axisymmetry in three dimensions",
       [](auto& g, auto&) { set(g, d1_line, "    4    1    3    1    1    0"); },
       {"  Error: iaxisym > 0 and ndim=3"}, 1},
      {"band wider than the unknowns",
       [](auto& g, auto&) { set(g, d2_line, "    3    7    0    1    4    3"); },
       {"  Erroneous node numeration, mbndg > numnu"}, 1},
      {"ioptpc 1 with temperature",
       [](auto& g, auto&) {
         set(g, main_options_line, "    0    1    0    1    0");
         set(g, other_options_line, "    0    1    1    1    1    0    0    0");
       },
       {"  ioptpc.eq.1 and iopttemp.eq.1, stop"}, 1},
      {"ioptpc 1 with displacements",
       [](auto& g, auto&) {
         set(g, main_options_line, "    1    1    0    0    0");
         set(g, other_options_line, "    0    1    1    1    1    0    0    0");
       },
       {"  ioptpc.gt.0 and ioptdispl.eq.1, stop"}, 1},
      {"ioptpc 1 with vapour",
       [](auto& g, auto&) { set(g, other_options_line, "    0    1    0    1    1    0    0    0"); },
       {"  ioptpc.gt.0 and ioptxwg.eq.0, stop"}, 1},
      {"ioptpc 1 with dissolved air",
       [](auto& g, auto&) { set(g, other_options_line, "    0    1    1    0    1    0    0    0"); },
       {"  ioptpc.gt.0 and ioptxal.eq.0, stop"}, 1},
      {"ndf not matching the options",
       [](auto& g, auto&) { set(g, d2_line, "    1    3    0    2    4    3"); },
       {" Error: ndf and options are not in acordance, stop"}, 1},
      {"chemistry option without chemistry file",
       [](auto& g, auto&) { set(g, main_options_line, "    0    1    0    0    3"); },
       {"  Chemical input file does not exist, stop"}, 1},
      {"chemistry file with chemistry switched off",
       [](auto&, auto& d) { d.write("case_chem.dat", "  7  1\n"); },
       {" Warning: Chemistry will not be solved although chemical input files exist",
        " MAIN OPTIONS, VARIABLES CALCULATED (1=yes)"},
       0},
      // Without the chemistry its components are no unknowns: ndf stays as read (1).
      {"chemistry file of three components with chemistry switched off",
       [](auto&, auto& d) { d.write("case_chem.dat", "  7  3\n"); },
       {" Warning: Chemistry will not be solved although chemical input files exist",
        " MAIN OPTIONS, VARIABLES CALCULATED (1=yes)"},
       0},
      {"text-format chemistry counts its components into the unknowns",
       [](auto& g, auto& d) {
         // The definition is written with ndf raised to 2 and chemistry selected by the last
         // main-options column (1). The expected echo places the chemistry at order 2 and the
         // temperature at 0. The run still ends with status 1.
         d.write("case_chem.dat", three_component_definition);
         set(g, d2_line, "    1    3    0    2    4    3");
         set(g, main_options_line, "    0    1    0    0    1");
       },
       {" Temperature (iordt) ....................:       0",
        " Chemistry (iordxws) ....................:       2"},
       1},
      {"text-format chemistry without a flow or heat equation",
       [](auto& g, auto& d) {
         // The same definition with ndf 3 but with every flow and heat option 0. The expected stop
         // reports the card value 1 as ioptxws=3.
         d.write("case_chem.dat", three_component_definition);
         set(g, d2_line, "    1    3    0    3    4    3");
         set(g, main_options_line, "    0    0    0    0    1");
       },
       {"  Chemistry (ioptxws=3) needs a flow or heat equation (ioptpl, ioptpg or iopttemp), stop"},
       1},
      {"chemical system file of one component with chemistry switched off",
       [](auto&, auto& d) { d.write("case_ChemSys.xml", one_component_system); },
       {" Warning: Chemistry will not be solved although chemical input files exist",
        " MAIN OPTIONS, VARIABLES CALCULATED (1=yes)"},
       0},
      {"chemical system file of three components with chemistry switched off",
       [](auto&, auto& d) { d.write("case_ChemSys.xml", three_component_system); },
       {" Degrees of freedom = unknowns/node(ndf).:       1"}, 0},
      {"chemical system file turns a transported unknown into chemistry, its components counted",
       [](auto& g, auto& d) {
         // With the XML system and the last main-options column at 2, the chemistry takes the
         // second unknown, as the text-format case does with 1.
         d.write("case_ChemSys.xml", three_component_system);
         set(g, d2_line, "    1    3    0    2    4    3");
         set(g, main_options_line, "    0    1    0    0    2");
       },
       {" Temperature (iordt) ....................:       0",
        " Chemistry (iordxws) ....................:       2"},
       1},
      {"chemical system file without local chemistries: no node finds its chemistry",
       [](auto& g, auto& d) {
         // Both `set` calls come before the insert, so their indices are still those of the base
         // lines. The inserted tolerance card shifts every later line down by one. No
         // case_LocalChem.xml is written, so node 1 finds no local chemistry.
         d.write("case_ChemSys.xml", three_component_system);
         set(g, d2_line, "    1    3    0    2    4    3");
         set(g, main_options_line, "    0    1    0    0    2");
         // The boundary water of the flux type and the liquid density it needs.
         set(g, flux_type_line + 7, param_card("P7", "1"));
         set(g, flux_type_line + 13, param_card("P13", "1000"));
         // The tolerance card of the transported components.
         g.insert(g.begin() + liquid_tolerance_line + 1, "    1.0E-6    1.0E-3    1.0E-8       1.0");
       },
       {" Error: Local chemistry not found for node 1 in case_LocalChem.xml: its first chemical "
        "unknown 0.00000 names no local chemistry (there is none)"},
       1},
      {"chemistry without a flow or heat equation",
       [](auto& g, auto& d) {
         // The card value 2 with every flow and heat option at 0: the stop names ioptxws=4,
         // against 3 for the text-format chemistry.
         d.write("case_ChemSys.xml", three_component_system);
         set(g, main_options_line, "    0    0    0    0    2");
       },
       {"  Chemistry (ioptxws=4) needs a flow or heat equation (ioptpl, ioptpg or iopttemp), stop"},
       1},
      {"chemical system file without a system",
       [](auto&, auto& d) { d.write("case_ChemSys.xml", "<x/>\n"); },
       {" Error: No chemical system found - at or near line           1 - in file case_ChemSys.xml"},
       1},
      {"homogenized medium",
       [](auto& g, auto&) { set(g, other_options_line, "    0    1    0    0    0    0    0    1"); },
       {"  iopthom=1 not available in this version"}, 1},
      {"general information block with a card too many",
       [](auto& g, auto&) { set(g, closing_line, "    1.0E-4"); },
       {" Error: General information block does not end with -1 or  incorrect no. of lines ", "",
        ""},
       1},
      {"no Newton-Raphson iteration allowed",
       [](auto& g, auto&) { set(g, convergence_line, "    0    1    0    5  100    0"); },
       {"  Error: maximum number of iterations (itermax) must be at least 1,",
        "  CONVERGENCE card of the general information block, stop"},
       1},
      {"material above nummat", [](auto& g, auto&) { set(g, material_card_line, "    2"); },
       {" material higher than nummat. stop"}, 1},
      {"material number 0", [](auto& g, auto&) { set(g, material_card_line, "    0"); },
       {" material number lower than 1 in a material card. stop"}, 1},
      {"law column beyond the table",
       [](auto& g, auto&) { set(g, law_card_line, "  201Retention curve         1"); },
       {" law number ICL outside 1 to 200 in a law card of material 1. stop"}, 1},
      {"flux type above nfluxtype", [](auto& g, auto&) { set(g, flux_type_line, "    2"); },
       {"  boundary condition with ", "  index higher than nfluxtype, stop",
        "  nfluxtype must be increased"},
       1},
      {"flux type 0", [](auto& g, auto&) { set(g, flux_type_line, "    0"); },
       {"  boundary condition with ", "  index lower than 1 in a flux b.c. type card, stop"}, 1},
      {"more counted flux types than declared",
       [](auto& g, auto&) {
         // Copies the 21 lines of the flux-type block, from its type card to its twentieth
         // parameter card at flux_type_line + 20.
         std::vector<std::string> block(g.begin() + flux_type_line, g.begin() + flux_type_line + 21);
         // Only the copy's last parameter card changes, to P20 = -2. Both blocks inserted below
         // carry it.
         block[20] = param_card("P20", "-2");
         // The original block is erased first, so the altered copies replace it instead of
         // standing beside an unchanged block.
         g.erase(g.begin() + flux_type_line, g.begin() + flux_type_line + 21);
         g.insert(g.begin() + flux_type_line, block.begin(), block.end());
         // The second insert at the same position puts an identical block ahead of the first. The
         // file then holds two flux-type blocks where the reader expects the -1 ending after one,
         // and the expected listing reports that error.
         g.insert(g.begin() + flux_type_line, block.begin(), block.end());
       },
       {"", " Error, flux b.c. block does not end with -1", ""}, 1},
      {"interval ending before it starts",
       [](auto& g, auto&) {
         set(g, time_card_line,
             "     100.0       1.0       0.0       0.0      50.0       1.0       0.0       1.0       1.0");
       },
       {"  Error: final time (timef) of the time card is not greater than",
        "  its initial time (timei), stop"},
       1},
      {"no writing frequency given anywhere",
       [](auto& g, auto&) {
         set(g, convergence_line, "    0    0   10    5  100    0");
         set(g, time_card_line,
             "       0.0       1.0       0.0       0.0     100.0       1.0       0.0       0.0       1.0");
       },
       {"  Error: the writing frequency (inter) is 0; give a number of steps (> 0)",
        "  or a number of output time units (< 0), stop"},
       1},
      // Nothing can be run: the run stops there.
      {"first time card ends the list",
       [](auto& g, auto&) { set(g, time_card_line, "      -1.0"); },
       {"  Error, no parameters and b.c. read"}, 1},
  };
  // The static lives for the whole program, so the reference stays valid across every test
  // instance.
  return cases;
}

// Parameterized by the index into stop_cases() rather than by the case itself. The rows stay in
// one place, and the instance names are the indices.
class StopAndWarning : public ::testing::TestWithParam<std::size_t> {};

// Each instance gets a fresh directory and a fresh copy of the base lines, so no edit or written
// file carries over from one case to the next.
TEST_P(StopAndWarning, MessageLinesAndStatus) {
  const StopCase& c = stop_cases()[GetParam()];
  // Names the case in every failure message, since the instance name is only its index.
  SCOPED_TRACE(c.name);
  ProblemDir dir;
  std::vector<std::string> gen = base_gen_lines();
  // Applied before run_problem, so the edited lines and any written chemistry file are in place
  // when the start-up reads them.
  c.change(gen, dir);
  std::string listing;
  const int status = run_problem(dir, gen, listing);
  EXPECT_EQ(status, c.status);
  // The lines must appear consecutively. On failure the whole listing is printed, showing where
  // the messages differ.
  EXPECT_TRUE(holds_lines(lines_of(listing), c.lines)) << listing;
}

// Range is half-open, so the indices run from 0 to size - 1, one instance per entry of
// stop_cases().
INSTANTIATE_TEST_SUITE_P(GeneralData, StopAndWarning,
                         ::testing::Range<std::size_t>(0, stop_cases().size()));

// The directory is left empty, without root.dat. main_program, run through run_program, must end
// with exit_io_error, and no listing file is created.
TEST(StartUp, MissingRootFileEndsWithAnIoError) {
  ProblemDir dir;
  Channels ch(dir.path());
  EXPECT_EQ(run_program(ch, [&] { run::main_program(ch); }), exit_io_error);
  EXPECT_FALSE(dir.exists("case_gen.out"));
}

TEST(StartUp, MissingGridFileEndsWithAnIoErrorBeforeTheListingIsOpened) {
  ProblemDir dir;
  // root.dat names the case "case", matching the names case_gen.dat and case_gen.out. The general
  // data is complete, but no grid file is written.
  dir.write("root.dat", "case\n");
  dir.write_lines("case_gen.dat", base_gen_lines());
  Channels ch(dir.path());
  EXPECT_EQ(run_program(ch, [&] { run::main_program(ch); }), exit_io_error);
  // The I/O error comes before the listing file is opened: case_gen.out must not exist even though
  // the general-data file does.
  EXPECT_FALSE(dir.exists("case_gen.out"));
}

}  // namespace
}  // namespace porvane::testing
