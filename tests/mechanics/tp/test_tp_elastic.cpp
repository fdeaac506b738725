#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "tp_fixture.hpp"

namespace porvane::mechanics::tp {
namespace {

using testing::bbm;
using testing::isotropic;
using testing::vec;

TEST(TpElastic, VuntIsLinearElastic) {
  TpParams prm = bbm();
  prm.model = 3;
  prm.kappa = 0.01;
  prm.k_min = 0.0;
  const TpPoint pt{1.0, 0.7};
  // K = 1/kappa whatever p and e; G = 3(1 - 2 nu) K/(2(1 + nu)).
  for (double p : {-0.5, 0.0, 0.1, 3.0}) {
    const Mat6 d = elastic_moduli_tp(prm, pt, p, 0.0, 0.0);
    EXPECT_NEAR(d(1, 1), 100.0 + 4.0 / 3.0 * 46.153846, 1e-5);
    EXPECT_NEAR(d(2, 3), 100.0 - 2.0 / 3.0 * 46.153846, 1e-5);
    EXPECT_NEAR(d(4, 4), 46.153846, 1e-6);
    EXPECT_DOUBLE_EQ(d(1, 4), 0.0);
    EXPECT_DOUBLE_EQ(d(4, 5), 0.0);
  }
  // Oedometric strain through the integration: the stress grows by De (1e-3, 0, 0).
  std::vector<double> hv = testing::history(21, 1.0, 0.7);
  TpStep step;
  step.sig0 = isotropic(0.1);
  step.deps = vec(1e-3, 0.0, 0.0);
  const TpResult r = upd_stress_tp(prm, step, testing::view(hv));
  ASSERT_EQ(r.status, tp_ok);
  EXPECT_NEAR(r.sig(1) - 0.1, 0.161538, 1e-6);
  EXPECT_NEAR(r.sig(2) - 0.1, 0.069231, 1e-6);
  EXPECT_NEAR(r.sig(3) - 0.1, 0.069231, 1e-6);
  EXPECT_DOUBLE_EQ(hv[2], 1.0);  // ended elastic
}

TEST(TpElastic, BulkAndShearModuli) {
  struct Case {
    const char* what;
    double p, s, e, k_min, a_k1, a_k2, g0, q_lim, q_mean;
    double k, g;
  };
  const double nu_factor = 3.0 * (1.0 - 0.6) / (2.0 * 1.3);
  const std::array<Case, 7> cases{{
      {"BBM K = (1 + e) p/kappa", 0.2, 0.0, 0.5, 1e-6, 0, 0, 0, 0, 0, 1.5 * 0.2 / 0.02, nu_factor * 15.0},
      {"BBM at p <= 0 takes Kmin", -0.1, 0.0, 0.5, 2.0, 0, 0, 0, 0, 0, 2.0, nu_factor * 2.0},
      {"suction factor of kappa", 0.2, 0.1, 0.5, 1e-6, 0.5, 0.2, 0, 0, 0,
       1.5 * 0.2 / (0.02 * (1.0 + 0.5 * std::log(2.0) + 0.02)), 0.0},
      {"suction factor floored at 0.001", 0.2, 0.1, 0.5, 1e-6, -10.0, 0, 0, 0, 0, 1.5 * 0.2 / (0.02 * 0.001), 0.0},
      {"constant G0", 0.2, 0.0, 0.5, 1e-6, 0, 0, 25.0, 0, 3.0, 15.0, 25.0},
      {"G0 growing with p, degraded by q", 0.4, 0.0, 0.5, 1e-6, 0, 0, 25.0, 2.0, 1.0, 30.0,
       25.0 * std::pow(4.0, 0.2) / (1.0 + 0.385 * 0.5)},
      {"G0 at p <= 0 floored at 1e-6 MPa", -0.4, 0.0, 0.5, 1.0, 0, 0, 25.0, 2.0, 5.0, 1.0,
       25.0 * std::pow(1e-5, 0.2) / 1.385},
  }};
  for (const Case& c : cases) {
    TpParams prm = bbm();
    prm.k_min = c.k_min;
    prm.alpha_k1 = c.a_k1;
    prm.alpha_k2 = c.a_k2;
    prm.g0 = c.g0;
    prm.q_lim = c.q_lim;
    const TpPoint pt{0.3, c.e};
    const double k = bulk_modulus_tp(prm, pt, c.p, c.s);
    EXPECT_NEAR(k, c.k, 1e-9 * c.k) << c.what;
    const Mat6 d = elastic_moduli_tp(prm, pt, c.p, c.s, c.q_mean);
    const double g = c.g > 0.0 ? c.g : nu_factor * c.k;
    EXPECT_NEAR(d(5, 5), g, 1e-9 * g) << c.what;
    EXPECT_NEAR(d(1, 1) - d(1, 2), 2.0 * g, 1e-9 * g) << c.what;
    EXPECT_NEAR(d(1, 1) + 2.0 * d(1, 2), 3.0 * k, 1e-9 * k) << c.what;
  }
  // Variant 2 is BBM.
  TpParams two = bbm();
  two.model = 2;
  EXPECT_DOUBLE_EQ(bulk_modulus_tp(two, TpPoint{0.3, 0.5}, 0.2, 0.0), bulk_modulus_tp(bbm(), TpPoint{0.3, 0.5}, 0.2, 0.0));
}

TEST(TpElastic, ThermalAndSuctionVectors) {
  TpParams prm = bbm();
  prm.alpha0 = 1e-5;
  prm.alpha2 = 2e-7;
  prm.t0 = 20.0;
  prm.kappa_s0 = 0.005;
  const TpPoint pt{0.3, 0.5};
  const double k = 1.5 * 0.2 / 0.02;
  const Vec6 t = thermal_modulus_tp(prm, pt, 0.2, 0.0, 50.0);
  EXPECT_NEAR(t(1), k * (1e-5 + 2.0 * 2e-7 * 30.0), 1e-12);
  EXPECT_DOUBLE_EQ(t(3), t(1));
  EXPECT_DOUBLE_EQ(t(4), 0.0);

  // chi = 1: w = -K kappa_s/((1 + e)(s + 0.1)) on the normal components.
  Vec6 w = suction_modulus_tp(prm, pt, 0.2, 0.3);
  EXPECT_NEAR(w(1), -k * 0.005 / (1.5 * 0.4), 1e-12);
  EXPECT_DOUBLE_EQ(w(6), 0.0);
  // chi = s/(s + s_chi); at s = 0 chi = 0 and w = -1.
  prm.s_chi = 0.1;
  w = suction_modulus_tp(prm, pt, 0.2, 0.3);
  EXPECT_NEAR(w(2), 0.75 * (1.0 - k * 0.005 / (1.5 * 0.4)) - 1.0, 1e-12);
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 0.2, 0.0)(1), -1.0, 1e-15);
  prm.s_chi = 0.0;

