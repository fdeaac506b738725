// The three yield surfaces of BExM at one state -- the loading-collapse curve LC of the
// macrostructure and the suction-decrease (SD) and suction-increase (SI) lines of the
// interaction with the microstructure -- with their flow directions, the hardening moduli that
// tie p0*, X_SD and X_SI to the plastic multipliers, the interaction functions and every
// derivative that the local Newton iteration and the tangent need.
//
//   F_LC = J^2 - A (p0 - p)(p + p_s),  A = M^2/3,  p0 = pc (p0*/pc)^omega,
//   omega = (lambda(0) - kappa)/(lambda(s_M) - kappa),  p_s = k s_M + p_s0;
//   F_SD = X_SD - p - s_m;  F_SI = p + s_m - X_SI.
//
// Stresses compression positive; delta = (1, 1, 1, 0, 0, 0).  Pure function of its inputs.
#pragma once

#include "mechanics/bexm/bexm_params.hpp"
#include "mechanics/laws/point_vectors.hpp"

namespace porvane::mechanics::bexm {

inline constexpr int nn = mech::nnormal;  // normal components of a stress vector
inline constexpr int ns = mech::nstress;  // all its components

using mech::Mat6;
using mech::Vec6;

// The state at which the surfaces are evaluated.
struct YieldPoint {
  Vec6 sig;
  double s_macro = 0.0;  // macrostructural suction s_M
  double s_micro = 0.0;  // microstructural suction s_m
  double e_macro = 0.0;  // macrostructural void ratio e_M
  double p0s = 0.0;      // p0*
  double x_sd = 0.0, x_si = 0.0;
  double k_micro = 0.0;  // microstructural bulk modulus (0 with the microstructure off)
};

struct BexmYield {
  double f_lc = 0.0, f_sd = 0.0, f_si = 0.0;
  Vec6 n_lc;                    // dF_LC/dsigma
  Vec6 m_lc, m_sd, m_si;        // flow directions; m_SD, m_SI are also dF_SD/dsigma, dF_SI/dsigma
  Mat6 h_lc;                    // dm_LC/dsigma
  Vec6 dm_lc_dp0s;              // dm_LC/dp0*
  double df_lc_dp0s = 0.0;      // dF_LC/dp0*
  double c_lc = 0.0;            // dF_LC/dp0* h_LC,p
  double h_lc_p = 0.0, h_sd_p = 0.0, h_si_p = 0.0;  // hardening of p0* per mechanism
  double h_sd = 0.0, h_si = 0.0;                    // hardening of X_SD and X_SI
  Vec6 dh_lc_p_dsig;            // dh_LC,p/dsigma
  double dh_lc_p_dp0s = 0.0, dh_sd_p_dp0s = 0.0, dh_si_p_dp0s = 0.0;
  Vec6 g_sd_sig, g_si_sig;      // d(K_m/f_SD)/dsigma, d(K_m/f_SI)/dsigma
  double g_sd_p = 0.0, g_si_p = 0.0;  // d(K_m/f_SD)/dp0*, d(K_m/f_SI)/dp0*
  double f_lc_s = 0.0;          // dF_LC/ds_M
  double p0 = 0.0;              // preconsolidation stress at the suction s_M
  double ps = 0.0;              // tensile strength
  double pr = 0.0;              // mean stress where the LC ellipse through sigma meets the p axis
  double fn_sd = 0.0, fn_si = 0.0;  // interaction functions
};

// dF_SD/dX_SD, dF_SI/dX_SI, dF_SD/ds_m, dF_SI/ds_m.
inline constexpr double df_sd_dx = 1.0, df_si_dx = -1.0, df_sd_dsm = -1.0, df_si_dsm = 1.0;

// lambda(s) and its derivative.
double lambda_of_suction(const BexmParams& prm, double s);
double dlambda_dsuction(const BexmParams& prm, double s);

BexmYield bexm_yield(const BexmParams& prm, const YieldPoint& pt);

}  // namespace porvane::mechanics::bexm
