#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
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
  lp.d = mech::isotropic_stiffness_kg(40.0, 25.0);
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

// ---- confined wetting of a compacted bentonite (the whole-program case bexm_swelling) ----

namespace {

// The bentonite of tests/cases/porvane/bexm_swelling (its README lists the columns).
BexmParams bentonite() {
  BexmParams p;
  p.kappa = 0.005;
  p.kappa_m = 0.04;
  p.kappa_s = 0.001;
  p.nu = 0.35;
  p.k_macro_min = 10.0;
  p.k_micro_min = 10.0;
  p.chi_w = 0.0;
  p.f_sd0 = 0.8;
  p.f_sd1 = 1.1;
  p.n_sd = 2.0;
  p.f_si0 = 0.9;
  p.f_si1 = 1.1;
  p.n_si = 2.0;
  p.m = 1.5;
  p.r = 0.9;
  p.beta = 0.03;
  p.pc = 0.1;
  p.k = 0.1;
  p.ps0 = 0.1;
  p.alpha = 0.53;
  p.lambda0 = 0.08;
  p.tol = 1e-8;
  p.tol_e = 1e-2;
  p.band = 1e-4;
  return p;
}

constexpr double swell_pg = 0.1, swell_s0 = 100.0, swell_porosity = 0.4;

// p0 of the LC curve at the suction s.
double lc_p0(const BexmParams& prm, double s, double p0s) {
  const double lam = prm.lambda0 * ((1.0 - prm.r) * std::exp(-prm.beta * s) + prm.r);
  return prm.pc * std::pow(p0s / prm.pc, (prm.lambda0 - prm.kappa) / (lam - prm.kappa));
}

// A point of the case: the initial state the run forms from the total stress -0.5 MPa,
// Pl = Pg - 100 MPa and the initial history p0* = 12 MPa, n_m = 0.3; then nsteps equal steps of
// zero strain lowering the suction to 0, of which the first `last` are made.  each(k, s, sig,
// hv) sees every accepted step.
void confined_wetting(const BexmParams& prm, int nsteps, int last,
                      const std::function<void(int, double, const Vec6&, const std::vector<double>&)>& each) {
  std::vector<double> hv(bexm_nhv, 0.0);
  hv[slot::p0s] = 12.0;
  hv[slot::n_micro] = 0.3;
  BexmInitial in;
  in.sig = isotropic(-0.5);
  in.pl = swell_pg - swell_s0;
  in.pg = swell_pg;
  in.porosity = swell_porosity;
  ASSERT_TRUE(bexm_initial_state(prm, in, view(hv)).empty());
  Vec6 sig = isotropic(0.5 - swell_pg);  // net stress, compression positive
  double s = swell_s0;
  for (int k = 1; k <= last; ++k) {
    const double s_end = k == nsteps ? 0.0 : swell_s0 * (1.0 - static_cast<double>(k) / nsteps);
    const BexmStep r = upd_stress_bexm(prm, load_of(sig, Vec6{}, s, s_end, swell_porosity, 86400.0), view(hv));
    ASSERT_EQ(r.status, bexm_ok) << "step " << k;
    accept(hv);
    sig = r.sig;
    s = s_end;
    each(k, s, sig, hv);
  }
}

}  // namespace

