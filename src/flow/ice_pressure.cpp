/*
 * Evaluates the ice pressure of the freezing retention law, its slopes and its increment, each
 * from the temperature shifted by 273. The blended forms mix each ice result with the matching
 * liquid result through unfrozen_weight, so the values, slopes and changes share one weighting.
 */
#include "flow/ice_pressure.hpp"

namespace porvane::flow {

double ice_pressure(double pl, double t) { return 0.91 * pl - 306.0 * t / (t + 273.0); }

IceSlopes ice_pressure_slopes(double t) {
  const double tk = t + 273.0;
  return {0.91, -306.0 * 273.0 / (tk * tk)};
}

// Sl = 0.91 gives 0 and Sl = 1 gives 1; values outside that range are not clamped.
double unfrozen_weight(double sl) { return (sl - 0.91) / (1.0 - 0.91); }

IceSlopes freezing_gas_slopes(double t, double sl, bool blend) {
  const double tk = t + 273.0;
  // The derivative of 306 t/tk is 306*273/tk^2, which equals (306/tk)(1 - t/tk), the slope of
  // ice_pressure_slopes in another form.
  const double dt = -(306.0 / tk) * (1.0 - t / tk);
  if (!blend) return {0.91, dt};
  const double w = unfrozen_weight(sl);
  return {w + (1.0 - w) * 0.91, (1.0 - w) * dt};
}

IceGas freezing_gas_values(const FreezingLevels& in, double sl, bool blend) {
  const double pi_end = ice_pressure(in.pl_end, in.t_end);
  const double pi_start = ice_pressure(in.pl_start, in.t_start);
  // The weighted value interpolates the two end values rather than evaluating the law at a
  // weighted state.
  const double pi_theta = in.epsilon * pi_end + (1.0 - in.epsilon) * pi_start;
  if (!blend) return {pi_start, pi_end, pi_theta};
  const double w = unfrozen_weight(sl);
  return {pi_start + (in.pl_start - pi_start) * w, pi_end + (in.pl_end - pi_end) * w,
          pi_theta + (in.pl_theta - pi_theta) * w};
}

double freezing_gas_change(double dpl, double dtemp, double t_theta, double sl, bool blend) {
  const double tk = t_theta + 273.0;
  const double dpi = 0.91 * dpl - (306.0 * dtemp / tk) * (1.0 - t_theta / tk);
  if (!blend) return dpi;
  return dpi + (dpl - dpi) * unfrozen_weight(sl);
}

}  // namespace porvane::flow
