// Direct band solvers: the LAPACK band LU of the assembled matrix and the band eliminations
// without pivoting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/fatal.hpp"
#include "base/lapack.hpp"
#include "system/band_solvers.hpp"
#include "system/cgs_solver.hpp"
#include "system_fixtures.hpp"

namespace porvane {
namespace {

using testing::ScratchDir;
using testing::TwoStorages;

class BandSolvers : public ScratchDir {};

std::vector<double> band_rhs(int nu) {
  std::vector<double> b(nu);
  for (int k = 0; k < nu; ++k) b[k] = std::cos(0.21 * (k + 1)) - 0.3;
  return b;
}

TEST_F(BandSolvers, BandLuAndCgsAgreeOnSymmetricAndAdvectiveSystems) {
  Channels ch(dir.string());
  const auto mesh = testing::quad_mesh(9, 7);
  for (int ndf : {1, 3})
    for (double advect : {0.0, 1.5}) {
      TwoStorages sys(mesh, ndf, advect, 0.02, ch);
      const auto b = band_rhs(sys.band.numnu);
      std::vector<double> x = b;
      std::vector<int> ipiv(sys.band.numnu);
      EXPECT_EQ(band_lu_solve(sys.band, sys.gband, x, ipiv), 0);

      std::vector<double> work(static_cast<size_t>(sys.sparse.ncgsvec) * sys.sparse.numnu);
      auto w = CgsVectors::slices(work, sys.sparse);
      CgsSettings set;
      // The residual reaches about 1e-14 only where rounding leaves it: 1e-12 is clear of that.
      set.tolres = 1e-12;
      set.itersol = 1000;
      set.listing_unit = 7;
      int status = -1;
      CGS_SPARSE(sys.sparse, set, sys.sparse_view(), b, w, sys.pat.iasp, sys.pat.jasp, status, ch);
      EXPECT_EQ(status, cgs_converged);
      double scale = 0;
      for (double v : x) scale = std::max(scale, std::fabs(v));
      for (int k = 0; k < sys.band.numnu; ++k)
        ASSERT_NEAR(w.x[k], x[k], 1e-10 * scale) << "ndf " << ndf << " advect " << advect;
    }
}

// A non-symmetric tridiagonal matrix A(i,i) = 4, A(i,i+1) = 1, A(i+1,i) = -2 + 0.1 i in row
// layout with lda rows (diagonal in row m+1 = 2).
struct Tridiagonal {
  int n, lda;
  std::vector<double> a;
  double A(int i, int j) const {
    if (i == j) return 4.0;
    if (j == i + 1) return 1.0;
    if (i == j + 1) return -2.0 + 0.1 * j;
    return 0.0;
  }
  Tridiagonal(int n_, int lda_) : n(n_), lda(lda_), a(static_cast<size_t>(lda_) * n_, 0.0) {
    FView<double, 2> av(a.data(), lda, n);
    for (int i = 1; i <= n; ++i)
      for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) av(2 + j - i, i) = A(i, j);
  }
  // Dense solution of A x = b (or of the transpose).
  std::vector<double> solve(std::vector<double> b, bool transposed = false) const {
    std::vector<double> d(static_cast<size_t>(n) * n);
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) d[(i - 1) + (j - 1) * n] = transposed ? A(j, i) : A(i, j);
    std::vector<int> ipiv(n);
    lapack::dgetrf(n, n, d.data(), n, ipiv.data());
    lapack::dgetrs('N', n, 1, d.data(), n, ipiv.data(), b.data(), n);
    return b;
  }
};

void expect_near(const std::vector<double>& x, const std::vector<double>& ref, const char* what) {
  ASSERT_EQ(x.size(), ref.size());
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], ref[k], 1e-13) << what << " x" << k + 1;
}

