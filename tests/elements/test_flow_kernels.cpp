// Gradient products, conductance matrices, flux kernels, gravity vectors and dispersion.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kernel_fixture.hpp"

using namespace porvane;
using namespace porvane::test;

namespace {

// Each entry pairs a name with a factory that the test calls through GetParam().make(). The lambda
// at the instantiation uses the name as the test-name suffix, so every name must be unique and
// made only of letters, digits and underscores.
std::vector<PatchCase> exact_patches() {
  return {
      {"triangles", triangle_patch},
      {"quad2", [] { return quad_patch(2); }},
      {"quad4", [] { return quad_patch(4); }},
      {"quad5", [] { return quad_patch(5); }},
      {"quad6", [] { return quad_patch(6); }},
      {"quad9", [] { return quad_patch(9); }},
      {"tri6", triangle6_patch},
      {"tetrahedra", tet_patch},
      {"hexahedra", [] { return hex_patch(); }},
      {"tet10", tet10_patch},
      {"prism2", [] { return prism_patch(2); }},
      {"prism25", [] { return prism_patch(25); }},
      {"prism26", [] { return prism_patch(26); }},
  };
}

// An anisotropic permeability tensor and a linear field with its gradient.
struct Field {
  int ndim;
  std::vector<double> K, grav;
  // Only the first ndim components are read, so the 2-D field ignores 0.25.
  double grad[3] = {0.7, -0.4, 0.25};
  explicit Field(int nd) : ndim(nd) {
    if (nd == 2) {
      // K is symmetric, so reading it by rows or by columns gives the same tensor.
      K = {2.0, 0.5, 0.5, 1.0};
      // The gravity vector has a horizontal component as well, so every component of the flux and
      // gravity terms is exercised, not just the vertical one.
      grav = {0.3, -9.81};
    } else {
      K = {2.0, 0.5, 0.1, 0.5, 1.0, 0.2, 0.1, 0.2, 1.5};
      grav = {0.3, 0.2, -9.81};
    }
  }
  FView<const double, 2> k() const { return FView<const double, 2>(K.data(), ndim, ndim); }
  FView<const double, 1> g() const { return FView<const double, 1>(grav.data(), ndim); }
  // This gives f = 1.3 + grad·p. In 2-D at p = (1, 2): 1.3 + 0.7 - 0.8 = 1.2. p must hold at least
  // ndim coordinates.
  double at(const std::vector<double>& p) const {
    double f = 1.3;
    for (int a = 0; a < ndim; ++a) f += grad[a] * p[a];
    return f;
  }
};

class ConductancePatch : public ::testing::TestWithParam<PatchCase> {};

}  // namespace

