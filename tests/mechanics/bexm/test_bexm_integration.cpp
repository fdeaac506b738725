#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/fortran_format.hpp"
#include "bexm_fixture.hpp"
#include "mechanics/bexm/bexm_integration.hpp"
#include "mechanics/tp/tp_integration.hpp"

using namespace porvane;
using namespace porvane::mechanics::bexm;
using namespace porvane::mechanics::bexm::test;

namespace {

double mean(const Vec6& s) { return (s(1) + s(2) + s(3)) / 3.0; }
double deviator_q(const Vec6& s) { return s(1) - s(2); }  // axisymmetric states only

// The local equations at a general state with all three mechanisms kept and non-zero
// multipliers, so that every entry of the Jacobian is exercised.
LocalProblem general_problem(double visc) {
  LocalProblem lp;
  lp.d = isotropic_stiffness(40.0, 25.0);
  lp.de_net = vec(1e-3, 4e-4, -2e-4, 3e-4, -1e-4, 2e-4);
  lp.sig0 = vec(0.45, 0.39, 0.36, 0.03, -0.02, 0.04);
  lp.p0s0 = 0.5;
  lp.x_sd0 = 3.0;
  lp.x_si0 = 2.8;
  lp.s_macro = 2.0;
  lp.s_micro = 2.5;
  lp.e_macro = 0.5;
  lp.k_micro = 30.0;
  lp.visc = visc;
  lp.lc = lp.sd = lp.si = true;
  return lp;
}

Vec12 general_unknowns() {
  return {0.47, 0.38, 0.35, 0.04, -0.03, 0.05, 0.52, 3.02, 2.79, 2e-3, 1e-3, 5e-4};
}

}  // namespace

TEST(BexmLocal, JacobianIsMinusTheDerivativeOfTheResidual) {
  const BexmParams prm = clay();
  for (double visc : {0.0, 50.0}) {
    const LocalProblem lp = general_problem(visc);
    const Vec12 x = general_unknowns();
    const BexmYield y = bexm_yield(prm, local_point(lp, x));
    ASSERT_LT(y.pr, y.p0);
    ASSERT_NE(y.h_sd, 0.0);
    const Mat12 j = local_jacobian(lp, x, y);
    for (int c = 0; c < nlocal; ++c) {
      const double h = 1e-7;
      Vec12 xp = x, xm = x;
      xp[static_cast<std::size_t>(c)] += h;
      xm[static_cast<std::size_t>(c)] -= h;
      const Vec12 rp = local_residual(lp, xp, bexm_yield(prm, local_point(lp, xp)));
      const Vec12 rm = local_residual(lp, xm, bexm_yield(prm, local_point(lp, xm)));
      for (int r = 0; r < nlocal; ++r) {
        const double fd = -(rp[static_cast<std::size_t>(r)] - rm[static_cast<std::size_t>(r)]) / (2.0 * h);
        EXPECT_NEAR(j[static_cast<std::size_t>(r + nlocal * c)], fd, 1e-5 * (1.0 + std::fabs(fd)))
            << "eta/dt " << visc << ", row " << r + 1 << ", column " << c + 1;
      }
    }
  }
}

TEST(BexmLocal, GaussSolveRefusesZeroAndNonFinitePivots) {
  // A 3 x 3 system solved without pivoting, then the cases that must give -1.
  double a[9] = {4, 2, 0, 1, 5, 1, 0, 2, 3};  // by columns
  double b[3] = {5, 9, 4};                     // x = (1, 1, 1)
  ASSERT_EQ(gauss_solve(3, a, b), 0);
  for (double x : b) EXPECT_NEAR(x, 1.0, 1e-14);
  double z[4] = {0, 1, 1, 0};
  double bz[2] = {1, 1};
  EXPECT_EQ(gauss_solve(2, z, bz), -1);  // zero first pivot
  double n[4] = {NAN, 1, 1, 1};
  double bn[2] = {1, 1};
  EXPECT_EQ(gauss_solve(2, n, bn), -1);
  double f[4] = {1, 0, 0, 1};
  double bf[2] = {INFINITY, 1};
  EXPECT_EQ(gauss_solve(2, f, bf), -1);
}

