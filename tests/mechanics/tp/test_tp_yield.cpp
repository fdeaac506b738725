#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tp_fixture.hpp"

namespace porvane::mechanics::tp {
namespace {

using testing::isotropic;
using testing::vec;

// A material for the derivative table: every term of the surface switched on.
TpParams table_material(int shape, double m, int lc_form) {
  TpParams prm = testing::bbm();
  prm.lc_form = lc_form;
  prm.m = m;
  prm.alpha_pot = 0.6;
  prm.beta2 = 1.5;
  prm.alpha1 = 5e-4;
  prm.alpha3 = 1e-5;
  prm.t0 = 20.0;
  prm.k_ps = 0.1;
  prm.ps0 = 0.01;
  if (lc_form == 3) {
    prm.lc2 = 0.5;  // c2
    prm.lc3 = 0.1;  // c3
  }
  DevShape sh;
  sh.option = shape;
  if (shape == 1) sh.p1 = 25.0;
  if (shape == 2) sh = {2, 1.0, 0.5, 0.25};
  prm.yield = prm.potential = sh;
  return prm;
}

Vec6 plus(Vec6 v, int k, double h) {
  v(k) += h;
  return v;
}

// Derivatives against central differences, for every shape, both slope laws and both forms of
// the loading-collapse curve.
TEST(TpYield, DerivativesAgreeWithCentralDifferences) {
  const Vec6 sig = vec(0.3, 0.2, 0.15, 0.03, -0.02, 0.01);
  const double s = 0.2, t = 40.0, h = 1e-6;
  for (int shape : {1, 2, 3})
    for (double m : {1.1, 0.0})
      for (int form : {1, 3}) {
        const std::string what = "shape " + std::to_string(shape) + (m > 0 ? ", M > 0" : ", default slope") +
                                 ", LC form " + std::to_string(form);
        TpParams prm = table_material(shape, m, form);
        const TpPoint pt{0.3, 0.8};
        const Vec6 f = yield_tp(prm, pt, s, t, sig);
        const Vec6 g = potential_tp(prm, pt, s, t, sig);
        const double p = stress_p(sig), j = stress_j(sig, p), theta = lode_angle_tp(sig, p, j);
        const Vec6 dtheta = lode_angle_deriv_tp(sig, p, j, theta);
        for (int k = 1; k <= 6; ++k) {
          const Vec6 a = plus(sig, k, h), b = plus(sig, k, -h);
          const double fd_f = (yield_of_stress_tp(prm, pt, s, t, a) - yield_of_stress_tp(prm, pt, s, t, b)) / (2 * h);
          const double fd_g = (potential_value_tp(prm, pt, s, t, a) - potential_value_tp(prm, pt, s, t, b)) / (2 * h);
          const double ta = lode_angle_tp(a, stress_p(a), stress_j(a, stress_p(a)));
          const double tb = lode_angle_tp(b, stress_p(b), stress_j(b, stress_p(b)));
          EXPECT_NEAR(f(k), fd_f, 1e-6 * (1.0 + std::fabs(fd_f))) << what << ", dF/dsigma" << k;
          EXPECT_NEAR(g(k), fd_g, 1e-6 * (1.0 + std::fabs(fd_g))) << what << ", dG/dsigma" << k;
          EXPECT_NEAR(dtheta(k), (ta - tb) / (2 * h), 1e-5) << what << ", dtheta/dsigma" << k;
        }
        // Hardening modulus: H = -dF/dp0* dp0*/d eps_v tr, with dF/dp0* by differences.
        TpPoint up = pt, down = pt;
        up.p0s += h;
        down.p0s -= h;
        const double df_dp0s = (yield_of_stress_tp(prm, up, s, t, sig) - yield_of_stress_tp(prm, down, s, t, sig)) / (2 * h);
        const double dp0s_deps = form == 1 ? 1.8 * 0.3 / 0.18 : 1.0 / 0.18;
        const double tr = 0.7;
        EXPECT_NEAR(hardening_modulus_tp(prm, pt, s, t, p, tr), -df_dp0s * dp0s_deps * tr,
                    1e-6 * (1.0 + std::fabs(df_dp0s * dp0s_deps))) << what << ", H";
        // Temperature: the tensile strength is held constant (rho = 0) as the derivative takes it.
        const double fd_t = (yield_of_stress_tp(prm, pt, s, t + 1e-4, sig) - yield_of_stress_tp(prm, pt, s, t - 1e-4, sig)) / 2e-4;
        EXPECT_NEAR(dyield_dtemp_tp(prm, pt, s, t, sig), fd_t, 1e-6 * (1.0 + std::fabs(fd_t))) << what << ", dF/dT";
        // Suction: form 3 leaves out the suction terms of ps and of the default slope.
        if (form == 3 && !(m > 0.0)) continue;
        if (form == 3) prm.k_ps = 0.0;
        const double fd_s = (yield_of_stress_tp(prm, pt, s + h, t, sig) - yield_of_stress_tp(prm, pt, s - h, t, sig)) / (2 * h);
        EXPECT_NEAR(dyield_dsuction_tp(prm, pt, s, t, sig), fd_s, 1e-6 * (1.0 + std::fabs(fd_s))) << what << ", dF/ds";
      }
}

// A stress 1e-9 from a triaxial state: the Lode-angle derivative is held finite, so the
// gradient keeps the size it has elsewhere instead of growing as 1/cos 3 theta.
TEST(TpYield, GradientStaysBoundedNextToTriaxialStates) {
  for (int shape : {1, 2, 3}) {
    const TpParams prm = table_material(shape, 1.1, 1);
    const TpPoint pt{0.3, 0.8};
    for (const Vec6& sig : {vec(0.4, 0.2, 0.2 + 1e-9), vec(0.2, 0.3, 0.3 - 1e-9), vec(0.4, 0.2, 0.2)}) {
      const Vec6 f = yield_tp(prm, pt, 0.0, 20.0, sig);
      double n = 0.0;
      for (int k = 1; k <= 6; ++k) n += f(k) * f(k);
      EXPECT_TRUE(std::isfinite(n)) << shape;
      EXPECT_LT(std::sqrt(n), 5.0) << shape;
      const Vec6 g = potential_tp(prm, pt, 0.0, 20.0, sig);
      for (int k = 1; k <= 6; ++k) EXPECT_TRUE(std::isfinite(g(k)));
    }
  }
}

TEST(TpYield, LodeAngleAndShapes) {
  // Triaxial compression (one principal stress larger in compression) is theta = -pi/6.
  const Vec6 tc = vec(0.5, 0.2, 0.2);
  const double p = stress_p(tc);
  EXPECT_NEAR(lode_angle_tp(tc, p, stress_j(tc, p)), -std::numbers::pi / 6.0, 1e-7);
  const Vec6 te = vec(0.5, 0.5, 0.2);
  EXPECT_NEAR(lode_angle_tp(te, stress_p(te), stress_j(te, stress_p(te))), std::numbers::pi / 6.0, 1e-7);
  EXPECT_DOUBLE_EQ(lode_angle_tp(isotropic(0.3), 0.3, 0.0), 0.0);
  // On the compression meridian g = gref, so the slope there is M itself.
  for (const DevShape& sh : {DevShape{1, 30.0, 0, 0}, DevShape{2, 1.3, 0.4, 0.3}, DevShape{3, 0, 0, 0}}) {
    const ShapeValue v = dev_shape_tp(sh, -std::numbers::pi / 6.0);
    EXPECT_NEAR(v.g, v.gref, 1e-12) << sh.option;
    const double d = 1e-6;
    EXPECT_NEAR(dev_shape_tp(sh, 0.1).dg, (dev_shape_tp(sh, 0.1 + d).g - dev_shape_tp(sh, 0.1 - d).g) / (2 * d), 1e-8) << sh.option;
  }
}

TEST(TpYield, IsotropicStressHasAVolumetricGradient) {
  const TpParams prm = table_material(1, 1.1, 1);
  const TpPoint pt{0.3, 0.8};
  const Vec6 f = yield_tp(prm, pt, 0.0, 20.0, isotropic(0.1));
  const Hardening h = hardening_state_tp(prm, pt, 0.0, 20.0);
  const double mhat = 1.1 / dev_shape_tp(prm.yield, 0.0).gref;
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(f(k), mhat * mhat * (h.ps - h.p0 + 0.2) / 3.0, 1e-14);
  for (int k = 4; k <= 6; ++k) EXPECT_DOUBLE_EQ(f(k), 0.0);
}

// Points of the loading-collapse curve, form 1: p0 = pc (p0*/pc)^((lambda0 - kappa)/(lambda(s) - kappa)),
// lambda(s) = lambda0 (r + (1 - r) exp(-beta s)).
TEST(TpYield, LoadingCollapseCurve) {
  TpParams prm = testing::bbm();
  const TpPoint pt{0.2, 0.8};
  EXPECT_NEAR(hardening_state_tp(prm, pt, 0.0, 0.0).p0, 0.2, 1e-14);
  EXPECT_NEAR(hardening_state_tp(prm, pt, 0.1, 0.0).p0, 0.237377, 1e-6);
  EXPECT_NEAR(hardening_state_tp(prm, pt, 0.5, 0.0).p0, 0.260916, 1e-6);
  // Beyond x = 40 the curve takes lambda0 r exactly.
  const double a = 0.18 / (0.2 * 0.75 - 0.02);
  EXPECT_NEAR(hardening_state_tp(prm, pt, 4.0, 0.0).p0, 0.1 * std::pow(2.0, a), 1e-12);
  // Temperature: p0*T = p0* + 2 (alpha1 + alpha3 |dT|) dT.
  prm.alpha1 = 1e-3;
  prm.alpha3 = 1e-5;
  prm.t0 = 20.0;
  EXPECT_NEAR(hardening_state_tp(prm, pt, 0.0, 10.0).p0, 0.2 + 2.0 * (1e-3 + 1e-4) * -10.0, 1e-14);
  // Form 3: p0 = ((lambda0 - kappa) p0* + pc c)/(c + lambda0 - kappa), c = max(0, c2 - c3 ln((s + 0.1)/0.1)).
  prm.lc_form = 3;
  prm.lc2 = 0.05;
  prm.lc3 = 0.1;
  EXPECT_NEAR(hardening_state_tp(prm, pt, 0.0, 50.0).p0, (0.18 * 0.2 + 0.1 * 0.05) / 0.23, 1e-14);
  EXPECT_NEAR(hardening_state_tp(prm, pt, 1.0, 50.0).p0, 0.2, 1e-14);
  EXPECT_DOUBLE_EQ(dyield_dsuction_tp(prm, pt, 1.0, 50.0, vec(0.1, 0.2, 0.3)), 0.0);
  EXPECT_DOUBLE_EQ(dyield_dtemp_tp(prm, pt, 1.0, 50.0, vec(0.1, 0.2, 0.3)), 0.0);
}

}  // namespace
}  // namespace porvane::mechanics::tp
