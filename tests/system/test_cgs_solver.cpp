// The preconditioned CGS solver of the block-sparse system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "base/lapack.hpp"
#include "system/band_solvers.hpp"
#include "system/cgs_solver.hpp"
#include "system_fixtures.hpp"

namespace porvane {
namespace {

using testing::Mesh;
using testing::ScratchDir;
using testing::TwoStorages;

class Cgs : public ScratchDir {};

// The solver's work array and its result.
struct Solve {
  std::vector<double> work;
  CgsVectors w;
  CgsReport rep;
  int status = -1;
  Solve(const SystemSizes& s, FView<const double, 2> gmat, const std::vector<double>& b,
        const std::vector<int>& iasp, const std::vector<int>& jasp, const CgsSettings& set,
        Channels& ch)
      : work(static_cast<size_t>(s.ncgsvec) * s.numnu, 0.0), w(CgsVectors::slices(work, s)) {
    rep = CGS_SPARSE(s, set, gmat, b, w, iasp, jasp, status, ch);
  }
  std::vector<double> x() const { return {w.x.begin(), w.x.end()}; }
};

// The dense matrix of the block-sparse storage, solved by LU for reference.
std::vector<double> dense_solve(const TwoStorages& sys, std::vector<double> b) {
  const int nu = sys.sparse.numnu, ndf = sys.sparse.ndf;
  std::vector<double> a(static_cast<size_t>(nu) * nu, 0.0);
  auto g = sys.sparse_view();
  for (int n = 1; n <= sys.sparse.numnp; ++n)
    for (int k = sys.pat.iasp[n - 1]; k < sys.pat.iasp[n]; ++k)
      for (int j = 1; j <= ndf; ++j)
        for (int i = 1; i <= ndf; ++i)
          a[((n - 1) * ndf + i - 1) + static_cast<size_t>((sys.pat.jasp[k - 1] - 1) * ndf + j - 1) * nu] =
              g(i, (k - 1) * ndf + j);
  std::vector<int> ipiv(nu);
  EXPECT_EQ(lapack::dgetrf(nu, nu, a.data(), nu, ipiv.data()), 0);
  EXPECT_EQ(lapack::dgetrs('N', nu, 1, a.data(), nu, ipiv.data(), b.data(), nu), 0);
  return b;
}

std::vector<double> cgs_rhs(int nu) {
  std::vector<double> b(nu);
  for (int k = 0; k < nu; ++k) b[k] = std::sin(0.37 * (k + 1)) + 0.1;
  return b;
}

CgsSettings tight(int nthreads = 1) {
  CgsSettings set;
  set.tolcorr = 0.0;
  set.tolres = 1e-13;
  set.tolrres = 0.0;
  set.itersol = 2000;
  set.nthreads = nthreads;
  set.listing_unit = 7;
  return set;
}

TEST_F(Cgs, AgreesWithDirectSolutionOnSymmetricAndAdvectiveSystems) {
  Channels ch(dir.string());
  struct Case {
    const char* name;
    int ndf;
    double advect, storage;
  } cases[] = {{"symmetric positive definite", 1, 0.0, 0.01},
               {"symmetric, two coupled unknowns", 2, 0.0, 0.01},
               {"advective", 1, 0.8, 0.05},
               {"advective, two coupled unknowns", 2, 0.8, 0.05}};
  const Mesh mesh = testing::quad_mesh(12, 9);
  for (const auto& c : cases) {
    TwoStorages sys(mesh, c.ndf, c.advect, c.storage, ch);
    const auto b = cgs_rhs(sys.sparse.numnu);
    const auto ref = dense_solve(sys, b);
    Solve s(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, tight(), ch);
    EXPECT_EQ(s.status, cgs_converged) << c.name;
    double scale = 0;
    for (double v : ref) scale = std::max(scale, std::fabs(v));
    for (int k = 0; k < sys.sparse.numnu; ++k)
      ASSERT_NEAR(s.w.x[k], ref[k], 1e-9 * scale) << c.name << " unknown " << k + 1;
  }
}

TEST_F(Cgs, BlockDiagonalMatrixConvergesInOneIteration) {
  // Every row holds its diagonal block only: x = P b after the first iteration.
  Channels ch(dir.string());
  const int numnp = 5, ndf = 2;
  const auto s = SystemSizes::block_sparse_storage(numnp, ndf, 2, 1, numnp);
  std::vector<int> iasp = {1, 2, 3, 4, 5, 6}, jasp = {1, 2, 3, 4, 5};
  std::vector<double> g(s.gmat_size());
  FView<double, 2> gv(g.data(), ndf, ndf * numnp);
  for (int n = 1; n <= numnp; ++n) {
    gv(1, 2 * n - 1) = 3.0 + n;
    gv(2, 2 * n - 1) = 1.0;
    gv(1, 2 * n) = -0.5 * n;
    gv(2, 2 * n) = 2.0;
  }
  const auto b = cgs_rhs(s.numnu);
  Solve sol(s, FView<const double, 2>(g.data(), ndf, ndf * numnp), b, iasp, jasp, tight(), ch);
  EXPECT_EQ(sol.status, cgs_converged);
  EXPECT_EQ(sol.rep.iterations, 1);
  for (int n = 1; n <= numnp; ++n) {
    // Cramer's rule on the 2 x 2 block.
    const double a11 = gv(1, 2 * n - 1), a21 = gv(2, 2 * n - 1), a12 = gv(1, 2 * n),
                 a22 = gv(2, 2 * n);
    const double det = a11 * a22 - a12 * a21, b1 = b[2 * n - 2], b2 = b[2 * n - 1];
    EXPECT_NEAR(sol.w.x[2 * n - 2], (b1 * a22 - a12 * b2) / det, 1e-14);
    EXPECT_NEAR(sol.w.x[2 * n - 1], (a11 * b2 - a21 * b1) / det, 1e-14);
  }
}

TEST_F(Cgs, ResultsAreBitwiseEqualWithOneAndEightThreads) {
  Channels ch(dir.string());
  // 65 x 65 nodes, two unknowns: 8450 unknowns, enough for several threads and several
  // chunks of the dot products.
  const Mesh mesh = testing::quad_mesh(65, 65);
  TwoStorages sys(mesh, 2, 0.3, 0.05, ch);
  const auto b = cgs_rhs(sys.sparse.numnu);
  CgsSettings set = tight();
  set.tolres = 0;
  set.tolcorr = 1e-12;
  std::vector<std::vector<double>> x;
  std::vector<int> iterations;
  for (int nt : {1, 3, 8}) {
    set.nthreads = nt;
    Solve s(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, set, ch);
    EXPECT_EQ(s.status, cgs_converged);
    x.push_back(s.x());
    iterations.push_back(s.rep.iterations);
  }
  EXPECT_GT(iterations[0], 10);
  for (size_t k = 1; k < x.size(); ++k) {
    EXPECT_EQ(iterations[k], iterations[0]);
    EXPECT_EQ(x[k], x[0]) << "threads differ";
  }
}

// Every path of the solve with several threads: the result, the report, the status, the
// listing and the trace are the same, bit for bit, for 1, 2, 4 and 8 threads.  The systems are
// large enough for the threads to share them, and their chunks of 2048 unknowns end within a
// node where ndf is 3 or 5.
TEST_F(Cgs, EveryPathIsBitwiseEqualForAnyThreadCount) {
  struct Row {
    const char* name;
    int nx, ndf;
    bool skew;  // skew-symmetric integer matrix with zero diagonal blocks
    CgsSettings set;
    int status;
  };
  auto settings = [](double tolcorr, double tolres, double tolrres, int itersol) {
    CgsSettings set = tight();
    set.tolcorr = tolcorr;
    set.tolres = tolres;
    set.tolrres = tolrres;
    set.itersol = itersol;
    set.iowit = 2;
    set.iflag3 = 57;
    return set;
  };
  const std::vector<Row> rows = {
      // At the limit with the correction measure on: x is the best iterate, copied while
      // the residual is formed.
      {"three unknowns per node, best iterate at the limit", 55, 3, false,
       settings(1e-300, 0, 0, 30), cgs_failed},
      // Restarts near the tolerance; the block size known only at run time.
      {"five unknowns per node, converged after restarts", 41, 5, false, settings(0, 1e-6, 0, 400),
       cgs_converged},
      // Zero right-hand side rows: the relative measure never passes, the correction does.
      {"one unknown per node, all measures", 100, 1, false, settings(1e-7, 0, 1e-8, 400),
       cgs_converged},
      // Singular diagonal blocks everywhere (point-Jacobi) and sigma exactly zero: a warning,
      // a restart, a second breakdown and a failure with x = 0.
      {"breakdowns with singular blocks", 65, 2, true, settings(0, 1e-12, 0, 50), cgs_failed},
  };
  for (const auto& row : rows) {
    Channels setup(dir.string());
    TwoStorages sys(testing::quad_mesh(row.nx, row.nx), row.ndf, 0.3, 0.05, setup);
    setup.close(7);
    const int nu = sys.sparse.numnu;
    std::vector<double> b = cgs_rhs(nu);
    if (row.skew) {
      // Block (n, m) = sign(m - n) W with W symmetric: A^T = -A, and with integer entries
      // and right-hand side every sum is exact, so r.Ar is exactly zero.
      FView<double, 2> g(sys.gsparse.data(), row.ndf, sys.sparse.ncgmat);
      for (int n = 1; n <= sys.sparse.numnp; ++n)
        for (int k = sys.pat.iasp[n - 1]; k < sys.pat.iasp[n]; ++k) {
          const int m = sys.pat.jasp[k - 1], sign = (m > n) - (m < n);
          for (int j = 1; j <= row.ndf; ++j)
            for (int i = 1; i <= row.ndf; ++i) g(i, (k - 1) * row.ndf + j) = sign * (i + j);
        }
      for (int k = 0; k < nu; ++k) b[k] = 1 + k % 3;
    } else {
      for (int k = 0; k < nu; k += 37) b[k] = 0.0;
    }
    ASSERT_GT(nu, 8192) << row.name;
    std::vector<double> x1;
    CgsReport rep1;
    std::string listing1, trace1;
    for (int nt : {1, 2, 4, 8}) {
      CgsSettings set = row.set;
      set.nthreads = nt;
      std::vector<double> x;
      CgsReport rep;
      {
        Channels ch(dir.string());
        Solve s(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, set, ch);
        EXPECT_EQ(s.status, row.status) << row.name << ", " << nt << " threads";
        x = s.x();
        rep = s.rep;
      }
      const std::string listing = file(7), trace = file(19);
      if (nt == 1) {
        x1 = x;
        rep1 = rep;
        listing1 = listing;
        trace1 = trace;
        EXPECT_GT(rep.iterations, 1) << row.name;
        if (row.set.tolres > 0 && row.status == cgs_converged) {
          // The residual measured apart from the solver, by node rows.
          std::vector<double> ax(nu);
          MATRIX_TIMES_VECTOR(sys.sparse, sys.sparse_view(), x, ax, sys.pat.iasp, sys.pat.jasp, 1);
          for (int k = 0; k < nu; ++k)
            ASSERT_LT(std::fabs(b[k] - ax[k]), row.set.tolres) << row.name << " unknown " << k + 1;
        }
        if (row.skew) {
          EXPECT_GT(rep.singular_blocks, 0) << row.name;
          EXPECT_EQ(rep.breakdowns, 2) << row.name;
          EXPECT_NE(listing.find("breakdown"), std::string::npos) << row.name;
          EXPECT_EQ(x, std::vector<double>(nu, 0.0)) << row.name;
        }
        continue;
      }
      const std::string at = std::string(row.name) + ", " + std::to_string(nt) + " threads";
      EXPECT_EQ(std::memcmp(x.data(), x1.data(), x.size() * sizeof(double)), 0) << at;
      EXPECT_EQ(rep.iterations, rep1.iterations) << at;
      EXPECT_EQ(rep.singular_blocks, rep1.singular_blocks) << at;
      EXPECT_EQ(rep.breakdowns, rep1.breakdowns) << at;
      for (auto field : {&CgsReport::correction, &CgsReport::abs_residual, &CgsReport::rel_residual})
        EXPECT_EQ(std::memcmp(&(rep.*field), &(rep1.*field), sizeof(double)), 0) << at;
      EXPECT_EQ(listing, listing1) << at;
      EXPECT_EQ(trace, trace1) << at;
    }
  }
}

// A 1 x 1 block system of the given matrix (dense, every pair in the pattern).
struct Small {
  SystemSizes s;
  std::vector<int> iasp, jasp;
  std::vector<double> g;
  Small(int n, const std::vector<double>& dense) {  // dense by rows
    s = SystemSizes::block_sparse_storage(n, 1, 1, n, n * n);
    for (int r = 0; r <= n; ++r) iasp.push_back(1 + r * n);
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= n; ++c) {
        jasp.push_back(c);
        g.push_back(dense[(r - 1) * n + (c - 1)]);
      }
  }
  FView<const double, 2> view() const { return {g.data(), 1, s.nz}; }
};

// The failures of both solvers: what each returns instead of a wrong or non-finite correction.
TEST_F(Cgs, FailureMends) {
  enum class Solver { cgs, band_lu };
  struct Row {
    const char* name;
    Solver solver;
    std::vector<double> a;  // dense rows
    std::vector<double> b;
    CgsSettings set;
    int status;
    int iterations;                 // -1: not checked
    std::vector<double> x;          // empty: not checked
    const char* listing_fragment;   // nullptr: not checked
  };
  CgsSettings limit2 = tight();
  limit2.itersol = 2;
  CgsSettings limit1 = tight();
  limit1.itersol = 1;
  CgsSettings off = tight();
  off.tolres = 0;
  off.itersol = 3;
  off.iowit = 1;
  const std::vector<double> laplace3 = {2, -1, 0, -1, 2, -1, 0, -1, 2};
  const std::vector<Row> rows = {
      // The iteration limit without convergence is a failure, reported with "(max)".
      {"limit reached", Solver::cgs, laplace3, {1, 0, 0}, limit1, cgs_failed, 1, {}, nullptr},
      // A last iterate that converged at the limit is a success: a 3 x 3 system converges
      // in at most three steps; with the limit at the converging step it is reported converged.
      {"converged at the limit", Solver::cgs, {4, 1, 0, 1, 4, 1, 0, 1, 4}, {1, 1, 1}, limit2, cgs_converged,
       -1, {}, nullptr},
      // All tolerances off: runs to the limit and fails.
      {"measures off", Solver::cgs, laplace3, {1, 2, 3}, off, cgs_failed, 3, {}, "(max)"},
      // A singular diagonal block (zero pivot): point-Jacobi for it, one warning, converges.
      {"singular diagonal block", Solver::cgs, {0, 1, 0, 1, 2, 1, 0, 1, 3}, {1, 2, 3}, tight(),
       cgs_converged, -1, {-2.0 / 3.0, 1.0, 2.0 / 3.0}, "point-Jacobi"},
      // A zero right-hand side returns x = 0 at once.
      {"zero right-hand side", Solver::cgs, laplace3, {0, 0, 0}, tight(), cgs_converged, 0, {0, 0, 0},
       nullptr},
      // Skew-symmetric matrix: sigma = r~ . A r = 0 at every start; one restart, then failure
      // with a finite x.
      {"breakdown", Solver::cgs, {0, 1, -1, 0}, {1, 1}, tight(), cgs_failed, 2, {0, 0},
       "breakdown"},
      // A matrix entry that is not a number: failure, and x stays finite (here 0).
      {"not-a-number entry", Solver::cgs, {2, std::nan(""), 0, 2}, {1, 1}, tight(), cgs_failed,
       -1, {0, 0}, nullptr},
      // Band LU of a matrix with an empty middle row and column: an exactly singular pivot is
      // a failure, and no correction is returned.
      {"singular band matrix", Solver::band_lu, {2, 0, 0, 0, 0, 0, 0, 0, 2}, {1, 1, 1}, {}, 1,
       -1, {0, 0, 0}, nullptr},
  };
  for (const auto& row : rows) {
    const int n = static_cast<int>(row.b.size());
    if (row.solver == Solver::band_lu) {
      const auto bs = SystemSizes::band_storage(n, 1, 1, n, n - 1);
      std::vector<double> g(bs.gmat_size(), 0.0), x = row.b;
      GlobalMatrix m(bs, g, {});
      std::vector<int> nodes(n), ipiv(n);
      for (int k = 0; k < n; ++k) nodes[k] = k + 1;
      for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m.assemble_entry(i, j, nodes, row.a[(i - 1) * n + j - 1], 1, 1);
      EXPECT_EQ(band_lu_solve(bs, g, x, ipiv), row.status) << row.name;
      EXPECT_EQ(x, row.x) << row.name;
      continue;
    }
    Small sys(n, row.a);
    {
      Channels ch(dir.string());
      Solve s(sys.s, sys.view(), row.b, sys.iasp, sys.jasp, row.set, ch);
      EXPECT_EQ(s.status, row.status) << row.name;
      if (row.iterations >= 0) {
        EXPECT_EQ(s.rep.iterations, row.iterations) << row.name;
      }
      for (size_t k = 0; k < row.x.size(); ++k)
        EXPECT_NEAR(s.w.x[k], row.x[k], 1e-12) << row.name << " x" << k + 1;
      for (double v : s.x()) EXPECT_TRUE(std::isfinite(v)) << row.name;
    }
    if (row.listing_fragment) {
      EXPECT_NE(file(7).find(row.listing_fragment), std::string::npos) << row.name << "\n"
                                                                       << file(7);
    }
  }
}

TEST_F(Cgs, AtTheLimitTheBestIterateIsReturned) {
  // An advective system whose correction measure does not fall monotonically.  The trace of
  // a long run gives the measure of every iteration; at a limit L where the measure of
  // iteration L is above the best one before it (iteration m), the call returns the iterate of
  // iteration m and reports its measure.
  Channels ch(dir.string());
  const Mesh mesh = testing::quad_mesh(6, 5);
  TwoStorages sys(mesh, 1, 3.0, 0.01, ch);
  const auto b = cgs_rhs(sys.sparse.numnu);
  CgsSettings set = tight();
  set.tolres = 0;
  set.tolcorr = 1e-300;  // on, never reached
  set.itersol = 25;
  set.iflag3 = 57;
  { Solve s(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, set, ch); }
  ch.close(19);
  std::vector<double> ac;
  std::istringstream trace(file(19));
  for (std::string line; std::getline(trace, line);) ac.push_back(std::stod(line.substr(5, 10)));
  ASSERT_EQ(ac.size(), 25u);
  int L = 0, m = 0;
  for (int i = 2; i <= 25 && L == 0; ++i) {
    int best = 1;
    for (int k = 2; k < i; ++k)
      if (ac[k - 1] < ac[best - 1]) best = k;
    if (ac[i - 1] > 1.01 * ac[best - 1]) {
      L = i;
      m = best;
    }
  }
  ASSERT_GT(L, 0) << "no rise of the correction measure in 25 iterations";
  set.iflag3 = 0;
  set.itersol = L;
  Solve at_limit(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, set, ch);
  set.itersol = m;
  Solve at_best(sys.sparse, sys.sparse_view(), b, sys.pat.iasp, sys.pat.jasp, set, ch);
  EXPECT_EQ(at_limit.status, cgs_failed);
  EXPECT_EQ(at_limit.x(), at_best.x());
  EXPECT_EQ(at_limit.rep.correction, at_best.rep.correction);
}

TEST_F(Cgs, PreconditionerHoldsTheInverseOfEveryDiagonalBlock) {
  // One node per block size 1..10, blocks that need pivoting (small leading entries), and an
  // off-diagonal block that must not enter the preconditioner.
  Channels ch(dir.string());
  for (int ndf = 1; ndf <= 10; ++ndf) {
    const int numnp = 3;
    const auto s = SystemSizes::block_sparse_storage(numnp, ndf, 2, 1, 4);
    std::vector<int> iasp = {1, 3, 4, 5}, jasp = {1, 2, 2, 3};
    std::vector<double> g(s.gmat_size());
    FView<double, 2> gv(g.data(), ndf, ndf * 4);
    for (int k = 1; k <= 4; ++k)
      for (int j = 1; j <= ndf; ++j)
        for (int i = 1; i <= ndf; ++i)
          gv(i, (k - 1) * ndf + j) = std::sin(1.3 * i + 0.7 * j + k) + (i == j ? 0.01 : 0.0);
    std::vector<double> P(static_cast<size_t>(ndf) * s.numnu);
    FView<double, 2> Pv(P.data(), ndf, s.numnu);
    for (int nt : {1, 4}) {
      EXPECT_EQ(invert_block_preconditioner(s, FView<const double, 2>(g.data(), ndf, ndf * 4),
                                            iasp, jasp, Pv, ch, 7, nt),
                0);
      const int block_of_node[] = {1, 3, 4};  // the diagonal block of nodes 1, 2, 3
      for (int n = 1; n <= numnp; ++n)
        for (int j = 1; j <= ndf; ++j)
          for (int i = 1; i <= ndf; ++i) {
            double pa = 0;  // (P A)(i, j)
            for (int m = 1; m <= ndf; ++m)
              pa += Pv(i, (n - 1) * ndf + m) * gv(m, (block_of_node[n - 1] - 1) * ndf + j);
            EXPECT_NEAR(pa, i == j ? 1.0 : 0.0, 1e-9) << "ndf " << ndf << " node " << n;
          }
    }
  }
  // A singular 2 x 2 block without a zero entry: its point-Jacobi form diag(1/1, 1/4).
  const auto s = SystemSizes::block_sparse_storage(1, 2, 2, 1, 1);
  std::vector<int> iasp = {1, 2}, jasp = {1};
  const std::vector<double> g = {1, 2, 2, 4};
  std::vector<double> P(4);
  EXPECT_EQ(invert_block_preconditioner(s, FView<const double, 2>(g.data(), 2, 2), iasp, jasp,
                                        FView<double, 2>(P.data(), 2, 2), ch, 7),
            1);
  EXPECT_EQ(P, (std::vector<double>{1.0, 0.0, 0.0, 0.25}));
}

TEST_F(Cgs, BlocksOfMoreThanTenUnknownsStopTheRun) {
  for (int ndf : {10, 11}) {
    Channels ch(dir.string());
    const auto s = SystemSizes::block_sparse_storage(1, ndf, 2, 1, 1);
    std::vector<int> iasp = {1, 2}, jasp = {1};
    std::vector<double> g(ndf * ndf, 0.0), b(ndf, 1.0);
    for (int i = 0; i < ndf; ++i) g[i + i * ndf] = 2.0;
    if (ndf == 10) {
      Solve sol(s, FView<const double, 2>(g.data(), ndf, ndf), b, iasp, jasp, tight(), ch);
      EXPECT_EQ(sol.status, cgs_converged);
      EXPECT_DOUBLE_EQ(sol.w.x[9], 0.5);
    } else {
      EXPECT_THROW(Solve(s, FView<const double, 2>(g.data(), ndf, ndf), b, iasp, jasp, tight(),
                         ch),
                   RunStop);
    }
  }
  {
    EXPECT_EQ(file(7), " Stop because ndf is > 10\n See subr. invert_block_preconditioner\n");
  }
}

TEST_F(Cgs, SummaryAndTraceLines) {
  // diag(2) with b = 1: one iteration gives x = 0.5 exactly, correction 0.5, residuals 0.
  Small diag(2, {2, 0, 0, 2});
  CgsSettings set = tight();
  set.tolcorr = 1e-8;
  set.tolrres = 1e-8;
  set.iowit = 2;
  set.iter = 3;
  set.iflag3 = 57;
  {
    Channels ch(dir.string());
    Solve s(diag.s, diag.view(), {1, 1}, diag.iasp, diag.jasp, set, ch);
  }
  EXPECT_EQ(file(7),
            "       Solver iterations(iter= 3):         1\n"
            "                  Last max. correction  :   0.500000E+00\n"
            "                  Last max. abs. resid. :   0.000000E+00\n"
            "                  Last max. rel. resid. :   0.000000E+00\n");
  EXPECT_EQ(file(19), "    1 0.500E+00 0.000E+00 0.000E+00\n");
  // All measures off: the limit line with "(max)" and no measure lines.
  // (A system that one iteration does not solve exactly.)
  Small coupled(2, {2, 1, 1, 3});
  set.tolcorr = set.tolres = set.tolrres = 0;
  set.itersol = 1;
  set.iter = 12;
  set.iflag3 = 0;
  {
    Channels ch(dir.string());
    Solve s(coupled.s, coupled.view(), {1, 1}, coupled.iasp, coupled.jasp, set, ch);
    EXPECT_EQ(s.status, cgs_failed);
  }
  EXPECT_EQ(file(7), "       Solver iterations(iter=12):         1(max)\n");
}

}  // namespace
}  // namespace porvane
