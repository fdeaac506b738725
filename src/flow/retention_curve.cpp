/*
 * Computes the degree of liquid saturation from the gas and liquid pressures and the temperature,
 * by retention-curve variant, with its derivatives with respect to Pl, Pg and T. Many variants
 * share the van Genuchten core and its slope helper. The air-entry pressure can be scaled by the
 * water's surface tension, which includes a salt term, and by a temperature exponential. After the
 * variant is evaluated, unrequested slopes are cleared and the slopes are adjusted to the unknowns
 * chosen by ioptpc. retention_reads_porosity says whether a variant uses in.phi.
 * element_retention_column scales a parameter column per element before the curve is evaluated.
 */
#include "flow/retention_curve.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::flow {

// Up to 360 (the temperature is taken in °C), tau = (374.15 - t)/647.3 is used in a power
// correlation. Above 360, the value decays exponentially from 0.0019106. The salt term 0.04055·w
// is added to both, and its slopes are chained through w's own derivatives.
LawValue surface_tension(double t, const SaltInput& salt, bool value_only) {
  double s0, ds0;
  if (t <= 360.0) {
    const double tau = (374.15 - t) / 647.3;
    const double a = 0.2358 * std::pow(tau, 1.256);
    s0 = a * (1.0 - 0.625 * tau);
    // d tau/dT = -1/647.3; d(1 - 0.625 tau)/dT = 0.625/647.3
    ds0 = 0.0009655492043874556 * a +
          (1.0 - 0.625 * tau) * 0.2358 * 1.256 * std::pow(tau, 0.256) * (-0.001544878727019929);
  } else {
    s0 = 0.0019106 * std::exp(0.05 * (360.0 - t));
    // Derivative of the exponential branch with respect to t.
    ds0 = -0.05 * s0;
  }
  LawValue r;
  r.value = s0 + 0.04055 * salt.w;
  if (value_only) return r;
  r.dpl = 0.04055 * salt.dw_dpl;
  r.dt = ds0 + 0.04055 * salt.dw_dt;
  return r;
}

namespace {

// Air-entry pressure after the surface-tension scaling P = P0 (sigma/sigma0) exp(q1 (T - q2)),
// with its derivatives with respect to Pl (through the salt) and T.
struct EntryPressure {
  double p = 0.0;
  double dp_dpl = 0.0;
  double dp_dt = 0.0;
};

EntryPressure scaled_entry(double p0, double sigma0, bool apply, const RetentionInput& in,
                           LawParams q) {
  // Without scaling, the entry pressure is p0 and has no slopes.
  if (!apply) return {p0, 0.0, 0.0};
  const LawValue st = surface_tension(in.t, in.salt);
  const double tf = std::exp(q(1) * (in.t - q(2)));
  EntryPressure e;
  // Example: σ = σ0 at t = q2 gives P = p0.
  e.p = p0 * (st.value / sigma0) * tf;
  // Log derivative: dP/P = dσ/σ + q1 dT. Salt is the only channel for Pl, through σ.
  e.dp_dpl = e.p * st.dpl / st.value;
  e.dp_dt = e.p * (st.dt / st.value + q(1));
  return e;
}

// Van Genuchten core: x = (s/P)^(1/(1-lambda)), Se = (1 + x)^(-lambda),
// Sl = Srl + (Sls - Srl) Se, and G with dSl/ds = -G/P, dSl/dP = G s/P^2.
struct Core {
  double se = 1.0;
  double sl = 0.0;
  double g = 0.0;
};

Core vg_core(double s, double p, double lam, double srl, double sls) {
  Core c;
  // Example: λ = 0.5 and s = P give x = 1 and Se = 2^-0.5 ≈ 0.707.
  const double x = std::pow(s / p, 1.0 / (1.0 - lam));
  c.se = std::pow(1.0 + x, -lam);
  c.sl = srl + (sls - srl) * c.se;
  // dSe/dx = -λ Se^((1+λ)/λ), and dx/ds = x/((1-λ) s). Because s/P = x^(1-λ), the product x·P/s
  // equals x^λ, which gives G.
  c.g = lam * (sls - srl) * (1.0 / (1.0 - lam)) * std::pow(c.se, (1.0 + lam) / lam) *
        std::pow(x, lam);
  return c;
}

// Derivatives of a core value: dSl/ds = -G/P, and the air-entry pressure's dependence on Pl and T.
void core_derivatives(const Core& c, double s, const EntryPressure& e, LawValue& r) {
  const double dsl_ds = -c.g / e.p;
  const double dsl_dp = c.g * s / (e.p * e.p);
  // ds/dPg = 1 and ds/dPl = -1. Pl also moves P through the salt, and T acts only through P.
  r.dpg = dsl_ds;
  r.dpl = -dsl_ds + dsl_dp * e.dp_dpl;
  r.dt = dsl_dp * e.dp_dt;
}

// Keeps only the requested derivatives.
void mask(LawValue& r, LawRequest req) {
  if (!req.want_pl()) r.dpl = 0.0;
  if (!req.want_pg()) r.dpg = 0.0;
  if (!req.want_t()) r.dt = 0.0;
}

// Hyperbolic extension towards Sls below the suction s*, with value S* and slope magnitude m at
// s* (variants 9 and 14): equal value and slope at s*, Sl -> Sls as s -> -infinity.
void hyperbolic_to_sls(double s, double s_star, double s_at, double m, double sls,
                       LawValue& r, bool value_only) {
  // At s = s*, d = -c, so Sl = Sls - b/c² = S* and the slope 2b/d³ equals -m. As s → -∞, Sl tends
  // to Sls.
  const double ds = sls - s_at;
  const double c = 2.0 * ds / m;
  const double d = s - s_star - c;
  const double b = 2.0 * c * ds * ds / m;
  r.value = sls - b / (d * d);
  if (value_only) return;
  r.dpg = 2.0 * b / (d * d * d);
  // ds/dPl = -1, so the Pl slope is the negated Pg slope.
  r.dpl = -2.0 * b / (d * d * d);
}

}  // namespace