TEST_F(BandSolvers, EliminationsWithoutPivotingSolveATridiagonalSystem) {
  Channels ch(dir.string());
  const int n = 7, m = 1;
  const auto b = band_rhs(n);
  const Tridiagonal base(n, 3 * m + 2);
  const auto ref = base.solve(b);

  // SOLUT, in one call and in two (factorise, then solve).
  {
    Tridiagonal t = base;
    auto x = b;
    SOLUT(t.a, n, m, t.lda, x, 0, ch);
    expect_near(x, ref, "SOLUT mode 0");
    Tridiagonal t2 = base;
    auto x2 = b;
    SOLUT(t2.a, n, m, t2.lda, x2, 1, ch);
    EXPECT_EQ(x2, b);  // factorisation only
    SOLUT(t2.a, n, m, t2.lda, x2, 2, ch);
    EXPECT_EQ(x2, x);
  }
  // band_solve_nopiv on the 2m+1 band rows.
  {
    Tridiagonal t(n, 2 * m + 1);
    auto x = b;
    band_solve_nopiv(t.a, x, n, t.lda);
    expect_near(x, ref, "band_solve_nopiv");
  }
  // band_factor in its own layout a(lda, 2m+1): row i holds row i, entry (i,j) in column
  // m+1+j-i.
  {
    std::vector<double> a(static_cast<size_t>(n) * (2 * m + 1), 0.0), l(n * m, 0.0);
    FView<double, 2> av(a.data(), n, 2 * m + 1);
    for (int i = 1; i <= n; ++i)
      for (int j = std::max(1, i - 1); j <= std::min(n, i + 1); ++j) av(i, m + 1 + j - i) = base.A(i, j);
    auto x = b;
    int ierr = -7;
    band_factor(a, n, m, n, x, 0, l, ierr);
    EXPECT_EQ(ierr, -7);
    expect_near(x, ref, "band_factor");
  }
  // The row-layout array read in column layout (LAPACK, fill row in front) is the transpose.
  {
    std::vector<double> ab(static_cast<size_t>(4) * n, 0.0);
    FView<double, 2> abv(ab.data(), 4, n);
    FView<const double, 2> av(base.a.data(), base.lda, n);
    for (int j = 1; j <= n; ++j)
      for (int r = 1; r <= 3; ++r) abv(1 + r, j) = av(r, j);
    std::vector<int> ipiv(n);
    auto x = b;
    ASSERT_EQ(lapack::dgbtrf(n, n, 1, 1, ab.data(), 4, ipiv.data()), 0);
    ASSERT_EQ(lapack::dgbtrs('N', n, 1, 1, 1, ab.data(), 4, ipiv.data(), x.data(), n), 0);
    expect_near(x, base.solve(b, true), "column layout");
  }
}

TEST_F(BandSolvers, DimensionChecks) {
  const int m = 2;
  // SOLUT: lda = 3m+1 stops with the message about A, lda = 3m+2 runs; n < m stops with the
  // message about B.
  struct Row {
    int n, lda;
    bool stops;
    const char* message;
  } rows[] = {{5, 3 * m + 1, true, " ERROR IN DIMENSIONS OF A, SUBROUT. SOLUT\n"},
              {5, 3 * m + 2, false, ""},
              {1, 3 * m + 2, true, " ERROR IN DIMENSIONS OF B, SUBROUT. SOLUT\n"}};
  for (const auto& row : rows) {
    std::vector<double> a(static_cast<size_t>(row.lda) * row.n, 0.0), b(row.n, 1.0);
    FView<double, 2> av(a.data(), row.lda, row.n);
    for (int i = 1; i <= row.n; ++i) av(m + 1, i) = 2.0;
    Channels ch(dir.string());
    ::testing::internal::CaptureStdout();
    bool stopped = false;
    try {
      SOLUT(a, row.n, m, row.lda, b, 0, ch);
    } catch (const RunStop& stop) {
      stopped = true;
      EXPECT_NE(stop.status(), 0);
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(stopped, row.stops) << "lda " << row.lda << " n " << row.n;
    if (!row.stops) {
      EXPECT_EQ(b[0], 0.5);
    }
    EXPECT_EQ(out, row.message);
  }
  // band_factor: 129 when lda < n, 3 when n < m; a and b untouched.
  struct FRow {
    int n, mm, lda, ierr;
  } frows[] = {{6, 2, 5, 129}, {1, 2, 4, 3}};
  for (const auto& r : frows) {
    std::vector<double> a(static_cast<size_t>(r.lda) * (2 * r.mm + 1), 1.5), b(r.n, 2.5),
        l(r.n * r.mm, 0.0);
    const auto a0 = a, b0 = b;
    int ierr = 0;
    band_factor(a, r.n, r.mm, r.lda, b, 0, l, ierr);
    EXPECT_EQ(ierr, r.ierr);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
  }
}

TEST_F(BandSolvers, PrintBandMatrixWritesFullRows) {
  // 11 x 11 tridiagonal in column layout, nb = 3: diagonal 4, neighbours 1.
  const int n = 11, nb = 3;
  std::vector<double> a(static_cast<size_t>(nb) * n, 1.0), w(n, 9.0);
  FView<double, 2> av(a.data(), nb, n);
  for (int j = 1; j <= n; ++j) av(2, j) = 4.0;
  {
    Channels ch(dir.string());
    print_band_matrix(ch, 44, nb, nb, n, a, w);
  }
  const std::string z = " 0.000E+00", one = " 0.100E+01", four = " 0.400E+01";
  std::string expect;
  for (int i = 1; i <= n; ++i) {
    std::string row;
    for (int j = 1; j <= n; ++j) {
      row += i == j ? four : (std::abs(i - j) == 1 ? one : z);
      if (j == 10) row += "\n";
    }
    expect += row + "\n";
  }
  EXPECT_EQ(file(44), expect);
  for (double v : w) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace porvane
