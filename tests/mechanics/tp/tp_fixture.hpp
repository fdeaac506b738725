// Parameter sets and small helpers shared by the tests of the TP model.
#pragma once

#include <vector>

#include "base/fview.hpp"
#include "mechanics/tp/tp_integration.hpp"

namespace porvane::mechanics::tp::testing {

inline Vec6 vec(double a, double b, double c, double d = 0.0, double e = 0.0, double f = 0.0) {
  Vec6 v;
  v.a = {a, b, c, d, e, f};
  return v;
}

inline Vec6 isotropic(double p) { return vec(p, p, p); }

// BBM of the textbook examples: lambda0 = 0.2, kappa = 0.02, nu = 0.3, r = 0.75, beta = 12.5,
// pc = 0.1, M = 1, circular deviatoric section, associated flow, tight tolerances.
inline TpParams bbm() {
  TpParams p;
  p.model = 1;
  p.lc_form = 1;
  p.kappa = 0.02;
  p.k_min = 1e-6;
  p.nu = 0.3;
  p.lambda0 = 0.2;
  p.lc2 = 0.75;
  p.lc3 = 12.5;
  p.pc = 0.1;
  p.m = 1.0;
  p.alpha_pot = 1.0;
  p.a_g = 0.385;
  p.n_g = 0.2;
  p.tol_f = 1e-10;
  p.tol_e = 1e-6;
  p.tol_p = 1e-6;
  p.xi = 0.5;
  p.n_acc = 100;
  p.itermaxs = 20;
  return p;
}

// The history slots of a point at the start of a step: p0*, e and the flag in the start slots.
inline std::vector<double> history(int nhv, double p0s, double e, double flag = 1.0) {
  std::vector<double> hv(nhv, 0.0);
  hv[3] = p0s;
  hv[4] = e;
  hv[5] = flag;
  return hv;
}

inline FView<double, 1> view(std::vector<double>& hv) { return {hv.data(), static_cast<int>(hv.size())}; }

// Accepts the step: the current slots become the start slots of the next one.
inline void accept(std::vector<double>& hv) {
  for (int k = 0; k < 3; ++k) hv[3 + k] = hv[k];
  for (int k = 7; k + 1 <= static_cast<int>(hv.size()); k += 2) hv[k - 1] = hv[k];
}

}  // namespace porvane::mechanics::tp::testing
