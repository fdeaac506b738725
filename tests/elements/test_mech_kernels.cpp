// Strain-displacement matrices, stiffness, coupling, internal forces, nodal vectors and the
// strains of every point.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "elements/strains.hpp"
#include "kernel_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {

std::vector<PatchCase> solid_patches() {
  return {
      {"triangles", triangle_patch},
      {"quad2", [] { return quad_patch(2); }},
      {"quad4", [] { return quad_patch(4); }},
      {"quad5", [] { return quad_patch(5); }},
      {"quad6", [] { return quad_patch(6); }},
      {"quad9", [] { return quad_patch(9); }},
      {"tri6", triangle6_patch},
      {"tetrahedra", tet_patch},
      // The hexahedron replaces the volumetric strain by its value at the element centre: the
      // interior forces of a uniform stress cancel on grids of parallelepipeds, not on warped
      // ones.
      {"hexahedra", [] { return hex_patch(true); }},
      {"tet10", tet10_patch},
      {"prism2", [] { return prism_patch(2); }},
      {"prism25", [] { return prism_patch(25); }},
      {"prism26", [] { return prism_patch(26); }},
  };
}

// A symmetric positive definite stress-strain matrix (isotropic with a little anisotropy).
std::vector<double> elastic_matrix() {
  const double e = 10.0, nu = 0.3;
  const double lam = e * nu / ((1 + nu) * (1 - 2 * nu)), mu = e / (2 * (1 + nu));
  std::vector<double> D(36, 0.0);
  auto Dv = FView<double, 2>(D.data(), 6, 6);
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) Dv(i, j) = lam;
    Dv(i, i) += 2 * mu;
    Dv(i + 3, i + 3) = mu;
  }
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) Dv(i, j) += 0.05 * std::cos(i + j);  // symmetric in i, j
  return D;
}

// Element work of one element: stiffness summed over the points, internal force of the
// stress D eps(u) summed over the points, coupling of a stress-like vector summed over points.
struct ElementTerms {
  std::vector<double> K, F, C;
};

ElementTerms element_terms(KernelMesh& m, int e, const std::vector<double>& D,
                           const std::vector<double>& ue, const std::vector<double>* v = nullptr) {
  const int nd = m.d.ndim, n = m.n(e), lt = m.ltype[e - 1], nc = nd * n;
  m.prepare(e);
  // The strain-displacement matrices of every type, for the strains.
  shape_ni_over_r(m.d, m.ch, n, m.npts(e), m.ge(e), lt, m.bm());
  ElementTerms t;
  t.K.assign(static_cast<size_t>(nc) * nc, 0.0);
  t.F.assign(nc, 0.0);
  t.C.assign(static_cast<size_t>(nc) * n, 0.0);
  std::vector<double> Kp(t.K.size()), Fp(nc), Cp(t.C.size()), eps(6), sig(6);
  auto Dv = FView<const double, 2>(D.data(), 6, 6);
  for (int p = 1; p <= m.npts(e); ++p) {
    auto col = gradn_column(m.ge(e), p);
    auto bp = bmat_point(FView<const double, 3>(m.bm()), p);
    const double w = m.ve(e)(p);
    stiffness_matrix(m.d, n, lt, Dv, gradprod_block(FView<const double, 3>(m.gp()), p), bp, col, w,
                     FView<double, 2>(Kp.data(), nc, nc), 0);
    calc_strain(m.d, n, col, lt, FView<const double, 1>(ue.data(), nc), FView<double, 1>(eps.data(), 6), bp);
    for (int i = 1; i <= 6; ++i) {
      sig[i - 1] = 0;
      for (int j = 1; j <= 6; ++j) sig[i - 1] += Dv(i, j) * eps[j - 1];
    }
    internal_force_vector(m.d, n, lt, FView<const double, 1>(sig.data(), 6), col, bp, w,
                          FView<double, 1>(Fp.data(), nc));
    for (size_t k = 0; k < t.K.size(); ++k) t.K[k] += Kp[k];
    for (int k = 0; k < nc; ++k) t.F[k] += Fp[k];
    if (v) {
      coupling_matrix(m.d, n, lt, FView<const double, 1>(v->data(), 6), col, bp, w,
                      FView<double, 2>(Cp.data(), nc, n));
      for (size_t k = 0; k < t.C.size(); ++k) t.C[k] += Cp[k];
    }
  }
  return t;
}

std::vector<double> gather(KernelMesh& m, int e, const std::function<std::array<double, 3>(const std::vector<double>&)>& field,
                           const Patch& p) {
  std::vector<double> ue;
  for (int k = 1; k <= m.n(e); ++k) {
    const auto u = field(p.nodes[m.node(k, e) - 1]);
    for (int a = 0; a < m.d.ndim; ++a) ue.push_back(u[a]);
  }
  return ue;
}

std::vector<double> times(const std::vector<double>& K, const std::vector<double>& u) {
  const size_t nc = u.size();
  std::vector<double> r(nc, 0.0);
  for (size_t j = 0; j < nc; ++j)
    for (size_t i = 0; i < nc; ++i) r[i] += K[j * nc + i] * u[j];
  return r;
}

class MechanicsPatch : public ::testing::TestWithParam<PatchCase> {};

}  // namespace

