// A six-component stress or strain vector written as a row of numbers.
#pragma once

#include <vector>

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech::test {

inline Vec6 vec(std::vector<double> v) {
  Vec6 x;
  for (int i = 1; i <= 6; ++i) x(i) = v[i - 1];
  return x;
}

}  // namespace porvane::mech::test
