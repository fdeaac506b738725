/*
 * Wraps the LAPACK LU routines so callers pass values and get INFO back, while the wrappers pass
 * addresses to the Fortran entry points. It holds the OpenBLAS thread count to 1 through weak
 * symbols, and leaves it alone when the linked library does not define them. For matrices of order
 * 8 or less, it forms its own LU factorisation and inverse using only the arguments and stack
 * arrays.
 */
#include "base/lapack.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

// The Fortran entry points of the LAPACK library (every argument by address).
extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work,
             const int* lwork, int* info);
// The trailing unsigned long is the hidden length of the character argument trans, which Fortran
// callers pass by value; it is always 1 here.
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info, unsigned long trans_len);
void dgbtrf_(const int* m, const int* n, const int* kl, const int* ku, double* ab,
             const int* ldab, int* ipiv, int* info);
void dgbtrs_(const char* trans, const int* n, const int* kl, const int* ku, const int* nrhs,
             const double* ab, const int* ldab, const int* ipiv, double* b, const int* ldb,
             int* info, unsigned long trans_len);

// The thread control of OpenBLAS, when the library linked is OpenBLAS (null otherwise).
void openblas_set_num_threads(int num_threads) __attribute__((weak));
int openblas_get_num_threads() __attribute__((weak));
// Ends the threads of OpenBLAS's pool (it starts them again when a call needs them).
int blas_thread_shutdown_() __attribute__((weak));
}

namespace porvane::lapack {

int dgetrf(int m, int n, double* a, int lda, int* ipiv) {
  int info = 0;
  dgetrf_(&m, &n, a, &lda, ipiv, &info);
  return info;
}

int dgetri(int n, double* a, int lda, const int* ipiv, double* work, int lwork) {
  int info = 0;
  dgetri_(&n, a, &lda, ipiv, work, &lwork, &info);
  return info;
}

int dgetrs(char trans, int n, int nrhs, const double* a, int lda, const int* ipiv, double* b,
           int ldb) {
  int info = 0;
  dgetrs_(&trans, &n, &nrhs, a, &lda, ipiv, b, &ldb, &info, 1);
  return info;
}

int dgbtrf(int m, int n, int kl, int ku, double* ab, int ldab, int* ipiv) {
  int info = 0;
  dgbtrf_(&m, &n, &kl, &ku, ab, &ldab, ipiv, &info);
  return info;
}

int dgbtrs(char trans, int n, int kl, int ku, int nrhs, const double* ab, int ldab,
           const int* ipiv, double* b, int ldb) {
  int info = 0;
  dgbtrs_(&trans, &n, &kl, &ku, &nrhs, ab, &ldab, ipiv, b, &ldb, &info, 1);
  return info;
}

SerialCalls::SerialCalls() {
  // saved_ is set only when the count was above 1, so the destructor restores nothing when the
  // library was already serial.
  if (openblas_get_num_threads == nullptr || openblas_set_num_threads == nullptr) return;
  const int n = openblas_get_num_threads();
  if (n > 1) {
    saved_ = n;
    openblas_set_num_threads(1);
  }
}

SerialCalls::~SerialCalls() {
  if (saved_ > 1) openblas_set_num_threads(saved_);
}

void serial_library() {
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
  if (blas_thread_shutdown_ != nullptr) blas_thread_shutdown_();
}

int library_threads() {
  return openblas_get_num_threads != nullptr ? openblas_get_num_threads() : 1;
}

namespace {
constexpr int small_limit = 8;
}

int small_dgetrf(int n, double* a, int lda, int* ipiv) {
  // Like LAPACK, a negative result names the bad argument: -1 for n, -3 for lda below max(1, n).
  if (n < 0 || lda < std::max(1, n)) return n < 0 ? -1 : -3;
  auto at = [a, lda](int i, int j) -> double& { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  int info = 0;
  for (int j = 1; j <= n; ++j) {
    // Pivot: the first entry of largest magnitude in column j, from the diagonal down.
    int p = j;
    double big = std::fabs(at(j, j));
    for (int i = j + 1; i <= n; ++i)
      if (std::fabs(at(i, j)) > big) {
        big = std::fabs(at(i, j));
        p = i;
      }
    ipiv[j - 1] = p;
    // On an exactly zero pivot, ipiv is still set, info keeps the first such column, and
    // elimination is skipped; the later columns are still factored.
    if (at(p, j) == 0.0) {
      if (info == 0) info = j;
      continue;
    }
    if (p != j)
      for (int k = 1; k <= n; ++k) std::swap(at(j, k), at(p, k));
    const double r = 1.0 / at(j, j);
    for (int i = j + 1; i <= n; ++i) at(i, j) *= r;
    for (int k = j + 1; k <= n; ++k) {
      const double u = at(j, k);
      // A zero entry in row j leaves column k unchanged, so its update is skipped.
      if (u == 0.0) continue;
      for (int i = j + 1; i <= n; ++i) at(i, k) -= at(i, j) * u;
    }
  }
  return info;
}

namespace {

// The inverse from the factors, for a size known when compiled (N > 0) or given (N = 0).
template <int N>
int inverse_from_factors(int n_given, double* a, int lda, const int* ipiv) {
  const int n = N > 0 ? N : n_given;
  auto at = [a, lda](int i, int j) -> double& { return a[(i - 1) + static_cast<long>(j - 1) * lda]; };
  // A zero diagonal of U returns its index before anything is written, so a is left as the
  // factors.
  for (int i = 1; i <= n; ++i)
    if (at(i, i) == 0.0) return i;
  // The factors are copied out first, because a is overwritten with the inverse only after every
  // column has been solved from them.
  double lu[small_limit][small_limit];  // lu[j][i] = A(i+1, j+1)
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) lu[j][i] = at(i + 1, j + 1);
  double rdiag[small_limit];
  for (int k = 0; k < n; ++k) rdiag[k] = 1.0 / lu[k][k];
  double x[small_limit][small_limit];
  for (int c = 0; c < n; ++c) {
    double* b = x[c];
    for (int i = 0; i < n; ++i) b[i] = i == c ? 1.0 : 0.0;
    // The row interchanges of the factorisation, in their order.
    for (int i = 0; i < n; ++i)
      if (ipiv[i] != i + 1) std::swap(b[i], b[ipiv[i] - 1]);
    // L y = b (unit diagonal), then U x = y.
    for (int k = 0; k < n; ++k)
      for (int i = k + 1; i < n; ++i) b[i] -= lu[k][i] * b[k];
    for (int k = n - 1; k >= 0; --k) {
      b[k] *= rdiag[k];
      for (int i = 0; i < k; ++i) b[i] -= lu[k][i] * b[k];
    }
  }
  for (int c = 0; c < n; ++c)
    for (int i = 0; i < n; ++i) at(i + 1, c + 1) = x[c][i];
  return 0;
}

}  // namespace

int small_dgetri(int n, double* a, int lda, const int* ipiv) {
  // Above the limit, a is left untouched; n = 6 takes the size fixed when compiled, and n = 0
  // returns 0 with nothing done.
  if (n > small_limit) return n + 1;
  return n == 6 ? inverse_from_factors<6>(n, a, lda, ipiv) : inverse_from_factors<0>(n, a, lda, ipiv);
}

}  // namespace porvane::lapack
