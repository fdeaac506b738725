/*
 * Solves the assembled band system gmat x = grhs in place, the solution overwriting the right-hand
 * side. band_lu_solve hands the column-layout matrix to LAPACK, which pivots, and reports a failed
 * factorisation as a failed solve with a zeroed correction. SOLUT, band_solve_nopiv and
 * band_factor eliminate without pivoting. In SOLUT and band_factor, mode 1 only factorises and
 * mode 2 only solves, so one factorisation can serve several right-hand sides as long as the array
 * and the multipliers stay untouched between the calls.
 */
#include "system/band_solvers.hpp"

#include <algorithm>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/fview.hpp"
#include "base/lapack.hpp"

namespace porvane {

int band_lu_solve(const SystemSizes& s, std::span<double> gmat, std::span<double> grhs,
                  std::span<int> ipiv) {
  const int n = s.numnu, m = s.mbndl;
  int info = lapack::dgbtrf(n, n, m, m, gmat.data(), s.ldgmat, ipiv.data());
  // The solve runs only after a successful factorisation; the leading dimension of grhs is at
  // least 1, as LAPACK requires, even for an empty system.
  if (info == 0) info = lapack::dgbtrs('N', n, m, m, 1, gmat.data(), s.ldgmat, ipiv.data(),
                                       grhs.data(), std::max(n, 1));
  if (info != 0) {
    // A singular band matrix has no correction to offer: none is returned.
    std::fill(grhs.begin(), grhs.end(), 0.0);
    return 1;
  }
  return 0;
}

void SOLUT(std::span<double> a_, int n, int m, int lda, std::span<double> b_, int mode,
           Channels& ch) {
  if (3 * m + 1 >= lda)
    fatal_stop(ch, Channels::console, {"ERROR IN DIMENSIONS OF A, SUBROUT. SOLUT"});
  if (n < m) fatal_stop(ch, Channels::console, {"ERROR IN DIMENSIONS OF B, SUBROUT. SOLUT"});
  FView<double, 2> a(a_.data(), lda, n);
  FView<double, 1> b(b_.data(), n);
  // A(i, j) is a(m+1+j-i, i); the multiplier of row k by pivot i is a(3m+2+i-k, k).
  if (mode != 2) {
    for (int i = 1; i <= n; ++i)
      for (int k = i + 1; k <= std::min(i + m, n); ++k) {
        // With m = 1, i = 1, k = 2, A(2,1) is read from a(1,2) and the pivot A(1,1) from a(2,1);
        // the multiplier goes to a(4,2), the only multiplier row (2m+2 to 3m+1) when m = 1.
        const double mu = a(m + 1 + i - k, k) / a(m + 1, i);
        a(3 * m + 2 + i - k, k) = mu;
        // Updates A(k, i+l) for l = 1..m, so only the upper band of pivot row i enters.
        for (int l = 1; l <= m; ++l) a(m + 1 + i + l - k, k) -= mu * a(m + 1 + l, i);
      }
  }
  if (mode == 1) return;
  // Forward substitution with the stored multipliers as a unit lower triangle, then back
  // substitution over the diagonal and the upper band.
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - m); j <= i - 1; ++j) b(i) -= a(3 * m + 2 + j - i, i) * b(j);
  for (int i = n; i >= 1; --i) {
    double sum = 0.0;
    for (int k = i + 1; k <= std::min(i + m, n); ++k) sum += a(m + 1 + k - i, i) * b(k);
    b(i) = (b(i) - sum) / a(m + 1, i);
  }
}

void band_solve_nopiv(std::span<double> a_, std::span<double> b_, int n, int lda) {
  // With lda = 5, h = 2: two diagonals on each side, and the diagonal in row 3.
  const int h = (lda - 1) / 2;
  FView<double, 2> a(a_.data(), lda, n);
  FView<double, 1> b(b_.data(), n);
  // A(i, j) is a(h+1+j-i, i).
  for (int i = 1; i <= n - 1; ++i) {
    const double piv = a(h + 1, i);
    const int last = std::min(i + h, n);
    // Scaling the pivot row gives a unit diagonal, so back substitution needs no division.
    b(i) /= piv;
    for (int j = i + 1; j <= last; ++j) a(h + 1 + j - i, i) /= piv;
    for (int k = i + 1; k <= last; ++k) {
      const double aki = a(h + 1 + i - k, k);
      for (int j = i + 1; j <= last; ++j) a(h + 1 + j - k, k) -= aki * a(h + 1 + j - i, i);
      b(k) -= aki * b(i);
    }
  }
  // The loop never scales row n, so its pivot is divided out here.
  if (n >= 1) b(n) /= a(h + 1, n);
  for (int i = n - 1; i >= 1; --i)
    for (int k = i + 1; k <= std::min(i + h, n); ++k) b(i) -= a(h + 1 + k - i, i) * b(k);
}

void band_factor(std::span<double> a_, int n, int m, int lda, std::span<double> b_, int mode,
                 std::span<double> l_, int& ierr) {
  if (lda < n) {
    ierr = 129;
    return;
  }
  if (n < m) {
    ierr = 3;
    return;
  }
  FView<double, 2> a(a_.data(), lda, 2 * m + 1);
  FView<double, 2> l(l_.data(), n, m);
  FView<double, 1> b(b_.data(), n);
  // A(i, j) is a(i, m+1+j-i); the multiplier of row k by pivot i is l(k, m+1+i-k).
  if (mode != 2) {
    for (int i = 1; i <= n; ++i)
      for (int k = i + 1; k <= std::min(i + m, n); ++k) {
        const double mu = a(k, m + 1 + i - k) / a(i, m + 1);
        l(k, m + 1 + i - k) = mu;
        for (int c = 1; c <= m; ++c) a(k, m + 1 + i + c - k) -= mu * a(i, m + 1 + c);
      }
  }
  if (mode == 1) return;
  for (int i = 1; i <= n; ++i)
    for (int j = std::max(1, i - m); j <= i - 1; ++j) b(i) -= l(i, m + 1 + j - i) * b(j);
  for (int i = n; i >= 1; --i) {
    double sum = 0.0;
    for (int k = i + 1; k <= std::min(i + m, n); ++k) sum += a(i, m + 1 + k - i) * b(k);
    b(i) = (b(i) - sum) / a(i, m + 1);
  }
}

void print_band_matrix(Channels& ch, int unit, int lda, int nb, int n, std::span<const double> a_,
                       std::span<double> w_) {
  FView<const double, 2> a(a_.data(), lda, n);
  FView<double, 1> w(w_.data(), n);
  // With nb = 5, mid = 3: entry (i, j) is read from row 3+i-j, and a zero is printed outside the
  // band.
  const int mid = (nb + 1) / 2;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const int row = mid + i - j;
      w(j) = row >= 1 && row <= nb ? a(row, j) : 0.0;
    }
    ch.write(unit, "(10(1X,E9.3))", {std::span<const double>(w_.data(), n)});
  }
  std::fill_n(w_.data(), n, 0.0);
}

}  // namespace porvane
