/*
 * Adds Newton-Raphson terms into one of two storages of the global matrix and reads entries back.
 * Every assemble operation turns element-node positions and dof numbers into a call to add. In
 * block-sparse storage add writes the element matrix emat; in band storage it writes gmat at
 * global equation numbers through add_band. With block-sparse storage the caller zeroes emat for
 * each element, runs the assemble operations, then calls scatter_emat_sparse, which finds the
 * block of each node pair with find_block over iasp and jasp. row_part splits the row nodes so
 * threads can scatter disjoint row ranges, and every assemble operation returns before writing
 * while ivalueonly_ is 1.
 */
#include "system/global_matrix.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace porvane {

// The spans are wrapped as views without taking ownership, so the caller's gmat, emat, iasp and
// jasp buffers must outlive the object. An empty emat gives a 0 x 0 view; add reaches emat only in
// block-sparse storage.
GlobalMatrix::GlobalMatrix(const SystemSizes& sizes, std::span<double> gmat,
                           std::span<double> emat, std::span<const int> iasp,
                           std::span<const int> jasp)
    : s_(sizes),
      gmat_(gmat.data(), sizes.ldgmat, sizes.ncgmat),
      emat_(emat.data(), emat.empty() ? 0 : sizes.mnnel * sizes.ndf,
            emat.empty() ? 0 : sizes.mnnel * sizes.ndf),
      iasp_(iasp.data(), static_cast<idx_t>(iasp.size())),
      jasp_(jasp.data(), static_cast<idx_t>(jasp.size())) {
#ifdef PORVANE_BOUNDS_CHECK
  // With bounds checking compiled in, a gmat shorter than ldgmat*ncgmat, or a non-empty emat
  // shorter than (mnnel*ndf) squared, is reported through the view index fault.
  if (static_cast<long long>(gmat.size()) < sizes.gmat_size() ||
      (!emat.empty() && static_cast<long long>(emat.size()) < sizes.emat_size()))
    detail::view_index_fault(0, static_cast<idx_t>(gmat.size()), 0, sizes.gmat_size());
#endif
}

// Both fill the whole viewed extent, so emat is zeroed over its full mnnel*ndf square even for an
// element with fewer nodes.
void GlobalMatrix::zero_gmat() { std::fill_n(gmat_.data(), gmat_.size(), 0.0); }
void GlobalMatrix::zero_emat() { std::fill_n(emat_.data(), emat_.size(), 0.0); }

void GlobalMatrix::add_band(int J, int M, double v) {
  // The grid reader keeps every pair of an element within mxdifn node numbers; an entry
  // outside the band would land in a neighbouring column.  The quasi-explicit scheme (band
  // half width 0) adds only zero couplings between nodes: those have no place to go.
  if (std::abs(J - M) > s_.mbndl) [[unlikely]] {
    if (v == 0.0) return;
    throw std::logic_error("matrix entry (" + std::to_string(J) + ", " + std::to_string(M) +
                           ") outside the band of half width " + std::to_string(s_.mbndl));
  }
  // band_storage makes mbndh = mbndl + 1, so the row is 2*mbndl + 1 + J - M. Example ndf = 2,
  // mxdifn = 1: mbndg = 7, mbndl = 3, mbndh = 4, ldgmat = 11; the diagonal lands in row 7, A(M+3,
  // M) in row 10 and A(M-3, M) in row 4, leaving rows 1..3 free.
  gmat_(s_.mbndl + s_.mbndh + J - M, M) += v;
}

// Block-sparse storage indexes emat by element-node position, so the local blocks follow the
// element's node order. Band storage first looks up the global node numbers through nd and then
// forms the equation numbers.
void GlobalMatrix::add(FView<const int, 1> nd, int p, int rowdof, int q, int coldof, double v) {
  const int ndf = s_.ndf;
  if (s_.block_sparse()) {
    emat_((p - 1) * ndf + rowdof, (q - 1) * ndf + coldof) += v;
  } else {
    add_band((nd(p) - 1) * ndf + rowdof, (nd(q) - 1) * ndf + coldof, v);
  }
}

namespace {
// A negative count becomes an empty view, so the loops over 1..n run no times instead of building
// a view of negative extent.
FView<const int, 1> node_view(std::span<const int> nodes, int n) {
  return FView<const int, 1>(nodes.data(), n < 0 ? 0 : n);
}
FView<const double, 1> vec_view(std::span<const double> a, int n) {
  return FView<const double, 1>(a.data(), n < 0 ? 0 : n);
}
}  // namespace

void GlobalMatrix::assemble_vec2(int n, std::span<const int> nodes, double d,
                                 std::span<const double> a, double e, std::span<const double> b,
                                 int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  auto av = vec_view(a, n), bv = vec_view(b, n);
  for (int i = 1; i <= n; ++i) {
    const double v = d * av(i) + e * bv(i);
    for (int j = 1; j <= n; ++j) add(nd, i, rowdof, j, coldof, v);
  }
}

