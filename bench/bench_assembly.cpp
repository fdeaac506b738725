// Assembly of a conductance-like operator through the add operations: block-sparse storage
// (element matrix and scatter) on 2-D and 3-D meshes, band storage on 2-D meshes; and the
// construction of the block-sparse pattern.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_systems.hpp"

namespace porvane::bench {
namespace {

// Registers 12 argument triples (dim, n, ndf): six meshes, three 2-D with n of 100, 200 and 400
// and three 3-D with n of 20, 35 and 50, each with ndf 1 and 4.
void sparse_args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dim", "n", "ndf"});
  const int meshes[][2] = {{2, 100}, {2, 200}, {2, 400}, {3, 20}, {3, 35}, {3, 50}};
  for (const auto& m : meshes)
    for (int ndf : {1, 4}) b->Args({m[0], m[1], ndf});
}

void BM_AssemblyBlockSparse(benchmark::State& state) {
  auto& sys = cached_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                            static_cast<int>(state.range(2)));
  // The matrix object writes into the system's own gmat and emat arrays through the block-sparse
  // pattern iasp/jasp. That is why the loop below keeps sys.gmat.data() alive, not m.
  GlobalMatrix m(sys.s, sys.gmat, sys.emat, sys.pat.iasp, sys.pat.jasp);
  const Operator op(sys.mesh.mnnel);
  for (auto _ : state) {
    op.assemble(m, sys.mesh);
    benchmark::DoNotOptimize(sys.gmat.data());
  }
  // The rate counts elements, not bytes: 100 iterations over a mesh of 10 000 elements report 1e6
  // items.
  state.SetItemsProcessed(state.iterations() * sys.mesh.numel);  // elements per second
  state.counters["elements"] = sys.mesh.numel;
}
BENCHMARK(BM_AssemblyBlockSparse)->Apply(sparse_args)->MinTime(0.2)->Unit(benchmark::kMillisecond);

void BM_AssemblyBand(benchmark::State& state) {
  const Mesh mesh = structured_mesh(2, static_cast<int>(state.range(0)));
  const int ndf = static_cast<int>(state.range(1));
  // Band sizes depend on the largest node-number difference mxdifn of the mesh. The matrix array
  // is sized from them, not from a pattern.
  const auto s = SystemSizes::band_storage(mesh.numnp, ndf, 2, mesh.mnnel, mesh.mxdifn);
  std::vector<double> gmat(s.gmat_size());
  // The band form of the matrix takes an empty third argument in place of the pattern arrays.
  GlobalMatrix m(s, gmat, {});
  const Operator op(mesh.mnnel);
  for (auto _ : state) {
    op.assemble(m, mesh);
    benchmark::DoNotOptimize(gmat.data());
  }
  state.SetItemsProcessed(state.iterations() * mesh.numel);
  // Doubles in the band times 8 bytes over 2^20. For example, 131 072 doubles give 1 MiB.
  state.counters["band_MiB"] = s.gmat_size() * 8.0 / (1 << 20);
}
BENCHMARK(BM_AssemblyBand)
    ->ArgNames({"n", "ndf"})
    ->Args({100, 1})
    ->Args({200, 1})
    ->Args({100, 4})
    ->MinTime(0.2)->Unit(benchmark::kMillisecond);

void BM_SparsePattern(benchmark::State& state) {
  const Mesh mesh = structured_mesh(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    // Only the pattern's construction is timed, with 1 as the second argument. The result is
    // dropped after each iteration.
    auto p = build_pattern(mesh, 1);
    benchmark::DoNotOptimize(p.jasp.data());
  }
  state.counters["nodes"] = mesh.numnp;
}
BENCHMARK(BM_SparsePattern)
    ->ArgNames({"dim", "n"})
    ->Args({2, 400})
    ->Args({3, 50})
    ->MinTime(0.2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace porvane::bench

BENCHMARK_MAIN();