// A plastic sub-increment of the LC mechanism converges for every viscosity, and its
// multiplier satisfies lambda eta/dt = F_LC (F_LC = 0 without viscosity).
TEST(BexmLocal, ViscousSubIncrementConvergesWithOverstress) {
  BexmParams prm = macro_only();
  prm.tol_e = 0.5;
  for (double visc : {0.0, 1.0, 10.0, 100.0, 1000.0}) {
    prm.eta = visc;  // dt = 1
    BexmState st;
    st.sig = vec(0.2, 0.2, 0.2, 0.01, 0.0, 0.0);
    st.p0s = 0.2;
    st.x_sd = 10.0;
    st.x_si = -10.0;
    st.e_macro = 0.6;
    st.e_micro = 1e-10;
    SubIncrement inc{vec(2e-4, 1e-4, 1e-4, 1e-4, 0.0, 0.0), 0.0, 1.0};
    int iterations = 0;
    Messages lines;
    ASSERT_EQ(bexm_newton(prm, st, inc, iterations, lines), sub_converged) << visc;
    EXPECT_LE(iterations, 10) << visc;
    EXPECT_TRUE(lines.empty());
    EXPECT_GT(st.mult_lc, 0.0) << visc;
    YieldPoint pt;
    pt.sig = st.sig;
    pt.e_macro = 0.6;
    pt.p0s = st.p0s;
    pt.x_sd = st.x_sd;
    pt.x_si = st.x_si;
    const double f = bexm_yield(prm, pt).f_lc;
    EXPECT_NEAR(st.mult_lc * (prm.viscous() ? visc : 0.0), f, 10.0 * prm.tol) << visc;
    EXPECT_GT(st.p0s, 0.2) << visc;  // compression hardens
  }
}

TEST(BexmLocal, ElasticSubIncrementAndRejections) {
  BexmParams prm = clay();
  BexmState st;
  st.sig = isotropic(0.3);
  st.p0s = 1.0;
  st.s_macro = st.s_micro = 2.0;
  st.x_sd = 2.3 - 0.5;  // F_SD = X_SD - p - s_m < 0
  st.x_si = 2.3 + 0.5;  // F_SI = p + s_m - X_SI < 0
  st.e_macro = 0.5;
  st.e_micro = 0.3;
  // Inside the three surfaces: converges at once with zero multipliers and sigma = sigma_tr.
  BexmState el = st;
  int iterations = 0;
  Messages lines;
  SubIncrement inc{vec(1e-5, 0.0, 0.0), 0.0, 1.0};
  ASSERT_EQ(bexm_newton(prm, el, inc, iterations, lines), sub_converged);
  EXPECT_EQ(iterations, 1);
  EXPECT_EQ(el.mult_lc, 0.0);
  EXPECT_EQ(el.mult_sd, 0.0);
  const Moduli m = bexm_moduli(prm, st.sig, 2.0, 2.0, 0.5, 0.3);
  EXPECT_NEAR(el.sig(1) - 0.3, (m.k + 4.0 * m.g / 3.0) * 1e-5, 1e-14);
  EXPECT_NEAR(el.sig(2) - 0.3, (m.k - 2.0 * m.g / 3.0) * 1e-5, 1e-14);

  // A strongly non-linear elastic response is rejected before any plastic computation.
  BexmState nl = st;
  inc.de = isotropic(0.02);
  EXPECT_EQ(bexm_newton(prm, nl, inc, iterations, lines), sub_halve);
  EXPECT_EQ(nl.sig(1), 0.3);
  EXPECT_EQ(nl.p0s, 1.0);

  // A Newton iteration whose stress residual runs away (a soft microstructure wetted by 1.9
  // MPa at once) is rejected with its record; the state is not touched.
  BexmParams soft = prm;
  soft.tol_e = 10.0;
  soft.kappa_m = 0.5;
  soft.f_sd0 = 500.0;
  soft.f_sd1 = 0.0;
  BexmState w = st;
  w.p0s = 0.4;
  w.x_sd = 2.3;
  w.x_si = 3.3;
  lines.clear();
  EXPECT_EQ(bexm_newton(soft, w, SubIncrement{Vec6{}, -1.9, 1.0}, iterations, lines), sub_halve);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fio::list_record({2, "   NR_M > NITER"}));
  EXPECT_EQ(w.p0s, 0.4);
  EXPECT_EQ(w.sig(1), 0.3);
  EXPECT_EQ(w.s_micro, 2.0);
}

