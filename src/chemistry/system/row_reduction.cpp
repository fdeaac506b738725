#include "chemistry/system/row_reduction.hpp"

#include <cmath>
#include <utility>

namespace porvane::chem {

namespace {

// Gauss-Jordan reduction of A in place; the pivot columns go to pivot(1..rank).  The loop
// stops when it runs out of rows or of columns, so a matrix without either is never read.
void reduce(ChemMatrix& A, ChemIndexList& pivot, int& rank) {
  const idx_t nrow = A.rows();
  const idx_t ncol = A.cols();
  ChemVector scratch(ncol);
  rank = 0;
  idx_t r = 1;
  idx_t c = 1;
  while (r <= nrow && c <= ncol) {
    idx_t i = r;
    while (i <= nrow && std::abs(A(i, c)) <= pivot_threshold) ++i;
    if (i > nrow) {  // no pivot in this column: the next column, the same row
      ++c;
      continue;
    }
    ++rank;
    pivot(rank) = static_cast<std::int32_t>(c);
    if (i != r)
      for (idx_t j = 1; j <= ncol; ++j) std::swap(A(i, j), A(r, j));
    const double p = A(r, c);
    for (idx_t j = 1; j <= ncol; ++j) {
      A(r, j) /= p;
      scratch(j) = A(r, j);
    }
    for (idx_t k = 1; k <= nrow; ++k) {
      if (k == r) continue;
      const double f = A(k, c);
      if (f == 0.0) continue;
      for (idx_t j = 1; j <= ncol; ++j) A(k, j) -= f * scratch(j);
    }
    ++r;
    ++c;
  }
}

void reverse_columns(ChemMatrix& M) {
  const idx_t n = M.cols();
  for (idx_t j = 1; j <= n / 2; ++j)
    for (idx_t i = 1; i <= M.rows(); ++i) std::swap(M(i, j), M(i, n + 1 - j));
}

}  // namespace

void reorder_columns(ChemMatrix& A, ChemMatrix& W, int& rank, ChemIndexList& freecols,
                     ChemIndexList& pivot) {
  const idx_t ncol = A.cols();
  W = ChemMatrix();
  reverse_columns(A);
  reduce(A, pivot, rank);
  // The free columns of the reversed matrix, in increasing order.
  const idx_t m = ncol - rank;
  {
    idx_t s = 0;
    int k = 1;
    for (idx_t j = 1; j <= ncol; ++j) {
      if (k <= rank && pivot(k) == j) {
        ++k;
        continue;
      }
      freecols(++s) = static_cast<std::int32_t>(j);
    }
  }
  // Row s: 1 in its free column, the negated reduced entries in the pivot columns.
  W = ChemMatrix(m, ncol);
  for (idx_t s = 1; s <= m; ++s) {
    for (int k = 1; k <= rank; ++k) W(s, pivot(k)) = -A(k, freecols(s));
    W(s, freecols(s)) = 1.0;
  }
  // Back to the caller's column order: columns reversed, then rows, then both lists.
  reverse_columns(W);
  for (idx_t s = 1; s <= m / 2; ++s)
    for (idx_t j = 1; j <= ncol; ++j) std::swap(W(s, j), W(m + 1 - s, j));
  auto back = [&](ChemIndexList& list, idx_t count) {
    for (idx_t s = 1; s <= count; ++s) list(s) = static_cast<std::int32_t>(ncol + 1 - list(s));
    for (idx_t s = 1; s <= count / 2; ++s) std::swap(list(s), list(count + 1 - s));
  };
  back(freecols, m);
  back(pivot, rank);
}

void row_echelon(ChemMatrix& A, ChemIndexList& pivot, int& rank) { reduce(A, pivot, rank); }

}  // namespace porvane::chem
