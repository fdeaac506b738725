/*
 * Computes liquid and gas relative permeabilities by law variant, with their slopes with respect
 * to the liquid and gas pressures. Each variant first finds dk/dSl from an effective saturation.
 * The result is then multiplied by the saturation's own pressure derivatives from the retention
 * input (chain rule). The helper functions return a value and its slope with respect to Se.
 * end_cubic joins a curve at Se = 0.95 smoothly to its end value, with zero slope at Se = 1.
 * gas_relperm_blend then reshapes an already computed krg in place where permeability has grown.
 */
#include "flow/relative_permeability.hpp"

#include <algorithm>
#include <cmath>

namespace porvane::flow {

namespace {

struct Slope {
  double k = 0.0;     // relative permeability
  double dse = 0.0;   // dk/dSe
};

// Cubic end between Se = 0.95 and 1: equal value and slope at 0.95, kmax with zero slope at 1.
Slope end_cubic(double se, double kmax, double k95, double dk95) {
  // The polynomial is in d = 1 - Se and has no linear term, so its slope is zero at Se = 1; a3 and
  // a2 are fitted so that value and slope match k95 and dk95 at d = h = 0.05.
  const double h = 1.0 - 0.95;
  const double d = 1.0 - se;
  const double a3 = (2.0 * kmax - 2.0 * k95 - dk95 * h) / (h * h * h);
  const double a2 = (-dk95 - 3.0 * a3 * h * h) * 0.5 / h;
  // The slope with respect to Se is minus the derivative with respect to d.
  return {(a3 * d + a2) * d * d + kmax, -(2.0 * a2 * d + 3.0 * a3 * d * d)};
}

// Van Genuchten-Mualem sqrt(Se) (1 - (1 - Se^(1/lambda))^lambda)^2 and its slope.
Slope mualem(double se, double lam) {
  const double r = std::sqrt(se);
  const double e = std::pow(se, 1.0 / lam);
  const double t = 1.0 - std::pow(1.0 - e, lam);
  Slope s;
  s.k = r * t * t;
  // Product rule: d√Se/dSe = 0.5/√Se, and dt/dSe = (1 - e)^(λ-1) Se^(1/λ-1), because the factors λ
  // and 1/λ cancel.
  s.dse = 0.5 / r * t * t + 2.0 * r * t * std::pow(1.0 - e, lam - 1.0) * std::pow(se, 1.0 / lam - 1.0);
  return s;
}

// Power law A Se^n with the cubic end from 0.95.
Slope power_with_end(double se, double a, double n) {
  // Below 0.95 the plain power law is used; from 0.95 on, the cubic rises to the scale a at Se =
  // 1.
  if (se < 0.95) return {a * std::pow(se, n), a * n * std::pow(se, n - 1.0)};
  return end_cubic(se, a, a * std::pow(0.95, n), a * n * std::pow(0.95, n - 1.0));
}

}  // namespace

LawValue rel_perm_liquid(int v, LawParams p, const ChainInput& sl, LawRequest req) {
  LawValue r;
  const double srl = p(4), sls = p(5), lam = p(3);
  // An Sls this small means no law was given: krl is 1 and has no slopes.
  if (sls < 1e-5) {
    r.value = 1.0;
    return r;
  }
  // Variant 12: the saturation of the frozen soil mapped back to that of the unfrozen one,
  // Sl' = (Sl - 0.91)/0.09.
  const double map = v == 12 ? 1.0 / 0.09 : 1.0;
  // Example: Sl = 0.955 maps to (0.955 - 0.91)/0.09 = 0.5. The map factor 1/0.09 is dSl'/dSl, and
  // only the default branch, which holds variant 12, applies it.
  const double s_eff = v == 12 ? (sl.value - 0.91) / 0.09 : sl.value;
  const double se = std::clamp((s_eff - srl) / (sls - srl), 0.0, 1.0);
  // A scale p2 near zero is read as 1 by variants 6, 7 and 11.
  const double a_scale = p(2) < 1e-25 ? 1.0 : p(2);
  double dk_dsl = 0.0;  // slope with respect to Sl

  switch (v) {
    case 2:
      r.value = se;
      dk_dsl = 1.0 / (sls - srl);
      break;
    case 3:
      r.value = std::pow(se, 4);
      dk_dsl = 4.0 * std::pow(se, 3) / (sls - srl);
      break;
    case 4:
      r.value = 0.5 * std::pow(se, 3);
      dk_dsl = 1.5 * se * se / (sls - srl);
      break;
    case 5:
      // Constant permeability: p2 if it is positive, else 1; the slope stays zero.
      r.value = p(2) > 0.0 ? p(2) : 1.0;
      break;
    case 6:
    case 7: {
      // For example, λ = 2 gives an exponent of 2 for variant 6 and (6 + 2)/2 = 4 for variant 7.
      const double n = v == 6 ? std::max(1.0, lam) : (3.0 * lam + 2.0) / lam;
      const Slope s = power_with_end(se, a_scale, n);
      r.value = s.k;
      dk_dsl = s.dse / (sls - srl);
      break;
    }
    case 8:
      // Below the threshold Se = p1, krl stays 0; above it, Se is rescaled to [0, 1] and raised to
      // λ.
      if (se >= p(1)) {
        const double y = (se - p(1)) / (1.0 - p(1));
        r.value = p(2) * std::pow(y, lam);
        dk_dsl = p(2) * lam * std::pow(y, lam - 1.0) / ((1.0 - p(1)) * (sls - srl));
      }
      break;
    case 10: {
      // Clamping keeps the logarithm finite at Se = 0 and u positive at Se = 1.
      const double sc = std::clamp(se, 1e-5, 0.99999);
      const double u = -p(2) * std::log(sc);
      r.value = 1.0 / (1.0 + p(1) * std::pow(u, lam));
      dk_dsl = p(2) * p(1) * lam * std::pow(u, lam - 1.0) * r.value * r.value / sc / (sls - srl);
      break;
    }
    case 11: {
      const double n = std::max(1.0, lam);
      const double e = std::exp(-p(8) * se);
      const double g = e * e * e * (1.0 - p(7)) * (1.0 - p(7)) / ((1.0 - p(7) * e) * (1.0 - p(7) * e));
      const double dg = g * (3.0 + 2.0 * p(7) * e / (1.0 - p(7) * e)) * (-p(8));
      r.value = a_scale * std::pow(se, n) * g;
      dk_dsl = a_scale * (n * std::pow(se, n - 1.0) * g + std::pow(se, n) * dg) / (sls - srl);
      break;
    }
    default: {  // 1, 9, 12, 13 and above: van Genuchten-Mualem
      if (se <= 0.0) break;
      if (se < 0.95) {
        double f = 1.0, df = 0.0;
        // Below the liquid saturation p9, an extra factor (Sl/p9)^p8 lowers krl. It uses the raw
        // Sl, not Se, so its slope df needs no 1/(Sls - Srl).
        if (p(9) > 0.0 && sl.value < p(9)) {
          f = std::pow(sl.value / p(9), p(8));
          df = (p(8) / p(9)) * std::pow(sl.value / p(9), p(8) - 1.0);
        }
        const Slope m = mualem(se, lam);
        r.value = f * m.k;
        // Product rule: the Mualem slope goes through Se and the map, and the extra factor's slope
        // is already with respect to Sl.
        dk_dsl = f * m.dse * map / (sls - srl) + m.k * df;
      } else {
        // From Se = 0.95, the cubic is fitted to the Mualem value and slope at 0.95 and rises to
        // 1; the low-saturation factor does not apply here.
        const Slope m = mualem(0.95, lam);
        const Slope c = end_cubic(se, 1.0, m.k, m.dse);
        r.value = c.k;
        dk_dsl = c.dse * map / (sls - srl);
      }
      break;
    }
  }
  // Derivatives are written only for the requested pressures; dt stays 0.
  if (req.value_only) return r;
  if (req.want_pl()) r.dpl = dk_dsl * sl.dpl;
  if (req.want_pg()) r.dpg = dk_dsl * sl.dpg;
  return r;
}

LawValue rel_perm_gas(int v, LawParams p, const LawValue& krl, const ChainInput& sl,
                      LawRequest req) {
  LawValue r;
  const double sgr = p(4), sgs = p(5);
  auto sge_of = [&] {
    // Sg is clamped to [Sgr, Sgs], so Sge lies in [0, 1]. Because dSg/dSl = -1, every slope below
    // is divided by -(Sgs - Sgr).
    const double sg = std::max(sgr, std::min(sgs, 1.0 - sl.value));
    return (sg - sgr) / (sgs - sgr);
  };
  double dk_dsl = 0.0;
  switch (v) {
    case 4: {
      const double sge = sge_of();
      r.value = sge * sge * sge;
      dk_dsl = -3.0 * sge * sge / (sgs - sgr);
      break;
    }
    case 5:
      r.value = p(2) > 0.0 ? p(2) : 1.0;
      break;
    case 6: {
      const double sge = sge_of();
      r.value = p(2) * std::pow(sge, p(3));
      dk_dsl = -p(2) * p(3) * std::pow(sge, p(3) - 1.0) / (sgs - sgr);
      break;
    }
    case 7: {
      const double sge = sge_of();
      const double a = p(2) < 1e-25 ? 1.0 : p(2);
      const double n = (p(3) + 2.0) / p(3);
      // The offset p1 is added only once gas is mobile, so krg is 0 at Sge = 0.
      const double c = sge > 0.0 ? p(1) : 0.0;
      r.value = a * sge * sge * (1.0 - std::pow(1.0 - sge, n)) + c;
      dk_dsl = -a * (2.0 * sge * (1.0 - std::pow(1.0 - sge, n)) +
                     n * sge * sge * std::pow(1.0 - sge, n - 1.0)) / (sgs - sgr);
      break;
    }
    case 11: {
      const double sge = sge_of();
      // The same shape factor as the liquid's variant 11, with Se replaced by 1 - Sge.
      const double e = std::exp(-(1.0 - sge) * p(8));
      const double g = e * e * e * (1.0 - p(7)) * (1.0 - p(7)) / ((1.0 - p(7) * e) * (1.0 - p(7) * e));
      const double dg = g * (3.0 + 2.0 * p(7) * e / (1.0 - p(7) * e)) * p(8);
      r.value = p(2) * std::pow(sge, p(3)) * g;
      dk_dsl = -p(2) * (p(3) * std::pow(sge, p(3) - 1.0) * g + std::pow(sge, p(3)) * dg) / (sgs - sgr);
      break;
    }
    case 12: {
      const double sge = sge_of();
      const double m = p(3);
      const double u = 1.0 - std::pow(1.0 - sge, 1.0 / m);
      r.value = std::pow(sge, p(2)) * std::pow(u, 2.0 * m);
      const double du = (1.0 / m) * std::pow(1.0 - sge, 1.0 / m - 1.0);
      const double dk_dsge = p(2) * std::pow(sge, p(2) - 1.0) * std::pow(u, 2.0 * m) +
                             std::pow(sge, p(2)) * 2.0 * m * std::pow(u, 2.0 * m - 1.0) * du;
      dk_dsl = -dk_dsge / (sgs - sgr);
      break;
    }
    // The derivatives are the negated ones of krl, including dt, which rel_perm_liquid leaves at
    // 0.
    default:  // 1 - krl
      r.value = 1.0 - krl.value;
      if (req.value_only) return r;
      if (req.want_pl()) r.dpl = -krl.dpl;
      if (req.want_pg()) r.dpg = -krl.dpg;
      if (req.want_t()) r.dt = -krl.dt;
      return r;
  }
  if (req.value_only) return r;
  if (req.want_pl()) r.dpl = dk_dsl * sl.dpl;
  if (req.want_pg()) r.dpg = dk_dsl * sl.dpg;
  if (req.want_t()) r.dt = dk_dsl * sl.dt;
  return r;
}

void gas_relperm_blend(LawParams icl7, LawParams icl19, int ndim, double k, const ChainInput& sl,
                       LawValue& krg) {
  // At full liquid saturation krg is left as it is.
  if (sl.value == 1.0) return;
  const double n = icl19(6) == 0.0 ? 1.0 : icl19(6);
  const double e = 1.0 / ndim;
  // Each of p1..p3 is raised to 1/ndim. Example: ndim = 3 and each pi = 1e-12 give k0 = 1e-12.
  const double k0 = std::pow(icl7(1), e) * std::pow(icl7(2), e) * std::pow(icl7(3), e);
  // No blend unless the current permeability k is above k0.
  if (k <= k0) return;
  const double sgr = icl19(4), sgs = icl19(5);
  const double delta = k - k0;
  // Only the upper bound Sgs is applied here, so Sge can be negative; phi is then 0.
  const double sge = (std::min(1.0 - sl.value, sgs) - sgr) / (sgs - sgr);
  const double phi = sge > 0.0 ? std::pow(sge, n) : 0.0;
  // When n ≤ 1 or Sge ≤ 0, the slope n/(Sgs - Sgr) is used instead of the power form.
  const double dphi = (n <= 1.0 || sge <= 0.0) ? n / (sgs - sgr)
                                                : (n / (sgs - sgr)) * std::pow(sge, n - 1.0);
  // A permeability-weighted mix. Example: k = 2 k0 gives krg = (phi + krg)/2.
  krg.value = (phi * delta + krg.value * k0) / k;
  // The minus sign comes from dSge/dSl = -1/(Sgs - Sgr); dk/dk0 terms are not included.
  krg.dpl = (krg.dpl * k0 - sl.dpl * dphi * delta) / k;
  krg.dpg = (krg.dpg * k0 - sl.dpg * dphi * delta) / k;
  krg.dt = (krg.dt * k0 - sl.dt * dphi * delta) / k;
}

}  // namespace porvane::flow
