// Element advection matrix of the component transport: hand-integrated matrices, the
// properties every supported element must have on real element geometry, and the stop on
// the elements the transport does not take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../elements/mesh_fixture.hpp"
#include "chemistry/transport/advection_matrix.hpp"

using namespace porvane;
using namespace porvane::test;
using porvane::chem::transport::advection_matrix;

namespace {

using Nodes = std::vector<std::vector<double>>;

// One element of one type with its geometry and a matrix to fill.
struct AdvElement {
  Mesh mesh;
  int ltype, nnel;
  std::vector<double> M;

  AdvElement(int ndim, int ltype_, const Nodes& nodes)
      : mesh(ndim, 0, element_points(ndim, ltype_), nodes, {{ltype_, conn(nodes.size())}}),
        ltype(ltype_),
        nnel(static_cast<int>(nodes.size())),
        M(static_cast<size_t>(nnel) * nnel, -99.0) {
    Channels ch(scratch_dir().string());
    mesh.geometry(ch);
  }
  static std::vector<int> conn(size_t n) {
    std::vector<int> c;
    for (size_t k = 1; k <= n; ++k) c.push_back(static_cast<int>(k));
    return c;
  }
  int ndim() const { return mesh.d.ndim; }
  double volume() { return mesh.vol(1, element_points(ndim(), ltype)); }
  FView<double, 2> m() { return view<2>(M, nnel, nnel); }

  // M for the flux q, into a matrix first filled with garbage.
  FView<double, 2> advect(Channels& ch, std::vector<double> q) {
    std::fill(M.begin(), M.end(), -99.0);
    const auto gradn_e = element_gradn(FView<const double, 3>(mesh.g()), 1);
    const auto volgp_e = element_volgp(FView<const double, 2>(mesh.v()), 1);
    advection_matrix(ch, ndim(), nnel, ltype, view<1>(std::as_const(q), ndim()), gradn_e, m(),
                     volume(), volgp_e, ChannelNumbers::genout_unit);
    return m();
  }
};

const Nodes unit_bar = {{1.0}, {3.0}};
const Nodes unit_triangle = {{0, 0}, {1, 0}, {0, 1}};
const Nodes unit_square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Nodes unit_tet = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

}  // namespace

// Matrices integrated by hand: the bar (length 2, dN/dx = -1/2, 1/2), the unit right
// triangle and the unit square advected along x (int N_j dN_i/dx over the square, exact with
// the four Gauss points), the unit tetrahedron along z.  Every row is the advective weight of
// its node: the downstream node gains what the upstream one loses.
TEST(AdvectionMatrix, HandIntegratedMatrices) {
  struct Case {
    const char* name;
    int ndim, ltype;
    Nodes nodes;
    std::vector<double> q;
    std::vector<std::vector<double>> rows;
  };
  const double a = 1.0 / 6, b = 1.0 / 12;
  const std::vector<Case> cases = {
      {"bar", 1, 1, unit_bar, {0.5}, {{-0.25, -0.25}, {0.25, 0.25}}},
      {"triangle", 2, 1, unit_triangle, {1, 0}, {{-a, -a, -a}, {a, a, a}, {0, 0, 0}}},
      {"square", 2, 5, unit_square, {1, 0},
       {{-a, -a, -b, -b}, {a, a, b, b}, {b, b, a, a}, {-b, -b, -a, -a}}},
      {"tetrahedron", 3, 1, unit_tet, {0, 0, 2},
       {{-b, -b, -b, -b}, {0, 0, 0, 0}, {0, 0, 0, 0}, {b, b, b, b}}},
  };
  for (const Case& c : cases) {
    AdvElement el(c.ndim, c.ltype, c.nodes);
    Channels ch(scratch_dir().string());
    auto M = el.advect(ch, c.q);
    for (int i = 1; i <= el.nnel; ++i)
      for (int j = 1; j <= el.nnel; ++j)
        EXPECT_NEAR(M(i, j), c.rows[i - 1][j - 1], 1e-14) << c.name << " M(" << i << "," << j << ")";
  }
}