  // VUNT: K' = K (1 + e), so w does not depend on e.
  prm.model = 3;
  EXPECT_NEAR(suction_modulus_tp(prm, TpPoint{0.3, 0.5}, 0.2, 0.3)(1),
              suction_modulus_tp(prm, TpPoint{0.3, 1.4}, 0.2, 0.3)(1), 1e-14);
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 0.2, 0.3)(1), -(1.0 / 0.02) * 0.005 / 0.4, 1e-12);
  prm.model = 1;

  // Pressure factor of kappa_s: 1 + alpha_sp ln(p/pref), never below 0.
  prm.alpha_sp = -0.2;
  prm.p_ref = 0.1;
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 0.2, 0.3)(1), -k * 0.005 * (1.0 - 0.2 * std::log(2.0)) / (1.5 * 0.4), 1e-12);
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 1e6, 0.3)(1), 0.0, 1e-12);
  // Swelling-pressure law: 1 below pref, 1e-20 above the swelling pressure of the dry density.
  prm.alpha_sp = 777.0;
  prm.rho_s = 2.7;
  prm.a0 = 3.0;  // psw = 10^3/1000 = 1 MPa
  prm.a1 = prm.a2 = 0.0;
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 0.09, 0.3)(1), -(1.5 * 0.09 / 0.02) * 0.005 / (1.5 * 0.4), 1e-12);
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 0.5, 0.3)(1) / -(1.5 * 0.5 / 0.02 * 0.005 / 0.6),
              1.0 - std::log(5.0) / std::log(10.0), 1e-12);
  EXPECT_NEAR(suction_modulus_tp(prm, pt, 1.5, 0.3)(1), 0.0, 1e-15);
}