// Wetting of the microstructure against the SD line: the microstructure swells, the SD
// mechanism carries the interaction, X_SD follows p + s_m and p0* softens (h_SD,p < 0).
TEST(BexmLocal, WettingActivatesSuctionDecrease) {
  BexmParams prm = clay();
  prm.tol_e = 0.5;
  BexmState st;
  st.sig = isotropic(0.3);
  st.p0s = 1.0;
  st.s_macro = st.s_micro = 2.0;
  st.x_sd = 2.3 - 1e-4;
  st.x_si = 2.3 + 1.0;
  st.e_macro = 0.5;
  st.e_micro = 0.3;
  SubIncrement inc{Vec6{}, -0.05, 1.0};
  int iterations = 0;
  Messages lines;
  ASSERT_EQ(bexm_newton(prm, st, inc, iterations, lines), sub_converged);
  EXPECT_GT(st.mult_sd, 0.0);
  EXPECT_EQ(st.mult_si, 0.0);
  EXPECT_NEAR(st.x_sd, mean(st.sig) + st.s_micro, 1e-8);  // on the SD line
  EXPECT_LT(st.p0s, 1.0);
  EXPECT_NEAR(st.s_micro, 1.95, 1e-15);
  EXPECT_GT(st.e_micro, 0.3);      // the aggregates swell
  EXPECT_GT(mean(st.sig), 0.3);    // against the confinement
}

// ---- the step at a stress point ----

namespace {

struct Driven {
  BexmStep r;
  std::vector<double> hv;
};

Driven run(const BexmParams& prm, std::vector<double> hv, const BexmLoad& load) {
  Driven d;
  d.r = upd_stress_bexm(prm, load, view(hv));
  d.hv = std::move(hv);
  return d;
}

BexmLoad load_of(const Vec6& sig, const Vec6& de, double s0, double s1, double porosity, double dtime) {
  BexmLoad l;
  l.sig = sig;
  l.de = de;
  l.s_start = s0;
  l.s_end = s1;
  l.porosity = porosity;
  l.dtime = dtime;
  return l;
}

}  // namespace

