// A small mesh with everything the component transport terms read, the system they assemble
// (band or block-sparse storage), and a Newton-Raphson step over the chemical unknowns, for the
// tests of the element terms and of both chemistries.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <filesystem>

#include "../../elements/mesh_fixture.hpp"
#include "base/channels.hpp"
#include "elements/element_geometry.hpp"
#include "chemistry/transport/transport_element.hpp"
#include "elements/element_dims.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/retention_curve.hpp"
#include "system/global_matrix.hpp"

namespace porvane::chem::transport::test {

// A scratch folder of the current test for the files the channels write.
inline std::string transport_scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::temp_directory_path() / ("porvane-transport-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

using Coords = std::vector<std::vector<double>>;
using Elements = std::vector<std::pair<int, std::vector<int>>>;

// A closed strip of bars along x (nodes at x = 0, h, 2h, ...).
inline Coords strip_nodes(int n, double h) {
  Coords c;
  for (int k = 0; k < n; ++k) c.push_back({k * h});
  return c;
}
inline Elements strip_bars(int n) {
  Elements e;
  for (int k = 1; k < n; ++k) e.push_back({1, {k, k + 1}});
  return e;
}

// The terms of one element: the shared routine with a chemistry's totals, or a service.
using Terms = std::function<void(Channels&, const RunData&, const TransportArrays&,
                                 const TransportElement&, GlobalMatrix&)>;

struct TransportMesh {
  porvane::test::Mesh mesh;
  Channels ch;
  RunData rd;
  int nc;
  bool sparse = false;
  std::vector<double> unk2, grhs, gmat, emat, depve, gradprod, elfactor;
  std::vector<double> stress_old, stress_new;  // (nstress, mnval) of every element
  std::vector<int> iasp, jasp;
  std::array<double, 10> ret_p{0.1, 0.072, 0.3, 0.0, 1.0}, ret_q{}, air{}, vapour{};
  flow::MaterialModels models;
  flow::RetentionMemory mem;
  std::vector<double> ql, qg;  // flux vectors of every element (ndim)
  std::vector<double> sl_e;    // element saturation of every element (0: the nodes' law at pl_e)
  double por = 0.3, temp = 20.0, pg_e = 0.1;
  TransportScratch w;

  // Chemical unknowns after one liquid pressure at every node (ndf = 1 + nc); the liquid
  // pressure of every node 0, the gas pressure pgcons 0.1 (suction 0.1 MPa).
  TransportMesh(int ndim, const Coords& nodes, const Elements& elements, int nc_)
      : mesh(ndim, 0, max_points(ndim, elements), nodes, elements),
        ch(transport_scratch()),
        nc(nc_) {
    mesh.geometry(ch);
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = mesh.d.numnp;
    d.numel = mesh.d.numel;
    d.mnnel = mesh.d.mnnel;
    d.mnval = mesh.d.mnval;
    d.nc = nc;
    d.ndf = 1 + nc;
    d.numnu = 1LL * d.numnp * d.ndf;
    d.nstress = 4;
    rd.seq.iordpl = 1;
    rd.seq.iordsl = 1;
    rd.seq.ndve = d.mnnel + 1;
    rd.info.theta = 1.0;
    rd.info.pgcons = 0.1;
    rd.info.tcons = temp;
    rd.ts.dtime = 1.0;
    rd.ts.epsilon = 1.0;
    rd.opts.ioptpl = 1;
    unk2.assign(static_cast<std::size_t>(d.numnu) * 3, 0.0);
    depve.assign(static_cast<std::size_t>(rd.seq.ndve) * d.numel, 0.0);
    elfactor.assign(static_cast<std::size_t>(ndim + 3) * d.numel, 0.0);
    ql.assign(static_cast<std::size_t>(ndim) * d.numel, 0.0);
    qg.assign(static_cast<std::size_t>(ndim) * d.numel, 0.0);
    sl_e.assign(static_cast<std::size_t>(d.numel), 0.0);
    stress_old.assign(static_cast<std::size_t>(d.nstress * d.mnval * d.numel), 0.0);
    stress_new = stress_old;
    gradprod.assign(static_cast<std::size_t>(ndim * ndim) * std::max(mesh.d.npairs, 1) *
                        mesh.d.mnval,
                    0.0);
    models.retention.variant = 1;
    air = {1e-3, 0.0, 1.0};  // molecular diffusion 1e-3 m2/s in the liquid
    link_models();
    set_storage(false);
    // The saturation at the start of the step: the law's value at the nodes' state.
    const double s = saturation(0.0);
    for (int e = 1; e <= d.numel; ++e)
      for (int k = 1; k <= d.mnnel; ++k) depve[idx(e, k)] = s;
  }

  static int max_points(int ndim, const Elements& el) {
    int m = 1;
    for (auto& e : el) m = std::max(m, element_points(ndim, e.first));
    return m;
  }
  std::size_t idx(int e, int k) const {
    return static_cast<std::size_t>(e - 1) * static_cast<std::size_t>(rd.seq.ndve) + k - 1;
  }
  // The model columns point at the arrays of this object.
  void link_models() {
    models.retention.p = flow::LawParams{std::span<const double>(ret_p)};
    models.retention.q = flow::LawParams{std::span<const double>(ret_q)};
    models.diffusion.air = flow::LawParams{std::span<const double>(air)};
    models.diffusion.vapour = flow::LawParams{std::span<const double>(vapour)};
    models.diffusion.vapour_variant = 1;
  }
  // Band storage (the whole system in the band) or block-sparse storage (every node pair).
  void set_storage(bool block_sparse) {
    sparse = block_sparse;
    const Dimensions& d = rd.dims;
    const SystemSizes s = sizes();
    gmat.assign(static_cast<std::size_t>(s.gmat_size()), 0.0);
    emat.assign(static_cast<std::size_t>(s.emat_size()), 0.0);
    iasp.clear();
    jasp.clear();
    if (block_sparse) {
      for (int n = 1; n <= d.numnp + 1; ++n) iasp.push_back((n - 1) * d.numnp + 1);
      for (int n = 1; n <= d.numnp; ++n)
        for (int m = 1; m <= d.numnp; ++m) jasp.push_back(m);
    }
  }
  SystemSizes sizes() const {
    const Dimensions& d = rd.dims;
    return sparse ? SystemSizes::block_sparse_storage(d.numnp, d.ndf, d.ndim, d.mnnel,
                                                      d.numnp * d.numnp)
                  : SystemSizes::band_storage(d.numnp, d.ndf, d.ndim, d.mnnel, d.numnp - 1);
  }
  GlobalMatrix matrix() {
    return GlobalMatrix(sizes(), gmat, emat, iasp, jasp);
  }

  // The gas pressure of the nodes (pgcons), the stored saturations following it.
  void set_gas_pressure(double pg) {
    rd.info.pgcons = pg;
    pg_e = pg;
    const double s = saturation(0.0);
    for (int e = 1; e <= rd.dims.numel; ++e)
      for (int k = 1; k <= rd.dims.mnnel; ++k) depve[idx(e, k)] = s;
  }
  // Degree of saturation of the law at liquid pressure pl (gas pressure pgcons).
  double saturation(double pl) {
    const flow::RetentionInput in{pl, rd.info.pgcons, temp, por, {}};
    flow::RetentionMemory m;
    return flow::retention_curve(1, models.retention.p, models.retention.q, in,
                                 flow::LawRequest::values(), 0, m)
        .value;
  }
  // Position in unk2 (from 0) of unknown f of node n; chemical unknown c is f = 1 + c.
  std::size_t eq(int n, int f) const { return static_cast<std::size_t>((n - 1) * rd.dims.ndf + f - 1); }
  double& u(int n, int c) { return unk2[eq(n, 1 + c)]; }
  double& r(int n, int c) { return grhs[eq(n, 1 + c)]; }

  Terms terms_of(ComponentTotals& chem) {
    return [this, &chem](Channels& c, const RunData& r, const TransportArrays& a,
                         const TransportElement& e, GlobalMatrix& gm) {
      reactive_transport_matrix(c, r, a, e, gm, chem, w);
    };
  }
  void assemble(ComponentTotals& chem) { assemble(terms_of(chem)); }
  int newton(ComponentTotals& chem, const std::function<void()>& update, double tol,
             int max_iter = 30) {
    return newton(terms_of(chem), update, tol, max_iter);
  }
  double jacobian_error(ComponentTotals& chem, const std::function<void()>& update,
                        double rel_step = 1e-6) {
    return jacobian_error(terms_of(chem), update, rel_step);
  }

  // Zeroes the system and assembles the component terms of every element.
  void assemble(const Terms& terms) {
    const Dimensions& d = rd.dims;
    grhs.assign(static_cast<std::size_t>(d.numnu), 0.0);
    std::fill(gmat.begin(), gmat.end(), 0.0);
    GlobalMatrix gm = matrix();
    const auto g = mesh.g();
    const auto v = mesh.v();
    for (int e = 1; e <= d.numel; ++e) {
      const int ltype = mesh.ltype[static_cast<std::size_t>(e - 1)];
      const int n = element_nodes(d.ndim, ltype), npts = element_points(d.ndim, ltype);
      const std::span<const int> nodes(&mesh.lnods[static_cast<std::size_t>(e - 1) * d.mnnel],
                                       static_cast<std::size_t>(n));
      const FView<const double, 2> gradn_e(&g(1, 1, e), mesh.d.ngradn1, mesh.d.ngradn2);
      const FView<const double, 1> volgp_e(&v(1, e), mesh.d.mnval);
      const FView<double, 3> gp(gradprod.data(), d.ndim * d.ndim, std::max(mesh.d.npairs, 1),
                                mesh.d.mnval);
      std::fill(gradprod.begin(), gradprod.end(), 0.0);
      for (int p = 1; p <= npts; ++p)
        point_gradient_products(d.ndim, n, gradn_column(gradn_e, p), volgp_e(p), ltype,
                                gradprod_block(gp, p));
      if (npts >= 2) sum_gradprod_blocks(gp, npts);
      flow::ElementState st;
      st.iel = e;
      st.ltype = ltype;
      st.n = n;
      st.npts = npts;
      st.nodes = nodes;
      st.ve = mesh.vol(e, npts);
      st.por = por;
      st.t_th = temp;
      st.pg_th = pg_e;
      st.sl = sl_e[static_cast<std::size_t>(e - 1)] > 0.0 ? sl_e[static_cast<std::size_t>(e - 1)]
                                                          : saturation(0.0);
      TransportArrays a;
      a.gradn_e = gradn_e;
      a.volgp_e = volgp_e;
      a.gradprod = FView<const double, 3>(gp);
      a.depve_e = FView<double, 1>(&depve[idx(e, 1)], rd.seq.ndve);
      a.unk2 = unk2;
      a.grhs = grhs;
      TransportElement te;
      te.element = &st;
      te.models = &models;
      te.retention_memory = &mem;
      te.ql = std::span<const double>(&ql[static_cast<std::size_t>((e - 1) * d.ndim)],
                                      static_cast<std::size_t>(d.ndim));
      te.qg = std::span<const double>(&qg[static_cast<std::size_t>((e - 1) * d.ndim)],
                                      static_cast<std::size_t>(d.ndim));
      te.elfactor_e = FView<const double, 1>(&elfactor[static_cast<std::size_t>((e - 1) * (d.ndim + 3))],
                                             d.ndim + 3);
      const std::size_t s0 = static_cast<std::size_t>((e - 1) * d.nstress * d.mnval);
      te.stress_old = FView<const double, 2>(&stress_old[s0], d.nstress, d.mnval);
      te.stress_new = FView<const double, 2>(&stress_new[s0], d.nstress, d.mnval);
      if (sparse) gm.zero_emat();
      terms(ch, rd, a, te, gm);
      if (sparse) gm.scatter_emat_sparse(nodes, n);
    }
  }

  // The Jacobian entry of chemical unknown k of node m in the balance of component c of
  // node n (minus the derivative of the residual).
  double jac(int n, int c, int m, int k) {
    const GlobalMatrix gm = matrix();
    return gm.entry(static_cast<int>(eq(n, 1 + c)) + 1, static_cast<int>(eq(m, 1 + k)) + 1);
  }

  // Newton-Raphson over the chemical unknowns with the assembled Jacobian (a dense solve),
  // after every update `update` (the chemistry's speciation), until the largest correction is
  // below tol times the largest unknown; returns the iterations made.
  int newton(const Terms& chem, const std::function<void()>& update, double tol,
             int max_iter = 30) {
    const int numnp = rd.dims.numnp;
    const int m = numnp * nc;
    for (int it = 1; it <= max_iter; ++it) {
      assemble(chem);
      std::vector<double> A(static_cast<std::size_t>(m) * m), b(static_cast<std::size_t>(m));
      for (int n = 1; n <= numnp; ++n)
        for (int c = 1; c <= nc; ++c) {
          const int i = (n - 1) * nc + c - 1;
          b[static_cast<std::size_t>(i)] = r(n, c);
          for (int n2 = 1; n2 <= numnp; ++n2)
            for (int k = 1; k <= nc; ++k)
              A[static_cast<std::size_t>(i) * m + (n2 - 1) * nc + k - 1] = jac(n, c, n2, k);
        }
      const std::vector<double> x = dense_solve(A, b, m);
      double largest = 0, size = 0;
      for (int n = 1; n <= numnp; ++n)
        for (int c = 1; c <= nc; ++c) {
          const double dx = x[static_cast<std::size_t>((n - 1) * nc + c - 1)];
          u(n, c) += dx;
          largest = std::max(largest, std::abs(dx));
          size = std::max(size, std::abs(u(n, c)));
        }
      update();
      if (largest <= tol * size) return it;
    }
    return max_iter + 1;
  }

  // Gaussian elimination with partial pivoting of the row-major m x m system.
  static std::vector<double> dense_solve(std::vector<double> A, std::vector<double> b, int m) {
    const auto at = [&](int i, int j) -> double& { return A[static_cast<std::size_t>(i) * m + j]; };
    for (int k = 0; k < m; ++k) {
      int p = k;
      for (int i = k + 1; i < m; ++i)
        if (std::abs(at(i, k)) > std::abs(at(p, k))) p = i;
      for (int j = 0; j < m; ++j) std::swap(at(k, j), at(p, j));
      std::swap(b[static_cast<std::size_t>(k)], b[static_cast<std::size_t>(p)]);
      for (int i = k + 1; i < m; ++i) {
        const double f = at(i, k) / at(k, k);
        for (int j = k; j < m; ++j) at(i, j) -= f * at(k, j);
        b[static_cast<std::size_t>(i)] -= f * b[static_cast<std::size_t>(k)];
      }
    }
    std::vector<double> x(static_cast<std::size_t>(m));
    for (int i = m - 1; i >= 0; --i) {
      double s = b[static_cast<std::size_t>(i)];
      for (int j = i + 1; j < m; ++j) s -= at(i, j) * x[static_cast<std::size_t>(j)];
      x[static_cast<std::size_t>(i)] = s / at(i, i);
    }
    return x;
  }

  // Largest difference between the analytical Jacobian and central differences of the
  // residual in the chemical unknowns, relative to the largest entry; `update` brings the
  // chemistry to the perturbed unknowns.
  double jacobian_error(const Terms& chem, const std::function<void()>& update,
                        double rel_step = 1e-6) {
    const int numnp = rd.dims.numnp;
    assemble(chem);
    std::vector<double> J;
    for (int n = 1; n <= numnp; ++n)
      for (int c = 1; c <= nc; ++c)
        for (int m = 1; m <= numnp; ++m)
          for (int k = 1; k <= nc; ++k) J.push_back(jac(n, c, m, k));
    double largest = 0, err = 0;
    for (double x : J) largest = std::max(largest, std::abs(x));
    for (int m = 1; m <= numnp; ++m)
      for (int k = 1; k <= nc; ++k) {
        const double u0 = u(m, k), h = rel_step * std::max(std::abs(u0), 1e-12);
        u(m, k) = u0 + h;
        update();
        assemble(chem);
        const std::vector<double> plus = grhs;
        u(m, k) = u0 - h;
        update();
        assemble(chem);
        const std::vector<double> minus = grhs;
        u(m, k) = u0;
        update();
        for (int n = 1; n <= numnp; ++n)
          for (int c = 1; c <= nc; ++c) {
            const double fd = -(plus[eq(n, 1 + c)] - minus[eq(n, 1 + c)]) / (2 * h);
            const std::size_t j = static_cast<std::size_t>((((n - 1) * nc + c - 1) * numnp + m - 1) * nc + k - 1);
            err = std::max(err, std::abs(fd - J[j]));
          }
      }
    assemble(chem);
    return err / std::max(largest, 1e-300);
  }
};

}  // namespace porvane::chem::transport::test
