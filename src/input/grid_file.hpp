// The grid file <root>_gri.dat: header card, part files, nodes and elements, nodal initial
// conditions, initial stresses, element data, the type-7 joint directions and the output
// selections at its end.  read_grid is the conductor; the card-group readers are declared
// here too so that they can be driven (and tested) one by one.
#pragma once

#include <array>
#include <span>
#include <string>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "input/output_selections.hpp"

namespace porvane::input {

// What the grid reader keeps of the header card and the column labels it builds.
struct GridState {
  int iwrgrid = 0;                    // 1: write <root>msh.dat and echo the initial conditions
  int ifmt = 0;                       // layout option 0..3
  std::array<int, 4> part_units{};    // channels of card groups 1..4
  std::array<std::string, 100> nodal_labels;  // 10-character labels of the nodal variables
  int nodal_label_count = 0;
  std::array<std::string, 2> elem_labels;     // labels of element variables 1 and 2
};

// Reads the whole grid file (and its part files) into the work arrays, generates the
// heterogeneous porosity field when asked, and reads the output selections.
void read_grid(Channels& ch, const RunData& rd, WorkArrays& wa, GridState& grid,
               OutputSelections& sel);

// ---- nodes and elements ------------------------------------------------------------------

// Node group from channel unit: coord (first set), ifdnode, ifluxnode.
void read_nodes(Channels& ch, const RunData& rd, const GridState& grid, int unit, WorkArrays& wa);
// Element group from channel unit: lnods, imatel, ltype, nnel, nvalel; then the checks of the
// integration points and of the band width.
void read_elements(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                   WorkArrays& wa);
// Stops the run when the largest node-number difference within an element differs from the
// half band width of the general data.
void check_mxdifn(Channels& ch, const RunData& rd, const WorkArrays& wa);

// ---- initial state -----------------------------------------------------------------------

// Nodal initial conditions (card group 3) into the values of unk.
void read_initial_conditions(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                             WorkArrays& wa);
// Echo of the initial conditions (iwrgrid = 1): node number and its ndf values.
void echo_initial_conditions(Channels& ch, const RunData& rd, const WorkArrays& wa);
// Initial stresses and history variables (first part of card group 4; only with displacements).
void read_init_stress(Channels& ch, const RunData& rd, const GridState& grid, int unit,
                      WorkArrays& wa);
// Element data ("CardGroup 6"): porosity, anisotropy, direction, volume, factors, flag.
void read_elem_data(Channels& ch, const RunData& rd, int unit, WorkArrays& wa);

// The history variables carried by an initial-stress card, by nhv.
std::span<const int> stress_card_history_variables(int nhv);

// ---- labels and joints --------------------------------------------------------------------

// The nodal column labels, from entry 1 on; returns their count.
int build_nodal_labels(const RunData& rd, std::array<std::string, 100>& labels);

// Direction of every two-dimensional type-7 element (unit vector from its first node to its
// second) into orient, and with displacements its initial stresses turned into the normal and
// shear stress of the joint.  Stops on an element whose first two nodes coincide.
void joint_directions_and_stresses(Channels& ch, const RunData& rd, WorkArrays& wa);

// Stops the run when a two-dimensional type-7 element has a zero width at its first or second
// node: the width of a node (nodwidth) is not carried by the node cards, so an empty span
// stands for widths that are all zero.
void check_joint_widths(Channels& ch, const RunData& rd, const WorkArrays& wa,
                        std::span<const double> nodwidth);

}  // namespace porvane::input
