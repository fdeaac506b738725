#include "mechanics/bexm/bexm_integration.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "base/fortran_format.hpp"

namespace porvane::mechanics::bexm {

namespace {

using mech::finite;
using mech::norm;

// Local iterations allowed to one sub-increment, halvings to one step.
constexpr int niter = 100;
constexpr int max_halvings = 100;
// Time and step tolerances of the sub-incrementation.
constexpr double time_tol = 1e-10;
// Sum of squares of the stress residual beyond which the iteration is diverging.
constexpr double divergence = 10000.0;
// p0* driven below -tol restarts from here.
constexpr double p0s_floor = 1e-5;

double trace(const Vec6& v) { return v(1) + v(2) + v(3); }

double& at(Mat12& a, int i, int j) { return a[static_cast<std::size_t>(i + nlocal * j)]; }

// Unit row and column k.
void unit(Mat12& a, int k) {
  for (int i = 0; i < nlocal; ++i) {
    at(a, k, i) = 0.0;
    at(a, i, k) = 0.0;
  }
  at(a, k, k) = 1.0;
}

// The next sub-increment of one component after an accepted one: twice the last, never past
// the total, with the sign of the total.
double next_increment(double total, double accumulated, double current) {
  const double size = std::min(std::fabs(total - accumulated), std::fabs(2.0 * current));
  return total <= 0.0 ? -size : size;
}

}  // namespace

// ---- elastic moduli ----

Moduli bexm_moduli(const BexmParams& prm, const Vec6& sig, double s_macro, double s_micro,
                   double e_macro, double e_micro) {
  Moduli m;
  const double p = trace(sig) / 3.0;
  m.k_macro = std::max(prm.k_macro_min, (1.0 + e_macro) * p / prm.kappa);
  m.g = 3.0 * m.k_macro * (1.0 - 2.0 * prm.nu) / (2.0 * (1.0 + prm.nu));
  if (prm.kappa_s >= off_threshold) m.k_s = (1.0 + e_macro) * (s_macro + p_atm) / prm.kappa_s;
  if (prm.micro_active()) {
    m.k_micro = std::max(prm.k_micro_min, (1.0 + e_micro) * (p + s_micro) / prm.kappa_m);
    m.k = m.k_macro * m.k_micro / (m.k_macro * (1.0 - prm.chi_w) + m.k_micro);
  } else {
    m.k = m.k_macro;
  }
  return m;
}

Vec6 net_strain(const BexmParams& prm, const Moduli& mod, const Vec6& de, double ds_macro,
                double ds_micro) {
  Vec6 den = de;
  double v = 0.0;
  if (mod.k_s > off_threshold) v += ds_macro / (3.0 * mod.k_s);
  if (prm.micro_active()) v += (1.0 - prm.chi_w) * ds_micro / (3.0 * mod.k_micro);
  for (int i = 1; i <= nn; ++i) den(i) -= v;
  return den;
}

// ---- local equations ----

YieldPoint local_point(const LocalProblem& lp, const Vec12& x) {
  YieldPoint pt;
  for (int i = 0; i < ns; ++i) pt.sig.a[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)];
  pt.s_macro = lp.s_macro;
  pt.s_micro = lp.s_micro;
  pt.e_macro = lp.e_macro;
  pt.p0s = x[unk::p0s];
  pt.x_sd = x[unk::x_sd];
  pt.x_si = x[unk::x_si];
  pt.k_micro = lp.k_micro;
  return pt;
}