// A linear field gives zero residual at the interior node of a distorted patch; every
// element matrix is symmetric with zero row sums; a hydrostatic field balances the gravity
// vector of every element; gravity vectors sum to zero; the Darcy flux of a linear field is
// exact.
TEST_P(ConductancePatch, LinearFieldAndHydrostatics) {
  const Patch p = GetParam().make();
  KernelMesh m(p);
  const int nd = m.d.ndim;
  const Field f(nd);
  std::vector<double> residual(m.d.numnp, 0.0);
  // The scratch arrays are sized for the largest element (mnnel) and reused; each element views
  // only the leading n or n x n part.
  std::vector<double> M(static_cast<size_t>(m.d.mnnel) * m.d.mnnel), G(m.d.mnnel), u(m.d.mnnel),
      uh(m.d.mnnel), q(3);
  for (int e = 1; e <= m.d.numel; ++e) {
    const int n = m.n(e);
    m.prepare(e);
    // The point blocks are summed before block 1 is read below, so this must follow prepare and
    // precede conductance_matrix.
    sum_gradprod_blocks(m.gp(), m.npts(e));
    FView<double, 2> Me(M.data(), n, n);
    conductance_matrix(nd, n, f.k(), gradprod_block(FView<const double, 3>(m.gp()), 1), Me);
    gravity_vector(nd, n, m.ge(e), m.ltype[e - 1], m.ve(e), f.k(), f.g(), FView<double, 1>(G.data(), n),
                   m.npts(e));
    // uh = rho grav·x has gradient rho grav, so K (grad uh - rho grav) vanishes. M uh must then
    // cancel rho G exactly, which is the check on each row below.
    const double rho = 1.2;
    for (int k = 1; k <= n; ++k) {
      const auto& xk = p.nodes[m.node(k, e) - 1];
      u[k - 1] = f.at(xk);
      uh[k - 1] = 0.0;
      for (int a = 0; a < nd; ++a) uh[k - 1] += rho * f.grav[a] * xk[a];
    }
    double gsum = 0.0;
    for (int i = 1; i <= n; ++i) {
      double row = 0.0, r = 0.0, rh = 0.0;
      for (int j = 1; j <= n; ++j) {
        // A constant field carries no flux, so each row of M must sum to zero.
        row += Me(i, j);
        EXPECT_NEAR(Me(i, j), Me(j, i), 1e-12);
        r += Me(i, j) * u[j - 1];
        rh += Me(i, j) * uh[j - 1];
      }
      EXPECT_NEAR(row, 0.0, 1e-12);
      // Element residuals are scattered into the global vector; only nodes whose elements all lie
      // in the patch can be expected to balance.
      residual[m.node(i, e) - 1] += r;
      EXPECT_NEAR(rh + rho * G[i - 1], 0.0, 1e-9) << "element " << e << " node " << i;
      gsum += G[i - 1];
    }
    EXPECT_NEAR(gsum, 0.0, 1e-10);
    // Darcy flux of the linear field with kappa/mu = 0.5 and rho = 1.2.
    gravity_flux_terms(nd, n, m.ge(e), m.ltype[e - 1], 1.0, 2.0, rho, f.k(), f.g(),
                       FView<const double, 1>(u.data(), n), FView<double, 1>(q.data(), nd));
    for (int c = 1; c <= nd; ++c) {
      double expect = 0.0;
      for (int b = 1; b <= nd; ++b) expect -= 0.5 * f.k()(c, b) * (f.grad[b - 1] - rho * f.grav[b - 1]);
      EXPECT_NEAR(q[c - 1], expect, 1e-9);
    }
    // The non-advective flux of the same field.
    flux_terms_post(nd, n, m.ge(e), m.ltype[e - 1], f.k(), FView<const double, 1>(u.data(), n),
                    FView<double, 1>(q.data(), nd));
    for (int c = 1; c <= nd; ++c) {
      double expect = 0.0;
      for (int b = 1; b <= nd; ++b) expect -= f.k()(c, b) * f.grad[b - 1];
      EXPECT_NEAR(q[c - 1], expect, 1e-9);
    }
  }
  // Boundary nodes are left out because their residual balances flux from outside the patch.
  for (int node : p.interior) EXPECT_NEAR(residual[node - 1], 0.0, 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Patches, ConductancePatch, ::testing::ValuesIn(exact_patches()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GradientProducts, SlotOrderOfAQuadrilateral) {
  // Pairs (i, j) with i < j are numbered row by row. For four nodes: (1,2)=1, (1,3)=2, (1,4)=3,
  // (2,3)=4, (2,4)=5, (3,4)=6. For six nodes the last pair (5,6) is 15 = 6·5/2.
  EXPECT_EQ(pair_slot(1, 2, 4), 1);
  EXPECT_EQ(pair_slot(1, 4, 4), 3);
  EXPECT_EQ(pair_slot(2, 3, 4), 4);
  EXPECT_EQ(pair_slot(3, 4, 4), 6);
  EXPECT_EQ(pair_slot(5, 6, 6), 15);
  // The slot of (2, 4) holds w g_2 (x) g_4.
  std::vector<double> col = {1, 2, 3, 4, 5, 6, 7, 8};
  // There are ndim² = 4 rows per slot for the outer product and 6 slots for the pairs of 4 nodes.
  // Slot s starts at offset (s-1)·4, so the first index runs fastest.
  std::vector<double> blk(4 * 6, 0.0);
  // col stores the gradient node by node: node 2 is (3, 4) and node 4 is (7, 8). The weight is
  // 0.5.
  point_gradient_products(2, 4, FView<const double, 1>(col.data(), 8), 0.5, 2,
                          FView<double, 2>(blk.data(), 4, 6));
  const int s = pair_slot(2, 4, 4);
  // Within a slot the entries run (1,1), (2,1), (1,2), (2,2) in storage order. The first index,
  // the component of node 2, runs fastest.
  EXPECT_DOUBLE_EQ(blk[(s - 1) * 4 + 0], 0.5 * 3 * 7);
  EXPECT_DOUBLE_EQ(blk[(s - 1) * 4 + 1], 0.5 * 3 * 8);
  EXPECT_DOUBLE_EQ(blk[(s - 1) * 4 + 2], 0.5 * 4 * 7);
  EXPECT_DOUBLE_EQ(blk[(s - 1) * 4 + 3], 0.5 * 4 * 8);
}

// 1-D: P_12 = w g1 g2 < 0 and M = (k/L)[1 -1; -1 1], for every element of the dimension.
TEST(GradientProducts, BarAndConductance) {
  for (int lt : {1, 2}) {
    const double len = 2.5, k = 3.0;
    // The linear bar shape functions have gradients ±1/len, and the point weight is the length.
    // P_12 = 2.5 · (-0.4) · 0.4 = -0.4 = -1/len.
    std::vector<double> col = {-1 / len, 1 / len}, blk(1, 0.0), C = {k}, M(4);
    point_gradient_products(1, 2, FView<const double, 1>(col.data(), 2), len, lt,
                            FView<double, 2>(blk.data(), 1, 1));
    EXPECT_DOUBLE_EQ(blk[0], -1 / len);
    conductance_matrix(1, 2, FView<const double, 2>(C.data(), 1, 1),
                       FView<const double, 2>(blk.data(), 1, 1), FView<double, 2>(M.data(), 2, 2));
    // M_12 = k P_12 = 3 · (-0.4) = -1.2. The diagonal 1.2 is the value that makes each row sum to
    // zero.
    EXPECT_DOUBLE_EQ(M[0], k / len);
    EXPECT_DOUBLE_EQ(M[1], -k / len);
    EXPECT_DOUBLE_EQ(M[2], -k / len);
    EXPECT_DOUBLE_EQ(M[3], k / len);
  }
}

TEST(GradientProducts, TypeWithoutProductsLeavesTheBlock) {
  std::vector<double> col(40, 1.0), blk(9 * 6, 4.0);
  // Type 99 writes nothing, so the prefilled 4.0 survives. Callers must clear the block themselves
  // before such types.
  point_gradient_products(3, 6, FView<const double, 1>(col.data(), 40), 1.0, 99,
                          FView<double, 2>(blk.data(), 9, 6));
  for (double b : blk) EXPECT_EQ(b, 4.0);
}

// Joint element: zero mixed entries, and the two components give the flow along the joint
// and the exchange across it.
TEST(GradientProducts, JointElement) {
  std::vector<double> col(21, 5.0);  // only position 7 is read
  col[6] = 2.4;
  const double q = 2.4;
  // The block is prefilled with 9.0, so the zero mixed entries must have been written by the
  // kernel.
  std::vector<double> blk(4 * 6, 9.0), M(16);
  // The weight 77 never appears in the expected matrices below; only position 7 of col, q = 2.4,
  // sets their size.
  point_gradient_products(2, 4, FView<const double, 1>(col.data(), 21), 77.0, 16,
                          FView<double, 2>(blk.data(), 4, 6));
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(blk[s * 4 + 1], 0.0);
    EXPECT_EQ(blk[s * 4 + 2], 0.0);
  }
  auto P = FView<const double, 2>(blk.data(), 4, 6);
  auto Mv = FView<double, 2>(M.data(), 4, 4);
  // Each unit tensor selects one diagonal component of the block: along keeps (1,1) and across
  // keeps (2,2).
  std::vector<double> along = {1, 0, 0, 0}, across = {0, 0, 0, 1};
  conductance_matrix(2, 4, FView<const double, 2>(along.data(), 2, 2), P, Mv);
  // Nodes 1 and 2 weigh +1 and nodes 3 and 4 weigh -1. For example M(1,1) = 0.25·2.4 = 0.6 and
  // M(1,3) = -0.6, so each row sums to zero.
  const double v[4] = {1, 1, -1, -1};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(Mv(i, j), 0.25 * q * v[i - 1] * v[j - 1], 1e-14);
  conductance_matrix(2, 4, FView<const double, 2>(across.data(), 2, 2), P, Mv);
  // end separates nodes {1,2} from {3,4}, and face separates {1,4} from {2,3}. M(1,1) = 0.8,
  // M(1,2) = -0.8, M(1,4) = 0.4 and M(1,3) = -0.4, giving a zero row sum.
  auto end = [](int k) { return k <= 2 ? 0 : 1; };
  auto face = [](int k) { return (k == 1 || k == 4) ? 0 : 1; };
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j)
      EXPECT_NEAR(Mv(i, j),
                  q * (end(i) == end(j) ? 1.0 / 3 : 1.0 / 6) * (face(i) == face(j) ? 1 : -1), 1e-14)
          << i << "," << j;
  // This takes no conductivity tensor, yet its rows must still sum to zero.
  conductance_matrix_pre(2, 4, P, Mv);
  for (int i = 1; i <= 4; ++i) {
    double s = 0;
    for (int j = 1; j <= 4; ++j) s += Mv(i, j);
    EXPECT_NEAR(s, 0.0, 1e-14);
  }
}

