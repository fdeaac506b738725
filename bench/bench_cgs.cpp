// The iterative solver: STREAM triad reference, matrix-vector product and preconditioner
// application bandwidth, and whole CGS solves with 1, 2, 4 and 8 threads.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_systems.hpp"
#include "system/cgs_solver.hpp"

namespace porvane::bench {
namespace {

// STREAM triad a = b + s*c over arrays well beyond the last-level cache (3 x 256 MiB).
void BM_StreamTriad(benchmark::State& state) {
  const int nt = static_cast<int>(state.range(0));
  // 32 << 20 = 33 554 432 doubles, 256 MiB per array.
  const long long n = 32LL << 20;
  // The arrays are static, so they are allocated and filled once and shared by every thread count.
  // Only the first run pays for them.
  static std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  double* pa = a.data();
  const double* pb = b.data();
  const double* pc = c.data();
  for (auto _ : state) {
#pragma omp parallel for schedule(static) num_threads(nt)
    // The triad's scalar is 3.0; each thread takes a contiguous static chunk of the index range.
    for (long long k = 0; k < n; ++k) pa[k] = pb[k] + 3.0 * pc[k];
    benchmark::DoNotOptimize(pa);
    // ClobberMemory makes the stores count as observed, so the loop cannot be dropped as dead.
    benchmark::ClobberMemory();
  }
  // Two arrays are read and one is written, 3 x 8 bytes per index: about 805 MB per pass.
  state.SetBytesProcessed(state.iterations() * n * 3 * 8);
}
BENCHMARK(BM_StreamTriad)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseRealTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

// Arguments: dimension, nodes per side, ndf, threads.
void mesh_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dim", "n", "ndf", "threads"});
  // The same six meshes as the assembly benchmark, crossed with ndf 1 and 4 and with 1, 2, 4 and 8
  // threads: 48 runs.
  const int meshes[][2] = {{2, 100}, {2, 200}, {2, 400}, {3, 20}, {3, 35}, {3, 50}};
  for (const auto& m : meshes)
    for (int ndf : {1, 4})
      for (int nt : {1, 2, 4, 8}) b->Args({m[0], m[1], ndf, nt});
}

void BM_MatrixTimesVector(benchmark::State& state) {
  auto& sys = cached_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  const int nt = static_cast<int>(state.range(3));
  // x starts as a copy of the right-hand side, and y receives the product.
  std::vector<double> x(sys.b), y(sys.s.numnu);
  for (auto _ : state) {
    MATRIX_TIMES_VECTOR(sys.s, sys.view(), x, y, sys.pat.iasp, sys.pat.jasp, nt);
    benchmark::DoNotOptimize(y.data());
  }
  // Matrix, pattern, x read once and y written once.
  const double bytes = sys.matrix_bytes() + 2.0 * 8.0 * sys.s.numnu;
  // The bytes per pass are the matrix and pattern bytes plus 16 bytes per unknown. Dividing by
  // time gives the achieved memory bandwidth.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["unknowns"] = sys.s.numnu;
}
BENCHMARK(BM_MatrixTimesVector)->Apply(mesh_args)->UseRealTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

void BM_PreconditionerTimesVector(benchmark::State& state) {
  auto& sys = cached_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  const int nt = static_cast<int>(state.range(3));
  const int ndf = sys.s.ndf;
  // P holds ndf values per unknown, laid out ndf by numnu to match the view below.
  std::vector<double> P(static_cast<size_t>(ndf) * sys.s.numnu), x(sys.b), y(sys.s.numnu);
  FView<double, 2> Pv(P.data(), ndf, sys.s.numnu);
  // The preconditioner is built once, before the timing, so only its application is measured.
  invert_block_preconditioner(sys.s, sys.view(), sys.pat.iasp, sys.pat.jasp, Pv,
                              scratch_channels(), 7);
  for (auto _ : state) {
    BLOCK_PRECONDIT_TIMES_VECTOR(sys.s, Pv, x, y, nt);
    benchmark::DoNotOptimize(y.data());
  }
  // Bytes per pass: every value of P plus one read of x and one write of y, at 8 bytes each.
  const double bytes = 8.0 * (P.size() + 2.0 * sys.s.numnu);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_PreconditionerTimesVector)->Apply(mesh_args)->UseRealTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

void BM_InvertBlockPreconditioner(benchmark::State& state) {
  auto& sys = cached_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  const int ndf = sys.s.ndf;
  std::vector<double> P(static_cast<size_t>(ndf) * sys.s.numnu);
  FView<double, 2> Pv(P.data(), ndf, sys.s.numnu);
  // Here the thread count is passed as an extra trailing argument, so the inversion itself is what
  // is timed.
  for (auto _ : state)
    invert_block_preconditioner(sys.s, sys.view(), sys.pat.iasp, sys.pat.jasp, Pv,
                                scratch_channels(), 7, static_cast<int>(state.range(3)));
  state.counters["nodes"] = sys.s.numnp;
}
// Only the largest 2-D and 3-D meshes, with 1 and 8 threads.
BENCHMARK(BM_InvertBlockPreconditioner)
    ->ArgNames({"dim", "n", "ndf", "threads"})
    ->Args({2, 400, 1, 1})
    ->Args({2, 400, 1, 8})
    ->Args({2, 400, 4, 1})
    ->Args({2, 400, 4, 8})
    ->Args({3, 50, 4, 1})
    ->Args({3, 50, 4, 8})
    ->UseRealTime()
    ->MinTime(0.2)
    ->Unit(benchmark::kMillisecond);

void BM_CgsSolve(benchmark::State& state) {
  auto& sys = cached_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  // One block of ncgsvec vectors of numnu values each. The slices give named views into it, such
  // as w.x, so the solver allocates nothing per solve.
  std::vector<double> work(static_cast<size_t>(sys.s.ncgsvec) * sys.s.numnu);
  auto w = CgsVectors::slices(work, sys.s);
  CgsSettings set;
  set.tolrres = 1e-8;
  set.itersol = 5000;
  set.nthreads = static_cast<int>(state.range(3));
  set.listing_unit = 7;
  CgsReport rep;
  int status = 0;
  for (auto _ : state) {
    // Each iteration runs a whole solve to a relative residual of 1e-8, or to 5000 iterations.
    rep = CGS_SPARSE(sys.s, set, sys.view(), sys.b, w, sys.pat.iasp, sys.pat.jasp, status,
                     scratch_channels());
    benchmark::DoNotOptimize(w.x.data());
  }
  state.counters["iterations"] = rep.iterations;
  // The counters come from the last solve only; converged is 1 only when its status equals
  // cgs_converged.
  state.counters["converged"] = status == cgs_converged ? 1 : 0;
  state.counters["unknowns"] = sys.s.numnu;
}
BENCHMARK(BM_CgsSolve)->Apply(mesh_args)->UseRealTime()->MinTime(0.2)->Unit(benchmark::kMillisecond);

// Small systems, one unknown per node, from 4 096 to 65 536 unknowns: where the threads of a
// solve start to pay (the solver keeps systems below its threshold on one thread).
void small_mesh_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dim", "n", "ndf", "threads"});
  // With ndf 1 in 2-D, n squared gives the unknowns. For example, 64 gives 4 096, 91 gives 8 281,
  // 181 gives 32 761 and 256 gives 65 536.
  for (int n : {64, 91, 128, 181, 256})
    for (int nt : {1, 2, 4, 8}) b->Args({2, n, 1, nt});
}
// The same function is registered a second time under its own name, timed in microseconds to suit
// the smaller systems.
BENCHMARK(BM_CgsSolve)->Name("BM_CgsSolveSmall")->Apply(small_mesh_args)->UseRealTime()->MinTime(0.2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace porvane::bench

BENCHMARK_MAIN();