Vec12 local_residual(const LocalProblem& lp, const Vec12& x, const BexmYield& y) {
  Vec12 r{};
  const double l_lc = x[unk::mult_lc], l_sd = x[unk::mult_sd], l_si = x[unk::mult_si];
  // Stresses: D (de_net - sum lambda m) - dsigma.
  Vec6 de = lp.de_net;
  for (int i = 1; i <= ns; ++i) de(i) -= l_lc * y.m_lc(i) + l_sd * y.m_sd(i) + l_si * y.m_si(i);
  const Vec6 ds = mech::product(lp.d, de);
  for (int i = 1; i <= ns; ++i)
    r[static_cast<std::size_t>(i - 1)] = ds(i) - (x[static_cast<std::size_t>(i - 1)] - lp.sig0(i));
  // Hardening of p0*, X_SD and X_SI.
  if (!(y.h_lc_p == 0.0 && y.h_sd_p == 0.0 && y.h_si_p == 0.0))
    r[unk::p0s] = y.h_lc_p * l_lc + y.h_sd_p * l_sd + y.h_si_p * l_si - (x[unk::p0s] - lp.p0s0);
  const double dx = y.h_sd * l_sd + y.h_si * l_si;
  r[unk::x_sd] = dx - (x[unk::x_sd] - lp.x_sd0);
  r[unk::x_si] = dx - (x[unk::x_si] - lp.x_si0);
  // Consistency (overstress with eta > 0): lambda eta/dt = F; an inactive mechanism keeps
  // lambda = 0.
  r[unk::mult_lc] = lp.lc ? l_lc * lp.visc - y.f_lc : -l_lc;
  r[unk::mult_sd] = lp.sd ? l_sd * lp.visc - y.f_sd : -l_sd;
  r[unk::mult_si] = lp.si ? l_si * lp.visc - y.f_si : -l_si;
  return r;
}

Mat12 local_jacobian(const LocalProblem& lp, const Vec12& x, const BexmYield& y) {
  Mat12 j{};
  const double l_lc = x[unk::mult_lc], l_sd = x[unk::mult_sd], l_si = x[unk::mult_si];
  // Rows 0..5: I + lambda_LC D H_LC, lambda_LC D dm_LC/dp0*, D m_k.
  Mat6 dh;
  for (int c = 1; c <= ns; ++c)
    for (int k = 1; k <= ns; ++k) {
      const double h = y.h_lc(k, c);
      if (h == 0.0) continue;
      for (int i = 1; i <= ns; ++i) dh(i, c) += lp.d(i, k) * h;
    }
  const Vec6 ddm = mech::product(lp.d, y.dm_lc_dp0s);
  const Vec6 dm_lc = mech::product(lp.d, y.m_lc), dm_sd = mech::product(lp.d, y.m_sd),
             dm_si = mech::product(lp.d, y.m_si);
  for (int i = 1; i <= ns; ++i) {
    for (int c = 1; c <= ns; ++c) at(j, i - 1, c - 1) = (i == c ? 1.0 : 0.0) + l_lc * dh(i, c);
    at(j, i - 1, unk::p0s) = l_lc * ddm(i);
    at(j, i - 1, unk::mult_lc) = dm_lc(i);
    at(j, i - 1, unk::mult_sd) = dm_sd(i);
    at(j, i - 1, unk::mult_si) = dm_si(i);
  }
  // Row of p0*.
  const bool hardening = !(y.h_lc_p == 0.0 && y.h_sd_p == 0.0 && y.h_si_p == 0.0);
  if (hardening) {
    for (int c = 1; c <= ns; ++c) at(j, unk::p0s, c - 1) = -l_lc * y.dh_lc_p_dsig(c);
    at(j, unk::p0s, unk::p0s) =
        1.0 - l_lc * y.dh_lc_p_dp0s - l_sd * y.dh_sd_p_dp0s - l_si * y.dh_si_p_dp0s;
    at(j, unk::p0s, unk::mult_lc) = -y.h_lc_p;
    at(j, unk::p0s, unk::mult_sd) = -y.h_sd_p;
    at(j, unk::p0s, unk::mult_si) = -y.h_si_p;
  } else {
    at(j, unk::p0s, unk::p0s) = 1.0;
  }
  // Rows of X_SD and X_SI: dh_SD/d. = -g_SD,. and dh_SI/d. = g_SI,.
  for (int row : {unk::x_sd, unk::x_si}) {
    for (int c = 1; c <= ns; ++c) at(j, row, c - 1) = l_sd * y.g_sd_sig(c) - l_si * y.g_si_sig(c);
    at(j, row, unk::p0s) = l_sd * y.g_sd_p - l_si * y.g_si_p;
    at(j, row, row) = 1.0;
    at(j, row, unk::mult_sd) = -y.h_sd;
    at(j, row, unk::mult_si) = -y.h_si;
  }
  // Consistency rows.
  for (int c = 1; c <= ns; ++c) {
    at(j, unk::mult_lc, c - 1) = y.n_lc(c);
    at(j, unk::mult_sd, c - 1) = y.m_sd(c);
    at(j, unk::mult_si, c - 1) = y.m_si(c);
  }
  at(j, unk::mult_lc, unk::p0s) = y.df_lc_dp0s;
  at(j, unk::mult_sd, unk::x_sd) = df_sd_dx;
  at(j, unk::mult_si, unk::x_si) = df_si_dx;
  at(j, unk::mult_lc, unk::mult_lc) = -lp.visc;
  at(j, unk::mult_sd, unk::mult_sd) = -lp.visc;
  at(j, unk::mult_si, unk::mult_si) = -lp.visc;
  if (!lp.lc) unit(j, unk::mult_lc);
  if (!lp.sd) unit(j, unk::mult_sd);
  if (!lp.si) unit(j, unk::mult_si);
  return j;
}

