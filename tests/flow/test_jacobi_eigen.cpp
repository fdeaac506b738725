#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "flow/jacobi_eigen.hpp"

using namespace porvane;
using namespace porvane::flow;

namespace {

struct Eig {
  std::vector<double> a, d, v;
  int nrot = -1;
  explicit Eig(std::vector<double> sym) : a(std::move(sym)), d(3), v(9) {}
  FView<double, 2> A() { return view<2>(a, 3, 3); }
  FView<double, 1> D() { return view<1>(d, 3); }
  FView<double, 2> V() { return view<2>(v, 3, 3); }
  bool run() {
    const bool ok = jacobi_eigen_try(A(), 3, D(), V(), nrot);
    sort_eigen(D(), V(), 3);
    return ok;
  }
};

// A symmetric matrix from the full column-major values.
std::vector<double> sym(double a11, double a22, double a33, double a12, double a13, double a23) {
  return {a11, a12, a13, a12, a22, a23, a13, a23, a33};
}

}  // namespace

// A V = V D with V orthonormal and D in descending order, for tensors of several kinds.
TEST(JacobiEigen, DecomposesSymmetricMatrices) {
  const std::vector<std::vector<double>> cases = {
      sym(4, 1, -2, 2, 0.5, -1), sym(-1, -2, -3, 0.3, 0.1, 0.2), sym(1, 1, 1, 1e-3, 0, 0),
      sym(2, 2, 2, 0, 0, 0), sym(1e6, 1, 1e-6, 1e3, 1, 1e-3), sym(0, 0, 0, 1, 1, 1)};
  for (const auto& m : cases) {
    Eig e(m);
    ASSERT_TRUE(e.run());
    const auto in = view<2>(const_cast<std::vector<double>&>(m), 3, 3);
    auto v = e.V();
    auto d = e.D();
    double scale = 0.0;
    for (double x : m) scale = std::max(scale, std::abs(x));
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k) {
        double av = 0.0, vtv = 0.0;
        for (int j = 1; j <= 3; ++j) {
          av += in(i, j) * v(j, k);
          vtv += v(j, i) * v(j, k);
        }
        EXPECT_NEAR(av, v(i, k) * d(k), 1e-12 * scale);
        EXPECT_NEAR(vtv, i == k ? 1.0 : 0.0, 1e-13);
      }
    EXPECT_GE(d(1), d(2));
    EXPECT_GE(d(2), d(3));
    // The upper triangle is cleared, the diagonal and lower triangle untouched.
    auto a = e.A();
    EXPECT_EQ(a(1, 2), 0.0);
    EXPECT_EQ(a(1, 3), 0.0);
    EXPECT_EQ(a(2, 3), 0.0);
    EXPECT_EQ(a(1, 1), in(1, 1));
    EXPECT_EQ(a(3, 1), in(3, 1));
  }
}

TEST(JacobiEigen, DiagonalInputNeedsNoRotation) {
  Eig e(sym(-2, 5, 1, 0, 0, 0));
  ASSERT_TRUE(e.run());
  EXPECT_EQ(e.nrot, 0);
  EXPECT_EQ(e.d, (std::vector<double>{5, 1, -2}));
  // Columns permuted with the values: the eigenvector of 5 is e2.
  EXPECT_EQ(e.V()(2, 1), 1.0);
  EXPECT_EQ(e.V()(1, 3), 1.0);
}

// Principal stresses -1, -2, -3 (tension positive): d(1) is the least compressive.
TEST(JacobiEigen, PrincipalStressesInDescendingOrder) {
  const double c = std::cos(0.3), s = std::sin(0.3);
  // R diag(-3, -1, -2) R^T with a rotation about z.
  const double a11 = -3 * c * c - 1 * s * s, a22 = -3 * s * s - 1 * c * c, a12 = (-3 + 1) * c * s;
  Eig e(sym(a11, a22, -2, a12, 0, 0));
  ASSERT_TRUE(e.run());
  EXPECT_NEAR(e.d[0], -1.0, 1e-14);
  EXPECT_NEAR(e.d[1], -2.0, 1e-14);
  EXPECT_NEAR(e.d[2], -3.0, 1e-14);
  EXPECT_NEAR(std::abs(e.V()(1, 1)), s, 1e-14);
}

TEST(JacobiEigen, EqualValuesSortLastFirst) {
  std::vector<double> d{1.0, 2.0, 2.0}, v{1, 0, 0, 0, 1, 0, 0, 0, 1};
  sort_eigen(view<1>(d, 3), view<2>(v, 3, 3), 3);
  EXPECT_EQ(d, (std::vector<double>{2, 2, 1}));
  EXPECT_EQ(v[0 * 3 + 2], 1.0);  // column 1 now holds the eigenvector of the last 2 (e3)
  EXPECT_EQ(v[2 * 3 + 0], 1.0);  // and column 3 that of 1 (e1)
}