// Zero strain while the suction falls from 100 MPa to 0 in 100 steps: the aggregates swell
// against the confinement, the SD mechanism acts from the first step (its line starts 1e-4 MPa
// below p + s) and turns the microstructural swelling into macrostructural plastic strain that
// softens p0*, until the mean stress reaches the LC curve, which it then follows.  Besides the
// path of the point tabulated for the whole-program case (the run must list the same values):
// the stress stays isotropic and grows at every step; the multipliers are never negative (SD
// positive at every step, SI 0: the trial state of the steps near s = 0 violates SI while the
// return lies on the SD side); the state lies on the SD line, and on the LC curve computed here
// from its own formula once LC acts, below it before; at s = 0 the swelling pressure is p0*.
TEST(BexmPath, ConfinedWettingBuildsUpTheSwellingPressure) {
  const BexmParams prm = bentonite();
  std::ifstream in(std::string(PORVANE_TEST_DATA) + "/../../cases/porvane/bexm_swelling/point_path.txt");
  ASSERT_TRUE(in) << "the table of the point path";
  std::map<int, std::array<double, 9>> table;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    int k = 0;
    std::array<double, 9> v{};
    row >> k;
    for (double& x : v) row >> x;
    ASSERT_TRUE(row) << line;
    table[k] = v;
  }
  ASSERT_TRUE(table.count(100));

  double p_before = 0.4, p_end = 0.0, p0s_end = 0.0;
  int first_lc = 0;
  confined_wetting(prm, 100, 100, [&](int k, double s, const Vec6& sig, const std::vector<double>& hv) {
    const double p = sig(1), p0s = hv[slot::p0s - 1];
    const double l_lc = hv[slot::mult_lc - 1], l_sd = hv[slot::mult_sd - 1], l_si = hv[slot::mult_si - 1];
    EXPECT_NEAR(sig(2), p, 1e-12 * p) << "step " << k;
    EXPECT_NEAR(sig(3), p, 1e-12 * p) << "step " << k;
    for (int i = 4; i <= 6; ++i) EXPECT_NEAR(sig(i), 0.0, 1e-14) << "step " << k;
    EXPECT_GT(p, p_before) << "step " << k;
    p_before = p;
    EXPECT_GT(l_sd, 0.0) << "step " << k;
    EXPECT_EQ(l_si, 0.0) << "step " << k;
    EXPECT_GE(l_lc, 0.0) << "step " << k;
    EXPECT_NEAR(hv[slot::x_sd - 1], p + s, 1e-7) << "step " << k;
    const double p0 = lc_p0(prm, s, p0s);
    if (l_lc > 0.0) {
      if (first_lc == 0) first_lc = k;
      EXPECT_NEAR(p, p0, 1e-9 * p0) << "step " << k;
    } else {
      EXPECT_EQ(first_lc, 0) << "step " << k;
      EXPECT_LT(p, p0) << "step " << k;
    }
    const auto row = table.find(k);
    if (row != table.end()) {
      const double got[9] = {s, p, p0s, hv[slot::x_sd - 1], hv[slot::x_si - 1],
                             hv[slot::n_micro - 1], l_lc, l_sd, l_si};
      for (int c = 0; c < 9; ++c)
        EXPECT_NEAR(got[c], row->second[static_cast<std::size_t>(c)],
                    1e-9 * std::fabs(row->second[static_cast<std::size_t>(c)]) + 1e-15)
            << "step " << k << ", column " << c + 2 << " of the table";
    }
    p_end = p;
    p0s_end = p0s;
  });
  EXPECT_GT(first_lc, 30);
  EXPECT_LT(first_lc, 50);
  EXPECT_NEAR(p_end, p0s_end, 1e-9 * p0s_end);
}

