// A CASM material of the saturated variant and stresses given by their invariants.
#pragma once

#include <cmath>
#include <numbers>

#include "mechanics/casm/casm_params.hpp"
#include "mechanics/casm/casm_surface.hpp"

namespace porvane::mechanics::casm::test {

// A lightly overconsolidated clay: nu 0.3, kappa 0.02, lambda 0.2, r 2, n 2, M 1.2, phi 30.
// With e = 1 (porosity 0.5) kappa* = 0.01 and lambda* = 0.1.
inline CasmParams clay(double n = 2.0, double r = 2.0) {
  CasmParams p;
  p.variant = Variant::saturated;
  p.nu = 0.3;
  p.kappa = 0.02;
  p.lambda = 0.2;
  p.r = r;
  p.n = n;
  p.m = 1.2;
  p.phi = 30.0;
  return p;
}

// The stress with mean p, J and Lode angle theta (compression positive, principal axes along
// x, y, z): theta = -30 degrees is triaxial compression.
inline Vec6 stress_of(double p, double j, double theta) {
  const double c = 2.0 * j / std::sqrt(3.0), t = 2.0 * std::numbers::pi / 3.0;
  Vec6 s;
  s(1) = p + c * std::sin(theta + t);
  s(2) = p + c * std::sin(theta);
  s(3) = p + c * std::sin(theta - t);
  return s;
}

inline GenStress gen(const Vec6& sig, double p0) {
  GenStress g;
  g.sig = sig;
  g.p0 = p0;
  return g;
}

inline Vec6 vec(double a, double b, double c, double d = 0.0, double e = 0.0, double f = 0.0) {
  Vec6 v;
  v.a = {a, b, c, d, e, f};
  return v;
}

}  // namespace porvane::mechanics::casm::test
