// Bad input against the built programs: every row runs the program as its own process on a
// small problem with one change, in a scratch folder, and checks that it ends (no hang), with
// the exit status of the row, without a memory or undefined-behaviour report of the
// sanitizers, and with the message of the row on standard error (prefixed with the program's
// name and the file that holds the message, which must hold it too).  Rows with command-line
// arguments also check that the problem folder is left as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base_problem.hpp"
#include "input/option_rules.hpp"

namespace porvane::testing {
namespace {

namespace fs = std::filesystem;

// The small problems the rows change.
enum class Base {
  fixed,        // base_problem.hpp: liquid pressure in a two-node bar, fixed format
  free_format,  // the same problem in free format (room for values of any width)
  heater,       // the bundled example: thermo-hydraulic, axisymmetric, free format
  folder,       // the problem files of a folder below tests/cases (Row::folder)
};

// One change of a problem file: record `line` (counted from 0) becomes `text`; line -1
// replaces the whole file.
struct Edit {
  std::string file;
  int line;
  std::string text;
};

struct Row {
  std::string name;
  Base base;
  std::vector<Edit> edits;
  std::string message;  // a line of standard error holds it
  int status;           // the exit status
  std::vector<std::string> args = {};
  const char* program = PORVANE_PROGRAM;
  const char* folder = nullptr;  // Base::folder: below tests/cases
};

// A row on the problem of a folder below tests/cases, with one record changed.
Row folder_row(std::string name, const char* folder, Edit edit, std::string message,
               int status = 1) {
  Row r{std::move(name), Base::folder, {std::move(edit)}, std::move(message), status};
  r.folder = folder;
  return r;
}

// A chemical-system file of water and sodium, with the attributes of its ChemSys element and
// the elements after its components.
std::string water_system(const std::string& attributes, const std::string& more) {
  return "<ChemSys" + attributes +
         ">\n <PhaseS>\n  <Phase Name=\"Aqueous\">\n   <Species Name=\"H2O\"/>\n"
         "   <Species Name=\"Na+\"/>\n  </Phase>\n </PhaseS>\n <ComponentS Method=\"rref\"/>\n " +
         more + "\n</ChemSys>\n";
}

// A text-format chemistry of one ideal phase of ten species, each its own component.
std::string ten_species_definition() {
  std::string t = "1 10       nphases, nc\nphases\nwater 2 10\n";
  for (int i = 1; i <= 10; ++i) {
    t += 'S';
    t += std::to_string(i) + " 0 0 0\n";
  }
  t += "end of the phase\n0 nrequi\n--\n0 nrkin\n--\n";
  for (int j = 1; j <= 10; ++j)
    for (int i = 1; i <= 10; ++i) {
      t += i == j ? '1' : '0';
      t += i == 10 ? '\n' : ' ';
    }
  t += "isphase\n";
  for (int i = 1; i <= 10; ++i) t += "1\n";
  t += "ind_prim\n";
  for (int i = 1; i <= 10; ++i) t += std::to_string(i) + "\n";
  return t;
}

std::vector<std::string> free_gen_lines() {
  std::vector<std::string> l = {
      "Base problem in free format", "-999", "4 1 2 0 1 0", "1 3 0 1 4 3", "0 1", "0 1 0 0 0",
      "0 1 0 0 0 0 0 0", "0 0 0 0 0", "1.0 1.0 0.1 20.0 0.0", "convergence block",
      "0 1 10 5 100 0 0 0 0", "1.0E-4 1.0E-3 1.0E-8 0.5", "-1", "0.0 -9.81",
      "0.0 1.0 0.0 0.0 100.0 1.0 0.0 1.0 1.0", "1", "6 'Retention curve' 1", "P0 0.1 x 0",
      "sigma0 0.072 x 0", "lambda 0.3 x 0", "Srl 0 x 0", "Sls 1 x 0", "-1 /", "-1", "1"};
  for (int j = 1; j <= 20; ++j) l.push_back(p_label(j).append(j == 20 ? " 1 x 0" : " 0 x 0"));
  l.push_back("-1");
  l.push_back("-1 /");
  return l;
}

std::vector<std::string> free_grid_lines() {
  return {"0 0", "1 0.0 0.0 0 0 0 1 0 0", "2 1.0 0.0 0 0 0 1 0 0", "3 1.0 1.0 0 0 0 0 0 0",
          "4 0.0 1.0 0 0 0 0 0 0", "1 1 8 1 2", "1 0.0", "4 0.0", "1 0.3 /",
          "0 0 0 0 0 0 0 0 0 0 0 0", "", "0 0", "0 0", "0 0 0 0 0 0 0 0 0 0 0 0", "",
          "0 0 0 0 0 0", "0 0 0 0 0", "0 0 0 0 0", "36*0", "12*0"};
}

// Places in the free-format general data and grid.
enum FreeLine {
  free_d1 = 2, free_d2 = 3, free_b = 4, free_main = 5, free_other = 6, free_iflags = 7,
  free_convergence = 10,
  free_time_card = 14, free_law_card = 16, free_flux_type = 24,
  free_grid_element = 5, free_grid_nodal_histories = 9, free_grid_element_histories = 13,
};

// A fixed-format parameter card of law column 50 (activity): P1 and P6.
std::vector<std::string> activity_block(const std::string& p1, const std::string& p6) {
  return {"   50Activity              1", param_card("P1", p1, "P6", p6), param_card("P2", ""),
          param_card("P3", ""), param_card("P4", ""), param_card("P5", "")};
}

// The general data of the fixed base with lines inserted before `at`.
Edit gen_with(std::vector<std::string> extra, int at) {
  auto l = base_gen_lines();
  l.insert(l.begin() + at, extra.begin(), extra.end());
  std::string text;
  for (const auto& s : l) text += s + "\n";
  return {"case_gen.dat", -1, text};
}

// The general data of the fixed base without the record at `at`.
Edit gen_without(int at) {
  auto l = base_gen_lines();
  l.erase(l.begin() + at);
  std::string text;
  for (const auto& s : l) text += s + "\n";
  return {"case_gen.dat", -1, text};
}

// A fixed-format general data with two flux types declared and a second flux block.
Edit gen_two_flux_types(const std::vector<std::string>& material_extra) {
  auto l = base_gen_lines();
  l[b_line] = "    0    2";
  std::vector<std::string> second = {"    2"};
  for (int j = 1; j <= 20; ++j) second.push_back(param_card(p_label(j), j == 20 ? "1" : ""));
  l.insert(l.begin() + flux_type_line + 21, second.begin(), second.end());
  l.insert(l.begin() + law_card_line + 6, material_extra.begin(), material_extra.end());
  std::string text;
  for (const auto& s : l) text += s + "\n";
  return {"case_gen.dat", -1, text};
}

const std::string long_token(100, '7');

// Where each switch of the table of option values stands in the free-format general data:
// the record and the value within it (counted from 0).
struct Place {
  int line;
  int field;
};
const std::map<std::string_view, Place>& switch_places() {
  static const std::map<std::string_view, Place> places = {
      {"ndim", {free_d1, 2}},          {"iaxisym", {free_d1, 3}},      {"isolve", {free_d2, 5}},
      {"ioptdispl", {free_main, 0}},   {"ioptpl", {free_main, 1}},     {"ioptpg", {free_main, 2}},
      {"iopttemp", {free_main, 3}},    {"ioptxws", {free_main, 4}},    {"ioptxhl", {free_other, 0}},
      {"iupdpor", {free_other, 1}},    {"ioptxwg", {free_other, 2}},   {"ioptxal", {free_other, 3}},
      {"ioptpc", {free_other, 4}},     {"iopthys", {free_other, 5}},   {"iupdc", {free_other, 6}},
      {"iopthom", {free_other, 7}},    {"iflag1", {free_iflags, 0}},   {"iowit", {free_convergence, 0}},
      {"iwrres", {free_convergence, 3}}, {"isaveopt", {free_convergence, 6}},
      {"iwrall", {free_convergence, 7}},
  };
  return places;
}

// The free-format general data with one value of a record changed.
Edit free_gen_value(Place p, int value) {
  std::istringstream in(free_gen_lines().at(static_cast<std::size_t>(p.line)));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  words.at(static_cast<std::size_t>(p.field)) = std::to_string(value);
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return {"case_gen.dat", p.line, text};
}

// Rows made from the table of option values: every switch, one below its smallest and one above
// its largest value, is refused where it is read.
std::vector<Row> option_rows() {
  std::vector<Row> rows;
  for (const input::OptionRule& rule : input::option_rules()) {
    const auto place = switch_places().find(rule.name);
    if (place == switch_places().end()) continue;  // reported by its own test below
    std::vector<int> known(rule.values.begin(), rule.values.end());
    known.insert(known.end(), rule.stopped.begin(), rule.stopped.end());
    const auto [lo, hi] = std::minmax_element(known.begin(), known.end());
    // The solver keeps the message it always had.
    const std::string message = rule.name == "isolve"
                                    ? std::string("ISOLVE must be changed. stop")
                                    : " " + std::string(rule.name) + " takes one of " +
                                          input::accepted_values(rule) + ", stop";
    const std::string name = "option_" + std::string(rule.name);
    rows.push_back({name + "_below", Base::free_format, {free_gen_value(place->second, *lo - 1)}, message, 1});
    rows.push_back({name + "_above", Base::free_format, {free_gen_value(place->second, *hi + 1)}, message, 1});
  }
  return rows;
}

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // ---- the dimension and option cards: every value used for a size or a switch is
      // checked where it is read.
      {"ndim_4", Base::fixed, {{"case_gen.dat", d1_line, "    4    1    4    0    1    0"}},
       "ndim takes one of 1, 2, 3, stop", 1},
      {"ndim_negative", Base::fixed, {{"case_gen.dat", d1_line, "    4    1   -2    0    1    0"}},
       "Error: ndim=-2 on the DIMENSIONS card (case_gen.dat, record 2) is not accepted;", 1},
      {"ndim_0", Base::fixed, {{"case_gen.dat", d1_line, "    4    1    0    0    1    0"}},
       "Error: ndim=0 on the DIMENSIONS card", 1},
      {"iaxisym_3", Base::fixed, {{"case_gen.dat", d1_line, "    4    1    2    3    1    0"}},
       "iaxisym takes one of 0, 1, 2, stop", 1},
      {"ioptdispl_2", Base::fixed, {{"case_gen.dat", main_options_line, "    2    1    0    0    0"}},
       "Error: ioptdispl=2 on the MAIN OPTIONS card (case_gen.dat, record 5) is not accepted;", 1},
      {"iopttemp_2", Base::fixed, {{"case_gen.dat", main_options_line, "    0    1    0    2    0"}},
       "iopttemp takes one of 0, 1, stop", 1},
      {"iupdc_negative", Base::fixed,
       {{"case_gen.dat", other_options_line, "    0    1    0    0    0    0   -1    0"}},
       "Error: iupdc=-1 on the OTHER OPTIONS card (case_gen.dat, record 6) is not accepted;", 1},
      {"ioptpc_3", Base::fixed,
       {{"case_gen.dat", other_options_line, "    0    1    0    0    3    0    0    0"}},
       "ioptpc takes one of -5, -4, -3, -2, -1, 0, 1, 2, stop", 1},
      {"iwrres_7", Base::fixed, {{"case_gen.dat", convergence_line, "    0    1   10    7  100    0"}},
       "iwrres takes one of 0, 1, 2, 3, 4, 5, 6, stop", 1},
      {"numel_0", Base::fixed, {{"case_gen.dat", d1_line, "    4    0    2    0    1    0"}},
       "Error: numel=0 (DIMENSIONS card, case_gen.dat, record 2) lies outside 1 to 99999999, stop", 1},
      {"mxdifn_negative", Base::fixed, {{"case_gen.dat", d2_line, "   -1    3    0    1    4    3"}},
       "Error: mxdifn=-1 (DIMENSIONS card, case_gen.dat, record 3) lies outside 0 to 99999999", 1},
      {"mfronth_negative", Base::fixed, {{"case_gen.dat", d2_line, "    1    3   -5    1    4    3"}},
       "Error: mfronth=-5 (DIMENSIONS card, case_gen.dat, record 3) lies outside 0 to 99999999", 1},
      // Values that overflow 32-bit sizes: free format carries any width.
      {"numnp_int_max", Base::free_format, {{"case_gen.dat", free_d1, "2147483647 1 2 0 1 0"}},
       "Error: numnp=2147483647 (DIMENSIONS card, case_gen.dat, record 3) lies outside 1 to 99999999", 1},
      {"numel_int_min", Base::free_format, {{"case_gen.dat", free_d1, "4 -2147483648 2 0 1 0"}},
       "Error: numel=-2147483648", 1},
      {"mxdifn_int_max", Base::free_format, {{"case_gen.dat", free_d2, "2147483647 3 0 1 4 3"}},
       "Error: mxdifn=2147483647", 1},
      {"block_sparse_sizes_int_max", Base::free_format,
       {{"case_gen.dat", free_d2, "2147483647 2147483647 0 1 4 5"}}, "Error: nz1=2147483647", 1},
      {"mfronth_int_max", Base::free_format, {{"case_gen.dat", free_d2, "1 3 2147483647 1 4 3"}},
       "Error: mfronth=2147483647", 1},
      {"mnval_int_max", Base::free_format, {{"case_gen.dat", free_d2, "1 3 0 1 2147483647 3"}},
       "Error: mnval=2147483647", 1},
      {"nfluxtype_int_max", Base::free_format, {{"case_gen.dat", free_b, "0 2147483647"}},
       "Error: nfluxtype=2147483647 (card of the boundary-condition types", 1},
      {"history_variable_int_max", Base::free_format,
       {{"case_gri.dat", free_grid_nodal_histories, "1 2147483647 0 0 0 0 0 0 0 0 0 0"}},
       "Output selections, card of the nodal histories (case_gri.dat, record 10): the value 2147483647", 1},
      {"element_history_selector_int_min", Base::free_format,
       {{"case_gri.dat", free_grid_element_histories, "1 -2147483648 0 0 0 0 0 0 0 0 0 0"}},
       "Output selections, card of the element histories", 1},
      {"time_step_control_huge", Base::free_format,
       {{"case_gen.dat", free_time_card, "0.0 1.0 0.0 0.0 100.0 1.0 1e30 1.0 1.0"}},
       "Error: the time step control (itime) of the time card (case_gen.dat, record 15) is not a whole number", 1},
      {"atmospheric_table_without_rows", Base::fixed, {{"case_atm.dat", -1, "0 14\n"}},
       "Error: the first record of case_atm.dat gives 0 rows and 14 columns;", 1},
      // ---- the grid: node and element numbers.
      {"element_node_0", Base::fixed, {{"case_gri.dat", 5, "    1    1    8    0    2"}},
       "Element card 1: node number 0 is not between 1 and numnp=4, stop", 1},
      {"element_node_word_free_format", Base::free_format,
       {{"case_gri.dat", free_grid_element, "1 1 8 one 2"}},
       "Read error: case_gri.dat, record 6: bad integer value \"one\"", 2},
      // ---- flux types: a negative type is an empty slot; a type must name a declared one.
      // (with the boundary tables and the exchange of the output steps, which read the slots)
      {"negative_flux_type_is_an_empty_slot", Base::fixed,
       {{"case_gri.dat", 1, "    1       0.0       0.0  0  0  0  1 -1  0"},
        {"case_gri.dat", 12, "    1    0"}, {"case_gen.dat", iflags_line, "    0 -999"}},
       "", 0},
      {"node_flux_type_without_flux_types", Base::fixed, {{"case_gen.dat", b_line, "    0    0"}},
       "Error: node 1 has a boundary-condition type above", 1},
      {"flux_block_without_flux_types", Base::fixed,
       {{"case_gen.dat", b_line, "    0    0"},
        {"case_gri.dat", 1, "    1       0.0       0.0  0  0  0  0  0  0"},
        {"case_gri.dat", 2, "    2       1.0       0.0  0  0  0  0  0  0"}},
       "index higher than nfluxtype, stop", 1},
      {"activity_flux_type_above_nfluxtype", Base::fixed,
       {gen_two_flux_types(activity_block("-1", "3"))},
       "names flux boundary-condition type 3,", 1},
      {"activity_flux_type_huge", Base::fixed, {gen_with(activity_block("-1", "1.0E8"), law_card_line + 6)},
       "Error: material 1, law 50 (activity), parameter P6 = 0.100000E+09:", 1},
      // ---- read errors quote at most 40 characters of the token.
      {"long_bad_token", Base::free_format, {{"case_gen.dat", free_d1, "4 1 2 0 1 " + long_token + "x"}},
       "bad integer value \"" + std::string(40, '7') + "\"...", 2},
      // ---- nothing runs forever: the step floor.
      {"step_below_floor", Base::heater,
       {{"heater_gen.dat", 36, "cs 800.0 x 3"}},
       "Error: the time step has fallen below its floor, stop", 1},
      // A first step that never converges is cut down to the floor, not 100 times far below
      // it: every correction is larger than dplmx.
      folder_row("first_step_never_converges", "porvane/terzaghi_consolidation",
                 {"tzg_gen.dat", 12, "1e-10 0.0 1e-12 1e-6"},
                 "Error: the time step has fallen below its floor, stop"),
      // ---- every stop reaches standard error: an element numbered clockwise.
      folder_row("clockwise_element", "porvane/column_steady", {"col_gri.dat", 43, "1 1 2 1 3 4 2"},
                 "Element     1 has volume <=0, stop. Mesh should be improved"),
      // ---- the chemical-system file, read for its component count (whatever ioptxws is): a
      // speciation that could not end, a time weight beyond the step, a step limit that lets a
      // cut-short step converge, a species the PHREEQC database lacks.
      {"chemistry_speciation_beyond_any_time", Base::fixed,
       {{"case_ChemSys.xml", -1, water_system("", "<Numerics MaxIter=\"100000000\" Tol=\"1e-300\"/>")}},
       "Error: Tol=1e-300 lies outside 1e-14 to 1 - at or near line", 1},
      {"chemistry_time_weight_beyond_the_step", Base::fixed,
       {{"case_ChemSys.xml", -1, water_system("", "<Numerics TimeWeight=\"1e6\"/>")}},
       "Error: TimeWeight=1e6 lies outside 0 to 1 - at or near line          10 - in file "
       "case_ChemSys.xml", 1},
      {"chemistry_negative_time_weight", Base::fixed,
       {{"case_ChemSys.xml", -1, water_system("", "<Numerics TimeWeight=\"-0.5\"/>")}},
       "Error: TimeWeight=-0.5 lies outside 0 to 1 - at or near line", 1},
      {"chemistry_step_limit_within_the_tolerance", Base::fixed,
       {{"case_ChemSys.xml", -1, water_system("", "<Numerics MaxFac=\"1.000001\"/>")}},
       "Error: MaxFac=1.000001 lies below 1 + 10 Tol = 1.00001 - at or near line", 1},
      {"chemistry_database_lacks_a_species", Base::fixed,
       {{"case_ChemSys.xml", -1, water_system(" PhreeqcFile=\"p.out\"", "")},
        {"p.out", -1, "Database file: db.dat\n"},
        {"db.dat", -1, "SOLUTION_SPECIES\nH2O = H2O\nEND\n"}},
       "Error reading phreeqc: Species not found: Na+", 1},
      // ---- the materials and the chemistry of a problem folder: a history variable that no
      // stress integration writes, a law card whose number cannot be read (not the card before
      // it again), a count of sub-steps beyond any time, a negative initial concentration.
      folder_row("permeability_reads_history_of_a_model", "refusals/column",
                 {"col_gen.dat", 22, "81 Expansive_clay 1"},
                 "Material 1, law ICL 81 (expansive-clay model): the intrinsic permeability "
                 "(ICL 7) reads history variable 8, which only the stress integration writes"),
      folder_row("unreadable_law_card", "refusals/column", {"col_gen.dat", 22, "abc Dispersivity 1"},
                 "Read error: col_gen.dat, record 23: bad integer value \"abc\"", 2),
      folder_row("rock_model_substeps_beyond_any_time", "porvane/argillite_oedometer",
                 {"aoe_gen.dat", 39, "P5 99999999 P10 0.0"},
                 "Material 1, law ICL 79: the number of sub-steps of the error estimate P5 = "
                 "1e+08 must lie in -100 to 100"),
      folder_row("negative_initial_concentration", "porvane/tracer_column_legacy",
                 {"tracer_chem_ini.dat", 1, "1 -0.001"},
                 "the concentration -0.100000E-02 of species 1 (Tracer) of chemical type 1 is "
                 "negative or not a finite number"),
      // ---- the chemistry files: a count of components that would size the unknowns before
      // the definition is read, a negative volume fraction or density.
      folder_row("chemistry_components_beyond_the_species", "porvane/tracer_column_legacy",
                 {"tracer_chem.dat", 0, "1 1001       nphases, nc"},
                 "Error: the number of chemical components (nc) 1001 in tracer_chem.dat, record 1, "
                 "is not a whole number from 1 to 1000 (a definition holds at most 1000 species)"),
      folder_row("chemistry_components_far_beyond_the_species", "porvane/tracer_column_legacy",
                 {"tracer_chem.dat", 0, "1 5000"},
                 "Error: the number of chemical components (nc) 5000 in tracer_chem.dat, record 1,"),
      // A count within the range that the definition contradicts stops before anything is
      // sized, with both counts, instead of sizing the unknowns by it.
      folder_row("chemistry_components_not_those_of_the_definition", "porvane/tracer_column_legacy",
                 {"tracer_chem.dat", 0, "1 999       nphases, nc"},
                 "nc_read = 999 (the second value of record 1), but the phases hold ns_total = 1 "
                 "species and record 6 gives nrequi = 0 equilibrium reactions: nc = 1;"),
      folder_row("chemistry_components_one_too_many", "porvane/tracer_column_legacy",
                 {"tracer_chem.dat", 0, "1 2       nphases, nc"},
                 "give 1 as the second value of record 1, or correct the species or the reactions"),
      folder_row("negative_volume_fraction_of_a_local_chemistry", "porvane/tracer_column_xml",
                 {"tracer_LocalChem.xml", 3, "  <Phase Name=\"Aqueous\" VolF=\"-0.01\">"},
                 "Error: the volume fraction of phase Aqueous is negative: VolF=\"-0.01\" - at or "
                 "near line           5 - in file tracer_LocalChem.xml"),
      folder_row("negative_density_of_a_phase_model", "porvane/tracer_column_xml",
                 {"tracer_ChemSys.xml", 4, "   <PhaseModel Type=\"Aqueous\" Dens=\"-1\"/>"},
                 "Error: the density of phase Aqueous is not positive: Dens=\"-1\" - at or near "
                 "line           6 - in file tracer_ChemSys.xml"),
      // ---- a node's unknowns beyond the ten values of the fixed-format initial conditions:
      // pressure and ten chemical components.
      {"fixed_format_initial_conditions_beyond_ten_unknowns", Base::fixed,
       {gen_with({"    1.0E-6    1.0E-3    1.0E-8       1.0"}, liquid_tolerance_line + 1),
        {"case_gen.dat", d2_line, "    1    3    0    2    4    3"},
        {"case_gen.dat", main_options_line, "    0    1    0    0    3"},
        {"case_chem.dat", -1, ten_species_definition()}},
       "Initial conditions (case_gri.dat, record 7): a node has ndf = 11 unknowns (its 10 "
       "chemical components included), but the fixed-format card holds at most 10 values", 1},
      // ---- amounts that could only be negative or vanish: a molar volume or a reference
      // pressure of 0 or below, a gas at no pressure, a PHREEQC output of negative moles.
      folder_row("molar_volume_0_of_a_mineral", "porvane/calcite_closed_cell",
                 {"cell_ChemSys.xml", 9, "   <PhaseModel Type=\"Mineral\" MolVol=\"0\"/>"},
                 "Error: the molar volume of phase Calcite is not positive: MolVol=\"0\" - at or "
                 "near line          11 - in file cell_ChemSys.xml"),
      folder_row("negative_molar_volume_of_a_mineral", "porvane/calcite_closed_cell",
                 {"cell_ChemSys.xml", 9, "   <PhaseModel Type=\"Mineral\" MolVol=\"-542\"/>"},
                 "Error: the molar volume of phase Calcite is not positive: MolVol=\"-542\""),
      folder_row("reference_pressure_0_of_a_gas", "porvane/phreeqc_gas_cell",
                 {"gas_ChemSys.xml", 13, "   <PhaseModel Type=\"Gas\" PresRef=\"0\"/>"},
                 "Error: the reference pressure of phase Gas is not positive: PresRef=\"0\" - at "
                 "or near line          15 - in file gas_ChemSys.xml"),
      folder_row("negative_pressure_of_a_gas_of_a_local_chemistry", "porvane/phreeqc_gas_cell",
                 {"gas_LocalChem.xml", 3, "  <Phase Name=\"Gas\" Pres=\"-1\"/>"},
                 "Error: the pressure of phase Gas is not positive: Pres=\"-1\" - at or near line"
                 "           5 - in file gas_LocalChem.xml"),
      folder_row("negative_moles_of_a_gas_in_a_phreeqc_output", "porvane/phreeqc_gas_cell",
                 {"gas.out", 43, "   CO2(g)          -1.5408e+00 -3.0088e+00 -1.4680e+00  "
                                 "2.0000e-03 -2.0000e-03  0.0000e+00"},
                 "Error: the volume fraction of phase Gas is negative: VolF=-4.957"),
      // ---- messages that point at the card or the count that is wrong.
      {"time_card_missing", Base::fixed,
       {gen_without(time_card_line)},
       "The time card was read from case_gen.dat, record 14: \"    1\";", 1},
      {"numnp_above_the_node_cards", Base::fixed, {{"case_gen.dat", d1_line, "    5    1    2    0    1    0"}},
       "Node 5 of numnp=5 was expected at case_gri.dat, record 6, which holds node number 1:", 1},
      {"numnp_below_the_node_cards", Base::fixed, {{"case_gen.dat", d1_line, "    3    1    2    0    1    0"}},
       "(element card 1 of numel=1 in case_gri.dat: does numnp of the DIMENSIONS card match the node cards before it?)", 2},
      {"numel_above_the_element_cards", Base::fixed,
       {{"case_gen.dat", d1_line, "    4    2    2    0    1    0"}},
       "(element card 2 of numel=2 in case_gri.dat: does numel of the DIMENSIONS card match the element cards?)", 2},
      {"material_above_nummat_points_at_the_grid_documentation", Base::fixed,
       {{"case_gri.dat", 5, "    1    2    8    1    2"}},
       "(Card 1 is the header card of case_gri.dat, described in docs/input/grid.md)", 1},
      {"ndf_not_what_the_options_need", Base::fixed, {{"case_gen.dat", d2_line, "    1    3    0    2    4    3"}},
       "ndf = 2 was read on the DIMENSIONS card (case_gen.dat, record 3); the options solved need ndf = 1", 1},
      {"time_card_with_eight_values", Base::free_format,
       {{"case_gen.dat", free_time_card, "0.0 1.0 0.0 0.0 100.0 1.0 0.0 1.0"}},
       "The material card was read from case_gen.dat, record 17: \"6 'Retention curve' 1\"; it gives "
       "material 6, nummat is 1;", 1},
      {"time_card_with_eight_values_said", Base::free_format,
       {{"case_gen.dat", free_time_card, "0.0 1.0 0.0 0.0 100.0 1.0 0.0 1.0"}},
       "if that record is no material card, the time card before it has fewer than nine values", 1},
      // Cards counted, not named: the likely cause of a card out of step.
      {"general_information_block_with_a_tolerance_card_too_many", Base::heater,
       {{"heater_gen.dat", 13, "1.0E-9 0.0 1.0E-4 50.0\n-1"}},
       "(the -1 that ends the general information block was expected here: an extra card "
       "before the -1? This problem's block holds CONSTANTS, one record passed over, "
       "CONVERGENCE, 2 tolerance cards (liquid pressure, temperature) and -1)", 2},
      {"general_information_block_with_a_card_too_many_in_fixed_format", Base::fixed,
       {{"case_gen.dat", closing_line, "    1.0E-4"}},
       "(case_gen.dat, record 12, holds 1 where the -1 was expected: a card too many or too "
       "few before it? This problem's block holds CONSTANTS, one record passed over, "
       "CONVERGENCE, 1 tolerance card (liquid pressure) and -1)", 1},
      {"flux_type_with_a_parameter_card_too_many", Base::heater,
       {{"heater_gen.dat", 69, "P20 1 I20 0\nP21 0 I21 0"}},
       "(a type card of the flux block, or the -1 that ends it, was expected here: has flux "
       "type 1 before it (type card at record 50) a card too many or too few?", 2},
      {"flux_type_with_a_card_too_many_that_reads_as_a_type", Base::heater,
       {{"heater_gen.dat", 90, "P20 1 I20 0\n1 0 I1 0"}},
       "(parameter card 1 of 20 of flux type 1, whose type card is heater_gen.dat, record 92: "
       "a parameter card holds a label, a value, a label and a value; has this type a card too "
       "few, is record 92 a card too many of the type before it", 2},
      {"flux_type_with_a_parameter_card_too_few", Base::heater,
       {{"heater_gen.dat", 69, ""}},
       "(parameter card 20 of 20 of flux type 1, whose type card is heater_gen.dat, record 50: "
       "a parameter card holds a label, a value, a label and a value; has this type a card too "
       "few,", 2},
      folder_row("initial_stress_card_without_its_po", "porvane/lame_cylinder",
                 {"lame_gri.dat", 243, "39 0.0 0.0 0.0 0.0 0.0 0.0 0"},
                 "(the card before, of element 39, took values from lame_gri.dat, records 244 to "
                 "245: a free-format initial-stress card holds 9 values, the element number, 6 "
                 "stresses, 1 history variable and po*, whatever nhv is;"),
      // A nodal history of the third column of node rows that have two (ux, uy).
      [] {
        Row r = folder_row("nodal_history_of_a_column_the_node_rows_lack", "porvane/lame_cylinder",
                           {"lame_gri.dat", 285, "1 3 0 0 0 0 0 0 0 0 0 1"},
                           "Output selections, card of the nodal histories (lame_gri.dat, record "
                           "286): ivou(1)=3");
        r.edits.push_back({"lame_gri.dat", 286, "1"});
        return r;
      }(),
      // History lists with a node above numnp=82 and an element above numel=40 (free format).
      [] {
        Row r = folder_row("nodal_history_of_a_node_outside_the_grid", "porvane/lame_cylinder",
                           {"lame_gri.dat", 285, "2 1 0 0 0 0 0 0 0 0 0 1"},
                           "Output selections, node list of the nodal histories (lame_gri.dat, "
                           "record 287): nodout(2)=83");
        r.edits.push_back({"lame_gri.dat", 286, "1 83"});
        return r;
      }(),
      [] {
        Row r = folder_row("element_history_of_an_element_outside_the_grid",
                           "porvane/lame_cylinder",
                           {"lame_gri.dat", 289, "2 -1 0 0 0 0 0 0 0 0 0 1"},
                           "Output selections, element list of the element histories "
                           "(lame_gri.dat, record 291): nelout(2)=41");
        r.edits.push_back({"lame_gri.dat", 290, "40 41"});
        return r;
      }(),
      folder_row("nummat_above_the_material_blocks", "porvane/oedometer_elastic",
                 {"oed_gen.dat", 2, "12 5 2 0 2 0"},
                 "(material 2 has no material block: nummat = 2 counts it, but no material card of "
                 "the general data gives it; add its block or lower nummat)"),
      folder_row("chemistry_boundary_without_liquid_density", "porvane/tracer_column_xml",
                 {"tracer_gen.dat", 62, "P13 0 I13 0"},
                 "(flux boundary-condition type 1: parameter P13 is 0.00000; give the density of "
                 "the entering water, kg/m3)"),
      // ---- command-line arguments: the usage text, exit status 2, the folder untouched.
      {"argument_help", Base::fixed, {}, "usage: porvane   (no arguments)", 2, {"--help"}},
      {"argument_h", Base::fixed, {}, "usage: porvane   (no arguments)", 2, {"-h"}},
      {"argument_version", Base::fixed, {}, "usage: porvane   (no arguments)", 2, {"--version"}},
      {"argument_file_name", Base::fixed, {}, "See README.md for the files and their layout.", 2,
       {"case_gen.dat"}},
      {"atmcheck_argument", Base::fixed, {}, "usage: atmcheck   (no arguments)", 2, {"--help"},
       ATMCHECK_PROGRAM},
  };
  static const std::vector<Row> all = [] {
    std::vector<Row> r = table;
    for (Row& o : option_rows()) r.push_back(std::move(o));
    return r;
  }();
  return all;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

void write_lines(const fs::path& p, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  write_file(p, text);
}

// Names, sizes and times of every file of the folder.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> snapshot(const fs::path& dir) {
  std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> s;
  for (const auto& e : fs::directory_iterator(dir))
    s[e.path().filename().string()] = {e.file_size(), e.last_write_time()};
  return s;
}

