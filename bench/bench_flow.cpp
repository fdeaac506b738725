// The flow and heat element over a mesh of quadrilaterals: one assembly of the non-isothermal
// two-phase equations (element preparation and all term groups of every element) per
// benchmark iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "base/channels.hpp"
#include "elements/element_geometry.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/hysteresis.hpp"
#include "system/global_matrix.hpp"

namespace {

using namespace porvane;
using namespace porvane::flow;

// An n x n mesh of quadrilaterals with every array the flow-heat element reads or writes. arrays()
// returns views into these vectors, so they must keep their size while those views are used.
struct Problem {
  int nx;
  ElementDims ed;
  FlowParams p;
  TimeState ts;
  std::vector<double> coord, gradn, volgp, nodwidth, section, gradprod, bmat, parcl, unk, unk2, unkinc,
      grhs, depvn, depve, hysnode, hyselem, elfactor, hvar, salt, grav, gmat, emat;
  std::vector<int> lnods, ltype, itycl, ihysmat, nnel, imatel;
  std::vector<double> suct;
  MaterialModelSet models;
  SystemSizes ss;

  explicit Problem(int n) : nx(n) {
    // For n = 20 this gives 441 nodes and 400 elements.
    const int nn = (n + 1) * (n + 1), ne = n * n;
    ed = make_element_dims(2, 0, nn, ne, 4, 4, 1);
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        // Coordinates are stored x then y per node, shifted up to 0.1 so that no element is a
        // perfect square.
        coord.push_back(i + 0.1 * std::sin(j));
        coord.push_back(j + 0.1 * std::cos(i));
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // a is the one-based number of the lower-left node. The nodes run counterclockwise: for n
        // = 20 the first element has nodes 1, 2, 23, 22.
        const int a = j * (n + 1) + i + 1;
        lnods.insert(lnods.end(), {a, a + 1, a + n + 2, a + n + 1});
        ltype.push_back(2);
      }
    p.ed = ed;
    p.ndim = 2;
    p.numnp = nn;
    p.ioptpl = p.ioptpg = p.iopttemp = 1;
    // Three unknowns per node. The loops below read them per node as liquid pressure, gas pressure
    // and temperature.
    p.ndf = 3;
    p.iordpl = 1;
    p.iordpg = 2;
    p.iordt = 3;
    p.iordrhog = 1;
    p.iordrhol = 2;
    p.nvdvn = 5;
    p.idvnpl = 3;
    p.idvnpg = 4;
    p.idvnt = 5;
    p.iordsl = 1;
    p.iordpor = 7;
    p.iordperm = 11;
    p.iordtherm = 14;
    p.theta = p.epsilon = 1.0;
    ts.dtime = 3600.0;
    // p.ts points at this object's own member, so a copied or moved Problem would keep pointing at
    // the old one.
    p.ts = &ts;
    p.tcons = 20.0;
    p.pgcons = 0.1;
    ts.nstep = 2;
    gradn.assign(static_cast<std::size_t>(ed.ngradn1) * ed.ngradn2 * ne, 0.0);
    volgp.assign(static_cast<std::size_t>(ed.mnval) * ne, 0.0);
    nodwidth.assign(nn, 1.0);
    section.assign(ne, 1.0);
    gradprod.assign(static_cast<std::size_t>(4 * ed.npairs * ed.mnval), 0.0);
    bmat.assign(static_cast<std::size_t>(ed.nbrows * 8 * ed.mnval), 0.0);
    itycl.assign(200, 1);
    // Entry 14, counting from one, gets type 6.
    itycl[13] = 6;
    parcl.assign(2000, 0.0);
    // The defaults are written first, so the par() overrides below win.
    apply_law_defaults(FView<double, 3>(parcl.data(), 10, 200, 1));
    // One-based parameter i of entry c, stored 10 per entry. For example, par(3, 6) is index 52.
    auto par = [&](int i, int c) -> double& { return parcl[static_cast<std::size_t>((c - 1) * 10 + i - 1)]; };
    par(1, 6) = 0.1;
    par(3, 6) = 0.4;
    par(5, 6) = 1.0;
    par(2, 14) = 1.0;
    par(3, 14) = 3.0;
    par(5, 14) = 1.0;
    // nu = 3 unknowns per node. unk and unk2 hold three such columns and unkinc two.
    const auto nu = static_cast<std::size_t>(nn * 3);
    unk.assign(3 * nu, 0.0);
    unk2.assign(3 * nu, 0.0);
    for (int i = 0; i < nn; ++i) {
      unk[3 * i] = -0.2 + 0.01 * std::sin(i);
      unk[3 * i + 1] = 0.1;
      unk[3 * i + 2] = 20.0 + std::cos(i);
      // unk2 is unk shifted by a small step (+1e-3 liquid pressure, gas pressure 0.101, +0.5
      // temperature), so the state has changed between the two.
      unk2[3 * i] = unk[3 * i] + 1e-3;
      unk2[3 * i + 1] = 0.101;
      unk2[3 * i + 2] = unk[3 * i + 2] + 0.5;
    }
    unkinc.assign(2 * nu, 0.0);
    grhs.assign(nu, 0.0);
    depvn.assign(5 * 2 * static_cast<std::size_t>(nn), 0.0);
    depve.assign(15 * static_cast<std::size_t>(ne), 0.0);
    for (int e = 0; e < ne; ++e) {
      depve[static_cast<std::size_t>(e * 15 + 6)] = 0.3;
      // Entries 10 and 12 of each element share one value, and entries 0 to 3 are set by the loop
      // below.
      depve[static_cast<std::size_t>(e * 15 + 10)] = depve[static_cast<std::size_t>(e * 15 + 12)] = 1e-13;
      depve[static_cast<std::size_t>(e * 15 + 13)] = 0.5;
      depve[static_cast<std::size_t>(e * 15 + 14)] = 1.5;
      for (int k = 0; k < 4; ++k) depve[static_cast<std::size_t>(e * 15 + k)] = 0.8;
    }
    nnel.assign(static_cast<std::size_t>(ne), 4);
    imatel.assign(static_cast<std::size_t>(ne), 1);
    suct.assign(static_cast<std::size_t>(ne), 0.0);
    hysnode.assign(4 * static_cast<std::size_t>(nn), 0.0);
    hyselem.assign(4 * static_cast<std::size_t>(ne), 0.0);
    elfactor.assign(5 * static_cast<std::size_t>(ne), 0.0);
    salt.assign(nn, 0.0);
    ihysmat.assign(1, 0);
    grav = {0.0, -9.81e-6, 0.0, -9.81e-6};
    // Band storage for nn nodes with 3 unknowns each. gmat and emat are then sized from it.
    ss = SystemSizes::band_storage(nn, 3, 2, 4, n + 2);
    gmat.assign(static_cast<std::size_t>(ss.gmat_size()), 0.0);
    emat.assign(static_cast<std::size_t>(ss.emat_size()), 0.0);
  }