// A constant strain field (a linear displacement) gives the exact strain at every point,
// stiffness and internal forces agree, interior nodes carry no force, and rigid motions
// produce no force.
TEST_P(MechanicsPatch, ConstantStrainAndRigidMotions) {
  const Patch p = GetParam().make();
  KernelMesh m(p);
  const int nd = m.d.ndim;
  const auto D = elastic_matrix();
  // Displacement gradient H (u = H x): strain is its symmetric part.
  const double H[3][3] = {{0.01, 0.004, -0.002}, {0.006, -0.003, 0.005}, {0.001, 0.007, 0.002}};
  auto linear = [&](const std::vector<double>& x) {
    std::array<double, 3> u{};
    for (int a = 0; a < nd; ++a)
      for (int b = 0; b < nd; ++b) u[a] += H[a][b] * x[b];
    return u;
  };
  auto translation = [&](const std::vector<double>&) { return std::array<double, 3>{0.3, -0.2, 0.1}; };
  auto rotation = [&](const std::vector<double>& x) {
    // Small rotation about z (and about x in 3-D).
    std::array<double, 3> u{-0.2 * x[1], 0.2 * x[0], 0.0};
    if (nd == 3) {
      u[1] += -0.1 * x[2];
      u[2] += 0.1 * x[1];
    }
    return u;
  };
  std::vector<double> forces(static_cast<size_t>(nd) * m.d.numnp, 0.0);
  for (int e = 1; e <= m.d.numel; ++e) {
    const auto ue = gather(m, e, linear, p);
    const auto t = element_terms(m, e, D, ue);
    // Exact strains at every point.
    std::vector<double> eps(6);
    for (int q = 1; q <= m.npts(e); ++q) {
      calc_strain(m.d, m.n(e), gradn_column(m.ge(e), q), m.ltype[e - 1],
                  FView<const double, 1>(ue.data(), ue.size()), FView<double, 1>(eps.data(), 6),
                  bmat_point(FView<const double, 3>(m.bm()), q));
      EXPECT_NEAR(eps[0], H[0][0], 1e-12);
      EXPECT_NEAR(eps[1], H[1][1], 1e-12);
      EXPECT_NEAR(eps[3], H[0][1] + H[1][0], 1e-12);
      if (nd == 3) {
        EXPECT_NEAR(eps[2], H[2][2], 1e-12);
        EXPECT_NEAR(eps[4], H[1][2] + H[2][1], 1e-12);
        EXPECT_NEAR(eps[5], H[0][2] + H[2][0], 1e-12);
      } else {
        EXPECT_NEAR(eps[2], 0.0, 1e-12);
      }
    }
    // K u = F(D eps) for the element.
    const auto ku = times(t.K, ue);
    for (size_t k = 0; k < ku.size(); ++k) EXPECT_NEAR(ku[k], t.F[k], 1e-10);
    for (int k = 1; k <= m.n(e); ++k)
      for (int a = 1; a <= nd; ++a) forces[(m.node(k, e) - 1) * nd + a - 1] += t.F[(k - 1) * nd + a - 1];
    // Rigid motions.
    for (const auto& rigid : {std::function<std::array<double, 3>(const std::vector<double>&)>(translation),
                              std::function<std::array<double, 3>(const std::vector<double>&)>(rotation)}) {
      const auto ur = gather(m, e, rigid, p);
      const auto kr = times(t.K, ur);
      for (double f : kr) EXPECT_NEAR(f, 0.0, 1e-11);
    }
  }
  for (int node : p.interior)
    for (int a = 0; a < nd; ++a) EXPECT_NEAR(forces[(node - 1) * nd + a], 0.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Patches, MechanicsPatch, ::testing::ValuesIn(solid_patches()),
                         [](const auto& info) { return std::string(info.param.name); });

// The coupling matrix with a uniform scalar gives the internal force of the stress-like
// vector, for every type (hoop terms included).
TEST(CouplingMatrix, UniformScalarGivesTheInternalForce) {
  std::vector<Patch> ps = {triangle_patch(), quad_patch(2), quad_patch(3), quad_patch(4),
                           quad_patch(6), quad_patch(5), quad_patch(9), triangle6_patch(),
                           tet_patch(), hex_patch(), tet10_patch(), prism_patch(26),
                           Patch{3, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, {2, 0, 0.5}, {0, 1, 0.5}},
                                 {{23, {1, 2, 3, 4, 5, 6}}}, {}},
                           Patch{2, {{0, 0}, {3, 4}}, {{8, {1, 2}}}, {}}};
  const std::vector<double> v = {1.5, -0.7, 0.9, 0.4, -0.3, 0.25};
  for (int iax : {0, 1, 2}) {
    for (Patch p : ps) {
      if (iax > 0 && p.ndim == 3) continue;
      if (iax > 0)  // keep the patch off the axis
        for (auto& x : p.nodes) { x[0] += 3; x[1] += 3; }
      KernelMesh m(p, iax);
      for (int e = 1; e <= m.d.numel; ++e) {
        const int n = m.n(e), nd = m.d.ndim;
        std::vector<double> zero(nd * n, 0.0);
        // Internal force of sigma = v.
        m.prepare(e);
        std::vector<double> F(nd * n, 0.0), Fp(nd * n), Cp(nd * n * n);
        for (int q = 1; q <= m.npts(e); ++q) {
          auto col = gradn_column(m.ge(e), q);
          auto bp = bmat_point(FView<const double, 3>(m.bm()), q);
          internal_force_vector(m.d, n, m.ltype[e - 1], FView<const double, 1>(v.data(), 6), col, bp,
                                m.ve(e)(q), FView<double, 1>(Fp.data(), nd * n));
          coupling_matrix(m.d, n, m.ltype[e - 1], FView<const double, 1>(v.data(), 6), col, bp,
                          m.ve(e)(q), FView<double, 2>(Cp.data(), nd * n, n));
          for (int a = 0; a < nd * n; ++a) {
            double s = 0;
            for (int j = 0; j < n; ++j) s += Cp[j * nd * n + a];
            // (the six-node triangle's point coordinates carry ten digits: its values sum to
            // one within about 1e-9)
            EXPECT_NEAR(s, Fp[a], 1e-12 + 2e-9 * std::abs(Fp[a])) << "ltype " << m.ltype[e - 1] << " iaxisym " << iax;
          }
        }
      }
    }
  }
}

