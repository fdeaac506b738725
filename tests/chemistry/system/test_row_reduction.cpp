/*
 * Checks the row reduction behind null-space bases. row_echelon reduces a ChemMatrix in its own
 * column order and returns rank and pivot columns. reorder_columns, as the first test's cases
 * show, takes pivots from the last column back and also returns the free columns and a basis W of
 * the null space with one row per free column. matrix copies nested vectors into a 1-based
 * ChemMatrix, and first reads the leading entries of a 1-based ChemIndexList. Table cases fix
 * exact bases, thresholds and empty shapes, and a seeded random test checks the properties every
 * result must have.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "chemistry/system/row_reduction.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

using Rows = std::vector<std::vector<double>>;

// The column count is passed apart from the rows so that a matrix without rows still has columns;
// every row must hold at least ncol entries.
ChemMatrix matrix(const Rows& rows, int ncol) {
  ChemMatrix A(static_cast<idx_t>(rows.size()), ncol);
  for (idx_t i = 1; i <= A.rows(); ++i)
    for (idx_t j = 1; j <= ncol; ++j) A(i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
  return A;
}

// Entries 1 to n of the list; n may be 0, which gives an empty vector for rank-0 or full-rank
// cases.
std::vector<int> first(const ChemIndexList& list, int n) {
  std::vector<int> out;
  for (int s = 1; s <= n; ++s) out.push_back(list(s));
  return out;
}

// A fraction written as numerator and denominator, so that the expected bases read exactly.
struct Frac {
  double num;
  // den defaults to 1, so {2} means 2 and {-1, 3} means -1/3.
  double den = 1;
};

}  // namespace

// In the one-row case column 3 is the pivot and the scaled row is (1/3, 2/3, 1). Each free column
// then gets a row with 1 in its own place and minus its coefficient in the pivot column: (1, 0,
// -1/3) and (0, 1, -2/3), both orthogonal to (1, 2, 3). The small entries show the pivot
// threshold: 1e-12 and 1e-10 are not taken. So in the fifth case column 2, whose large entry lies
// in a row already used, stays free, and -1e-10/2 lands in column 1.
TEST(RowReduction, NullSpaceWithColumnsReversed) {
  struct Case {
    const char* what;
    Rows A;
    int ncol;
    int rank;
    std::vector<int> pivot, freecols;
    std::vector<std::vector<Frac>> W;
  };
  const std::vector<Case> cases = {
      {"one row", {{1, 2, 3}}, 3, 1, {3}, {1, 2}, {{{1}, {0}, {-1, 3}}, {{0}, {1}, {-2, 3}}}},
      {"two rows", {{1, 0, -1}, {0, 1, -1}}, 3, 2, {2, 3}, {1}, {{{1}, {1}, {1}}}},
      {"equal rows", {{1, 1}, {1, 1}}, 2, 1, {2}, {1}, {{{1}, {-1}}}},
      {"no pivot above the threshold", {{0, 0, 1e-12}, {0, 0, 0}}, 3, 0, {}, {1, 2, 3},
       {{{1}, {0}, {0}}, {{0}, {1}, {0}}, {{0}, {0}, {1}}}},
      {"a pivot only above the current row", {{1, 1, 1}, {2, 1e-10, 0}}, 3, 2, {1, 3}, {2},
       {{{-5e-11}, {1}, {-1 + 5e-11}}}},
      {"full rank", {{2, 0}, {1, 4}}, 2, 2, {1, 2}, {}, {}},
      {"no rows", {}, 3, 0, {}, {1, 2, 3}, {{{1}, {0}, {0}}, {{0}, {1}, {0}}, {{0}, {0}, {1}}}},
      {"no columns", {{}, {}}, 0, 0, {}, {}, {}},
      {"nothing", {}, 0, 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChemMatrix A = matrix(c.A, c.ncol);
    // W must come back resized to ncol - rank rows and ncol columns, whatever shape it had.
    ChemMatrix W(5, 5);  // replaced
    ChemIndexList freecols(c.ncol), pivot(c.ncol);
    // Starting from -1 shows that rank is set even when it ends at 0.
    int rank = -1;
    reorder_columns(A, W, rank, freecols, pivot);
    EXPECT_EQ(rank, c.rank);
    EXPECT_EQ(first(pivot, rank), c.pivot);
    EXPECT_EQ(first(freecols, c.ncol - rank), c.freecols);
    // ASSERT rather than EXPECT, because the loop below indexes W by the expected shape.
    ASSERT_EQ(W.rows(), static_cast<idx_t>(c.W.size()));
    ASSERT_EQ(W.cols(), c.ncol);
    for (idx_t s = 1; s <= W.rows(); ++s)
      for (idx_t j = 1; j <= W.cols(); ++j) {
        const Frac f = c.W[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(j - 1)];
        EXPECT_NEAR(W(s, j), f.num / f.den, 1e-15) << "row " << s << " column " << j;
      }
  }
}

// row_echelon keeps the column order, so the already reduced 2 by 3 matrix is left untouched with
// pivots in columns 1 and 2.
TEST(RowReduction, InOwnColumnOrder) {
  ChemMatrix A = matrix({{1, 0, -1}, {0, 1, -1}}, 3);
  const ChemMatrix before = A;
  ChemIndexList pivot(2);
  int rank = 0;
  row_echelon(A, pivot, rank);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(first(pivot, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(A, before);  // already reduced

  // The first row at or below the current one that exceeds the threshold is the pivot, and the
  // reduced rows stay where the swap put them.
  A = matrix({{0, 1}, {1e-11, 2}, {3, 3}, {6, 0}}, 2);
  // In column 1, the 1e-11 in row 2 is below the threshold, so row 3 with 3 is taken ahead of the
  // larger 6 in row 4: the pivot is the first acceptable row, not the largest.
  ChemIndexList p2(2);
  row_echelon(A, p2, rank);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(first(p2, 2), (std::vector<int>{1, 2}));
  EXPECT_EQ(A, matrix({{1, 0}, {0, 1}, {0, 0}, {0, 0}}, 2));

  // A matrix without rows has rank 0, whatever rank held before, here 7.
  ChemMatrix empty(0, 4);
  ChemIndexList none;
  rank = 7;
  row_echelon(empty, none, rank);
  EXPECT_EQ(rank, 0);
}

// The fixed seed makes the 200 trials repeatable. Each entry is a draw from -3 to 3, kept only
// when a second draw is positive, so many entries are zero and rank deficits are common.
TEST(RowReduction, RandomIntegerMatricesGiveNullVectors) {
  std::mt19937 gen(34);
  std::uniform_int_distribution<int> size(1, 6), entry(-3, 3);
  for (int trial = 0; trial < 200; ++trial) {
    const int nrow = size(gen), ncol = size(gen);
    ChemMatrix A(nrow, ncol);
    for (idx_t i = 1; i <= nrow; ++i)
      for (idx_t j = 1; j <= ncol; ++j) A(i, j) = entry(gen) * (entry(gen) > 0 ? 1 : 0);
    // A copy taken before the call; the products with W are formed against it.
    const ChemMatrix original = A;
    ChemMatrix W;
    ChemIndexList freecols(ncol), pivot(ncol);
    int rank = 0;
    reorder_columns(A, W, rank, freecols, pivot);
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Rank cannot exceed the smaller dimension, and W holds exactly one row per free column.
    ASSERT_LE(rank, std::min(nrow, ncol));
    ASSERT_EQ(W.rows(), ncol - rank);
    // Pivot and free columns together are every column once, each list increasing.
    std::vector<int> seen(static_cast<std::size_t>(ncol) + 1, 0);
    for (int k = 1; k <= rank; ++k) ++seen[static_cast<std::size_t>(pivot(k))];
    for (int s = 1; s <= ncol - rank; ++s) ++seen[static_cast<std::size_t>(freecols(s))];
    for (int j = 1; j <= ncol; ++j) EXPECT_EQ(seen[static_cast<std::size_t>(j)], 1);
    for (int k = 2; k <= rank; ++k) EXPECT_LT(pivot(k - 1), pivot(k));
    for (int s = 2; s <= ncol - rank; ++s) EXPECT_LT(freecols(s - 1), freecols(s));
    for (idx_t s = 1; s <= W.rows(); ++s) {
      // Each basis row is exactly 1 at its own free column and 0 at the other free columns, while
      // its product with every row of the original matrix is zero to within 1e-12.
      for (idx_t t = 1; t <= W.rows(); ++t) EXPECT_EQ(W(s, freecols(t)), s == t ? 1.0 : 0.0);
      for (idx_t i = 1; i <= nrow; ++i) {
        double sum = 0;
        for (idx_t j = 1; j <= ncol; ++j) sum += original(i, j) * W(s, j);
        EXPECT_NEAR(sum, 0.0, 1e-12);
      }
    }
  }
}
