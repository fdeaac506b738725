// Band and block-sparse storage of the global matrix and its add operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "system/global_matrix.hpp"

namespace porvane {
namespace {

// A dense reference matrix indexed by global equation and unknown (1-based).
struct Dense {
  int n;
  std::vector<double> a;
  explicit Dense(int n_) : n(n_), a(static_cast<size_t>(n_) * n_, 0.0) {}
  double& operator()(int J, int M) { return a[(J - 1) + static_cast<size_t>(M - 1) * n]; }
};

// Storage for both schemes over one mesh: numnp nodes, a full block pattern (every node
// coupled with every node, which is a valid pattern: ascending, diagonal included).
struct Both {
  SystemSizes band, sparse;
  std::vector<double> gband, gsparse, emat;
  std::vector<int> iasp, jasp;
  GlobalMatrix mb, ms;
  Both(int numnp, int ndf, int ndim, int mnnel, int mxdifn)
      : band(SystemSizes::band_storage(numnp, ndf, ndim, mnnel, mxdifn)),
        sparse(SystemSizes::block_sparse_storage(numnp, ndf, ndim, mnnel, numnp * numnp)),
        gband(band.gmat_size(), 0.0),
        gsparse(sparse.gmat_size(), 0.0),
        emat(sparse.emat_size(), 0.0),
        iasp(full_iasp(numnp)),
        jasp(full_jasp(numnp)),
        mb(band, gband, {}),
        ms(sparse, gsparse, emat, iasp, jasp) {}
  static std::vector<int> full_iasp(int numnp) {
    std::vector<int> v(numnp + 1);
    for (int n = 0; n <= numnp; ++n) v[n] = 1 + n * numnp;
    return v;
  }
  static std::vector<int> full_jasp(int numnp) {
    std::vector<int> v;
    for (int r = 1; r <= numnp; ++r)
      for (int c = 1; c <= numnp; ++c) v.push_back(c);
    return v;
  }
};

double val(int seed) { return 0.25 * ((seed * 37) % 23) - 2.0; }

TEST(GlobalMatrix, BandAndBlockSparseGiveTheSameMatrixAsTheDefinitions) {
  // Two triangles 1-2-3 and 2-4-3 (node numbers within mxdifn = 2), ndf = 4 with displacement
  // components 1..2 and two scalar unknowns 3, 4.
  const int numnp = 4, ndf = 4, ndim = 2, mnnel = 3;
  Both s(numnp, ndf, ndim, mnnel, 2);
  Dense ref(numnp * ndf);
  const std::vector<std::vector<int>> elements = {{1, 2, 3}, {2, 4, 3}};
  auto J = [&](int node, int dof) { return (node - 1) * ndf + dof; };
  int seed = 1;
  for (const auto& nodes : elements) {
    const int n = 3;
    std::vector<double> a(n), b(n), sv(n), K(n * n), S(n * ndim * n * ndim), C(n * ndim * n),
        B(n * 2 * n * 2);
    for (auto* v : {&a, &b, &sv, &K, &S, &C, &B})
      for (double& x : *v) x = val(seed++);
    FView<const double, 2> Kv(K.data(), n, n), Sv(S.data(), n * ndim, n * ndim),
        Cv(C.data(), n * ndim, n), Bv(B.data(), n * 2, n * 2);
    s.ms.zero_emat();
    for (GlobalMatrix* m : {&s.mb, &s.ms}) {
      m->assemble_vec2(n, nodes, 1.5, a, -0.5, b, /*coldof*/ 3, /*rowdof*/ 4);
      m->assemble_vec(n, nodes, 2.0, a, 4, 3);
      m->assemble_colscaled(n, nodes, 0.5, sv, Kv, 3, 3);
      m->assemble_mat(n, nodes, -1.25, Kv, 4, 4);
      m->assemble_nodal(2, n, nodes, 3.0, 0.75, 4, 3);
      m->assemble_disp_block(n, nodes, Sv);
      m->assemble_disp_coupling(n, nodes, Cv, 3);
      m->assemble_scalar_coupling(n, nodes, 0.3, Cv, 4);
      m->assemble_bc_node(2, 2, n, nodes, Bv);
      m->assemble_column(3, n, nodes, 0.7, b, 4, 4);
      m->assemble_entry(1, 3, nodes, 9.0, 1, 3);
    }
    s.ms.scatter_emat_sparse(nodes, n);
    // The definitions, in global numbering.
    for (int i = 1; i <= n; ++i) {
      const int p = nodes[i - 1];
      for (int j = 1; j <= n; ++j) {
        const int q = nodes[j - 1];
        ref(J(p, 4), J(q, 3)) += 1.5 * a[i - 1] - 0.5 * b[i - 1];
        ref(J(p, 3), J(q, 4)) += 2.0 * a[i - 1];
        ref(J(p, 3), J(q, 3)) += 0.5 * sv[j - 1] * Kv(i, j);
        ref(J(p, 4), J(q, 4)) += -1.25 * Kv(i, j);
        for (int c1 = 1; c1 <= ndim; ++c1) {
          for (int c2 = 1; c2 <= ndim; ++c2)
            ref(J(p, c1), J(q, c2)) += Sv((i - 1) * ndim + c1, (j - 1) * ndim + c2);
          ref(J(p, c1), J(q, 3)) -= Cv((i - 1) * ndim + c1, j);
          ref(J(p, 4), J(q, c1)) += 0.3 * Cv((j - 1) * ndim + c1, i);
        }
        for (int r = 1; r <= 2; ++r)
          for (int c = 1; c <= 2; ++c)
            ref(J(p, 2 + r), J(q, 2 + c)) += Bv((i - 1) * 2 + r, (j - 1) * 2 + c);
      }
    }
    const int k = nodes[1];
    ref(J(k, 3), J(k, 4)) += 3.0;
    for (int j = 1; j <= n; ++j) ref(J(k, 3), J(nodes[j - 1], 4)) += 0.75;
    for (int i = 1; i <= n; ++i) ref(J(nodes[i - 1], 4), J(nodes[2], 4)) += 0.7 * b[i - 1];
    ref(J(nodes[0], 3), J(nodes[2], 1)) += 9.0;
  }
  // The prescribed mechanical values after the element loop.
  const double Kn[4] = {1.0, 2.0, 3.0, 4.0};
  FView<const double, 2> Knv(Kn, 2, 2);
  for (GlobalMatrix* m : {&s.mb, &s.ms}) m->assemble_disp_nodal(3, 0.5, Knv);
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) ref(J(3, a), J(3, b)) += 0.5 * Knv(a, b);

