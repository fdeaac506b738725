#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bexm_fixture.hpp"
#include "mechanics/bexm/bexm_integration.hpp"

using namespace porvane;
using namespace porvane::mechanics::bexm;
using namespace porvane::mechanics::bexm::test;

namespace {

// A point and the step whose integrated response the tangent must reproduce.
struct Setting {
  const char* what;
  BexmParams prm;
  std::vector<double> hv;
  Vec6 sig;
  Vec6 de;
  double s0 = 0.0, s1 = 0.0;
  double porosity = 0.4;
  double dtime = 1.0;
};

BexmStep step(const Setting& c, const Vec6& de, double s1, std::vector<double>& hv) {
  hv = c.hv;
  BexmLoad l;
  l.sig = c.sig;
  l.de = de;
  l.s_start = c.s0;
  l.s_end = s1;
  l.porosity = c.porosity;
  l.dtime = c.dtime;
  return upd_stress_bexm(c.prm, l, view(hv));
}

// Normally consolidated clay loaded further with some shear: LC active.  kappa_m switches the
// microstructure; eta the viscosity.
Setting loading(const char* what, double kappa_m, double eta) {
  Setting c;
  c.what = what;
  c.prm = clay();
  c.prm.kappa_m = kappa_m;
  c.prm.eta = eta;
  c.prm.tol_e = 0.5;
  c.sig = vec(0.32, 0.3, 0.3, 0.01, 0.0, 0.0);
  c.s0 = c.s1 = 2.0;
  c.hv = history(0.0, 0.3 + 2.0 - 1.0, 0.3 + 2.0 + 1.0, 0.1);
  // p0* that puts the start stress on the LC curve at s = 2.
  YieldPoint pt;
  pt.sig = c.sig;
  pt.s_macro = 2.0;
  double lo = 0.05, hi = 5.0;
  for (int k = 0; k < 200; ++k) {
    pt.p0s = 0.5 * (lo + hi);
    (bexm_yield(c.prm, pt).f_lc > 0.0 ? lo : hi) = pt.p0s;
  }
  c.hv[slot::p0s - 1] = pt.p0s;
  c.de = vec(2e-6, 1e-6, 1e-6, 1e-6, 0.0, 0.0);
  return c;
}

// Confined wetting with the microstructure on the SD line: SD active.
Setting wetting() {
  Setting c;
  c.what = "wetting on the SD line";
  c.prm = clay();
  c.prm.tol_e = 0.5;
  c.sig = isotropic(0.3);
  c.s0 = 2.0;
  c.s1 = 2.0 - 1e-4;
  c.hv = history(1.0, 0.3 + 2.0, 0.3 + 2.0 + 1.0, 0.1);
  c.de = Vec6{};
  return c;
}

}  // namespace

TEST(BexmTangent, AgreesWithTheIntegratedResponse) {
  const std::vector<Setting> settings{loading("LC, microstructure off", 0.0, 0.0),
                                      loading("LC with the microstructure", 0.02, 0.0),
                                      loading("LC, viscous", 0.0, 0.05), wetting()};
  for (const Setting& c : settings) {
    std::vector<double> hv;
    const BexmStep base = step(c, c.de, c.s1, hv);
    ASSERT_EQ(base.status, bexm_ok) << c.what;
    ASSERT_EQ(base.counts.substeps, 1) << c.what;
    const bool plastic = std::fabs(hv[slot::mult_lc]) >= c.prm.tol || std::fabs(hv[slot::mult_sd]) >= c.prm.tol;
    ASSERT_TRUE(plastic) << c.what;
    const BexmTangent t = tangent_bexm(c.prm, base.sig, 0.1, 0.1 + c.s1, {hv.data(), bexm_nhv}, c.porosity, c.dtime);
    ASSERT_EQ(t.status, tangent_ok) << c.what;

    // Strain columns: central differences of the end stress in the strain increment.
    const double h = 1e-7;
    double scale = 0.0;
    for (int i = 1; i <= 6; ++i) scale = std::max(scale, std::fabs(t.d(i, i)));
    for (int k = 1; k <= 6; ++k) {
      Vec6 dp = c.de, dm = c.de;
      dp(k) += h;
      dm(k) -= h;
      std::vector<double> w;
      const Vec6 sp = step(c, dp, c.s1, w).sig, sm = step(c, dm, c.s1, w).sig;
      for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(t.d(i, k), (sp(i) - sm(i)) / (2.0 * h), 2e-3 * scale)
            << c.what << ", D(" << i << ", " << k << ")";
    }
    // Suction column: both suctions move together.
    const double hs = 1e-6;
    std::vector<double> w;
    const Vec6 sp = step(c, c.de, c.s1 + hs, w).sig, sm = step(c, c.de, c.s1 - hs, w).sig;
    for (int i = 1; i <= 3; ++i) {
      const double fd = (sp(i) - sm(i)) / (2.0 * hs);
      EXPECT_NEAR(t.v_macro(i) + t.v_micro(i), fd, 0.02 * std::fabs(fd) + 1e-4)
          << c.what << ", d sigma_" << i << "/ds";
      EXPECT_NEAR(t.col_pl(i), -fd, 0.02 * std::fabs(fd) + 1e-4) << c.what;
      EXPECT_DOUBLE_EQ(t.col_pg(i), 1.0 - t.col_pl(i)) << c.what;
    }
  }
}