  // Reads the material models into the member models, which the returned arrays point to. The
  // result is valid only while this Problem lives, and each call reads the models again.
  FlowArrays arrays() {
    models = MaterialModelSet::read({FView<const int, 2>(itycl.data(), 200, 1),
                                     FView<const double, 3>(parcl.data(), 10, 200, 1)});
    FlowArrays a;
    a.models = &models;
    a.ihysmat = FView<const int, 1>(ihysmat.data(), 1);
    a.gradn = FView<const double, 3>(gradn.data(), ed.ngradn1, ed.ngradn2, ed.numel);
    a.volgp = FView<const double, 2>(volgp.data(), ed.mnval, ed.numel);
    a.gradprod = FView<double, 3>(gradprod.data(), 4, ed.npairs, ed.mnval);
    a.bmat = FView<const double, 3>(bmat.data(), ed.nbrows, 8, ed.mnval);
    a.grav = grav;
    a.unk = unk;
    a.unk2 = unk2;
    a.unkinc = unkinc;
    a.depvn = FView<double, 3>(depvn.data(), 5, 2, ed.numnp);
    a.depve = FView<double, 2>(depve.data(), 15, ed.numel);
    a.hysnode = FView<double, 3>(hysnode.data(), 4, ed.numnp, 1);
    a.hyselem = FView<double, 2>(hyselem.data(), 4, ed.numel);
    a.elfactor = FView<const double, 2>(elfactor.data(), 5, ed.numel);
    a.salt_acc = salt;
    a.grhs = grhs;
    return a;
  }
};

