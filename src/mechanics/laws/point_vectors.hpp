// Stress and strain vectors of one point and the 6 x 6 matrices that act on them, held by
// value so that a stress point's laws need no heap and no shared storage.  Components are
// counted from 1 in the system's order xx, yy, zz, xy, yz, zx (engineering shear strains);
// the first three are the normal components.  Matrices are stored by columns, as the element
// kernels and LAPACK read them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <span>

#include "base/fview.hpp"

namespace porvane::mech {

// Components of a stress or strain vector.
inline constexpr int nstress = 6;
// Normal components among them.
inline constexpr int nnormal = 3;

struct Vec6 {
  std::array<double, nstress> a{};

  FView<double, 1> view() { return {a.data(), nstress}; }
  FView<const double, 1> view() const { return {a.data(), nstress}; }
  double& operator()(int k) { return view()(k); }
  double operator()(int k) const { return view()(k); }
};

struct Mat6 {
  std::array<double, nstress * nstress> a{};

  FView<double, 2> view() { return {a.data(), nstress, nstress}; }
  FView<const double, 2> view() const { return {a.data(), nstress, nstress}; }
  double& operator()(int i, int j) { return view()(i, j); }
  double operator()(int i, int j) const { return view()(i, j); }
};

// a . b, summed from the first component; b has at least as many components as a.
inline double dot(std::span<const double> a, std::span<const double> b) {
  return std::inner_product(a.begin(), a.end(), b.begin(), 0.0);
}
inline double dot(const Vec6& a, const Vec6& b) {
  return dot(std::span<const double>(a.a), std::span<const double>(b.a));
}

// The Euclidean norm sqrt(a . a).
inline double norm(const Vec6& a) { return std::sqrt(dot(a, a)); }

// Whether every value is finite (neither infinite nor NaN).
inline bool finite(std::span<const double> v) {
  return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}
inline bool finite(FView<const double, 1> v) { return finite(v.span()); }
inline bool finite(const Vec6& v) { return finite(std::span<const double>(v.a)); }
inline bool finite(const Mat6& m) { return finite(std::span<const double>(m.a)); }

// C(a, b): the compliance of an isotropic element of bulk stiffness a and shear stiffness b
// (moduli, or viscosities for a dashpot): 1/(9a) + 1/(3b) on the diagonal of the normal block,
// 1/(9a) - 1/(6b) off it, 1/b on the shear diagonal.
Mat6 isotropic_compliance_kg(double a, double b);
// D(K, G): the stiffness of an isotropic spring, the inverse of C(K, G): K + 4G/3 on the
// diagonal of the normal block, K - 2G/3 off it, G on the shear diagonal.
Mat6 isotropic_stiffness_kg(double bulk, double shear);

// y = A x.
inline Vec6 product(const Mat6& A, const Vec6& x) {
  Vec6 y;
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) y(i) += A(i, j) * x(j);
  return y;
}

// y = A^T x.
inline Vec6 transposed_product(const Mat6& A, const Vec6& x) {
  Vec6 y;
  for (int i = 1; i <= nstress; ++i)
    for (int k = 1; k <= nstress; ++k) y(i) += A(k, i) * x(k);
  return y;
}

// R^T M R: a matrix of one set of axes carried to another by the transformation R.
inline Mat6 congruence(const Mat6& R, const Mat6& M) {
  Mat6 mr;  // M R
  for (int j = 1; j <= nstress; ++j)
    for (int k = 1; k <= nstress; ++k) {
      const double r = R(k, j);
      if (r == 0.0) continue;
      for (int i = 1; i <= nstress; ++i) mr(i, j) += M(i, k) * r;
    }
  Mat6 out;  // R^T (M R)
  for (int j = 1; j <= nstress; ++j)
    for (int i = 1; i <= nstress; ++i) {
      double s = 0.0;
      for (int k = 1; k <= nstress; ++k) s += R(k, i) * mr(k, j);
      out(i, j) = s;
    }
  return out;
}

}  // namespace porvane::mech