void GlobalMatrix::assemble_vec(int n, std::span<const int> nodes, double d,
                                std::span<const double> a, int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  auto av = vec_view(a, n);
  for (int i = 1; i <= n; ++i) {
    const double v = d * av(i);
    for (int j = 1; j <= n; ++j) add(nd, i, rowdof, j, coldof, v);
  }
}

void GlobalMatrix::assemble_colscaled(int n, std::span<const int> nodes, double d,
                                      std::span<const double> s, FView<const double, 2> K,
                                      int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  auto sv = vec_view(s, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) add(nd, i, rowdof, j, coldof, d * sv(j) * K(i, j));
}

void GlobalMatrix::assemble_mat(int n, std::span<const int> nodes, double c,
                                FView<const double, 2> K, int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) add(nd, i, rowdof, j, coldof, c * K(i, j));
}

void GlobalMatrix::assemble_nodal(int k, int n, std::span<const int> nodes, double c1, double c2,
                                  int coldof, int rowdof) {
  // Returning on n < 1 avoids reading position k from an empty node view.
  if (ivalueonly_ == 1 || n < 1) return;
  auto nd = node_view(nodes, n);
  add(nd, k, rowdof, k, coldof, c1);
  // The loop includes j = k, so the diagonal receives c1 + c2 in total. For example, c1 = 2 and c2
  // = -0.5 add 1.5 at (k, k) and -0.5 at every other node of the row.
  for (int j = 1; j <= n; ++j) add(nd, k, rowdof, j, coldof, c2);
}

void GlobalMatrix::assemble_disp_block(int n, std::span<const int> nodes,
                                       FView<const double, 2> S) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  const int ndim = s_.ndim;
  // Displacement components are dofs 1..ndim of each node, so a and b serve both as the component
  // index into S and as the dof number.
  for (int j = 1; j <= n; ++j)
    for (int b = 1; b <= ndim; ++b)
      for (int i = 1; i <= n; ++i)
        for (int a = 1; a <= ndim; ++a)
          add(nd, i, a, j, b, S((i - 1) * ndim + a, (j - 1) * ndim + b));
}

void GlobalMatrix::assemble_disp_coupling(int n, std::span<const int> nodes,
                                          FView<const double, 2> C, int sdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  const int ndim = s_.ndim;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i)
      for (int a = 1; a <= ndim; ++a) add(nd, i, a, j, sdof, -C((i - 1) * ndim + a, j));
}

void GlobalMatrix::assemble_scalar_coupling(int n, std::span<const int> nodes, double g,
                                            FView<const double, 2> C, int sdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  const int ndim = s_.ndim;
  for (int j = 1; j <= n; ++j)
    for (int b = 1; b <= ndim; ++b)
      for (int i = 1; i <= n; ++i) add(nd, i, sdof, j, b, g * C((j - 1) * ndim + b, i));
}

void GlobalMatrix::assemble_bc_node(int m, int e, int n, std::span<const int> nodes,
                                    FView<const double, 2> K) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  for (int j = 1; j <= n; ++j)
    for (int c = 1; c <= m; ++c)
      for (int i = 1; i <= n; ++i)
        for (int r = 1; r <= m; ++r)
          add(nd, i, e + r, j, e + c, K((i - 1) * m + r, (j - 1) * m + c));
}

void GlobalMatrix::assemble_disp_nodal(int node, double c, FView<const double, 2> K) {
  if (ivalueonly_ == 1) return;
  const int ndf = s_.ndf, ndim = s_.ndim;
  if (s_.block_sparse()) {
    // The block of node with itself holds rows 1..ndim and columns (k-1)*ndf+1..(k-1)*ndf+ndim for
    // the displacement dofs, and these are written into gmat without going through emat.
    const int k = find_block(node, node);
    if (k == 0) return;  // every row holds its diagonal block; nothing to do otherwise
    for (int b = 1; b <= ndim; ++b)
      for (int a = 1; a <= ndim; ++a) gmat_(a, (k - 1) * ndf + b) += c * K(a, b);
  } else {
    for (int b = 1; b <= ndim; ++b)
      for (int a = 1; a <= ndim; ++a)
        add_band((node - 1) * ndf + a, (node - 1) * ndf + b, c * K(a, b));
  }
}

void GlobalMatrix::assemble_column(int k, int n, std::span<const int> nodes, double c,
                                   std::span<const double> a, int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, n);
  auto av = vec_view(a, n);
  for (int i = 1; i <= n; ++i) add(nd, i, rowdof, k, coldof, c * av(i));
}

void GlobalMatrix::assemble_entry(int krow, int kcol, std::span<const int> nodes, double c,
                                  int coldof, int rowdof) {
  if (ivalueonly_ == 1) return;
  // The view is as long as the larger position, so both nd(krow) and nd(kcol) fall inside it.
  auto nd = node_view(nodes, std::max(krow, kcol));
  add(nd, krow, rowdof, kcol, coldof, c);
}

