/*
 * Evaluates the vapour and gas phase laws. Each returns a LawValue holding the value and, unless
 * value_only is set, the slopes the LawRequest asks for. vapour_pressure multiplies pvs_pure by
 * vapour_lowering_factor, and its result goes into psychrometric_law as pv. gas_density and
 * dissolved_air share a GasLawMemory: gas_density and co2_density write ma, rg and mw, which
 * ideal_gas reads, and dissolved_air writes mh, h and rh, which henry_ideal reads, so a value set
 * by one call stays for later calls.
 */
#include "flow/vapour_gas_laws.hpp"

#include <cmath>

#include "flow/redlich_kwong.hpp"

namespace porvane::flow {

namespace {
double pvs_pure(double tk) { return 136075.0 * std::exp(-5239.7 / tk); }
}  // namespace

LawValue vapour_lowering_factor(double t, const SaltInput& salt, bool value_only) {
  LawValue f;
  const double w = salt.w;
  if (w > 0.0) {
    // Molality from the salt mass fraction; w = 0.0585 gives m = 1, and at t = 20 f = 1 -
    // (-2·0.0017386 + 0.035) ≈ 0.9685.
    const double m = 1000.0 * w / 58.5;
    const double cm = 0.0019772 - 1.193e-5 * t;
    f.value = 1.0 - ((m - 3.0) * cm + 0.035) * m;
    // Returns before any slope is set.
    if (value_only) return f;
    const double df_dm = -(2.0 * m - 3.0) * cm - 0.035;
    const double dm_dw = 1000.0 / 58.5;
    // The explicit term is -(m-3)m times dcm/dt = -1.193e-5; the second term chains the
    // temperature slope of w through m.
    f.dt = 1.193e-5 * m * (m - 3.0) + salt.dw_dt * df_dm * dm_dw;
    f.dpl = salt.dw_dpl * df_dm * dm_dw;
  } else if (w < 0.0) {
    // A negative w is the factor itself, and its slopes are not set.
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
  // Product rule: dpvs/dTk = pvs·5239.7/Tk², plus pvs times the factor's temperature slope.
  if (req.want_t()) r.dt = pvs * f.value * 5239.7 / (tk * tk) + pvs * f.dt;
  if (req.want_pl()) r.dpl = pvs * f.dpl;
  return r;
}

double vapour_temp(double pvs, double rh) {
  // Inverts pvs_pure for pvs·rh, which must be positive for the logarithm.
  return -5239.7 / std::log(pvs * rh / 136075.0) - 273.15;
}

double vapour_pressure_p(double pl, double t, double w, double factor) {
  const double tk = t + 273.15;
  // Kelvin factor on the liquid pressure above 0.1 MPa, converted to Pa; pl = 0.1 gives exactly 1.
  const double kelvin = std::exp((pl - 0.1) * 1e6 * 1.7999999999999997e-05 / (8.314 * tk));
  // A positive factor overrides the salt, otherwise the factor comes from w with zero salt slopes,
  // value only.
  const double f = factor > 0.0 ? factor : vapour_lowering_factor(t, {w, 0.0, 0.0}, true).value;
  return kelvin * pvs_pure(tk) * f;
}

OsmoticPair osmotic_pressure(const OsmoticParams& prm, std::span<const double> unk1,
                             std::span<const double> unk2, int node) {
  auto at = [&](std::span<const double> u, int pos) {
    // Unknowns are stored node by node, ndf per node, with node and pos counted from 1; node 3,
    // ndf 4, pos 2 reads index 9.
    return u[static_cast<std::size_t>((node - 1) * prm.ndf + pos - 1)];
  };
  auto pi = [&](std::span<const double> u) {
    const double c = at(u, prm.iordxws) / (0.02299 + 0.035453);
    // Temperature comes from the nodal unknown only when iopttemp is 1, otherwise from tcons.
    const double tk = (prm.iopttemp == 1 ? at(u, prm.iordt) : prm.tcons) + 273.15;
    return 2.0 * c * 0.00832 * tk;
  };
  return {pi(unk1), pi(unk2)};
}

LawValue psychrometric_law(double pl, double pg, double t, const LawValue& pv, double rho_l,
                           LawRequest req, const LawOptions& opt) {
  const double tk = t + 273.15;
  const double b = 0.018 / rho_l;
  const bool reference = opt.iflag2 == 3;
  // With iflag2 = 3 the suction is measured against 0.1 MPa and Pg drops out.
  const double psi = ((reference ? pl - 0.1 : pl - pg) * 1e6 * b) / (8.314 * tk);
  LawValue r;
  r.value = 0.018 * pv.value * 1e6 / (8.314 * tk) * std::exp(psi);
  if (req.value_only) return r;
  // o is r.value times dpsi/dPl, the slope shared by Pl and, with opposite sign, Pg.
  const double o = r.value * 1e6 * b / (8.314 * tk);
  if (req.want_pl()) r.dpl = (r.value / pv.value) * pv.dpl + o;
  if (req.want_pg() || req.want_pl() || req.want_t()) {
    r.dpg = reference ? 0.0 : -o;
    // With ioptpc = 1 and a gas-pressure flag of 1, the Pl slope is added to the Pg slope.
    if (opt.ioptpc == 1 && req.dpg == 1) r.dpg += r.dpl;
  }
  // The three terms come from the 1/Tk prefactor, psi ∝ 1/Tk, and Pv's own temperature slope.
  if (req.want_t()) r.dt = r.value * (-1.0 / tk - psi / tk + pv.dt / pv.value);
  return r;
}

namespace {

// Ideal-gas density of the component at pg - pr less the vapour, floored at -100 kg/m3.
LawValue ideal_gas(double pg, double t, const LawValue& rho_v, LawRequest req, double pr,
                   const GasLawMemory& mem) {
  const double tk = t + 273.15;
  // k turns MPa into kg/m3; with ma = 0.02895 and tk = 293.15, k ≈ 11.88, so 0.1 MPa gives about
  // 1.19 kg/m3 before the vapour is subtracted.
  const double k = mem.ma * 1e6 / (mem.rg * tk);
  const double ratio = mem.ma / mem.mw;
  LawValue r;
  r.value = std::max(-100.0, (pg - pr) * k - rho_v.value * ratio);
  // At the floor the slopes are left unset.
  if (req.value_only || !(r.value > -100.0)) return r;
  if (req.dpg == 1) {
    if (req.want_pl()) r.dpl = -ratio * rho_v.dpl;
    r.dpg = k - ratio * rho_v.dpg;
    // The temperature slope of the full gas pressure pg k (the reference pressure is not
    // carried into it).
    if (req.want_t()) r.dt = -k * pg / tk - ratio * rho_v.dt;
  } else if (req.dpg == 2) {
    r.dpg = k;
    if (req.want_t()) r.dt = -r.value / tk;
  }
  return r;
}

}  // namespace

Co2Density co2_density(LawParams p, double pg, double t, GasLawMemory& mem) {
  const double tk = t + 273.15;
  Co2Density d;
  const double p8 = p(8);
  // The molar mass falls back to 0.044 only when nothing has set it.
  if (mem.ma == 0.0) mem.ma = 0.044;
  if (p8 == -999.0) {
    mem.mw = 0.018;
    mem.rg = 8.314;
    const double k = mem.ma * 1e6 / (8.314 * tk);
    const double dk_dt = -k / tk;
    if (pg <= p(5)) {
      d.rho = pg * k;
      // A density at the floor returns without slopes.
      if (d.rho <= -100.0) {
        d.rho = -100.0;
        return d;
      }
      d.drho_dpg = k;
      d.drho_dt = pg * dk_dt;
    } else if (pg < p(6)) {
      // Cubic Hermite join: value p5 k and slope k at p5, value p9 and slope p3 p9 at p6.
      const double h = p(6) - p(5);
      // u runs from 0 at p5 to 1 at p6.
      const double u = (pg - p(5)) / h;
      const double h00 = 2 * u * u * u - 3 * u * u + 1, h10 = u * u * u - 2 * u * u + u;
      const double h01 = -2 * u * u * u + 3 * u * u, h11 = u * u * u - u * u;
      const double y1 = p(9), m1 = p(3) * p(9);
      d.rho = h00 * p(5) * k + h10 * h * k + h01 * y1 + h11 * h * m1;
      const double d00 = 6 * u * u - 6 * u, d10 = 3 * u * u - 4 * u + 1;
      const double d01 = -6 * u * u + 6 * u, d11 = 3 * u * u - 2 * u;
      d.drho_dpg = (d00 * p(5) * k + d10 * h * k + d01 * y1 + d11 * h * m1) / h;
      // Only the ideal-gas end values and slope depend on T through k.
      d.drho_dt = (h00 * p(5) + h10 * h) * dk_dt;
    } else {
      // Beyond p6 the form is exponential with no temperature slope.
      d.rho = p(9) * std::exp((pg - p(6)) * p(3));
      d.drho_dpg = p(3) * d.rho;
    }
  } else if (p8 == -888.0) {
    d.rho = p(9) * std::exp((pg - p(5)) * p(3) + t * p(4));
    d.drho_dpg = p(3) * d.rho;
    d.drho_dt = p(4) * d.rho;
  } else if (p8 == -777.0) {
    // Below 3 MPa the ideal gas is used with no vapour and no reference pressure.
    if (pg <= 3.0) {
      const LawValue ig = ideal_gas(pg, t, LawValue{}, LawRequest{0, 1, 1}, 0.0, mem);
      d.rho = ig.value;
      d.drho_dpg = ig.dpg;
      d.drho_dt = ig.dt;
    } else if (pg >= 9.5) {
      const double e = std::exp(-0.274 * (pg - 10.0));
      d.rho = (1.0 - e) * 376.0 + 448.28;
      d.drho_dpg = 103.024 * e;
    } else {
      // Cubic fit between 3 and 9.5 MPa; the next line is its derivative.
      d.rho = ((0.686626239 * pg - 5.057899363) * pg + 28.34685673) * pg - 8.443277332;
      d.drho_dpg = (2.059878717 * pg - 10.115798726) * pg + 28.34685673;
    }
  } else {
    // The Redlich-Kwong branch sets the gas constant that ideal_gas would otherwise read.
    mem.rg = rk_r;
    const RkVolume v = rk_molar_volume(pg, tk);
    d.rho = mem.ma / v.v;
    d.drho_dpg = -d.rho / v.v * v.dv_dp;
    d.drho_dt = -d.rho / v.v * v.dv_dt;
  }
  return d;
}

LawValue gas_density(int v, LawParams p, double pg, double t, const LawValue& rho_v,
                     LawRequest req, double pr, GasLawMemory& mem) {
  // ma must be set before ideal_gas or co2_density reads it.
  if (v == 3 || v == 4) mem.ma = p(1);
  LawValue r;
  if (v == 2) {
    r.value = p(1) * std::exp((pg - p(5)) * p(2) + t * p(3));
    if (req.value_only) return r;
    if (req.want_pg()) r.dpg = p(2) * r.value;
    if (req.want_t()) r.dt = p(3) * r.value;
    return r;
  }
  // Every variant other than 2 and 4 uses the ideal gas.
  if (v != 4) return ideal_gas(pg, t, rho_v, req, pr, mem);

  const double p8 = p(8);
  // Unlike co2_density, this branch subtracts the vapour from the ideal gas.
  if (p8 == -777.0 && pg <= 3.0) return ideal_gas(pg, t, rho_v, req, 0.0, mem);
  const Co2Density d = co2_density(p, pg, t, mem);
  r.value = d.rho;
  if (req.value_only) return r;
  const bool rk = p8 != -999.0 && p8 != -888.0 && p8 != -777.0;
  // Slopes by the flags of each form: the exponential forms answer a gas-pressure flag of
  // 1 or 2, the joins and fits only 1, the Redlich-Kwong form always.
  const bool exponential = p8 == -888.0 || (p8 == -999.0 && pg >= p(6));
  const bool ideal_part = p8 == -999.0 && pg <= p(5);
  if (rk || (exponential || ideal_part ? req.want_pg() : req.dpg == 1)) r.dpg = d.drho_dpg;
  if (req.want_t()) r.dt = d.drho_dt;
  return r;
}

LawValue gas_density_sum(const LawValue& a, const LawValue& b, double c, bool value_only) {
  LawValue r;
  r.value = a.value + b.value + c;
  if (value_only) return r;
  r.dpl = a.dpl + b.dpl;
  r.dpg = a.dpg + b.dpg;
  r.dt = a.dt + b.dt;
  return r;
}

LawValue vapour_mass_fraction(const LawValue& rho_v, const LawValue& rho_a, double rho_c,
                              LawRequest req) {
  // rho_c is a constant density with no slopes.
  const double d = rho_a.value + rho_v.value + rho_c;
  LawValue r;
  r.value = rho_v.value / d;
  if (req.value_only) return r;
  // Quotient rule for rho_v/d, where d changes by dv + da.
  auto slope = [&](double dv, double da) { return (d * dv - (dv + da) * rho_v.value) / (d * d); };
  if (req.want_pl()) r.dpl = slope(rho_v.dpl, rho_a.dpl);
  if (req.want_pg()) r.dpg = slope(rho_v.dpg, rho_a.dpg);
  if (req.want_t()) r.dt = slope(rho_v.dt, rho_a.dt);
  return r;
}

LawValue dissolved_air(int v, LawParams p, double t, double pg, const LawValue& rho_a,
                       LawRequest req, GasLawMemory& mem) {
  const double tk = t + 273.15;
  LawValue r;
  // Henry's law on the partial pressure Rh Tk rho_a/Mh of the component.
  auto henry_ideal = [&] {
    const double pa = mem.rh * tk * rho_a.value / mem.mh / 1e6;
    // Henry's law gives the molar ratio pa/h; multiplying by mh/0.018 converts it to mass per mass
    // of water.
    r.value = (pa / mem.h) * mem.mh / 0.018;
    if (req.value_only) return r;
    if (req.dpg == 1) {
      // Slopes are set only for a positive dissolved amount.
      if (r.value > 0.0) {
        const double f = r.value / rho_a.value;
        if (req.want_pl()) r.dpl = f * rho_a.dpl;
        r.dpg = f * rho_a.dpg;
        // The r.value/tk term comes from pa being proportional to Tk.
        if (req.want_t()) r.dt = f * rho_a.dt + r.value / tk;
      }
    } else if (req.dpg == 2) {
      if (r.value > 0.0) r.dpg = mem.mh / (mem.h * 0.018);
    }
    return r;
  };
  // Variant 3 sets mh and h, variant 2 only h, and other variants keep the values already in
  // memory.
  if (v != 4) {
    if (v == 3) {
      mem.mh = p(1);
      mem.h = p(2);
    } else if (v == 2) {
      mem.h = p(4);
    }
    return henry_ideal();
  }
  // Zero parameters fall back to 0.044 and 10000.
  mem.mh = p(1) == 0.0 ? 0.044 : p(1);
  mem.h = p(2) == 0.0 ? 10000.0 : p(2);
  const double c = mem.mh / (0.018 * mem.h);  // d omega / d P
  const double p8 = p(8);
  // omega = c P(rho_a) with the slope dP/drho_a chained through rho_a.
  auto chained = [&](double pco2, double dp_drho, double dp_dt_fixed) {
    r.value = c * pco2;
    if (req.value_only) return r;
    if (req.want_pl()) r.dpl = c * dp_drho * rho_a.dpl;
    if (req.want_pg()) r.dpg = c * dp_drho * rho_a.dpg;
    if (req.want_t()) r.dt = c * (dp_drho * rho_a.dt + dp_dt_fixed);
    return r;
  };
  if (p8 == -888.0) {
    // Inverts the -888 density law to the pressure that gives rho_a.
    const double pco2 = p(5) + std::log(rho_a.value / p(9)) / p(3);
    // A negative pressure returns before any field is set.
    if (pco2 < 0.0) return r;
    return chained(pco2, 1.0 / (p(3) * rho_a.value), 0.0);
  }
  if (p8 == -999.0) {
    r.value = c * pg;
    if (!req.value_only && req.want_pg() && r.value > 0.0) r.dpg = c;
    return r;
  }
  if (p8 == -777.0) {
    const double g = 1.0 - (rho_a.value - 448.28) / 376.0;
    // Inverts the -777 high-pressure fit, pg = 10 - ln(g)/0.274. Otherwise henry_ideal is used
    // with the rh held in memory.
    if (g < 1.85142) return chained(10.0 - 3.64963503649635 * std::log(g), 3.64963503649635 / (376.0 * g), 0.0);
    return henry_ideal();
  }
  mem.rh = rk_r;
  const double vol = mem.mh / rho_a.value;
  const RkPressure pr = rk_pressure(vol, tk);
  // dP/drho follows from dP/dv times dv/drho = -v/rho, since v = mh/rho.
  return chained(pr.p, pr.dp_dv * (-vol / rho_a.value), pr.dp_dt);
}

}  // namespace porvane::flow
