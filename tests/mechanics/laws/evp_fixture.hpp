// Stress states given by their invariants and central differences of functions of the six
// stress components, for the checks of the elasto-viscoplastic law.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech::test {

// The stress (tension positive, tensor shears) with mean stress p, deviatoric measure J and
// Lode angle theta (sin 3 theta = -(3 sqrt 3/2) J3/J^3), its principal axes turned by the
// angles a, b, c about z, y and x.  theta = +pi/6 is the compression meridian.
inline Vec6 stress_at(double p, double j, double theta, double a = 0.0, double b = 0.0, double c = 0.0) {
  const double pi = std::numbers::pi;
  double s[3];
  for (int k = 0; k < 3; ++k) s[k] = 2.0 / std::sqrt(3.0) * j * std::cos(theta + pi / 6.0 - 2.0 * pi * k / 3.0);
  const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(c), -std::sin(c)}, {0, std::sin(c), std::cos(c)}};
  double r[3][3] = {}, t[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) t[i][k] += rz[i][l] * ry[l][k];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) r[i][k] += t[i][l] * rx[l][k];
  double m[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) m[i][k] += r[i][l] * s[l] * r[k][l];
  Vec6 v;
  v(1) = m[0][0] + p;
  v(2) = m[1][1] + p;
  v(3) = m[2][2] + p;
  v(4) = m[0][1];
  v(5) = m[1][2];
  v(6) = m[0][2];
  return v;
}

// Central differences, step h on each stress component.
inline Vec6 fd_gradient(const std::function<double(const Vec6&)>& f, const Vec6& x, double h = 1e-6) {
  Vec6 g;
  for (int k = 1; k <= nstress; ++k) {
    Vec6 a = x, b = x;
    a(k) += h;
    b(k) -= h;
    g(k) = (f(a) - f(b)) / (2.0 * h);
  }
  return g;
}
// Entry (i, k) = d v_i/d x_k.
inline Mat6 fd_jacobian(const std::function<Vec6(const Vec6&)>& v, const Vec6& x, double h = 1e-6) {
  Mat6 m;
  for (int k = 1; k <= nstress; ++k) {
    Vec6 a = x, b = x;
    a(k) += h;
    b(k) -= h;
    const Vec6 va = v(a), vb = v(b);
    for (int i = 1; i <= nstress; ++i) m(i, k) = (va(i) - vb(i)) / (2.0 * h);
  }
  return m;
}

// Largest difference, relative to the largest entry of the reference (at least floor).
inline double rel_diff(const Vec6& a, const Vec6& ref, double floor = 1.0) {
  double big = floor, d = 0.0;
  for (int i = 1; i <= nstress; ++i) big = std::max(big, std::fabs(ref(i)));
  for (int i = 1; i <= nstress; ++i) d = std::max(d, std::fabs(a(i) - ref(i)));
  return d / big;
}
inline double rel_diff(const Mat6& a, const Mat6& ref, double floor = 1.0) {
  double big = floor, d = 0.0;
  for (double x : ref.a) big = std::max(big, std::fabs(x));
  for (std::size_t i = 0; i < a.a.size(); ++i) d = std::max(d, std::fabs(a.a[i] - ref.a[i]));
  return d / big;
}

}  // namespace porvane::mech::test