TEST(GradientProducts, FiniteVolumeTriangleIgnoresTheWeight) {
  // This is a single type-14 triangle on the unit right triangle with no interior nodes.
  KernelMesh m(Patch{2, {{0, 0}, {1, 0}, {0, 1}}, {{14, {1, 2, 3}}}, {}});
  std::vector<double> a(4 * 3), b(4 * 3);
  auto col = gradn_column(m.ge(1), 1);
  point_gradient_products(2, 3, col, 1.0, 14, FView<double, 2>(a.data(), 4, 3));
  // Weights of 1 and 123 giving identical blocks shows that type 14 ignores the weight.
  point_gradient_products(2, 3, col, 123.0, 14, FView<double, 2>(b.data(), 4, 3));
  EXPECT_EQ(a, b);
  // Pair (1, 2): c u (x) v = (1/3) (-1, 0) (x) (1, 0).
  EXPECT_NEAR(a[0], -1.0 / 3, 1e-15);
  EXPECT_EQ(a[1], 0.0);
  // The conductance rows sum to zero.
  std::vector<double> M(9);
  conductance_matrix_pre(2, 3, FView<const double, 2>(a.data(), 4, 3), FView<double, 2>(M.data(), 3, 3));
  // Storage runs first index fastest, so M[i], M[3+i] and M[6+i] are the three entries of row i+1.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(M[i] + M[3 + i] + M[6 + i], 0.0, 1e-15);
}

