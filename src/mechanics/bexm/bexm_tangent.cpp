// Consistent tangent of BExM: the elastic stiffness of the double structure reduced by the
// mechanisms that were active in the last sub-increment, and the stress sensitivities to the
// macro- and microstructural suctions.  With the multipliers dLambda of the active mechanisms
// the consistency conditions dF_k = (eta/dt) dLambda_k read
//     sum_j A_kj dLambda_j = b_k . d eps + r_k ds_M + q_k ds_m,
// A_kj = dF_k/dp0* h_j,p + dF_k/dX_k h_j - n_k . D m_j - (eta/dt) [k = j].
#include <cmath>

#include "mechanics/bexm/bexm_integration.hpp"

namespace porvane::mechanics::bexm {

namespace {

using mech::dot;

constexpr double pivot_floor = 1e-10;

// Inverse of a 3 x 3 matrix by Gauss-Jordan elimination without pivoting; false when a pivot
// falls below 1e-10 in magnitude.
bool invert3(double a[3][3], double inv[3][3]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) inv[i][j] = i == j ? 1.0 : 0.0;
  for (int k = 0; k < 3; ++k) {
    const double piv = a[k][k];
    if (!(std::fabs(piv) >= pivot_floor)) return false;
    for (int i = k + 1; i < 3; ++i) {
      const double f = a[i][k] / piv;
      for (int j = 0; j < 3; ++j) {
        a[i][j] -= f * a[k][j];
        inv[i][j] -= f * inv[k][j];
      }
    }
  }
  for (int k = 0; k < 3; ++k) {
    const double piv = a[k][k];
    for (int j = 0; j < 3; ++j) {
      a[k][j] /= piv;
      inv[k][j] /= piv;
    }
  }
  for (int k = 2; k >= 1; --k)
    for (int i = k - 1; i >= 0; --i) {
      const double f = a[i][k];
      for (int j = 0; j < 3; ++j) {
        a[i][j] -= f * a[k][j];
        inv[i][j] -= f * inv[k][j];
      }
    }
  return true;
}

}  // namespace

