/*
 * Evaluates the BExM surfaces in one pass. It first goes from suction to lambda(s), omega and p0,
 * then to the three yield values, the gradients and flow directions with their stress derivatives,
 * and the hardening of p0*, X_SD and X_SI. It ends with the interaction functions and dF_LC/ds_M.
 * Its only state is the given YieldPoint.
 */
#include "mechanics/bexm/bexm_yield.hpp"

#include <algorithm>
#include <cmath>

#include "mechanics/laws/lode_invariants.hpp"

namespace porvane::mechanics::bexm {

namespace {

// c delta/3.
Vec6 volumetric(double c) {
  Vec6 v;
  // Only the normal components receive c/3; the shear components stay zero.
  for (int i = 1; i <= nn; ++i) v(i) = c / 3.0;
  return v;
}

}  // namespace

double lambda_of_suction(const BexmParams& prm, double s) {
  return prm.lambda0 * ((1.0 - prm.r) * std::exp(-prm.beta * s) + prm.r);
}

double dlambda_dsuction(const BexmParams& prm, double s) {
  return -prm.beta * prm.lambda0 * (1.0 - prm.r) * std::exp(-prm.beta * s);
}

BexmYield bexm_yield(const BexmParams& prm, const YieldPoint& pt) {
  BexmYield y;
  const mech::LodeInvariants inv = mech::invariants_lode(pt.sig.view());
  const double p = inv.p;
  const double j = inv.j;
  const double j2 = j * j;
  // dJ2/dsigma = 2 J dJ/dsigma, zero when J is cut to 0.
  Vec6 dj2;
  // Normal components take s_i, and shear components take 2 s_i because engineering shears count
  // each pair once; with J = 0, dj2 stays zero.
  if (j > 0.0)
    for (int i = 1; i <= ns; ++i) dj2(i) = i <= nn ? inv.s(i) : 2.0 * inv.s(i);

  // LC curve and tensile strength.
  const double a = prm.m * prm.m / 3.0;
  const double lam = lambda_of_suction(prm, pt.s_macro);
  // At s_M = 0, lam = lambda(0) and omega = 1, so p0 = p0*: the LC curve starts from the saturated
  // preconsolidation stress.
  const double omega = (prm.lambda0 - prm.kappa) / (lam - prm.kappa);
  const double p0 = prm.pc * std::pow(pt.p0s / prm.pc, omega);
  const double dp0 = omega * p0 / pt.p0s;
  const double ps = prm.k * pt.s_macro + prm.ps0;
  y.p0 = p0;
  y.ps = ps;

  // Yield functions.
  y.f_lc = j2 - a * (p0 - p) * (p + ps);
  y.f_sd = pt.x_sd - p - pt.s_micro;
  y.f_si = p + pt.s_micro - pt.x_si;

  // Gradients and flow directions.
  const double vol = a * (2.0 * p - p0 + ps);
  y.n_lc = volumetric(vol);
  y.m_lc = volumetric(prm.alpha * vol);
  for (int i = 1; i <= ns; ++i) {
    y.n_lc(i) += dj2(i);
    y.m_lc(i) += dj2(i);
  }
  y.m_sd = volumetric(-1.0);
  y.m_si = volumetric(1.0);
  // The derivative of alpha vol/3 is alpha 2A/9 = alpha M^2/13.5 for every pair of normal
  // components. The deviatoric part adds 2/3 or -1/3, and 2 on each shear.
  const double c = prm.alpha * prm.m * prm.m / 13.5;
  for (int i = 1; i <= nn; ++i)
    for (int l = 1; l <= nn; ++l) y.h_lc(i, l) = c + (i == l ? 2.0 / 3.0 : -1.0 / 3.0);
  for (int i = nn + 1; i <= ns; ++i) y.h_lc(i, i) = 2.0;
  y.dm_lc_dp0s = volumetric(-prm.alpha * a * dp0);
  y.df_lc_dp0s = -a * (p + ps) * dp0;

  // Hardening of p0*: the plastic volumetric strain of every mechanism hardens the LC curve.
  const double a0 = (1.0 + pt.e_macro) * pt.p0s / (prm.lambda0 - prm.kappa);
  const double tr_m_lc = prm.alpha * vol;  // the deviatoric part has no trace
  y.h_lc_p = a0 * tr_m_lc;
  y.h_sd_p = -a0;
  y.h_si_p = a0;
  for (int l = 1; l <= ns; ++l) {
    double sum = 0.0;
    for (int i = 1; i <= nn; ++i) sum += y.h_lc(i, l);
    y.dh_lc_p_dsig(l) = a0 * sum;
  }
  y.dh_lc_p_dp0s = a0 * (-prm.alpha * a * dp0) + tr_m_lc * a0 / pt.p0s;
  y.dh_sd_p_dp0s = -a0 / pt.p0s;
  y.dh_si_p_dp0s = a0 / pt.p0s;
  y.c_lc = y.df_lc_dp0s * y.h_lc_p;

  // Interaction functions and the hardening of X_SD and X_SI.
  const double pr = std::min(p0, p + j2 / ((p + ps) * a));
  y.pr = pr;
  double fsd = 0.0, fsi = 0.0;
  Vec6 dfsd, dfsi;
  double dfsd_p = 0.0, dfsi_p = 0.0;
  // When p_r falls below tol, the interaction functions and their derivatives stay zero.
  if (!(prm.tol > pr)) {
    const double rho = pr / p0;
    fsd = prm.f_sd0 + prm.f_sd1 * std::pow(1.0 - rho, prm.n_sd);
    fsi = prm.f_si0 + prm.f_si1 * std::pow(rho, prm.n_si);
    // dp_r/dsigma of the unbounded branch, used also where p_r is bounded by p0.
    Vec6 dpr = volumetric(1.0 - j2 / ((p + ps) * (p + ps) * a));
    for (int i = 1; i <= ns; ++i) dpr(i) += dj2(i) / ((p + ps) * a);
    const double csd = prm.f_sd1 * prm.n_sd * std::pow(1.0 - rho, prm.n_sd - 1.0);
    const double csi = prm.f_si1 * prm.n_si * std::pow(rho, prm.n_si - 1.0);
    for (int i = 1; i <= ns; ++i) {
      dfsd(i) = -csd * dpr(i) / p0;
      dfsi(i) = csi * dpr(i) / p0;
    }
    // d(p_r/p0)/dp0* = -(p_r/p0^2) dp0, so f_SD rises and f_SI falls as p0* grows.
    dfsd_p = csd * (pr / (p0 * p0)) * dp0;
    dfsi_p = -csi * (pr / (p0 * p0)) * dp0;
  }
  y.fn_sd = fsd;
  y.fn_si = fsi;
  const double km = pt.k_micro;
  // With |f_SD| below tol, h_sd and its derivatives stay zero instead of dividing by a near-zero
  // f_SD.
  if (std::fabs(fsd) >= prm.tol) {
    y.h_sd = -km / fsd;
    const double g = -km / (fsd * fsd);
    for (int i = 1; i <= ns; ++i) y.g_sd_sig(i) = g * dfsd(i);
    y.g_sd_p = g * dfsd_p;
  }
  if (std::fabs(fsi) >= prm.tol) {
    y.h_si = km / fsi;
    const double g = -km / (fsi * fsi);
    for (int i = 1; i <= ns; ++i) y.g_si_sig(i) = g * dfsi(i);
    y.g_si_p = g * dfsi_p;
  }

  // Suction derivative of F_LC: through p0 (lambda(s)) and through the tensile strength.
  const double domega_ds = -(prm.lambda0 - prm.kappa) / ((lam - prm.kappa) * (lam - prm.kappa)) *
                           dlambda_dsuction(prm, pt.s_macro);
  const double dp0_ds = p0 * std::log(pt.p0s / prm.pc) * domega_ds;
  y.f_lc_s = -a * (p + ps) * dp0_ds - a * (p0 - p) * prm.k;
  return y;
}

}  // namespace porvane::mechanics::bexm