bool retention_reads_porosity(int v, LawParams p) {
  switch (v) {
    // These variants never read porosity. Variant 19 reads it when p3 or p4 is positive, and all
    // others when p6 or p7 is positive.
    case 2: case 3: case 4: case 5: case 7: case 8: case 9: case 10: case 11: case 13: case 14:
    case 15: case 16: case 17:
      return false;
    case 19: return p(3) > 0.0 || p(4) > 0.0;
    default: return p(6) > 0.0 || p(7) > 0.0;  // 12, 18 and the van Genuchten forms
  }
}

LawValue retention_curve(int v, LawParams p, LawParams q, const RetentionInput& in,
                         LawRequest req, int ioptpc, RetentionMemory& mem) {
  LawValue r;
  const double sls = v == 19 ? p(10) : p(5);
  // Variant 19 takes Sls from p10, the others from p5. Below 1e-5, Sl = 1 with zero slopes.
  if (sls < 1e-5) {  // no retention law given: a saturated material
    r.value = 1.0;
    return r;
  }
  const bool vo = req.value_only;
  const double srl = p(4);
  const double lam0 = p(3);
  // Most variants shift this suction by p8 before use.
  const double sw = in.pg - in.pl;  // suction from the pressures
  // The hyperbolic pieces of variants 9, 14 and 15 write their pressure slopes whatever the
  // flags; every other slope is written only when asked for.
  bool slopes_always = false;

  switch (v) {
    case 2: {
      const double s = sw - p(8);
      if (s <= 0.0) { r.value = sls; return r; }
      // Linear decline. Example: s = p1/2 gives the midpoint between Sls and Srl.
      r.value = srl + (sls - srl) * (1.0 - s / p(1));
      if (vo) return r;
      r.dpg = -(sls - srl) / p(1);
      r.dpl = (sls - srl) / p(1);
      break;
    }
    case 3: {
      const double s = sw;
      const double amp = 1.7724538509055159 * p(7) * p(6);
      const double a = p(8) > 0.0 ? p(8) : p(7);
      // A Gaussian term of amplitude amp is added to the van Genuchten value; for s ≤ 0 only Sls +
      // amp is returned. Its width is p8 when that is positive, else p7.
      if (s <= 0.0) { r.value = sls + amp; return r; }
      const EntryPressure e = scaled_entry(p(1), p(2), p(2) > 0.0, in, q);
      const Core c = vg_core(s, e.p, lam0, srl, sls);
      const double ex = amp * std::exp(-s * s * a * a / 4.0);
      r.value = c.sl + ex;
      if (vo) return r;
      core_derivatives(c, s, e, r);
      const double de_ds = -ex * a * a * s / 2.0;
      r.dpg += de_ds;
      r.dpl -= de_ds;
      break;
    }
    case 4:
    case 5: {
      const double s = sw - p(8);
      // mem.x45 is kept across calls: a positive p2 sets it, otherwise the value stored by an
      // earlier call is used.
      if (p(2) > 0.0) mem.x45 = p(2);
      if (s <= 0.0) { r.value = sls; return r; }
      const double xs = mem.x45 + s / p(1);
      double se, dse;
      if (v == 4) {
        // Variant 4 uses Se = xs^-1/2; variant 5 uses Se = 1/xs.
        se = 1.0 / std::sqrt(xs);
        dse = -0.5 * se / xs / p(1);
      } else {
        se = 1.0 / xs;
        dse = -se / xs / p(1);
      }
      r.value = srl + (sls - srl) * se;
      if (vo) return r;
      r.dpg = (sls - srl) * dse;
      r.dpl = -r.dpg;
      break;
    }
    case 7: {
      const double s = sw - p(8);
      if (s <= 0.0) { r.value = sls; return r; }
      const double ratio = s / p(1);
      // Below the entry suction Sl stays Sls, but the slope of the curve at the entry point is
      // kept so that the Newton iterations see the approaching desaturation.
      const double se = ratio <= 1.0 ? 1.0 : std::pow(1.0 / ratio, lam0);
      // Example: ratio = 2 and λ = 0.5 give Se = 2^-0.5 ≈ 0.707.
      const double k = ratio <= 1.0 ? lam0 : lam0 * std::pow(ratio, -(lam0 + 1.0));
      r.value = srl + (sls - srl) * se;
      if (vo) return r;
      r.dpg = -(sls - srl) * k / p(1);
      r.dpl = (sls - srl) * k / p(1);
      break;
    }
    case 8: {
      const double s = sw - p(8);
      const double s_star = p(1) / p(6);
      // w runs from 0 as s → -∞ through 0.5 at s = 0 towards 1.
      const double w = (s / (std::abs(s) + s_star) + 1.0) / 2.0;
      // With σ0 fixed at 0.072, the surface-tension scaling is always applied.
      const EntryPressure e = scaled_entry(p(1), 0.072, true, in, q);
      r.value = s <= 0.0 ? sls : vg_core(s, e.p, lam0, srl, sls).sl;
      if (vo) return r;
      // Derivatives of the core at max(s, s*), weighted towards 0 into the saturated range:
      // a smoothed slope, not the slope of the value.
      const double sd = std::max(s, s_star);
      const Core c = vg_core(sd, e.p, lam0, srl, sls);
      LawValue d;
      core_derivatives(c, sd, e, d);
      r.dpg = d.dpg * w;
      r.dpl = d.dpl * w;
      r.dt = d.dt;
      break;
    }
    case 9:
    case 14: {
      // Variant 9 shifts by p8 and uses entry p1 with s* = p1/p6; variant 14 shifts by p1 and uses
      // entry p6 with s* = p6/p7.
      const double s = v == 9 ? sw - p(8) : sw - p(1);
      const double p0 = v == 9 ? p(1) : p(6);
      const double s_star = v == 9 ? p(1) / p(6) : p(6) / p(7);
      const EntryPressure e = scaled_entry(p0, 0.072, true, in, q);
      // Evaluating at max(s*, s) makes the core value and G at s* available to the hyperbola.
      const double se_ = std::max(s_star, s);
      const Core c = vg_core(se_, e.p, lam0, srl, sls);
      LawValue d;
      core_derivatives(c, se_, e, d);
      if (s > s_star) {
        r.value = c.sl;
        if (vo) return r;
        r.dpl = d.dpl;
        r.dpg = d.dpg;
        r.dt = d.dt;
      } else {
        // G/P is the magnitude of the core's slope at s*, so value and slope join smoothly there.
        hyperbolic_to_sls(s, s_star, c.sl, c.g / e.p, sls, r, vo);
        if (vo) return r;
        r.dt = d.dt;  // the temperature slope of the join point
        slopes_always = true;
      }
      break;
    }
    case 10: {
      const double s = sw - p(8);
      double se = 1.0, dse = 0.0;
      if (s > 0.0) {
        se = std::exp(-s / p(1));
        dse = -se / p(1);
      }
      r.value = s > 0.0 ? srl + (sls - srl) * se : sls;
      if (vo) return r;
      r.dpg = (sls - srl) * dse;
      r.dpl = -r.dpg;
      break;
    }
    case 11:
    case 13: {
      // Variant 13 uses the fixed suction p10 - p1, independent of the pressures.
      const double s = v == 11 ? sw - p(1) : p(10) - p(1);
      if (s <= 0.0) { r.value = sls; return r; }
      const EntryPressure e = scaled_entry(p(6), 0.072, true, in, q);
      const Core c = vg_core(s, e.p, lam0, srl, sls);
      r.value = c.sl;
      if (vo) return r;
      if (v == 11) core_derivatives(c, s, e, r);  // variant 13: a fixed suction, no slope
      break;
    }
    case 12: {
      const double s = sw;
      if (s <= 0.0) { r.value = sls; return r; }
      double p0 = p(1), pd = p(9), lam = lam0, lamd = p(10);
      // Porosity moves both entry pressures and both exponents through exp(c·(p8 - φ)); q6 and q7,
      // when nonzero, replace p6 and p7 for the second pair.
      const double x0 = p(8) - in.phi;
      const double c6 = q(6) == 0.0 ? p(6) : q(6);
      const double c7 = q(7) == 0.0 ? p(7) : q(7);
      if (p(6) > 0.0 && in.phi > 0.0) {
        p0 = p(1) * std::exp(p(6) * x0);
        pd = p(9) * std::exp(c6 * x0);
      }
      if (p(7) > 0.0 && in.phi > 0.0) {
        lam = p(3) * std::exp(p(7) * x0);
        lamd = p(10) * std::exp(c7 * x0);
      }
      const EntryPressure e = scaled_entry(p0, p(2), p(2) > 0.0, in, q);
      const Core c = vg_core(s, e.p, lam, srl, sls);
      // The factor (1 - s/pd)^λd brings Sl down to Srl at s = pd.
      const double f = 1.0 - s / pd;
      const double ff = std::pow(f, lamd);
      r.value = srl + (sls - srl) * c.se * ff;
      if (vo) return r;
      core_derivatives(c, s, e, r);
      // Product rule: the core slopes are scaled by ff, and the ff slope times the core value is
      // added.
      const double dterm = (sls - srl) * c.se * (lamd / pd) * std::pow(f, lamd - 1.0);
      r.dpg = r.dpg * ff - dterm;
      r.dpl = r.dpl * ff + dterm;
      r.dt *= ff;
      break;
    }
    case 15: {
      const bool fixed = p(6) > 0.0;
      const double s = fixed ? p(6) : sw;
      const double delta = p(3);
      // Sl falls linearly from Sls at p1 to Srl at p1 + δ. Hyperbolic tails replace the outer 5 %
      // on each side. Example: p1 = 0 and δ = 1 give a linear part on (0.05, 0.95].
      const double s_hi = p(1) + 0.95 * delta;
      const double s_lo = p(1) + (1.0 - 0.95) * delta;
      const double m = (sls - srl) / delta;
      double dsl_ds;
      if (s > s_hi) {
        const double sh = srl + (1.0 - 0.95) * (sls - srl);
        // At s_hi, d = -c, so the value is sh and the slope 2(sh - Srl)/c equals -m; Sl tends to
        // Srl as s grows.
        const double c = -2.0 * (sh - srl) / m;
        const double d = s - s_hi - c;
        const double b = (sh - srl) * c * c;
        r.value = srl + b / (d * d);
        dsl_ds = -2.0 * b / (d * d * d);
      } else if (s > s_lo) {
        r.value = srl + (sls - srl) * (1.0 - (s - p(1)) / delta);
        dsl_ds = -m;
      } else {
        const double sl_lo = srl + 0.95 * (sls - srl);
        const double ds = sls - sl_lo;
        const double c = 2.0 * ds / m;
        const double d = s - s_lo - c;
        const double b = 2.0 * c * ds * ds / m;
        r.value = sls - b / (d * d);
        dsl_ds = 2.0 * b / (d * d * d);
      }
      // With a fixed suction p6 > 0, no slopes are written.
      if (vo || fixed) return r;
      // Only the tails keep their slopes regardless of the request flags.
      slopes_always = s > s_hi || s <= s_lo;
      r.dpg = dsl_ds;
      r.dpl = -dsl_ds;
      break;
    }
    case 16: {
      const double s = sw;
      if (s <= 0.0) { r.value = sls; return r; }
      const double e = std::exp(-s * p(1));
      r.value = srl + (sls - srl) * (1.0 - (1.0 - e) * p(3));
      if (vo) return r;
      r.dpg = (sls - srl) * (-p(1) * p(3) * e);
      r.dpl = -r.dpg;
      break;
    }
    case 17: {
      const double s = sw;
      // The dry suction defaults to 1000 when p6 is zero. At s ≥ sd, Sl stays 0.
      const double sd = p(6) == 0.0 ? 1000.0 : p(6);
      if (s <= 0.0) { r.value = sls; return r; }
      if (s >= sd) return r;  // completely dry
      const EntryPressure e = scaled_entry(p(1), p(2), p(2) > 0.0, in, q);
      // The residual saturation falls with ln(sd/s) and reaches 0 at s = sd.
      const double sr = p(4) * p(7) * std::log(sd / s);
      const Core c = vg_core(s, e.p, lam0, sr, sls);
      r.value = c.sl;
      if (vo) return r;
      core_derivatives(c, s, e, r);
      // Slope of the varying residual: d/ds[Sr (1 - Se)] = (dSr/ds)(1 - Se), with dSr/ds =
      // -p4·p7/s.
      const double rr = -(p(4) * p(7) / s) * (1.0 - c.se);
      r.dpg += rr;
      r.dpl -= rr;
      break;
    }
    case 18: {
      // Freezing: the cryogenic suction of ice from the Clausius-Clapeyron form with T + 273.
      const double tk = in.t + 273.0;
      // Example: Pl = 0 and t = -1 give s = 306/272 ≈ 1.125. When t ≥ 0 and Pl ≥ 0, s ≤ 0 and Sl =
      // Sls.
      const double s = -0.09 * in.pl - 306.0 * in.t / tk;
      double p0 = p(1), lam = lam0;
      if (p(6) > 0.0 && in.phi > 0.0) p0 = p(1) * std::exp(p(6) * (p(9) - in.phi));
      if (p(7) > 0.0 && in.phi > 0.0) lam = p(3) * std::exp(p(7) * (p(9) - in.phi));
      if (s <= 0.0) { r.value = sls; return r; }
      const Core c = vg_core(s, p0, lam, srl, sls);
      // The core value is used as Sw in Sl = 0.91 + 0.09 Sw. The Pg slope stays 0 because s does
      // not depend on Pg.
      r.value = c.sl + (1.0 - c.sl) * 0.91;
      if (vo) return r;
      // Sl = 0.91 + 0.09 Sw, dSw/ds = -G/P0, ds/dPl = -0.09, ds/dT = -306 * 273/(T + 273)^2.
      const double dsl_ds = 0.09 * (-c.g / p0);
      r.dpl = dsl_ds * (-0.09);
      r.dt = dsl_ds * (-306.0 * 273.0 / (tk * tk));
      break;
    }
    case 19: {
      const double s = sw;
      double p1 = p(1), lam1 = p(2);
      const double p2 = p(6), lam2 = p(7), w = p(8), srl19 = p(9);
      if (p(3) > 0.0 && in.phi > 0.0) p1 = p(1) * std::exp(p(3) * (p(5) - in.phi));
      if (p(4) > 0.0 && in.phi > 0.0) lam1 = p(2) * std::exp(p(4) * (p(5) - in.phi));
      if (s <= 0.0) { r.value = sls; return r; }
      const EntryPressure e1 = scaled_entry(p1, 0.072, true, in, q);
      const EntryPressure e2 = scaled_entry(p2, 0.072, true, in, q);
      const Core c1 = vg_core(s, e1.p, lam1, srl19, sls);
      const Core c2 = vg_core(s, e2.p, lam2, srl19, sls);
      // Dual van Genuchten: the two effective saturations are weighted by 1 - w and w over a
      // shared Srl (p9); the slopes are mixed with the same weights.
      r.value = srl19 + (sls - srl19) * ((1.0 - w) * c1.se + w * c2.se);
      if (vo) return r;
      LawValue d1, d2;
      core_derivatives(c1, s, e1, d1);
      core_derivatives(c2, s, e2, d2);
      r.dpl = (1.0 - w) * d1.dpl + w * d2.dpl;
      r.dpg = (1.0 - w) * d1.dpg + w * d2.dpg;
      r.dt = (1.0 - w) * d1.dt + w * d2.dt;
      break;
    }
    default: {  // variants 1, 6, 20 and every other value: van Genuchten
      const double s = sw - p(8);
      if (s <= 0.0) { r.value = sls; return r; }
      double p0 = p(1), lam = lam0;
      if (p(6) > 0.0 && in.phi > 0.0) p0 = p(1) * std::exp(p(6) * (p(9) - in.phi));
      if (p(7) > 0.0 && in.phi > 0.0) lam = p(3) * std::exp(p(7) * (p(9) - in.phi));
      const EntryPressure e = scaled_entry(p0, p(2), p(2) > 0.0, in, q);
      const Core c = vg_core(s, e.p, lam, srl, sls);
      r.value = c.sl;
      if (vo) return r;
      core_derivatives(c, s, e, r);
      break;
    }
  }

  // The tails set their Pl and Pg slopes regardless of the request flags; only dt is cleared here
  // when it was not requested.
  if (slopes_always) {
    if (!req.want_t()) r.dt = 0.0;
  } else {
    mask(r, req);
  }

  // Derivatives with respect to the unknowns that the run solves.
  if (ioptpc == 1) {
    // For ioptpc 1, the Pl slope is added into the Pg slope when dpg is requested.
    if (req.dpg == 1 && !req.value_only) r.dpg += r.dpl;
  } else if (ioptpc == 2) {
    const double t = std::tanh(in.pl);
    // For ioptpc 2, the Pl slope is divided by 1 - tanh²(Pl), the derivative of tanh(Pl).
    r.dpl /= (1.0 + t) * (1.0 - t);
  }
  return r;
}

LawParams element_retention_column(LawParams p, FView<const double, 2> elfactor, int ndim, int e,
                                   std::array<double, mpar>& buf) {
  // p is returned unchanged when there is no factor table, the table has too few rows, e is out of
  // 1..extent, or the element's factor is not positive.
  if (elfactor.size() == 0 || elfactor.extent(1) < ndim + 3 || e < 1 || e > elfactor.extent(2) ||
      !(elfactor(ndim + 1, e) > 0.0))
    return p;
  // The returned view points into buf, so buf must outlive its use. The first, third and fourth
  // entries are scaled by rows ndim+1 to ndim+3 for element e.
  std::copy_n(p.col.begin(), std::min(p.col.size(), buf.size()), buf.begin());
  buf[0] *= elfactor(ndim + 1, e);
  buf[2] *= elfactor(ndim + 2, e);
  buf[3] *= elfactor(ndim + 3, e);
  return LawParams{std::span<const double>(buf.data(), buf.size())};
}

}  // namespace porvane::flow
