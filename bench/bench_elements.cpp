// Per-element work of one Newton-Raphson iteration: gradient products and strain-displacement
// matrices, the stiffness of every point, and one conductance matrix with its gravity vector.
#include <benchmark/benchmark.h>

#include <vector>

#include "elements/element_geometry.hpp"
#include "elements/flow_kernels.hpp"
#include "elements/mech_kernels.hpp"

using namespace porvane;

namespace {

// A single element with its own geometry arrays. The constructor calls element_geometry, which
// fills gradn and volgp, and run() reads them afterwards; the remaining arrays are sized for the
// per-point kernels.
struct OneElement {
  ElementDims d;
  int ltype, n, npts;
  std::vector<double> coord, gradn, volgp, nodwidth, parcl, section, gradprod, bmat;
  std::vector<int> lnods, ltypes, itycl;
  Channels ch;

  OneElement(int ndim, int lt, std::vector<double> xyz)
      : ltype(lt), n(element_nodes(ndim, lt)), npts(element_points(ndim, lt)), coord(std::move(xyz)) {
    // The dims describe a mesh of exactly one element whose n nodes are all of its nodes.
    d = make_element_dims(ndim, 0, n, 1, n, npts, 1);
    gradn.assign(static_cast<size_t>(d.ngradn1) * d.ngradn2, 0.0);
    volgp.assign(d.mnval, 0.0);
    nodwidth.assign(n, 1.0);
    section.assign(1, 1.0);
    // The law tables are shaped 10 parameters by 200 entries by one material, the same shape the
    // views below give them. Every entry is zero here.
    parcl.assign(10 * 200, 0.0);
    itycl.assign(200, 0);
    // lnods holds the one-based node numbers 1..n, so the element refers to every coordinate
    // column in order.
    for (int k = 1; k <= n; ++k) lnods.push_back(k);
    ltypes = {lt};
    // gradprod has ndim*ndim values for each pair and each point. bmat has nbrows by ndim*mnnel
    // values for each point.
    gradprod.assign(static_cast<size_t>(ndim * ndim) * d.npairs * d.mnval, 0.0);
    bmat.assign(static_cast<size_t>(d.nbrows) * ndim * d.mnnel * d.mnval, 0.0);
    GeometryArrays a;
    a.coord = view<2>(std::as_const(coord), ndim, n);
    a.lnods = view<2>(lnods, n, 1);
    a.ltype = view<1>(std::as_const(ltypes), 1);
    a.gradn = view<3>(gradn, d.ngradn1, d.ngradn2, 1);
    a.volgp = view<2>(volgp, d.mnval, 1);
    a.nodwidth = view<1>(std::as_const(nodwidth), n);
    a.itycl = view<2>(std::as_const(itycl), 200, 1);
    a.parcl = view<3>(std::as_const(parcl), 10, 200, 1);
    a.section = view<1>(std::as_const(section), 1);
    element_geometry(d, ch, a);
  }
};

void run(benchmark::State& state, OneElement& el) {
  // nc is the number of displacement unknowns of the element, for example 2 x 4 = 8 for the
  // quadrilateral.
  const int nd = el.d.ndim, n = el.n, nc = nd * n;
  std::vector<double> D(36, 0.0), K(static_cast<size_t>(nc) * nc), M(static_cast<size_t>(n) * n),
      G(n), T(nd * nd, 0.0), grav(nd, 0.0);
  // A stride of 7 in a 6 x 6 array walks the diagonal, so D = 2I.
  for (int i = 0; i < 6; ++i) D[i * 7] = 2.0;
  // The same stride trick with nd + 1 makes T the nd x nd identity.
  for (int a = 0; a < nd; ++a) T[a * (nd + 1)] = 1.0;
  // Gravity acts along the last coordinate.
  grav[nd - 1] = -9.81;
  auto g = view<3>(std::as_const(el.gradn), el.d.ngradn1, el.d.ngradn2, 1);
  auto ge = element_gradn(g, 1);
  auto ve = element_volgp(view<2>(std::as_const(el.volgp), el.d.mnval, 1), 1);
  auto gp = view<3>(el.gradprod, nd * nd, el.d.npairs, el.d.mnval);
  auto bm = view<3>(el.bmat, el.d.nbrows, nd * el.d.mnnel, el.d.mnval);
  for (auto _ : state) {
    // The shape-function products are rebuilt in every iteration, so they are part of the timed
    // work.
    shape_functions_ip(el.d, el.ch, n, el.npts, ge, ve, el.ltype, gp, bm);
    // Stiffness is accumulated into K at every integration point, each point supplying its
    // gradprod block, bmat, gradient column and volume.
    for (int p = 1; p <= el.npts; ++p)
      stiffness_matrix(el.d, n, el.ltype, FView<const double, 2>(D.data(), 6, 6),
                       gradprod_block(FView<const double, 3>(gp), p),
                       bmat_point(FView<const double, 3>(bm), p), gradn_column(ge, p), ve(p),
                       FView<double, 2>(K.data(), nc, nc), 0);
    // The conductance matrix below reads block 1 of gradprod after this call, so the call must
    // precede it.
    sum_gradprod_blocks(gp, el.npts);
    conductance_matrix(nd, n, FView<const double, 2>(T.data(), nd, nd),
                       gradprod_block(FView<const double, 3>(gp), 1), FView<double, 2>(M.data(), n, n));
    gravity_vector(nd, n, ge, el.ltype, ve, FView<const double, 2>(T.data(), nd, nd),
                   FView<const double, 1>(grav.data(), nd), FView<double, 1>(G.data(), n), el.npts);
    benchmark::DoNotOptimize(K.data());
    benchmark::DoNotOptimize(M.data());
  }
}

void BM_Triangle(benchmark::State& s) {
  // The view is ndim by n, so each node's coordinates are adjacent: (0,0), (1,0.1), (0.2,1).
  OneElement el(2, 1, {0, 0, 1, 0.1, 0.2, 1});
  run(s, el);
}
void BM_Quad(benchmark::State& s) {
  OneElement el(2, 2, {0, 0, 1, 0.1, 1.1, 1, -0.1, 0.9});
  run(s, el);
}
void BM_Tetrahedron(benchmark::State& s) {
  OneElement el(3, 1, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  run(s, el);
}
void BM_Hexahedron(benchmark::State& s) {
  // The unit cube, with the bottom face's four nodes listed first and then the top face's.
  OneElement el(3, 3, {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
  run(s, el);
}

}  // namespace

BENCHMARK(BM_Triangle);
BENCHMARK(BM_Quad);
BENCHMARK(BM_Tetrahedron);
BENCHMARK(BM_Hexahedron);

namespace {
// Shape functions are evaluated once, outside the loop, so only the stiffness of point 1 is timed.
void BM_TriangleStiffnessOnly(benchmark::State& state) {
  OneElement el(2, 1, {0, 0, 1, 0.1, 0.2, 1});
  const int nd = 2, n = 3, nc = 6;
  std::vector<double> D(36, 0.0), K(nc * nc);
  for (int i = 0; i < 6; ++i) D[i * 7] = 2.0;
  auto g = view<3>(std::as_const(el.gradn), el.d.ngradn1, el.d.ngradn2, 1);
  auto ge = element_gradn(g, 1);
  auto ve = element_volgp(view<2>(std::as_const(el.volgp), el.d.mnval, 1), 1);
  auto gp = view<3>(el.gradprod, nd * nd, el.d.npairs, el.d.mnval);
  auto bm = view<3>(el.bmat, el.d.nbrows, nd * el.d.mnnel, el.d.mnval);
  shape_functions_ip(el.d, el.ch, n, el.npts, ge, ve, el.ltype, gp, bm);
  for (auto _ : state) {
    stiffness_matrix(el.d, n, el.ltype, FView<const double, 2>(D.data(), 6, 6),
                     gradprod_block(FView<const double, 3>(gp), 1),
                     bmat_point(FView<const double, 3>(bm), 1), gradn_column(ge, 1), ve(1),
                     FView<double, 2>(K.data(), nc, nc), 0);
    benchmark::DoNotOptimize(K.data());
  }
}
}  // namespace
BENCHMARK(BM_TriangleStiffnessOnly);
