/*
 * Builds the node-to-node block pattern of the global matrix in compressed-row form from the
 * element connectivity. For each node, row_list gathers the nodes of every element holding it into
 * one sorted list with repeats. sparse_structure walks all nodes twice: the first pass counts
 * distinct entries and checks them against nz, and the second writes each row's distinct column
 * nodes into jasp, with iasp marking where each row starts.
 */
#include "system/sparse_pattern.hpp"

#include <algorithm>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane {

namespace {

// The nodes coupled with node n, sorted ascending with repetitions: the other nodes of every
// element of n (the first occurrence of n itself in each element dropped), then n.
void row_list(int n, FView<const int, 2> lnods, FView<const int, 2> nodelem,
              FView<const int, 1> nnel, std::vector<int>& list) {
  list.clear();
  const idx_t mxelnode = nodelem.extent(1);
  for (idx_t s = 1; s <= mxelnode; ++s) {
    const int e = nodelem(s, n);
    if (e == 0) break;
    bool dropped = false;
    for (int i = 1; i <= nnel(e); ++i) {
      const int node = lnods(i, e);
      // Only the first occurrence of n is dropped, so an element that lists n twice still
      // contributes the second one; repeats vanish when distinct values are taken.
      if (node == n && !dropped) {
        dropped = true;
        continue;
      }
      list.push_back(node);
    }
  }
  // n is pushed even when no element holds it, so each row gets its diagonal block and the list is
  // never empty.
  list.push_back(n);
  std::sort(list.begin(), list.end());
}

int distinct_count(const std::vector<int>& list) {
  // Starting at 1 counts the first value, which relies on the list never being empty. Each rise
  // between neighbours adds one more, so 2, 3, 3, 5, 5 gives 3.
  int count = 1;
  for (size_t k = 0; k + 1 < list.size(); ++k)
    if (list[k] < list[k + 1]) ++count;
  return count;
}

}  // namespace

int sparse_structure(FView<const int, 2> lnods, FView<const int, 2> nodelem,
                     std::span<const int> nnel, std::span<int> iasp, std::span<int> jasp,
                     const SystemSizes& sizes, Channels& ch, int listing_unit) {
  const int numnp = sizes.numnp, ndf = sizes.ndf;
  FView<const int, 1> nnelv(nnel.data(), static_cast<idx_t>(nnel.size()));
  FView<int, 1> iaspv(iasp.data(), numnp + 1);
  FView<int, 1> jaspv(jasp.data(), static_cast<idx_t>(jasp.size()));
  std::vector<int> list;
  list.reserve(static_cast<size_t>(nodelem.extent(1)) * lnods.extent(1) + 1);

  ch.write_list(listing_unit, {"SPARSE MATRIX STRUCTURE:"});
  // Progress every tenth of the nodes; every node for meshes of fewer than ten nodes.
  const int progress = std::max(1, numnp / 10);
  long long total = 0;
  // This pass only counts, so iasp and jasp are not written until the count has been checked.
  for (int n = 1; n <= numnp; ++n) {
    row_list(n, lnods, nodelem, nnelv, list);
    total += distinct_count(list);
    if (n % progress == 0)
      ch.write_list(listing_unit, {" Processing node", n, " of ", numnp});
  }
  ch.write(listing_unit, "(//,A,A,I10,/,A,A,I10,/)",
           {" Number of non-zero blocks ", " in the jacobian matrix (nz):", total,
            " Number of non-zero coefficients ", " in the jacobian matrix (nz*ndf*ndf):",
            total * ndf * ndf});
  // Both the declared room nz and the actual length of jasp must hold the count before the fill
  // pass writes total entries.
  if (sizes.nz < total || static_cast<long long>(jasp.size()) < total)
    fatal_stop_list(ch, listing_unit, {"stop, nz insufficient, use nz=", total});

  iaspv(1) = 1;
  for (int n = 1; n <= numnp; ++n) {
    row_list(n, lnods, nodelem, nnelv, list);
    // Rows are filled in node order, so iasp(n) was set by the previous row (or is 1 for the
    // first). The row's distinct ascending values then go to consecutive positions.
    int k = iaspv(n);
    for (size_t m = 0; m < list.size(); ++m)
      if (m == 0 || list[m - 1] < list[m]) jaspv(k++) = list[m];
    iaspv(n + 1) = k;
  }
  return static_cast<int>(total);
}

void sparse_pattern_dump(std::span<const int> a, std::span<const int> b, int n, Channels& ch) {
  FView<const int, 1> av(a.data(), n), bv(b.data(), n);
  for (int i = 1; i <= n; ++i) ch.write(88, "(2I5)", {av(i), bv(i)});
}

}  // namespace porvane