TEST(Conductance, OneNodeAndIdentityForms) {
  std::vector<double> P(4, 1.0), C = {1, 0, 0, 1}, M = {5.0}, M2(16), M3(16);
  // One node has no pairs, so M becomes zero whatever P holds, and the prefilled 5.0 is
  // overwritten.
  conductance_matrix(2, 1, FView<const double, 2>(C.data(), 2, 2),
                     FView<const double, 2>(P.data(), 4, 1), FView<double, 2>(M.data(), 1, 1));
  EXPECT_EQ(M[0], 0.0);
  KernelMesh m(quad_patch(2));
  m.prepare(1);
  sum_gradprod_blocks(m.gp(), 4);
  auto blk = gradprod_block(FView<const double, 3>(m.gp()), 1);
  conductance_matrix(2, 4, FView<const double, 2>(C.data(), 2, 2), blk, FView<double, 2>(M2.data(), 4, 4));
  conductance_matrix_pre(2, 4, blk, FView<double, 2>(M3.data(), 4, 4));
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(M2[k], M3[k], 1e-15);
}

// Which points give the element-mean gradient.
TEST(FluxKernels, PointSets) {
  // Four elements share the same nodes but have types 2, 9, 5 and 7, so only the choice of
  // gradient columns differs between them.
  KernelMesh m(Patch{2, {{0, 0}, {2, 0.2}, {2.4, 1.8}, {-0.2, 1.5}},
                     {{2, {1, 2, 3, 4}}, {9, {1, 2, 3, 4}}, {5, {1, 2, 3, 4}}, {7, {1, 2, 3, 4}}}, {}});
  // A bilinear field u = x*y has a different gradient at every point.
  std::vector<double> u(4), K = {1, 0, 0, 1}, grav = {0, 0}, q(2);
  for (int k = 1; k <= 4; ++k) u[k - 1] = m.x(1, k) * m.x(2, k);
  auto uv = FView<const double, 1>(u.data(), 4);
  auto Kv = FView<const double, 2>(K.data(), 2, 2);
  auto gv = FView<const double, 1>(grav.data(), 2);
  auto qv = FView<double, 1>(q.data(), 2);
  // This is the gradient at column p: the sum over nodes of the rows (j-1)·2+c of the geometry
  // times the nodal value.
  auto grad_at = [&](int e, int p) {
    std::array<double, 2> d{};
    for (int j = 1; j <= 4; ++j)
      for (int c = 1; c <= 2; ++c) d[c - 1] += m.ge(e)((j - 1) * 2 + c, p) * u[j - 1];
    return d;
  };
  // This is the unweighted mean of the four point gradients.
  auto mean4 = [&](int e) {
    std::array<double, 2> d{};
    for (int p = 1; p <= 4; ++p)
      for (int c = 0; c < 2; ++c) d[c] += grad_at(e, p)[c] / 4;
    return d;
  };
  // Zero gravity, rho = 0 and kappa = mu = 1 reduce the flux to -grad u, so type 2 must give the
  // negative mean over its four points.
  gravity_flux_terms(2, 4, m.ge(1), 2, 1, 1, 0, Kv, gv, uv, qv);
  EXPECT_NEAR(q[0], -mean4(1)[0], 1e-14);
  // Type 9 uses point 1 alone. The next check makes sure point 1 really differs from the mean, so
  // the two sets cannot be confused.
  gravity_flux_terms(2, 4, m.ge(2), 9, 1, 1, 0, Kv, gv, uv, qv);
  EXPECT_NEAR(q[0], -grad_at(2, 1)[0], 1e-14);
  EXPECT_GT(std::abs(grad_at(2, 1)[0] - mean4(2)[0]), 1e-3);
  // Type 5 reads column 5, the extra column beyond its four points.
  flux_terms_post(2, 4, m.ge(3), 5, Kv, uv, qv);
  EXPECT_NEAR(q[1], -grad_at(3, 5)[1], 1e-14);
  flux_terms_post(2, 4, m.ge(1), 2, Kv, uv, qv);  // the same points as the Darcy flux
  EXPECT_NEAR(q[0], -mean4(1)[0], 1e-14);
  // q is prefilled with 8 and 9 so the checks can tell a written zero from an untouched output.
  q = {8, 9};
  gravity_flux_terms(2, 4, m.ge(4), 7, 1, 1, 0, Kv, gv, uv, qv);
  EXPECT_EQ(q, (std::vector<double>{0, 0}));
  q = {8, 9};
  // For type 7 this kernel leaves q as it was, while the other two write zeros.
  gravity_flux_terms_post(2, 4, m.ge(4), 7, 1.0, uv, qv);
  EXPECT_EQ(q, (std::vector<double>{8, 9}));
  flux_terms_post(2, 4, m.ge(4), 7, Kv, uv, qv);
  EXPECT_EQ(q, (std::vector<double>{0, 0}));
}

