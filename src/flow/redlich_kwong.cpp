/*
 * Gives the carbon-dioxide molar volume at a pressure and temperature, and the pressure at a molar
 * volume, each with derivatives. rk_molar_volume builds the volume cubic with P in Pa and solves
 * it with cubic_roots. When three roots are real it picks one of those above the co-volume by
 * comparing work terms. It then gets dV/dP and dV/dT by implicit differentiation of the cubic.
 * Pressures enter and leave in MPa and are scaled by 1e6 inside.
 */
#include "flow/redlich_kwong.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace porvane::flow {

CubicRoots cubic_roots(double b2, double b1, double b0) {
  // Depressed cubic t^3 + q t + r = 0 with x = t - b2/3.
  const double q = b1 - b2 * b2 / 3.0;
  // Shifting by x = t - b2/3 removes the quadratic term, so one formula handles both root cases.
  const double r = 2.0 * b2 * b2 * b2 / 27.0 - b2 * b1 / 3.0 + b0;
  const double disc = r * r + 4.0 * q * q * q / 27.0;
  CubicRoots out;
  // With q >= 0 the discriminant cannot be negative, so this branch also catches rounding just
  // below zero; max(disc, 0) keeps the square root real.
  if (disc >= 1e-40 || q >= 0.0) {
    const double sd = std::sqrt(std::max(disc, 0.0));
    auto cube_root = [](double x) { return std::abs(x) < 1e-40 ? 0.0 : std::cbrt(x); };
    out.n = 1;
    out.x[0] = cube_root(-(r + sd) / 2.0) + cube_root((sd - r) / 2.0) - b2 / 3.0;
    return out;
  }
  // Three real roots: t_k = 2 sqrt(-q/3) cos(phi/3 - 2 pi k/3), the angle in its own quadrant.
  const double m = 2.0 * std::sqrt(-q / 3.0);
  // Clamping keeps acos defined when rounding pushes the ratio slightly past ±1.
  const double arg = std::clamp(3.0 * r / (q * m), -1.0, 1.0);
  const double phi = std::acos(arg);
  out.n = 3;
  for (int k = 0; k < 3; ++k)
    out.x[k] = m * std::cos(phi / 3.0 - 2.0 * std::numbers::pi * k / 3.0) - b2 / 3.0;
  // Ascending order lets rk_molar_volume treat x[2] as the largest root and read vmin and vmax in
  // one pass.
  std::sort(out.x, out.x + 3);
  return out;
}

RkPressure rk_pressure(double v, double tk) {
  const double a = rk_a(tk);
  const double b = rk_b;
  const double st = std::sqrt(tk);
  RkPressure p;
  p.p = (rk_r * tk / (v - b) - a / (st * v * (v + b))) / 1e6;
  p.dp_dv = ((b + 2.0 * v) * a / st / ((v * (v + b)) * (v * (v + b))) -
             rk_r * tk / ((v - b) * (v - b))) / 1e6;
  // d/dT of -a(T) T^-1/2 at fixed V, with da/dT = -0.00413
  p.dp_dt = (rk_r / (v - b) + (a / 2.0 + 0.00413 * tk) / (tk * st * v * (v + b))) / 1e6;
  return p;
}

RkVolume rk_molar_volume(double p_mpa, double tk) {
  const double a = rk_a(tk);
  const double b = rk_b;
  const double st = std::sqrt(tk);
  const double pa = p_mpa * 1e6;
  const double cb = -rk_r * tk / pa;
  const double cc = -(b * rk_r * tk / pa - a / (pa * st)) - b * b;
  const double cd = -a * b / (pa * st);
  const CubicRoots roots = cubic_roots(cb, cc, cd);
  double v = roots.x[0];
  if (roots.n == 3) {
    double vmin = 0.0, vmax = 0.0;
    bool any = false;
    for (int k = 0; k < 3; ++k) {
      // Because the roots are sorted, the first one kept is the smallest above b and the last one
      // kept is the largest.
      if (roots.x[k] <= b) continue;
      if (!any) vmin = roots.x[k];
      vmax = roots.x[k];
      any = true;
    }
    // When no root lies above b, the largest root is used.
    if (!any) {
      v = roots.x[2];
    } else if (vmax == vmin) {
      v = vmax;
    } else {
      const double work = rk_r * tk * std::log((vmax - b) / (vmin - b)) +
                          a / (b * st) * std::log((vmax + b) * vmin / ((vmin + b) * vmax));
      v = work - pa * (vmax - vmin) > 0.0 ? vmax : vmin;
    }
  }
  RkVolume out;
  out.v = v;
  // Implicit derivatives of F(V; P, T) = V^3 + B V^2 + C V + D = 0.
  const double f_v = 3.0 * v * v + 2.0 * cb * v + cc;
  const double p2 = p_mpa * p_mpa;
  // B, C and D are each proportional to 1/P, so each derivative is the coefficient's numerator
  // over P², with 1e-6 for P in MPa.
  const double f_p = (rk_r * tk / p2 * 1e-6 * v + (b * rk_r * tk - a / st) / p2 * 1e-6) * v +
                     a * b / (p2 * st) * 1e-6;
  // g is -d(a/√T)/dT, which uses da/dT = -0.00413.
  const double g = (a / 2.0 + 0.00413 * tk) / (tk * st);
  const double f_t = (-rk_r / p_mpa * 1e-6 * v - 1e-6 / p_mpa * (g + b * rk_r)) * v +
                     b * g / p_mpa * 1e-6;
  // Implicit function rule: dV/dx = -F_x/F_V.
  out.dv_dp = -f_p / f_v;
  out.dv_dt = -f_t / f_v;
  return out;
}

}  // namespace porvane::flow
