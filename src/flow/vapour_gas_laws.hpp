// Vapour and gas phase laws: saturated vapour pressure of water with the lowering by dissolved
// salt, its Kelvin correction and inverse, the osmotic pressure, the psychrometric law, the
// density of the gas phase's second component (law ICL 17: dry air or carbon dioxide), the gas
// density, the vapour mass fraction and the gas dissolved in the liquid (Henry's law).
// Pressures in MPa, temperatures in degrees Celsius, densities in kg/m3.
#pragma once

#include <span>

#include "flow/law_frame.hpp"

namespace porvane::flow {

// Lowering factor of the vapour pressure by the salt: for w > 0 the NaCl factor of the
// molality m = 1000 w / 58.5, for w < 0 the factor |w| itself, 1 for w = 0; with its
// derivatives with respect to Pl and T through the salt input.
LawValue vapour_lowering_factor(double t, const SaltInput& salt, bool value_only = false);

// Saturated vapour pressure over the salt solution, Pv = 136075 exp(-5239.7/Tk) f (MPa), with
// dPv/dPl and dPv/dT.
LawValue vapour_pressure(double t, const SaltInput& salt, LawRequest req);

// Temperature (degrees Celsius) at which the pure-water vapour pressure equals pvs * rh: the
// dew point of air of relative humidity rh at the temperature whose saturated pressure is pvs.
double vapour_temp(double pvs, double rh);

// Vapour pressure over the liquid at pressure pl (Kelvin factor against the gas pressure
// 0.1 MPa), lowered by factor when it is positive and by the salt mass fraction w otherwise.
// Value only.
double vapour_pressure_p(double pl, double t, double w, double factor);

}  // namespace porvane::flow
