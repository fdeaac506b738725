// Redlich-Kwong equation of state of carbon dioxide, shared by the carbon-dioxide density of
// the gas phase, its viscosity, its enthalpy and its solubility:
//   P = R Tk/(V - b) - a(T)/(sqrt(Tk) V (V + b)),  a(T) = 7.54 - 0.00413 Tk (Pa m6 K^0.5/mol2),
//   b = 2.78e-5 m3/mol, R = 8.314472 J/(mol K),
// with P in Pa.  For a pressure and temperature the molar volume V is a root of the cubic
//   V^3 + B V^2 + C V + D = 0,  B = -R Tk/P,  C = -(b R Tk/P - a/(P sqrt(Tk))) - b^2,
//   D = -a b/(P sqrt(Tk)).
//
// Root choice.  With one real root (discriminant at least 1e-40) it is taken (Cardano).  With
// three real roots (trigonometric form), only roots above the co-volume b are physical; of the
// largest (gas-like) and the smallest (liquid-like) of them the stable one is taken by Maxwell's
// equal-area rule: the gas-like root when the work W of the equation of state between them,
//   W = R Tk ln((Vmax - b)/(Vmin - b)) + a/(b sqrt(Tk)) ln((Vmax + b) Vmin/((Vmin + b) Vmax)),
// exceeds P (Vmax - Vmin) (the pressure lies below the saturation pressure), else the
// liquid-like root.
#pragma once

namespace porvane::flow {

inline constexpr double rk_b = 2.78e-5;          // co-volume, m3/mol
inline constexpr double rk_r = 8.314472;         // gas constant, J/(mol K)
inline double rk_a(double tk) { return 7.54 - 0.00413 * tk; }

// Molar volume (m3/mol) at pressure p_mpa (MPa) and temperature tk (K), with its derivatives
// with respect to the pressure (per MPa) and the temperature (per K).
struct RkVolume {
  double v = 0.0;
  double dv_dp = 0.0;
  double dv_dt = 0.0;
};
RkVolume rk_molar_volume(double p_mpa, double tk);

// Pressure (MPa) of molar volume v (m3/mol) at tk (K), with dP/dV and dP/dT at fixed V.
struct RkPressure {
  double p = 0.0;
  double dp_dv = 0.0;
  double dp_dt = 0.0;
};
RkPressure rk_pressure(double v, double tk);

// Real roots of the monic cubic x^3 + b2 x^2 + b1 x + b0 (one or three, ascending).
struct CubicRoots {
  int n = 0;
  double x[3] = {0.0, 0.0, 0.0};
};
CubicRoots cubic_roots(double b2, double b1, double b0);

}  // namespace porvane::flow
