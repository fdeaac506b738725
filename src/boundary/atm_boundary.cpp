// Atmospheric boundary model of a node: evaporation by the aerodynamic method, rain, liquid
// and gas exchange, net radiation (measured, or from the sun's position with an optional
// slope correction), sensible heat and the energy the mass flows carry; and the transpiration
// of a vegetated surface through canopy and aerodynamic resistances.
#include "boundary/atm_boundary.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "base/general_data.hpp"
#include "flow/vapour_gas_laws.hpp"

namespace porvane::boundary {

namespace {

using flow::LawValue;
constexpr double pi = std::numbers::pi;
constexpr double sigma = 5.67e-8;  // Stefan-Boltzmann constant (W/m2/K4)
constexpr double solar_constant = 1367.0;
constexpr double von_karman2 = 0.16000000000000003;  // 0.4^2

double clamp1(double x) { return std::clamp(x, -1.0, 1.0); }

// Solar declination (radians) at time t of the annual cycle that starts at p2.
double declination(double t, double p2) {
  return -0.4059635840139 * std::sin(2.0 * pi * (t - p2) / atm_year);
}

// Atmospheric vapour: saturated vapour pressure at Ta, its share at the relative humidity and
// the vapour density of the air (no Kelvin term: the liquid and gas pressures are equal).
struct AirVapour {
  double pvs = 0.0, pv = 0.0, rhova = 0.0;
};
AirVapour air_vapour(const AtmVariables& v) {
  AirVapour a;
  a.pvs = flow::vapour_pressure(v[atm_air_temperature], flow::SaltInput{}, flow::LawRequest::values())
              .value;
  a.pv = a.pvs * v[atm_humidity];
  LawValue pv;
  pv.value = a.pv;
  a.rhova = flow::psychrometric_law(v[atm_gas_pressure], v[atm_gas_pressure], v[atm_air_temperature],
                                    pv, 1000.0, flow::LawRequest::values(), flow::LawOptions{})
                .value;
  return a;
}

// Radiation on a slope from the horizontal radiation r0 (step mean over [t, t + dt]).
double slope_radiation(double r0, double t, double dt, double phi, const double* P, double tau,
                       double daily) {
  constexpr double pi_s = 3.14159265359, two_pi_s = 6.28318530718;
  const double beta = P[15], azim = P[16];
  const double tm = t + dt / 2.0;
  const double delta = -0.4059635840139 * std::sin(two_pi_s * (tm - P[2]) / atm_year);
  const double fd = 1.0 / (1.0 + std::exp(8.6 * tau - 5.0));  // diffuse fraction
  if (daily == 0.0) {
    const double e = 566.562777849788 * std::sin(12.56637061436 * (tm - P[2]) / atm_year) -
                     459.2829685768376 * std::sin(two_pi_s * (tm - 8985600.0 - P[2]) / atm_year);
    const double wh = two_pi_s * (tm - P[3] - e) / 86400.0;
    const double cz = std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(wh);
    const double sz = std::sqrt(std::max(0.0, 1.0 - cz * cz));
    const double cpd = std::cos(phi - delta);
    const double a = std::sqrt(std::max(0.0, 1.0 - cpd * cpd));
    const double b = std::sqrt(std::sin(wh) * std::sin(wh) + a * a * std::cos(wh) * std::cos(wh));
    double sx = 0.0, sy = 0.0;
    if (b > 0.0) {
      sx = -std::sin(wh) * sz / b;
      sy = std::cos(wh) * sz * a / b;
      if (phi > 0.0) sy = -sy;
    }
    const double ci = std::cos(beta) * cz + std::sin(beta) * std::cos(azim) * sx -
                      std::sin(beta) * std::sin(azim) * sy;
    const double rs = cz > 0.02 ? r0 / cz * (fd * cz + (1.0 - fd) * std::max(ci, 0.0)) : 0.0;
    return std::min(solar_constant, rs);
  }
  const double ws = std::acos(clamp1(-std::tan(phi) * std::tan(delta)));
  const double p = -std::sin(beta) * std::cos(azim) * std::cos(delta);
  const double q = std::cos(delta) * (std::cos(phi) * std::cos(beta) +
                                      std::sin(phi) * std::sin(beta) * std::sin(azim));
  const double c = std::sin(delta) * (std::cos(phi) * std::sin(beta) * std::sin(azim) -
                                      std::sin(phi) * std::cos(beta));
  double ha = -pi_s, hb = pi_s;
  if (p != 0.0) {
    const double k = 1.0 / std::sqrt(1.0 + q * q / (p * p));
    const double g1 = q / p * k, g2 = c / p * k;
    if (g1 > -1.0 && g1 < 1.0 && g2 > -1.0 && g2 < 1.0) {
      const double h1 = std::asin(g1), h2 = std::asin(g2);
      const double x1 = -h1 + h2 - two_pi_s * std::floor((pi_s - h1 + h2) / two_pi_s);
      const double x2 = -(h2 + h1 + pi_s + two_pi_s * std::floor((h1 + h2) / (-two_pi_s)));
      ha = std::min(x1, x2);
      hb = std::max(x1, x2);
    }
  }
  const double hl = std::min(std::max(-ws, ha), ws);
  const double hu = std::min(std::max(ha, hb), ws);
  // Integral of cos i(h) = p sin h + q cos h - c over [h0, h1], floored at 0.
  auto integral = [&](double h0, double h1) {
    auto prim = [&](double h) { return -p * std::cos(h) + q * std::sin(h) - c * h; };
    return std::max(0.0, prim(h1) - prim(h0));
  };
  const double f = (integral(-ws, hl) + integral(hl, hu) + integral(hu, ws)) / two_pi_s;
  const double h0 = (std::cos(phi) * std::cos(delta) * std::sin(ws) +
                     ws * std::sin(phi) * std::sin(delta)) / pi_s;
  const double direct = h0 > 0.0 ? f * (1.0 - fd) / h0 : 0.0;
  return std::min(solar_constant, r0 * (direct + fd));
}

void write_listing(Channels& ch, const AtmContext& ctx, std::span<const double, 14> row) {
  const int unit = atm_listing_unit(ctx.listing_node);
  if (!ch.is_open(unit))
    ch.open_output(unit, atm_listing_file(ctx.rootname, ctx.listing_node), OpenStatus::unknown,
                   "atmospheric flux listing of a node");
  if (ctx.nstep == 1) {
    ch.write(unit, "(2A,I5)",
             {"Atmosferic boundary fluxes ", "(positive=enters) for node:", ctx.listing_node});
    ch.write(unit, "(A18,A90,A18,A72)", {"Time", "Water", "Gas", "Energy"});
    ch.write(unit, "(14A18)",
             {" ", "Rain", "Evaporation", "AJWG", "AJWL", "Total", " ", "Net_Radiation",
              "Advection", "Convection", "Total", "Rad_DIR", "Rad_DIR_not_Cor", "Ta"});
  }
  ch.write(unit, "(14E18.10)", {std::span<const double>(row.data(), row.size())});
}

}  // namespace

std::string atm_listing_file(std::string_view rootname, int node) {
  return std::string(rootname) + "_atm_flux_" + std::to_string(node) + ".out";
}

double sun_radiation_isun1(double t, double dt, double phi, double p2, double p3, double sunshine) {
  const double delta = declination(t, p2);
  const double n_day = std::acos(clamp1(-std::tan(phi) * std::tan(delta))) * 86400.0 / pi;
  const double gam = 2.0 * pi * (t - 8812800.0 - p2) / atm_year;
  const double es = 1.00011 + 0.034221 * std::cos(gam) + 0.00128 * std::sin(gam) +
                    0.000719 * std::cos(2.0 * gam) + 7.7e-5 * std::sin(2.0 * gam);
  const double cpd = std::cos(phi - delta);
  const double a = std::sqrt(std::max(0.0, 1.0 - cpd * cpd));
  const double g = 683.5 * n_day * (0.52 * sunshine + 0.29 * std::cos(phi)) * es * (1.0 + a);
  if (dt > 86400.0) return g / 86400.0;
  if (n_day <= 0.0) return 0.0;  // polar night
  const double x = (t - p3) / 86400.0;
  const double s = 86400.0 * (x - std::round(x));  // time from the nearest solar noon
  if (-n_day / 2.0 > s + dt || s > n_day / 2.0) return 0.0;
  const double k = (a - 1.0) / (a + 1.0);
  if (dt == 0.0)  // the rate at t
    return g * (1.0 + k * std::cos(2.0 * pi * s / n_day)) / n_day;
  const double lo = std::max(-n_day / 2.0, s), hi = std::min(n_day / 2.0, s + dt);
  return g *
         ((hi - lo) / n_day +
          k * (std::sin(2.0 * pi * hi / n_day) - std::sin(2.0 * pi * lo / n_day)) / (2.0 * pi)) /
         dt;
}

AtmFlows atm_boundary(Channels& ch, const AtmContext& ctx, std::span<const double> params,
                      double time, double dtime, const AtmNodeState& s, AtmModelState& st,
                      flow::HeatLawMemory& heat) {
  // P[k] is parameter k.
  double P[41] = {};
  for (int k = 1; k <= 40 && k <= static_cast<int>(params.size()); ++k) P[k] = params[k - 1];
  const double phi = P[1];
  const long isun = std::lround(P[19]);

  // Atmospheric variables over the step; a slope or a radiation computed from the sun needs
  // the table of 18 columns.
  const int ncol = static_cast<int>(ctx.atmdata.extent(2));
  if (ncol == 14 || ncol == 16) {
    if (std::abs(P[15]) > 0.0 || isun < 2 || isun == 5)
      fatal_stop(ch, ctx.message_unit, {"file ATM must have 18 columns"});
    GET_ATM_DATA(ch, ctx.message_unit, ncol, dtime, time, ctx.atmdata, st.vars, nullptr);
  } else if (ncol == 18) {
    GET_ATM_DATA(ch, ctx.message_unit, 18, dtime, time, ctx.atmdata, st.vars, &st.daily);
  }
  const AtmVariables& v = st.vars;
  const double ta = v[atm_air_temperature], pga = v[atm_gas_pressure], rh = v[atm_humidity];
  const double tau = v[atm_transmissivity];

  // Vapour pressure and density of the air.
  const AirVapour air = air_vapour(v);
  const double rhova = air.rhova;

  // Gas flow, aerodynamic coefficient, evaporation.
  const double fg = P[10] * (s.pg - pga);
  const double lnz = std::log(P[4] / P[5]);
  const double ae = von_karman2 * v[atm_wind] * P[6] / (lnz * lnz);
  const double om = s.omega.value;
  const double fe = (1.0 - P[22]) * P[14] * ae;
  LawValue evap;
  evap.value = fe * (rhova - s.rhog.value * om);
  evap.dpl = -fe * (s.rhog.dpl * om + s.rhog.value * s.omega.dpl);
  evap.dpg = -fe * (s.rhog.dpg * om + s.rhog.value * s.omega.dpg);
  evap.dt = -fe * (s.rhog.dt * om + s.rhog.value * s.omega.dt);

  // Vapour carried by the gas (positive = leaves).
  LawValue ajwg;
  if (s.pg > pga) {
    ajwg.value = fg * om;
    ajwg.dpl = fg * s.omega.dpl;
    ajwg.dpg = P[10] * om + fg * s.omega.dpg;
    ajwg.dt = fg * s.omega.dt;
  } else if (P[7] != 0.0) {
    ajwg.value = fg * rhova / P[7];
    ajwg.dpg = P[10] * rhova / P[7];
  }

  // Seepage mode, rain and liquid flow (positive = leaves).
  bool seepage = false;
  double p11 = P[11];
  if (p11 < 0.0) {
    p11 = std::abs(p11);
    seepage = true;
  }
  double rain = P[12] * v[atm_rain];
  if (std::abs(P[15]) > 0.0) rain *= std::cos(P[15]);
  double jl = 0.0, djl = 0.0;
  if (!seepage) {
    jl = p11 * (s.pl - pga) - rain;
    djl = p11;
  } else {
    const double h = std::max(1e-15, P[21]);
    if (s.pl <= pga - h) {
      jl = -rain;
    } else if (s.pl >= pga + h) {
      jl = p11 * (s.pl - pga) - rain;
      djl = p11;
    } else {
      const double x = s.pl + h - pga;
      jl = 0.25 * p11 * x * x / h - rain;
      djl = 0.5 * p11 * x / h;
    }
  }

  // Water and dry air entering.
  AtmFlows out;
  out.water.value = -(jl - evap.value + ajwg.value);
  out.water.dpl = -(djl - evap.dpl + ajwg.dpl);
  out.water.dpg = -(-evap.dpg + ajwg.dpg);
  out.water.dt = -(-evap.dt + ajwg.dt);
  out.air.value = -fg * (1.0 - om);
  out.air.dpl = fg * s.omega.dpl;
  out.air.dpg = -P[10] * (1.0 - om) + fg * s.omega.dpg;
  out.air.dt = fg * s.omega.dt;

  // Solar radiation on the horizontal.
  double rs = v[atm_radiation];
  if (isun <= 1) {
    if (isun == 0) {
      const double delta = declination(time, P[2]);
      // Earth-sun distance factor over the annual cycle from its origin.
      const double e0 = 1.0 + 0.033 * std::cos(2.0 * pi * (time - P[2]) / atm_year);
      if (st.daily == 0.0) {
        const double e = 566.5627778498252 * std::sin(4.0 * pi * (time - P[2]) / atm_year);
        const double wh = 2.0 * pi * (time - P[3] - e) / 86400.0;
        const double cz =
            std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(wh);
        rs = cz > 0.0 ? solar_constant * tau * e0 * cz : 0.0;
      } else {
        const double ws = std::acos(clamp1(-std::tan(phi) * std::tan(delta)));
        rs = solar_constant * tau * e0 / pi *
             (std::cos(phi) * std::cos(delta) * std::sin(ws) + ws * std::sin(phi) * std::sin(delta));
      }
    } else {
      rs = sun_radiation_isun1(time, dtime, phi, P[2], P[3], v[atm_sunshine]);
    }
  }
  // Radiation on the sloping surface.
  if (std::abs(P[15]) > 0.0) {
    st.r0 = rs;
    rs = slope_radiation(st.r0, time, dtime, phi, P, tau, st.daily);
  }

  // Surface albedo and emissivity, long-wave terms, net radiation.
  const double sl = s.sl.value;
  const double alpha = P[9] + (P[8] - P[9]) * (1.0 - sl) * (1.0 - sl);
  const double dalpha = 2.0 * (P[8] - P[9]) * (sl - 1.0);
  const double emis = 0.9 + 0.05 * sl;
  const double demis = 0.05;
  const double tk = s.t + 273.15;
  const double tk4 = tk * tk * tk * tk;
  const double tak = ta + 273.15;
  const double la_star =
      (0.605 + 0.048 * std::sqrt(1370.0 * rhova)) * sigma * tak * tak * tak * tak;
  LawValue rn;
  auto full_derivatives = [&]() {
    rn.dpl = -sigma * tk4 * demis * s.sl.dpl - rs * dalpha * s.sl.dpl;
    rn.dpg = -sigma * tk4 * demis * s.sl.dpg - rs * dalpha * s.sl.dpg;
    rn.dt = -sigma * tk4 * demis * s.sl.dt - 2.268e-7 * emis * tk * tk * tk - rs * dalpha * s.sl.dt;
  };
  if (isun <= 1 || isun == 5) {
    rn.value = la_star - emis * sigma * tk4 + (1.0 - alpha) * rs;
    full_derivatives();
  } else if (isun == 2) {
    // Measured net short-wave radiation only: the derivatives are those of the albedo.
    rn.value = (1.0 - alpha) * rs;
    rn.dpl = -rs * dalpha * s.sl.dpl;
    rn.dpg = -rs * dalpha * s.sl.dpg;
    rn.dt = -rs * dalpha * s.sl.dt;
  } else if (isun == 3) {
    rn.value = rs;
  } else if (isun == 4) {
    rn.value = v[atm_longwave] - emis * sigma * tk4 + (1.0 - alpha) * rs;
    full_derivatives();
  } else {
    fatal_stop(ch, Channels::console, {"ISUN has illegal value"});
  }
  rn.value *= P[13];
  rn.dpl *= P[13];
  rn.dpg *= P[13];
  rn.dt *= P[13];

  // Sensible heat exchanged with the air.
  const double hcoef = 1004.6609584311559 * P[7] * ae;
  const double hs = hcoef * (ta - s.t);

  // Energy carried by the mass flows (positive = leaves): vapour and air at the node's
  // temperature, the liquid at the dew point of the air.
  const flow::InternalEnergies ie = flow::internal_energy(s.t);
  const double td = flow::vapour_temp(air.pvs, rh);
  const double el = flow::liquid_ice_energy(td, 0, heat).ew;
  const double vap = ajwg.value - evap.value;
  const double gas_air = fg * (1.0 - om);
  LawValue adv;
  adv.value = ie.uv * vap + el * jl + ie.ua * gas_air;
  adv.dpl = ie.uv * (ajwg.dpl - evap.dpl) + el * djl + ie.ua * (-fg * s.omega.dpl);
  adv.dpg = ie.uv * (ajwg.dpg - evap.dpg) + ie.ua * (P[10] * (1.0 - om) - fg * s.omega.dpg);
  adv.dt = ie.uv * (ajwg.dt - evap.dt) + ie.ua * (-fg * s.omega.dt) + ie.duv_dt * vap +
           ie.dua_dt * gas_air;

  // Energy entering and the results.
  out.energy.value = rn.value + hs - adv.value;
  out.energy.dpl = rn.dpl - adv.dpl;
  out.energy.dpg = rn.dpg - adv.dpg;
  out.energy.dt = rn.dt - hcoef - adv.dt;
  out.liquid_in = -jl;
  out.gas_out = fg;
  out.rain = rain;

  // One record of the node's flux listing.
  if (ctx.listing_node >= 1) {
    const std::array<double, 14> row{(time + dtime) / ctx.facttime,
                                     rain,
                                     evap.value,
                                     ajwg.value,
                                     jl,
                                     out.water.value,
                                     out.air.value,
                                     rn.value,
                                     hs,
                                     adv.value,
                                     out.energy.value,
                                     rs,
                                     st.r0,
                                     tau};
    write_listing(ch, ctx, row);
  }
  return out;
}

AtmExtFlows atm_boundary_ext(Channels& ch, const AtmContext& ctx, std::span<const double> params,
                             double time, double dtime, const AtmNodeState& s, AtmModelState& st) {
  double P[41] = {};
  for (int k = 1; k <= 40 && k <= static_cast<int>(params.size()); ++k) P[k] = params[k - 1];

  // Atmospheric variables (all three table widths).
  const int ncol = static_cast<int>(ctx.atmdata.extent(2));
  if (ncol == 14 || ncol == 16)
    GET_ATM_DATA(ch, ctx.message_unit, ncol, dtime, time, ctx.atmdata, st.vars, nullptr);
  else if (ncol == 18)
    GET_ATM_DATA(ch, ctx.message_unit, 18, dtime, time, ctx.atmdata, st.vars, &st.daily);
  const AtmVariables& v = st.vars;

  // Vapour of the air and at the surface.
  const AirVapour air = air_vapour(v);
  const double rhos = s.rhog.value * s.omega.value;

  // Radiation factor of the surface resistance.
  const double x = 1.1 * v[atm_radiation];
  const double xr = x / (P[4] * P[5]);
  const double f1 = std::max(1e-6, (xr + 1.0) / (xr + P[6] / P[7]));

  // Water-stress factor of the saturation and its smoothed slope.
  const double sl = s.sl.value, kk = P[9], ll = P[10], cc = P[11];
  double f2 = 0.0;
  if (sl < kk)
    f2 = 0.0;
  else if (sl < ll)
    f2 = (sl - kk) / (ll - kk);
  else if (sl < cc || cc >= 1.0)
    f2 = 1.0;
  else
    f2 = (1.0 - sl) / (1.0 - cc);
  f2 = std::max(std::min(1.0, f2 * P[14]), 1e-6 * P[14]);
  double df2 = 0.0;
  const bool falls = cc < 1.0;  // above C the factor falls to 0 at Sl = 1
  if (sl < kk - 0.05)
    df2 = 0.0;
  else if (sl < kk + 0.05)
    df2 = 1.0 / (1.0 + std::exp((sl - kk) / -0.005)) / (ll - kk);
  else if (sl < ll - 0.05)
    df2 = 1.0 / (ll - kk);
  else if (sl < ll + 0.05)
    df2 = 1.0 / (1.0 + std::exp((sl - ll) / 0.005)) / (ll - kk);
  else if (!falls || sl < cc - 0.05)
    df2 = 0.0;
  else if (sl < cc + 0.05)
    df2 = -1.0 / (1.0 - cc) / (1.0 + std::exp((sl - cc) / -0.005));
  else
    df2 = -1.0 / (1.0 - cc);
  df2 *= P[14];

  // Vapour-deficit and temperature factors, resistances and transpiration.
  const double f3 = std::max(0.001, 1.0 - P[15] * (air.pvs - air.pv));
  const double dta = 24.850000000000023 - v[atm_air_temperature];
  const double f4 = std::exp(-P[16] * dta * dta);
  const double rs = (P[6] / P[5]) * f1 / (f2 * f3 * f4);
  const double lnz = std::log(P[1] / P[2]);
  const double wind = von_karman2 * v[atm_wind] * P[3];
  AtmExtFlows out;
  out.rain = v[atm_rain];
  if (wind <= 0.0) return out;  // no wind: infinite aerodynamic resistance, no transpiration
  const double ra = lnz * lnz / wind;
  const double rt = rs + ra;
  const double c = P[17] * P[18];
  const double deficit = air.rhova - rhos;
  LawValue tr;
  tr.value = c * deficit / rt;
  auto dtr = [&](double dsl, double drhog, double domega) {
    return c * (dsl * df2 * (rs / f2) * deficit / (rt * rt) -
                (drhog * s.omega.value + s.rhog.value * domega) / rt);
  };
  tr.dpl = dtr(s.sl.dpl, s.rhog.dpl, s.omega.dpl);
  tr.dpg = dtr(s.sl.dpg, s.rhog.dpg, s.omega.dpg);
  tr.dt = dtr(s.sl.dt, s.rhog.dt, s.omega.dt);

  // Energy carried by the transpired water.
  const flow::InternalEnergies ie = flow::internal_energy(s.t);
  out.water = {-tr.value, -tr.dpl, -tr.dpg, -tr.dt};
  out.energy = {-tr.value * ie.uv, -ie.uv * tr.dpl, -ie.uv * tr.dpg,
                -(ie.uv * tr.dt + tr.value * ie.duv_dt)};
  out.transpiration = tr.value;
  return out;
}

AtmContext atm_context(const RunData& rd, FView<const double, 2> atmdata) {
  AtmContext c;
  c.atmdata = atmdata;
  c.message_unit = rd.units.genout_unit;
  c.nstep = rd.ts.nstep;
  c.facttime = rd.ts.facttime;
  c.rootname = rd.files.rootname;
  return c;
}

}  // namespace porvane::boundary
