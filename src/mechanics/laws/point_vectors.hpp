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

}  // namespace porvane::mech