TEST(BexmStep, WithoutTimeOrIncrementTheStartStateIsKept) {
  const BexmParams prm = clay();
  std::vector<double> hv = history(1.0, 1.8, 2.8, 0.1);
  for (int k = 45; k <= 68; k += 2) hv[static_cast<std::size_t>(k - 1)] = 1e-3 * k;
  hv[12] = 0.7;  // a multiplier of an earlier step
  const Vec6 sig = isotropic(0.3);

  // dtime below 1e-10: no integration, every end value equals its start value.
  Driven d = run(prm, hv, load_of(sig, isotropic(1e-3), 2.0, 1.0, 0.4, 1e-11));
  ASSERT_EQ(d.r.status, bexm_ok);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(d.r.sig(k), 0.3);
  // Pairs 4 (n_m) and 11 to 16 (stresses) are written.
  for (int j = 1; j <= 38; ++j) {
    if (j == 4 || (j >= 11 && j <= 16)) continue;
    EXPECT_EQ(d.hv[static_cast<std::size_t>(2 * j - 1)], hv[static_cast<std::size_t>(2 * j - 2)]) << "slot " << 2 * j;
  }
  EXPECT_EQ(d.hv[13], 0.7);
  EXPECT_NEAR(d.hv[7], 0.1, 1e-12);  // n_m recomputed from the same void ratios
  EXPECT_EQ(d.hv[21], 0.3);          // end stress slots
  EXPECT_EQ(d.r.counts.substeps, 0);

  // No increment inside the surfaces: one sub-increment, start stress, zero multipliers.
  d = run(prm, hv, load_of(sig, Vec6{}, 2.0, 2.0, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  EXPECT_EQ(d.r.counts.substeps, 1);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(d.r.sig(k), sig(k));
  EXPECT_EQ(d.hv[13], 0.0);
  EXPECT_EQ(d.hv[11], 0.0);
  EXPECT_EQ(d.hv[1], 1.0);
  for (int k = 45; k <= 68; k += 2)
    EXPECT_DOUBLE_EQ(d.hv[static_cast<std::size_t>(k)], hv[static_cast<std::size_t>(k - 1)]) << "strain slot " << k + 1;

  // No microporosity given: e_m = 1e-10, e_M = n/(1 - n), n_m about 1e-10 (1 - n).
  d = run(prm, history(1.0, 1.8, 2.8, 0.0), load_of(sig, Vec6{}, 2.0, 2.0, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  EXPECT_NEAR(d.hv[7], 1e-10 * 0.6, 1e-14);
  const auto e = void_ratios(0.4, 0.0);
  EXPECT_DOUBLE_EQ(e[0], 0.4 / 0.6);
  EXPECT_DOUBLE_EQ(e[1], 1e-10);
}

TEST(BexmStep, SuctionsAndSubIncrements) {
  const BexmParams prm = clay();
  const Vec6 sig = isotropic(0.3);
  // A strain component whose total increment is 0 stays 0 in every sub-increment, whatever
  // the halvings and doublings; total strain slots 46, 48, ..., 56 hold the components 1..6.
  BexmParams tight = prm;
  tight.tol_e = 1e-4;
  Driven d = run(tight, history(1.0, 1.8, 2.8, 0.1),
                 load_of(sig, vec(2e-3, 0.0, 0.0, 0.0, 1e-3, 0.0), 2.0, 2.0, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  EXPECT_GT(d.r.counts.halvings, 0);
  EXPECT_GT(d.r.counts.substeps, 1);
  for (int i = 1; i <= 6; ++i) {
    const double expect = i == 1 ? 2e-3 : i == 5 ? 1e-3 : 0.0;
    EXPECT_NEAR(d.hv[static_cast<std::size_t>(45 + 2 * (i - 1))], expect, 1e-15) << "component " << i;
  }
  EXPECT_EQ(d.r.sig(4), 0.0);
  EXPECT_EQ(d.r.sig(6), 0.0);

  // Negative suction counts as zero, for the microstructural suction of slot 77 as well: from
  // Pl > Pg to Pl > Pg nothing changes.
  BexmParams slot77 = prm;
  slot77.micro_suction = 1;
  std::vector<double> hv = history(1.0, 0.3 - 0.5, 0.3 + 0.5, 0.1);
  hv[76] = 5.0;
  for (const BexmParams& p : {prm, slot77}) {
    d = run(p, hv, load_of(sig, Vec6{}, -0.2, -0.1, 0.4, 1.0));
    ASSERT_EQ(d.r.status, bexm_ok);
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(d.r.sig(k), 0.3, 1e-15);
  }

  // The start microstructural suction: s with itycl(86) = 0, slot 77 with 1.  Wetting by 0.1
  // from s = 2 crosses an SD line at p + s - 1e-4; from s_m = 5 it does not.
  hv = history(1.0, 2.3 - 1e-4, 6.0, 0.1);
  hv[76] = 5.0;
  d = run(prm, hv, load_of(sig, Vec6{}, 2.0, 1.9, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  EXPECT_GT(d.hv[15], 0.0);
  d = run(slot77, hv, load_of(sig, Vec6{}, 2.0, 1.9, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  EXPECT_EQ(d.hv[15], 0.0);
  EXPECT_EQ(d.hv[77], 0.0);  // slot 78 is not written by the integration
}

TEST(BexmStep, HalvingLimitFailsAndKeepsTheStartValues) {
  BexmParams prm = clay();
  prm.tol_e = 1e-30;  // no elastic predictor is ever linear enough
  std::vector<double> hv = history(1.0, 1.8, 2.8, 0.1);
  for (int k = 1; k <= bexm_nhv; k += 2) hv[static_cast<std::size_t>(k)] = -7.0;  // stale end values
  const Driven d = run(prm, hv, load_of(isotropic(0.3), isotropic(1e-3), 2.0, 2.0, 0.4, 1.0));
  EXPECT_EQ(d.r.status, bexm_failed);
  EXPECT_EQ(d.r.counts.halvings, 100);
  ASSERT_EQ(d.r.lines.size(), 1u);
  EXPECT_NE(d.r.lines[0].find("Max. number of subincrements reached"), std::string::npos);
  EXPECT_NE(d.r.lines[0].find("100"), std::string::npos);
  for (int j = 1; j <= (bexm_nhv - 4) / 2; ++j)
    EXPECT_EQ(d.hv[static_cast<std::size_t>(2 * j - 1)], hv[static_cast<std::size_t>(2 * j - 2)]) << "slot " << 2 * j;
  EXPECT_EQ(d.hv[77], -7.0);
  EXPECT_EQ(d.hv[79], -7.0);

  // Too few history variables: refused, nothing touched.
  std::vector<double> short_hv(40, 1.0);
  const BexmStep r = upd_stress_bexm(clay(), load_of(isotropic(0.3), Vec6{}, 0, 0, 0.4, 1.0), view(short_hv));
  EXPECT_EQ(r.status, bexm_failed);
  EXPECT_EQ(short_hv[1], 1.0);
}

// ---- a point driven along stress paths, for BExM and for the BBM of the TP model ----

namespace {

// One model at one point: a trial step leaves the point unchanged, commit accepts it.
class Driver {
 public:
  virtual ~Driver() = default;
  virtual bool trial(const Vec6& de, double s_new, Vec6& sig_end) = 0;
  virtual void commit(const Vec6& de, double s_new) = 0;
  Vec6 sig;
  double s = 0.0;
};

class BexmDriver : public Driver {
 public:
  BexmDriver(const BexmParams& p, double p0s, double porosity, const Vec6& start, double suction)
      : prm(p), hv(history(p0s, 0.0, 0.0, 0.0)), n(porosity) {
    sig = start;
    s = suction;
    const double p_mean = mean(start);
    hv[slot::x_sd - 1] = p_mean + s - 1.0;
    hv[slot::x_si - 1] = p_mean + s + 1.0;
  }
  bool trial(const Vec6& de, double s_new, Vec6& sig_end) override {
    work = hv;
    const BexmStep r = upd_stress_bexm(prm, load_of(sig, de, s, s_new, n, 1.0), view(work));
    sig_end = r.sig;
    return r.status == bexm_ok;
  }
  void commit(const Vec6& de, double s_new) override {
    Vec6 end;
    ASSERT_TRUE(trial(de, s_new, end));
    hv = work;
    accept(hv);
    sig = end;
    s = s_new;
    // The element porosity follows the volumetric strain of the point (solids conserved).
    n = 1.0 - (1.0 - n) * std::exp(de(1) + de(2) + de(3));
  }
  BexmParams prm;
  std::vector<double> hv, work;
  double n;
};

class BbmDriver : public Driver {
 public:
  BbmDriver(const mechanics::tp::TpParams& p, double p0s, double e, const Vec6& start, double suction)
      : prm(p), hv(18, 0.0) {
    hv[3] = p0s;
    hv[4] = e;
    hv[5] = 1.0;
    sig = start;
    s = suction;
  }
  bool trial(const Vec6& de, double s_new, Vec6& sig_end) override {
    work = hv;
    mechanics::tp::TpStep st;
    st.sig0 = sig;
    st.deps = de;
    st.s_old = s;
    st.s_new = s_new;
    st.sw.suction = true;
    const mechanics::tp::TpResult r = upd_stress_tp(prm, st, {work.data(), 18});
    sig_end = r.sig;
    return r.status != mechanics::tp::tp_failed;
  }
  void commit(const Vec6& de, double s_new) override {
    Vec6 end;
    ASSERT_TRUE(trial(de, s_new, end));
    hv = work;
    for (int k = 0; k < 3; ++k) hv[static_cast<std::size_t>(3 + k)] = hv[static_cast<std::size_t>(k)];
    for (std::size_t k = 7; k < hv.size(); k += 2) hv[k - 1] = hv[k];
    sig = end;
    s = s_new;
  }
  mechanics::tp::TpParams prm;
  std::vector<double> hv, work;
};

// Root of g by the secant method from 0 and h.
double secant(const std::function<double(double)>& g, double h) {
  double x0 = 0.0, x1 = h, g0 = g(x0), g1 = g(x1);
  for (int it = 0; it < 60 && std::fabs(g1) > 1e-12; ++it) {
    const double x2 = x1 - g1 * (x1 - x0) / (g1 - g0);
    x0 = x1;
    g0 = g1;
    x1 = x2;
    g1 = g(x1);
  }
  return x1;
}

// An isotropic strain step to the mean stress p with the suction going to s_new; returns the
// volumetric strain.
double isotropic_step(Driver& m, double p, double s_new) {
  const double d = secant(
      [&](double x) {
        Vec6 end;
        return m.trial(isotropic(x), s_new, end) ? mean(end) - p : 1e3;
      },
      1e-5);
  m.commit(isotropic(d), s_new);
  return 3.0 * d;
}

// An axial strain step at constant lateral stress.
void triaxial_step(Driver& m, double de_axial, double sig_lateral) {
  const double d = secant(
      [&](double x) {
        Vec6 end;
        return m.trial(vec(de_axial, x, x), m.s, end) ? end(2) - sig_lateral : 1e3;
      },
      -1e-5);
  m.commit(vec(de_axial, d, d), m.s);
}

}  // namespace

// Elastic wetting of the macrostructure at constant p = 0.1 from s = 2 to 0.5 with
// kappa_s = 0.005 and e_M = 0.6: d eps_v = (kappa_s/(1 + e_M)) ln((0.5 + 0.1)/(2 + 0.1)).
TEST(BexmPath, ElasticWettingOfTheMacrostructure) {
  BexmParams prm = macro_only();
  BexmDriver m(prm, 10.0, 0.375, isotropic(0.1), 2.0);  // n = 0.375: e_M = 0.6
  double deps_v = 0.0;
  for (int k = 1; k <= 300; ++k) deps_v += isotropic_step(m, 0.1, 2.0 - 1.5 * k / 300.0);
  EXPECT_NEAR(deps_v, -0.003915, 0.01 * 0.003915);
  EXPECT_NEAR(mean(m.sig), 0.1, 1e-10);
}

// With the microstructure off, BExM is the BBM: two independent implementations of the same
// soil along isotropic loading, wetting collapse and triaxial shear agree within about 1 %.
TEST(BexmPath, WithoutMicrostructureItIsTheBarcelonaBasicModel) {
  BexmParams b = macro_only();
  b.alpha = 1.0;  // associated, as the BBM below
  b.tol_e = 1e-3;
  mechanics::tp::TpParams t;
  t.model = 1;
  t.lc_form = 1;
  t.kappa = b.kappa;
  t.kappa_s0 = b.kappa_s;
  t.k_min = b.k_macro_min;
  t.nu = b.nu;
  t.lambda0 = b.lambda0;
  t.lc2 = b.r;
  t.lc3 = b.beta;
  t.k_ps = b.k;
  t.ps0 = b.ps0;
  t.pc = b.pc;
  t.m = b.m;
  t.alpha_pot = 1.0;
  t.tol_f = 1e-10;
  t.tol_e = 1e-6;
  t.tol_p = 1e-6;
  t.xi = 0.5;
  t.n_acc = 100;
  t.itermaxs = 20;

  struct Path {
    const char* what;
    double p0s, p, s;  // start: p0*, isotropic stress, suction
    // The steps: kind 0 isotropic to value a at suction c; kind 1 axial strain a at lateral
    // stress c.
    std::vector<std::array<double, 3>> steps;
  };
  std::vector<Path> paths;
  Path iso{"isotropic loading, saturated", 0.1, 0.1, 0.0, {}};
  for (int k = 1; k <= 70; ++k) iso.steps.push_back({0.0, 0.1 * std::pow(1.02, k), 0.0});
  paths.push_back(iso);
  Path wet{"loading at s = 1, then wetting collapse", 0.2, 0.1, 1.0, {}};
  for (int k = 1; k <= 70; ++k) wet.steps.push_back({0.0, 0.1 * std::pow(1.02, k), 1.0});
  for (int k = 1; k <= 20; ++k) wet.steps.push_back({0.0, 0.1 * std::pow(1.02, 70), 1.0 - 0.05 * k});
  paths.push_back(wet);
  Path shear{"triaxial shear, lightly overconsolidated", 0.2, 0.15, 0.0, {}};
  for (int k = 1; k <= 40; ++k) shear.steps.push_back({1.0, 2.5e-4, 0.15});
  paths.push_back(shear);

  const double e0 = 0.6, n0 = e0 / (1.0 + e0);
  for (const Path& path : paths) {
    BexmDriver x(b, path.p0s, n0, isotropic(path.p), path.s);
    BbmDriver y(t, path.p0s, e0, isotropic(path.p), path.s);
    double ev_x = 0.0, ev_y = 0.0;
    int k = 0;
    for (const auto& st : path.steps) {
      ++k;
      if (st[0] == 0.0) {
        ev_x += isotropic_step(x, st[1], st[2]);
        ev_y += isotropic_step(y, st[1], st[2]);
        EXPECT_NEAR(ev_x, ev_y, 0.01 * std::fabs(ev_y) + 1e-6) << path.what << ", step " << k;
      } else {
        triaxial_step(x, st[1], st[2]);
        triaxial_step(y, st[1], st[2]);
        EXPECT_NEAR(deviator_q(x.sig), deviator_q(y.sig), 0.01 * std::fabs(deviator_q(y.sig)))
            << path.what << ", step " << k;
      }
    }
    EXPECT_NEAR(x.hv[slot::p0s - 1], y.hv[3], 0.01 * y.hv[3]) << path.what;
  }
}