BexmTangent bexm_tangent_newton(const BexmParams& prm, const BexmState& st, double dtime) {
  BexmTangent t;
  const Moduli mod = bexm_moduli(prm, st.sig, st.s_macro, st.s_micro, st.e_macro, st.e_micro);
  const Mat6 d = mech::isotropic_stiffness_kg(mod.k, mod.g);
  const bool act[3] = {std::fabs(st.mult_lc) >= prm.tol, std::fabs(st.mult_sd) >= prm.tol,
                       std::fabs(st.mult_si) >= prm.tol};
  const double w_macro = mod.k_s != 0.0 ? 1.0 / (3.0 * mod.k_s) : 0.0;
  const double w_micro = prm.micro_active() ? (1.0 - prm.chi_w) / (3.0 * mod.k_micro) : 0.0;
  t.d = d;
  for (int i = 1; i <= nn; ++i) {
    const double row = d(i, 1) + d(i, 2) + d(i, 3);
    t.v_macro(i) = -w_macro * row;
    t.v_micro(i) = -w_micro * row;
  }
  // No active mechanism, viscous or not: A is the identity and the tangent the elastic one.
  if (!(act[0] || act[1] || act[2])) return t;
  // Without a time step an overstress point cannot flow: the elastic tangent is the limit of
  // eta/dt growing without bound.
  const bool viscous = prm.viscous() && dtime >= 1e-10;
  if (prm.viscous() && !viscous) return t;

  YieldPoint pt;
  pt.sig = st.sig;
  pt.s_macro = st.s_macro;
  pt.s_micro = st.s_micro;
  pt.e_macro = st.e_macro;
  pt.p0s = st.p0s;
  pt.x_sd = st.x_sd;
  pt.x_si = st.x_si;
  pt.k_micro = mod.k_micro;
  const BexmYield y = bexm_yield(prm, pt);
  const double v = viscous ? prm.eta / dtime : 0.0;

  const Vec6 n[3] = {y.n_lc, y.m_sd, y.m_si};
  const Vec6 dm[3] = {mech::product(d, y.m_lc), mech::product(d, y.m_sd), mech::product(d, y.m_si)};
  const double h_p[3] = {y.h_lc_p, y.h_sd_p, y.h_si_p};
  const double h_x[3] = {0.0, y.h_sd, y.h_si};
  // dF_k/dp0* and dF_k/dX_k.
  const double df_p[3] = {y.df_lc_dp0s, 0.0, 0.0};
  const double df_x[3] = {0.0, df_sd_dx, df_si_dx};
  double a[3][3];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) {
      a[k][j] = df_p[k] * h_p[j] + df_x[k] * h_x[j] - dot(n[k], dm[j]);
      if (k == j) a[k][j] -= v;
    }
  for (int k = 0; k < 3; ++k)
    if (!act[k])
      for (int j = 0; j < 3; ++j) a[k][j] = a[j][k] = k == j ? 1.0 : 0.0;
  double ai[3][3];
  if (!invert3(a, ai)) {
    t.status = tangent_singular;
    return t;
  }

  // Strain sensitivities of the multipliers: L_k = sum_j A^-1_kj b_j, b_j = -a_j D n_j.
  Vec6 b[3];
  double bsum[3];
  for (int k = 0; k < 3; ++k) {
    if (act[k]) {
      b[k] = mech::product(d, n[k]);
      for (double& c : b[k].a) c = -c;
    }
    bsum[k] = b[k](1) + b[k](2) + b[k](3);
  }
  Vec6 l[3];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 1; i <= ns; ++i) l[k](i) += ai[k][j] * b[j](i);
  for (int k = 0; k < 3; ++k) {
    if (!act[k]) continue;
    for (int c = 1; c <= ns; ++c)
      for (int i = 1; i <= ns; ++i) t.d(i, c) -= dm[k](i) * l[k](c);
  }

  // Suction sensitivities: the elastic suction strains seen by each surface and the suction
  // derivatives of the surfaces themselves.
  const double r[3] = {-w_macro * bsum[0] - y.f_lc_s, -w_macro * bsum[1], -w_macro * bsum[2]};
  const double q[3] = {-w_micro * bsum[0], -w_micro * bsum[1] - df_sd_dsm,
                       -w_micro * bsum[2] - df_si_dsm};
  for (int k = 0; k < 3; ++k) {
    if (!act[k]) continue;
    double yk = 0.0, zk = 0.0;
    for (int j = 0; j < 3; ++j) {
      yk += ai[k][j] * r[j];
      zk += ai[k][j] * q[j];
    }
    for (int i = 1; i <= nn; ++i) {
      t.v_macro(i) -= yk * dm[k](i);
      t.v_micro(i) -= zk * dm[k](i);
    }
  }
  return t;
}

BexmTangent tangent_bexm(const BexmParams& prm, const Vec6& sig, double pl, double pg,
                         FView<const double, 1> hv, double porosity, double dtime) {
  BexmState st;
  st.sig = sig;
  st.p0s = hv(slot::p0s + 1);
  st.x_sd = hv(slot::x_sd + 1);
  st.x_si = hv(slot::x_si + 1);
  const auto e = void_ratios(porosity, hv(slot::n_micro + 1));
  st.e_macro = e[0];
  st.e_micro = e[1];
  st.mult_lc = hv(slot::mult_lc + 1);
  st.mult_sd = hv(slot::mult_sd + 1);
  st.mult_si = hv(slot::mult_si + 1);
  st.s_macro = pg - pl;
  st.s_micro = prm.micro_suction == 1 ? hv(slot::s_micro + 1) : st.s_macro;
  if (st.s_macro < 0.0) st.s_macro = st.s_micro = 0.0;
  BexmTangent t = bexm_tangent_newton(prm, st, dtime);
  for (int i = 1; i <= nn; ++i) {
    if (st.s_macro > 0.0) {
      t.col_pl(i) = -(t.v_macro(i) + t.v_micro(i));
      t.col_pg(i) = 1.0 - t.col_pl(i);
    } else {
      t.col_pl(i) = 1.0;
      t.col_pg(i) = 0.0;
    }
  }
  return t;
}

}  // namespace porvane::mechanics::bexm