// An axisymmetric element whose scalar is taken at the element mean (one-point triangle and
// quadrilateral, the bar): C times any nodal scalar s is the internal force of v times the
// mean of s, hoop share included, as the stress of the point carries a pressure change.
TEST(CouplingMatrix, AxisymmetricHoopTakesTheMeanScalar) {
  const std::vector<double> v = {1.5, -0.7, 0.9, 0.4, -0.3, 0.25};
  std::vector<Patch> ps = {triangle_patch(), quad_patch(3), Patch{1, {{2.0}, {3.5}}, {{1, {1, 2}}}, {}}};
  for (int iax : {1, 2}) {
    for (Patch p : ps) {
      if (iax == 2 && p.ndim == 1) continue;
      for (auto& x : p.nodes) for (auto& c : x) c += 3;
      KernelMesh m(p, iax);
      for (int e = 1; e <= m.d.numel; ++e) {
        const int n = m.n(e), nc = m.d.ndim * n, lt = m.ltype[e - 1];
        m.prepare(e);
        std::vector<double> F(nc, 0.0), C(static_cast<size_t>(nc) * n, 0.0), s(n);
        double mean = 0;
        for (int j = 0; j < n; ++j) mean += (s[j] = 0.2 + 0.5 * j * j) / n;
        auto col = gradn_column(m.ge(e), 1);
        auto bp = bmat_point(FView<const double, 3>(m.bm()), 1);
        internal_force_vector(m.d, n, lt, FView<const double, 1>(v.data(), 6), col, bp, m.ve(e)(1),
                              FView<double, 1>(F.data(), nc));
        coupling_matrix(m.d, n, lt, FView<const double, 1>(v.data(), 6), col, bp, m.ve(e)(1),
                        FView<double, 2>(C.data(), nc, n));
        for (int a = 0; a < nc; ++a) {
          double cs = 0;
          for (int j = 0; j < n; ++j) cs += C[static_cast<size_t>(j) * nc + a] * s[j];
          EXPECT_NEAR(cs, F[a] * mean, 1e-12 * (1 + std::abs(F[a])))
              << "ndim " << m.d.ndim << " ltype " << lt << " iaxisym " << iax << " row " << a + 1;
        }
      }
    }
  }
}

// Axisymmetric radial displacement u_r = a r gives e_rr = e_hoop = a, with x (iaxisym = 1) or
// y (iaxisym = 2) as the radius; stiffness and internal force agree.
TEST(Axisymmetry, RadialExpansion) {
  const double a = 0.003;
  const auto D = elastic_matrix();
  for (int iax : {1, 2}) {
    for (Patch p : {triangle_patch(), quad_patch(2), quad_patch(3), quad_patch(5), triangle6_patch()}) {
      for (auto& x : p.nodes) { x[0] += 2; x[1] += 2; }
      KernelMesh m(p, iax);
      for (int e = 1; e <= m.d.numel; ++e) {
        auto radial = [&](const std::vector<double>& x) {
          std::array<double, 3> u{};
          u[iax - 1] = a * x[iax - 1];
          return u;
        };
        const auto ue = gather(m, e, radial, p);
        const auto t = element_terms(m, e, D, ue);
        std::vector<double> eps(6);
        for (int q = 1; q <= m.npts(e); ++q) {
          calc_strain(m.d, m.n(e), gradn_column(m.ge(e), q), m.ltype[e - 1],
                      FView<const double, 1>(ue.data(), ue.size()), FView<double, 1>(eps.data(), 6),
                      bmat_point(FView<const double, 3>(m.bm()), q));
          EXPECT_NEAR(eps[iax - 1], a, 1e-12);
          EXPECT_NEAR(eps[2], a, 1e-12) << "ltype " << m.ltype[e - 1] << " iaxisym " << iax;
          EXPECT_NEAR(eps[3], 0.0, 1e-12);
        }
        const auto ku = times(t.K, ue);
        for (size_t k = 0; k < ku.size(); ++k) EXPECT_NEAR(ku[k], t.F[k], 1e-10);
        // A translation along the axis produces no force.
        auto axial = [&](const std::vector<double>&) {
          std::array<double, 3> u{};
          u[2 - iax] = 0.7;
          return u;
        };
        const auto kr = times(t.K, gather(m, e, axial, p));
        for (double f : kr) EXPECT_NEAR(f, 0.0, 1e-11);
      }
    }
  }
  // 1-D bar: e_rr = e_hoop = a.
  KernelMesh b(Patch{1, {{2.0}, {3.0}}, {{1, {1, 2}}}, {}}, 1);
  std::vector<double> ue = {2 * a, 3 * a}, eps(6);
  b.prepare(1);
  calc_strain(b.d, 2, gradn_column(b.ge(1), 1), 1, FView<const double, 1>(ue.data(), 2),
              FView<double, 1>(eps.data(), 6), bmat_point(FView<const double, 3>(b.bm()), 1));
  EXPECT_NEAR(eps[0], a, 1e-14);
  EXPECT_NEAR(eps[1], a, 1e-14);
}