// On real element shapes and oblique fluxes, every supported element: the columns sum to
// zero (the gradients of the shape functions sum to zero); a linear field x_d advected by q
// gives sum_i x_d(i) M(i, j) = q_d int N_j, whose total is q_d V; reversing the flux reverses
// the matrix, so the element carries no upstream bias of its own; a zero flux gives a zero
// matrix with every entry written.
TEST(AdvectionMatrix, PropertiesOnElementShapes) {
  struct Case {
    const char* name;
    int ndim, ltype;
    Nodes nodes;
    std::vector<double> q;
  };
  const std::vector<Case> cases = {
      {"bar", 1, 1, {{0.3}, {1.7}}, {-2.5}},
      {"triangle", 2, 1, {{0.1, 0.2}, {2.3, 0.4}, {0.7, 1.9}}, {0.8, -1.3}},
      {"rectangle", 2, 5, {{0, 0}, {3, 0}, {3, 0.5}, {0, 0.5}}, {1e-6, 2e-6}},
      {"parallelogram", 2, 5, {{0, 0}, {2, 0.5}, {2.6, 1.9}, {0.6, 1.4}}, {-0.4, 0.9}},
      {"quadrilateral", 2, 5, {{0, 0}, {2, 0.2}, {2.4, 1.8}, {-0.2, 1.5}}, {1.1, 0.7}},
      {"tetrahedron", 3, 1, {{0.1, 0, 0}, {2, 0.3, 0}, {0.2, 1.5, 0.1}, {0.4, 0.2, 1.2}},
       {0.3, -0.6, 1.4}},
  };
  for (const Case& c : cases) {
    AdvElement el(c.ndim, c.ltype, c.nodes);
    Channels ch(scratch_dir().string());
    const double V = el.volume();
    auto M = el.advect(ch, c.q);
    const std::vector<double> forward = el.M;
    double scale = 0;
    for (double v : forward) scale = std::max(scale, std::abs(v));
    ASSERT_GT(scale, 0.0) << c.name;
    const double tol = 1e-12 * scale;
    for (int j = 1; j <= el.nnel; ++j) {
      double col = 0;
      for (int i = 1; i <= el.nnel; ++i) col += M(i, j);
      EXPECT_NEAR(col, 0.0, tol) << c.name << " column " << j;
    }
    for (int d = 1; d <= c.ndim; ++d) {
      double total = 0;
      for (int j = 1; j <= el.nnel; ++j) {
        double xm = 0;
        for (int i = 1; i <= el.nnel; ++i) xm += el.mesh.x(d, i) * M(i, j);
        total += xm;
        // int N_j is V / nnel on simplices and parallelograms.
        if (std::string(c.name) != "quadrilateral") {
          EXPECT_NEAR(xm, c.q[d - 1] * V / el.nnel, tol * 10) << c.name << " d " << d << " j " << j;
        }
      }
      EXPECT_NEAR(total, c.q[d - 1] * V, tol * 10) << c.name << " d " << d;
    }
    std::vector<double> back(c.q);
    for (double& v : back) v = -v;
    el.advect(ch, back);
    for (size_t k = 0; k < forward.size(); ++k)
      EXPECT_NEAR(el.M[k], -forward[k], tol) << c.name << " entry " << k;
    el.advect(ch, std::vector<double>(c.ndim, 0.0));
    for (double v : el.M) EXPECT_EQ(v, 0.0) << c.name;
  }
}

// A triangle with the flux along one of its edges: the node opposite that edge has a zero
// row, the other two rows are opposite (row sums V q . grad N_i).
TEST(AdvectionMatrix, TriangleFluxAlongAnEdge) {
  const Nodes nodes = {{0.1, 0.2}, {2.3, 0.4}, {0.7, 1.9}};
  for (int opposite = 1; opposite <= 3; ++opposite) {
    const auto& p = nodes[opposite % 3];
    const auto& r = nodes[(opposite + 1) % 3];
    const std::vector<double> q = {1.5 * (r[0] - p[0]), 1.5 * (r[1] - p[1])};
    AdvElement el(2, 1, nodes);
    Channels ch(scratch_dir().string());
    auto M = el.advect(ch, q);
    const double V = el.volume();
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(M(opposite, j), 0.0, 1e-13) << "opposite " << opposite;
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(M(i, j), M(i, 1));
    }
    // Row sums: V q . grad N_i, with q . grad N over the edge from p to r = 1.5 (N(r) - N(p)).
    const int ip = opposite % 3 + 1, ir = (opposite + 1) % 3 + 1;
    EXPECT_NEAR(3 * M(ip, 1), -1.5 * V, 1e-13);
    EXPECT_NEAR(3 * M(ir, 1), 1.5 * V, 1e-13);
  }
}

// Elements the component transport does not take: the three records on the echo listing and
// a stop, the matrix left as it was.
TEST(AdvectionMatrix, UnsupportedElementStops) {
  struct Case {
    const char* name;
    int ndim, ltype;
    Nodes nodes;
  };
  const Nodes tri6 = {{0, 0}, {1, 0}, {0, 1}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}};
  const std::vector<Case> cases = {
      {"quadratic triangle", 2, 12, tri6},
      {"quadrilateral of four points (type 2)", 2, 2, unit_square},
      {"hexahedron", 3, 3,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
      {"prism", 3, 23, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}}},
  };
  const char* expected =
      " stop, element type not supported in geochem\n"
      " only triangle, quadrilateral or tetrahedra are supported\n"
      " subroutine advection_matrix\n";
  for (const Case& c : cases) {
    AdvElement el(c.ndim, c.ltype, c.nodes);
    const auto dir = scratch_dir();
    {
      Channels ch(dir.string());
      EXPECT_THROW(el.advect(ch, std::vector<double>(c.ndim, 1.0)), RunStop) << c.name;
    }
    EXPECT_EQ(slurp(dir / "fort.111"), expected) << c.name;
    for (double v : el.M) EXPECT_EQ(v, -99.0) << c.name;
  }
  // A 1-D element is taken only as the two-node bar type.
  AdvElement bar(1, 1, unit_bar);
  const auto dir = scratch_dir();
  {
    Channels ch(dir.string());
    bar.ltype = 5;
    EXPECT_THROW(bar.advect(ch, {1.0}), RunStop);
  }
  EXPECT_EQ(slurp(dir / "fort.111"), expected);
}
