/*
 * Checks two steps of the thermo-plastic model's yield handling. cross follows a stress path from
 * a to b, with suction and temperature given at both ends. It returns the state sig, s, t and the
 * fraction eps_c where the yield function reaches zero within tol_f. It fails with a message once
 * its count passes 500 iterations. correct_yield moves a stress that is off the surface back onto
 * it and updates p0* in the TpPoint it is handed; it fails on its iteration limit or when no
 * plastic multiplier exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tp_fixture.hpp"

namespace porvane::mechanics::tp {
namespace {

using testing::bbm;
using testing::isotropic;
using testing::vec;

// Saturated, circular section, M = 1: F = 3 J^2 - p (p0 - p) with p0 = p0*.
TEST(TpCross, FindsWhereTheStressPathMeetsTheSurface) {
  const TpParams prm = bbm();
  // p0* of 0.3 and void ratio 0.8; saturated and with M = 1, the surface crosses the isotropic
  // axis at p = 0.3.
  const TpPoint pt{0.3, 0.8};
  struct Case {
    const char* what;
    Vec6 a, b;
    double s_a, s_b;
    Vec6 sig_c;
    double eps_c;
  };
  // At p = 0.15 = p0/2, 3 J^2 = 0.15 * 0.15 gives j_dev of about 0.0866. The shear path ends on a
  // deviator (4a, -2a, -2a) with a = j_dev/sqrt(3), whose J is 2 j_dev, so the crossing lies
  // halfway and eps_c = 0.5.
  const double p_dev = 0.15, j_dev = std::sqrt(p_dev * (0.3 - p_dev) / 3.0);  // on the surface
  // Isotropic loading from 0.1 to 0.5 meets the surface at 0.3, a fraction (0.3 - 0.1)/0.4 = 0.5
  // of the way. The last path is 4e-6 long and straddles 0.3; it is expected to return eps_c = 0
  // with the stress at 0.3.
  const std::vector<Case> cases{
      {"isotropic loading through p0", isotropic(0.1), isotropic(0.5), 0.0, 0.0, isotropic(0.3), 0.5},
      {"path starting on the surface", isotropic(0.3), isotropic(0.4), 0.0, 0.0, isotropic(0.3), 0.0},
      {"shear at constant p", isotropic(p_dev), vec(p_dev + 4 * j_dev / std::sqrt(3.0), p_dev - 2 * j_dev / std::sqrt(3.0), p_dev - 2 * j_dev / std::sqrt(3.0)),
       0.0, 0.0, vec(p_dev + 2 * j_dev / std::sqrt(3.0), p_dev - j_dev / std::sqrt(3.0), p_dev - j_dev / std::sqrt(3.0)), 0.5},
      {"a stress path shorter than 1e-5", isotropic(0.3 - 2e-6), isotropic(0.3 + 2e-6), 0.0, 0.0, isotropic(0.3), 0.0},
  };
  for (const Case& c : cases) {
    Messages lines;
    const CrossResult r = cross(prm, pt, TpSwitches{true, true}, c.a, c.b, c.s_a, c.s_b, 20.0, 20.0, 4, lines);
    ASSERT_FALSE(r.failed) << c.what;
    EXPECT_TRUE(lines.empty()) << c.what;
    // Whatever the path, the returned state must satisfy the yield function within its tolerance.
    EXPECT_LE(std::fabs(yield_of_stress_tp(prm, pt, r.s, r.t, r.sig)), prm.tol_f) << c.what;
    for (int k = 1; k <= 6; ++k) EXPECT_NEAR(r.sig(k), c.sig_c(k), 1e-8) << c.what << " " << k;
    EXPECT_NEAR(r.eps_c, c.eps_c, 1e-8) << c.what;
  }
}

TEST(TpCross, SuctionAndTemperatureMoveWithTheStress) {
  // Wetting at constant stress: the surface shrinks onto the stress (p0 falls with suction).
  TpParams prm = bbm();
  const TpPoint pt{0.2, 0.8};
  const double p = 0.23;  // p0(0.1) = 0.237377 > p > p0(0) = 0.2
  Messages lines;
  // Suction falls from 0.1 to 0 while the stress is all but fixed. At s = 0.1 the point is inside
  // (p < p0) and at s = 0 it is outside, so the crossing must lie at a suction in between where
  // p0(s) = 0.23. The first switch turns on the suction terms.
  const CrossResult r = cross(prm, pt, TpSwitches{true, false}, isotropic(p), isotropic(p - 1e-12), 0.1, 0.0, 20.0, 20.0, 1, lines);
  ASSERT_FALSE(r.failed);
  EXPECT_LE(std::fabs(yield_of_stress_tp(prm, pt, r.s, r.t, r.sig)), prm.tol_f);
  EXPECT_GT(r.s, 0.0);
  EXPECT_LT(r.s, 0.1);
  EXPECT_NEAR(hardening_state_tp(prm, pt, r.s, 20.0).p0, p, 1e-8);
}

TEST(TpCross, FailsWhenNoPointWithinTheToleranceIsFound) {
  TpParams prm = bbm();
  prm.tol_f = 1e-300;
  const TpPoint pt{0.3, 0.8};
  Messages lines;
  const CrossResult r = cross(prm, pt, TpSwitches{}, vec(0.1, 0.1, 0.1), vec(0.41, 0.37, 0.52, 0.03), 0.0, 0.0, 20.0, 20.0, 4, lines);
  ASSERT_TRUE(r.failed);
  EXPECT_EQ(lines, (Messages{" Subroutine cross > iter>500. Stop"}));
}

TEST(TpCorrectYield, ReturnsTheStressToTheSurface) {
  struct Case {
    const char* what;
    int lc_form;
    double m;
    Vec6 sig;
    double p0s;
    bool p0_rises;
  };
  const std::vector<Case> cases{
      {"outside, wet side", 1, 1.0, vec(0.35, 0.25, 0.25, 0.02), 0.3, true},
      {"outside, dry side", 1, 1.0, vec(0.2, 0.0, 0.0, 0.01), 0.3, false},
      {"inside, wet side", 1, 1.0, vec(0.29, 0.27, 0.27), 0.3, false},
      {"default slope", 1, 0.0, vec(0.35, 0.25, 0.25, 0.02), 0.3, true},
      {"LC form 3", 3, 1.0, vec(0.35, 0.25, 0.25, 0.02), 0.3, true},
  };
  for (const Case& c : cases) {
    TpParams prm = bbm();
    prm.lc_form = c.lc_form;
    prm.m = c.m;
    prm.lc2 = c.lc_form == 3 ? 0.0 : prm.lc2;
    TpPoint pt{c.p0s, 0.8};
    const double f = yield_of_stress_tp(prm, pt, 0.0, 20.0, c.sig);
    ASSERT_GT(std::fabs(f), prm.tol_f) << c.what;
    Messages lines;
    const CorrectResult r = correct_yield(prm, pt, c.sig, 0.0, 20.0, f, lines);
    ASSERT_FALSE(r.failed) << c.what;
    EXPECT_TRUE(lines.empty());
    EXPECT_LT(std::fabs(r.f), prm.tol_f) << c.what;
    EXPECT_NEAR(yield_of_stress_tp(prm, pt, 0.0, 20.0, r.sig), r.f, 1e-15) << c.what;
    // correct_yield updates pt in place. Outside on the wet side, p0* must grow; in the other
    // cases it must not rise.
    EXPECT_EQ(pt.p0s > c.p0s, c.p0_rises) << c.what;
  }
}

TEST(TpCorrectYield, FloorsP0AtTheFixedBoundAndReportsFailures) {
  // LC form 3: p0* is bounded by 0.01 here, not by p0min.
  TpParams prm = bbm();
  prm.lc_form = 3;
  prm.lc2 = 0.0;
  prm.p0_min = 0.05;
  prm.itermaxs = 50;
  TpPoint pt{0.0101, 0.8};
  Messages lines;
  // Far inside on the dry side: the correction softens p0* past the bound.
  const Vec6 sig = vec(0.004, 0.001, 0.001);
  CorrectResult r = correct_yield(prm, pt, sig, 0.0, 20.0, yield_of_stress_tp(prm, pt, 0.0, 20.0, sig), lines);
  EXPECT_DOUBLE_EQ(pt.p0s, 0.01);

  // Too few iterations.
  prm = bbm();
  prm.itermaxs = 1;
  prm.tol_f = 1e-300;
  pt = TpPoint{0.3, 0.8};
  lines.clear();
  const Vec6 out = vec(0.35, 0.25, 0.25, 0.02);
  r = correct_yield(prm, pt, out, 0.0, 20.0, yield_of_stress_tp(prm, pt, 0.0, 20.0, out), lines);
  EXPECT_TRUE(r.failed);
  // The count is printed in a field twelve wide; with a limit of 1, the failure reports 2.
  EXPECT_EQ(lines, (Messages{" Subroutine correct_yield > Correction algorithm does not converge, iter=itermaxs=           2"}));

  // No plastic direction (no deviatoric term in the potential, at its apex): no multiplier.
  prm = bbm();
  prm.alpha_pot = 0.0;
  pt = TpPoint{0.3, 0.8};
  lines.clear();
  const Vec6 apex = vec(0.25, 0.1, 0.1);  // p = 0.15 = p0/2
  // With alpha_pot = 0 and p at p0/2, the potential has no gradient, so the first iteration finds
  // no multiplier.
  r = correct_yield(prm, pt, apex, 0.0, 20.0, yield_of_stress_tp(prm, pt, 0.0, 20.0, apex), lines);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(lines, (Messages{" Subroutine correct_yield > no plastic multiplier, iter=           1"}));
}

}  // namespace
}  // namespace porvane::mechanics::tp
