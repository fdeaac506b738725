// Small meshes, patterns and a scratch directory for the tests of the global system.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "system/sparse_pattern.hpp"

namespace porvane::testing {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh directory per test for the files that the channels write.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("porvane-system-" + std::string(info->test_suite_name()) + "-" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(int unit) const { return slurp(dir / ("fort." + std::to_string(unit))); }
  fs::path dir;
};

// Element connectivity: lnods(mnnel, numel), nnel(numel).
struct Mesh {
  int numnp = 0, numel = 0, mnnel = 0;
  std::vector<int> lnods, nnel;
  FView<const int, 2> lnods_view() const { return {lnods.data(), mnnel, numel}; }
  void add(const std::vector<int>& nodes) {
    for (int i = 0; i < mnnel; ++i)
      lnods.push_back(i < static_cast<int>(nodes.size()) ? nodes[i] : 0);
    nnel.push_back(static_cast<int>(nodes.size()));
    ++numel;
  }
  // Largest node-number difference within an element.
  int mxdifn() const {
    int d = 0;
    for (int e = 0; e < numel; ++e) {
      int lo = 1 << 30, hi = 0;
      for (int i = 0; i < nnel[e]; ++i) {
        lo = std::min(lo, lnods[e * mnnel + i]);
        hi = std::max(hi, lnods[e * mnnel + i]);
      }
      d = std::max(d, hi - lo);
    }
    return d;
  }
};

// nx x ny nodes, four-node quadrilaterals, numbered row by row.
inline Mesh quad_mesh(int nx, int ny) {
  Mesh m;
  m.numnp = nx * ny;
  m.mnnel = 4;
  auto id = [&](int i, int j) { return 1 + i + j * nx; };
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i) m.add({id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
  return m;
}

// The node-element incidence table nodelem(mxelnode, numnp), rows ended by 0.
struct NodeElem {
  int mxelnode = 0;
  std::vector<int> table;
  FView<const int, 2> view(int numnp) const { return {table.data(), mxelnode, numnp}; }
};
inline NodeElem node_elements(const Mesh& m) {
  std::vector<std::vector<int>> rows(m.numnp + 1);
  for (int e = 0; e < m.numel; ++e)
    for (int i = 0; i < m.nnel[e]; ++i) {
      auto& r = rows[m.lnods[e * m.mnnel + i]];
      if (std::find(r.begin(), r.end(), e + 1) == r.end()) r.push_back(e + 1);
    }
  NodeElem ne;
  for (int n = 1; n <= m.numnp; ++n)
    ne.mxelnode = std::max(ne.mxelnode, static_cast<int>(rows[n].size()));
  ne.mxelnode = std::max(ne.mxelnode, 1);
  ne.table.assign(static_cast<size_t>(ne.mxelnode) * m.numnp, 0);
  for (int n = 1; n <= m.numnp; ++n)
    for (size_t k = 0; k < rows[n].size(); ++k) ne.table[(n - 1) * ne.mxelnode + k] = rows[n][k];
  return ne;
}

// The block-sparse pattern of a mesh, built with sparse_structure (report to fort.<unit>).
struct Pattern {
  std::vector<int> iasp, jasp;
  int nz = 0;
};
inline Pattern pattern_of(const Mesh& m, int ndf, Channels& ch, int unit) {
  const NodeElem ne = node_elements(m);
  Pattern p;
  // Room: every node with every node of its elements.
  p.nz = m.numnp * (ne.mxelnode * (m.mnnel - 1) + 1);
  p.iasp.assign(m.numnp + 1, 0);
  p.jasp.assign(p.nz, 0);
  const auto sz = SystemSizes::block_sparse_storage(m.numnp, ndf, 2, m.mnnel, p.nz);
  const int total = sparse_structure(m.lnods_view(), ne.view(m.numnp), m.nnel, p.iasp, p.jasp,
                                     sz, ch, unit);
  p.jasp.resize(total);
  p.nz = total;
  return p;
}

}  // namespace porvane::testing

#include "system/global_matrix.hpp"

namespace porvane::testing {

// A conductance-like operator on a mesh of four-node quadrilaterals (unit squares): per
// unknown f the conduction matrix, an advective part (zero row sums, not symmetric) scaled by
// `advect` and a lumped storage term `storage` per node, and for ndf >= 2 a weak coupling of
// each unknown with the next.  The same calls serve both storages.
inline void assemble_operator(GlobalMatrix& m, const Mesh& mesh, double advect, double storage) {
  static const double K[16] = {4.0 / 6, -1.0 / 6, -2.0 / 6, -1.0 / 6, -1.0 / 6, 4.0 / 6,
                               -1.0 / 6, -2.0 / 6, -2.0 / 6, -1.0 / 6, 4.0 / 6, -1.0 / 6,
                               -1.0 / 6, -2.0 / 6, -1.0 / 6, 4.0 / 6};
  // Flow along the node cycle of the element: N(i,i) = 1, N(i,next(i)) = -1.
  static const double N[16] = {1, 0, 0, -1, -1, 1, 0, 0, 0, -1, 1, 0, 0, 0, -1, 1};
  const FView<const double, 2> Kv(K, 4, 4), Nv(N, 4, 4);
  const int ndf = m.sizes().ndf;
  for (int e = 0; e < mesh.numel; ++e) {
    std::span<const int> nodes(&mesh.lnods[static_cast<size_t>(e) * mesh.mnnel], 4);
    if (m.sizes().block_sparse()) m.zero_emat();
    for (int f = 1; f <= ndf; ++f) {
      m.assemble_mat(4, nodes, 1.0 + 0.5 * (f - 1), Kv, f, f);
      if (advect != 0.0) m.assemble_mat(4, nodes, advect, Nv, f, f);
      for (int i = 1; i <= 4; ++i) m.assemble_nodal(i, 4, nodes, storage, 0.0, f, f);
      if (f > 1) m.assemble_mat(4, nodes, 0.05, Kv, f - 1, f);
    }
    if (m.sizes().block_sparse()) m.scatter_emat_sparse(nodes, 4);
  }
}

// Both storages of the operator over one mesh.
struct TwoStorages {
  SystemSizes band, sparse;
  Pattern pat;
  std::vector<double> gband, gsparse, emat;
  TwoStorages(const Mesh& mesh, int ndf, double advect, double storage, Channels& ch,
              int unit = 7) {
    pat = pattern_of(mesh, ndf, ch, unit);
    band = SystemSizes::band_storage(mesh.numnp, ndf, 2, mesh.mnnel, mesh.mxdifn());
    sparse = SystemSizes::block_sparse_storage(mesh.numnp, ndf, 2, mesh.mnnel, pat.nz);
    gband.assign(band.gmat_size(), 0.0);
    gsparse.assign(sparse.gmat_size(), 0.0);
    emat.assign(sparse.emat_size(), 0.0);
    GlobalMatrix mb(band, gband, {});
    GlobalMatrix ms(sparse, gsparse, emat, pat.iasp, pat.jasp);
    assemble_operator(mb, mesh, advect, storage);
    assemble_operator(ms, mesh, advect, storage);
  }
  FView<const double, 2> sparse_view() const {
    return {gsparse.data(), sparse.ldgmat, sparse.ncgmat};
  }
};

}  // namespace porvane::testing
