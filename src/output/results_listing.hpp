// The results listing <root>_out.out and the time-history tables of selected nodes and
// elements, with the stress path of one element.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "base/update_threads.hpp"
#include "elements/element_dims.hpp"
#include "input/output_selections.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// The state written after a converged step, as the time loop holds it.
struct ListingArrays {
  FView<const double, 2> unk2;       // (numnu, 3): current nodal unknowns
  FView<const double, 2> unk;        // (numnu, 3): unknowns at the start of the step
  FView<const double, 3> depvn;      // (nvdvn, ndvn, numnp)
  FView<const double, 2> depve;      // (ndve, numel)
  FView<const double, 3> stress_ip;  // (nstress, mnval, nelstr): current stresses
  FView<const double, 3> hvar;       // (nhv, mnval, nelstr)
  FView<const double, 3> elem_flux;  // (ndim, numel, 3): liquid, gas, conductive heat
  FView<const double, 2> ipweight;   // (mnval, numel): volume of every integration point
  FView<const double, 2> pfd;        // (npfd, nfdtype)
  FView<const int, 2> ifdnode;       // (numnp, 3)
  FView<const int, 2> lnods;         // (mnnel, numel)
  FView<const int, 1> nnel, nvalel, ltype;  // (numel)
  // Column titles: ndf + nvar nodal titles (10 characters each) and the two element titles
  // (mean saturation, porosity).
  std::span<const std::string> nodal_labels;
  std::array<std::string, 2> elem_labels{};
  // Shape-function data for the strains of the stress path (v = -170); without them the
  // stress path is not written.
  const ElementDims* element_dims = nullptr;
  FView<const double, 3> gradn;
};

// Scratch of the stress path, sized once for the run.
struct ListingScratch {
  explicit ListingScratch(const ElementDims* d = nullptr);
  std::vector<double> bmat, ue, eps;
};

// Number of nodal dependent variables printed in the listing.
using input::listing_nodal_variables;

// Called by the time loop after every converged step, first in the output block.  Writes the
// listing block on channel outout_unit when iwrres is none of 1, 2, 4, 5, 6 and the step is an
// output step
// (setting st.tlastwr = time unless iwrres = 3); then the nodal and element history records
// and the stress path when the history rule says so.  Returns whether the listing was written.
bool write_results(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                   OutputState& st, const ListingArrays& a, ListingScratch& scratch,
                   const UpdateThreads& threads = {});

// The parts, for the tests and for callers that need one of them.  The records of the nodes
// and elements are formatted on the threads (the same bytes).
void write_listing_block(Channels& ch, const RunData& rd, const ListingArrays& a,
                         const UpdateThreads& threads = {});
bool history_step(const RunData& rd, double tlastwr, int interval);
// Boundary force (Fx, Fy) of node n from its mechanical boundary type.
std::array<double, 2> boundary_force(const RunData& rd, const ListingArrays& a, int n);

// The layout of a history record: the time in output units and one value per selected node
// or element.  Its first line holds history_first_line_values of them; a record of more goes
// on over further lines of at most 20 values each (the repeated group starts a new line),
// which begin with a value, not a time.
inline constexpr const char* history_format = "(1X,E11.5,20(1X,E11.5))";
inline constexpr int history_first_line_values = 1 + input::history_header_numbers;

// Owner names of the channels written only here.
inline constexpr const char* boundary_force_x_owner = "boundary force x";
inline constexpr const char* boundary_force_y_owner = "boundary force y";
inline constexpr const char* stress_path_owner = "stress path";

}  // namespace porvane
