// Central-difference checks of the derivatives that the flow laws return.
#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "flow/law_frame.hpp"

namespace porvane::flow::test {

// A state of the three nodal unknowns a law depends on.
struct Point {
  double pl = 0.0;
  double pg = 0.0;
  double t = 0.0;
};

enum Wrt : unsigned { kPl = 1, kPg = 2, kT = 4, kAll = 7 };

using Law = std::function<LawValue(const Point&)>;

struct FdResult {
  double analytic = 0.0;
  double numeric = 0.0;
  bool agrees = false;
};

// Compares the derivative of f with respect to one unknown with a central difference.
inline FdResult fd_compare(const Law& f, Point x, Wrt which, double rtol) {
  double* v = which == kPl ? &x.pl : which == kPg ? &x.pg : &x.t;
  const double h = 1e-5 * std::max(1.0, std::abs(*v));
  const LawValue at = f(x);
  const double x0 = *v;
  *v = x0 + h;
  const double fp = f(x).value;
  *v = x0 - h;
  const double fm = f(x).value;
  FdResult r;
  r.analytic = which == kPl ? at.dpl : which == kPg ? at.dpg : at.dt;
  r.numeric = (fp - fm) / (2.0 * h);
  const double scale = std::max(std::abs(r.analytic), std::abs(r.numeric));
  // rounding of the difference quotient
  const double atol = 20.0 * 2.2e-16 * std::abs(at.value) / h;
  r.agrees = std::abs(r.analytic - r.numeric) <= rtol * scale + atol;
  return r;
}

}  // namespace porvane::flow::test