TEST(FluxKernels, UniformValues) {
  KernelMesh m(triangle_patch());
  std::vector<double> u(3, 4.2), K = {2, 0.5, 0.5, 1}, grav = {0.3, -9.81}, q(2);
  const double kappa = 0.8, mu = 2.0, rho = 1.1;
  // Uniform values leave only the gravity part, (kappa/mu) rho K grav. Component 1 is 0.4·1.1·(0.6
  // - 4.905) = -1.8942.
  gravity_flux_terms(2, 3, m.ge(1), 1, kappa, mu, rho, FView<const double, 2>(K.data(), 2, 2),
                     FView<const double, 1>(grav.data(), 2), FView<const double, 1>(u.data(), 3),
                     FView<double, 1>(q.data(), 2));
  EXPECT_NEAR(q[0], kappa / mu * rho * (2 * 0.3 + 0.5 * -9.81), 1e-13);
  EXPECT_NEAR(q[1], kappa / mu * rho * (0.5 * 0.3 + 1 * -9.81), 1e-13);
  // Uniform nodal values give zero here whatever the scalar argument.
  gravity_flux_terms_post(2, 3, m.ge(1), 1, 3.0, FView<const double, 1>(u.data(), 3),
                          FView<double, 1>(q.data(), 2));
  EXPECT_NEAR(q[0], 0.0, 1e-13);
  EXPECT_NEAR(q[1], 0.0, 1e-13);
}

