#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tp_fixture.hpp"

namespace porvane::mechanics::tp {
namespace {

using testing::accept;
using testing::bbm;
using testing::history;
using testing::isotropic;
using testing::vec;
using testing::view;

double q_of(const Vec6& sig) { return std::sqrt(3.0) * stress_j(sig, stress_p(sig)); }

// One step from sig with the history hv; on success the step is accepted.
TpResult step_from(const TpParams& prm, std::vector<double>& hv, Vec6& sig, const Vec6& deps,
                   double s_old = 0.0, double s_new = 0.0, double t_old = 20.0, double t_new = 20.0,
                   TpSwitches sw = {}) {
  TpStep st;
  st.sig0 = sig;
  st.deps = deps;
  st.s_old = s_old;
  st.s_new = s_new;
  st.t_old = t_old;
  st.t_new = t_new;
  st.sw = sw;
  st.iel = 7;
  st.igp = 3;
  TpResult r = upd_stress_tp(prm, st, view(hv));
  if (r.status != tp_failed) {
    sig = r.sig;
    accept(hv);
  }
  return r;
}

// Isotropic compression from the normal compression line, then unloading along the elastic
// line: e = e0 - lambda0 ln(p/p0) on the first, de = -kappa d ln p on the second, with
// 1 + e = (1 + e0) exp(-eps_v).
TEST(TpIntegration, NormalCompressionAndElasticLines) {
  const TpParams prm = bbm();
  std::vector<double> hv = history(18, 0.1, 1.0);
  Vec6 sig = isotropic(0.1);
  TpResult r = step_from(prm, hv, sig, isotropic(0.05 / 3.0));
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_NEAR(stress_p(sig), 0.162858, 2e-4 * 0.162858);
  EXPECT_NEAR(hv[0], stress_p(sig), 1e-6);         // p0* follows p on the line
  EXPECT_NEAR(hv[1], 2.0 * std::exp(-0.05) - 1.0, 1e-5);
  EXPECT_DOUBLE_EQ(hv[2], -1.0);
  const double p1 = stress_p(sig), e1 = hv[1];
  r = step_from(prm, hv, sig, isotropic(-0.005 / 3.0));
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_DOUBLE_EQ(hv[2], 1.0);
  EXPECT_NEAR(stress_p(sig), p1 * std::exp(-(1.0 + e1) * (std::exp(0.005) - 1.0) / 0.02), 2e-4 * p1);
  EXPECT_DOUBLE_EQ(hv[0], p1 > 0 ? hv[3] : 0.0);   // unchanged p0* inside the surface
  EXPECT_NEAR(stress_j(sig, stress_p(sig)), 0.0, 1e-12);
}

// From inside the surface: elastic to p0* = 0.15 (kappa ln 1.5 in void ratio), then along the
// normal compression line, e0 - e = (1 + e0)(1 - exp(-eps_v)) in all.
TEST(TpIntegration, LoadingFromInsideCrossesOntoTheNormalLine) {
  const TpParams prm = bbm();
  std::vector<double> hv = history(18, 0.15, 1.0);
  Vec6 sig = isotropic(0.1);
  const TpResult r = step_from(prm, hv, sig, isotropic(0.05 / 3.0));
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_GE(r.iter_e, 1);
  EXPECT_GE(r.iter_p, 1);
  const double e_after = 2.0 * (1.0 - std::exp(-0.05));
  const double pf = 0.15 * std::exp((e_after - 0.02 * std::log(1.5)) / 0.2);
  EXPECT_NEAR(stress_p(sig), pf, 2e-4 * pf);
  EXPECT_NEAR(hv[0], stress_p(sig), 1e-6);
  EXPECT_DOUBLE_EQ(hv[2], -1.0);
}

// On the critical state line (q = M p, p = p0/2) an isochoric shear in the direction of the
// deviatoric stress changes neither the stress nor p0*.
TEST(TpIntegration, CriticalStateIsStationaryUnderIsochoricShear) {
  const TpParams prm = bbm();
  const double p0 = 0.4, p = 0.2, q = 1.0 * p;
  std::vector<double> hv = history(18, p0, 0.8, -1.0);
  Vec6 sig = vec(p + 2.0 * q / 3.0, p - q / 3.0, p - q / 3.0);
  ASSERT_NEAR(yield_of_stress_tp(prm, TpPoint{p0, 0.8}, 0.0, 20.0, sig), 0.0, 1e-14);
  for (int n = 0; n < 5; ++n) {
    const TpResult r = step_from(prm, hv, sig, vec(2e-3, -1e-3, -1e-3));
    ASSERT_EQ(r.status, tp_ok);
  }
  EXPECT_NEAR(stress_p(sig), p, 1e-6);
  EXPECT_NEAR(q_of(sig), q, 1e-6);
  EXPECT_NEAR(hv[0], p0, 1e-6);
  EXPECT_DOUBLE_EQ(hv[2], -1.0);
}

// Undrained (isochoric) triaxial compression from the normal compression line, modified Cam
// clay: kappa ln(p/p_i) + (lambda0 - kappa) ln(p0/p0_i) = 0 with p0 = 2 p at critical state,
// so p_f/p_i = 2^(-(lambda0 - kappa)/lambda0) = 0.535887 and q_f = M p_f.
TEST(TpIntegration, UndrainedTriaxialFromNormalConsolidation) {
  const TpParams prm = bbm();
  const double pi = 0.2;
  std::vector<double> hv = history(18, pi, 1.0);
  Vec6 sig = isotropic(pi);
  for (int n = 0; n < 300; ++n) {
    const TpResult r = step_from(prm, hv, sig, vec(2e-3, -1e-3, -1e-3));
    ASSERT_EQ(r.status, tp_ok) << n;
  }
  const double pf = stress_p(sig);
  EXPECT_NEAR(pf / pi, 0.535887, 2e-3);
  EXPECT_NEAR(q_of(sig) / pf, 1.0, 2e-3);
  EXPECT_NEAR(hv[1], 1.0, 1e-12);  // no volume change
}

// Drying and heating at fixed strain inside the yield surface.
TEST(TpIntegration, ConstrainedDryingAndHeating) {
  // BBM, chi = 1: dp/ds = -K kappa_s/((1 + e)(s + 0.1)) with K = (1 + e) p/kappa, so
  // p2 = p1 ((s1 + 0.1)/(s2 + 0.1))^(kappa_s/kappa).
  TpParams prm = bbm();
  prm.kappa_s0 = 0.005;
  std::vector<double> hv = history(18, 0.2, 0.8);
  Vec6 sig = isotropic(0.1);
  TpResult r = step_from(prm, hv, sig, Vec6{}, 0.05, 0.3, 20.0, 20.0, TpSwitches{true, false});
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_NEAR(stress_p(sig), 0.1 * std::pow(0.15 / 0.4, 0.25), 1e-5 * 0.1);
  EXPECT_DOUBLE_EQ(hv[2], 1.0);
  EXPECT_NEAR(hv[1], 0.8, 1e-15);
  // Without the liquid-pressure unknown the suction terms are 0.
  sig = isotropic(0.1);
  r = step_from(prm, hv, sig, Vec6{}, 0.05, 0.3, 20.0, 20.0, TpSwitches{false, false});
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_NEAR(stress_p(sig), 0.1, 1e-15);

  // VUNT, K = 100: dp = K (alpha0 + 2 alpha2 (T - T0)) dT.
  prm = bbm();
  prm.model = 3;
  prm.kappa = 0.01;
  prm.alpha0 = 1e-5;
  prm.alpha2 = 1e-7;
  prm.t0 = 20.0;
  hv = history(21, 1.0, 0.8);
  sig = isotropic(0.1);
  r = step_from(prm, hv, sig, Vec6{}, 0.0, 0.0, 20.0, 80.0, TpSwitches{false, true});
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_NEAR(stress_p(sig), 0.1 + 100.0 * (1e-5 * 60.0 + 1e-7 * 3600.0), 1e-12);
  // Without the temperature unknown the thermal terms are 0.
  sig = isotropic(0.1);
  r = step_from(prm, hv, sig, Vec6{}, 0.0, 0.0, 20.0, 80.0, TpSwitches{false, false});
  EXPECT_NEAR(stress_p(sig), 0.1, 1e-15);
}

// Wetting at constant p = 0.4 from s = 0.2 on the loading-collapse curve to s = 0: the plastic
// collapse (lambda0 - kappa) ln(0.4/p0*_i) less the elastic swelling kappa_s ln 3, in void ratio,
// over 1 + e0 = 2: 0.029066.
TEST(TpIntegration, WettingCollapse) {
  TpParams prm = bbm();
  prm.kappa_s0 = 0.005;
  const double s0 = 0.2, p = 0.4;
  const double lambda_s = 0.2 * (0.75 + 0.25 * std::exp(-12.5 * s0));
  const double a = 0.18 / (lambda_s - 0.02);
  const double p0s = 0.1 * std::pow(p / 0.1, 1.0 / a);
  std::vector<double> hv = history(18, p0s, 1.0);
  Vec6 sig = isotropic(p);
  ASSERT_NEAR(yield_of_stress_tp(prm, TpPoint{p0s, 1.0}, s0, 20.0, sig), 0.0, 1e-12);
  const TpSwitches sw{true, false};
  const int nsteps = 40;
  for (int n = 0; n < nsteps; ++n) {
    const double s_old = s0 * (1.0 - double(n) / nsteps), s_new = s0 * (1.0 - double(n + 1) / nsteps);
    // The volumetric strain that keeps p at 0.4 (secant iteration on the point's response).
    auto p_after = [&](double dev) {
      std::vector<double> trial = hv;
      Vec6 st = sig;
      const TpResult r = step_from(prm, trial, st, isotropic(dev / 3.0), s_old, s_new, 20.0, 20.0, sw);
      EXPECT_EQ(r.status, tp_ok);
      return stress_p(st) - p;
    };
    double x0 = 0.0, x1 = 1e-4, f0 = p_after(x0), f1 = p_after(x1);
    for (int it = 0; it < 30 && std::fabs(f1) > 1e-13; ++it) {
      const double x2 = x1 - f1 * (x1 - x0) / (f1 - f0);
      x0 = x1, f0 = f1, x1 = x2, f1 = p_after(x1);
    }
    const TpResult r = step_from(prm, hv, sig, isotropic(x1 / 3.0), s_old, s_new, 20.0, 20.0, sw);
    ASSERT_EQ(r.status, tp_ok);
  }
  EXPECT_NEAR(stress_p(sig), p, 1e-10);
  EXPECT_NEAR(hv[0], p, 1e-4 * p);  // saturated: p0* = p0 = p
  EXPECT_NEAR((1.0 - hv[1]) / 2.0, 0.029066, 0.01 * 0.029066);
}

// Start of the step, strain pairs, extra strain.
TEST(TpIntegration, HistorySlots) {
  const TpParams prm = bbm();
  const Vec6 deps = vec(1e-4, 2e-4, 3e-4, 4e-4, 5e-4, 6e-4);
  struct Case {
    int nhv, first_pair;
  };
  for (const Case c : {Case{18, 7}, Case{20, 0}, Case{21, 9}, Case{24, 9}}) {
    std::vector<double> hv = history(c.nhv, 0.5, 0.8);
    for (int k = 7; k <= c.nhv; ++k) hv[k - 1] = 0.01 * k;
    hv[0] = hv[1] = hv[2] = 99.0;  // stale current values from an earlier iteration
    std::vector<double> before = hv;
    TpStep st;
    st.sig0 = isotropic(0.1);
    st.deps = deps;
    const TpResult r = upd_stress_tp(prm, st, view(hv));
    ASSERT_EQ(r.status, tp_ok) << c.nhv;
    EXPECT_DOUBLE_EQ(hv[0], 0.5) << c.nhv;
    EXPECT_NEAR(hv[1], 0.8 - 1.8 * 6e-4, 1e-6) << c.nhv;
    for (int k = 7; k <= c.nhv; ++k) {
      const int j = k - c.first_pair;  // 0-based offset in the pairs
      const bool current = c.first_pair > 0 && j >= 0 && j < 12 && j % 2 == 1;
      const double expected = current ? before[k - 2] + deps(j / 2 + 1) : before[k - 1];
      EXPECT_DOUBLE_EQ(hv[k - 1], expected) << c.nhv << " slot " << k;
    }
  }

  // An extra volumetric strain (tension positive, as the driver holds it) is taken out of the
  // increment first and hardens p0* and changes e by itself.
  std::vector<double> hv = history(18, 0.5, 0.8);
  TpStep st;
  st.sig0 = isotropic(0.1);
  st.deps = isotropic(1e-3);
  st.with_extra = true;
  st.extra = isotropic(-1e-3);
  const TpResult r = upd_stress_tp(prm, st, view(hv));
  ASSERT_EQ(r.status, tp_ok);
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(r.sig(k), 0.1, 1e-15);
  EXPECT_NEAR(hv[0], 0.5 + 1.8 * 0.5 * 3e-3 / 0.18, 1e-12);
  EXPECT_NEAR(hv[1], 0.8 - 1.8 * 3e-3, 1e-12);
  // The call leaves the extra strain sign-changed, compression positive.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.extra(k), -st.extra(k)) << k;
}

// What the integration returns on its ordinary and failing paths.
TEST(TpIntegration, StatusAndMessages) {
  struct Case {
    const char* what;
    TpParams prm;
    Vec6 sig0, deps;
    double p0s;
    int status;
    double flag;  // slot 3 after the call (0: left as it was)
    std::vector<std::string> lines;
  };
  TpParams zero_tol = bbm();
  zero_tol.ps0 = 0.0;
  TpParams tiny_iterations = bbm();
  tiny_iterations.itermaxs = 1;
  tiny_iterations.tol_e = 1e-14;
  TpParams plastic_iterations = bbm();
  plastic_iterations.itermaxs = 1;
  plastic_iterations.tol_p = 1e-14;
  TpParams many_elastic = bbm();
  many_elastic.itermaxs = 3;
  many_elastic.n_acc = 2;
  many_elastic.tol_e = 1e-14;
  TpParams many_plastic = many_elastic;
  many_plastic.tol_p = 1e-14;
  // Every sub-increment is accepted at its second try at the latest; the looser tolerances let
  // the later, smaller ones pass at once after the count has passed half the limit.
  TpParams slow_elastic = many_elastic;
  slow_elastic.tol_e = 0.025;
  TpParams slow_plastic = many_plastic;
  slow_plastic.tol_p = 2.5e-4;
  TpParams no_shear = bbm();
  no_shear.model = 3;
  no_shear.nu = 0.5;
  // A softening modulus beyond the elastic stiffness (f.De.g + H <= 0): the dry side of critical
  // state, p = 0.05 < p0/2 on the surface of p0* = 0.3, with a tiny lambda0 - kappa, loaded
  // further along its deviator.
  TpParams softening = bbm();
  softening.lambda0 = 0.02 + 1e-6;
  const double a_dry = std::sqrt(0.05 * 0.25 / 3.0) / std::sqrt(3.0);  // 3 J^2 = p (p0 - p)
  const Vec6 dry = vec(0.05 + 2 * a_dry, 0.05 - a_dry, 0.05 - a_dry);
  const std::vector<Case> cases{
      {"zero stress, zero increments", zero_tol, Vec6{}, Vec6{}, 0.1, tp_ok, -1.0, {}},
      {"zero increments inside", bbm(), isotropic(0.1), Vec6{}, 0.3, tp_ok, 1.0, {}},
      {"zero increments on the surface", bbm(), isotropic(0.3), Vec6{}, 0.3, tp_ok, -1.0, {}},
      {"elastic tries exhausted", tiny_iterations, isotropic(0.1), isotropic(0.01), 5.0, tp_failed, 0.0,
       {" Subroutine upd_stress_tp > Elastic integration does not converge, iter_e=itermaxs=           2",
        " Element:           7", " Gauss point:           3"}},
      {"plastic tries exhausted", plastic_iterations, isotropic(0.1), isotropic(0.01), 0.1, tp_failed, 0.0,
       {" Subroutine upd_stress_tp > Plastic integration does not converge, iter_p=itermaxs=           2",
        " Element:           7", " Gauss point:           3"}},
      {"elastic sub-increments beyond the limit", many_elastic, isotropic(0.1), isotropic(0.01), 5.0, tp_failed, 0.0,
       {"  too much iterations in elastic"}},
      {"plastic sub-increments beyond the limit", many_plastic, isotropic(0.1), isotropic(0.01), 0.1, tp_failed, 0.0,
       {"  too much iterations "}},
      {"more than half the elastic sub-increments", slow_elastic, isotropic(0.1), isotropic(0.01), 5.0, tp_slow, 1.0, {}},
      {"more than half the plastic sub-increments", slow_plastic, isotropic(0.1), isotropic(0.01), 0.1, tp_slow, -1.0, {}},
      {"softening beyond the elastic stiffness", softening, dry, vec(1e-3, -5e-4, -5e-4), 0.3, tp_failed, 0.0,
       {" Subroutine upd_stress_tp > no plastic multiplier (f.De.g + H <= 0), iter_p=           1",
        " Element:           7", " Gauss point:           3"}},
      {"singular elastic matrix", no_shear, isotropic(0.1), isotropic(0.01), 0.1, tp_failed, 0.0,
       {" Subroutine upd_stress_tp > singular elastic matrix, iter_p=           1", " Element:           7",
        " Gauss point:           3"}},
  };
  for (const Case& c : cases) {
    std::vector<double> hv = history(18, c.p0s, 0.8, 0.0);
    TpStep st;
    st.sig0 = c.sig0;
    st.deps = c.deps;
    st.iel = 7;
    st.igp = 3;
    const TpResult r = upd_stress_tp(c.prm, st, view(hv));
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_DOUBLE_EQ(hv[2], c.flag) << c.what;
    EXPECT_EQ(r.lines, c.lines) << c.what;
    if (c.status != tp_failed && c.deps.a == Vec6{}.a) {
      for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(r.sig(k), c.sig0(k)) << c.what;
      EXPECT_DOUBLE_EQ(hv[0], c.p0s) << c.what;
    }
  }
}

}  // namespace
}  // namespace porvane::mechanics::tp
