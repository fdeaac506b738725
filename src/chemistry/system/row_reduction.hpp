// Gauss-Jordan reduction of a real matrix to reduced row-echelon form, and a basis of its null
// space: the weightings of the columns that every row of the matrix sends to zero.  The
// automatic components of a chemical system are such weightings of its species over the
// stoichiometric matrix of its equilibrium reactions.
//
// An entry can be a pivot only when its magnitude exceeds 1e-10; in each column the first such
// entry at or below the current row is taken, not the largest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/fview.hpp"
#include "chemistry/system/chem_state.hpp"

namespace porvane::chem {

inline constexpr double pivot_threshold = 1e-10;

// A list of 32-bit column numbers counted from 1, checked in debug and sanitizer builds.
class ChemIndexList {
 public:
  ChemIndexList() = default;
  explicit ChemIndexList(idx_t n) : a_(static_cast<std::size_t>(std::max<idx_t>(n, 0)), 0) {}
  std::int32_t& operator()(idx_t i) { return view()(i); }
  std::int32_t operator()(idx_t i) const { return view()(i); }
  int size() const { return static_cast<int>(a_.size()); }
  FView<std::int32_t, 1> view() { return {a_.data(), size()}; }
  FView<const std::int32_t, 1> view() const { return {a_.data(), size()}; }
  void fill(std::int32_t value) { std::fill(a_.begin(), a_.end(), value); }

 private:
  std::vector<std::int32_t> a_;
};

// Reduces A with its columns taken in reverse order, so that the pivots fall on the last
// columns wherever they can and the first columns stay free.  On return: rank; pivot(1..rank)
// the pivot columns and freecols(1..ncol-rank) the other columns, both in increasing order of
// A's own columns; W, replaced, has one row per free column: row s is 1 in column freecols(s),
// 0 in the other free columns, and A*w = 0.  A is left holding the reduced matrix of the
// reversed columns.  Both lists must have room for ncol entries; the entries past what they
// hold are left as they were.  A matrix without rows or columns has rank 0 and is not read.
void reorder_columns(ChemMatrix& A, ChemMatrix& W, int& rank, ChemIndexList& freecols,
                     ChemIndexList& pivot);

// Reduces A in place in its own column order; pivot(1..rank) the pivot columns.  pivot must
// have room for the smaller of the row and column counts.
void row_echelon(ChemMatrix& A, ChemIndexList& pivot, int& rank);

}  // namespace porvane::chem
