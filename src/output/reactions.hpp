// The reaction tables of a mechanical problem, written after a converged step:
//  - the boundary-force table <root>_cont_react.dat (channel 71): for every active node and
//    every mechanical boundary-condition type attached to it, the force of that type;
//  - the nodal reaction table (channel 76, fort.76): for every active node, the nodal force
//    sums that the mechanical element routines left in the last assembly.
//
// The boundary forces are recomputed here from the type's parameters, the node's displacement
// increment, its position and the time, by rules of this table's own: they are not a copy of
// the forces the assembly applied (boundary::mech_bc_time), and differ from them by design.
// The ramp ratio is that of the end of the converged step, a type of kind 3 is a force ramped
// in time like kind 0 (no depth profile), a negative penalty adds nothing, and only kinds 1
// and 2 are scaled by the node's boundary measure.  The table reports these values; the
// equilibrium of the step is that of the applied forces.
#pragma once

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "input/output_selections.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// What the two tables read.  Nothing is written.
struct ReactionArrays {
  FView<const int, 2> ifdnode;       // (numnp, 3) mechanical types of every node, 0 = none
  FView<const double, 2> pfd;        // (npfd, nfdtype) parameters of the mechanical types
  FView<const double, 2> unk, unk2;  // (numnu, 3): start and end of the step in column 1
  FView<const double, 2> bcarea;     // (nfdtype + nfluxtype, numnp) boundary measures
  FView<const double, 2> coord;      // (ndim, numnp): first set
  FView<const int, 1> active;        // (numnp): non-zero for a node of the tables
  FView<const double, 2> reacnode;   // (numnp, ndf): reaction f of node n is reacnode(n, f)
};

// Whether a reaction table is written after this converged step: never with iwrreact 0 (or
// any value but 1 and 2) or without displacements; with 1 at the output steps; with 2 at
// every converged step whose time is not negative.
bool reaction_step(const RunData& rd, const input::OutputSelections& sel, const OutputState& out);

// The boundary force of one type at node n: the three components F*f (the ones beyond ndim
// 0) and the node's factor F (its boundary measure for kinds 1 and 2, 1 otherwise).
struct BoundaryForce {
  double f[3] = {0.0, 0.0, 0.0};
  double factor = 1.0;
};
BoundaryForce boundary_force(const RunData& rd, const ReactionArrays& a, int n, int t);

// The boundary-force table of the step (channel 71, opened with its banner by the output
// selections when iwrreact > 0).  Returns whether it wrote.
bool write_cont_react(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                      const OutputState& out, const ReactionArrays& a);

// The nodal reaction table of the step (channel 76): the node and its ndf reactions, six to a
// line, the following lines indented under the first one's values.  Returns whether it wrote.
bool write_react_nodes(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                       const OutputState& out, const ReactionArrays& a);

inline constexpr const char* nodal_reactions_owner = "nodal reactions";
inline constexpr int nodal_reactions_unit = 76;

}  // namespace porvane
