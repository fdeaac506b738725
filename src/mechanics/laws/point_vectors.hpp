// Stress and strain vectors of one point and the 6 x 6 matrices that act on them, held by
// value so that a stress point's laws need no heap and no shared storage.  Components are
// counted from 1 in the system's order xx, yy, zz, xy, yz, zx (engineering shear strains);
// the first three are the normal components.  Matrices are stored by columns, as the element
// kernels and LAPACK read them.
#pragma once

#include <array>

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
