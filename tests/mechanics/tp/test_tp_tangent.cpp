#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tp_fixture.hpp"

namespace porvane::mechanics::tp {
namespace {

using testing::isotropic;
using testing::vec;

TpParams material(int shape, double m, int lc_form, double alpha_pot) {
  TpParams prm = testing::bbm();
  prm.lc_form = lc_form;
  prm.m = m;
  prm.alpha_pot = alpha_pot;
  prm.alpha0 = 1e-5;
  prm.alpha2 = 1e-7;
  prm.alpha1 = 5e-4;
  prm.alpha3 = 1e-5;
  prm.t0 = 20.0;
  prm.kappa_s0 = 0.008;
  prm.ps0 = 0.01;
  prm.k_ps = lc_form == 1 ? 0.1 : 0.0;
  if (lc_form == 3) {
    prm.lc2 = 0.5;
    prm.lc3 = 0.1;
  }
  if (shape == 1) prm.yield = prm.potential = DevShape{1, 25.0, 0, 0};
  if (shape == 2) prm.yield = prm.potential = DevShape{2, 1.0, 0.5, 0.25};
  return prm;
}

// The stress p + c (direction) on the yield surface, c found in closed form (F is quadratic in c
// at fixed p and Lode angle).
Vec6 on_surface(const TpParams& prm, const TpPoint& pt, double s, double t, double p, const Vec6& dev) {
  Vec6 sig = dev;
  for (int k = 1; k <= 3; ++k) sig(k) += p;
  const double f0 = yield_of_stress_tp(prm, pt, s, t, sig);
  const double deviatoric = f0 - yield_value_tp(prm, pt, s, t, p, 0.0, 0.0);
  const double c = std::sqrt((deviatoric - f0) / deviatoric);
  for (int k = 1; k <= 6; ++k) sig(k) = (k <= 3 ? p : 0.0) + c * dev(k);
  return sig;
}

// A first-order step d sigma = Dep d eps + bT dT + bs ds with the hardening of its plastic
// volumetric strain stays on the yield surface to second order; the elastic step leaves it.
TEST(TpTangent, FirstOrderStepsStayOnTheYieldSurface) {
  const TpSwitches both{true, true};
  for (int shape : {1, 2, 3})
    for (double m : {1.1, 0.0})
      for (int form : {1, 3}) {
        if (form == 3 && !(m > 0.0)) continue;  // form 3 leaves out the slope's suction term
        const std::string what = "shape " + std::to_string(shape) + ", M " + std::to_string(m) + ", form " + std::to_string(form);
        const TpParams prm = material(shape, m, form, 0.7);
        TpPoint pt{0.3, 0.8};
        const double s = 0.2, t = 40.0;
        const Vec6 sig = on_surface(prm, pt, s, t, 0.12, vec(0.08, -0.03, -0.05, 0.02, -0.01, 0.015));
        ASSERT_NEAR(yield_of_stress_tp(prm, pt, s, t, sig), 0.0, 1e-12) << what;
        const double h = 1e-6;
        const Vec6 deps = vec(2 * h, 0.5 * h, -0.3 * h, 0.4 * h, 0.1 * h, -0.2 * h);
        const double ds = -h, dt = 50 * h;
        const TangentMatrix dep = elastoplastic_matrix_tp(prm, pt, sig, s, t);
        const TangentColumn bt = dstress_dtemp_tp(prm, pt, sig, s, t, both);
        const TangentColumn bs = dstress_dsuction_tp(prm, pt, sig, s, t, both);
        ASSERT_TRUE(dep.plastic && bt.plastic && bs.plastic) << what;
        Vec6 dsig, dsig_el;
        const Mat6 de = elastic_moduli_tp(prm, pt, stress_p(sig), s, 0.0);
        const Vec6 tv = thermal_modulus_tp(prm, pt, stress_p(sig), s, t);
        const Vec6 wv = suction_modulus_tp(prm, pt, stress_p(sig), s);
        for (int i = 1; i <= 6; ++i) {
          dsig(i) = bt.b(i) * dt + bs.b(i) * ds;
          dsig_el(i) = tv(i) * dt + wv(i) * ds;
          for (int j = 1; j <= 6; ++j) {
            dsig(i) += dep.d(i, j) * deps(j);
            dsig_el(i) += de(i, j) * deps(j);
          }
        }
        // Plastic volumetric strain: the total less the elastic one, (dp - t dT - w ds)/K.
        const double k = bulk_modulus_tp(prm, pt, stress_p(sig), s);
        const double dp = stress_p(dsig);
        const double devp = vol_strain_tp(deps) - (dp - tv(1) * dt - wv(1) * ds) / k;
        TpPoint after = pt;
        after.p0s = upd_p0_tp(prm, pt, devp, 0.0);
        Vec6 sig_p, sig_e;
        for (int i = 1; i <= 6; ++i) {
          sig_p(i) = sig(i) + dsig(i);
          sig_e(i) = sig(i) + dsig_el(i);
        }
        const double f_plastic = yield_of_stress_tp(prm, after, s + ds, t + dt, sig_p);
        const double f_elastic = yield_of_stress_tp(prm, pt, s + ds, t + dt, sig_e);
        EXPECT_LT(std::fabs(f_plastic), 1e-3 * std::fabs(f_elastic)) << what;
      }
}

TEST(TpTangent, AssociatedFlowGivesASymmetricMatrix) {
  for (int shape : {1, 2, 3}) {
    const TpParams prm = material(shape, 1.1, 1, 1.0);
    const TpPoint pt{0.3, 0.8};
    const Vec6 sig = vec(0.3, 0.2, 0.15, 0.03, -0.02, 0.01);
    const TangentMatrix dep = elastoplastic_matrix_tp(prm, pt, sig, 0.2, 40.0);
    for (int i = 1; i <= 6; ++i)
      for (int j = i + 1; j <= 6; ++j) EXPECT_NEAR(dep.d(i, j), dep.d(j, i), 1e-9 * std::fabs(dep.d(1, 1))) << shape;
  }
}

// On the normal compression line dp/d eps_v = (1 + e) p/lambda0.
TEST(TpTangent, IsotropicCompressionOnTheNormalLine) {
  TpParams prm = testing::bbm();
  const TpPoint pt{0.1, 1.0};
  const TangentMatrix dep = elastoplastic_matrix_tp(prm, pt, isotropic(0.1), 0.0, 20.0);
  ASSERT_TRUE(dep.plastic);
  double sum = 0.0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) sum += dep.d(i, j);
  EXPECT_NEAR(sum / 9.0, 2.0 * 0.1 / 0.2, 1e-12);
  // Shear is elastic there: the correction acts on the normal components only.
  const Mat6 de = elastic_moduli_tp(prm, pt, 0.1, 0.0, 0.0);
  EXPECT_DOUBLE_EQ(dep.d(4, 4), de(4, 4));
  EXPECT_DOUBLE_EQ(dep.d(1, 4), 0.0);
}

TEST(TpTangent, ApexOfThePotentialHasNoHardening) {
  // At p = (p0 - ps)/2 the potential has no volumetric gradient: tr = 0, H = 0, Dep g = 0.
  const TpParams prm = material(3, 1.0, 1, 1.0);
  const TpPoint pt{0.3, 0.8};
  const double p0 = hardening_state_tp(prm, pt, 0.0, 20.0).p0, ps = 0.01;
  const double p = 0.5 * (p0 - ps);
  const Vec6 sig = on_surface(prm, pt, 0.0, 20.0, p, vec(0.1, -0.05, -0.05));
  const Vec6 g = potential_tp(prm, pt, 0.0, 20.0, sig);
  EXPECT_NEAR(g(1) + g(2) + g(3), 0.0, 1e-12);
  const TangentMatrix dep = elastoplastic_matrix_tp(prm, pt, sig, 0.0, 20.0);
  for (int i = 1; i <= 6; ++i) {
    double r = 0.0;
    for (int j = 1; j <= 6; ++j) r += dep.d(i, j) * g(j);
    EXPECT_NEAR(r, 0.0, 1e-10);
  }
}

TEST(TpTangent, ColumnsFollowTheirSwitchesAndWeights) {
  TpParams prm = material(3, 1.1, 1, 0.7);
  const TpPoint pt{0.3, 0.8};
  const Vec6 sig = on_surface(prm, pt, 0.2, 40.0, 0.2, vec(0.05, -0.02, -0.03, 0.01));
  // No temperature unknown: no temperature column.
  const TangentColumn none = dstress_dtemp_tp(prm, pt, sig, 0.2, 40.0, TpSwitches{true, false});
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(none.b(i), 0.0);
  // Form 3: dF/dT = 0, bT = t - De g (f.t)/den: the temperature column is smaller than t but not 0.
  prm.lc_form = 3;
  prm.lc2 = 0.5;
  prm.lc3 = 0.1;
  const TangentColumn b3 = dstress_dtemp_tp(prm, pt, sig, 0.2, 40.0, TpSwitches{true, true});
  const Vec6 t3 = thermal_modulus_tp(prm, pt, stress_p(sig), 0.2, 40.0);
  EXPECT_LT(std::fabs(b3.b(1)), std::fabs(t3(1)) + 1e-15);
  prm = material(3, 1.1, 1, 0.7);
  // The weight chi = s/(s + s_chi) scales the plastic correction of the suction column.
  const TangentColumn chi1 = dstress_dsuction_tp(prm, pt, sig, 0.2, 40.0, TpSwitches{true, true});
  const Vec6 w1 = suction_modulus_tp(prm, pt, stress_p(sig), 0.2);
  prm.s_chi = 0.2;
  const TangentColumn chi_half = dstress_dsuction_tp(prm, pt, sig, 0.2, 40.0, TpSwitches{true, true});
  const Vec6 w_half = suction_modulus_tp(prm, pt, stress_p(sig), 0.2);
  // With chi = 1/2 the weight also halves (f.w) through w: correction = chi De g (Fs + f.w)/den.
  const Vec6 f = yield_tp(prm, pt, 0.2, 40.0, sig);
  double fw1 = 0.0, fwh = 0.0;
  for (int i = 1; i <= 6; ++i) fw1 += f(i) * w1(i), fwh += f(i) * w_half(i);
  const double fs = dyield_dsuction_tp(prm, pt, 0.2, 40.0, sig);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR((chi_half.b(i) - w_half(i)) / (chi1.b(i) - w1(i)), 0.5 * (fs + fwh) / (fs + fw1), 1e-10);
  // Without the liquid-pressure unknown Fs is left out of the suction column.
  const TangentColumn nofs = dstress_dsuction_tp(prm, pt, sig, 0.2, 40.0, TpSwitches{false, true});
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR((nofs.b(i) - w_half(i)) / (chi_half.b(i) - w_half(i)), fwh / (fs + fwh), 1e-10);
}

TEST(TpTangent, NoPlasticMultiplierGivesTheElasticTerms) {
  // A softening modulus beyond the elastic stiffness, f.De.g + H <= 0: the dry side of critical
  // state (p < p0/2, dilatant flow) with a tiny lambda0 - kappa.
  TpParams prm = material(3, 1.0, 1, 1.0);
  prm.lambda0 = 0.02 + 1e-6;
  const TpPoint pt{0.3, 0.8};
  const Vec6 sig = on_surface(prm, pt, 0.0, 20.0, 0.05, vec(0.1, -0.05, -0.05));
  const TangentMatrix dep = elastoplastic_matrix_tp(prm, pt, sig, 0.0, 20.0);
  EXPECT_FALSE(dep.plastic);
  const Mat6 de = elastic_moduli_tp(prm, pt, stress_p(sig), 0.0, 0.0);
  for (int i = 1; i <= 36; ++i) EXPECT_DOUBLE_EQ(dep.d.a[i - 1], de.a[i - 1]);
  const TangentColumn bs = dstress_dsuction_tp(prm, pt, sig, 0.0, 20.0, TpSwitches{true, true});
  EXPECT_FALSE(bs.plastic);
}

}  // namespace
}  // namespace porvane::mechanics::tp