void lay_out(const Row& r, const fs::path& dir) {
  switch (r.base) {
    case Base::fixed:
      write_file(dir / "root.dat", "case\n");
      write_lines(dir / "case_gen.dat", base_gen_lines());
      write_lines(dir / "case_gri.dat", base_grid_lines());
      break;
    case Base::free_format:
      write_file(dir / "root.dat", "case\n");
      write_lines(dir / "case_gen.dat", free_gen_lines());
      write_lines(dir / "case_gri.dat", free_grid_lines());
      break;
    case Base::heater:
      for (const char* f : {"root.dat", "heater_gen.dat", "heater_gri.dat"})
        fs::copy_file(fs::path(PORVANE_EXAMPLE) / f, dir / f);
      break;
    case Base::folder:
      for (const auto& e : fs::directory_iterator(fs::path(PORVANE_CASES) / r.folder))
        if (e.is_regular_file() && e.path().extension() != ".md")
          fs::copy_file(e.path(), dir / e.path().filename());
      break;
  }
  for (const Edit& e : r.edits) {
    if (e.line < 0) {
      write_file(dir / e.file, e.text);
      continue;
    }
    std::vector<std::string> lines;
    std::istringstream in(slurp(dir / e.file));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_LT(static_cast<std::size_t>(e.line), lines.size()) << e.file;
    lines[static_cast<std::size_t>(e.line)] = e.text;
    write_lines(dir / e.file, lines);
  }
}