TEST(Stiffness, BarAndTriangle) {
  // 1-D bar: K = (E/L)[1 -1; -1 1].
  const double E = 7.0, L = 2.0;
  KernelMesh b(Patch{1, {{1.0}, {1.0 + L}}, {{1, {1, 2}}}, {}});
  b.prepare(1);
  std::vector<double> D(36, 0.0), K(4);
  D[0] = E;
  stiffness_matrix(b.d, 2, 1, FView<const double, 2>(D.data(), 6, 6),
                   gradprod_block(FView<const double, 3>(b.gp()), 1),
                   bmat_point(FView<const double, 3>(b.bm()), 1), gradn_column(b.ge(1), 1),
                   b.ve(1)(1), FView<double, 2>(K.data(), 2, 2), 0);
  EXPECT_NEAR(K[0], E / L, 1e-14);
  EXPECT_NEAR(K[1], -E / L, 1e-14);
  EXPECT_NEAR(K[3], E / L, 1e-14);

  // Triangle: the classical constant-strain stiffness w B^T D B.
  KernelMesh t(Patch{2, {{0.1, 0.2}, {2.3, 0.4}, {0.7, 1.9}}, {{1, {1, 2, 3}}}, {}});
  const auto De = elastic_matrix();
  const std::vector<double> ue(6, 0.0);
  const auto terms = element_terms(t, 1, De, ue);
  const auto g = gradn_column(t.ge(1), 1);
  const int rows[3] = {1, 2, 4};
  for (int al = 1; al <= 6; ++al)
    for (int be = 1; be <= 6; ++be) {
      auto bcol = [&](int c, int r) {  // plain B entry of row r (1, 2, 4), column c
        const int k = (c + 1) / 2, comp = (c - 1) % 2 + 1;
        const double gx = g(2 * k - 1), gy = g(2 * k);
        if (r == 1) return comp == 1 ? gx : 0.0;
        if (r == 2) return comp == 2 ? gy : 0.0;
        return comp == 1 ? gy : gx;
      };
      double s = 0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) s += bcol(al, rows[p]) * De[(rows[q] - 1) * 6 + rows[p] - 1] * bcol(be, rows[q]);
      EXPECT_NEAR(terms.K[(be - 1) * 6 + al - 1], t.ve(1)(1) * s, 1e-12);
    }
}

// With only the hoop-hoop entry of dmat: w D_hh (Nbar / r)^2 between every two nodes' radial
// components (the hoop strain is the mean nodal radial displacement over r), nothing else.
TEST(Stiffness, AxisymmetricHoopHoop) {
  struct Row {
    const char* name;
    Patch patch;
    double r, nbar;
  };
  const Row rows[] = {
      {"triangle", Patch{2, {{1, 0}, {2, 0}, {1, 1}}, {{1, {1, 2, 3}}}, {}}, 4.0 / 3, 1.0 / 3},
      {"bar", Patch{1, {{1.0}, {3.0}}, {{1, {1, 2}}}, {}}, 2.0, 0.5},
  };
  for (const Row& row : rows) {
    KernelMesh t(row.patch, 1);
    t.prepare(1);
    const int nd = t.d.ndim, n = t.n(1), nc = nd * n;
    std::vector<double> D(36, 0.0), K(static_cast<size_t>(nc) * nc);
    const int h = nd == 1 ? 2 : 3;
    D[(h - 1) * 6 + h - 1] = 5.0;
    stiffness_matrix(t.d, n, t.ltype[0], FView<const double, 2>(D.data(), 6, 6),
                     gradprod_block(FView<const double, 3>(t.gp()), 1),
                     bmat_point(FView<const double, 3>(t.bm()), 1), gradn_column(t.ge(1), 1),
                     t.ve(1)(1), FView<double, 2>(K.data(), nc, nc), 0);
    const double w = t.ve(1)(1), f = row.nbar / row.r;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j)
        for (int a = 1; a <= nd; ++a)
          for (int b = 1; b <= nd; ++b) {
            const double want = a == 1 && b == 1 ? w * 5 * f * f : 0.0;
            EXPECT_NEAR(K[((j - 1) * nd + b - 1) * nc + (i - 1) * nd + a - 1], want, 1e-13)
                << row.name << " nodes " << i << ", " << j << " components " << a << ", " << b;
          }
  }
}

