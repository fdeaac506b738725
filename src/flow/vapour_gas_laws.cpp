#include "flow/vapour_gas_laws.hpp"

#include <cmath>

namespace porvane::flow {

namespace {
double pvs_pure(double tk) { return 136075.0 * std::exp(-5239.7 / tk); }
}  // namespace

LawValue vapour_lowering_factor(double t, const SaltInput& salt, bool value_only) {
  LawValue f;
  const double w = salt.w;
  if (w > 0.0) {
    const double m = 1000.0 * w / 58.5;
    const double cm = 0.0019772 - 1.193e-5 * t;
    f.value = 1.0 - ((m - 3.0) * cm + 0.035) * m;
    if (value_only) return f;
    const double df_dm = -(2.0 * m - 3.0) * cm - 0.035;
    const double dm_dw = 1000.0 / 58.5;
    f.dt = 1.193e-5 * m * (m - 3.0) + salt.dw_dt * df_dm * dm_dw;
    f.dpl = salt.dw_dpl * df_dm * dm_dw;
  } else if (w < 0.0) {
    f.value = std::abs(w);
  } else {
    f.value = 1.0;
  }
  return f;
}

LawValue vapour_pressure(double t, const SaltInput& salt, LawRequest req) {
  const double tk = t + 273.15;
  const double pvs = pvs_pure(tk);
  const LawValue f = vapour_lowering_factor(t, salt, req.value_only);
  LawValue r;
  r.value = pvs * f.value;
  if (req.value_only) return r;
  if (req.want_t()) r.dt = pvs * f.value * 5239.7 / (tk * tk) + pvs * f.dt;
  if (req.want_pl()) r.dpl = pvs * f.dpl;
  return r;
}

double vapour_temp(double pvs, double rh) {
  return -5239.7 / std::log(pvs * rh / 136075.0) - 273.15;
}

double vapour_pressure_p(double pl, double t, double w, double factor) {
  const double tk = t + 273.15;
  const double kelvin = std::exp((pl - 0.1) * 1e6 * 1.7999999999999997e-05 / (8.314 * tk));
  const double f = factor > 0.0 ? factor : vapour_lowering_factor(t, {w, 0.0, 0.0}, true).value;
  return kelvin * pvs_pure(tk) * f;
}

}  // namespace porvane::flow
