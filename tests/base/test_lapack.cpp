#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <filesystem>
#include <vector>

#include "base/fview.hpp"
#include "base/lapack.hpp"

using namespace porvane;

namespace {
// A = [4 -2 1; 3 6 -4; 2 1 8] and x = (1, 2, 3): b = A x.
const std::vector<double> A = {4, 3, 2, -2, 6, 1, 1, -4, 8};  // column-major
const std::vector<double> x_exact = {1, 2, 3};
std::vector<double> times(const std::vector<double>& a, const std::vector<double>& x) {
  std::vector<double> b(3, 0.0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) b[i] += a[i + 3 * j] * x[j];
  return b;
}

// Two correct factorisations or inverses of one matrix differ entry by entry by rounding times
// the growth of the elimination, which hangs on the library's kernels.  What holds for every
// correct one is a small backward error; LAPACK's own tests measure it by the ratios below and
// accept a factorisation or an inverse while the ratio stays under 30.
constexpr double accepted_ratio = 30.0;
constexpr double eps = std::numeric_limits<double>::epsilon();

// The 1-norm (largest column sum of magnitudes) of an n x n matrix.
double norm1(FView<const double, 2> a, int n) {
  double worst = 0.0;
  for (int j = 1; j <= n; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += std::fabs(a(i, j));
    worst = std::max(worst, sum);
  }
  return worst;
}

// ||P A - L U||_1 / (n ||A||_1 eps) of the factors of dgetrf (L below the diagonal with a unit
// diagonal, U on and above it; row i interchanged with row ipiv(i), in order).
double factor_ratio(const std::vector<double>& a0, const std::vector<double>& lu0, const std::vector<int>& ipiv0,
                    int n) {
  const FView<const double, 2> a(a0.data(), n, n), lu(lu0.data(), n, n);
  const FView<const int, 1> ipiv(ipiv0.data(), n);
  std::vector<double> r0 = a0;
  const FView<double, 2> r(r0.data(), n, n);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) std::swap(r(i, j), r(ipiv(i), j));
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double s = i <= j ? lu(i, j) : 0.0;  // the unit diagonal of L times U(i, j)
      for (int k = 1; k < i && k <= j; ++k) s += lu(i, k) * lu(k, j);
      r(i, j) -= s;
    }
  return norm1(r, n) / (n * norm1(a, n) * eps);
}

// ||I - A X||_1 / (n ||A||_1 ||X||_1 eps) of an inverse X of A.
double inverse_ratio(const std::vector<double>& a0, const std::vector<double>& x0, int n) {
  const FView<const double, 2> a(a0.data(), n, n), x(x0.data(), n, n);
  std::vector<double> r0(static_cast<std::size_t>(n * n));
  const FView<double, 2> r(r0.data(), n, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      double s = i == j ? 1.0 : 0.0;
      for (int k = 1; k <= n; ++k) s -= a(i, k) * x(k, j);
      r(i, j) = s;
    }
  return norm1(r, n) / (n * norm1(a, n) * norm1(x, n) * eps);
}
}  // namespace

TEST(Lapack, DenseFactorSolveAndInverse) {
  std::vector<double> lu = A;
  int ipiv[3];
  ASSERT_EQ(lapack::dgetrf(3, 3, lu.data(), 3, ipiv), 0);

  std::vector<double> b = times(A, x_exact);
  ASSERT_EQ(lapack::dgetrs('N', 3, 1, lu.data(), 3, ipiv, b.data(), 3), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], x_exact[i], 1e-13);

  double work[3];
  ASSERT_EQ(lapack::dgetri(3, lu.data(), 3, ipiv, work, 3), 0);
  EXPECT_LT(inverse_ratio(A, lu, 3), accepted_ratio);
}

TEST(Lapack, SingularMatrixReportsZeroPivot) {
  std::vector<double> s = {1, 2, 2, 4};
  int ipiv[2];
  EXPECT_EQ(lapack::dgetrf(2, 2, s.data(), 2, ipiv), 2);
}