// Before the LC curve is reached, a point under zero strain with the SD mechanism active follows
//   0 = dp/K_M + ds/K_s + (1 + f_SD) d(p + s)/K_m,   dp0*/p0* = -(1 + e_M)/(lambda(0) - kappa) dl,
//   dl = -f_SD d(p + s)/K_m,  de_M = -(1 + e_M) (dp/K_M + ds/K_s - dl),  de_m = -(1 + e_m) d(p + s)/K_m
// (f_SD at p_r = p, the moduli of the model), integrated here by Runge-Kutta steps.  The model's
// sub-increments hold the moduli of their start, so its path approaches the solution as the
// suction steps shrink: the rise of p falls 8 % short of it with steps of 1 MPa, 0.4 % with
// 0.05 MPa, the steps taken here.
TEST(BexmPath, ConfinedWettingFollowsTheSwellingEquationOfTheTwoStructures) {
  const BexmParams prm = bentonite();
  auto rate = [&](double s, const std::array<double, 4>& y) {
    const double p = y[0], p0s = y[1], e_macro = y[2], e_micro = y[3];
    const double k_macro = std::max(prm.k_macro_min, (1.0 + e_macro) * p / prm.kappa);
    const double k_s = (1.0 + e_macro) * (s + 0.1) / prm.kappa_s;
    const double k_micro = std::max(prm.k_micro_min, (1.0 + e_micro) * (p + s) / prm.kappa_m);
    const double f = prm.f_sd0 + prm.f_sd1 * std::pow(1.0 - p / lc_p0(prm, s, p0s), prm.n_sd);
    const double dp = -(1.0 / k_s + (1.0 + f) / k_micro) / (1.0 / k_macro + (1.0 + f) / k_micro);
    const double dl = -f * (dp + 1.0) / k_micro;
    return std::array<double, 4>{dp, -(1.0 + e_macro) * p0s / (prm.lambda0 - prm.kappa) * dl,
                                 -(1.0 + e_macro) * (dp / k_macro + 1.0 / k_s - dl),
                                 -(1.0 + e_micro) * (dp + 1.0) / k_micro};
  };
  const auto e0 = void_ratios(swell_porosity, 0.3);
  std::array<double, 4> y{0.4, 12.0, e0[0], e0[1]};
  std::map<int, std::array<double, 4>> ode;  // at s = 90, 80, 70
  const double h = -0.01;
  for (int k = 1; k <= 3000; ++k) {
    const double s = swell_s0 + h * (k - 1);
    auto add = [&](const std::array<double, 4>& a, const std::array<double, 4>& b, double c) {
      std::array<double, 4> r{};
      for (std::size_t i = 0; i < 4; ++i) r[i] = a[i] + c * b[i];
      return r;
    };
    const auto k1 = rate(s, y), k2 = rate(s + h / 2, add(y, k1, h / 2)),
               k3 = rate(s + h / 2, add(y, k2, h / 2)), k4 = rate(s + h, add(y, k3, h));
    for (std::size_t i = 0; i < 4; ++i) y[i] += h / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    if (k % 1000 == 0) ode[static_cast<int>(std::lround(s + h))] = y;
  }
  ASSERT_EQ(ode.size(), 3u);
  confined_wetting(prm, 2000, 600, [&](int k, double s, const Vec6& sig, const std::vector<double>& hv) {
    if (k % 200 != 0) return;
    const std::array<double, 4>& z = ode.at(static_cast<int>(std::lround(s)));
    EXPECT_EQ(hv[slot::mult_lc - 1], 0.0) << "s = " << s;
    // The changes since the start within 1 %.
    EXPECT_NEAR(sig(1) - 0.4, z[0] - 0.4, 0.01 * (z[0] - 0.4)) << "s = " << s;
    EXPECT_NEAR(hv[slot::p0s - 1] - 12.0, z[1] - 12.0, 0.01 * (12.0 - z[1])) << "s = " << s;
    const double n_micro = z[3] / (1.0 + z[3]) * (1.0 - z[2] / (1.0 + z[2]));
    EXPECT_NEAR(hv[slot::n_micro - 1] - 0.3, n_micro - 0.3, 0.01 * (n_micro - 0.3)) << "s = " << s;
  });
}