int gauss_solve(int n, double* a, double* b) {
  auto A = [&](int i, int k) -> double& { return a[i + n * k]; };
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(b[i])) return -1;
  for (int k = 0; k < n; ++k) {
    const double piv = A(k, k);
    if (piv == 0.0 || !std::isfinite(piv)) return -1;
    for (int i = k + 1; i < n; ++i) {
      const double f = A(i, k) / piv;
      if (f == 0.0) continue;
      for (int c = k + 1; c < n; ++c) A(i, c) -= f * A(k, c);
      b[i] -= f * b[k];
    }
  }
  for (int k = n - 1; k >= 0; --k) {
    double s = b[k];
    for (int c = k + 1; c < n; ++c) s -= A(k, c) * b[c];
    b[k] = s / A(k, k);
    if (!std::isfinite(b[k])) return -1;
  }
  return 0;
}

// ---- one sub-increment ----

int bexm_newton(const BexmParams& prm, BexmState& st, const SubIncrement& inc, int& iterations,
                Messages& lines) {
  iterations = 0;
  const double ds = inc.ds;
  const double s_macro_end = st.s_macro + ds, s_micro_end = st.s_micro + ds;

  // Linearity of the elastic predictor: start against midpoint moduli.
  const Moduli m1 = bexm_moduli(prm, st.sig, st.s_macro, st.s_micro, st.e_macro, st.e_micro);
  const Vec6 dsig1 = mech::product(mech::isotropic_stiffness_kg(m1.k, m1.g),
                                     net_strain(prm, m1, inc.de, ds, ds));
  Vec6 mid = st.sig, end = st.sig;
  for (int i = 1; i <= ns; ++i) {
    mid(i) += 0.5 * dsig1(i);
    end(i) += dsig1(i);
  }
  const Moduli m2 = bexm_moduli(prm, mid, st.s_macro + 0.5 * ds, st.s_micro + 0.5 * ds, st.e_macro,
                                st.e_micro);
  const Vec6 dsig2 = mech::product(mech::isotropic_stiffness_kg(m2.k, m2.g),
                                     net_strain(prm, m2, inc.de, ds, ds));
  Vec6 diff;
  for (int i = 1; i <= ns; ++i) diff(i) = dsig1(i) - dsig2(i);
  const double dn = norm(diff);
  const double err = dn > 0.0 ? dn / norm(end) : 0.0;
  if (!(err <= prm.tol_e)) return sub_halve;

  // Elastic trial with the moduli of the start, fixed for the sub-increment.
  const Moduli& mod = m1;
  LocalProblem lp;
  lp.d = mech::isotropic_stiffness_kg(mod.k, mod.g);
  const Mat6 c_macro = mech::isotropic_compliance_kg(mod.k_macro, mod.g);
  lp.de_net = net_strain(prm, mod, inc.de, ds, ds);
  lp.sig0 = st.sig;
  lp.p0s0 = st.p0s;
  lp.x_sd0 = st.x_sd;
  lp.x_si0 = st.x_si;
  lp.s_macro = s_macro_end;
  lp.s_micro = s_micro_end;
  lp.e_macro = st.e_macro;
  lp.k_micro = mod.k_micro;
  lp.visc = prm.viscous() ? prm.eta / inc.dt : 0.0;
  const double dsig_tr_norm = norm(dsig1);

  Vec12 trial{};
  for (int i = 0; i < ns; ++i)
    trial[static_cast<std::size_t>(i)] = st.sig.a[static_cast<std::size_t>(i)] + dsig1.a[static_cast<std::size_t>(i)];
  trial[unk::p0s] = st.p0s;
  trial[unk::x_sd] = st.x_sd;
  trial[unk::x_si] = st.x_si;
  const double tol = prm.tol;

  // The activity of SD and SI is decided at the elastic trial state, which knows nothing of
  // the return of the other mechanisms: an interaction mechanism can end with a negative
  // multiplier (the trial of a confined wetting near the LC curve violates SI, the converged
  // state lies on the SD side).  Such a mechanism does not act: the sub-increment is solved
  // again from the trial state without it, at most once per mechanism, and the interaction
  // passes to the other one.
  bool off_sd = false, off_si = false;
  bool on_sd = false, on_si = false;
  Vec12 x{};
  BexmYield y;
  iterations = 0;
  for (;;) {
    x = trial;
    lp.p0s0 = st.p0s;
    y = bexm_yield(prm, local_point(lp, x));
    lp.lc = y.f_lc >= tol && !(y.f_sd > tol && y.f_si > tol);
    const bool a_sd = !off_sd && (on_sd || y.f_sd >= tol) && std::fabs(y.h_sd) >= tol;
    const bool a_si = !off_si && (on_si || y.f_si >= tol) && std::fabs(y.h_si) >= tol;
    lp.sd = a_sd;
    lp.si = a_si;
    Mat12 jac = local_jacobian(lp, x, y);
    Vec12 r = local_residual(lp, x, y);

    for (int it = 1;; ++it) {
      if (it > niter) {
        lines.push_back(fio::list_record({0, "   NR_M > NITER"}));
        return sub_failed;
      }
      ++iterations;
      Mat12 a = jac;
      Vec12 d = r;
      if (gauss_solve(nlocal, a.data(), d.data()) != 0) return sub_halve;
      for (std::size_t k = 0; k < nlocal; ++k) x[k] += d[k];
      st.mult_lc = x[unk::mult_lc];
      st.mult_sd = x[unk::mult_sd];
      st.mult_si = x[unk::mult_si];
      if (x[unk::p0s] < -tol) {
        // Reset to a small positive value; the hardening increment made so far is kept, so the
        // reference of the increment moves with the reset.
        lines.push_back(fio::list_record({x[unk::p0s], "p0ast negativa"}));
        lp.p0s0 += p0s_floor - x[unk::p0s];
        x[unk::p0s] = p0s_floor;
      }
      y = bexm_yield(prm, local_point(lp, x));
      // Activity: SD and SI each only while the other was not active at the trial state; every
      // mechanism from the first iteration at which it is violated to the end of the pass (a
      // mechanism that converges has F = 0 below tol: were it then dropped, its multiplier
      // would return to 0, it would be violated again and the iteration would cycle).
      lp.sd = !off_sd && (lp.sd || y.f_sd >= tol) && !a_si && std::fabs(y.h_sd) >= tol;
      lp.si = !off_si && (lp.si || y.f_si >= tol) && !a_sd && std::fabs(y.h_si) >= tol;
      if (y.f_lc >= tol) lp.lc = true;
      jac = local_jacobian(lp, x, y);
      r = local_residual(lp, x, y);
      if (!finite(r)) return sub_halve;

      double sq = 0.0;
      for (int i = 0; i < ns; ++i) sq += r[static_cast<std::size_t>(i)] * r[static_cast<std::size_t>(i)];
      if (sq > divergence) {
        lines.push_back(fio::list_record({2, "   NR_M > NITER"}));
        return sub_halve;
      }
      const double e_sig = dsig_tr_norm >= tol ? std::sqrt(sq) : 0.0;
      bool done = e_sig <= tol;
      for (int k = unk::p0s; k < nlocal && done; ++k) done = std::fabs(r[static_cast<std::size_t>(k)]) <= tol;
      if (done) break;
    }
    const bool drop_sd = lp.sd && x[unk::mult_sd] < 0.0;
    const bool drop_si = lp.si && x[unk::mult_si] < 0.0;
    if (!drop_sd && !drop_si) break;
    off_sd = off_sd || drop_sd;
    off_si = off_si || drop_si;
    on_sd = drop_si && !off_sd;
    on_si = drop_sd && !off_si;
  }

  // End of the sub-increment: strains of the macro- and microstructure, void ratios.
  Vec6 sig;
  Vec6 dsig;
  for (int i = 1; i <= ns; ++i) {
    sig(i) = x[static_cast<std::size_t>(i - 1)];
    dsig(i) = sig(i) - st.sig(i);
  }
  Vec6 de_macro = mech::product(c_macro, dsig);
  const double l_lc = x[unk::mult_lc], l_sd = x[unk::mult_sd], l_si = x[unk::mult_si];
  for (int i = 1; i <= ns; ++i) {
    if (i <= nn && mod.k_s > off_threshold) de_macro(i) += ds / (3.0 * mod.k_s);
    de_macro(i) += l_lc * y.m_lc(i) + l_sd * y.m_sd(i) + l_si * y.m_si(i);
  }
  Vec6 de_micro;
  if (prm.micro_active())
    for (int i = 1; i <= ns; ++i) de_micro(i) = (inc.de(i) - de_macro(i)) / (1.0 - prm.chi_w);

  st.sig = sig;
  st.p0s = x[unk::p0s];
  st.x_sd = x[unk::x_sd];
  st.x_si = x[unk::x_si];
  st.s_macro = s_macro_end;
  st.s_micro = s_micro_end;
  st.e_macro = (1.0 + st.e_macro) * std::exp(-trace(de_macro)) - 1.0;
  st.e_micro = (1.0 + st.e_micro) * std::exp(-trace(de_micro)) - 1.0;
  for (int i = 1; i <= ns; ++i) {
    st.eps(i) += inc.de(i);
    st.eps_macro(i) += de_macro(i);
  }
  return sub_converged;
}

