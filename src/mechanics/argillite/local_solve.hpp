// Dense Gauss elimination of the small local systems of the rock model's stress integration
// (8 or 14 unknowns per Newton iteration of a stress point).  No scaling and no search for
// the largest pivot: two equations are exchanged only when a pivot is null.
#pragma once

#include <span>
#include <string>

namespace porvane::mechanics::argillite {

// Channel of the null-pivot line of the local solves (fort.995).  It holds only the latest
// line: each message replaces the one before.
inline constexpr int null_pivot_unit = 995;

// The null-pivot line of the local solves of one stress point.  The points are integrated
// beside one another, so the solver writes no channel itself: it keeps its latest line here
// and the caller hands it on to null_pivot_unit (the stress-point dispatcher writes the lines
// of the points in element order).
struct PivotNote {
  std::string line;  // empty: no null pivot
};
// A pivot of this size or less is null.
inline constexpr double null_pivot = 1e-30;

// Solves A x = b in place.  A holds n equations with a stride lda between them: coefficient m
// of equation i (both from 1) at position (m - 1) + (i - 1) lda.  On success b holds x and the
// result is -1.  On a null pivot at equation k the result is k; A and b are left as the
// elimination had them, and when note is given its line becomes
// "Null pivot at line  k, error in subroutine alg_solvns" (replacing the one before).
double alg_solvns(std::span<double> a, std::span<double> b, int n, int lda, PivotNote* note);

}  // namespace porvane::mechanics::argillite