// Which interaction mechanism acts, at two states of the confined wetting on the LC curve (one
// step of the path above with suction steps of 0.01 MPa, one with steps of 1 MPa):
// - the trial state violates neither SD nor SI; SD is violated during the iterations and must
//   stay on once it converges to F_SD = 0 (below tol): dropped there, its multiplier returned
//   to 0, it was violated again and the iteration cycled to the iteration limit;
// - the trial state violates SI (the elastic trial knows nothing of the LC return); solved with
//   SI the multiplier comes out negative, so the step is solved again with the interaction on
//   the SD side.
// Either way the step converges with both LC and SD acting, non-negative multipliers, the state
// on the SD line and on the LC curve.
TEST(BexmLocal, ActivityOfTheInteractionMechanisms) {
  const BexmParams prm = bentonite();
  struct Case {
    const char* what;
    double p, p0s, x_sd, n_micro, s0, s1;
  };
  const Case cases[] = {
      {"SD violated during the iterations", 18.3281, 17.3247, 21.8881, 0.33655, 3.56, 3.55},
      {"SI violated at the trial state", 18.122732066, 17.277927819, 21.122732066, 0.337004869, 3.0, 2.0},
  };
  for (const Case& c : cases) {
    std::vector<double> hv = history(c.p0s, c.x_sd, c.x_sd + 2e-4, c.n_micro);
    const Driven d = run(prm, hv, load_of(isotropic(c.p), Vec6{}, c.s0, c.s1, swell_porosity, 1.0));
    ASSERT_EQ(d.r.status, bexm_ok) << c.what;
    EXPECT_EQ(d.r.counts.halvings, 0) << c.what;
    const double p = d.r.sig(1), p0s = d.hv[slot::p0s];
    EXPECT_GT(d.hv[slot::mult_lc], 0.0) << c.what;
    EXPECT_GT(d.hv[slot::mult_sd], 0.0) << c.what;
    EXPECT_EQ(d.hv[slot::mult_si], 0.0) << c.what;
    EXPECT_NEAR(d.hv[slot::x_sd], p + c.s1, 1e-8) << c.what;
    EXPECT_NEAR(p, lc_p0(prm, c.s1, p0s), 1e-9 * p) << c.what;
  }
}

// The two records of the local iteration that a run hardly meets: the iteration limit (a
// tolerance below rounding never lets a plastic sub-increment converge: result -2, the record
// "0   NR_M > NITER", the driver gives the step up) and the reset of a negative p0* (a wetting
// sub-increment whose SD softening, with lambda(0) - kappa = 5e-4, drives the first Newton
// update of p0* below 0: the record of that value and "p0ast negativa", then the iteration
// goes on from p0* = 1e-5 and converges to a positive p0*).
TEST(BexmLocal, IterationLimitAndNegativePreconsolidation) {
  BexmParams prm = clay();
  prm.tol = 1e-30;
  BexmState st;
  st.sig = isotropic(0.3);
  st.p0s = 1.0;
  st.x_sd = 2.3 - 1e-4;
  st.x_si = 2.3 + 1e-4;
  st.s_macro = st.s_micro = 2.0;
  const auto e = void_ratios(0.4, 0.1);
  st.e_macro = e[0];
  st.e_micro = e[1];
  const BexmState start = st;
  SubIncrement inc;
  inc.ds = -0.1;
  inc.dt = 1.0;
  int iterations = 0;
  Messages lines;
  EXPECT_EQ(bexm_newton(prm, st, inc, iterations, lines), sub_failed);
  EXPECT_EQ(iterations, 100);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], fio::list_record({0, "   NR_M > NITER"}));
  EXPECT_EQ(st.p0s, start.p0s);
  EXPECT_EQ(st.sig(1), start.sig(1));
  Driven d = run(prm, history(1.0, 2.3 - 1e-4, 2.3 + 1e-4, 0.1), load_of(isotropic(0.3), Vec6{}, 2.0, 1.9, 0.4, 1.0));
  EXPECT_EQ(d.r.status, bexm_failed);
  EXPECT_EQ(d.hv[slot::p0s], 1.0);

  prm = clay();
  prm.lambda0 = 0.0105;
  prm.r = 0.999;
  prm.tol_e = 1.0;
  d = run(prm, history(0.5, 2.3 - 1e-4, 2.3 + 1e-4, 0.1), load_of(isotropic(0.3), Vec6{}, 2.0, 1.9, 0.4, 1.0));
  ASSERT_EQ(d.r.status, bexm_ok);
  ASSERT_EQ(d.r.lines.size(), 1u);
  EXPECT_NE(d.r.lines[0].find("p0ast negativa"), std::string::npos);
  EXPECT_LT(std::stod(d.r.lines[0]), -prm.tol) << d.r.lines[0];
  EXPECT_GT(d.hv[slot::p0s], 0.0);
  EXPECT_GT(d.hv[slot::mult_sd], 0.0);
}