TEST(Lapack, BandFactorSolveMatchesDense) {
  // Tridiagonal 5x5: 4 on the diagonal, -1 below, -2 above; b = A * (1..5).
  const int n = 5, kl = 1, ku = 1, ldab = 2 * kl + ku + 1;
  std::vector<double> ab(ldab * n, 0.0);
  auto band = FView<double, 2>(ab.data(), ldab, n);
  auto set = [&](int i, int j, double v) { band(kl + ku + 1 + i - j, j) = v; };
  std::vector<double> b(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    set(i, i, 4.0);
    b[i - 1] += 4.0 * i;
    if (i > 1) { set(i, i - 1, -1.0); b[i - 1] += -1.0 * (i - 1); }
    if (i < n) { set(i, i + 1, -2.0); b[i - 1] += -2.0 * (i + 1); }
  }
  std::vector<int> ipiv(n);
  ASSERT_EQ(lapack::dgbtrf(n, n, kl, ku, ab.data(), ldab, ipiv.data()), 0);
  ASSERT_EQ(lapack::dgbtrs('N', n, kl, ku, 1, ab.data(), ldab, ipiv.data(), b.data(), n), 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], i + 1.0, 1e-13);
}

TEST(Lapack, SmallFactorsAndInverseMatchTheLibrary) {
  // A 6 x 6 matrix that needs row interchanges (small diagonal), and the 3 x 3 one above.
  std::vector<double> m6(36);
  for (int j = 0; j < 6; ++j)
    for (int i = 0; i < 6; ++i) m6[i + 6 * j] = (i == j ? 1e-3 : 0.0) + std::cos(1.0 + i * 0.7 + j * j * 0.3);
  for (const std::vector<double>& a0 : {A, m6}) {
    const int n = a0.size() == 9 ? 3 : 6;
    std::vector<double> lu = a0, small = a0;
    std::vector<int> ipiv(n), ipiv_small(n);
    ASSERT_EQ(lapack::dgetrf(n, n, lu.data(), n, ipiv.data()), 0);
    ASSERT_EQ(lapack::small_dgetrf(n, small.data(), n, ipiv_small.data()), 0);
    // The same row interchanges: each pivot here leads the rest of its column by 0.3 % or more,
    // far beyond rounding, so every library picks the same rows.
    EXPECT_EQ(ipiv_small, ipiv);
    // Both are LU factors of P A, and the small inverse inverts A, to the library's standard.
    EXPECT_LT(factor_ratio(a0, lu, ipiv, n), accepted_ratio) << n;
    EXPECT_LT(factor_ratio(a0, small, ipiv_small, n), accepted_ratio) << n;
    ASSERT_EQ(lapack::small_dgetri(n, small.data(), n, ipiv_small.data()), 0);
    EXPECT_LT(inverse_ratio(a0, small, n), accepted_ratio) << n;
  }
  // A zero pivot is reported as the library does, and the inverse is refused.
  std::vector<double> s = {1, 2, 2, 4};
  int ipiv[2];
  EXPECT_EQ(lapack::small_dgetrf(2, s.data(), 2, ipiv), 2);
  EXPECT_EQ(lapack::small_dgetri(2, s.data(), 2, ipiv), 2);
}

TEST(Lapack, SerialCallsHoldTheLibraryToOneThreadAndRestoreIt) {
  // The threads of a parallel loop that call the library must not find it starting threads
  // of its own; nested holders leave the count at one until the outermost ends.
  const int before = lapack::library_threads();
  {
    const lapack::SerialCalls outer;
    EXPECT_EQ(lapack::library_threads(), 1);
    {
      const lapack::SerialCalls inner;
      EXPECT_EQ(lapack::library_threads(), 1);
    }
    EXPECT_EQ(lapack::library_threads(), 1);
  }
  EXPECT_EQ(lapack::library_threads(), before);
}

namespace {
// The threads of the process (the entries of /proc/self/task).
int process_thread_count() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}
}  // namespace

TEST(Lapack, SerialLibraryEndsTheLibrarysThreadsAndKeepsItsResults) {
  const int library = lapack::library_threads(), before = process_thread_count();
  lapack::serial_library();
  EXPECT_EQ(lapack::library_threads(), 1);
  // The pool's threads (all but the caller) have ended.
  if (library > 1) { EXPECT_LE(process_thread_count(), before - (library - 1)); }
  // Calls go on, on the calling thread, and a holder of serial calls leaves the count at 1.
  { const lapack::SerialCalls hold; }
  EXPECT_EQ(lapack::library_threads(), 1);
  std::vector<double> a{4, 1, 2, 3};
  int ipiv[2];
  EXPECT_EQ(lapack::dgetrf(2, 2, a.data(), 2, ipiv), 0);
  EXPECT_EQ(a[0], 4.0);
  EXPECT_EQ(a[1], 0.25);
}
