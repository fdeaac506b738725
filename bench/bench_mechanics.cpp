// The stress-point loop: one integration pass of the elastic update over a structured grid of
// eight-node hexahedra (eight points each, 100 000 points), with 1, 2, 4 and 8 threads.  The
// counter "points/s" is the number of stress points updated per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "elements/element_geometry.hpp"
#include "mechanics/stress_point_mechanics.hpp"

using namespace porvane;

namespace {

// A grid of nx x ny x nz hexahedra of unit size, slightly distorted, with the run's arrays of
// a problem that solves displacements only.
struct HexGrid {
  RunData rd;
  WorkArrays wa;
  std::vector<double> coord, volgp, nodwidth, section;
  // The channels discard every write, so no files are produced.
  Channels ch{"", Channels::Writes::discarded};

  HexGrid(int nx, int ny, int nz) {
    // For 25 x 25 x 20 this gives 26 x 26 x 21 = 14 196 nodes and 12 500 elements.
    const int numnp = (nx + 1) * (ny + 1) * (nz + 1), numel = nx * ny * nz;
    const ElementDims ed = make_element_dims(3, 0, numnp, numel, 8, 8, 1);
    Dimensions& d = rd.dims;
    d.ndim = 3;
    d.numnp = numnp;
    d.numel = numel;
    d.mnnel = 8;
    d.mnval = 8;
    d.nummat = 1;
    d.nhv = 0;
    d.ndf = 3;
    d.numnu = 3LL * numnp;
    d.nstress = 6;
    d.nelstr = numel;
    // The shape-data sizes are taken from the element dims so that the arrays below match what
    // element_geometry writes.
    d.nshp = ed.ngradn1;
    d.nshpip = ed.ngradn2;
    d.nnpair = ed.npairs;
    d.nstrel = ed.nbrows;
    rd.seq.ndve = 1;
    rd.seq.iordpor = 1;
    rd.seq.nvdvn = 2;
    rd.seq.ndvn = 1;
    rd.opts.ioptdispl = 1;
    rd.info.plcons = -1e11;
    rd.info.pgcons = 0.1;
    rd.info.tcons = 20.0;
    rd.info.theta = 1.0;
    rd.ts.epsilon = 1.0;
    rd.ts.dtime = 1.0;
    rd.ts.nstep_int0 = 1;
    // One-based node numbers with i varying fastest, then j, then k. For example, id(1,0,0) = 2
    // and id(0,1,0) = nx + 2.
    auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
    for (int k = 0; k <= nz; ++k)
      for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
          // Each coordinate is moved up to 0.1 by a smooth function of the indices, so no
          // hexahedron is a perfect cube.
          coord.push_back(i + 0.1 * std::sin(1.3 * i + 2.1 * j + 0.7 * k));
          coord.push_back(j + 0.1 * std::cos(0.9 * i + 1.7 * j + 2.3 * k));
          coord.push_back(k + 0.1 * std::sin(2.2 * i + 0.4 * j + 1.1 * k));
        }
    for (int k = 0; k < nz; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          for (int n : {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                        id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                        id(i, j + 1, k + 1)})
            wa.lnods.push_back(n);
    auto sz = [](long long n) { return static_cast<std::size_t>(n); };
    wa.ltype.assign(sz(numel), 3);
    wa.imatel.assign(sz(numel), 1);
    wa.nnel.assign(sz(numel), 8);
    wa.nvalel.assign(sz(numel), 8);
    // The law tables are sized from d.nicl and d.mpar, and the views below must be taken after
    // these assigns, since they wrap the vectors.
    wa.itycl.assign(sz(d.nicl), 0);
    wa.parcl.assign(sz(1LL * d.mpar * d.nicl), 0.0);
    // Entry 1 gets type 1, with parameters 1 and 3 set to 100 and 0.3.
    wa.itycl_view(rd)(1, 1) = 1;
    wa.parcl_view(rd)(1, 1, 1) = 100.0;
    wa.parcl_view(rd)(3, 1, 1) = 0.3;
    wa.shpdat.assign(sz(1LL * ed.ngradn1 * ed.ngradn2 * numel), 0.0);
    volgp.assign(sz(8LL * numel), 0.0);
    nodwidth.assign(sz(numnp), 1.0);
    section.assign(sz(numel), 1.0);
    GeometryArrays g;
    g.coord = view<2>(std::as_const(coord), 3, numnp);
    g.lnods = view<2>(wa.lnods, 8, numel);
    g.ltype = view<1>(std::as_const(wa.ltype), numel);
    g.gradn = view<3>(wa.shpdat, ed.ngradn1, ed.ngradn2, numel);
    g.volgp = view<2>(volgp, 8, numel);
    g.nodwidth = view<1>(std::as_const(nodwidth), numnp);
    g.itycl = view<2>(std::as_const(wa.itycl), d.nicl, 1);
    g.parcl = view<3>(std::as_const(wa.parcl), d.mpar, d.nicl, 1);
    g.section = view<1>(std::as_const(section), numel);
    // Fills shpdat and volgp from the coordinates before any stress pass.
    element_geometry(ed, ch, g);
    wa.depve.assign(sz(numel), 0.3);
    wa.depvn.assign(sz(2LL * numnp), 0.0);
    wa.orient.assign(sz(3LL * numel), 0.0);
    // unk and unk2 hold three columns of numnu values each.
    wa.unk.assign(sz(3 * d.numnu), 0.0);
    wa.unk2.assign(sz(3 * d.numnu), 0.0);
    wa.grhs.assign(sz(d.numnu), 0.0);
    wa.porrate.assign(sz(numel), 0.0);
    wa.matflag.assign(1, 0);
    // Stress holds two sets of 6 components at 8 points per element; stress_new holds one set.
    wa.stress.assign(sz(6LL * 8 * numel * 2), 0.0);
    wa.stress_new.assign(sz(6LL * 8 * numel), 0.0);
    wa.hvar.assign(sz(8LL * numel), 0.0);
    // A displacement field whose strain varies over the grid.
    const auto unk2 = wa.unk2_view(rd);
    // The view is indexed (row, column), one-based: node n's three components are rows 3(n-1)+1 to
    // 3(n-1)+3 of column 1.
    for (int n = 1; n <= numnp; ++n) {
      const double* x = &coord[sz(3LL * (n - 1))];
      unk2(3LL * (n - 1) + 1, 1) = 0.001 * std::sin(0.1 * x[0] + 0.05 * x[2]);
      unk2(3LL * (n - 1) + 2, 1) = 0.0008 * std::cos(0.07 * x[1]);
      unk2(3LL * (n - 1) + 3, 1) = -0.0004 * x[2] / nz;
    }
  }
};

void BM_ElasticStressPointPass(benchmark::State& state) {
  // Static, so the grid is built once and shared by every thread count: 8 x 12 500 = 100 000
  // points.
  static HexGrid grid(25, 25, 20);  // 12 500 hexahedra, 100 000 points
  // The shared grid's thread count is reset for each run.
  grid.rd.info.nthreads = static_cast<int>(state.range(0));
  flow::RetentionMemory mem;
  mechanics::StressPointMechanics mech(mem);
  // After start(), one untimed pass at step 1, iteration 1, sets the initial state. The timed
  // passes then run at step 2, iteration 2.
  mech.start(grid.rd);
  grid.rd.ts.nstep = 1;
  grid.rd.ts.iter = 1;
  mech.stress_update_loop(grid.ch, grid.rd, grid.wa, {});  // initial state
  grid.rd.ts.nstep = 2;
  grid.rd.ts.iter = 2;
  for (auto _ : state) {
    const mechanics::StressStatus s = mech.stress_update_loop(grid.ch, grid.rd, grid.wa, {});
    benchmark::DoNotOptimize(s.dsig_max);
  }
  // Points per iteration are 8 x numel. The rate counter divides by the time, giving points per
  // second.
  const double points = 8.0 * grid.rd.dims.numel;
  state.counters["points/s"] =
      benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate);
}
// Real time, because with threads the processor time of the main thread would understate the pass.
BENCHMARK(BM_ElasticStressPointPass)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
