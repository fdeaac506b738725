// Generated meshes and assembled systems shared by the benchmarks of the global system.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fview.hpp"
#include "system/global_matrix.hpp"
#include "system/sparse_pattern.hpp"

namespace porvane::bench {

// Element connectivity of a structured mesh: four-node quadrilaterals in 2-D (n x n nodes) or
// eight-node hexahedra in 3-D (n x n x n nodes), numbered lexicographically.
struct Mesh {
  int ndim = 2, numnp = 0, numel = 0, mnnel = 0, mxdifn = 0;
  std::vector<int> lnods, nnel;
};

inline Mesh structured_mesh(int ndim, int n) {
  Mesh m;
  m.ndim = ndim;
  if (ndim == 2) {
    m.numnp = n * n;
    m.mnnel = 4;
    auto id = [&](int i, int j) { return 1 + i + j * n; };
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i)
        for (int v : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)}) m.lnods.push_back(v);
    m.mxdifn = n + 1;
  } else {
    m.numnp = n * n * n;
    m.mnnel = 8;
    auto id = [&](int i, int j, int k) { return 1 + i + j * n + k * n * n; };
    for (int k = 0; k + 1 < n; ++k)
      for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i)
          for (int v : {id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k),
                        id(i, j, k + 1), id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1),
                        id(i, j + 1, k + 1)})
            m.lnods.push_back(v);
    m.mxdifn = n * n + n + 1;
  }
  m.numel = static_cast<int>(m.lnods.size()) / m.mnnel;
  m.nnel.assign(m.numel, m.mnnel);
  return m;
}

// A scratch directory for the listing that the pattern builder and the solver write.
inline Channels& scratch_channels() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / "porvane-bench-system";
    std::filesystem::create_directories(d);
    return d.string();
  }();
  static Channels ch(dir);
  return ch;
}

// A conductance-like element operator: per unknown the Laplacian of the element's node graph
// (zero row sums), a lumped storage term, and for ndf >= 2 a weak coupling of each unknown
// with the next.
struct Operator {
  int nn;
  std::vector<double> K;
  double storage;
  explicit Operator(int nn_, double storage_ = 0.02) : nn(nn_), K(nn_ * nn_), storage(storage_) {
    for (int j = 0; j < nn; ++j)
      for (int i = 0; i < nn; ++i) K[i + j * nn] = i == j ? 1.0 : -1.0 / (nn - 1);
  }
  void assemble_element(GlobalMatrix& m, std::span<const int> nodes) const {
    FView<const double, 2> Kv(K.data(), nn, nn);
    const int ndf = m.sizes().ndf;
    for (int f = 1; f <= ndf; ++f) {
      m.assemble_mat(nn, nodes, 1.0 + 0.25 * (f - 1), Kv, f, f);
      for (int i = 1; i <= nn; ++i) m.assemble_nodal(i, nn, nodes, storage, 0.0, f, f);
      if (f > 1) m.assemble_mat(nn, nodes, 0.05, Kv, f - 1, f);
    }
  }
  // One full assembly of the mesh (zeroing included).
  void assemble(GlobalMatrix& m, const Mesh& mesh) const {
    m.zero_gmat();
    const bool sparse = m.sizes().block_sparse();
    for (int e = 0; e < mesh.numel; ++e) {
      std::span<const int> nodes(&mesh.lnods[static_cast<size_t>(e) * mesh.mnnel], mesh.mnnel);
      if (sparse) m.zero_emat();
      assemble_element(m, nodes);
      if (sparse) m.scatter_emat_sparse(nodes, mesh.mnnel);
    }
  }
};

// The pattern of a mesh (node-element table built here, as the preparation does).
struct Pattern {
  std::vector<int> iasp, jasp;
  int nz = 0;
};
inline Pattern build_pattern(const Mesh& m, int ndf) {
  std::vector<int> count(m.numnp + 1, 0);
  for (int v : m.lnods) ++count[v];
  const int mxelnode = *std::max_element(count.begin(), count.end());
  std::vector<int> nodelem(static_cast<size_t>(mxelnode) * m.numnp, 0), fill(m.numnp + 1, 0);
  for (int e = 0; e < m.numel; ++e)
    for (int i = 0; i < m.mnnel; ++i) {
      const int v = m.lnods[static_cast<size_t>(e) * m.mnnel + i];
      nodelem[static_cast<size_t>(v - 1) * mxelnode + fill[v]++] = e + 1;
    }
  Pattern p;
  const int room = m.numnp * (m.ndim == 2 ? 9 : 27);
  p.iasp.assign(m.numnp + 1, 0);
  p.jasp.assign(room, 0);
  const auto s = SystemSizes::block_sparse_storage(m.numnp, ndf, m.ndim, m.mnnel, room);
  p.nz = sparse_structure(FView<const int, 2>(m.lnods.data(), m.mnnel, m.numel),
                          FView<const int, 2>(nodelem.data(), mxelnode, m.numnp), m.nnel, p.iasp,
                          p.jasp, s, scratch_channels(), 7);
  p.jasp.resize(p.nz);
  return p;
}

// An assembled block-sparse system with its right-hand side, kept between benchmarks of the
// same mesh and unknown count.
struct SparseSystem {
  Mesh mesh;
  Pattern pat;
  SystemSizes s;
  std::vector<double> gmat, emat, b;
  SparseSystem(int ndim, int n, int ndf) : mesh(structured_mesh(ndim, n)) {
    pat = build_pattern(mesh, ndf);
    s = SystemSizes::block_sparse_storage(mesh.numnp, ndf, ndim, mesh.mnnel, pat.nz);
    gmat.assign(s.gmat_size(), 0.0);
    emat.assign(s.emat_size(), 0.0);
    GlobalMatrix m(s, gmat, emat, pat.iasp, pat.jasp);
    Operator(mesh.mnnel).assemble(m, mesh);
    b.resize(s.numnu);
    for (int k = 0; k < s.numnu; ++k) b[k] = 1.0 + 0.5 * ((k * 7919) % 13 - 6) / 6.0;
  }
  FView<const double, 2> view() const { return {gmat.data(), s.ldgmat, s.ncgmat}; }
  double matrix_bytes() const {
    return static_cast<double>(gmat.size()) * 8.0 + pat.jasp.size() * 4.0 + pat.iasp.size() * 4.0;
  }
};

// Systems stay assembled for the whole run (a few hundred MiB for the largest meshes).
inline SparseSystem& cached_system(int ndim, int n, int ndf) {
  static std::map<std::array<int, 3>, std::unique_ptr<SparseSystem>> cache;
  auto& sys = cache[{ndim, n, ndf}];
  if (!sys) sys = std::make_unique<SparseSystem>(ndim, n, ndf);
  return *sys;
}

}  // namespace porvane::bench