void GlobalMatrix::assemble_unit_diagonal(int k, std::span<const int> nodes) {
  if (ivalueonly_ == 1) return;
  auto nd = node_view(nodes, k);
  const int ndf = s_.ndf;
  for (int f = 1; f <= ndf; ++f) {
    // Block-sparse storage assigns 1 rather than adding, so repeating the call for the same
    // position within one element still leaves 1 in emat.
    if (s_.block_sparse()) emat_((k - 1) * ndf + f, (k - 1) * ndf + f) = 1.0;
    else add_band((nd(k) - 1) * ndf + f, (nd(k) - 1) * ndf + f, 1.0);
  }
}

// Blocks are numbered from 1 (iasp(1) = 1), which leaves 0 free as the not-found result. Example:
// iasp(2) = 4, iasp(3) = 6 and jasp(4), jasp(5) = 2, 5 give find_block(2, 5) = 5 and find_block(2,
// 3) = 0.
int GlobalMatrix::find_block(int row, int col) const {
  // Column nodes of a row are distinct and ascending: binary search.
  int lo = iasp_(row), hi = iasp_(row + 1) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = jasp_(mid);
    if (c == col) return mid;
    if (c < col) lo = mid + 1;
    else hi = mid - 1;
  }
  return 0;
}

void GlobalMatrix::scatter_emat_sparse(std::span<const int> nodes, int n) {
  // The full int range lets every node pass the row filter, so the whole scatter is the restricted
  // one with nothing excluded.
  scatter_emat_sparse(nodes, n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

void GlobalMatrix::scatter_emat_sparse(std::span<const int> nodes, int n, int first_row,
                                       int last_row) {
  auto nd = node_view(nodes, n);
  const int ndf = s_.ndf;
  for (int i = 1; i <= n; ++i) {
    const int r = nd(i);
    // Only the row node decides ownership, and every column node of an owned row is still
    // scattered. The blocks of row r are written only when r is the row, so threads on disjoint
    // row ranges never write the same block.
    if (r < first_row || r > last_row) continue;
    for (int j = 1; j <= n; ++j) {
      const int k = find_block(r, nd(j));
      if (k == 0) [[unlikely]] {
        // A pair outside the pattern: nothing to add unless its block holds a term, which
        // would otherwise be lost.
        for (int b = 1; b <= ndf; ++b)
          for (int a = 1; a <= ndf; ++a)
            if (emat_((i - 1) * ndf + a, (j - 1) * ndf + b) != 0.0)
              throw std::logic_error("element matrix block of nodes " + std::to_string(r) +
                                     " and " + std::to_string(nd(j)) +
                                     " outside the block-sparse pattern");
        continue;
      }
      // Block k of gmat spans columns (k-1)*ndf+1..k*ndf. The emat block of positions i and j is
      // added entry by entry, with rows a and columns b matching.
      for (int b = 1; b <= ndf; ++b)
        for (int a = 1; a <= ndf; ++a)
          gmat_(a, (k - 1) * ndf + b) += emat_((i - 1) * ndf + a, (j - 1) * ndf + b);
    }
  }
}

// An empty range is returned unchanged for every part.
GlobalMatrix::RowRange GlobalMatrix::row_part(RowRange rows, int part, int parts) const {
  if (rows.first > rows.last) return rows;
  // The first row node whose blocks start at or after the part's first block.
  const long long b0 = iasp_(rows.first), nb = iasp_(rows.last + 1) - b0;
  // Lower-bound binary search over the non-decreasing iasp. The ends p <= 0 and p >= parts are
  // pinned to rows.first and rows.last+1, so the parts cover the range exactly.
  const auto first_node = [&](int p) {
    if (p <= 0) return rows.first;
    if (p >= parts) return rows.last + 1;
    // long long keeps nb*p from overflowing. Example rows 1..4 with iasp = 1, 4, 6, 9, 11: b0 = 1,
    // nb = 10; with parts = 2, p = 1 gives from = 6, found at node 3. Part 0 is then nodes 1..2
    // and part 1 nodes 3..4, five blocks each.
    const long long from = b0 + nb * p / parts;
    int lo = rows.first, hi = rows.last + 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (iasp_(mid) >= from) hi = mid;
      else lo = mid + 1;
    }
    return lo;
  };
  // Each part ends one node before the next part starts, so adjacent parts never overlap. A row
  // holding many blocks can leave a part empty (first > last).
  return RowRange{first_node(part), first_node(part + 1) - 1};
}

double GlobalMatrix::entry(int J, int M) const {
  const int ndf = s_.ndf;
  if (s_.block_sparse()) {
    // The equation numbers are turned back into node and dof. With ndf = 3, J = 7 gives row node 3
    // and r = 1, and M = 6 gives column node 2 and c = 3.
    const int row = (J - 1) / ndf + 1, r = J - (row - 1) * ndf;
    const int col = (M - 1) / ndf + 1, c = M - (col - 1) * ndf;
    const int k = find_block(row, col);
    return k == 0 ? 0.0 : gmat_(r, (k - 1) * ndf + c);
  }
  // Entries outside the band are not stored, so they read as 0 rather than from a neighbouring
  // column.
  if (std::abs(J - M) > s_.mbndl) return 0.0;
  return gmat_(s_.mbndl + s_.mbndh + J - M, M);
}

}  // namespace porvane