// The stiffness of an axisymmetric element is the derivative of its internal force: for any
// nodal displacement u, K u equals the internal force of the stress D eps(u) with the strain
// of the stress update, x or y the radius.  (A hoop term integrated differently from the
// strain leaves the Newton iterations of a linear problem converging only linearly.)
TEST(Axisymmetry, StiffnessIsTheDerivativeOfTheInternalForce) {
  const auto D = elastic_matrix();
  auto wavy = [](int k) { return 0.01 * std::sin(1.3 * k + 0.7) + 0.004 * k; };
  for (int iax : {1, 2}) {
    for (Patch p : {triangle_patch(), quad_patch(2), quad_patch(3), quad_patch(4), quad_patch(5),
                    quad_patch(6), triangle6_patch()}) {
      for (auto& x : p.nodes) { x[0] += 2; x[1] += 2; }
      KernelMesh m(p, iax);
      for (int e = 1; e <= m.d.numel; ++e) {
        std::vector<double> ue(static_cast<size_t>(m.d.ndim) * m.n(e));
        for (size_t k = 0; k < ue.size(); ++k) ue[k] = wavy(static_cast<int>(k) + 5 * e);
        const auto t = element_terms(m, e, D, ue);
        const auto ku = times(t.K, ue);
        for (size_t k = 0; k < ku.size(); ++k)
          EXPECT_NEAR(ku[k], t.F[k], 1e-12 * (1 + std::abs(t.F[k])))
              << "ltype " << m.ltype[e - 1] << " iaxisym " << iax << " row " << k + 1;
      }
    }
  }
  KernelMesh b(Patch{1, {{2.0}, {3.5}}, {{1, {1, 2}}}, {}}, 1);
  const std::vector<double> ub = {0.03, -0.02};
  const auto t = element_terms(b, 1, D, ub);
  const auto ku = times(t.K, ub);
  for (size_t k = 0; k < ku.size(); ++k) EXPECT_NEAR(ku[k], t.F[k], 1e-12) << "bar row " << k + 1;
}

// Non-symmetric dmat: the stored-matrix form gives B^T D B exactly with insym != 0 and its
// upper triangle mirrored with insym = 0.
TEST(Stiffness, NonSymmetricTangent) {
  KernelMesh m(quad_patch(2));
  m.prepare(1);
  auto D = elastic_matrix();
  D[1 * 6 + 0] += 0.8;  // D(1, 2)
  const int nc = 8;
  std::vector<double> Kf(64), Ks(64);
  auto args = [&](std::vector<double>& K, int insym) {
    stiffness_matrix(m.d, 4, 2, FView<const double, 2>(D.data(), 6, 6),
                     gradprod_block(FView<const double, 3>(m.gp()), 1),
                     bmat_point(FView<const double, 3>(m.bm()), 1), gradn_column(m.ge(1), 1),
                     m.ve(1)(1), FView<double, 2>(K.data(), nc, nc), insym);
  };
  args(Kf, 1);
  args(Ks, 0);
  auto B = bmat_point(FView<const double, 3>(m.bm()), 1);
  bool asym = false;
  for (int al = 1; al <= nc; ++al)
    for (int be = 1; be <= nc; ++be) {
      double s = 0;
      for (int p = 1; p <= 4; ++p)
        for (int q = 1; q <= 4; ++q) s += B(p, al) * D[(q - 1) * 6 + p - 1] * B(q, be);
      EXPECT_NEAR(Kf[(be - 1) * nc + al - 1], m.ve(1)(1) * s, 1e-12);
      const int lo = std::min(al, be), hi = std::max(al, be);
      EXPECT_EQ(Ks[(be - 1) * nc + al - 1], Kf[(hi - 1) * nc + lo - 1]);
      if (std::abs(Kf[(be - 1) * nc + al - 1] - Kf[(al - 1) * nc + be - 1]) > 1e-9) asym = true;
    }
  EXPECT_TRUE(asym);
}

