// A six-component stress or strain vector written as a row of numbers, and stresses built
// from their principal values or from their invariants.
#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mech::test {

inline Vec6 vec(std::vector<double> v) {
  Vec6 x;
  for (int i = 1; i <= 6; ++i) x(i) = v[i - 1];
  return x;
}

// The stress of the principal values s1, s2, s3 along the axes turned by Rz(a) Ry(b) Rx(c).
inline Vec6 turned_principal(double s1, double s2, double s3, double a, double b, double c) {
  const double rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(c), -std::sin(c)}, {0, std::sin(c), std::cos(c)}};
  double t[3][3] = {}, q[3][3] = {}, m[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) t[i][k] += rz[i][l] * ry[l][k];
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) q[i][k] += t[i][l] * rx[l][k];
  const double s[3] = {s1, s2, s3};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) m[i][k] += q[i][l] * s[l] * q[k][l];
  return vec({m[0][0], m[1][1], m[2][2], m[0][1], m[1][2], m[0][2]});
}

// The stress of mean p, deviatoric measure J and Lode angle theta (sin 3 theta =
// -(3 sqrt 3/2) J3/J^3), its principal axes turned by Rz(a) Ry(b) Rx(c).
inline Vec6 lode_stress(double p, double j, double theta, double a = 0, double b = 0, double c = 0) {
  constexpr double third = 2 * std::numbers::pi / 3;
  const double r = 2.0 / std::sqrt(3.0) * j;
  return turned_principal(p + r * std::sin(theta + third), p + r * std::sin(theta),
                          p + r * std::sin(theta - third), a, b, c);
}

}  // namespace porvane::mech::test
