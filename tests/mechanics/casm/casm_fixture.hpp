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

// The clay unsaturated: loading-collapse curve through pc = 0.1 MPa with rs = 0.75 and
// beta = 1/MPa, suction swelling index 0.01, tensile strength 0.05 + 0.2 s, flow rule 2 with
// q2 = 1 (a potential of the yield-function form).
inline CasmParams unsaturated_clay(int flow = 2) {
  CasmParams p = clay();
  p.variant = Variant::unsaturated;
  p.pc = 0.1;
  p.rs = 0.75;
  p.beta = 1.0;
  p.kappa_s = 0.01;
  p.ks = 0.2;
  p.ps0 = 0.05;
  p.flow = flow;
  p.q2 = 1.0;
  return p;
}

// The clay structured: bonding 2 at x = 0, weights 1 (volumetric) and 0.5 (deviatoric),
// tensile strength 0.1 b p0*, deviatoric weight 0.3 in the hardening, Rowe's potential.
inline CasmParams bonded_clay(double w_hard = 0.3, double kt = 0.1) {
  CasmParams p = clay();
  p.variant = Variant::bonded;
  p.bond_h = 2.0;
  p.x0 = 0.0;
  p.w_vol = 1.0;
  p.w_dev = 0.5;
  p.kt = kt;
  p.w_hard = w_hard;
  p.flow = 1;
  return p;
}

// The clay with a second, hyperbolic shear surface: friction angle 30 + 100 x degrees, cohesion
// 0.01 + x MPa, dilatancy angle 5 degrees, k1 = 50 A, k2 = 200 A (MPa) with
// A = ((p + c/tan phi2)/(c/tan phi2 + 0.1))^exponent, Jmax = g(theta)(p + c/tan phi2)/1.1.
inline CasmParams two_surface_clay(double exponent = 0.5) {
  CasmParams p = clay();
  p.variant = Variant::two_surface;
  p.phi2 = 32.0;
  p.c0 = 0.01;
  p.psi = 5.0;
  p.f2_k1 = 50.0;
  p.f2_exp = exponent;
  p.f2_jdiv = 1.1;
  p.f2_pref = 0.1;
  p.f2_k2 = 200.0;
  p.phi_x = 100.0;
  p.c_x = 1.0;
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

inline GenStress gen(const Vec6& sig, double p0, double x = 0.0) {
  GenStress g;
  g.sig = sig;
  g.p0 = p0;
  g.x = x;
  return g;
}

inline Vec6 vec(double a, double b, double c, double d = 0.0, double e = 0.0, double f = 0.0) {
  Vec6 v;
  v.a = {a, b, c, d, e, f};
  return v;
}

}  // namespace porvane::mechanics::casm::test