// Joint element: stiffness, coupling and internal force.
TEST(JointMechanics, StiffnessCouplingAndForce) {
  const double th = 0.5, len = 3.0;
  const double nx = std::cos(th), ny = std::sin(th);
  // Joint along n from (0,0), ends 1-2 at +n, 3-4 at 0: node positions after the reordering.
  const double w = 0.2;
  const double mx = -ny, my = nx;
  Patch p{2,
          {{len * nx, len * ny}, {len * nx + w * mx, len * ny + w * my}, {w * mx, w * my}, {0, 0}},
          {{16, {1, 2, 3, 4}}},
          {}};
  KernelMesh m(p);
  EXPECT_EQ(m.node(1, 1), 1);  // already in its fixed orientation
  m.prepare(1);
  auto col = gradn_column(m.ge(1), 1);
  EXPECT_NEAR(col(1), th, 1e-14);
  EXPECT_NEAR(col(7), len, 1e-14);
  auto B = bmat_point(FView<const double, 3>(m.bm()), 1);
  for (int r = 1; r <= 4; ++r) {
    int plus = 0, minus = 0;
    for (int c = 1; c <= 8; ++c) {
      plus += B(r, c) == 1.0;
      minus += B(r, c) == -1.0;
    }
    EXPECT_EQ(plus, 1);
    EXPECT_EQ(minus, 1);
  }
  const auto D = elastic_matrix();
  std::vector<double> K(64), C(32), C2(32), F(8);
  stiffness_matrix(m.d, 4, 16, FView<const double, 2>(D.data(), 6, 6),
                   gradprod_block(FView<const double, 3>(m.gp()), 1), B, col, 1.0,
                   FView<double, 2>(K.data(), 8, 8), 0);
  // Faces moving together: no force.
  const std::vector<double> together = {0.1, 0.2, 0.1, 0.2, -0.3, 0.4, -0.3, 0.4};
  for (double f : times(K, together)) EXPECT_NEAR(f, 0.0, 1e-13);
  // Coupling: independent of v and w; a uniform opening delta along m gives L/4 delta.
  const std::vector<double> v1 = {1, 2, 3, 4, 5, 6}, v2(6, 0.0);
  coupling_matrix(m.d, 4, 16, FView<const double, 1>(v1.data(), 6), col, B, 1.0,
                  FView<double, 2>(C.data(), 8, 4));
  coupling_matrix(m.d, 4, 16, FView<const double, 1>(v2.data(), 6), col, B, 9.0,
                  FView<double, 2>(C2.data(), 8, 4));
  EXPECT_EQ(C, C2);
  const double delta = 0.01;
  const std::vector<double> open = {0, 0, delta * mx, delta * my, delta * mx, delta * my, 0, 0};
  for (int j = 0; j < 4; ++j) {
    double s = 0;
    for (int a = 0; a < 8; ++a) s += C[j * 8 + a] * open[a];
    EXPECT_NEAR(s, len / 4 * delta, 1e-15);
  }
  // Internal force: (L/2) sigma.m at nodes 2, 3 and minus that at nodes 1, 4.
  const std::vector<double> sig = {1.2, -0.5, 7.0, 0.3, 0, 0};
  internal_force_vector(m.d, 4, 16, FView<const double, 1>(sig.data(), 6), col, B, 1.0,
                        FView<double, 1>(F.data(), 8));
  const double tx = sig[0] * mx + sig[3] * my, ty = sig[3] * mx + sig[1] * my;
  EXPECT_NEAR(F[2], len / 2 * tx, 1e-13);
  EXPECT_NEAR(F[3], len / 2 * ty, 1e-13);
  EXPECT_NEAR(F[0], -len / 2 * tx, 1e-13);
  EXPECT_NEAR(F[7], -len / 2 * ty, 1e-13);
  // Zero traction on the joint plane, whatever sigma_zz: no force.
  const std::vector<double> zz = {0, 0, 5.0, 0, 0, 0};
  internal_force_vector(m.d, 4, 16, FView<const double, 1>(zz.data(), 6), col, B, 1.0,
                        FView<double, 1>(F.data(), 8));
  for (double f : F) EXPECT_NEAR(f, 0.0, 1e-15);
}

TEST(StrainDisplacement, PlainAveragedAndJointForms) {
  // Without axisymmetry the zz row is zero, except for the averaging terms of ltype 5.
  for (int lt : {2, 9, 5}) {
    KernelMesh m(quad_patch(lt));
    shape_ni_over_r(m.d, m.ch, 4, 4, m.ge(1), lt, m.bm());
    auto B = bmat_point(FView<const double, 3>(m.bm()), 1);
    auto g = m.ge(1);
    for (int i = 1; i <= 4; ++i) {
      const double ax = lt == 5 ? (g(2 * i - 1, 5) - g(2 * i - 1, 1)) / 3 : 0.0;
      EXPECT_NEAR(B(3, 2 * i - 1), ax, 1e-15);
      EXPECT_NEAR(B(1, 2 * i - 1), g(2 * i - 1, 1) + ax, 1e-15);
    }
  }
  // shape_functions_ip leaves bmat alone for a linear triangle; shape_ni_over_r builds it.
  KernelMesh t(triangle_patch());
  t.bmat.assign(t.bmat.size(), 3.0);
  t.prepare(1);
  EXPECT_EQ(t.bmat[0], 3.0);
  shape_ni_over_r(t.d, t.ch, 3, 1, t.ge(1), 1, t.bm());
  EXPECT_DOUBLE_EQ(t.bmat[0], t.ge(1)(1, 1));
  EXPECT_EQ(t.bmat[2], 0.0);
}

TEST(StrainDisplacement, AxisymmetricMatricesAndTheAxis) {
  // The joint gets no hoop term and no radius check, even on the axis.
  KernelMesh j(Patch{2, {{0, 0}, {4, 0}, {4, 0.5}, {0, 0.5}}, {{16, {1, 2, 3, 4}}}, {}}, 2);
  EXPECT_NO_THROW(shape_ni_over_r(j.d, j.ch, 4, 1, j.ge(1), 16, j.bm()));
  // A quadrilateral whose point lies on the axis stops the run (the patch moved to the
  // positive side of the axis, which the geometry requires).
  Patch right = quad_patch(2);
  for (auto& n : right.nodes) n[0] += 1.0;
  KernelMesh q(right, 1);
  auto g = view<3>(q.gradn, q.d.ngradn1, q.d.ngradn2, q.d.numel);
  g(q.d.ngradn1, 2, 1) = 0.0;
  EXPECT_THROW(shape_ni_over_r(q.d, q.ch, 4, 4, q.ge(1), 2, q.bm()), RunStop);
  g(q.d.ngradn1, 2, 1) = 1e-20;  // exactly 1e-20 passes
  EXPECT_NO_THROW(shape_ni_over_r(q.d, q.ch, 4, 4, q.ge(1), 2, q.bm()));
}