TEST(FluxKernels, JointElement) {
  std::vector<double> col(21, 0.0);
  col[6] = 2.0;  // joint length
  auto g = FView<const double, 2>(col.data(), 21, 1);
  // u differs only across the faces, between nodes {1,4} and {2,3}. The off-diagonal 7s of K would
  // show up in q[0] if the joint mixed the two components.
  std::vector<double> u = {1, 0, 0, 1}, K = {1, 7, 7, 1}, grav = {0, 0}, q(2);
  auto uv = FView<const double, 1>(u.data(), 4);
  auto qv = FView<double, 1>(q.data(), 2);
  gravity_flux_terms(2, 4, g, 16, 1, 1, 0, FView<const double, 2>(K.data(), 2, 2),
                     FView<const double, 1>(grav.data(), 2), uv, qv);
  EXPECT_DOUBLE_EQ(q[0], 0.0);
  EXPECT_DOUBLE_EQ(q[1], 1.0);
  // The same field gives this kernel the opposite sign in the exchange component.
  gravity_flux_terms_post(2, 4, g, 16, 1.0, uv, qv);
  EXPECT_DOUBLE_EQ(q[1], -1.0);
  // Axial: u = (1, 1, 0, 0) over length 2 gives dax = 0.5; uniform values keep the gravity
  // part of the first component only.
  u = {1, 1, 0, 0};
  flux_terms_post(2, 4, g, 16, FView<const double, 2>(K.data(), 2, 2), uv, qv);
  EXPECT_DOUBLE_EQ(q[0], -0.5);
  EXPECT_DOUBLE_EQ(q[1], 0.0);
  u = {3, 3, 3, 3};
  grav = {2.0, 5.0};
  // The expected value is 0.5·K11·grav(1) = 0.5·1·2 = 1. grav(2) = 5 does not enter.
  gravity_flux_terms(2, 4, g, 16, 1, 1, 0.5, FView<const double, 2>(K.data(), 2, 2),
                     FView<const double, 1>(grav.data(), 2), uv, qv);
  EXPECT_DOUBLE_EQ(q[0], 1.0);
  EXPECT_DOUBLE_EQ(q[1], 0.0);
}

TEST(FluxKernels, JointWedgeAcrossTheThickness) {
  // Nodes 1–3 form the bottom face at z = 0 and nodes 4–6 form the top face at z = 0.5.
  KernelMesh m(Patch{3, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, {2, 0, 0.5}, {0, 1, 0.5}},
                     {{23, {1, 2, 3, 4, 5, 6}}}, {}});
  // u = 0.7 x - 0.4 y + 3 z.
  std::vector<double> u(6), K = {1, 0, 0, 0, 1, 0, 0, 0, 1}, q(3);
  for (int k = 1; k <= 6; ++k) u[k - 1] = 0.7 * m.x(1, k) - 0.4 * m.x(2, k) + 3 * m.x(3, k);
  flux_terms_post(3, 6, m.ge(1), 23, FView<const double, 2>(K.data(), 3, 3),
                  FView<const double, 1>(u.data(), 6), FView<double, 1>(q.data(), 3));
  EXPECT_NEAR(q[0], -0.7, 1e-14);
  EXPECT_NEAR(q[1], 0.4, 1e-14);
  EXPECT_NEAR(q[2], -3.0, 1e-14);
}