struct Outcome {
  bool ended = false;
  bool exited = false;
  int status = -1;
  int signal = 0;
};

// Runs the program in the folder, standard output and error to the files given; kills it
// when it has not ended after the time limit.
Outcome run(const char* program, const std::vector<std::string>& args, const fs::path& dir,
            const fs::path& out, const fs::path& err) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    execv(program, argv.data());
    _exit(127);
  }
  Outcome r;
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  int st = 0;
  for (;;) {
    const pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  r.ended = true;
  r.exited = WIFEXITED(st);
  r.status = r.exited ? WEXITSTATUS(st) : -1;
  r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  return r;
}

class BadInput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(BadInput, EndsWithItsMessageAndStatus) {
  const Row& r = rows()[GetParam()];
  SCOPED_TRACE(r.name);
  const fs::path root =
      fs::temp_directory_path() / ("porvane_bad_input_" + std::to_string(getpid())) / r.name;
  const fs::path dir = root / "problem";
  fs::remove_all(root);
  fs::create_directories(dir);
  lay_out(r, dir);
  if (::testing::Test::HasFatalFailure()) return;
  const auto before = snapshot(dir);

  const Outcome o = run(r.program, r.args, dir, root / "stdout", root / "stderr");
  const std::string err = slurp(root / "stderr");
  ASSERT_TRUE(o.ended) << "the program did not end within the time limit";
  ASSERT_TRUE(o.exited) << "the program was ended by signal " << o.signal << "\n" << err;
  EXPECT_EQ(o.status, r.status) << err;
  EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;