TEST(NodalVector, SharesOfAUniformVector) {
  const std::vector<double> q = {2.0, -3.0, 1.5};
  for (Patch p : {triangle_patch(), quad_patch(3), quad_patch(4), quad_patch(2), triangle6_patch(),
                  tet_patch(), hex_patch(), tet10_patch(), prism_patch(25)}) {
    KernelMesh m(p);
    const int nd = m.d.ndim;
    for (int e = 1; e <= m.d.numel; ++e) {
      const int n = m.n(e);
      for (int pt = 1; pt <= m.npts(e); ++pt) {
        std::vector<double> Q(nd * n);
        elem_nodal_vector(nd, n, m.ltype[e - 1], FView<const double, 1>(q.data(), nd),
                          gradn_column(m.ge(e), pt), m.ve(e)(pt), FView<double, 1>(Q.data(), nd * n));
        for (int a = 0; a < nd; ++a) {
          double s = 0;
          for (int k = 0; k < n; ++k) s += Q[k * nd + a];
          EXPECT_NEAR(s, m.ve(e)(pt) * q[a], 1e-13 + 2e-9 * std::abs(s));
        }
      }
    }
  }
  // 1-D: w g / 2 on each node, whatever the type; segments get zero; the 2-D joint is left.
  std::vector<double> col(5, 0.0), Q(4, 9.0), g1 = {4.0};
  elem_nodal_vector(1, 2, 7, FView<const double, 1>(g1.data(), 1), FView<const double, 1>(col.data(), 5), 0.5,
                    FView<double, 1>(Q.data(), 2));
  EXPECT_EQ(Q[0], 1.0);
  EXPECT_EQ(Q[1], 1.0);
  elem_nodal_vector(2, 2, 8, FView<const double, 1>(q.data(), 2), FView<const double, 1>(col.data(), 5), 0.5,
                    FView<double, 1>(Q.data(), 4));
  EXPECT_EQ(Q, (std::vector<double>(4, 0.0)));
  Q.assign(4, 9.0);
  elem_nodal_vector(2, 2, 16, FView<const double, 1>(q.data(), 2), FView<const double, 1>(col.data(), 5), 0.5,
                    FView<double, 1>(Q.data(), 4));
  EXPECT_EQ(Q, (std::vector<double>(4, 9.0)));
}

TEST(StrainsAllPoints, TranslationShearAndUnusedSlots) {
  // A quadrilateral (four points) and a triangle (one point); ndf = 3 (a pressure after the
  // displacements).
  Patch p = quad_patch(2);
  p.elements = {{2, {1, 2, 5, 4}}, {1, {2, 3, 6}}};
  KernelMesh m(p);
  const int ndf = 3;
  std::vector<int> nnel = {4, 3}, nvalel = {4, 1};
  std::vector<double> u(ndf * m.d.numnp), eps(6 * m.d.mnval * 2, 7.0);
  StrainScratch scratch(m.d);
  auto run = [&] {
    strains_all_points(m.d, m.ch, ndf, FView<const double, 1>(u.data(), u.size()),
                       view<1>(std::as_const(nvalel), 2), view<1>(std::as_const(nnel), 2),
                       view<2>(std::as_const(m.lnods), m.d.mnnel, 2), view<1>(std::as_const(m.ltype), 2),
                       FView<const double, 3>(m.g()), view<3>(eps, 6, m.d.mnval, 2), scratch);
  };
  for (int k = 0; k < m.d.numnp; ++k) {
    u[k * ndf] = 0.3;
    u[k * ndf + 1] = -0.2;
    u[k * ndf + 2] = 100.0 * k;  // pressure: never a strain
  }
  run();
  for (double x : eps) EXPECT_NEAR(x, 0.0, 1e-14);
  // Simple shear u_x = gamma y: tensor shear gamma/2.
  const double gamma = 0.01;
  for (int k = 0; k < m.d.numnp; ++k) {
    u[k * ndf] = gamma * p.nodes[k][1];
    u[k * ndf + 1] = 0.0;
  }
  run();
  auto ev = view<3>(eps, 6, m.d.mnval, 2);
  for (int e = 1; e <= 2; ++e)
    for (int pt = 1; pt <= nvalel[e - 1]; ++pt) {
      EXPECT_NEAR(ev(1, pt, e), 0.0, 1e-14);
      EXPECT_NEAR(ev(2, pt, e), 0.0, 1e-14);
      EXPECT_NEAR(ev(4, pt, e), gamma / 2, 1e-14);
    }
  for (int pt = 2; pt <= 4; ++pt)
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(ev(c, pt, 2), 0.0);
}

