// The band LU path (LAPACK DGBTRF + DGBTRS, linked against OpenBLAS) on 2-D meshes: time and
// memory of the band matrix.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_systems.hpp"
#include "system/band_solvers.hpp"

namespace porvane::bench {
namespace {

void BM_BandLU(benchmark::State& state) {
  const Mesh mesh = structured_mesh(2, static_cast<int>(state.range(0)));
  const int ndf = static_cast<int>(state.range(1));
  const auto s = SystemSizes::band_storage(mesh.numnp, ndf, 2, mesh.mnnel, mesh.mxdifn);
  std::vector<double> assembled(s.gmat_size()), gmat(s.gmat_size()), grhs(s.numnu);
  std::vector<int> ipiv(s.numnu);
  {
    GlobalMatrix m(s, assembled, {});
    Operator(mesh.mnnel).assemble(m, mesh);
  }
  int status = 0;
  for (auto _ : state) {
    // DGBTRF factorizes the band in place and DGBTRS overwrites the right-hand side with the
    // solution. Each solve therefore needs a fresh copy of the assembled band and a unit
    // right-hand side, made here with the clock paused.
    state.PauseTiming();
    gmat = assembled;
    std::fill(grhs.begin(), grhs.end(), 1.0);
    state.ResumeTiming();
    status = band_lu_solve(s, gmat, grhs, ipiv);
    benchmark::DoNotOptimize(grhs.data());
  }
  state.counters["unknowns"] = s.numnu;
  state.counters["kl=ku"] = s.mbndl;
  state.counters["band_MiB"] = s.gmat_size() * 8.0 / (1 << 20);
  // Only the last solve's return value is reported.
  state.counters["status"] = status;
}
// Exactly two iterations per size, since each factorization of the larger bands is costly.
BENCHMARK(BM_BandLU)
    ->ArgNames({"n", "ndf"})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({400, 1})
    ->Args({100, 4})
    ->Args({150, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace porvane::bench

BENCHMARK_MAIN();