void BM_FlowHeatAssembly(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Problem pb(n);
  // The channels write into a folder of their own in the temporary directory, created first.
  const auto dir = std::filesystem::temp_directory_path() / "porvane_bench_flow";
  std::filesystem::create_directories(dir);
  Channels ch(dir.string());
  GeometryArrays g;
  g.coord = FView<const double, 2>(pb.coord.data(), 2, pb.ed.numnp);
  g.lnods = FView<int, 2>(pb.lnods.data(), 4, pb.ed.numel);
  g.ltype = FView<const int, 1>(pb.ltype.data(), pb.ed.numel);
  g.gradn = FView<double, 3>(pb.gradn.data(), pb.ed.ngradn1, pb.ed.ngradn2, pb.ed.numel);
  g.volgp = FView<double, 2>(pb.volgp.data(), pb.ed.mnval, pb.ed.numel);
  g.nodwidth = FView<const double, 1>(pb.nodwidth.data(), pb.ed.numnp);
  g.itycl = FView<const int, 2>(pb.itycl.data(), 200, 1);
  g.parcl = FView<const double, 3>(pb.parcl.data(), 10, 200, 1);
  g.section = FView<const double, 1>(pb.section.data(), pb.ed.numel);
  // Element geometry is computed once for the whole mesh, outside the timing, filling gradn and
  // volgp.
  element_geometry(pb.ed, ch, g);
  LawMemory mem;
  FlowWork w(pb.p, ch, mem);
  const FlowArrays a = pb.arrays();
  GlobalMatrix gm(pb.ss, pb.gmat, pb.emat);
  // The nodal dependent variables are started once from unk2 before the timed loop.
  nodal_depvar_start(pb.p, 2, 2, pb.unk2, a.depvn, a.shared(), 0, w);
  for (auto _ : state) {
    for (int iel = 1; iel <= pb.ed.numel; ++iel) {
      FlowElement e;
      e.iel = iel;
      e.ltype = 2;
      e.n = 4;
      e.npts = 4;
      e.nodes = std::span<const int>(&pb.lnods[static_cast<std::size_t>((iel - 1) * 4)], 4);
      // ve accumulates the volumes of the element's four integration points.
      for (int q = 1; q <= 4; ++q) e.ve += a.volgp(q, iel);
      // The element's pressures and temperature are the plain means over its four nodes. k is
      // one-based, hence 3*(k-1).
      double pl = 0, pg = 0, t = 0;
      for (int k : e.nodes) {
        pl += pb.unk2[static_cast<std::size_t>(3 * (k - 1))];
        pg += pb.unk2[static_cast<std::size_t>(3 * (k - 1) + 1)];
        t += pb.unk2[static_cast<std::size_t>(3 * (k - 1) + 2)];
      }
      e.pl_th = pl / 4;
      e.pg_th = pg / 4;
      e.t_th = t / 4;
      // gradprod and bmat are single-element buffers shared by all elements. They must be refilled
      // for each element before flow_elem_prep and flow_heat_element read them, and in that order.
      shape_functions_ip(pb.ed, ch, 4, 4, element_gradn(a.gradn, iel), element_volgp(a.volgp, iel), 2, a.gradprod,
                         FView<double, 3>(pb.bmat.data(), pb.ed.nbrows, 8, pb.ed.mnval));
      flow_elem_prep(pb.p, a, e, w);
      flow_heat_element(pb.p, a, gm, e, w);
    }
    benchmark::DoNotOptimize(pb.grhs.data());
  }
  // Items are elements, so the rate is elements assembled per second.
  state.SetItemsProcessed(state.iterations() * pb.ed.numel);
}
// 20 gives 400 elements and 60 gives 3 600.
BENCHMARK(BM_FlowHeatAssembly)->Arg(20)->Arg(60);

// The per-node and per-element updates of a Newton-Raphson pass and a step on n x n
// quadrilaterals: the saturations of every element node (retention curve at each node of each
// element, as after a converged step) and the nodal dependent variables with their
// derivatives (liquid and gas densities), shared among the threads whatever the count; where
// the threads stop being slower than one thread is the count from which sharing pays
// (UpdateThreads::default_min_items).
void BM_NodalUpdates(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // The first field is the thread count from the argument; the second is fixed at 1.
  const UpdateThreads threads{static_cast<int>(state.range(1)), 1};
  Problem pb(n);
  const FlowArrays fa = pb.arrays();
  const auto dir = std::filesystem::temp_directory_path() / "porvane_bench_nodal_updates";
  std::filesystem::create_directories(dir);
  Channels ch(dir.string());
  LawMemory mem;
  FlowWork w(pb.p, ch, mem);
  HystArrays h;
  h.lnods = FView<const int, 2>(pb.lnods.data(), 4, pb.ed.numel);
  h.nnel = FView<const int, 1>(pb.nnel.data(), pb.ed.numel);
  h.imatel = FView<const int, 1>(pb.imatel.data(), pb.ed.numel);
  h.ihysmat = fa.ihysmat;
  h.models = fa.models;
  h.depve = fa.depve;
  h.hysnode = fa.hysnode;
  h.hyselem = fa.hyselem;
  h.suctelem = FView<double, 1>(pb.suct.data(), pb.ed.numel);
  // The shared view of the models is taken once, outside the timing.
  const SharedModels m1 = fa.models->shared();
  for (auto _ : state) {
    // The hysteresis update runs before the nodal variables are restarted, each pass using unk and
    // unk2.
    hyst_update_conv(ch, pb.p, h, 2, pb.unk, pb.unk2, mem.retention, threads);
    nodal_depvar_start(pb.p, 2, 2, pb.unk2, fa.depvn, m1, 0, w, threads);
    benchmark::DoNotOptimize(pb.depve.data());
    benchmark::DoNotOptimize(pb.depvn.data());
  }
  // Nodes times iterations over time is a rate. kInvert turns it into time per node, so smaller is
  // better.
  state.counters["us/node"] = benchmark::Counter(
      static_cast<double>(pb.ed.numnp), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The scratch folder is removed after the run.
  std::filesystem::remove_all(dir);
}
// Five mesh sizes times four thread counts: 20 runs. For example, n = 256 gives 66 049 nodes.
BENCHMARK(BM_NodalUpdates)
    ->ArgNames({"n", "threads"})
    ->ArgsProduct({{16, 32, 64, 128, 256}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