// ---- the step ----

std::array<double, 2> void_ratios(double porosity, double n_micro) {
  const double n_macro = porosity - n_micro;
  const double q = n_micro / (1.0 - n_macro);
  double e_micro = q / (1.0 - q);
  double e_macro = n_macro / (1.0 - n_macro);
  if (e_micro < 1e-10) {
    e_micro = 1e-10;
    e_macro = porosity / (1.0 - porosity);
  }
  return {e_macro, e_micro};
}

BexmStep upd_stress_bexm(const BexmParams& prm, const BexmLoad& load, FView<double, 1> hv) {
  BexmStep out;
  out.sig = load.sig;
  const int nhv = hv.extent(1);
  if (nhv < bexm_nhv) {
    out.status = bexm_failed;
    out.lines.push_back(fio::list_record({"Model BExM needs history var.", nhv}));
    return out;
  }
  // End members start from the start members, so that a failed step leaves them there.
  for (int j = 1; j <= (nhv - 4) / 2; ++j) hv(2 * j) = hv(2 * j - 1);

  BexmState st;
  const auto e = void_ratios(load.porosity, hv(slot::n_micro));
  st.e_macro = e[0];
  st.e_micro = e[1];
  st.p0s = hv(slot::p0s);
  st.x_sd = hv(slot::x_sd);
  st.x_si = hv(slot::x_si);
  for (int i = 1; i <= ns; ++i) {
    st.eps(i) = hv(slot::strain + 2 * (i - 1));
    st.eps_macro(i) = hv(slot::strain_macro + 2 * (i - 1));
  }
  st.sig = load.sig;
  const double s_start = std::max(load.s_start, 0.0), s_end = std::max(load.s_end, 0.0);
  st.s_macro = s_start;
  st.s_micro = prm.micro_suction == 1 ? hv(slot::s_micro) : s_start;
  if (load.s_start < 0.0) st.s_micro = 0.0;
  const double ds_total = s_end - s_start;

  if (load.dtime >= time_tol) {
    Vec6 de_acc;
    SubIncrement cur{load.de, ds_total, load.dtime};
    double ds_acc = 0.0, t_acc = 0.0;
    while (load.dtime - t_acc >= time_tol) {
      if (out.counts.halvings >= max_halvings) {
        out.lines.push_back(fio::list_record({"Max. number of subincrements reached", out.counts.halvings}));
        out.status = bexm_failed;
        return out;
      }
      int iterations = 0;
      const int res = bexm_newton(prm, st, cur, iterations, out.lines);
      out.counts.iterations += iterations;
      if (res == sub_failed) {
        out.status = bexm_failed;
        return out;
      }
      if (res == sub_halve) {
        for (double& c : cur.de.a) c *= 0.5;
        cur.ds *= 0.5;
        cur.dt *= 0.5;
        ++out.counts.halvings;
        continue;
      }
      t_acc += cur.dt;
      ++out.counts.substeps;
      for (int i = 1; i <= ns; ++i) {
        de_acc(i) += cur.de(i);
        cur.de(i) = next_increment(load.de(i), de_acc(i), cur.de(i));
      }
      ds_acc += cur.ds;
      cur.ds = next_increment(ds_total, ds_acc, cur.ds);
      cur.dt = std::min(2.0 * cur.dt, load.dtime - t_acc);
    }
  }

  // Write the end of the step.  Without integration every end value keeps its start value
  // but the microstructural porosity, which may have been raised with e_m.
  const double n_micro = (st.e_micro / (1.0 + st.e_micro)) * (1.0 - st.e_macro / (1.0 + st.e_macro));
  out.sig = st.sig;
  for (int i = 1; i <= ns; ++i) hv(slot::stress + 2 * i - 1) = st.sig(i);
  hv(slot::n_micro + 1) = n_micro;
  if (load.dtime < time_tol) return out;
  for (int i = 1; i <= ns; ++i) {
    hv(slot::strain + 2 * i - 1) = st.eps(i);
    hv(slot::strain_macro + 2 * i - 1) = st.eps_macro(i);
    hv(slot::cleared + 2 * i - 1) = 0.0;
  }
  hv(slot::p0s + 1) = st.p0s;
  hv(slot::x_sd + 1) = st.x_sd;
  hv(slot::x_si + 1) = st.x_si;
  hv(slot::unused12 + 1) = 0.0;
  hv(slot::mult_lc + 1) = st.mult_lc;
  hv(slot::mult_sd + 1) = st.mult_sd;
  hv(slot::mult_si + 1) = st.mult_si;
  hv(slot::pair19 + 1) = hv(slot::pair19);
  return out;
}

