#include "mechanics/argillite/local_solve.hpp"

#include <cmath>
#include <utility>

#include "base/fortran_format.hpp"
#include "base/fview.hpp"

namespace porvane::mechanics::argillite {

namespace {

double null_pivot_at(int k, PivotNote* note) {
  if (note != nullptr) {
    // ('Null pivot at line',I3,', error in subroutine alg_solvns')
    note->line = "Null pivot at line" + fio::edit_i(k, 3) + ", error in subroutine alg_solvns";
  }
  return static_cast<double>(k);
}

}  // namespace

double alg_solvns(std::span<double> a, std::span<double> b, int n, int lda, PivotNote* note) {
  // A(m, i): coefficient of unknown m in equation i.
  FView<double, 2> A(a.data(), lda, n);
  FView<double, 1> B(b.data(), n);
  for (int k = 1; k <= n - 1; ++k) {
    if (std::fabs(A(k, k)) <= null_pivot) {
      // Every later equation with a coefficient in column k is exchanged in turn with
      // equation k; the last of them ends as the pivot equation.
      for (int j = k + 1; j <= n; ++j) {
        if (std::fabs(A(k, j)) < null_pivot) continue;
        for (int m = 1; m <= lda; ++m) std::swap(A(m, j), A(m, k));
        std::swap(B(j), B(k));
      }
      if (std::fabs(A(k, k)) <= null_pivot) return null_pivot_at(k, note);
    }
    for (int i = k + 1; i <= n; ++i) {
      const double f = A(k, i) / A(k, k);
      for (int m = k; m <= n; ++m) A(m, i) -= f * A(m, k);
      B(i) -= f * B(k);
    }
  }
  if (std::fabs(A(n, n)) <= null_pivot) return null_pivot_at(n, note);
  B(n) /= A(n, n);
  for (int k = n - 1; k >= 1; --k) {
    double s = B(k);
    for (int m = k + 1; m <= n; ++m) s -= A(m, k) * B(m);
    B(k) = s / A(k, k);
  }
  return -1.0;
}

}  // namespace porvane::mechanics::argillite
