// A BExM material of a compacted expansive clay, states inside and outside its surfaces, and
// the finite differences the derivative tests compare with.
#pragma once

#include <cmath>
#include <functional>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/bexm/bexm_integration.hpp"

namespace porvane::mechanics::bexm::test {

inline Vec6 vec(double a, double b, double c, double d = 0.0, double e = 0.0, double f = 0.0) {
  Vec6 v;
  v.a = {a, b, c, d, e, f};
  return v;
}

inline Vec6 isotropic(double p) { return vec(p, p, p); }

// kappa 0.01, kappa_m 0.02, kappa_s 0.005, nu 0.3, chi_w 0.2, f_SD = 0.8 + 1.1 (1 - rho)^2,
// f_SI = 0.9 + 1.1 rho^2, M 1, r 0.75, beta 0.5, pc 0.1, k 0.1, ps0 0.01, alpha 0.5,
// lambda(0) 0.1, rate-independent, tight tolerances.
inline BexmParams clay() {
  BexmParams p;
  p.kappa = 0.01;
  p.kappa_m = 0.02;
  p.kappa_s = 0.005;
  p.nu = 0.3;
  p.k_macro_min = 0.1;
  p.k_micro_min = 0.1;
  p.chi_w = 0.2;
  p.f_sd0 = 0.8;
  p.f_sd1 = 1.1;
  p.n_sd = 2.0;
  p.f_si0 = 0.9;
  p.f_si1 = 1.1;
  p.n_si = 2.0;
  p.m = 1.0;
  p.r = 0.75;
  p.beta = 0.5;
  p.pc = 0.1;
  p.k = 0.1;
  p.ps0 = 0.01;
  p.alpha = 0.5;
  p.lambda0 = 0.1;
  p.eta = 0.0;
  p.tol = 1e-9;
  p.tol_e = 1e-2;
  p.band = 1e-4;
  return p;
}

// The same clay with the microstructure off.
inline BexmParams macro_only() {
  BexmParams p = clay();
  p.kappa_m = 0.0;
  return p;
}

// Central differences of a vector-valued function of one variable.
inline std::vector<double> central(const std::function<std::vector<double>(double)>& f, double x,
                                   double h) {
  const std::vector<double> a = f(x + h), b = f(x - h);
  std::vector<double> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = (a[i] - b[i]) / (2.0 * h);
  return d;
}

// History of a point at the start of a step (nhv 80): p0*, X_SD, X_SI and n_m in the start
// slots.
inline std::vector<double> history(double p0s, double x_sd, double x_si, double n_micro) {
  std::vector<double> hv(bexm_nhv, 0.0);
  hv[slot::p0s - 1] = p0s;
  hv[slot::x_sd - 1] = x_sd;
  hv[slot::x_si - 1] = x_si;
  hv[slot::n_micro - 1] = n_micro;
  return hv;
}

inline FView<double, 1> view(std::vector<double>& hv) {
  return {hv.data(), static_cast<int>(hv.size())};
}

// Accepts the step: every end slot becomes the start slot of the next one.
inline void accept(std::vector<double>& hv) {
  for (std::size_t k = 0; k + 1 < hv.size(); k += 2) hv[k] = hv[k + 1];
}

}  // namespace porvane::mechanics::bexm::test
