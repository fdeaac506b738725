// Grid input that the reader refuses: every case stops the run with its message (in the
// listing, or where the message goes) and a non-zero exit status.
#include <gtest/gtest.h>

#include <functional>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "grid_fixture.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {
namespace {

using testing::GridFixture;

// The groups of a fixed-format grid file for the 3x1 strip of quadrilaterals.
struct Groups {
  std::string header = "    0    0\n";
  std::string nodes =
      "    1       0.0       0.0  1  1  0  1  0  0\n"
      "    4       3.0       0.0  1  1  0  1  0  0\n"
      "    5       0.0       1.0  0  1  0  2  0  0\n"
      "    8       3.0       1.0  0  1  0  2  0  0\n";
  std::string elements =
      "    1    1    2    1    2    6    5\n"
      "    3    0    0    3    4    8    7\n";
  std::string initial = "    1            0.1\n    8            0.8\n";
  std::string stresses;  // with displacements only
  std::string data = "    1            0.3\n    3            0.3\n";
  std::string selections =
      "    0    0    0    0    0    0    0    0    0    0    0    0\n"
      "\n"
      "    0    0\n"
      "    0    0\n"
      "    0    0    0    0    0    0    0    0    0    0    0    0\n"
      "\n";
  std::string text() const {
    return header + nodes + elements + initial + stresses + data + selections;
  }
};

// The same strip in free format (the groups before the output selections).
void in_free_format(Groups& g, GridFixture& f) {
  f.rd.readmode = 1;
  g.header = "0 0\n";
  g.nodes = "1 0 0 1 1 0 1 0 0\n4 3 0 1 1 0 1 0 0\n5 0 1 0 1 0 2 0 0\n8 3 1 0 1 0 2 0 0\n";
  g.elements = "1 1 2 1 2 6 5\n3 0 0 3 4 8 7\n";
  g.initial = "1 0.1\n8 0.8\n";
  g.data = "1 0.3 /\n3 0.3 /\n";
}

struct Refusal {
  const char* name;
  std::function<void(Groups&, GridFixture&)> change;
  const char* message;   // a line (or part of one) of the message
  bool in_mesh = false;  // the message goes to <root>msh.dat instead of the listing
};

const char* stress_cards =
    "    1            0.0            0.0            0.0            0.0            0.0"
    "            0.0            0.0            0.0\n";

// Initial stresses of the strip: elements 1 and 3, element 2 taking those of element 1.
std::string stresses_of_elements_1_and_3() {
  return stress_cards + ("    3" + std::string(stress_cards + 5));
}

std::vector<Refusal> refusals() {
  return {
      {"node_above_numnp", [](Groups& g, GridFixture&) { g.nodes.replace(g.nodes.find("    8"), 5, "    9"); },
       "Node card 9: node number higher than numnp=8, stop"},
      {"flux_type_above_nfluxtype",
       [](Groups& g, GridFixture&) {
         g.nodes.replace(g.nodes.find("  1  0  1  0  0\n    4"), 15, "  1  0  3  0  0");
       },
       "Error: node 1 has a boundary-condition type above"},
      {"first_node_above_1", [](Groups& g, GridFixture&) { g.nodes.replace(0, 5, "    2"); },
       "Node card 2: the first node card must be node 1"},
      {"node_not_increasing",
       [](Groups& g, GridFixture&) { g.nodes.replace(g.nodes.find("    5"), 5, "    4"); },
       "Grid node reading error, stop", true},
      {"element_above_numel",
       [](Groups& g, GridFixture&) { g.elements.replace(g.elements.find("    3    0"), 5, "    4"); },
       "Element card 4: element number higher than numel=3, stop"},
      {"first_element_above_1",
       [](Groups& g, GridFixture&) { g.elements.replace(0, 5, "    2"); },
       "Element card 2: the first element card must be element 1"},
      {"element_not_increasing",
       [](Groups& g, GridFixture&) {
         g.elements += "    1    1    2    1    2    6    5\n";
         g.elements.replace(g.elements.find("    3    0"), 5, "    2");
       },
       "Grid element reading error, stop", true},
      {"material_above_nummat",
       [](Groups& g, GridFixture&) { g.elements.replace(5, 5, "    2"); },
       "Element material higher than nummat. stop", true},
      {"material_zero_on_first",
       [](Groups& g, GridFixture&) { g.elements.replace(5, 5, "    0"); },
       "Element card 1: material 0 is not between 1 and nummat=1, stop"},
      {"type_zero_on_first",
       [](Groups& g, GridFixture&) { g.elements.replace(10, 5, "    0"); },
       "Element card 1: element type 0 is not an element type of ndim=2, stop"},
      {"type_unknown", [](Groups& g, GridFixture&) { g.elements.replace(10, 5, "   13"); },
       "Element card 1: element type 13 is not an element type of ndim=2, stop"},
      {"type_above_mnnel", [](Groups& g, GridFixture&) { g.elements.replace(10, 5, "   12"); },
       "Element card 1: element type 12 has 6 nodes, more than mnnel=4, stop"},
      {"element_node_above_numnp",
       [](Groups& g, GridFixture&) { g.elements.replace(30, 5, "    9"); },
       "Element card 1: node number 9 is not between 1 and numnp=8, stop"},
      {"mnval_too_small", [](Groups&, GridFixture& f) { f.rd.dims.mnval = 3; },
       "mnval must be at least 4 for ltype=2,5 or 7"},
      {"mxdifn_wrong",
       [](Groups&, GridFixture& f) {
         f.rd.dims.isolve = 3;
         f.rd.info.theta = 1;
         f.rd.dims.mbndg = 9;  // ndf (mbandt + 1) - 1 with ndf = 1, mbandt = 2 mxdifn + 1, mxdifn = 4
       },
       "\n mxdifn=    4 is not correct. \n mxdifn=    5 should be used\n Execution stops \n\n"},
      {"initial_first_above_1",
       [](Groups& g, GridFixture&) { g.initial = "    2            0.1\n    8            0.8\n"; },
       "Initial condition card 2: the first card must be node 1"},
      {"initial_above_numnp",
       [](Groups& g, GridFixture&) { g.initial = "    1            0.1\n    9            0.8\n"; },
       "Initial condition card 9: node number higher than numnp=8, stop"},
      {"initial_not_increasing",
       [](Groups& g, GridFixture&) { g.initial = "    1            0.1\n    1            0.8\n"; },
       " Initial condition reading error, stop\n I have read:    1 and I was expecting:    2",
       true},
      {"initial_free_end_of_file",
       [](Groups& g, GridFixture& f) {
         in_free_format(g, f);
         g.initial = "1 0.1\n";
         g.data = g.selections = "";
       },
       "Initial conditions: no card for node 2 (end of file or unreadable record), stop"},
      {"stress_point_card_first",
       [](Groups& g, GridFixture& f) {
         f.with_displacements();
         g.stresses = std::string("    0") + (stress_cards + 5);
       },
       "Initial stresses: a point card (element number 0) stands before any element card, stop"},
      {"stress_too_many_point_cards",
       [](Groups& g, GridFixture& f) {
         f.with_displacements();
         const std::string point = std::string("    0") + (stress_cards + 5);
         g.stresses = stress_cards + point + point + point + point;
       },
       "Initial stresses: more than mnval-1=3 point cards after the card of element 1, stop"},
      {"stress_not_increasing",
       [](Groups& g, GridFixture& f) {
         f.with_displacements();
         g.stresses = std::string(stress_cards) + stress_cards;
       },
       "Initial stress card 1: element numbers must increase (expected 2 or higher), stop"},
      {"element_data_free_end_of_file",
       [](Groups& g, GridFixture& f) {
         in_free_format(g, f);
         g.data = "1 0.3 /\n2 0.3 /\n";
         g.selections = "";
       },
       "CardGroup 6 (element data): no card for element 3 (end of file or unreadable record)"},
      {"element_data_not_increasing",
       [](Groups& g, GridFixture&) { g.data = "    1            0.3\n    1            0.3\n"; },
       "CardGroup 6 (element data), card 1: element numbers must increase (expected 2 or higher)"},
      {"porosity_zero_in_flow",
       [](Groups& g, GridFixture&) { g.data = "    1            0.3\n    3            0.0\n"; },
       "  Porosity cannot be = 0.0 for    \n  fluid flow problems, stop.      \n"
       "  Use values greater than 1.e-25  "},
      {"ifmt_out_of_range", [](Groups& g, GridFixture&) { g.header = "    0    5\n"; },
       "Grid file, Card 1: ifmt=5 is not 0, 1, 2 or 3, stop"},
      {"part_file_name_empty",
       [](Groups& g, GridFixture&) { g.header = "    0    1\n nodes.txt\n"; },
       "Grid file: the name of part file 1 is empty"},
      {"node_format_not_a_format",
       [](Groups& g, GridFixture&) {
         // New layout: the element group (with its format line) comes first.
         g.header = "    0    2\n";
         std::string elements = g.elements;
         const std::string nodes = g.nodes;
         elements.replace(elements.find("    3    0    0"), 15, "    3    0    2");
         g.nodes = "(20I5)\nskipped\n" + elements;
         g.elements = "(I5,2Q10.0,6I3)\nskipped\n" + nodes;
       },
       "Node group: the format line is not a format: (I5,2Q10.0,6I3)"},
      {"noutot_above_100",
       [](Groups& g, GridFixture&) { g.selections.replace(0, 5, "  101"); },
       "Output selections, card of the nodal histories (t_gri.dat, record 12): noutot=101\n"
       "  is above 100, stop"},
      {"lout_above_100",
       [](Groups& g, GridFixture&) {
         const auto at = g.selections.rfind("    0    0    0    0    0    0    0    0    0    0    0    0");
         g.selections.replace(at, 5, "  150");
       },
       "Output selections, card of the element histories (t_gri.dat, record 16): lout=150\n"
       "  is above 100, stop"},
      {"joint_without_width",
       [](Groups& g, GridFixture&) { g.elements.replace(10, 5, "    7"); },
       "Element 1 of type 7 would have a zero width:"},
      {"joint_nodes_coincide",
       [](Groups& g, GridFixture&) {
         g.elements.replace(10, 5, "    7");
         g.elements.replace(20, 5, "    1");  // nodes 1 1 6 5
       },
       "Element 1 of type 7: its first two nodes 1 and 1 lie at the same position"},
      {"het_file_too_long",
       [](Groups& g, GridFixture& f) {
         // Porosity 0.3 and, in the tenth field, the heterogeneity flag 2.
         g.data = "    1            0.3" + std::string(8 * 15, ' ') + "            2.0\n" +
                  "    3            0.3\n";
         f.file("het.dat", "101\n");
       },
       "het.dat holds 101 zone records, more than 100, stop"},
  };
}

TEST(GridRefusals, EveryRefusalStopsWithItsMessage) {
  for (const Refusal& r : refusals()) {
    SCOPED_TRACE(r.name);
    GridFixture f(std::string("refuse_") + r.name);
    Groups g;
    r.change(g, f);
    f.open(g.text());
    int status = 0;
    try {
      f.read();
    } catch (const RunStop& stop) {
      status = stop.status();
    }
    EXPECT_NE(status, 0) << "the run was not stopped";
    const std::string text = r.in_mesh ? f.mesh() : f.listing();
    EXPECT_NE(text.find(r.message), std::string::npos) << "message not found in:\n" << text;
  }
}

// The grid of f read with the output selections given (the nodal histories, the element
// histories): a refusal must stop it with exactly the lines of `message` (none: the grid is
// read), written to the listing as well.  A record that cannot be read stops the run with the
// status of a read error.
void expect_selections(GridFixture& f, Groups& g, const std::string& nodal,
                       const std::string& element, const std::vector<std::string>& message) {
  g.selections = nodal + "    0    0\n    0    0\n" + element;
  f.open(g.text());
  std::vector<std::string> lines;
  int status = 0;
  try {
    f.read();
  } catch (const RunStop& stop) {
    status = stop.status();
    lines = stop.lines();
  } catch (const fio::ReadError& e) {
    status = exit_io_error;
    lines = {e.what()};
  }
  EXPECT_EQ(status, message.empty() ? 0 : exit_stopped);
  EXPECT_EQ(lines, message);
  if (!message.empty()) {
    EXPECT_NE(f.listing().find(message[0] + "\n " + message[1] + "\n"), std::string::npos)
        << f.listing();
  }
}

// A history selects the nodal variables by their column in the node rows of the results
// listing: the ndf unknowns, then the nodal dependent variables that the listing prints.  A
// column that the problem's rows lack is refused with the entry, the card, the file and the
// record; the other selectors (the boundary forces, the element variables, the stress path) are
// accepted in any problem and written where the problem has their values.
TEST(GridRefusals, NodalHistoriesSelectColumnsOfTheNodeRows) {
  // The problems: their options and unknowns, the storage of their dependent variables.
  using Shape = std::function<void(Groups&, GridFixture&)>;
  const Shape displacements_only = [](Groups& g, GridFixture& f) {
    f.with_displacements();
    f.rd.opts.ioptpl = 0;
    f.rd.dims.ndf = 2;
    g.stresses = stresses_of_elements_1_and_3();
  };
  const Shape liquid = [](Groups&, GridFixture&) {};  // the liquid density after the pressure
  const Shape thermo_hydro_mechanical = [](Groups& g, GridFixture& f) {
    f.with_displacements();
    f.rd.opts.iopttemp = 1;
    f.rd.dims.ndf = 4;  // ux, uy, pl, T; then vapour, gas density, liquid density
    g.stresses = stresses_of_elements_1_and_3();
  };
  const Shape chemistry = [](Groups&, GridFixture& f) {
    f.rd.opts.ioptxws = 3;
    f.rd.dims.nc = 3;
    f.rd.dims.ndf = 4;  // pl and three components; then the liquid density
  };
  auto nodal = [](const std::string& selectors) {
    return "    3" + selectors + std::string(50 - selectors.size(), ' ') + "    1\n    1    4    8\n";
  };
  auto elements = [](const std::string& selectors) {
    return "    2" + selectors + std::string(50 - selectors.size(), ' ') + "    1\n    1    3\n";
  };
  const std::string no_nodes = "    0    0    0    0    0    0    0    0    0    0    0    0\n\n";
  const std::string no_elements = no_nodes;
  auto refusal = [](int record, const std::string& entry, const std::string& reason) {
    return std::vector<std::string>{
        " Output selections, card of the nodal histories (t_gri.dat, record " +
            std::to_string(record) + "): " + entry,
        " is above the " + reason + ", stop"};
  };
  struct Row {
    const char* name;
    Shape shape;
    std::string nodal, element;
    std::vector<std::string> message;  // empty: accepted
  };
  const std::vector<Row> rows = {
      {"displacements_above_uy", displacements_only, nodal("    3"), no_elements,
       refusal(14, "ivou(1)=3",
               "2 columns of the listing's node rows (ndf=2 unknowns, nvar=0 dependent variables)")},
      {"displacements_every_selector", displacements_only,
       nodal("    1    2   -1   -2   -3    0    0    0    0    0"),
       elements("    1    2    3    4    5    6   -1   -7 -170   -9"), {}},
      {"liquid_density", liquid, nodal("    1    2"), no_elements, {}},
      {"liquid_above_the_density", liquid, nodal("    1    2    3"), no_elements,
       refusal(12, "ivou(3)=3",
               "2 columns of the listing's node rows (ndf=1 unknowns, nvar=1 dependent variables)")},
      {"liquid_boundary_forces_and_stresses", liquid, nodal("   -1   -2"),
       elements("   -1   -7 -170"), {}},
      {"liquid_without_nodes_selects_nothing", liquid,
       "    0    9    0    0    0    0    0    0    0    0    0    0\n\n", no_elements, {}},
      {"thermo_hydro_mechanical_liquid_density", thermo_hydro_mechanical, nodal("    7    1"),
       no_elements, {}},
      {"thermo_hydro_mechanical_above", thermo_hydro_mechanical, nodal("    7    1    8"),
       no_elements,
       refusal(14, "ivou(3)=8",
               "7 columns of the listing's node rows (ndf=4 unknowns, nvar=3 dependent variables)")},
      {"chemistry_last_component_and_density", chemistry, nodal("    4    5"), no_elements, {}},
      {"chemistry_above", chemistry, nodal("    5    0    6"), no_elements,
       refusal(12, "ivou(3)=6",
               "5 columns of the listing's node rows (ndf=4 unknowns, nvar=1 dependent variables)")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GridFixture f(std::string("history_") + r.name);
    Groups g;
    r.shape(g, f);
    compute_storage_positions(f.rd);
    expect_selections(f, g, r.nodal, r.element, r.message);
  }
}

// The node list and the element list of the histories hold numbers of the grid's nodes
// (1 to numnp = 8) and elements (1 to numel = 3), whatever the selectors (the boundary forces
// and the stress path read the same lists).  Another number is refused with the entry, the
// list, the file and the record that holds it; so is, in free format, an entry of the element
// list that cannot be read, as written, quotes included (the list's reading stops there; the
// node list is read strictly, and such an entry is a read error that names it).
TEST(GridRefusals, HistoryListsHoldNumbersOfTheGrid) {
  const std::string no_nodes = "    0    0    0    0    0    0    0    0    0    0    0    0\n\n";
  const std::string no_elements = no_nodes;
  // Card and list of n nodes (or elements) with the selectors given.
  auto histories = [](int n, const std::string& selectors, const std::string& list) {
    const std::string count = std::string(n < 10 ? "    " : "   ") + std::to_string(n);
    return count + selectors + std::string(50 - selectors.size(), ' ') + "    1\n" + list + "\n";
  };
  std::string nodes_1_to_8_twice_and_9;  // 21 numbers: 20 on the first line, 9 on the second
  for (int k = 0; k < 20; ++k) nodes_1_to_8_twice_and_9 += "    " + std::to_string(k % 8 + 1);
  nodes_1_to_8_twice_and_9 += "\n    9";
  auto node_refusal = [](int record, const std::string& entry) {
    return std::vector<std::string>{
        " Output selections, node list of the nodal histories (t_gri.dat, record " +
            std::to_string(record) + "): " + entry,
        " is not a node of the grid (1 to numnp=8), stop"};
  };
  auto element_refusal = [](int record, const std::string& entry) {
    return std::vector<std::string>{
        " Output selections, element list of the element histories (t_gri.dat, record " +
            std::to_string(record) + "): " + entry,
        " is not an element of the grid (1 to numel=3), stop"};
  };
  struct Row {
    const char* name;
    std::string nodal, element;
    std::vector<std::string> message;  // empty: accepted
    bool free_format = false;
  };
  const std::string no_histories_free = "0 0 0 0 0 0 0 0 0 0 0 0\n\n";
  const std::vector<Row> rows = {
      {"first_and_last_of_each", histories(2, "    1", "    1    8"),
       histories(2, "    2", "    3    1"), {}},
      {"node_above_numnp", histories(3, "    1", "    1    9    8"), no_elements,
       node_refusal(13, "nodout(2)=9")},
      {"node_0", histories(2, "    1", "    0    8"), no_elements, node_refusal(13, "nodout(1)=0")},
      {"node_negative", histories(2, "    1", "    4   -1"), no_elements,
       node_refusal(13, "nodout(2)=-1")},
      {"boundary_force_at_node_above_numnp", histories(1, "   -1   -2", "    9"), no_elements,
       node_refusal(13, "nodout(1)=9")},
      {"node_on_the_second_line_of_the_list", histories(21, "    1", nodes_1_to_8_twice_and_9),
       no_elements, node_refusal(14, "nodout(21)=9")},
      {"element_0", no_nodes, histories(2, "    2", "    0    3"),
       element_refusal(17, "nelout(1)=0")},
      {"element_above_numel", no_nodes, histories(2, "    1    2", "    1    4"),
       element_refusal(17, "nelout(2)=4")},
      {"element_unreadable_in_free_format", no_histories_free,
       "3 1 0 0 0 0 0 0 0 0 0 1\n1 abc 3\n", element_refusal(17, "nelout(2)=abc"), true},
      // A quoted number is a text: named with its quotes, not as the number in the range.
      {"element_quoted_in_free_format", no_histories_free,
       "3 1 0 0 0 0 0 0 0 0 0 1\n1 '2' 3\n", element_refusal(17, "nelout(2)='2'"), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GridFixture f(std::string("history_list_") + r.name);
    Groups g;
    if (r.free_format) in_free_format(g, f);
    expect_selections(f, g, r.nodal, r.element, r.message);
  }
}

}  // namespace
}  // namespace porvane::input
