// Small products of the six-entry vectors and 6 x 6 matrices of a TP point.
#pragma once

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::tp {

// A x, a . b and |a| of the shared point vectors.
using mech::dot;
using mech::norm;
using mech::product;

// a + f b
inline mech::Vec6 axpy(const mech::Vec6& a, double f, const mech::Vec6& b) {
  mech::Vec6 r;
  for (int i = 1; i <= mech::nstress; ++i) r(i) = a(i) + f * b(i);
  return r;
}

inline mech::Vec6 scaled(double f, const mech::Vec6& a) { return axpy(mech::Vec6{}, f, a); }

}  // namespace porvane::mechanics::tp