TEST(BexmTangent, ElasticAndSaturatedPoints) {
  struct Case {
    const char* what;
    double kappa_s, kappa_m, eta;
    double pl, pg;
    double mult_lc;
    double dtime;
    bool elastic;
    double pl_col, pg_col;  // expected normal entries of the columns; NAN: not fixed
  };
  const Case cases[] = {
      {"saturated, whatever the state", 0.005, 0.02, 0.0, 0.3, 0.1, 1.0, 1.0, false, 1.0, 0.0},
      {"elastic point", 0.005, 0.02, 0.0, 0.1, 2.1, 0.0, 1.0, true, NAN, NAN},
      {"viscous with no multiplier", 0.005, 0.02, 1.0, 0.1, 2.1, 0.0, 1.0, true, NAN, NAN},
      // eta/dt without bound: no flow, whatever the multipliers.
      {"viscous without a time step", 0.005, 0.02, 1.0, 0.1, 2.1, 1.0, 0.0, true, NAN, NAN},
      {"unsaturated elastic, no suction strains", 0.0, 0.0, 0.0, 0.1, 2.1, 0.0, 1.0, true, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    BexmParams prm = clay();
    prm.kappa_s = c.kappa_s;
    prm.kappa_m = c.kappa_m;
    prm.eta = c.eta;
    // The end slots the tangent reads: p0*, X_SD, X_SI, n_m = 0 and the LC multiplier.
    std::vector<double> hv = history(1.0, 1.8, 2.8, 0.0);
    for (std::size_t k = 0; k + 1 < hv.size(); k += 2) hv[k + 1] = hv[k];
    hv[slot::mult_lc] = c.mult_lc;
    const Vec6 sig = vec(0.32, 0.3, 0.3, 0.01, 0.0, 0.0);
    const BexmTangent t = tangent_bexm(prm, sig, c.pl, c.pg, {hv.data(), bexm_nhv}, 0.4, c.dtime);
    EXPECT_EQ(t.status, tangent_ok) << c.what;
    // hv(8) = 0: e_M = n/(1 - n).
    const Moduli m = bexm_moduli(prm, sig, c.pg - c.pl, c.pg - c.pl, 0.4 / 0.6, 1e-10);
    if (c.elastic) {
      const Mat6 d = mech::isotropic_stiffness_kg(m.k, m.g);
      for (int i = 1; i <= 6; ++i)
        for (int k = 1; k <= 6; ++k) EXPECT_NEAR(t.d(i, k), d(i, k), 1e-12 * m.k) << c.what;
      const double w_macro = m.k_s != 0.0 ? 1.0 / (3.0 * m.k_s) : 0.0;
      const double w_micro = prm.micro_active() ? (1.0 - prm.chi_w) / (3.0 * m.k_micro) : 0.0;
      EXPECT_NEAR(t.v_macro(1), -w_macro * 3.0 * m.k, 1e-12) << c.what;
      EXPECT_NEAR(t.v_micro(2), -w_micro * 3.0 * m.k, 1e-12) << c.what;
    }
    for (int i = 1; i <= 3; ++i) {
      if (!std::isnan(c.pl_col)) {
        EXPECT_NEAR(t.col_pl(i), c.pl_col, 1e-15) << c.what;
      }
      if (!std::isnan(c.pg_col)) {
        EXPECT_NEAR(t.col_pg(i), c.pg_col, 1e-15) << c.what;
      }
    }
    for (int i = 4; i <= 6; ++i) {
      EXPECT_EQ(t.col_pl(i), 0.0) << c.what;
      EXPECT_EQ(t.col_pg(i), 0.0) << c.what;
      EXPECT_EQ(t.col_t(i), 0.0) << c.what;
    }
  }
}

// SD and SI acting together: m_SI = -m_SD and dF_SI/dX_SI = -dF_SD/dX_SD make the consistency
// rows of the two opposite, so the tangent is singular.  The integration never keeps both (each
// loses its row while the other acts), but a state that says so (an initial history, for one)
// must stop the run rather than give a tangent: status tangent_singular.
TEST(BexmTangent, BothInteractionMechanismsAtOnceAreSingular) {
  const BexmParams prm = clay();
  std::vector<double> hv = history(1.0, 2.3, 2.3, 0.1);
  for (std::size_t k = 0; k + 1 < hv.size(); k += 2) hv[k + 1] = hv[k];
  for (const bool both : {false, true}) {
    hv[slot::mult_sd] = 1e-3;
    hv[slot::mult_si] = both ? 1e-3 : 0.0;
    const BexmTangent t = tangent_bexm(prm, isotropic(0.3), -1.9, 0.1, {hv.data(), bexm_nhv}, 0.4, 1.0);
    EXPECT_EQ(t.status, both ? tangent_singular : tangent_ok) << (both ? "SD and SI" : "SD alone");
  }
}