TEST(TpElastic, SalinityScalesTheSwellingIndexOnlyWhereItsSlotExists) {
  TpParams prm = bbm();
  prm.kappa_s0 = 0.005;
  const TpPoint fresh{0.3, 0.5, 0.0}, faint{0.3, 0.5, 1e-9}, salty{0.3, 0.5, 1.0};
  const double w0 = suction_modulus_tp(prm, fresh, 0.2, 0.3)(1);
  EXPECT_NEAR(suction_modulus_tp(prm, faint, 0.2, 0.3)(1), w0, 1e-6 * std::fabs(w0));
  const double ws = suction_modulus_tp(prm, salty, 0.2, 0.3)(1);
  EXPECT_LT(std::fabs(ws), std::fabs(w0));
  EXPECT_GT(std::fabs(ws), 0.5 * std::fabs(w0));
  // With chi = 1 the column is -K kappa_s/((1 + e)(s + 0.1)), so its ratio is the salinity
  // factor.  By hand at sc = 1: D = 111.8 + 215.2 = 327, 0.5 ln(328/326) = 0.0030581135087180,
  // 1021344.8 times that less 464.1 is 2659.2883299389, over 4281.9601832559 (the same at
  // sc = 0, 0.5 ln(216.2/214.2) = 0.0046468735957297): 0.62104461884951.
  EXPECT_NEAR(ws / w0, 0.62104461884951, 1e-12);

  // Slot 23 is the salinity only with 23 history variables or more.
  for (int nhv : {18, 21, 22, 23, 24}) {
    std::vector<double> hv(nhv, 0.7);
    const TpPoint pt = point_of(testing::view(hv));
    EXPECT_DOUBLE_EQ(pt.salinity, nhv >= 23 ? 0.7 : 0.0) << nhv;
  }
}

TEST(TpElastic, HardeningAndVoidRatio) {
  TpParams prm = bbm();
  const TpPoint pt{0.3, 0.8};
  // Form 1: dp0* = (1 + e) p0* d eps_vp/(lambda0 - kappa).
  EXPECT_NEAR(upd_p0_tp(prm, pt, 0.01, 0.01), 0.3 + 1.8 * 0.3 * 0.01 / 0.18, 1e-14);
  EXPECT_DOUBLE_EQ(upd_p0_tp(prm, pt, -1.0, 0.01), 0.01);
  // Form 3: dp0* = d eps_vp/(lambda0 - kappa), bounded by p0min.
  prm.lc_form = 3;
  EXPECT_NEAR(upd_p0_tp(prm, pt, 0.01, 0.05), 0.3 + 0.01 / 0.18, 1e-14);
  EXPECT_DOUBLE_EQ(upd_p0_tp(prm, pt, -0.1, 0.05), 0.05);
  EXPECT_NEAR(upd_void_ratio_tp(pt, 0.02), 0.8 - 1.8 * 0.02, 1e-15);
  EXPECT_DOUBLE_EQ(vol_strain_tp(vec(1, 2, 3, 4, 5, 6)), 6.0);
  EXPECT_DOUBLE_EQ(stress_p(vec(1, 2, 3, 4, 5, 6)), 2.0);
  EXPECT_NEAR(stress_j(vec(1, 2, 3, 0.5, 0.0, 0.0), 2.0), std::sqrt(1.0 + 0.25), 1e-15);
}

}  // namespace
}  // namespace porvane::mechanics::tp
