/*
 * Checks the analytic derivatives that bexm_yield returns against central differences around one
 * general stress point, then checks closed-form values at special states. Each Case pairs a
 * function of a BexmYield with its claimed derivative and names the input it is taken in. The loop
 * perturbs that input on a copy of the base point, reruns bexm_yield and compares the two.
 * SpecialStates starts from the same base point and changes one parameter or stress at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bexm_fixture.hpp"
#include "mechanics/bexm/bexm_yield.hpp"

using namespace porvane::mechanics::bexm;
using namespace porvane::mechanics::bexm::test;

namespace {

// A general 3-D state inside the LC curve, where p_r < p0 and both interaction functions are
// smooth: p = 0.4, shears on all three planes, p0* = 0.5, s_M = 2, s_m = 2.5.
YieldPoint general_point() {
  YieldPoint pt;
  pt.sig = vec(0.47, 0.38, 0.35, 0.04, -0.03, 0.05);
  pt.s_macro = 2.0;
  pt.s_micro = 2.5;
  pt.e_macro = 0.5;
  pt.p0s = 0.5;
  pt.x_sd = 3.1;
  pt.x_si = 2.7;
  // K_m = 30 also appears as km in the g cases and as the 30 in h_sd = -30/0.8 below.
  pt.k_micro = 30.0;
  return pt;
}

// Selects the perturbed input: each of the six stress components in turn, or the single scalar p0*
// or s_M.
enum class Var { sigma, p0s, s_macro };

// One derivative checked against central differences: the function of the state and its
// analytic derivative (6 components for sigma, one value each for p0* and s_M).
struct Case {
  const char* what;
  Var var;
  // For sigma cases value must return one entry, because only fd[0] is compared against each of
  // the six derivative components.
  std::function<std::vector<double>(const BexmYield&)> value;
  std::function<std::vector<double>(const BexmYield&)> deriv;
};

// Copies the six components into a vector so they compare entry by entry with the vector result of
// central.
std::vector<double> v6(const Vec6& v) { return {v.a.begin(), v.a.end()}; }

}  // namespace

TEST(BexmYield, DerivativesAgreeWithFiniteDifferences) {
  const BexmParams prm = clay();
  const YieldPoint pt0 = general_point();
  const BexmYield y0 = bexm_yield(prm, pt0);
  // Both asserts keep the base point inside the LC curve with p_r below p0, where the functions
  // are smooth and central differences are meaningful.
  ASSERT_LT(y0.f_lc, 0.0);
  ASSERT_LT(y0.pr, y0.p0);
  // Captured by value, so the g cases differentiate K_m/f with K_m held fixed.
  const double km = pt0.k_micro;
  using V = std::vector<double>;
  const std::vector<Case> cases{
      {"n_LC = dF_LC/dsigma", Var::sigma, [](const BexmYield& y) { return V{y.f_lc}; },
       [](const BexmYield& y) { return v6(y.n_lc); }},
      {"m_SD = dF_SD/dsigma", Var::sigma, [](const BexmYield& y) { return V{y.f_sd}; },
       [](const BexmYield& y) { return v6(y.m_sd); }},
      {"m_SI = dF_SI/dsigma", Var::sigma, [](const BexmYield& y) { return V{y.f_si}; },
       [](const BexmYield& y) { return v6(y.m_si); }},
      {"dh_LC,p/dsigma", Var::sigma, [](const BexmYield& y) { return V{y.h_lc_p}; },
       [](const BexmYield& y) { return v6(y.dh_lc_p_dsig); }},
      {"g_SD,sigma = d(K_m/f_SD)/dsigma", Var::sigma, [km](const BexmYield& y) { return V{km / y.fn_sd}; },
       [](const BexmYield& y) { return v6(y.g_sd_sig); }},
      {"g_SI,sigma = d(K_m/f_SI)/dsigma", Var::sigma, [km](const BexmYield& y) { return V{km / y.fn_si}; },
       [](const BexmYield& y) { return v6(y.g_si_sig); }},
      {"dF_LC/dp0*", Var::p0s, [](const BexmYield& y) { return V{y.f_lc}; },
       [](const BexmYield& y) { return V{y.df_lc_dp0s}; }},
      {"dm_LC/dp0*", Var::p0s, [](const BexmYield& y) { return v6(y.m_lc); },
       [](const BexmYield& y) { return v6(y.dm_lc_dp0s); }},
      {"dh_p/dp0* of LC, SD, SI", Var::p0s,
       [](const BexmYield& y) { return V{y.h_lc_p, y.h_sd_p, y.h_si_p}; },
       [](const BexmYield& y) { return V{y.dh_lc_p_dp0s, y.dh_sd_p_dp0s, y.dh_si_p_dp0s}; }},
      {"g_SD,p and g_SI,p", Var::p0s, [km](const BexmYield& y) { return V{km / y.fn_sd, km / y.fn_si}; },
       [](const BexmYield& y) { return V{y.g_sd_p, y.g_si_p}; }},
      {"F_LC,s = dF_LC/ds_M", Var::s_macro, [](const BexmYield& y) { return V{y.f_lc}; },
       [](const BexmYield& y) { return V{y.f_lc_s}; }},
  };
  const double h = 1e-6;
  for (const Case& c : cases) {
    const V analytic = c.deriv(y0);
    if (c.var == Var::sigma) {
      for (int k = 1; k <= 6; ++k) {
        const V fd = central(
            [&](double x) {
              YieldPoint pt = pt0;
              pt.sig(k) = x;
              return c.value(bexm_yield(prm, pt));
            },
            pt0.sig(k), h);
        // Mixed tolerance: absolute 1e-6 for small derivatives, relative 1e-6 for large ones.
        EXPECT_NEAR(analytic[static_cast<std::size_t>(k - 1)], fd[0], 1e-6 * (1.0 + std::fabs(fd[0])))
            << c.what << ", component " << k;
      }
      continue;
    }
    const V fd = central(
        [&](double x) {
          YieldPoint pt = pt0;
          (c.var == Var::p0s ? pt.p0s : pt.s_macro) = x;
          return c.value(bexm_yield(prm, pt));
        },
        c.var == Var::p0s ? pt0.p0s : pt0.s_macro, h);
    // Keeps a deriv lambda that returns fewer entries than its value lambda from passing
    // unnoticed.
    ASSERT_EQ(analytic.size(), fd.size()) << c.what;
    for (std::size_t i = 0; i < fd.size(); ++i)
      EXPECT_NEAR(analytic[i], fd[i], 1e-6 * (1.0 + std::fabs(fd[i]))) << c.what << ", entry " << i;
  }
  // H_LC = dm_LC/dsigma, column by column.
  for (int k = 1; k <= 6; ++k) {
    const auto fd = central(
        [&](double x) {
          YieldPoint pt = pt0;
          pt.sig(k) = x;
          return v6(bexm_yield(prm, pt).m_lc);
        },
        pt0.sig(k), h);
    for (int i = 1; i <= 6; ++i)
      EXPECT_NEAR(y0.h_lc(i, k), fd[static_cast<std::size_t>(i - 1)], 1e-6) << "H_LC(" << i << ", " << k << ")";
  }
  // c_lc must be exactly this product, so no tolerance is allowed.
  EXPECT_DOUBLE_EQ(y0.c_lc, y0.df_lc_dp0s * y0.h_lc_p);
}

TEST(BexmYield, SpecialStates) {
  const BexmParams prm = clay();
  YieldPoint pt = general_point();

  // A hydrostatic stress: purely volumetric gradients, F_LC = -A (p0 - p)(p + p_s).
  pt.sig = isotropic(0.4);
  BexmYield y = bexm_yield(prm, pt);
  const double a = prm.m * prm.m / 3.0;
  EXPECT_NEAR(y.f_lc, -a * (y.p0 - 0.4) * (0.4 + y.ps), 1e-15);
  for (int i = 4; i <= 6; ++i) {
    EXPECT_EQ(y.n_lc(i), 0.0);
    EXPECT_EQ(y.m_lc(i), 0.0);
  }
  // Under hydrostatic stress the three normal gradient components coincide.
  EXPECT_DOUBLE_EQ(y.n_lc(1), y.n_lc(2));

  // Associated flow with alpha = 1.
  BexmParams assoc = prm;
  assoc.alpha = 1.0;
  pt = general_point();
  y = bexm_yield(assoc, pt);
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(y.m_lc(i), y.n_lc(i));

  // Without suction, or with r = 1, or beta = 0, p0 = p0*.
  struct Lc {
    const char* what;
    double r, beta, s;
  };
  for (const Lc& c : {Lc{"s_M = 0", 0.75, 0.5, 0.0}, Lc{"r = 1", 1.0, 0.5, 2.0}, Lc{"beta = 0", 0.75, 0.0, 2.0}}) {
    BexmParams q = prm;
    q.r = c.r;
    q.beta = c.beta;
    pt = general_point();
    pt.s_macro = c.s;
    EXPECT_NEAR(bexm_yield(q, pt).p0, pt.p0s, 1e-15) << c.what;
  }

  // Constant interaction functions when f_SD1 = f_SI1 = 0: no derivatives.
  BexmParams flat = prm;
  flat.f_sd1 = flat.f_si1 = 0.0;
  y = bexm_yield(flat, general_point());
  EXPECT_DOUBLE_EQ(y.fn_sd, 0.8);
  EXPECT_DOUBLE_EQ(y.fn_si, 0.9);
  // With f_SD1 = f_SI1 = 0 the moduli are -K_m/f_SD and +K_m/f_SI, using K_m = 30 from
  // general_point.
  EXPECT_DOUBLE_EQ(y.h_sd, -30.0 / 0.8);
  EXPECT_DOUBLE_EQ(y.h_si, 30.0 / 0.9);
  EXPECT_EQ(y.g_sd_p, 0.0);
  EXPECT_EQ(y.g_si_sig(1), 0.0);

  // p_r below tol, or an interaction function below tol: no interaction modulus.
  pt = general_point();
  // Mean stress -0.005 is tensile: p + p_s stays positive while p_r drops below tol.
  pt.sig = isotropic(-0.005);  // p + p_s > 0 but p_r < 0
  y = bexm_yield(prm, pt);
  EXPECT_LT(y.pr, prm.tol);
  EXPECT_EQ(y.h_sd, 0.0);
  EXPECT_EQ(y.h_si, 0.0);
  EXPECT_EQ(y.g_sd_sig(1), 0.0);
  BexmParams zero = flat;
  // With f_sd1 already zero, f_SD stays below tol everywhere, so only the SD modulus vanishes and
  // SI keeps its own.
  zero.f_sd0 = 0.5 * prm.tol;
  y = bexm_yield(zero, general_point());
  EXPECT_EQ(y.h_sd, 0.0);
  EXPECT_EQ(y.g_sd_p, 0.0);
  EXPECT_NE(y.h_si, 0.0);
}