  for (int Jr = 1; Jr <= numnp * ndf; ++Jr)
    for (int M = 1; M <= numnp * ndf; ++M) {
      EXPECT_DOUBLE_EQ(s.mb.entry(Jr, M), ref(Jr, M)) << "band J=" << Jr << " M=" << M;
      EXPECT_DOUBLE_EQ(s.ms.entry(Jr, M), ref(Jr, M)) << "sparse J=" << Jr << " M=" << M;
    }
}

TEST(GlobalMatrix, BandPositionsForOneUnknownPerNodeAndNeighbourCoupling) {
  // ndf = 1, mxdifn = 1: mbndh = 2, mbndl = 1, ldgmat = 5; A(J,J) in row 3, A(J-1,J) in row 2
  // and A(J+1,J) in row 4 of the full array.
  const auto s = SystemSizes::band_storage(3, 1, 1, 2, 1);
  EXPECT_EQ(s.mbndh, 2);
  EXPECT_EQ(s.mbndl, 1);
  EXPECT_EQ(s.mbndg, 3);
  EXPECT_EQ(s.ldgmat, 5);
  std::vector<double> g(s.gmat_size(), 0.0);
  GlobalMatrix m(s, g, {});
  const std::vector<int> nodes = {1, 2};
  m.assemble_entry(1, 1, nodes, 11.0, 1, 1);  // A(1,1)
  m.assemble_entry(1, 2, nodes, 12.0, 1, 1);  // A(1,2)
  m.assemble_entry(2, 1, nodes, 21.0, 1, 1);  // A(2,1)
  m.assemble_entry(2, 2, nodes, 22.0, 1, 1);  // A(2,2)
  FView<double, 2> gv(g.data(), 5, 3);
  EXPECT_EQ(gv(3, 1), 11.0);
  EXPECT_EQ(gv(4, 1), 21.0);  // A(2,1): row 2*1+1+2-1 = 4 of column 1
  EXPECT_EQ(gv(2, 2), 12.0);  // A(1,2): row 2*1+1+1-2 = 2 of column 2
  EXPECT_EQ(gv(3, 2), 22.0);
  double sum = 0;
  for (double x : g) sum += x;
  EXPECT_EQ(sum, 66.0);  // nothing else written, fill row 1 untouched
}

TEST(GlobalMatrix, SizesFromTheGeneralDataMatchTheBandFormulas) {
  // The reader's band sizes for ndf = 2, mxdifn = 3: mbandt = 7, mbndg = 15, mbndh = 8,
  // mbndl = 7, ldgmat = 23.
  Dimensions d;
  d.numnp = 10;
  d.ndf = 2;
  d.ndim = 2;
  d.mnnel = 4;
  d.isolve = 3;
  d.mxdifn = 3;
  d.mbandt = 7;
  d.numnu = 20;
  d.mbndg = 15;
  d.mbndh = 8;
  d.mbndl = 7;
  d.ldgmat = 23;
  d.ncgmat = 20;
  const auto from = SystemSizes::from(d);
  const auto band = SystemSizes::band_storage(10, 2, 2, 4, 3);
  EXPECT_EQ(from.mbndg, band.mbndg);
  EXPECT_EQ(from.mbndh, band.mbndh);
  EXPECT_EQ(from.mbndl, band.mbndl);
  EXPECT_EQ(from.ldgmat, band.ldgmat);
  EXPECT_EQ(from.ncgmat, band.ncgmat);
  EXPECT_EQ(band.ldgmat, 23);
}

TEST(GlobalMatrix, EdgeCasesOfTheAddOperations) {
  Both s(3, 1, 1, 3, 2);
  const std::vector<int> nodes = {1, 2, 3};
  const std::vector<double> a = {1, 2, 3};
  // n = 0 leaves both matrices untouched.
  for (GlobalMatrix* m : {&s.mb, &s.ms}) {
    m->assemble_vec(0, nodes, 1.0, a, 1, 1);
    m->assemble_nodal(1, 0, nodes, 1.0, 1.0, 1, 1);
  }
  for (double x : s.gband) EXPECT_EQ(x, 0.0);
  for (double x : s.emat) EXPECT_EQ(x, 0.0);
  // assemble_nodal with c1 = 0 still adds c2 along the whole row, diagonal included.
  s.mb.assemble_nodal(2, 3, nodes, 0.0, 5.0, 1, 1);
  EXPECT_EQ(s.mb.entry(2, 1), 5.0);
  EXPECT_EQ(s.mb.entry(2, 2), 5.0);
  EXPECT_EQ(s.mb.entry(2, 3), 5.0);
  EXPECT_EQ(s.mb.entry(1, 2), 0.0);
}

TEST(GlobalMatrix, ValueOnlySwitchSkipsEveryMatrixTerm) {
  Both s(3, 2, 2, 3, 2);
  const std::vector<int> nodes = {1, 2, 3};
  const std::vector<double> a = {1, 2, 3};
  std::vector<double> K(36, 1.0);
  FView<const double, 2> K3(K.data(), 3, 3), K6(K.data(), 6, 6), K63(K.data(), 6, 3),
      K2(K.data(), 2, 2);
  for (GlobalMatrix* m : {&s.mb, &s.ms}) {
    m->set_ivalueonly(1);
    m->assemble_vec2(3, nodes, 1, a, 1, a, 1, 2);
    m->assemble_vec(3, nodes, 1, a, 1, 2);
    m->assemble_colscaled(3, nodes, 1, a, K3, 1, 2);
    m->assemble_mat(3, nodes, 1, K3, 1, 2);
    m->assemble_nodal(1, 3, nodes, 1, 1, 1, 2);
    m->assemble_disp_block(3, nodes, K6);
    m->assemble_disp_coupling(3, nodes, K63, 1);
    m->assemble_scalar_coupling(3, nodes, 1, K63, 1);
    m->assemble_bc_node(2, 0, 3, nodes, K6);
    m->assemble_disp_nodal(1, 1, K2);
    m->assemble_column(1, 3, nodes, 1, a, 1, 1);
    m->assemble_entry(1, 2, nodes, 1, 1, 1);
  }
  s.ms.scatter_emat_sparse(nodes, 3);
  for (double x : s.gband) EXPECT_EQ(x, 0.0);
  for (double x : s.emat) EXPECT_EQ(x, 0.0);
  for (double x : s.gsparse) EXPECT_EQ(x, 0.0);
  // Back to assembling.
  s.mb.set_ivalueonly(0);
  s.mb.assemble_entry(1, 2, nodes, 1, 1, 1);
  EXPECT_EQ(s.mb.entry(1, 3), 1.0);
}

TEST(GlobalMatrix, ExcavatedElementsGiveUnitDiagonalsInBothStorages) {
  // Elements 1-2-3 and 2-3-4 are excavated; nodes 2 and 3 are shared and receive 2, 1 and 4
  // receive 1, on every unknown.  The band matrix gets the same diagonals.
  Both s(4, 2, 2, 3, 2);
  const std::vector<std::vector<int>> elements = {{1, 2, 3}, {2, 3, 4}};
  for (const auto& nodes : elements) {
    s.ms.zero_emat();
    for (int k = 1; k <= 3; ++k) {
      s.mb.assemble_unit_diagonal(k, nodes);
      s.ms.assemble_unit_diagonal(k, nodes);
      s.ms.assemble_unit_diagonal(k, nodes);  // assignment: a second call changes nothing
    }
    s.ms.scatter_emat_sparse(nodes, 3);
  }
  const double expect[] = {1, 2, 2, 1};
  for (int J = 1; J <= 8; ++J)
    for (int M = 1; M <= 8; ++M) {
      const double v = J == M ? expect[(J - 1) / 2] : 0.0;
      EXPECT_EQ(s.mb.entry(J, M), v) << J << " " << M;
      EXPECT_EQ(s.ms.entry(J, M), v) << J << " " << M;
    }
}

TEST(GlobalMatrix, ScatterAddsBothPositionsOfANodeListedTwiceAndSkipsMissingPairs) {
  // Pattern: node 1 couples with 1, 2; node 2 with 1, 2; node 3 only with itself.
  const auto sz = SystemSizes::block_sparse_storage(3, 1, 1, 3, 5);
  std::vector<double> g(sz.gmat_size(), 0.0), e(sz.emat_size(), 0.0);
  const std::vector<int> iasp = {1, 3, 5, 6}, jasp = {1, 2, 1, 2, 3};
  GlobalMatrix m(sz, g, e, iasp, jasp);
  const std::vector<int> nodes = {1, 2, 1};
  const std::vector<double> ones = {1, 1, 1};
  m.assemble_vec(3, nodes, 1.0, ones, 1, 1);
  m.scatter_emat_sparse(nodes, 3);
  EXPECT_EQ(m.entry(1, 1), 4.0);  // positions (1,1), (1,3), (3,1), (3,3)
  EXPECT_EQ(m.entry(1, 2), 2.0);
  EXPECT_EQ(m.entry(2, 1), 2.0);
  EXPECT_EQ(m.entry(2, 2), 1.0);
  // A node outside every element keeps its diagonal block for the prescribed values.
  const double k = 2.0;
  m.assemble_disp_nodal(3, 1.5, FView<const double, 2>(&k, 1, 1));
  EXPECT_EQ(m.entry(3, 3), 3.0);
  // A pair outside the pattern with a zero block adds nothing; with a term in it, the term is
  // not silently lost.
  m.zero_emat();
  const std::vector<int> outside = {1, 3};
  m.assemble_entry(1, 1, outside, 1.0, 1, 1);
  m.assemble_entry(2, 2, outside, 1.0, 1, 1);
  m.scatter_emat_sparse(outside, 2);
  EXPECT_EQ(m.entry(1, 1), 5.0);
  EXPECT_EQ(m.entry(3, 3), 4.0);
  EXPECT_EQ(m.entry(1, 3), 0.0);
  m.zero_emat();
  m.assemble_entry(1, 2, outside, 1.0, 1, 1);
  EXPECT_THROW(m.scatter_emat_sparse(outside, 2), std::logic_error);
}

TEST(GlobalMatrix, ScatterAndJournalSplitByRowsSumToTheWholeBitForBit) {
  // Seven nodes of a chain, each coupled with the nodes up to two away (fewer blocks at the
  // ends), two unknowns per node; elements of three nodes, one with a node listed twice.  The
  // values span many orders of magnitude, so that a different order of the additions to an
  // entry would change its bits.
  const int numnp = 7, ndf = 2, mnnel = 3;
  std::vector<int> iasp = {1}, jasp;
  for (int r = 1; r <= numnp; ++r) {
    for (int c = std::max(1, r - 2); c <= std::min(numnp, r + 2); ++c) jasp.push_back(c);
    iasp.push_back(static_cast<int>(jasp.size()) + 1);
  }
  const auto sz = SystemSizes::block_sparse_storage(numnp, ndf, 1, mnnel, static_cast<int>(jasp.size()));
  const std::vector<std::vector<int>> elements = {{1, 2, 3}, {3, 2, 1}, {2, 3, 4}, {5, 4, 3},
                                                  {4, 5, 6}, {6, 7, 5}, {7, 7, 6}};
  std::vector<std::vector<double>> emats;
  std::vector<RhsJournal> journals(elements.size());
  int seed = 1;
  for (std::size_t e = 0; e < elements.size(); ++e) {
    std::vector<double> em(sz.emat_size());
    for (double& x : em) {
      x = val(seed) * std::pow(10.0, 4 * (seed % 5) - 8);
      ++seed;
    }
    emats.push_back(em);
    for (int k = 0; k < 3; ++k)
      for (const int node : elements[e])
        for (int f = 0; f < ndf; ++f, ++seed)
          journals[e].add(static_cast<std::size_t>((node - 1) * ndf + f), val(seed) * std::pow(10.0, 3 * (seed % 6)));
  }
  // The whole scatter and journals, element after element.
  std::vector<double> g_whole(sz.gmat_size(), 0.0), r_whole(static_cast<std::size_t>(sz.numnu), 0.0);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    GlobalMatrix(sz, g_whole, emats[e], iasp, jasp).scatter_emat_sparse(elements[e], 3);
    journals[e].apply(r_whole);
  }
  // Every split into consecutive row ranges, each range adding the elements in their order:
  // of all rows, or of the rows 2..6 with the rows outside added whole.
  const GlobalMatrix whole(sz, g_whole, emats[0], iasp, jasp);
  for (const GlobalMatrix::RowRange split : {GlobalMatrix::RowRange{1, numnp}, GlobalMatrix::RowRange{2, 6}})
  for (int parts = 1; parts <= 9; ++parts) {
    SCOPED_TRACE("parts " + std::to_string(parts) + " of rows from " + std::to_string(split.first));
    std::vector<double> g(sz.gmat_size(), 0.0), r(static_cast<std::size_t>(sz.numnu), 0.0);
    std::vector<GlobalMatrix::RowRange> ranges = {{1, split.first - 1}, {split.last + 1, numnp}};
    int next_row = split.first;
    for (int part = 0; part < parts; ++part) {
      const GlobalMatrix::RowRange rows = whole.row_part(split, part, parts);
      if (rows.first > rows.last) continue;
      EXPECT_EQ(rows.first, next_row);
      next_row = rows.last + 1;
      // About the same number of blocks in each range: at most one row's more than a share.
      const int blocks = iasp[static_cast<std::size_t>(rows.last)] - iasp[static_cast<std::size_t>(rows.first - 1)];
      const int all = iasp[static_cast<std::size_t>(split.last)] - iasp[static_cast<std::size_t>(split.first - 1)];
      EXPECT_LE(blocks, all / parts + 5);
      ranges.push_back(rows);
    }
    EXPECT_EQ(next_row, split.last + 1);  // the ranges cover every row of the split once
    for (const GlobalMatrix::RowRange rows : ranges)
      for (std::size_t e = 0; e < elements.size(); ++e) {
        GlobalMatrix(sz, g, emats[e], iasp, jasp).scatter_emat_sparse(elements[e], 3, rows.first, rows.last);
        journals[e].apply(r, static_cast<std::size_t>((rows.first - 1) * ndf),
                          static_cast<std::size_t>(rows.last * ndf));
      }
    EXPECT_EQ(std::memcmp(g.data(), g_whole.data(), g.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(r.data(), r_whole.data(), r.size() * sizeof(double)), 0);
  }
  // A range of rows leaves the other rows untouched; an empty one adds nothing.
  std::vector<double> g(sz.gmat_size(), 0.0), r(static_cast<std::size_t>(sz.numnu), 0.0);
  GlobalMatrix(sz, g, emats[3], iasp, jasp).scatter_emat_sparse(elements[3], 3, 4, 4);
  GlobalMatrix(sz, g, emats[3], iasp, jasp).scatter_emat_sparse(elements[3], 3, 6, 5);
  journals[3].apply(r, 6, 8);
  const GlobalMatrix part(sz, g, emats[3], iasp, jasp);
  bool row_added = false, rhs_added = false;
  for (int J = 1; J <= sz.numnu; ++J) {
    const bool owned = (J - 1) / ndf + 1 == 4;
    for (int M = 1; M <= sz.numnu; ++M) {
      if (!owned) {
        EXPECT_EQ(part.entry(J, M), 0.0) << J << " " << M;
      }
      row_added = row_added || (owned && part.entry(J, M) != 0.0);
    }
    if (!owned) {
      EXPECT_EQ(r[static_cast<std::size_t>(J - 1)], 0.0) << J;
    }
    rhs_added = rhs_added || (owned && r[static_cast<std::size_t>(J - 1)] != 0.0);
  }
  EXPECT_TRUE(row_added);
  EXPECT_TRUE(rhs_added);
}

TEST(GlobalMatrix, BandEntryOutsideTheBandIsRefused) {
  // mxdifn = 1: nodes 1 and 3 of one element break the bound.
  const auto s = SystemSizes::band_storage(3, 1, 1, 2, 1);
  std::vector<double> g(s.gmat_size(), 0.0);
  GlobalMatrix m(s, g, {});
  const std::vector<int> nodes = {1, 3};
  EXPECT_THROW(m.assemble_entry(1, 2, nodes, 1.0, 1, 1), std::logic_error);
  for (double v : g) EXPECT_EQ(v, 0.0);
}

TEST(GlobalMatrix, QuasiExplicitBandTakesTheDiagonalAndDropsZeroCouplings) {
  // mxdifn = 0 (the quasi-explicit scheme): the element's couplings between its nodes are 0,
  // they have no place in the band and are passed over; the diagonal terms are kept.
  const auto s = SystemSizes::band_storage(2, 1, 1, 2, 0);
  std::vector<double> g(s.gmat_size(), 0.0);
  GlobalMatrix m(s, g, {});
  const std::vector<int> nodes = {1, 2};
  m.assemble_entry(1, 1, nodes, 3.0, 1, 1);
  m.assemble_entry(2, 2, nodes, 5.0, 1, 1);
  m.assemble_entry(1, 2, nodes, 0.0, 1, 1);
  m.assemble_entry(2, 1, nodes, 0.0, 1, 1);
  double sum = 0.0;
  for (double v : g) sum += v;
  EXPECT_EQ(sum, 8.0);
  EXPECT_THROW(m.assemble_entry(1, 2, nodes, 1e-300, 1, 1), std::logic_error);
}

}  // namespace
}  // namespace porvane
