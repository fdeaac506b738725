/*
 * Evaluates the phase laws of the flow problem: brine salt solubility, liquid density and its
 * dissolved-gas correction, solid density, and liquid and gas viscosity. Each law reads its
 * coefficients from a LawParams column p with 1-based indices. It returns a value and fills a
 * derivative only when the request asks for it and value_only is false. Salt enters the liquid
 * laws through SaltInput, whose mass fraction and slopes carry the chain rule. The carbon-dioxide
 * gas viscosity takes its density from rk_molar_volume.
 */
#include "flow/phase_properties.hpp"

#include <cmath>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/redlich_kwong.hpp"

namespace porvane::flow {

LawValue salt_solubility(double t, int iflag4, LawRequest req) {
  LawValue r;
  // iflag4 = 27 returns the fixed fraction with no temperature slope.
  if (iflag4 == 27) {
    r.value = 0.05;
    return r;
  }
  // A cubic in T; at 25 degrees it gives about 0.263.
  r.value = 0.25962 + 1.15764e-4 * t + 8.05731e-7 * t * t + 5.94055e-10 * t * t * t;
  if (req.value_only) return r;
  if (req.want_t()) r.dt = 1.15764e-4 + 1.611462e-6 * t + 1.782165e-9 * t * t;
  return r;
}

LawValue liquid_density(Channels& ch, int v, LawParams p, double t, double pl,
                        const SaltInput& salt, LawRequest req) {
  const double rho0 = p(1), beta = p(2), alpha = p(3), gamma = p(4), pl0 = p(5);
  LawValue r;
  double dpl = 0.0, dt = 0.0;
  switch (v) {
    case 3:
      // fatal_stop does not return, so variant 3 never falls into case 2.
      fatal_stop(ch, ChannelNumbers::genout_unit, {" Liquid Density ITYCL=3 not available, STOP ",
                                 " we recommend to use ITYCL=6 instead "});
    case 2: {
      // Below -10 the pressure is held at -10, so the density stops following pl and its slope
      // keeps only the salt term.
      const bool above = pl > -10.0;
      const double plc = above ? pl : -10.0;
      r.value = rho0 * (1.0 + beta * (plc - pl0) + alpha * t + gamma * salt.w);
      dpl = above ? rho0 * (beta + gamma * salt.dw_dpl) : rho0 * gamma * salt.dw_dpl;
      dt = rho0 * (alpha + gamma * salt.dw_dt);
      break;
    }
    case 5: {
      // The expansion coefficient is linear in T, so d(at*t)/dT = -7.49e-5 - 7e-6 t.
      const double at = -7.49e-5 - 3.5e-6 * t;
      r.value = rho0 * std::exp(at * t + beta * (pl - pl0) + gamma * salt.w);
      dpl = r.value * (beta + gamma * salt.dw_dpl);
      dt = r.value * (-7.49e-5 - 7.0e-6 * t + gamma * salt.dw_dt);
      break;
    }
    case 6: {
      // Tanaka et al. (2001) density of water relative to its maximum.
      constexpr double a = 288.9414, b = 3.9863, c = 508929.2, d = 68.12963;
      // f is 0 at t = b; df is its derivative by the quotient rule.
      const double f = -(t + a) * (t - b) * (t - b) / (c * (t + d));
      const double df = -(((t - b) * (t - b) + 2.0 * (t + a) * (t - b)) * (t + d) -
                          (t + a) * (t - b) * (t - b)) / (c * (t + d) * (t + d));
      r.value = rho0 * (1.0 + f + beta * (pl - pl0) + gamma * salt.w);
      dpl = rho0 * (beta + gamma * salt.dw_dpl);
      dt = rho0 * (df + gamma * salt.dw_dt);
      break;
    }
    default:  // 1, 4 and every other variant
      // The exponential forms scale their slopes by the density itself.
      r.value = rho0 * std::exp(beta * (pl - pl0) + alpha * t + gamma * salt.w);
      dpl = r.value * (beta + gamma * salt.dw_dpl);
      dt = r.value * (alpha + gamma * salt.dw_dt);
      break;
  }
  if (req.value_only) return r;
  if (req.want_pl()) r.dpl = dpl;
  if (req.want_t()) r.dt = dt;
  return r;
}

double liquid_density_corr(int v, LawParams p, double t, double rho, double xd) {
  // Only variant 4 carries the dissolved-gas correction.
  if (v != 4) return rho;
  // Partial molar volume of the dissolved gas (cm3/mol), Garcia (2001).
  const double vm = 37.51 - 0.09585 * t + 8.74e-4 * t * t - 5.044e-7 * t * t * t;
  // vm*1e-6 turns cm3/mol into m3/mol, and the density changes by the factor 1 + xd (1 - vm rho /
  // p(6)).
  return rho * (1.0 + (1.0 - vm * 1e-6 * rho / p(6)) * xd);
}

SolidDensity solid_density(LawParams p, const SolidInput& in, SolidRequest req) {
  // Parameters of magnitude at most 1e-25 are replaced by a reference temperature of 40 and a
  // pressure of 0.1.
  const double t0 = std::abs(p(4)) <= 1e-25 ? 40.0 : p(4);
  const double p0 = std::abs(p(8)) <= 1e-25 ? 0.1 : p(8);
  double pm = in.p;
  double dpm = 1.0;  // d(pressure used)/d(pressure input)
  if (solid_density_reads_porosity(p)) {  // the input is a total mean stress: the solid's own pressure
    // The solid pressure is (p + phi pl)/(1 - phi); p = 1, phi = 0.2 and pl = 0.5 give 1.375, and
    // dpm = 1.25 carries the chain rule.
    pm = (in.p + in.phi * in.pl) / (1.0 - in.phi);
    dpm = 1.0 / (1.0 - in.phi);
  }
  SolidDensity r;
  r.rho = p(2) / (1.0 + 1.1 * in.x) *
          std::exp(-3.0 * p(3) * (in.t - t0) - p(7) * (pm - p0) + p(6) * std::max(0.0, in.pg - in.pl));
  if (req.value_only) return r;
  if (req.fx == 1) r.drho_dx = -1.1 * r.rho / (1.0 + 1.1 * in.x);
  if (req.ft == 1) r.drho_dt = -3.0 * p(3) * r.rho;
  if (req.fp == 1) r.drho_dp = -p(7) * r.rho * dpm;
  return r;
}

LawValue liquid_viscosity(LawParams p, double t, const SaltInput& salt, LawRequest req) {
  const double tk = t + 273.15;
  const double a = p(1), b = p(2);
  const double mu0 = a * std::exp(b / tk);
  const double w = salt.w;
  // g is 0 without salt; w = 0.1 gives 0.185 - 0.041 + 0.0445 = 0.1885.
  const double g = w > 0.0 ? 1.85 * w - 4.1 * w * w + 44.5 * w * w * w : 0.0;
  LawValue r;
  r.value = mu0 * (1.0 + g);
  if (req.value_only) return r;
  const double dg = w > 0.0 ? 1.85 - 8.2 * w + 133.5 * w * w : 0.0;
  // The pressure slope arises only through the salt fraction; dt adds the slope of mu0, -mu0
  // b/Tk^2, times (1 + g).
  if (req.want_pl() && w > 0.0) r.dpl = mu0 * dg * salt.dw_dpl;
  if (req.want_t()) r.dt = mu0 * dg * salt.dw_dt - r.value * b / (tk * tk);
  return r;
}

namespace {

// Carbon-dioxide viscosity (MPa s) of Fenghour, Wakeham and Vesovic (1998) at the
// Redlich-Kwong density, with its derivatives.
LawValue co2_viscosity(double t, double pg) {
  const double tk = t + 273.15;
  const RkVolume vol = rk_molar_volume(pg, tk);
  // 0.044 over the molar volume gives the mass density; its slopes follow from d(1/v) = -dv/v^2.
  const double rho = 0.044 / vol.v;
  const double drho_dp = -rho / vol.v * vol.dv_dp;
  const double drho_dt = -rho / vol.v * vol.dv_dt;
  const double tr = tk / 304.2;
  const double rr = rho / 468.0;
  const double c1 = 0.24856612 + 0.004894942 / tr;
  const double c2 = 0.37330066 - 1.22753488 / tr;
  const double c3 = 0.363854523 - 0.774229021 / tr;
  const double c4 = 0.0639070755 - 0.142507049 / tr;
  const double e = rr * c1 - rr * rr * c2 + rr * rr * rr * c3 - rr * rr * rr * rr * c4;
  const double de_dr = c1 - 2.0 * rr * c2 + 3.0 * rr * rr * c3 - 4.0 * rr * rr * rr * c4;
  const double tr2 = tr * tr;
  const double de_dtr = (-rr * 0.004894942 - rr * rr * 1.22753488 + rr * rr * rr * 0.774229021 -
                         rr * rr * rr * rr * 0.142507049) / tr2;
  const double phi = std::sqrt(tr) * (27.2246461 - 16.6346068 / tr + 4.66920556 / tr2);
  const double dphi = 0.5 * 27.2246461 / std::sqrt(tr) + 0.5 * 16.6346068 / (tr * std::sqrt(tr)) -
                      1.5 * 4.66920556 / (tr2 * std::sqrt(tr));
  LawValue r;
  r.value = phi * std::exp(e) * 1e-12;
  // Chain rule through rr = rho/468 and tr = tk/304.2.
  r.dpg = r.value * de_dr * drho_dp / 468.0;
  r.dt = r.value * ((dphi / phi + de_dtr) / 304.2 + de_dr * drho_dt / 468.0);
  return r;
}

}  // namespace

LawValue gas_viscosity(int v, LawParams p, double t, double& pg, double kg, LawRequest req) {
  const double tk = t + 273.15;
  const double a = p(1), b = p(2);
  LawValue r;
  if (v == 2) {
    r.value = a * std::exp(b / tk);
    // This form checks req.dt directly and never fills a pressure slope.
    if (!req.value_only && req.dt == 1) r.dt = -r.value * b / (tk * tk);
    return r;
  }
  if (v == 4) {
    // The pressure slope is always returned, the temperature slope when asked for.
    const LawValue c = co2_viscosity(t, pg);
    r.value = c.value;
    r.dpg = c.dpg;
    if (req.dt == 1) r.dt = c.dt;
    return r;
  }
  const double mu1 = a * std::sqrt(tk) / (1.0 + b / tk);
  // The correction constant c shrinks as kg grows and is never negative; the viscosity is mu1/(1 +
  // c/pg).
  const double c = std::max(0.0, p(3) - p(4) * kg);  // Klinkenberg correction
  // The caller's pg is raised in place below 1e-25, so c/pg stays finite.
  if (pg < 1e-25) pg = 1e-9;
  r.value = mu1 / (1.0 + c / pg);
  if (req.value_only) return r;
  if (req.want_pg()) r.dpg = mu1 / ((1.0 + c / pg) * (1.0 + c / pg)) * c / (pg * pg);
  if (req.want_t())
    r.dt = (a / (2.0 * std::sqrt(tk)) / (1.0 + b / tk) + mu1 / (1.0 + b / tk) * b / (tk * tk)) /
           (1.0 + c / pg);
  return r;
}

}  // namespace porvane::flow
