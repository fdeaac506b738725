#include "system/cgs_solver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane {

namespace {

constexpr int max_block = 10;  // largest ndf of the block preconditioner

// ---------------------------------------------------------------------------------------
// Row kernels, one node row at a time.  NDF > 0 fixes the block size at compile time for the
// common cases; NDF = 0 takes it at run time.

constexpr int block_room(int ndf) { return ndf > 0 ? ndf : max_block; }

template <int NDF>
inline void matvec_row(int ndf_rt, int n, FView<const double, 2> gmat, FView<const double, 1> x,
                       FView<double, 1> y, FView<const int, 1> iasp, FView<const int, 1> jasp) {
  const int ndf = NDF > 0 ? NDF : ndf_rt;
  std::array<double, block_room(NDF)> acc{};
  for (int k = iasp(n); k < iasp(n + 1); ++k) {
    const int c = jasp(k);  // column node of block k
    // Block k and the unknowns of its column node, viewed on their own.
    const FView<const double, 2> blk(&gmat(1, (k - 1) * ndf + 1), ndf, ndf);
    const FView<const double, 1> xc(&x((c - 1) * ndf + 1), ndf);
    for (int j = 1; j <= ndf; ++j) {
      const double xj = xc(j);
      for (int i = 1; i <= ndf; ++i) acc[i - 1] += blk(i, j) * xj;
    }
  }
  for (int i = 1; i <= ndf; ++i) y((n - 1) * ndf + i) = acc[i - 1];
}

template <int NDF>
inline void precond_row(int ndf_rt, int n, FView<const double, 2> P, FView<const double, 1> x,
                        FView<double, 1> y) {
  const int ndf = NDF > 0 ? NDF : ndf_rt;
  std::array<double, block_room(NDF)> acc{};
  for (int j = 1; j <= ndf; ++j) {
    const double xj = x((n - 1) * ndf + j);
    for (int i = 1; i <= ndf; ++i) acc[i - 1] += P(i, (n - 1) * ndf + j) * xj;
  }
  for (int i = 1; i <= ndf; ++i) y((n - 1) * ndf + i) = acc[i - 1];
}

// Calls f.template operator()<NDF>() with the compile-time block size when there is one.
template <class F>
void dispatch_ndf(int ndf, F&& f) {
  switch (ndf) {
    case 1: f.template operator()<1>(); break;
    case 2: f.template operator()<2>(); break;
    case 3: f.template operator()<3>(); break;
    case 4: f.template operator()<4>(); break;
    default: f.template operator()<0>(); break;
  }
}

// ---------------------------------------------------------------------------------------
// Reductions in a fixed order.  The vector is cut into chunks whose length depends only on
// its size; each chunk is summed by one thread, and the chunk sums are added in order.

constexpr idx_t max_chunks = 4096;
constexpr idx_t min_chunk = 2048;

idx_t chunk_length(idx_t len) {
  return std::max(min_chunk, (len + max_chunks - 1) / max_chunks);
}

double dot(std::span<const double> a, std::span<const double> b, int nt) {
  const idx_t len = static_cast<idx_t>(a.size());
  const idx_t cl = chunk_length(len);
  const idx_t nc = (len + cl - 1) / cl;
  std::array<double, max_chunks> part;
  const double* pa = a.data();
  const double* pb = b.data();
#pragma omp parallel for schedule(static) num_threads(nt)
  for (idx_t c = 0; c < nc; ++c) {
    const idx_t lo = c * cl, hi = std::min(len, lo + cl);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    idx_t k = lo;
    for (; k + 3 < hi; k += 4) {
      s0 += pa[k] * pb[k];
      s1 += pa[k + 1] * pb[k + 1];
      s2 += pa[k + 2] * pb[k + 2];
      s3 += pa[k + 3] * pb[k + 3];
    }
    for (; k < hi; ++k) s0 += pa[k] * pb[k];
    part[c] = (s0 + s1) + (s2 + s3);
  }
  double s = 0;
  for (idx_t c = 0; c < nc; ++c) s += part[c];
  return s;
}

// Threads of a parallel loop over `work` unknowns: the requested count (at least 1), or one
// thread for systems too small to gain from more.  The results are the same either way.
constexpr idx_t min_parallel_work = 8192;
int threads(int nthreads, idx_t work) { return work < min_parallel_work ? 1 : std::max(1, nthreads); }

// Inverse of a small block in place: LU factorisation with partial pivoting (the pivot is the
// first entry of largest magnitude in its column, as in LAPACK's DGETRF), then the inverse
// column by column from the factors.  False, with the block left as factors, when a pivot is
// exactly zero.  Written out here rather than called from LAPACK because the library's entry
// points serialise when many threads call them for tiny blocks.
bool invert_block(FView<double, 2> a) {
  const int n = static_cast<int>(a.extent(1));
  std::array<int, max_block> piv;
  for (int j = 1; j <= n; ++j) {
    int p = j;
    for (int i = j + 1; i <= n; ++i)
      if (std::fabs(a(i, j)) > std::fabs(a(p, j))) p = i;
    piv[j - 1] = p;
    if (a(p, j) == 0.0) return false;
    if (p != j)
      for (int c = 1; c <= n; ++c) std::swap(a(j, c), a(p, c));
    const double inv = 1.0 / a(j, j);
    for (int i = j + 1; i <= n; ++i) a(i, j) *= inv;
    for (int c = j + 1; c <= n; ++c)
      for (int i = j + 1; i <= n; ++i) a(i, c) -= a(i, j) * a(j, c);
  }
  // Column c of the inverse solves L U x = P e_c.
  std::array<double, max_block * max_block> xs;
  FView<double, 2> x(xs.data(), n, n);
  for (int c = 1; c <= n; ++c) {
    for (int i = 1; i <= n; ++i) x(i, c) = i == c ? 1.0 : 0.0;
    for (int j = 1; j <= n; ++j) std::swap(x(j, c), x(piv[j - 1], c));
    for (int i = 2; i <= n; ++i)
      for (int k = 1; k < i; ++k) x(i, c) -= a(i, k) * x(k, c);
    for (int i = n; i >= 1; --i) {
      for (int k = i + 1; k <= n; ++k) x(i, c) -= a(i, k) * x(k, c);
      x(i, c) /= a(i, i);
    }
  }
  for (int c = 1; c <= n; ++c)
    for (int i = 1; i <= n; ++i) a(i, c) = x(i, c);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------

CgsVectors CgsVectors::slices(std::span<double> work, const SystemSizes& s) {
  const size_t nu = static_cast<size_t>(s.numnu);
  CgsVectors w;
  std::span<double>* vec[] = {&w.x, &w.r, &w.rt, &w.u, &w.v, &w.p, &w.q, &w.t, &w.xbest};
  size_t at = 0;
  for (auto* v : vec) {
    *v = work.subspan(at, nu);
    at += nu;
  }
  w.P = work.subspan(at, nu * s.ndf);
  return w;
}

void MATRIX_TIMES_VECTOR(const SystemSizes& s, FView<const double, 2> gmat,
                         std::span<const double> x, std::span<double> y,
                         std::span<const int> iasp, std::span<const int> jasp, int nthreads) {
  FView<const int, 1> ia(iasp.data(), s.numnp + 1);
  FView<const int, 1> ja(jasp.data(), static_cast<idx_t>(jasp.size()));
  const int numnp = s.numnp, ndf = s.ndf, nt = threads(nthreads, s.numnu);
  FView<const double, 1> xv(x.data(), s.numnu);
  FView<double, 1> yv(y.data(), s.numnu);
  dispatch_ndf(ndf, [&]<int NDF>() {
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int n = 1; n <= numnp; ++n) matvec_row<NDF>(ndf, n, gmat, xv, yv, ia, ja);
  });
}

void BLOCK_PRECONDIT_TIMES_VECTOR(const SystemSizes& s, FView<const double, 2> P,
                                  std::span<const double> x, std::span<double> y, int nthreads) {
  const int numnp = s.numnp, ndf = s.ndf, nt = threads(nthreads, s.numnu);
  FView<const double, 1> xv(x.data(), s.numnu);
  FView<double, 1> yv(y.data(), s.numnu);
  dispatch_ndf(ndf, [&]<int NDF>() {
#pragma omp parallel for schedule(static) num_threads(nt)
    for (int n = 1; n <= numnp; ++n) precond_row<NDF>(ndf, n, P, xv, yv);
  });
}

int invert_block_preconditioner(const SystemSizes& s, FView<const double, 2> gmat,
                                std::span<const int> iasp, std::span<const int> jasp,
                                FView<double, 2> P, Channels& ch, int listing_unit,
                                int nthreads) {
  const int numnp = s.numnp, ndf = s.ndf;
  FView<const int, 1> ia(iasp.data(), numnp + 1);
  FView<const int, 1> ja(jasp.data(), static_cast<idx_t>(jasp.size()));
  if (ndf > max_block)
    fatal_stop(ch, listing_unit,
               {"Stop because ndf is > 10", "See subr. invert_block_preconditioner"});
  // Entry (i, i) of the diagonal block of node n, as assembled.
  auto gmat_diagonal = [&](int n, int i) {
    for (int k = ia(n); k < ia(n + 1); ++k)
      if (ja(k) == n) return gmat(i, (k - 1) * ndf + i);
    return 0.0;
  };
  // Every node's diagonal block is copied, factorised and inverted on its own, by one thread
  // (one parallel loop for the whole set-up).
  int singular = 0, first = numnp + 1;
#pragma omp parallel for schedule(static) num_threads(threads(nthreads, s.numnu)) \
    reduction(+ : singular) reduction(min : first)
  for (int n = 1; n <= numnp; ++n) {
    for (int k = ia(n); k < ia(n + 1); ++k)
      if (ja(k) == n)
        for (int j = 1; j <= ndf; ++j)
          for (int i = 1; i <= ndf; ++i) P(i, (n - 1) * ndf + j) = gmat(i, (k - 1) * ndf + j);
    FView<double, 2> blk(&P(1, (n - 1) * ndf + 1), ndf, ndf);
    if (!invert_block(blk)) {
      // Singular block: fall back to the point-Jacobi form of the node.
      ++singular;
      first = std::min(first, n);
      for (int j = 1; j <= ndf; ++j)
        for (int i = 1; i <= ndf; ++i) {
          const double d = gmat_diagonal(n, i);
          blk(i, j) = i != j ? 0.0 : (d != 0.0 ? 1.0 / d : 1.0);
        }
    }
  }
  if (singular > 0)
    ch.write_list(listing_unit, {" WARNING: singular diagonal blocks in the preconditioner:",
                                 singular, " first at node", first, " (point-Jacobi used)"});
  return singular;
}

// ---------------------------------------------------------------------------------------

CgsReport CGS_SPARSE(const SystemSizes& s, const CgsSettings& set, FView<const double, 2> gmat,
                     std::span<const double> b, CgsVectors& w, std::span<const int> iasp,
                     std::span<const int> jasp, int& status, Channels& ch) {
  const int ndf = s.ndf, nt = threads(set.nthreads, s.numnu);
  const idx_t nu = s.numnu;
  FView<double, 2> P(w.P.data(), ndf, s.numnu);
  CgsReport rep;

  // Set-up.
  status = cgs_converged;
  double best = 1.0e10;
  std::fill_n(w.x.data(), nu, 0.0);

  const bool use_c = set.tolcorr > 0, use_a = set.tolres > 0, use_r = set.tolrres > 0;
  auto summary = [&](int i, bool at_limit, double ac, double ae, double ag) {
    if (set.iowit != 1 && set.iowit != 2) return;
    if (at_limit)
      ch.write(set.listing_unit, "('       Solver iterations(iter=',I2,'):',I10,'(max)')",
               {set.iter, i});
    else
      ch.write(set.listing_unit, "('       Solver iterations(iter=',I2,'):',I10)",
               {set.iter, i});
    if (set.iowit != 2) return;
    if (use_c) ch.write(set.listing_unit, "(A,E15.6)", {"                  Last max. correction  :", ac});
    if (use_a) ch.write(set.listing_unit, "(A,E15.6)", {"                  Last max. abs. resid. :", ae});
    if (use_r) ch.write(set.listing_unit, "(A,E15.6)", {"                  Last max. rel. resid. :", ag});
  };

  if (ndf > max_block)
    fatal_stop(ch, set.listing_unit,
               {"Stop because ndf is > 10", "See subr. invert_block_preconditioner"});

  // A zero right-hand side has the solution zero.
  {
    bool zero = true;
    for (idx_t k = 0; k < nu && zero; ++k) zero = b[k] == 0.0;
    if (zero) {
      summary(0, false, 0.0, 0.0, 0.0);
      return rep;
    }
  }

  rep.singular_blocks =
      invert_block_preconditioner(s, gmat, iasp, jasp, P, ch, set.listing_unit, nt);

  double* x = w.x.data();
  double* r = w.r.data();
  double* rt = w.rt.data();
  double* u = w.u.data();
  double* v = w.v.data();
  double* p = w.p.data();
  double* q = w.q.data();
  double* t = w.t.data();
  double* xb = w.xbest.data();
  const double* bb = b.data();
  const int numnp = s.numnp;
  const FView<const double, 1> pv(p, nu), tv(t, nu);
  const FView<double, 1> qv(q, nu), vv(v, nu);

  // r = b - A x, with the largest absolute and relative residuals.  The same loop forms the
  // products r.rt and r.r of the next iteration's rho (r.r when rt is set to r in between), by
  // the chunks and in the order of dot(), so that the sums are those of dot() bit for bit.
  double ae = 1.0, ag = 1.0;
  const idx_t cl = chunk_length(nu), nchunks = (nu + cl - 1) / cl;
  std::array<double, max_chunks> part_rrt, part_rr;
  bool rt_is_r = false;  // rt was set to r after the last residual
  auto residual = [&]() {
    MATRIX_TIMES_VECTOR(s, gmat, w.x, w.r, iasp, jasp, nt);
    double amax = 0.0, rmax = 0.0;
    const double inf = std::numeric_limits<double>::infinity();
#pragma omp parallel for schedule(static) num_threads(nt) reduction(max : amax, rmax)
    for (idx_t c = 0; c < nchunks; ++c) {
      const idx_t lo = c * cl, hi = std::min(nu, lo + cl), quads = lo + (hi - lo) / 4 * 4;
      std::array<double, 4> srt{}, srr{};
      for (idx_t k = lo; k < hi; ++k) {
        const double rk = bb[k] - r[k];
        r[k] = rk;
        // A residual that is not finite can pass no test.
        const double ak = std::isfinite(rk) ? std::fabs(rk) : inf;
        amax = std::max(amax, ak);
        if (bb[k] != 0.0) rmax = std::max(rmax, ak / std::fabs(bb[k]));
        else if (rk != 0.0) rmax = inf;
        const std::size_t j = k < quads ? static_cast<std::size_t>((k - lo) & 3) : 0;
        srt[j] += rk * rt[k];
        srr[j] += rk * rk;
      }
      part_rrt[static_cast<std::size_t>(c)] = (srt[0] + srt[1]) + (srt[2] + srt[3]);
      part_rr[static_cast<std::size_t>(c)] = (srr[0] + srr[1]) + (srr[2] + srr[3]);
    }
    rt_is_r = false;
    ae = use_a ? amax : 1.0;
    ag = use_r ? rmax : 1.0;
    return amax;
  };
  // r.rt, as dot(w.r, w.rt, nt) gives it.
  auto rho_of_residual = [&]() {
    const std::array<double, max_chunks>& part = rt_is_r ? part_rr : part_rrt;
    double sum = 0;
    for (idx_t c = 0; c < nchunks; ++c) sum += part[static_cast<std::size_t>(c)];
    return sum;
  };
  residual();

  double rho_old = 1.0;
  auto restart = [&]() {
#pragma omp parallel for schedule(static) num_threads(nt)
    for (idx_t k = 0; k < nu; ++k) {
      rt[k] = r[k];
      q[k] = 0.0;
      p[k] = 0.0;
    }
    rt_is_r = true;
    rho_old = 1.0;
  };
  restart();

  int i = 0;
  double ac = 1.0;
  // Ends the call at the iteration limit or after a second breakdown: the best iterate when
  // the correction measure is on, reported as a failure.
  auto fail = [&](bool at_limit) {
    double reported = ac;
    if (use_c && ac > best) {
      std::copy_n(xb, nu, x);
      reported = best;
    }
    // Never hand back a correction that is not finite.
    bool finite = true;
    for (idx_t k = 0; k < nu && finite; ++k) finite = std::isfinite(x[k]);
    if (!finite) std::fill_n(x, nu, 0.0);
    status = cgs_failed;
    summary(i, at_limit, reported, ae, ag);
    rep.correction = reported;
  };
  // A breakdown (rho or sigma zero or not finite): restart once, then give up.  A residual
  // that is exactly zero means that x solves the system.
  enum class Next { go_on, converged, failed };
  auto breakdown = [&]() {
    ++rep.breakdowns;
    bool exact = true;
    for (idx_t k = 0; k < nu && exact; ++k) exact = r[k] == 0.0;
    if (exact) return Next::converged;
    if (rep.breakdowns > 1 || i >= set.itersol) return Next::failed;
    ch.write_list(set.listing_unit, {" WARNING: breakdown of the iterative solver, restarted"});
    restart();
    return Next::go_on;
  };

  for (;;) {
    ++i;
    const double rho = rho_of_residual();
    Next next = Next::go_on;
    if (rho == 0.0 || !std::isfinite(rho)) {
      next = breakdown();
    } else {
      const double beta = rho / rho_old;
      // Node by node: u = r + beta q, p = u + beta q + beta^2 p, then q = p^ = P p (the
      // preconditioner couples only the unknowns of one node).
      dispatch_ndf(ndf, [&]<int NDF>() {
#pragma omp parallel for schedule(static) num_threads(nt)
        for (int n = 1; n <= numnp; ++n) {
          for (idx_t k = static_cast<idx_t>(n - 1) * ndf; k < static_cast<idx_t>(n) * ndf; ++k) {
            const double uk = r[k] + beta * q[k];
            u[k] = uk;
            p[k] = uk + beta * q[k] + beta * beta * p[k];
          }
          precond_row<NDF>(ndf, n, P, pv, qv);
        }
      });
      MATRIX_TIMES_VECTOR(s, gmat, w.q, w.v, iasp, jasp, nt);  // v = A p^
      const double sigma = dot(w.rt, w.v, nt);
      if (sigma == 0.0 || !std::isfinite(sigma)) {
        next = breakdown();
      } else {
        const double alpha = rho / sigma;
        // Node by node: q = u - alpha v, t = u + q, then v = u^ = P t and x = x + alpha u^,
        // with the largest correction.
        double cmax = 0.0;
        const double inf = std::numeric_limits<double>::infinity();
        dispatch_ndf(ndf, [&]<int NDF>() {
#pragma omp parallel for schedule(static) num_threads(nt) reduction(max : cmax)
          for (int n = 1; n <= numnp; ++n) {
            const idx_t k0 = static_cast<idx_t>(n - 1) * ndf, k1 = static_cast<idx_t>(n) * ndf;
            for (idx_t k = k0; k < k1; ++k) {
              const double qk = u[k] - alpha * v[k];
              q[k] = qk;
              t[k] = u[k] + qk;
            }
            precond_row<NDF>(ndf, n, P, tv, vv);
            for (idx_t k = k0; k < k1; ++k) {
              const double dx = alpha * v[k];
              x[k] += dx;
              cmax = std::max(cmax, std::isfinite(dx) ? std::fabs(dx) : inf);
            }
          }
        });
        if (use_c) {
          ac = cmax;
          if (ac < best) {
            best = ac;
#pragma omp parallel for schedule(static) num_threads(nt)
            for (idx_t k = 0; k < nu; ++k) xb[k] = x[k];
          }
        } else {
          ac = 1.0;
        }
        residual();
        rho_old = rho;
      }
    }
    if (next == Next::converged) {
      summary(i, false, use_c ? ac : 1.0, ae, ag);
      rep.correction = ac;
      break;
    }
    if (next == Next::failed) {
      fail(false);
      break;
    }
    if (set.iflag3 == 57)
      ch.write(set.trace_unit, "(I5,3E10.3)", {i, ac, ae, ag});
    // Convergence first, so that a last iterate that converged is reported as converged.
    if ((use_c && ac < set.tolcorr) || (use_a && ae < set.tolres) || (use_r && ag < set.tolrres)) {
      summary(i, false, ac, ae, ag);
      rep.correction = ac;
      break;
    }
    if (i >= set.itersol) {
      fail(true);
      break;
    }
    if ((use_c && ac < 1000.0 * set.tolcorr) || (use_a && ae < 1000.0 * set.tolres) ||
        (use_r && ag < 1000.0 * set.tolrres))
      restart();
  }
  rep.iterations = i;
  rep.abs_residual = ae;
  rep.rel_residual = ag;
  return rep;
}

}  // namespace porvane
