// The block-sparse pattern of the global matrix: one ndf x ndf block for every pair of nodes
// that share at least one element, the diagonal block of every node included.
#pragma once

#include <span>

#include "base/fview.hpp"
#include "system/system_sizes.hpp"

namespace porvane {

class Channels;

// Builds iasp (numnp+1 entries, iasp(1) = 1; the blocks of node row n are iasp(n) ..
// iasp(n+1)-1) and jasp (column node of every block, distinct and ascending within a row)
// from the element nodes lnods(mnnel, numel), the node counts nnel(numel) and the
// node-element incidence table nodelem(mxelnode, numnp) (a row ends at its first 0).
// Writes the progress and the block count to the echo listing on channel listing_unit and
// stops the run when the count exceeds sizes.nz.  Returns the block count.
int sparse_structure(FView<const int, 2> lnods, FView<const int, 2> nodelem,
                     std::span<const int> nnel, std::span<int> iasp, std::span<int> jasp,
                     const SystemSizes& sizes, Channels& ch, int listing_unit);

// Writes the pairs a(i), b(i), i = 1..n, one pair per line in two fields of width 5, to
// channel 88 (a diagnostic of the pattern).
void sparse_pattern_dump(std::span<const int> a, std::span<const int> b, int n, Channels& ch);

}  // namespace porvane
