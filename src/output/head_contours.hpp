// The head-contour tables: the piezometric head of every node at output steps, of the liquid
// on channel 60 and of the gas on channel 61.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "base/general_data.hpp"
#include "input/output_selections.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

struct HeadArrays {
  FView<const double, 2> unk2;   // (numnu, 3): current nodal unknowns
  FView<const double, 3> depvn;  // (nvdvn, ndvn, numnp)
  std::span<const double> grav;  // 2 ndim: gravity of the liquid head, then of the gas head
  FView<const double, 2> coord;  // (ndim, numnp): the coordinates as read
};

// Called by the time loop last in the output block when iwhead = 1.  At an output step
// appends to each active table the header, the rows and the closing record holding nwhead.
// A node whose density (or gravity of the gas head) is zero has head 0.  Returns whether
// it wrote.
bool write_piezometric_head(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                            const OutputState& st, const HeadArrays& a);

}  // namespace porvane