TEST(GravityVector, ZeroGravityAndJoint) {
  KernelMesh m(quad_patch(2));
  std::vector<double> K = {1, 0, 0, 1}, grav = {1e-16, -1e-16}, G(4, 5.0);
  auto Kv = FView<const double, 2>(K.data(), 2, 2);
  // A gravity of 1e-16 yields an exact zero that overwrites the prefilled 5.0.
  gravity_vector(2, 4, m.ge(1), 2, m.ve(1), Kv, FView<const double, 1>(grav.data(), 2),
                 FView<double, 1>(G.data(), 4), 4);
  EXPECT_EQ(G, (std::vector<double>(4, 0.0)));
  // K = I, grav = (0, -g): G_i = g sum_p w_p dN_i/dy.
  grav = {0, -9.81};
  gravity_vector(2, 4, m.ge(1), 2, m.ve(1), Kv, FView<const double, 1>(grav.data(), 2),
                 FView<double, 1>(G.data(), 4), 4);
  for (int i = 1; i <= 4; ++i) {
    double s = 0;
    // Row 2i of the geometry column holds dN_i/dy, and ve(1)(p) holds the weight of point p.
    for (int p = 1; p <= 4; ++p) s += m.ve(1)(p) * m.ge(1)(2 * i, p);
    EXPECT_NEAR(G[i - 1], 9.81 * s, 1e-13);
  }
  // The joint reads grav(1) and K(1,1) only.
  std::vector<double> col(21, 3.0);
  // col, filled with 3, serves both as the gradient column and as the single point volume. grav(1)
  // is 0 here, so G is zero even though grav(2) is not.
  gravity_vector(2, 4, FView<const double, 2>(col.data(), 21, 1), 16,
                 FView<const double, 1>(col.data(), 1), Kv, FView<const double, 1>(grav.data(), 2),
                 FView<double, 1>(G.data(), 4), 1);
  EXPECT_EQ(G, (std::vector<double>(4, 0.0)));
  grav = {2.0, -9.81};
  K = {3, 1, 1, 4};
  gravity_vector(2, 4, FView<const double, 2>(col.data(), 21, 1), 16,
                 FView<const double, 1>(col.data(), 1), Kv, FView<const double, 1>(grav.data(), 2),
                 FView<double, 1>(G.data(), 4), 1);
  // K and grav(1) are both non-zero now. Nodes 1 and 2 get +3 and nodes 3 and 4 get -3, so the
  // vector still sums to zero.
  EXPECT_EQ(G, (std::vector<double>{3, 3, -3, -3}));
}

TEST(GravityVector, JointWedgeSumsToZero) {
  KernelMesh m(Patch{3, {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, {2, 0, 0.5}, {0, 1, 0.5}},
                     {{23, {1, 2, 3, 4, 5, 6}}}, {}});
  std::vector<double> K = {2, 0.1, 0, 0.1, 1, 0, 0, 0, 3}, grav = {0.5, 0.2, -9.81}, G(6);
  gravity_vector(3, 6, m.ge(1), 23, m.ve(1), FView<const double, 2>(K.data(), 3, 3),
                 FView<const double, 1>(grav.data(), 3), FView<double, 1>(G.data(), 6), 1);
  double s = 0;
  for (double x : G) s += x;
  EXPECT_NEAR(s, 0.0, 1e-13);
  // Across the thickness: G_{k+3} - G_k = 2 w a3 / 3 with a3 = -K33 g3.
  EXPECT_NEAR(G[3] - G[0], 2 * 0.5 * 3 * 9.81 / 3, 1e-12);
}

TEST(DispersionTensor, Examples) {
  const double dl = 0.7, dt = 0.2;
  // D is prefilled with -1 so that written entries and untouched ones can be told apart.
  std::vector<double> D(4, -1.0), q = {1, 0};
  double qn = 0;
  auto Dv = FView<double, 2>(D.data(), 2, 2);
  // For q = (1, 0), D = dt |q| I + (dl - dt) q qᵀ/|q| gives D11 = 0.2 + 0.5 = dl and D22 = dt.
  dispersion_tensor(2, dl, dt, Dv, FView<const double, 1>(q.data(), 2), qn);
  EXPECT_DOUBLE_EQ(qn, 1.0);
  EXPECT_DOUBLE_EQ(Dv(1, 1), dl);
  EXPECT_DOUBLE_EQ(Dv(2, 2), dt);
  EXPECT_DOUBLE_EQ(Dv(1, 2), 0.0);
  q = {3, 4};
  dispersion_tensor(2, dl, dt, Dv, FView<const double, 1>(q.data(), 2), qn);
  EXPECT_DOUBLE_EQ(qn, 5.0);
  // |q| = 5, so D12 = 0.5·12/5 = 1.2 and D11 = 0.5·9/5 + 0.2·5 = 1.9.
  EXPECT_NEAR(Dv(1, 2), (dl - dt) * 12 / 5, 1e-15);
  EXPECT_NEAR(Dv(2, 1), (dl - dt) * 12 / 5, 1e-15);
  EXPECT_NEAR(Dv(1, 1), (dl - dt) * 9 / 5 + dt * 5, 1e-15);
  D.assign(4, -1.0);
  q = {1e-8, 0};
  // For this tiny flux D is left untouched and qn comes back as 1e-16, not the norm 1e-8.
  dispersion_tensor(2, dl, dt, Dv, FView<const double, 1>(q.data(), 2), qn);
  EXPECT_DOUBLE_EQ(qn, 1e-16);
  EXPECT_EQ(D, (std::vector<double>(4, -1.0)));
}
