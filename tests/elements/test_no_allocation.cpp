// The kernels that run for every element in every iteration allocate nothing.
// (The global allocation functions are replaced to count calls; GCC cannot see that the
// replaced pair matches.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "elements/strains.hpp"
#include "kernel_fixture.hpp"

namespace {
// Counts calls to the replaced global operator new; the test reads it before and after the kernels
// and compares the two values.
std::atomic<long> allocations{0};
}

// Every allocation through plain new is counted, then served by malloc; a zero-byte request asks
// for one byte so that a successful call returns a non-null pointer, and a failed malloc throws
// bad_alloc.
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both delete forms release with free to match the malloc in operator new; the sized form ignores
// its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace porvane;
using namespace porvane::test;

// Each patch gets its own mesh and buffers, all created before the count is read, so only
// allocations made by the kernels themselves are counted.
TEST(Kernels, AllocateNothingPerElement) {
  for (Patch p : {quad_patch(2), quad_patch(4), triangle6_patch(), hex_patch(), tet10_patch(),
                  prism_patch(26)}) {
    KernelMesh m(p);
    const int nd = m.d.ndim;
    std::vector<double> D(36, 0.0), K(30 * 30), C(30 * 10), F(30), M(100), q(3), G(10),
        u(10, 1.0), T(nd * nd, 0.0), grav = {0, 0, -9.81}, eps(6), v(6, 1.0);
    // Sets the diagonal of the 6x6 D: indices 0, 7, 14, 21, 28, 35.
    for (int i = 0; i < 6; ++i) D[i * 7] = 1.0;
    // Makes T the nd-by-nd identity, e.g. indices 0, 4, 8 when nd is 3.
    for (int a = 0; a < nd; ++a) T[a * (nd + 1)] = 1.0;
    StrainScratch scratch(m.d);
    std::vector<int> nnel, nvalel;
    // The push_back calls allocate, so these lists are filled before the snapshot.
    for (int e = 1; e <= m.d.numel; ++e) {
      nnel.push_back(m.n(e));
      nvalel.push_back(m.npts(e));
    }
    std::vector<double> unk(nd * m.d.numnp, 0.01), strain(6 * m.d.mnval * m.d.numel);
    // The snapshot follows all setup, so geometry and every kernel below run inside the counted
    // span.
    const long before = allocations.load();
    m.geometry(m.ch);
    for (int e = 1; e <= m.d.numel; ++e) {
      const int n = m.n(e), lt = m.ltype[e - 1], nc = nd * n;
      m.prepare(e);
      for (int pt = 1; pt <= m.npts(e); ++pt) {
        auto col = gradn_column(m.ge(e), pt);
        auto bp = bmat_point(FView<const double, 3>(m.bm()), pt);
        stiffness_matrix(m.d, n, lt, FView<const double, 2>(D.data(), 6, 6),
                         gradprod_block(FView<const double, 3>(m.gp()), pt), bp, col, 1.0,
                         FView<double, 2>(K.data(), nc, nc), 0);
        coupling_matrix(m.d, n, lt, FView<const double, 1>(v.data(), 6), col, bp, 1.0,
                        FView<double, 2>(C.data(), nc, n));
        internal_force_vector(m.d, n, lt, FView<const double, 1>(v.data(), 6), col, bp, 1.0,
                              FView<double, 1>(F.data(), nc));
      }
      sum_gradprod_blocks(m.gp(), m.npts(e));
      // The conductance matrix reads point block 1, and it is built only after the point blocks
      // have been summed.
      conductance_matrix(nd, n, FView<const double, 2>(T.data(), nd, nd),
                         gradprod_block(FView<const double, 3>(m.gp()), 1), FView<double, 2>(M.data(), n, n));
      gravity_vector(nd, n, m.ge(e), lt, m.ve(e), FView<const double, 2>(T.data(), nd, nd),
                     FView<const double, 1>(grav.data(), nd), FView<double, 1>(G.data(), n), m.npts(e));
      gravity_flux_terms(nd, n, m.ge(e), lt, 1, 1, 1, FView<const double, 2>(T.data(), nd, nd),
                         FView<const double, 1>(grav.data(), nd), FView<const double, 1>(u.data(), n),
                         FView<double, 1>(q.data(), nd));
    }
    strains_all_points(m.d, m.ch, nd, FView<const double, 1>(unk.data(), unk.size()),
                       view<1>(std::as_const(nvalel), m.d.numel), view<1>(std::as_const(nnel), m.d.numel),
                       view<2>(std::as_const(m.lnods), m.d.mnnel, m.d.numel),
                       view<1>(std::as_const(m.ltype), m.d.numel), FView<const double, 3>(m.g()),
                       view<3>(strain, 6, m.d.mnval, m.d.numel), scratch);
    // Any allocation made inside the counted span, on any patch, fails here.
    EXPECT_EQ(allocations.load() - before, 0);
  }
}
