#include "system/cgs_solver.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include <omp.h>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "system/team_barrier.hpp"

namespace porvane {

namespace {

constexpr int max_block = 10;  // largest ndf of the block preconditioner

// ---------------------------------------------------------------------------------------
// Row kernels, one node row at a time.  NDF > 0 fixes the block size at compile time for the
// common cases; NDF = 0 takes it at run time.

constexpr int block_room(int ndf) { return ndf > 0 ? ndf : max_block; }

// The ndf sums of node row n of A x: the row's blocks in ascending position, each block's
// columns in order.
template <int NDF>
inline void matvec_sums(int ndf_rt, int n, FView<const double, 2> gmat, FView<const double, 1> x,
                        FView<const int, 1> iasp, FView<const int, 1> jasp,
                        std::array<double, block_room(NDF)>& acc) {
  const int ndf = NDF > 0 ? NDF : ndf_rt;
  acc.fill(0.0);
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
}

template <int NDF>
inline void matvec_row(int ndf_rt, int n, FView<const double, 2> gmat, FView<const double, 1> x,
                       FView<double, 1> y, FView<const int, 1> iasp, FView<const int, 1> jasp) {
  const int ndf = NDF > 0 ? NDF : ndf_rt;
  std::array<double, block_room(NDF)> acc;
  matvec_sums<NDF>(ndf, n, gmat, x, iasp, jasp, acc);
  for (int i = 1; i <= ndf; ++i) y((n - 1) * ndf + i) = acc[i - 1];
}

// The unknowns lo .. hi-1 (counted from 0) of A x, in ascending order: f(k, (A x)_k) for each.
// A node whose unknowns the range cuts is summed whole and only its unknowns within the range
// are handed on; the neighbouring range sums it again for the others, with the same result.
template <int NDF, class F>
inline void matvec_range(int ndf_rt, idx_t lo, idx_t hi, FView<const double, 2> gmat,
                         FView<const double, 1> x, FView<const int, 1> iasp,
                         FView<const int, 1> jasp, F&& f) {
  const int ndf = NDF > 0 ? NDF : ndf_rt;
  std::array<double, block_room(NDF)> acc;
  const int n0 = static_cast<int>(lo / ndf) + 1, n1 = static_cast<int>((hi - 1) / ndf) + 1;
  for (int n = n0; n <= n1; ++n) {
    matvec_sums<NDF>(ndf, n, gmat, x, iasp, jasp, acc);
    const idx_t k0 = static_cast<idx_t>(n - 1) * ndf;
    if (k0 >= lo && k0 + ndf <= hi) {
      for (int i = 0; i < ndf; ++i) f(k0 + i, acc[i]);
    } else {
      for (int i = 0; i < ndf; ++i)
        if (k0 + i >= lo && k0 + i < hi) f(k0 + i, acc[i]);
    }
  }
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

// The sum of the terms of one chunk lo .. hi-1, added in ascending order: four partial sums
// over the whole quadruples from the chunk's start (term k into sum (k - lo) mod 4), the terms
// after the last quadruple into the first, and then (s0 + s1) + (s2 + s3).
class ChunkSum {
 public:
  ChunkSum(idx_t lo, idx_t hi) : lo_(lo), quads_(lo + (hi - lo) / 4 * 4) {}
  void add(idx_t k, double term) { s_[k < quads_ ? static_cast<std::size_t>((k - lo_) & 3) : 0] += term; }
  double total() const { return (s_[0] + s_[1]) + (s_[2] + s_[3]); }

 private:
  idx_t lo_, quads_;
  std::array<double, 4> s_{};
};

double sum_in_order(const std::array<double, max_chunks>& part, idx_t nchunks) {
  double s = 0;
  for (idx_t c = 0; c < nchunks; ++c) s += part[static_cast<std::size_t>(c)];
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

// Block n of P := the inverse of node n's diagonal block of gmat.  A singular block becomes
// its point-Jacobi form (the inverse of its diagonal, 1 where a diagonal entry is 0) and the
// call returns false.
bool invert_node_block(int n, int ndf, FView<const double, 2> gmat, FView<const int, 1> ia,
                       FView<const int, 1> ja, FView<double, 2> P) {
  int diag = 0;  // position of the diagonal block in the row
  for (int k = ia(n); k < ia(n + 1); ++k)
    if (ja(k) == n) {
      diag = k;
      for (int j = 1; j <= ndf; ++j)
        for (int i = 1; i <= ndf; ++i) P(i, (n - 1) * ndf + j) = gmat(i, (k - 1) * ndf + j);
    }
  FView<double, 2> blk(&P(1, (n - 1) * ndf + 1), ndf, ndf);
  if (invert_block(blk)) return true;
  for (int j = 1; j <= ndf; ++j)
    for (int i = 1; i <= ndf; ++i) {
      const double d = diag > 0 ? gmat(i, (diag - 1) * ndf + i) : 0.0;
      blk(i, j) = i != j ? 0.0 : (d != 0.0 ? 1.0 / d : 1.0);
    }
  return false;
}

void warn_singular_blocks(Channels& ch, int listing_unit, int singular, int first) {
  ch.write_list(listing_unit, {" WARNING: singular diagonal blocks in the preconditioner:",
                               singular, " first at node", first, " (point-Jacobi used)"});
}

// ---------------------------------------------------------------------------------------
// One solve runs in one parallel region.  Its loops over nodes and over the chunks of the
// reductions are shared out among the threads of the region; between them the threads wait
// for each other four times per iteration (after the update of u and p, after v = A p^ with
// sigma, after the update of x and after the residual), never more.

// What each thread adds to a reduction, on a cache line of its own.  Maxima and counts do not
// depend on the order in which the threads' values are combined.
struct alignas(64) ThreadPart {
  double amax = 0.0, rmax = 0.0, cmax = 0.0;
  int singular = 0, first = 0;
};

// The vectors, the chunk sums and the threads' parts of one solve, shared by its threads.
struct CgsTeam {
  CgsTeam(const SystemSizes& sizes, const CgsSettings& settings, FView<const double, 2> g,
          std::span<const int> iasp, std::span<const int> jasp, const CgsVectors& w,
          std::span<const double> rhs, Channels& channels, int nthreads)
      : s(sizes),
        set(settings),
        gmat(g),
        ia(iasp.data(), sizes.numnp + 1),
        ja(jasp.data(), static_cast<idx_t>(jasp.size())),
        P(w.P.data(), sizes.ndf, sizes.numnu),
        b(rhs.data()),
        x(w.x.data()),
        r(w.r.data()),
        rt(w.rt.data()),
        u(w.u.data()),
        v(w.v.data()),
        p(w.p.data()),
        q(w.q.data()),
        t(w.t.data()),
        xb(w.xbest.data()),
        ch(channels),
        cl(chunk_length(sizes.numnu)),
        nchunks((sizes.numnu + cl - 1) / cl),
        parts(static_cast<std::size_t>(nthreads)) {}

  const SystemSizes& s;
  const CgsSettings& set;
  FView<const double, 2> gmat;
  FView<const int, 1> ia, ja;
  FView<double, 2> P;
  const double* b;
  double *x, *r, *rt, *u, *v, *p, *q, *t, *xb;
  Channels& ch;
  idx_t cl, nchunks;
  std::array<double, max_chunks> part_rrt{}, part_rr{}, part_sigma{};
  std::vector<ThreadPart> parts;
  TeamBarrier barrier;
  std::exception_ptr error;  // a failed write of thread 0, taken up after the next wait
};

// The course of a solve.  Every thread keeps its own copy and updates it from the same shared
// sums in the same way, so that all threads take the same branches without telling one
// another; the copy of thread 0 is the call's result.
struct CgsControl {
  enum class End { converged, failed, at_limit, stopped };
  int i = 0;
  double rho_old = 1.0, best = 1.0e10, ac = 1.0, ae = 1.0, ag = 1.0;
  bool rt_is_r = false;      // r~ = r since the last residual: rho is then the sum r.r
  bool restart_due = false;  // the next update of u and p restarts the recurrence first
  int breakdowns = 0;
  int singular = 0, first_singular = 0;
  End end = End::converged;
};

template <int NDF>
void cgs_iterate(CgsTeam& d, CgsControl& result) {
  const int tid = omp_get_thread_num(), team = omp_get_num_threads();
  const CgsSettings& set = d.set;
  const int ndf = NDF > 0 ? NDF : d.s.ndf, numnp = d.s.numnp;
  const idx_t nu = d.s.numnu, cl = d.cl, nchunks = d.nchunks;
  const bool use_c = set.tolcorr > 0, use_a = set.tolres > 0, use_r = set.tolrres > 0;
  const double inf = std::numeric_limits<double>::infinity();
  double *const x = d.x, *const r = d.r, *const rt = d.rt, *const u = d.u, *const v = d.v,
                *const p = d.p, *const q = d.q, *const t = d.t, *const xb = d.xb;
  const double* const bb = d.b;
  const FView<const double, 1> xv(x, nu), pv(p, nu), qcv(q, nu), tv(t, nu);
  const FView<double, 1> qv(q, nu), vv(v, nu);
  ThreadPart& mine = d.parts[static_cast<std::size_t>(tid)];
  // The loops are handed out in pieces (nodes about one chunk's unknowns at a time, chunks one
  // by one), so that a thread the system has set aside holds up only the piece it is at.
  const int node_batch = static_cast<int>(std::max<idx_t>(1, cl / ndf));
  CgsControl c;
  auto guarded = [&](auto&& write) {
    try {
      write();
    } catch (...) {
      d.error = std::current_exception();
    }
  };

  // Set-up: x = 0 and the inverse of every node's diagonal block.
  mine.singular = 0;
  mine.first = numnp + 1;
#pragma omp for schedule(static) nowait
  for (int n = 1; n <= numnp; ++n) {
    for (idx_t k = static_cast<idx_t>(n - 1) * ndf; k < static_cast<idx_t>(n) * ndf; ++k) x[k] = 0.0;
    if (!invert_node_block(n, ndf, d.gmat, d.ia, d.ja, d.P)) {
      ++mine.singular;
      mine.first = std::min(mine.first, n);
    }
  }
  d.barrier.wait(team);
  c.first_singular = numnp + 1;
  for (int th = 0; th < team; ++th) {
    c.singular += d.parts[static_cast<std::size_t>(th)].singular;
    c.first_singular = std::min(c.first_singular, d.parts[static_cast<std::size_t>(th)].first);
  }
  if (tid == 0 && c.singular > 0)
    guarded([&] { warn_singular_blocks(d.ch, set.listing_unit, c.singular, c.first_singular); });

  // r = b - A x, with the largest absolute and relative residuals, chunk by chunk.  The same
  // loop forms the chunk sums of r.r~ and r.r (the next rho, before and after a restart) and,
  // when asked, copies x into xbest.
  auto residual = [&](bool copy_best) {
    double amax = 0.0, rmax = 0.0;
#pragma omp for schedule(dynamic) nowait
    for (idx_t ck = 0; ck < nchunks; ++ck) {
      const idx_t lo = ck * cl, hi = std::min(nu, lo + cl);
      ChunkSum srt(lo, hi), srr(lo, hi);
      matvec_range<NDF>(ndf, lo, hi, d.gmat, xv, d.ia, d.ja, [&](idx_t k, double ax) {
        const double rk = bb[k] - ax;
        r[k] = rk;
        // A residual that is not finite can pass no test.
        const double ak = std::isfinite(rk) ? std::fabs(rk) : inf;
        amax = std::max(amax, ak);
        if (bb[k] != 0.0) rmax = std::max(rmax, ak / std::fabs(bb[k]));
        else if (rk != 0.0) rmax = inf;
        srt.add(k, rk * rt[k]);
        srr.add(k, rk * rk);
        if (copy_best) xb[k] = x[k];
      });
      d.part_rrt[static_cast<std::size_t>(ck)] = srt.total();
      d.part_rr[static_cast<std::size_t>(ck)] = srr.total();
    }
    mine.amax = amax;
    mine.rmax = rmax;
        d.barrier.wait(team);
    amax = rmax = 0.0;
    for (int th = 0; th < team; ++th) {
      amax = std::max(amax, d.parts[static_cast<std::size_t>(th)].amax);
      rmax = std::max(rmax, d.parts[static_cast<std::size_t>(th)].rmax);
    }
    c.rt_is_r = false;
    c.ae = use_a ? amax : 1.0;
    c.ag = use_r ? rmax : 1.0;
  };
  // r~ = r, q = 0, p = 0 at the next update of u and p; rho is then r.r.
  auto restart = [&]() {
    c.restart_due = true;
    c.rt_is_r = true;
    c.rho_old = 1.0;
  };
  // A breakdown (rho or sigma zero or not finite): restart once, then give up.  A residual
  // that is exactly zero means that x solves the system.
  enum class Next { go_on, converged, failed };
  auto breakdown = [&]() {
    ++c.breakdowns;
    bool exact = true;
    for (idx_t k = 0; k < nu && exact; ++k) exact = r[k] == 0.0;
    if (exact) return Next::converged;
    if (c.breakdowns > 1 || c.i >= set.itersol) return Next::failed;
    if (tid == 0)
      guarded([&] {
        d.ch.write_list(set.listing_unit, {" WARNING: breakdown of the iterative solver, restarted"});
      });
    restart();
    return Next::go_on;
  };

  residual(false);
  restart();

  for (;;) {
    ++c.i;
    const double rho = sum_in_order(c.rt_is_r ? d.part_rr : d.part_rrt, nchunks);
    Next next = Next::go_on;
    if (rho == 0.0 || !std::isfinite(rho)) {
      next = breakdown();
    } else {
      const double beta = rho / c.rho_old;
      const bool fresh = c.restart_due;
      // Node by node: (at a restart r~ = r, q = 0, p = 0, then) u = r + beta q,
      // p = u + beta q + beta^2 p, and q = p^ = P p (the preconditioner couples only the
      // unknowns of one node).
#pragma omp for schedule(dynamic, node_batch) nowait
      for (int n = 1; n <= numnp; ++n) {
        for (idx_t k = static_cast<idx_t>(n - 1) * ndf; k < static_cast<idx_t>(n) * ndf; ++k) {
          if (fresh) {
            rt[k] = r[k];
            q[k] = 0.0;
            p[k] = 0.0;
          }
          const double uk = r[k] + beta * q[k];
          u[k] = uk;
          p[k] = uk + beta * q[k] + beta * beta * p[k];
        }
        precond_row<NDF>(ndf, n, d.P, pv, qv);
      }
      d.barrier.wait(team);
      c.restart_due = false;
      if (d.error) {
        c.end = CgsControl::End::stopped;
        break;
      }
      // v = A p^, chunk by chunk, with the chunk sums of sigma = r~.v.
#pragma omp for schedule(dynamic) nowait
      for (idx_t ck = 0; ck < nchunks; ++ck) {
        const idx_t lo = ck * cl, hi = std::min(nu, lo + cl);
        ChunkSum ssig(lo, hi);
        matvec_range<NDF>(ndf, lo, hi, d.gmat, qcv, d.ia, d.ja, [&](idx_t k, double aq) {
          v[k] = aq;
          ssig.add(k, rt[k] * aq);
        });
        d.part_sigma[static_cast<std::size_t>(ck)] = ssig.total();
      }
      d.barrier.wait(team);
      const double sigma = sum_in_order(d.part_sigma, nchunks);
      if (sigma == 0.0 || !std::isfinite(sigma)) {
        next = breakdown();
      } else {
        const double alpha = rho / sigma;
        // Node by node: q = u - alpha v, t = u + q, then v = u^ = P t and x = x + alpha u^,
        // with the largest correction.
        double cmax = 0.0;
#pragma omp for schedule(dynamic, node_batch) nowait
        for (int n = 1; n <= numnp; ++n) {
          const idx_t k0 = static_cast<idx_t>(n - 1) * ndf, k1 = static_cast<idx_t>(n) * ndf;
          for (idx_t k = k0; k < k1; ++k) {
            const double qk = u[k] - alpha * v[k];
            q[k] = qk;
            t[k] = u[k] + qk;
          }
          precond_row<NDF>(ndf, n, d.P, tv, vv);
          for (idx_t k = k0; k < k1; ++k) {
            const double dx = alpha * v[k];
            x[k] += dx;
            cmax = std::max(cmax, std::isfinite(dx) ? std::fabs(dx) : inf);
          }
        }
        mine.cmax = cmax;
        d.barrier.wait(team);
        cmax = 0.0;
        for (int th = 0; th < team; ++th) cmax = std::max(cmax, d.parts[static_cast<std::size_t>(th)].cmax);
        bool copy_best = false;
        if (use_c) {
          c.ac = cmax;
          if (c.ac < c.best) {
            c.best = c.ac;
            copy_best = true;
          }
        } else {
          c.ac = 1.0;
        }
        residual(copy_best);
        c.rho_old = rho;
      }
    }
    if (next == Next::converged) {
      c.end = CgsControl::End::converged;
      break;
    }
    if (next == Next::failed) {
      c.end = CgsControl::End::failed;
      break;
    }
    if (set.iflag3 == 57 && tid == 0)
      guarded([&] { d.ch.write(set.trace_unit, "(I5,3E10.3)", {c.i, c.ac, c.ae, c.ag}); });
    // Convergence first, so that a last iterate that converged is reported as converged.
    if ((use_c && c.ac < set.tolcorr) || (use_a && c.ae < set.tolres) ||
        (use_r && c.ag < set.tolrres)) {
      c.end = CgsControl::End::converged;
      break;
    }
    if (c.i >= set.itersol) {
      c.end = CgsControl::End::at_limit;
      break;
    }
    if ((use_c && c.ac < 1000.0 * set.tolcorr) || (use_a && c.ae < 1000.0 * set.tolres) ||
        (use_r && c.ag < 1000.0 * set.tolrres))
      restart();
  }
  if (tid == 0) result = c;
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
  int singular = 0, first = numnp + 1;
#pragma omp parallel for schedule(static) num_threads(threads(nthreads, s.numnu)) \
    reduction(+ : singular) reduction(min : first)
  for (int n = 1; n <= numnp; ++n)
    if (!invert_node_block(n, ndf, gmat, ia, ja, P)) {
      ++singular;
      first = std::min(first, n);
    }
  if (singular > 0) warn_singular_blocks(ch, listing_unit, singular, first);
  return singular;
}

// ---------------------------------------------------------------------------------------

CgsReport CGS_SPARSE(const SystemSizes& s, const CgsSettings& set, FView<const double, 2> gmat,
                     std::span<const double> b, CgsVectors& w, std::span<const int> iasp,
                     std::span<const int> jasp, int& status, Channels& ch) {
  const int ndf = s.ndf, nt = threads(set.nthreads, s.numnu);
  const idx_t nu = s.numnu;
  CgsReport rep;
  status = cgs_converged;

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
      std::fill_n(w.x.data(), nu, 0.0);
      summary(0, false, 0.0, 0.0, 0.0);
      return rep;
    }
  }

  CgsTeam d(s, set, gmat, iasp, jasp, w, b, ch, nt);
  CgsControl c;
  dispatch_ndf(ndf, [&]<int NDF>() {
#pragma omp parallel num_threads(nt) if (nt > 1)
    cgs_iterate<NDF>(d, c);
  });
  if (d.error) std::rethrow_exception(d.error);

  rep.singular_blocks = c.singular;
  rep.breakdowns = c.breakdowns;
  const int i = c.i;
  double* x = w.x.data();
  if (c.end == CgsControl::End::converged) {
    summary(i, false, c.ac, c.ae, c.ag);
    rep.correction = c.ac;
  } else {
    // The iteration limit or a second breakdown: the best iterate when the correction measure
    // is on, reported as a failure.
    double reported = c.ac;
    if (use_c && c.ac > c.best) {
      std::copy_n(w.xbest.data(), nu, x);
      reported = c.best;
    }
    // Never hand back a correction that is not finite.
    bool finite = true;
    for (idx_t k = 0; k < nu && finite; ++k) finite = std::isfinite(x[k]);
    if (!finite) std::fill_n(x, nu, 0.0);
    status = cgs_failed;
    summary(i, c.end == CgsControl::End::at_limit, reported, c.ae, c.ag);
    rep.correction = reported;
  }
  rep.iterations = i;
  rep.abs_residual = c.ae;
  rep.rel_residual = c.ag;
  return rep;
}

}  // namespace porvane
