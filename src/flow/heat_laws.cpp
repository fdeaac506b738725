/*
 * Evaluates the heat-transport laws: diffusion coefficients of vapour and dissolved air, specific
 * energies and enthalpies of the phases, and the dry and saturated thermal conductivities with
 * their mixing by saturation. Most functions are pure and return a value plus the slopes that the
 * LawRequest asks for. liquid_ice_energy keeps its liquid specific heat in HeatLawMemory, and
 * gas_energy stores the molar mass in GasLawMemory before calling co2_density.
 * thermal_conductivity produces conductivities and temperature slopes that thermal_conductivity_sl
 * then mixes, chaining the saturation's own slopes. A non-positive conductivity in the checked
 * variants stops the run on the general output channel.
 */
#include "flow/heat_laws.hpp"

#include <algorithm>
#include <cmath>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/redlich_kwong.hpp"

namespace porvane::flow {

LawValue vapour_diffusion(int v, LawParams p, double pg, double t, double sl, double phi,
                          LawRequest req) {
  // Temperatures arrive in degrees Celsius and are shifted to kelvin for the power law.
  const double tk = t + 273.15;
  const double d0 = p(1), n = p(2), tau = p(3);
  // An exponent below 1e-10 counts as zero, so pow gives 1 and the tortuosity stays tau.
  const double m = std::abs(p(4)) < 1e-10 ? 0.0 : p(4);
  double tp = tau;
  // Example: tau = 0.5, sl = 0.75, m = 2 gives tp = 0.5 * 0.0625 = 0.03125; the slopes in Sl and
  // phi are not formed.
  if (v == 2) tp = tau * std::pow(1.0 - sl, m);
  else if (v == 3) tp = tau * std::pow((1.0 - sl) * phi, m);
  else if (v == 4) tp = tau * std::pow(phi, m);
  LawValue r;
  r.value = tp * d0 * std::pow(tk, n) / (1e6 * pg);
  if (req.value_only) return r;
  // The value is proportional to 1/pg, so its pg slope is -value/pg.
  if (req.want_pg()) r.dpg = -r.value / pg;
  if (req.want_t()) r.dt = n * tp * d0 * std::pow(tk, n - 1.0) / (1e6 * pg);
  return r;
}

LawValue air_diffusion(LawParams p, double t, LawRequest req) {
  const double tk = t + 273.15;
  LawValue r;
  r.value = p(3) * p(1) * std::exp(-p(2) / (8.314 * tk));
  // The slope is the Arrhenius derivative, value * p2 / (R Tk^2).
  if (!req.value_only && req.want_t()) r.dt = r.value * p(2) / (8.314 * tk * tk);
  return r;
}

PhaseEnergies liquid_energy(int v, LawParams p, double t) {
  PhaseEnergies e;
  if (v == 2) {
    // The specific heat p1 + p6 t is integrated from 0, e.g. p1 = 800, p6 = 2, t = 10 gives es =
    // 8100 and slope 820.
    e.es = (p(1) + p(6) * t / 2.0) * t;
    e.des_dt = p(1) + p(6) * t;
  } else {
    e.es = p(1) * t;
    e.des_dt = p(1);
  }
  e.el = 4184.0 * t;
  e.del_dt = 4184.0;
  return e;
}

IceEnergies liquid_ice_energy(double t, int salt_flag, HeatLawMemory& mem) {
  // A salt-free call sets 4184 and leaves it in the memory; a call with salt uses whatever is
  // stored.
  if (salt_flag == 0) mem.liquid_c = 4184.0;
  const double c = mem.liquid_c;
  IceEnergies e;
  if (t >= 1.0) {
    e.ew = c * t;
    e.dew_dt = c;
  } else if (t < -1.0) {
    e.ew = (c / 2.0) * t - 334000.0;
    e.dew_dt = c / 2.0;
  } else {
    // The quartic matches both branches in value and slope: with c = 4184, ew is 4184 at t = 1 and
    // -336092 at t = -1, with slopes c and c/2.
    const double a4 = 0.125 * (c - c / 2.0);
    const double a1 = (3.0 * c + 1002000.0) / 4.0;
    const double a0 = 0.5 * ((c - c / 2.0) - 334000.0 - 2.0 * a4);
    e.ew = a4 * t * t * t * t - 83500.0 * t * t * t + a1 * t + a0;
    e.dew_dt = 4.0 * a4 * t * t * t - 3.0 * 83500.0 * t * t + a1;
  }
  e.e2 = 2222.0 * t + 142000.0;
  e.de2_dt = 2222.0;
  e.e3 = 1000.0 * t;
  e.de3_dt = 1000.0;
  return e;
}

InternalEnergies internal_energy(double t) {
  // The constant slopes are 1900 - 8.314/0.018 and 1000 - 8.314/0.02895.
  return {1900.0 * t + 2.5e6 - 8.314 * t / 0.018, 1000.0 * t - 8.314 * t / 0.02895,
          1438.111111111111, 712.8151986183075};
}

GasEnergies gas_energy(int v, LawParams p, double pg, double t, bool value_only,
                       GasLawMemory& gmem) {
  GasEnergies e;
  e.hv = 2.5e6 + 1900.0 * t;
  e.dhv_dt = 1900.0;
  // Only variant 4 uses the carbon dioxide departure function; the others use linear dry-air
  // enthalpy.
  if (v != 4) {
    e.hg = 1000.0 * t;
    e.dhg_dt = 1000.0;
    return e;
  }
  // The molar mass is saved before the density calls so co2_density uses it.
  const double ma = p(1) == 0.0 ? 0.044 : p(1);
  gmem.ma = ma;
  const Co2Density d = co2_density(p, pg, t, gmem);
  // The reference density at pg = 0.1 and t = 0 gives the reference molar volume vr used in the
  // offset terms.
  const Co2Density dr = co2_density(p, 0.1, 0.0, gmem);
  const double tk = t + 273.15;
  const double v_ = ma / d.rho, vr = ma / dr.rho;
  const double a = rk_a(tk), b = rk_b;
  const double ar = 1.5 * 6.4118905 + 1.1281095;
  const double st = std::sqrt(tk);
  const double k = (1.5 * a + 0.00413 * tk) / st;
  e.hg = ((pg * v_ - 0.1 * vr) * 1e6 + 42.8 * (tk - 303.11) - 8.314 * tk + 1282.2880000000014 +
          2270.9691 - k / b * std::log(1.0 + b / v_) +
          ar / 16.527250225007183 / b * std::log(1.0 + b / vr)) / ma;
  if (value_only) return e;
  // Because V = ma / rho, dV/dx = -(V / rho) drho/dx for x = pg or t.
  const double dv_dp = -(v_ / d.rho) * d.drho_dpg;
  const double dv_dt = -(v_ / d.rho) * d.drho_dt;
  const double dep = k / ((1.0 + b / v_) * v_ * v_);  // d(-k/b ln(1 + b/V))/dV
  e.dhg_dpg = ((v_ + pg * dv_dp) * 1e6 + dep * dv_dp) / ma;
  e.dhg_dt = (pg * dv_dt * 1e6 + 34.486 +
              (0.75 * a / (tk * st) + 0.00413 / st) / b * std::log(1.0 + b / v_) + dep * dv_dt) / ma;
  return e;
}

Conductivities thermal_conductivity(Channels& ch, int v, LawParams p, double phi, double t) {
  Conductivities k;
  // When p1 + p2 is at least 1e-25, they are used as the conductivities directly and all slopes
  // stay zero.
  if (p(1) + p(2) >= 1e-25) {
    k.dry = p(1);
    k.sat = p(2);
    return k;
  }
  const double tk = t + 273.15;
  // The solid conductivity is a cubic in t; dls is its derivative.
  const double ls = ((p(8) * t + p(7)) * t + p(6)) * t + p(3);
  const double dls = (3.0 * p(8) * t + 2.0 * p(7)) * t + p(6);
  double lg = p(4), dlg = 0.0;
  // The power law in kelvin applies only when p9 and p10 are both positive; otherwise the gas
  // conductivity is p4 with no slope.
  if (p(9) > 0.0 && p(10) > 0.0) {
    lg = p(9) * std::pow(tk, p(10));
    dlg = p(9) * p(10) * std::pow(tk, p(10) - 1.0);
  }
  const double lw = p(5);
  switch (v) {
    case 2: {
      const double n = p(10) < 1e-20 ? 1.0 : p(10);
      const double fs = std::pow(1.0 - phi, n);
      if (phi > 0.0) {
        const double fp = std::pow(phi, n);
        k.dry = ls * fs + lg * fp;
        k.sat = ls * fs + lw * fp;
        k.ddry_dt = fs * dls + fp * dlg;
        // The saturated slope has no liquid term because lw is constant.
        k.dsat_dt = fs * dls;
      } else {
        k.dry = k.sat = ls * fs;
        k.ddry_dt = k.dsat_dt = fs * dls;
      }
      break;
    }
    case 3: {
      if (phi > 0.0) {
        const double phic = p(9) < 1e-20 ? 0.44 : p(9);
        const double n = p(10) < 1e-20 ? 1.0 : p(10);
        // The weight caps at 1 once phi reaches phic, e.g. phi = 0.22, phic = 0.44, n = 1 gives e
        // = 0.5.
        const double e = std::pow(std::min(1.0, phi / phic), n);
        k.dry = ls + (lg - ls) * e;
        k.sat = ls + (lw - ls) * e;
        k.ddry_dt = (1.0 - e) * dls + e * dlg;
        k.dsat_dt = (1.0 - e) * dls;
      } else {
        k.dry = k.sat = ls;
        k.ddry_dt = k.dsat_dt = dls;
      }
      break;
    }
    case 4: {
      if (phi > 0.0) {
        const double m = std::min(p(5), phi);
        k.dry = ls * (1.0 - p(9) * m);
        k.sat = ls * (1.0 - p(10) * m);
        k.ddry_dt = (1.0 - p(9) * m) * dls;
        k.dsat_dt = (1.0 - p(10) * m) * dls;
      } else {
        k.dry = k.sat = ls;
        k.ddry_dt = k.dsat_dt = dls;
      }
      break;
    }
    default: {  // geometric mean
      // This is d(ls^(1-phi))/dt; a zero ls gives 0 so that pow(0, -phi) is not evaluated.
      const double d = ls == 0.0 ? 0.0 : (1.0 - phi) * std::pow(ls, -phi) * dls;
      if (phi > 0.0) {
        const double lsp = std::pow(ls, 1.0 - phi);
        k.dry = lsp * std::pow(lg, phi);
        k.sat = lsp * std::pow(lw, phi);
        k.ddry_dt = std::pow(lg, phi) * d + (lg > 0.0 ? lsp * phi * std::pow(lg, phi - 1.0) * dlg : 0.0);
        k.dsat_dt = std::pow(lw, phi) * d;
      } else {
        k.dry = k.sat = std::pow(ls, 1.0 - phi);
        k.ddry_dt = k.dsat_dt = d;
      }
      break;
    }
  }
  // Only variants 3 and 4 are checked here.
  if ((v == 3 || v == 4) && (k.dry <= 0.0 || k.sat <= 0.0))
    fatal_stop(ch, ChannelNumbers::genout_unit, {" thermal conductivity is <= 0", " stop "});
  return k;
}

LawValue thermal_conductivity_sl(Channels& ch, int v, LawParams p, const Conductivities& k,
                                 const ChainInput& sl, LawRequest req) {
  const double s = sl.value;
  const double ld = k.dry, ls = k.sat;
  LawValue r;
  double g = 0.0, extra = 0.0;  // dLambda/dSl and the slope through the two conductivities
  // Values are always computed; slopes are chained only when requested.
  const bool slopes = !req.value_only && req.any();
  // The logarithmic and power mixing rules need positive conductivities.
  if ((v == 2 || v == 3 || v == 5) && (ld <= 0.0 || ls <= 0.0))
    fatal_stop(ch, ChannelNumbers::genout_unit, {" Thermal conductivity <= 0, stop"});
  switch (v) {
    case 2:
      r.value = std::pow(ld, 1.0 - s) * std::pow(ls, s);
      // g = d(ld^(1-s) ls^s)/ds, e.g. ld = 0.5, ls = 2, s = 0.5 gives value 1 and g = ln 4.
      g = r.value * std::log(ls / ld);
      extra = (1.0 - s) * std::pow(ld, -s) * std::pow(ls, s) * k.ddry_dt +
              s * std::pow(ld, 1.0 - s) * std::pow(ls, s - 1.0) * k.dsat_dt;
      break;
    case 3: {
      const double n = p(1);
      const double a = std::pow(1.0 - s, 1.0 / n), b = std::pow(s, n);
      r.value = std::pow(ld, a) * std::pow(ls, b);
      if (r.value <= 0.0)
        fatal_stop(ch, ChannelNumbers::genout_unit, {" Thermal conductivity <= 0, stop"});
      // Near full saturation the slope is set to 0, so pow(1 - s, 1/n - 1) is not evaluated at a
      // vanishing base.
      g = s >= 0.99999 ? 0.0
                       : (n * std::pow(s, n - 1.0) * std::log(ls) -
                          (1.0 / n) * std::pow(1.0 - s, 1.0 / n - 1.0) * std::log(ld)) * r.value;
      extra = a * std::pow(ld, a - 1.0) * std::pow(ls, b) * k.ddry_dt +
              std::pow(ld, a) * b * std::pow(ls, b - 1.0) * k.dsat_dt;
      break;
    }
    case 4:
      r.value = ld * (1.0 - s) + ls * s;
      g = ls - ld;
      extra = (1.0 - s) * k.ddry_dt + s * k.dsat_dt;
      break;
    case 5: {
      constexpr double width = 0.08999999999999997;  // 1 - 0.91
      // s = 0.91 maps to u = 0 and s = 1 to u = 1, e.g. s = 0.955 gives u = 0.5; u is not clamped
      // outside that range.
      const double u = (s - 0.91) / width;
      r.value = std::pow(ld, 1.0 - u) * std::pow(ls, u);
      g = r.value * std::log(ls / ld) / width;
      extra = (1.0 - u) * std::pow(ld, -u) * std::pow(ls, u) * k.ddry_dt +
              u * std::pow(ld, 1.0 - u) * std::pow(ls, u - 1.0) * k.dsat_dt;
      break;
    }
    case 6: {
      constexpr double pi = 3.14159265358979;
      const double c = std::cos(pi * s / 2.0), sn = std::sin(pi * s / 2.0);
      // The squared weights sum to 1, giving ld at s = 0 and ls at s = 1.
      r.value = ld * c * c + ls * sn * sn;
      g = pi * sn * c * (ls - ld);
      extra = c * c * k.ddry_dt + sn * sn * k.dsat_dt;
      break;
    }
    case 7: {
      const double x = std::exp((s - p(2)) / p(1));
      // This is a logistic step centred at p2 with width p1; at s = p2, x = 1 and the value is (ld
      // + ls)/2.
      r.value = ld + (ls - ld) / (1.0 + x);
      g = -(ls - ld) / ((1.0 + x) * (1.0 + x)) * x / p(1);
      extra = (1.0 - 1.0 / (1.0 + x)) * k.ddry_dt + k.dsat_dt / (1.0 + x);
      break;
    }
    default: {  // square-root rule (Johansen-type)
      const double rs = std::sqrt(std::max(s, 0.0));
      // Example: s = 0.25 gives rs = 0.5 and the mean of ld and ls.
      r.value = ld * (1.0 - rs) + ls * rs;
      // dsqrt(Sl)/dSl = 0.5/sqrt(Sl) for Sl > 0; 0 where the clamped rule is flat.
      if (s > 0.0) g = (ls - ld) * (0.5 / rs);
      extra = (1.0 - rs) * k.ddry_dt + rs * k.dsat_dt;
      break;
    }
  }
  if (!slopes) return r;
  // The pressure slopes come only through the saturation; the temperature slope adds the direct
  // conductivity slope extra.
  if (req.want_pl()) r.dpl = g * sl.dpl;
  if (req.want_pg()) r.dpg = g * sl.dpg;
  if (req.want_t()) r.dt = g * sl.dt + extra;
  return r;
}

}  // namespace porvane::flow
