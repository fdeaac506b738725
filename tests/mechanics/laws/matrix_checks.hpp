// Small 6 x 6 matrix helpers of the law tests: products, an inverse by LAPACK, and checks of
// identity, symmetry and closeness.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/lapack.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech::test {

inline Mat6 multiply(const Mat6& a, const Mat6& b) {
  Mat6 c;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      for (int k = 1; k <= 6; ++k) c(i, j) += a(i, k) * b(k, j);
  return c;
}

inline Mat6 transpose(const Mat6& a) {
  Mat6 t;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) t(i, j) = a(j, i);
  return t;
}

inline Mat6 inverse(Mat6 a) {
  std::array<int, 6> ipiv{};
  std::array<double, 6> work{};
  EXPECT_EQ(lapack::dgetrf(6, 6, a.a.data(), 6, ipiv.data()), 0);
  EXPECT_EQ(lapack::dgetri(6, a.a.data(), 6, ipiv.data(), work.data(), 6), 0);
  return a;
}

inline Mat6 sum(const Mat6& a, const Mat6& b, double fb = 1.0) {
  Mat6 c;
  for (std::size_t k = 0; k < c.a.size(); ++k) c.a[k] = a.a[k] + fb * b.a[k];
  return c;
}

inline double largest(const Mat6& a) {
  double m = 0.0;
  for (double x : a.a) m = std::max(m, std::fabs(x));
  return m;
}

// Every entry of a within tol times the largest entry of b of the entry of b.
inline void expect_close(const Mat6& a, const Mat6& b, double tol, const std::string& what = "") {
  const double scale = std::max(largest(b), 1e-300);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      EXPECT_NEAR(a(i, j), b(i, j), tol * scale) << what << " (" << i << "," << j << ")";
}

inline void expect_identity(const Mat6& a, double tol, const std::string& what = "") {
  Mat6 id;
  for (int i = 1; i <= 6; ++i) id(i, i) = 1.0;
  expect_close(a, id, tol, what);
}

inline void expect_symmetric(const Mat6& a, double tol, const std::string& what = "") {
  expect_close(a, transpose(a), tol, what);
}

}  // namespace porvane::mech::test