// ---- initial state ----

Messages bexm_initial_state(const BexmParams& prm, const BexmInitial& init, FView<double, 1> hv) {
  Messages refusals;
  const int nhv = hv.extent(1);
  for (int i = 1; i <= ns; ++i) hv(slot::stress + 2 * i - 1) = -init.sig(i);
  const double p_eff = -(init.sig(1) + init.sig(2) + init.sig(3)) / 3.0 - std::max(init.pl, init.pg);
  const double s = init.pg - init.pl;
  if (hv(slot::x_si + 1) == 0.0) hv(slot::x_si + 1) = p_eff + s + prm.band;
  if (hv(slot::x_sd + 1) == 0.0) hv(slot::x_sd + 1) = p_eff + s - prm.band;
  hv(slot::s_micro) = prm.s_micro0;
  hv(slot::s_micro + 1) = prm.s_micro0;
  for (int k = 1; k + 1 <= nhv; k += 2) hv(k) = hv(k + 1);

  auto say = [&](const std::string& text) {
    refusals.push_back(" Element " + std::to_string(init.element) + ", material " +
                       std::to_string(init.imat) + ", law ICL " + std::to_string(col::elastic) +
                       ": " + text);
  };
  const double p0s = hv(slot::p0s);
  if (!(p0s > 0.0))
    say("the initial preconsolidation stress p0* = " + message_value(p0s) +
        " (history slot 2) must be positive");
  const double n_micro = hv(slot::n_micro);
  if (!(n_micro >= 0.0 && n_micro < init.porosity))
    say("the initial microstructural porosity = " + message_value(n_micro) +
        " (history slot 8) must lie in [0, n) with the porosity n = " +
        message_value(init.porosity));
  return refusals;
}

}  // namespace porvane::mechanics::bexm