  if (!r.message.empty()) {
    // The line that holds the message, and the file its prefix names.
    std::istringstream lines(err);
    std::string found;
    for (std::string l; std::getline(lines, l);)
      if (l.find(r.message) != std::string::npos) {
        found = l;
        break;
      }
    ASSERT_FALSE(found.empty()) << "no line of standard error holds \"" << r.message << "\":\n" << err;
    if (r.args.empty()) {
      const std::string name = fs::path(r.program).filename().string() + ": ";
      ASSERT_EQ(found.rfind(name, 0), 0u) << found;
      const std::string rest = found.substr(name.size());
      const std::size_t colon = rest.find(": ");
      ASSERT_NE(colon, std::string::npos) << found;
      const fs::path file = dir / rest.substr(0, colon);
      ASSERT_TRUE(fs::is_regular_file(file)) << found;
      // The file ends with the message: the lines after the last that holds it are the stop's
      // own, also on standard error (or blank).
      std::vector<std::string> kept;
      std::istringstream in(slurp(file));
      for (std::string l; std::getline(in, l);) kept.push_back(l);
      std::size_t last = kept.size();
      for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i].find(r.message) != std::string::npos) last = i;
      ASSERT_LT(last, kept.size()) << file << " lacks the message";
      for (std::size_t i = last + 1; i < kept.size(); ++i) {
        const std::size_t b = kept[i].find_first_not_of(' ');
        if (b == std::string::npos) continue;
        const std::string echoed = name + rest.substr(0, colon) + ": " + kept[i].substr(b);
        EXPECT_NE(err.find(echoed), std::string::npos)
            << file << " goes on after the message: " << kept[i];
      }
    }
  }
  if (!r.args.empty()) {
    EXPECT_EQ(snapshot(dir), before) << "the problem folder was changed";
  }
  if (!HasFailure()) fs::remove_all(root);
}

// Every switch of the table of option values has its row above.
TEST(BadInputTable, EverySwitchHasItsPlaceInTheGeneralData) {
  for (const input::OptionRule& rule : input::option_rules())
    EXPECT_TRUE(switch_places().count(rule.name)) << rule.name;
}

INSTANTIATE_TEST_SUITE_P(Programs, BadInput, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(rows()[info.param].name);
                         });

}  // namespace
}  // namespace porvane::testing
