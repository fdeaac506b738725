// Ice pressure of the freezing-soil retention law (ICL 6, variant 18).  In a freezing element
// the gas values that the mechanics and the flow terms read are those of the ice phase, from
// the Clausius-Clapeyron relation at the freezing front,
//
//     Pi = 0.91 Pl - 306 T/(T + 273)        (MPa; T in degrees Celsius),
//
// optionally moved towards the liquid pressure by the share of unfrozen water
// w = (Sl - 0.91)/(1 - 0.91): Pg = Pi + (Pl - Pi) w, so that Sl = 1 gives the liquid pressure
// and Sl = 0.91 the ice pressure.  The element loop and the stress-point loop use these same
// functions.
#pragma once

namespace porvane::flow {

// The ice pressure Pi(Pl, T).
double ice_pressure(double pl, double t);

// Its derivatives dPi/dPl and dPi/dT at the temperature t.
struct IceSlopes {
  double dpl = 0.0, dt = 0.0;
};
IceSlopes ice_pressure_slopes(double t);

// The share of unfrozen water w = (Sl - 0.91)/(1 - 0.91) that weights the liquid pressure.
double unfrozen_weight(double sl);

// The slopes dPg/dPl and dPg/dT of the gas value of a freezing element at the temperature t:
// those of the ice pressure, 0.91 and -(306/(t + 273)) (1 - t/(t + 273)), or with `blend`
// those of the ice pressure moved towards the liquid pressure by the unfrozen weight w of sl,
// w + (1 - w) 0.91 and (1 - w) times the temperature slope of the ice pressure.
IceSlopes freezing_gas_slopes(double t, double sl, bool blend);

// The liquid and temperature values of an element at the two time levels, with the time
// weight epsilon of the end of the step: theta = epsilon end + (1 - epsilon) start.
struct FreezingLevels {
  double pl_start = 0.0, pl_end = 0.0, pl_theta = 0.0;
  double t_start = 0.0, t_end = 0.0;
  double epsilon = 1.0;
};

// The gas values of a freezing element at the start and the end of the step and weighted in
// time.
struct IceGas {
  double start = 0.0, end = 0.0, theta = 0.0;
};

// Pi at both levels and pi_theta = epsilon Pi_end + (1 - epsilon) Pi_start; with `blend` each
// is moved towards the liquid pressure of its own level by the unfrozen weight of sl.
IceGas freezing_gas_values(const FreezingLevels& in, double sl, bool blend);

// The change of the ice pressure for the changes dpl and dtemp of liquid pressure and
// temperature about the time-weighted temperature t_theta,
// 0.91 dpl - (306 dtemp/(t_theta + 273)) (1 - t_theta/(t_theta + 273)); with `blend` moved
// towards dpl by the unfrozen weight of sl.
double freezing_gas_change(double dpl, double dtemp, double t_theta, double sl, bool blend);

}  // namespace porvane::flow