// ltype 7 and segments get no hoop terms in the stiffness; types without a rule leave the
// coupling matrix and the internal force as they were; the triangle shares the divergence
// equally among its pressure nodes.
TEST(MechanicsRules, HoopFreeTypesAndUntouchedOutputs) {
  const auto D = elastic_matrix();
  Patch quad7{2, {{2, 1}, {5, 1}, {2, 2}, {5, 2}}, {{7, {1, 2, 3, 4}}}, {}};
  Patch seg{2, {{2, 1}, {5, 3}}, {{8, {1, 2}}}, {}};
  for (const Patch& p : {quad7, seg}) {
    // The same products and column, read once as axisymmetric and once as plane.
    KernelMesh axi(p, 1);
    ElementDims plane = axi.d;
    plane.iaxisym = 0;
    const int n = axi.n(1), nc = 2 * n;
    std::vector<double> K0(nc * nc), K1(nc * nc);
    axi.prepare(1);
    for (int pt = 1; pt <= axi.npts(1); ++pt) {
      stiffness_matrix(plane, n, axi.ltype[0], FView<const double, 2>(D.data(), 6, 6),
                       gradprod_block(FView<const double, 3>(axi.gp()), pt),
                       bmat_point(FView<const double, 3>(axi.bm()), pt), gradn_column(axi.ge(1), pt),
                       1.0, FView<double, 2>(K0.data(), nc, nc), 0);
      stiffness_matrix(axi.d, n, axi.ltype[0], FView<const double, 2>(D.data(), 6, 6),
                       gradprod_block(FView<const double, 3>(axi.gp()), pt),
                       bmat_point(FView<const double, 3>(axi.bm()), pt), gradn_column(axi.ge(1), pt),
                       1.0, FView<double, 2>(K1.data(), nc, nc), 0);
      for (int k = 0; k < nc * nc; ++k) EXPECT_NEAR(K0[k], K1[k], 1e-14);
    }
  }
  // Untouched outputs.
  std::vector<double> col(40, 0.5), b(6 * 30, 0.5), v(6, 1.0), C(30 * 10, 4.0), F(30, 4.0);
  const ElementDims d3 = make_element_dims(3, 0, 6, 1, 6, 2, 1);
  coupling_matrix(d3, 6, 99, FView<const double, 1>(v.data(), 6), FView<const double, 1>(col.data(), 40),
                  FView<const double, 2>(b.data(), 6, 18), 1.0, FView<double, 2>(C.data(), 18, 6));
  internal_force_vector(d3, 6, 99, FView<const double, 1>(v.data(), 6), FView<const double, 1>(col.data(), 40),
                        FView<const double, 2>(b.data(), 6, 18), 1.0, FView<double, 1>(F.data(), 18));
  for (double c : C) EXPECT_EQ(c, 4.0);
  for (double f : F) EXPECT_EQ(f, 4.0);
  // Triangle, v = (1, 1, 1, 0, 0, 0): C(alpha, j) = w/3 dN_i/dx_a.
  KernelMesh t(Patch{2, {{0.1, 0.2}, {2.3, 0.4}, {0.7, 1.9}}, {{1, {1, 2, 3}}}, {}});
  t.prepare(1);
  std::vector<double> vv = {1, 1, 1, 0, 0, 0}, Ct(18);
  auto gc = gradn_column(t.ge(1), 1);
  coupling_matrix(t.d, 3, 1, FView<const double, 1>(vv.data(), 6), gc,
                  bmat_point(FView<const double, 3>(t.bm()), 1), t.ve(1)(1), FView<double, 2>(Ct.data(), 6, 3));
  for (int j = 0; j < 3; ++j)
    for (int a = 0; a < 6; ++a) EXPECT_NEAR(Ct[j * 6 + a], t.ve(1)(1) / 3 * gc(a + 1), 1e-14);
}

// The rotation of engineering strains against the tensor rule eps' = R E R^T, with R holding
// the rotated axes as rows, read back with doubled shears.
TEST(StrainRotation, AgreesWithTheTensorRuleAndIsTheIdentityAtZero) {
  double t[36];
  const FView<double, 2> T(t, 6, 6);
  rot_strain_matrix(T, 0.0, 0.0);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(T(i, j), i == j ? 1.0 : 0.0) << i << "," << j;

  const double eps[6] = {1e-3, -2e-3, 0.5e-3, 0.8e-3, -0.3e-3, 1.2e-3};  // xx yy zz xy yz zx
  for (const auto& [A, B] : {std::pair{0.3, 0.7}, std::pair{-1.1, 2.0}, std::pair{M_PI / 2, 0.0}}) {
    rot_strain_matrix(T, A, B);
    const double sa = std::sin(A), ca = std::cos(A), sb = std::sin(B), cb = std::cos(B);
    const double R[3][3] = {{ca * cb, sa * cb, -sb}, {-sa, ca, 0.0}, {ca * sb, sa * sb, cb}};
    const double E[3][3] = {{eps[0], eps[3] / 2, eps[5] / 2},
                            {eps[3] / 2, eps[1], eps[4] / 2},
                            {eps[5] / 2, eps[4] / 2, eps[2]}};
    double Er[3][3] = {};
    for (int p = 0; p < 3; ++p)
      for (int q = 0; q < 3; ++q)
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) Er[p][q] += R[p][k] * E[k][l] * R[q][l];
    const double expect[6] = {Er[0][0], Er[1][1], Er[2][2], 2 * Er[0][1], 2 * Er[1][2], 2 * Er[2][0]};
    for (int i = 1; i <= 6; ++i) {
      double v = 0.0;
      for (int j = 1; j <= 6; ++j) v += T(i, j) * eps[j - 1];
      EXPECT_NEAR(v, expect[i - 1], 1e-15) << "A=" << A << " B=" << B << " row " << i;
    }
  }
  // A pure shear gamma_xy = 1 stretches the rotated z axis by sA cA sB^2 (no factor 2).
  rot_strain_matrix(T, 0.4, 0.9);
  EXPECT_NEAR(T(3, 4), std::sin(0.4) * std::cos(0.4) * std::pow(std::sin(0.9), 2), 1e-15);
}
