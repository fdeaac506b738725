#include <gtest/gtest.h>

#include <functional>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "casm_fixture.hpp"
#include "mechanics/casm/casm_integration.hpp"

using namespace porvane;
using namespace porvane::mechanics::casm;
using namespace porvane::mechanics::casm::test;

namespace {

// Porosity 0.5: e = 1, kappa* = 0.01, lambda* = 0.1 for the clay of the fixture.
constexpr double porosity = 0.5;
constexpr double kappa_s = 0.01, lambda_s = 0.1;

// One stress point: its history pairs and stress, advanced step by step.
struct Point {
  std::vector<double> hv = std::vector<double>(30, 0.0);
  Vec6 sig;

  Point(const Vec6& s, double p0) : sig(s) {
    hv[0] = hv[1] = p0;
    hv[4] = hv[5] = porosity / (1.0 - porosity);
  }
  double p0() const { return hv[0]; }
  // One step; the converged end values become the start values of the next.
  CasmStep step(const CasmParams& prm, const Vec6& de) {
    CasmLoad load;
    load.sig = sig;
    load.de = de;
    load.porosity = porosity;
    const CasmStep r = upd_stress_casm(prm, load, {hv.data(), 30}, sig);
    if (r.code == code::ok)
      for (std::size_t i = 0; i + 1 < hv.size(); i += 2) hv[i] = hv[i + 1];
    return r;
  }
  // A failed step is cut in halves, as the time loop reduces its step, at most five times;
  // the steps taken, the last one failed when even that did not help.
  std::vector<CasmStep> step_with_cuts(const CasmParams& prm, const Vec6& de, int cuts = 5) {
    CasmStep r = step(prm, de);
    if (r.code == code::ok || cuts == 0) return {r};
    Vec6 half;
    for (int i = 1; i <= 6; ++i) half(i) = de(i) / 2.0;
    std::vector<CasmStep> out = step_with_cuts(prm, half, cuts - 1);
    if (out.back().code != code::ok) return out;
    std::vector<CasmStep> second = step_with_cuts(prm, half, cuts - 1);
    out.insert(out.end(), second.begin(), second.end());
    return out;
  }
};

double mean(const Vec6& s) { return (s(1) + s(2) + s(3)) / 3.0; }

Vec6 isotropic(double dev) { return vec(dev / 3.0, dev / 3.0, dev / 3.0); }

Vec6 scaled_vec(const Vec6& v, double f) {
  Vec6 out;
  for (int i = 1; i <= 6; ++i) out(i) = v(i) * f;
  return out;
}

}  // namespace

TEST(CasmElastic, MatrixFromMeanStress) {
  const CasmParams prm = clay();
  struct Case {
    double p, k;
  };
  // K = p/kappa* with kappa* = 0.02/(1 + 1); below 0.01 MPa (tension included) 0.01.
  for (const Case& c : {Case{2.0, 200.0}, Case{1e-5, 0.01}, Case{-1.0, 0.01}}) {
    const Mat6 d = casm_elastic_matrix(prm, stress_of(c.p, 0.3, 0.1), 1.0);
    const double g = 3.0 * c.k * (1.0 - 0.6) / (2.0 * 1.3);
    EXPECT_NEAR(d(1, 1), c.k + 4.0 * g / 3.0, 1e-12 * c.k);
    EXPECT_NEAR(d(2, 3), c.k - 2.0 * g / 3.0, 1e-12 * c.k);
    EXPECT_NEAR(d(5, 5), g, 1e-12 * c.k);
    EXPECT_EQ(d(1, 4), 0.0);
    EXPECT_EQ(d(4, 5), 0.0);
  }
}

// Elastic integration: a zero increment returns the start; an unloading path follows
// p exp(dev/kappa*); a path that reaches F1 in its second half stops there.
TEST(CasmElastic, IntegrationAndStopAtSurface) {
  const CasmParams prm = clay();
  CasmCounts counts;
  const GenStress start = gen(stress_of(1.0, 0.1, -0.3), 1.5);
  const ElasticPart zero = casm_elastic(prm, 1.0, Vec6{}, start, counts);
  EXPECT_EQ(zero.code, 0);
  EXPECT_FALSE(zero.crossed);
  EXPECT_EQ(zero.end.sig.a, start.sig.a);
  EXPECT_EQ(counts.elastic_substeps, 2);

  const ElasticPart un = casm_elastic(prm, 1.0, isotropic(-0.02), gen(stress_of(1.0, 0.0, 0.0), 1.0), counts);
  EXPECT_EQ(un.code, 0);
  EXPECT_NEAR(mean(un.end.sig), std::exp(-0.02 / kappa_s), 1e-5 * std::exp(-2.0));

  // From p = 1 (p0 = 1.003): the first half (p about 1.002) stays inside, the second (about
  // 1.004) reaches the surface.  No halving is needed for this small step.
  const GenStress near = gen(stress_of(1.0, 0.0, 0.0), 1.003);
  const Vec6 de = isotropic(4e-5);
  const ElasticPart cr = casm_elastic(prm, 1.0, de, near, counts);
  EXPECT_EQ(cr.code, 0);
  ASSERT_TRUE(cr.crossed);
  EXPECT_NEAR(mean(cr.cur.sig), std::exp(2e-5 / kappa_s), 1e-8);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(cr.de_rem(i), de(i) / 2.0);
    EXPECT_DOUBLE_EQ(cr.de_sub(i), de(i) / 2.0);
  }
  EXPECT_EQ(cr.cur.p0, 1.003);
  EXPECT_EQ(cr.end.p0, 1.003);
  EXPECT_GE(casm_f1(prm, cr.end), 1e-6);
}

// Crossing: the path from inside to outside is cut where |F1| <= tol; a path whose midpoint is
// on the surface is settled after two evaluations with alpha = 0.5.
TEST(CasmCrossing, BisectionOnThePath) {
  const CasmParams prm = clay();
  CasmCounts counts;
  const GenStress s0 = gen(stress_of(1.0, 0.2, -0.4), 1.5);
  const GenStress s_tr = gen(stress_of(1.3, 1.0, -0.2), 1.5);
  const Crossing c = casm_cross_f1(prm, s0, s_tr, casm_f1(prm, s_tr), counts);
  EXPECT_EQ(c.code, 0);
  EXPECT_GT(c.alpha, 0.0);
  EXPECT_LT(c.alpha, 1.0);
  EXPECT_LE(std::fabs(casm_f1(prm, gen(c.sig, 1.5))), 1e-6);
  for (int i = 1; i <= 6; ++i)
    EXPECT_NEAR(c.sig(i), s0.sig(i) + c.alpha * (s_tr.sig(i) - s0.sig(i)), 1e-14);

  // Hydrostatic path from p = 0.5 to 2 p0 - 0.5 with p0 = 1 (r = 2 is the base of the log):
  // the midpoint is p = p0, F1 = 0.
  CasmCounts two;
  const GenStress h0 = gen(stress_of(0.5, 0.0, 0.0), 1.0), h1 = gen(stress_of(1.5, 0.0, 0.0), 1.0);
  const Crossing m = casm_cross_f1(prm, h0, h1, casm_f1(prm, h1), two);
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(m.alpha, 0.5);
  EXPECT_EQ(two.crossing_evaluations, 2);
  EXPECT_DOUBLE_EQ(mean(m.sig), 1.0);

  // A search that never finds a point within tol fails on its 99th rejection.
  CasmCounts fail;
  const GenStress out0 = gen(stress_of(1.2, 0.0, 0.0), 1.0);
  const Crossing f = casm_cross_f1(prm, out0, h1, casm_f1(prm, h1), fail);
  EXPECT_EQ(f.code, code::cross_f1);
  EXPECT_EQ(f.alpha, 0.0);
  EXPECT_EQ(f.message, " Cannot find crossing point with F1         100");
}

// On random paths from random states inside the surface to points outside, the search never
// fails and never needs many evaluations: it keeps the last rejected candidate as its outer
// bound instead of restarting from the end of the path after each acceptance.
TEST(CasmCrossing, RandomPathsNeverFail) {
  std::mt19937 gen_rng(27);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (double n : {1.0, 2.0, 5.0}) {
    const CasmParams prm = clay(n, 2.5);
    for (int k = 0; k < 400; ++k) {
      const double p0 = 0.5 + 2.0 * u(gen_rng);
      // Inside: a point on the surface scaled toward the origin.
      const double th = (u(gen_rng) - 0.5) * 60.0 * 3.14159265358979 / 180.0;
      const double p = p0 * (0.05 + 0.9 * u(gen_rng));
      const double jmax = critical_ratio(prm, th) * p / std::sqrt(3.0) *
                          std::pow(std::max(std::log(p0 / p) / std::log(2.5), 0.0), 1.0 / n);
      GenStress s0 = gen(stress_of(p, jmax * 0.9 * u(gen_rng), th), p0);
      if (casm_f1(prm, s0) >= -1e-6) continue;
      GenStress s_tr = s0;
      for (int i = 1; i <= 6; ++i) s_tr.sig(i) += p0 * (u(gen_rng) * 3.0 - 1.0);
      const double f_tr = casm_f1(prm, s_tr);
      if (!(f_tr > 1e-6)) continue;
      CasmCounts counts;
      const Crossing c = casm_cross_f1(prm, s0, s_tr, f_tr, counts);
      ASSERT_EQ(c.code, 0) << "n " << n << " path " << k;
      EXPECT_LE(std::fabs(casm_f1(prm, gen(c.sig, p0))), 1e-6);
      EXPECT_LT(counts.crossing_evaluations, 60);
    }
  }
}

// The plastic increment is consistent to first order: a . dS = 0 over the stresses and p0.
TEST(CasmPlastic, IncrementFirstOrderConsistent) {
  const CasmParams prm = clay();
  const GenStress s = gen(vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1), 1.2);
  PlasticMatrix dm;
  dm.de = casm_elastic_matrix(prm, s.sig, 1.0);
  dm.h_p0 = 1.2 / (lambda_s - kappa_s);
  const CasmGradients g = casm_gradients(prm, s);
  for (const Vec6& de : {vec(1e-3, -2e-4, 3e-4, 1e-4, -5e-4, 2e-4), isotropic(1e-3), vec(0, 0, 0, 1e-3)}) {
    GenStress ds;
    Vec6 dep;
    ASSERT_TRUE(casm_plastic_increment(prm, dm, s, de, ds, dep));
    double adS = g.a_p0 * ds.p0, scale = std::fabs(g.a_p0 * ds.p0);
    for (int i = 1; i <= 6; ++i) {
      adS += g.a(i) * ds.sig(i);
      scale += std::fabs(g.a(i) * ds.sig(i));
    }
    EXPECT_NEAR(adS, 0.0, 1e-13 * scale);
    // The plastic strain follows the flow direction.
    double lam = dep(1) / g.g(1);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(dep(i), lam * g.g(i), 1e-15);
  }
}

// The step sizes of the plastic substepping, attempt by attempt.
TEST(CasmPlastic, SubstepController) {
  using V = SubstepController::Verdict;
  struct Case {
    const char* what;
    std::vector<double> errors;  // R of the successive attempts
    V last;                      // verdict of the last attempt
    double t, dt;                // time and step after it
  };
  const std::vector<Case> cases = {
      {"whole part in one step", {1e-5}, V::accepted, 1.0, 0.0},
      {"rejection: q = 0.9 sqrt(1e-4/R)", {4e-4}, V::rejected, 0.0, 0.45},
      {"rejection: at least a tenth", {1e-1}, V::rejected, 0.0, 0.1},
      {"after an acceptance at most 1.1 times", {1e-1, 1e-12}, V::accepted, 0.1, 0.11},
      {"after an acceptance q times", {1e-1, 9e-5}, V::accepted, 0.1, 0.1 * 0.9 * std::sqrt(1e-4 / 9e-5)},
      {"after three attempts at most 1.0 times", {1e-1, 1e-1, 1e-12}, V::accepted, 0.01, 0.01},
      {"after two attempts still 1.1 times", {1e-1, 1e-12, 1e-1, 1e-12}, V::accepted, 0.111, 0.0121},
      {"smallest step 1e-4", {1, 1, 1, 1, 1}, V::rejected, 0.0, 1e-4},
      {"last step shortened to the end", {1e-1, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12, 1e-12},
       V::accepted, 0.1 + 0.11 + 0.121 + 0.1331 + 0.14641 + 0.161051 + 0.1771561, 1.0 - 0.9487171},
  };
  for (const Case& c : cases) {
    SubstepController ctl;
    V v = V::rejected;
    for (double r : c.errors) v = ctl.judge(r);
    EXPECT_EQ(v, c.last) << c.what;
    EXPECT_NEAR(ctl.time(), c.t, 1e-12) << c.what;
    EXPECT_NEAR(ctl.step(), c.dt, 1e-12) << c.what;
  }
  // A substep that keeps failing reaches 1e-4 and fails at its 200th attempt, even when that
  // attempt would pass.
  SubstepController ctl;
  for (int k = 1; k < 200; ++k) ASSERT_EQ(ctl.judge(1.0), V::rejected) << k;
  EXPECT_EQ(ctl.step(), 1e-4);
  EXPECT_EQ(ctl.judge(1e-12), V::failed);
  // A step past the end is never taken: the final part ends exactly at T = 1.
  SubstepController end;
  ASSERT_EQ(end.judge(1e-1), V::rejected);
  ASSERT_EQ(end.judge(1e-12), V::accepted);
  while (!end.done()) {
    ASSERT_LE(end.time() + end.step(), 1.0 + 1e-15);
    end.judge(end.step() < 1e-3 ? 1.0 : 1e-12);
  }
  EXPECT_EQ(end.time(), 1.0);
  // A substep taken back is tried again from its start with half its step, not below the
  // floor, its attempts counting on: the 200th attempt of the substep still fails.
  SubstepController back;
  ASSERT_EQ(back.judge(1e-1), V::rejected);
  ASSERT_EQ(back.judge(1e-12), V::accepted);
  back.discard(1e-6);
  EXPECT_EQ(back.time(), 0.0);
  EXPECT_DOUBLE_EQ(back.step(), 0.05);
  EXPECT_EQ(back.attempts(), 2);
  for (int k = 0; k < 40; ++k) {
    ASSERT_EQ(back.judge(1e-12), V::accepted);
    back.discard(1e-6);
  }
  EXPECT_EQ(back.step(), 1e-6);
  EXPECT_EQ(back.attempts(), 42);
  for (int k = 43; k < 200; ++k) ASSERT_EQ(back.judge(1.0), V::rejected) << k;
  EXPECT_EQ(back.judge(1e-12), V::failed);
}

// Failures of the stages: non-finite values are failures with the stage's code and message,
// never an accepted state.
TEST(CasmFailures, CodesAndMessages) {
  const CasmParams prm = clay();
  CasmCounts counts;
  const GenStress on = gen(stress_of(1.0, 0.0, 0.0), 1.0);
  PlasticMatrix dm;
  dm.de = casm_elastic_matrix(prm, on.sig, 1.0);
  dm.h_p0 = 1.0 / (lambda_s - kappa_s);

  const Vec6 nan_de = vec(NAN, 0, 0);
  const PlasticPart pl = casm_plastic(prm, dm, on, nan_de, counts);
  EXPECT_EQ(pl.code, code::substepping);
  EXPECT_NE(pl.message.find("Does not converge with R"), std::string::npos);

  // A correction whose denominator vanishes (no stiffness, no hardening).
  PlasticMatrix zero;
  const Drift dr = casm_drift(prm, zero, gen(stress_of(1.2, 0.0, 0.0), 1.0), 0.26, counts);
  EXPECT_EQ(dr.code, code::drift);
  EXPECT_EQ(dr.message.rfind(" Does not convergence with drift                  correction", 0), 0u);

  const ElasticPart el = casm_elastic(prm, 1.0, nan_de, gen(stress_of(1.0, 0.0, 0.0), 2.0), counts);
  EXPECT_EQ(el.code, code::elastic);
  EXPECT_EQ(el.message, " does not converge elastic integration");

  // Through the entry: the point keeps its stress and both slots of its history.
  Point pt(stress_of(1.0, 0.0, 0.0), 2.0);
  const std::vector<double> hv = pt.hv;
  const Vec6 sig = pt.sig;
  const CasmStep st = pt.step(prm, nan_de);
  EXPECT_EQ(st.code, code::elastic);
  EXPECT_EQ(pt.hv, hv);
  EXPECT_EQ(pt.sig.a, sig.a);
}

// Drift: a state off the surface is brought within tol, p0 moving with it.
TEST(CasmPlastic, DriftCorrection) {
  const CasmParams prm = clay();
  CasmCounts counts;
  PlasticMatrix dm;
  const GenStress off = gen(vec(1.3, 0.7, 0.9, 0.25, -0.15, 0.1), 1.0);
  dm.de = casm_elastic_matrix(prm, off.sig, 1.0);
  dm.h_p0 = 1.0 / (lambda_s - kappa_s);
  const double f = casm_f1(prm, off);
  ASSERT_GT(f, 1e-3);
  const Drift d = casm_drift(prm, dm, off, f, counts);
  EXPECT_EQ(d.code, 0);
  EXPECT_LE(std::fabs(casm_f1(prm, d.S)), 1e-6);
  EXPECT_GT(d.S.p0, 1.0);
  EXPECT_GE(counts.drift_corrections, 1);
  // Within tol: returned unchanged, no correction.
  CasmCounts none;
  const Drift same = casm_drift(prm, dm, off, 1e-6, none);
  EXPECT_EQ(same.S.sig.a, off.sig.a);
  EXPECT_EQ(none.drift_corrections, 0);
}

// Isotropic loading on the normal compression line: one global step gives
// p/p0 = 1 + dev/lambda* (the hardening modulus is held over the step), many small steps give
// exp(dev/lambda*); unloading is elastic, p exp(dev/kappa*).
TEST(CasmDriver, NormalCompressionLineAndUnloading) {
  const CasmParams prm = clay();
  for (double dev : {1e-3, 0.01, 0.05}) {
    Point one(stress_of(1.0, 0.0, 0.0), 1.0);
    const CasmStep r = one.step(prm, isotropic(dev));
    ASSERT_EQ(r.code, 0);
    EXPECT_NEAR(mean(one.sig), 1.0 + dev / lambda_s, 1e-12) << dev;
    EXPECT_NEAR(one.p0(), 1.0 + dev / lambda_s, 1e-12);
    EXPECT_NEAR(one.sig(1), one.sig(3), 1e-12);
    EXPECT_EQ(r.state[state1::f1_flag - 1], 1.0);
    EXPECT_EQ(r.counts.plastic_substeps, 1);
  }
  Point many(stress_of(1.0, 0.0, 0.0), 1.0);
  for (int k = 0; k < 1000; ++k) ASSERT_EQ(many.step(prm, isotropic(1e-4)).code, 0);
  EXPECT_NEAR(mean(many.sig), std::exp(0.1 / lambda_s), 5e-4 * std::exp(1.0));
  EXPECT_NEAR(many.p0(), mean(many.sig), 1e-6 * many.p0());

  const double p = mean(many.sig), p0 = many.p0();
  const CasmStep un = many.step(prm, isotropic(-0.01));
  ASSERT_EQ(un.code, 0);
  EXPECT_NEAR(mean(many.sig), p * std::exp(-0.01 / kappa_s), 1e-5 * p);
  EXPECT_EQ(many.p0(), p0);
  EXPECT_EQ(un.state[state1::f1_flag - 1], 0.0);
  EXPECT_LT(un.state[state1::f1 - 1], -1e-6);
}

// Undrained (isochoric) triaxial compression from a normally consolidated state ends at the
// critical state, where p/p_i = r^(-(lambda* - kappa*)/lambda*): for r = 2, kappa*/lambda* =
// 0.1, 0.535887.  The critical state is stationary under further isochoric shear.
TEST(CasmDriver, UndrainedTriaxialFromNormallyConsolidated) {
  const CasmParams prm = clay(2.0, 2.0);
  Point pt(stress_of(1.0, 0.0, 0.0), 1.0);
  const double d = 2e-4;
  for (int k = 0; k < 2500; ++k) {
    const CasmStep r = pt.step(prm, vec(d, -d / 2.0, -d / 2.0));
    ASSERT_EQ(r.code, 0) << k;
    ASSERT_LE(std::fabs(r.state[state1::f1 - 1]), 1e-6);
  }
  const double expected = std::pow(2.0, -(lambda_s - kappa_s) / lambda_s);
  EXPECT_NEAR(expected, 0.535887, 1e-6);
  const CasmInvariants inv = casm_invariants(pt.sig);
  EXPECT_NEAR(inv.p, expected, 2e-3 * expected);
  EXPECT_NEAR(std::sqrt(3.0) * inv.j / inv.p, 1.2, 2e-3);
  EXPECT_NEAR(inv.theta, -3.14159265358979 / 6.0, 1e-6);
  EXPECT_NEAR(pt.p0(), 2.0 * inv.p, 2e-3 * inv.p);
}

// The three outcomes of a step: elastic; elastic up to F1, then plastic from the crossing;
// plastic from the start when a hundredth of the increment already reaches F1, with a crossing
// search only when the start lies inside by more than tol.
TEST(CasmDriver, ElasticCrossingAndPlasticStarts) {
  const CasmParams prm = clay();
  struct Case {
    const char* what;
    double p0;  // start stress: p = 1, J = 0.2, theta = -0.3
    Vec6 de;
    bool plastic, searched, elastic_substeps;
  };
  const Vec6 load = vec(4e-3, 1e-3, 1e-3, 5e-4);
  const Vec6 start = stress_of(1.0, 0.2, -0.3);
  // p0 that puts the start stress on F1.
  const double on = 1.0 * std::pow(2.0, std::pow(std::sqrt(3.0) * 0.2 / (critical_ratio(prm, -0.3) * 1.0), 2.0));
  const Case cases[] = {
      {"zero increment inside", 1.5, Vec6{}, false, false, true},
      {"unloading inside", 1.5, scaled_vec(load, -1.0), false, false, true},
      {"loading through F1", 1.2, load, true, true, true},
      {"loading from F1", on, load, true, false, false},
      {"loading from just inside F1", on * (1.0 + 5e-7 * std::log(2.0)), load, true, false, false},
      // Inside by about 1.4e-3: the first hundredth already reaches F1, so the elastic
      // integration is skipped and the crossing is searched on the whole trial.
      {"first hundredth outside", on * (1.0 + 1e-3), scaled_vec(load, 2.0), true, true, false},
  };
  for (const Case& c : cases) {
    Point pt(start, c.p0);
    const double f0 = casm_f1(prm, gen(start, c.p0));
    const CasmStep r = pt.step(prm, c.de);
    ASSERT_EQ(r.code, 0) << c.what;
    EXPECT_EQ(r.state[state1::f1_flag - 1], c.plastic ? 1.0 : 0.0) << c.what;
    EXPECT_EQ(r.state[state1::f2_flag - 1], 0.0) << c.what;
    EXPECT_EQ(r.counts.crossing_evaluations > 0, c.searched) << c.what;
    EXPECT_EQ(r.counts.elastic_substeps > 0, c.elastic_substeps) << c.what;
    if (c.plastic) {
      EXPECT_LE(std::fabs(r.state[state1::f1 - 1]), 1e-6) << c.what;
      EXPECT_GT(pt.p0(), c.p0) << c.what;
    } else {
      EXPECT_EQ(pt.p0(), c.p0) << c.what;
      EXPECT_NEAR(r.state[state1::f1 - 1], casm_f1(prm, gen(pt.sig, c.p0)), 1e-15) << c.what;
    }
    if (c.de.a == Vec6{}.a) {
      EXPECT_EQ(pt.sig.a, start.a);
      EXPECT_EQ(r.state[state1::f1 - 1], f0);
    }
  }
}

// At the critical state (p = p0/r, sqrt(3) J = M p on the compression meridian) isochoric
// triaxial shear changes neither the stress nor p0.
TEST(CasmDriver, CriticalStateStationaryUnderIsochoricShear) {
  for (double n : {1.0, 2.0, 4.0}) {
    const CasmParams prm = clay(n, 2.0);
    const double th = -std::numbers::pi / 6.0, p = 0.8;
    Point pt(stress_of(p, critical_ratio(prm, th) * p / std::sqrt(3.0), th), 2.0 * p);
    const Vec6 start = pt.sig;
    for (int k = 0; k < 20; ++k) {
      const CasmStep r = pt.step(prm, vec(1e-3, -5e-4, -5e-4));
      ASSERT_EQ(r.code, 0);
      EXPECT_EQ(r.state[state1::f1_flag - 1], 1.0);
    }
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(pt.sig(i), start(i), 1e-6) << "n " << n << " component " << i;
    EXPECT_NEAR(pt.p0(), 2.0 * p, 1e-6);
  }
}

// Random strain paths from random states: every step converges (a failed step is cut as the
// time loop cuts it), every plastic step ends on the surface, and no accepted substep leaves
// more than tol of drift.
TEST(CasmDriver, RandomPathsStayOnTheSurface) {
  std::mt19937 rng(2027);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  int steps = 0, plastic = 0;
  for (double n : {1.5, 2.0, 3.0}) {
    const CasmParams prm = clay(n, 2.0);
    for (int path = 0; path < 8; ++path) {
      Point pt(stress_of(1.0, 0.3 * std::fabs(u(rng)), 0.5 * u(rng)), 1.0 + 0.5 * std::fabs(u(rng)));
      for (int k = 0; k < 30; ++k) {
        Vec6 de;
        const double size = 5e-3 * std::fabs(u(rng));
        // Triaxial shear with a random part of half its size: paths that keep away from the
        // isotropic axis.
        for (int i = 1; i <= 6; ++i) de(i) = 0.5 * size * u(rng);
        de(1) += size;
        de(2) -= size / 2.0;
        de(3) -= size / 2.0;
        for (const CasmStep& r : pt.step_with_cuts(prm, de)) {
          ASSERT_EQ(r.code, 0) << "n " << n << " path " << path << " step " << k << r.message;
          EXPECT_LE(r.counts.largest_drift, 1e-6);
          if (r.state[state1::f1_flag - 1] == 1.0) {
            EXPECT_LE(std::fabs(r.state[state1::f1 - 1]), 1e-6);
            ++plastic;
          } else {
            EXPECT_LT(r.state[state1::f1 - 1], 1e-6);
          }
          ++steps;
        }
      }
    }
  }
  // Most steps of these paths are plastic.
  EXPECT_GT(plastic, steps / 2);
}

// The entry: the start state from the odd slots, the end state into the even slots (pairs
// beyond the state get their start value), the void ratio of the state from the porosity.
TEST(CasmDriver, HistoryPairsAndTangent) {
  const CasmParams prm = clay();
  std::vector<double> hv(30);
  for (std::size_t i = 0; i < hv.size(); ++i) hv[i] = 100.0 + static_cast<double>(i);
  hv[0] = 1.5;    // p0
  hv[4] = 1.0;    // e at the start
  hv[1] = -7.0;   // end slots of the state are overwritten
  CasmLoad load;
  load.sig = stress_of(1.0, 0.1, 0.0);
  load.porosity = 0.2;
  Vec6 out;
  const CasmStep r = upd_stress_casm(prm, load, {hv.data(), 30}, out);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(out.a, load.sig.a);
  EXPECT_EQ(hv[0], 1.5);
  EXPECT_EQ(hv[1], 1.5);
  EXPECT_NEAR(hv[3], casm_f1(prm, gen(load.sig, 1.5)), 1e-15);
  EXPECT_EQ(hv[5], 0.25);  // 0.2/(1 - 0.2)
  EXPECT_EQ(hv[4], 1.0);
  EXPECT_EQ(hv[7], 0.0);
  EXPECT_EQ(hv[9], 0.0);
  for (int i = 6; i <= 15; ++i) EXPECT_EQ(hv[2 * i - 1], hv[2 * i - 2]) << "pair " << i;

  // The tangent is elastic with the void ratio of the end state, plastic point or not.
  const Mat6 t = tangent_casm(prm, load.sig, {hv.data(), 30});
  const Mat6 d = casm_elastic_matrix(prm, load.sig, 0.25);
  EXPECT_EQ(t.a, d.a);
  hv[7] = 1.0;
  EXPECT_EQ(tangent_casm(prm, load.sig, {hv.data(), 30}).a, d.a);
}

namespace {

// A point of any variant: p0 (p0*) in pair 1, x in its pair (bonded 5, two-surface 2), the
// void ratio 1 in the variant's pair; the suction of the step given with each step.
struct VariantPoint {
  CasmParams prm;
  std::vector<double> hv = std::vector<double>(30, 0.0);
  Vec6 sig;
  double suction = 0.0;

  VariantPoint(const CasmParams& p, const Vec6& s, double p0, double x = 0.0, double suction0 = 0.0)
      : prm(p), sig(s), suction(suction0) {
    set(1, p0);
    set(state_layout(p.variant).e, porosity / (1.0 - porosity));
    if (p.variant == Variant::bonded) set(state3::x, x);
    if (p.variant == Variant::two_surface) set(state4::x, x);
  }
  void set(int i, double v) { hv[2 * i - 2] = hv[2 * i - 1] = v; }
  double state(int i) const { return hv[2 * i - 1]; }
  CasmStep step(const Vec6& de, double s_end) {
    CasmLoad load;
    load.sig = sig;
    load.de = de;
    load.porosity = porosity;
    load.s_start = suction;
    load.s_end = s_end;
    const CasmStep r = upd_stress_casm(prm, load, {hv.data(), 30}, sig);
    if (r.code == code::ok) {
      for (std::size_t i = 0; i + 1 < hv.size(); i += 2) hv[i] = hv[i + 1];
      suction = s_end;
    }
    return r;
  }
  CasmStep step(const Vec6& de) { return step(de, suction); }
};

// First-order change of the yield values along an increment: the central difference of
// t -> F(S + t dS, b(x + t dx)) at t = 0 (F1; F2 for the second surface), and the size of
// its terms for the scale.
double along(const std::function<double(double)>& f) {
  const double h = 1e-6;
  return (f(h) - f(-h)) / (2 * h);
}

}  // namespace

// Elastic suction change of the unsaturated variant: with K = p/kappa* and Ks = (s +
// 0.1)/kappa_s* the mean stress follows p = p_i ((s0 + 0.1)/(s1 + 0.1))^(kappa_s/kappa);
// kappa_s = 0 leaves the stresses unchanged.
TEST(CasmUnsaturated, ElasticSuctionChange) {
  for (double ks : {0.01, 0.0}) {
    CasmParams prm = unsaturated_clay();
    prm.kappa_s = ks;
    CasmCounts counts;
    const GenStress start = gen(stress_of(1.0, 0.0, 0.0), 3.0);
    const ElasticPart el = casm_elastic(prm, 1.0, Vec6{}, start, counts, CasmVars{1.0, 0.2, 0.0, 0.0}, 0.8);
    ASSERT_EQ(el.code, 0);
    ASSERT_FALSE(el.crossed);
    EXPECT_NEAR(el.s_end, 1.0, 1e-12);
    EXPECT_NEAR(mean(el.end.sig), std::pow(0.3 / 1.1, ks / 0.02), 1e-5) << ks;
    EXPECT_NEAR(el.end.sig(1), el.end.sig(3), 1e-14);
  }
}

// Suction-controlled isotropic compression on the loading-collapse curve: at constant suction
// s the yield stress is p0(s) and the soil compresses with lambda*(s) = lambda* ((1 - rs)
// exp(-beta s) + rs), p = p_i exp(eps_v/lambda*(s)); the state keeps p0(s) = p, ps and s.
TEST(CasmUnsaturated, SuctionControlledIsotropicCompression) {
  for (int flow : {1, 2}) {
    const CasmParams prm = unsaturated_clay(flow);
    const double s = 0.5, p0star = 1.0;
    const LcParams lc = casm_lc_params(prm, p0star, s, 1.0);
    VariantPoint pt(prm, stress_of(lc.p0s, 0.0, 0.0), p0star, 0.0, s);
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(pt.step(isotropic(1e-4)).code, 0) << k;
    const double lambda_s = 0.1 * (0.25 * std::exp(-s) + 0.75);
    const double expected = lc.p0s * std::exp(0.1 / lambda_s);
    // Each step holds the hardening modulus of its start: N steps of x = 1e-4/lambda*(s) lose
    // about N x^2/2 = 6e-4 of ln p against the exponential.
    EXPECT_NEAR(mean(pt.sig), expected, 1e-3 * expected) << flow;
    EXPECT_NEAR(pt.state(state2::p0s), mean(pt.sig), 1e-6 * expected);
    EXPECT_DOUBLE_EQ(pt.state(state2::ps), 0.05 + 0.2 * s);
    EXPECT_EQ(pt.state(state2::s), s);
    EXPECT_EQ(pt.state(state2::f1_flag), 1.0);
    EXPECT_LE(std::fabs(pt.state(state2::f1)), 1e-6);
  }
}

// Wetting and drying: the suction moves with the path.  Wetting at constant stress from inside
// the loading-collapse curve crosses it where F1 = 0 at the suction of the crossing; wetting
// with no strain then collapses plastically (p0* grows); drying moves the state inside.
TEST(CasmUnsaturated, WettingCrossesTheLoadingCollapseCurve) {
  const CasmParams prm = unsaturated_clay();
  const GenStress s0 = gen(stress_of(1.5, 0.1, -0.3), 1.2);
  const CasmVars v0{1.0, 1.0, 0.0, 0.0};
  ASSERT_LT(casm_f1(prm, s0, v0), -1e-6);
  CasmCounts counts;
  const Crossing c = casm_cross_f1(prm, s0, s0, casm_f1(prm, s0, CasmVars{1.0, 0.0, 0.0, 0.0}), counts, v0, 0.0);
  ASSERT_EQ(c.code, 0);
  EXPECT_GT(c.alpha, 0.0);
  EXPECT_LT(c.alpha, 1.0);
  EXPECT_NEAR(c.s, 1.0 - c.alpha, 1e-15);
  EXPECT_LE(std::fabs(casm_f1(prm, s0, CasmVars{1.0, c.s, 0.0, 0.0})), 1e-6);

  VariantPoint wet(prm, s0.sig, 1.2, 0.0, 1.0);
  const CasmStep r = wet.step(Vec6{}, 0.0);
  ASSERT_EQ(r.code, 0) << r.message;
  EXPECT_EQ(wet.state(state2::f1_flag), 1.0);
  EXPECT_LE(std::fabs(wet.state(state2::f1)), 1e-6);
  // The sub-steps add their shares of the 1 MPa change: the end suction is 0 to rounding.
  EXPECT_NEAR(wet.state(state2::s), 0.0, 1e-15);
  EXPECT_NEAR(wet.state(state2::p0s), wet.state(state2::p0), 1e-12);  // p0(0) = p0*
  EXPECT_LE(std::fabs(casm_f1(prm, gen(wet.sig, wet.state(state2::p0)), CasmVars{1.0, 0.0, 0.0, 0.0})), 1e-6);

  VariantPoint dry(prm, s0.sig, 1.2, 0.0, 1.0);
  ASSERT_EQ(dry.step(Vec6{}, 2.0).code, 0);
  EXPECT_EQ(dry.state(state2::f1_flag), 0.0);
  EXPECT_EQ(dry.state(state2::p0), 1.2);
  EXPECT_LT(dry.state(state2::f1), casm_f1(prm, s0, v0));
  EXPECT_LT(mean(dry.sig), 1.5);  // drying with no strain: the suction term unloads
}

// Suction column of the tangent: the elastic one at a point with F1 flag 0, at a plastic point
// the stress change per unit suction of the plastic increment with no strain, zero at a
// negative flag and in the other variants.
TEST(CasmUnsaturated, TangentSuctionColumn) {
  const CasmParams prm = unsaturated_clay();
  const Vec6 sig = stress_of(1.2, 0.3, -0.2);
  const double s = 0.5;
  std::vector<double> hv(30, 0.0);
  auto put = [&](int i, double v) { hv[2 * i - 1] = v; };
  put(state2::p0, 1.0);
  put(state2::e, 1.0);
  struct Case {
    double flag;
    Vec6 expected;
  };
  // The plastic response: increment with de = 0 and a small suction change.
  GenStress S = gen(sig, 1.0);
  PlasticMatrix dm;
  dm.de = casm_elastic_matrix(prm, sig, 1.0);
  dm.h_p0 = 1.0 / (lambda_s - kappa_s);
  PlasticPoint pp;
  pp.v = CasmVars{1.0, s, 0.0, 0.0};
  pp.ds = 1e-3;
  GenStress dS;
  Vec6 dep;
  ASSERT_TRUE(casm_plastic_increment(prm, dm, S, Vec6{}, dS, dep, pp));
  const Case cases[] = {
      {0.0, casm_suction_strain(prm, sig, 1.0, s)},
      {1.0, scaled_vec(dS.sig, 1.0 / 1e-3)},
      {-1.0, Vec6{}},
  };
  for (const Case& c : cases) {
    put(state2::f1_flag, c.flag);
    const Vec6 a = casm_tangent_suction(prm, sig, s, {hv.data(), 30});
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(a(i), c.expected(i), 1e-10 * (1.0 + std::fabs(c.expected(i)))) << c.flag;
  }
  EXPECT_NE(casm_suction_strain(prm, sig, 1.0, s)(1), 0.0);
  EXPECT_EQ(casm_tangent_suction(clay(), sig, s, {hv.data(), 30}).a, Vec6{}.a);
}

// The plastic increment of the unsaturated variant is consistent to first order with F1 when
// the suction moves: d/dt F1(S + t dS, s + t ds) = 0 at t = 0, with and without the elastic
// suction stiffness kappa_s, for wetting and drying with and without a strain.
TEST(CasmUnsaturated, IncrementConsistentWithTheSuctionChange) {
  const double s = 0.5, p0star = 1.0;
  struct Case {
    Vec6 de;
    double ds;
  };
  const Case cases[] = {{Vec6{}, -1e-3},
                        {Vec6{}, 1e-3},
                        {isotropic(1e-4), -1e-3},
                        {vec(2e-4, -5e-5, -5e-5, 3e-5, -2e-5, 1e-5), 1e-3}};
  for (double ks : {0.01, 0.0}) {
    CasmParams prm = unsaturated_clay();
    prm.kappa_s = ks;
    const GenStress S = gen(stress_of(casm_lc_params(prm, p0star, s, 1.0).p0s, 0.05, -0.2), p0star);
    const CasmVars v{1.0, s, 0.0, 0.0};
    PlasticMatrix dm;
    dm.de = casm_elastic_matrix(prm, S.sig, 1.0);
    dm.h_p0 = p0star / (lambda_s - kappa_s);
    const CasmGradients g = casm_gradients(prm, S, v);
    for (const Case& c : cases) {
      PlasticPoint pt;
      pt.v = v;
      pt.ds = c.ds;
      GenStress dS;
      Vec6 dep;
      ASSERT_TRUE(casm_plastic_increment(prm, dm, S, c.de, dS, dep, pt));
      auto f = [&](double t) {
        GenStress St = S;
        for (int i = 1; i <= 6; ++i) St.sig(i) += t * dS.sig(i);
        St.p0 += t * dS.p0;
        CasmVars vt = v;
        vt.s += t * c.ds;
        return casm_f1(prm, St, vt);
      };
      double scale = std::fabs(g.fs * c.ds) + std::fabs(g.a_p0 * dS.p0);
      for (int i = 1; i <= 6; ++i) scale += std::fabs(g.a(i) * dS.sig(i));
      EXPECT_NEAR(along(f), 0.0, 1e-6 * scale) << "kappa_s " << ks << " ds " << c.ds;
    }
  }
}

// The plastic increment is consistent to first order with the yield values it keeps active,
// hardening and bonding included: bonded (with tensile strength, the loss of bonding with x
// through both the apparent preconsolidation and the tensile strength), and the two-surface
// variant on F1, on F2 and at the corner (its derivatives hold the pressure factor A fixed:
// exponent 0 here).
TEST(CasmPlastic, IncrementConsistentForBondedAndTwoSurfaces) {
  const Vec6 de = vec(2e-4, -5e-5, -5e-5, 3e-5, -2e-5, 1e-5);
  // Bonded: a state on F1 at x = 0.3.
  {
    const CasmParams prm = bonded_clay();
    const double x = 0.3, b = casm_bonding(prm, x), p0 = 1.0;
    const double th = -0.4, p = 1.6;
    // J that puts the stress on F1 with the shifted pressures.
    const BondParams bp = casm_bond_params(prm, p0, b);
    const double ph = p + bp.pt, l = std::log((bp.p0 + bp.pt) / ph) / std::log(2.0);
    const double j = critical_ratio(prm, th) * ph / std::sqrt(3.0) * std::sqrt(l);
    const GenStress S = gen(stress_of(p, j, th), p0);
    const CasmVars v{1.0, 0.0, x, b};
    ASSERT_NEAR(casm_f1(prm, S, v), 0.0, 1e-12);
    PlasticMatrix dm;
    dm.de = casm_elastic_matrix(prm, S.sig, 1.0);
    dm.h_p0 = p0 / (lambda_s - kappa_s);
    PlasticPoint pt;
    pt.v = v;
    GenStress dS;
    Vec6 dep;
    ASSERT_TRUE(casm_plastic_increment(prm, dm, S, de, dS, dep, pt));
    ASSERT_GT(pt.dx, 0.0);
    auto f = [&](double t) {
      GenStress St = S;
      for (int i = 1; i <= 6; ++i) St.sig(i) += t * dS.sig(i);
      St.p0 += t * dS.p0;
      CasmVars vt = v;
      vt.b = casm_bonding(prm, x + t * pt.dx);
      return casm_f1(prm, St, vt);
    };
    const CasmGradients g = casm_gradients(prm, S, v);
    double scale = 0.0;
    for (int i = 1; i <= 6; ++i) scale += std::fabs(g.a(i) * dS.sig(i));
    EXPECT_NEAR(along(f), 0.0, 1e-6 * scale);
  }
  // Two surfaces: a state on both (x = 0 on the hydrostatic axis lies on F2; p = p0 on F1),
  // and states on one.
  const CasmParams prm = two_surface_clay(0.0);
  struct Case {
    const char* what;
    GenStress S;
    Flags flags;
  };
  const double jm = 0.05;
  const GenStress corner = gen(stress_of(1.0, jm, -0.3), 0.0, 0.0);
  GenStress on_f1 = corner, on_f2 = corner, both = corner;
  // p0 putting the stress on F1, x on F2.
  const double p0_on = std::pow(2.0, std::pow(std::sqrt(3.0) * jm / critical_ratio(prm, -0.3), 2.0));
  on_f1.p0 = p0_on;
  on_f1.x = casm_f2(prm, gen(corner.sig, p0_on, 0.0)) + 0.01;  // inside F2
  on_f2.p0 = 3.0;
  on_f2.x = casm_f2(prm, gen(corner.sig, 3.0, 0.0));
  both.p0 = p0_on;
  both.x = on_f2.x;
  const Case cases[] = {{"F1", on_f1, {1, 0}}, {"F2", on_f2, {0, 1}}, {"corner", both, {1, 1}}};
  for (const Case& c : cases) {
    PlasticMatrix dm;
    dm.de = casm_elastic_matrix(prm, c.S.sig, 1.0);
    dm.h_p0 = c.S.p0 / (lambda_s - kappa_s);
    PlasticPoint pt;
    pt.flags = c.flags;
    GenStress dS;
    Vec6 dep;
    ASSERT_TRUE(casm_plastic_increment(prm, dm, c.S, de, dS, dep, pt)) << c.what;
    EXPECT_EQ(pt.flags.f1, c.flags.f1) << c.what;
    EXPECT_EQ(pt.flags.f2, c.flags.f2) << c.what;
    auto at = [&](double t) {
      GenStress St = c.S;
      for (int i = 1; i <= 6; ++i) St.sig(i) += t * dS.sig(i);
      St.p0 += t * dS.p0;
      St.x += t * dS.x;
      return St;
    };
    double scale = 0.0;
    for (int i = 1; i <= 6; ++i) scale += std::fabs(dS.sig(i));
    if (c.flags.f1 == 1) {
      EXPECT_NEAR(along([&](double t) { return casm_f1(prm, at(t)); }), 0.0, 1e-6 * scale) << c.what;
    }
    if (c.flags.f2 == 1) {
      EXPECT_NEAR(along([&](double t) { return casm_f2(prm, at(t)); }), 0.0, 1e-6 * scale) << c.what;
    }
    if (c.flags.f1 == 0) {
      EXPECT_EQ(dS.p0, 0.0) << c.what;
    }
    if (c.flags.f2 == 0) {
      EXPECT_EQ(dS.x, 0.0) << c.what;
    }
  }
}

// Bonding decays with the plastic strain as its law says: x grows by w_vol |d eps_v^p| +
// w_dev |d eps_d^p| and b = H exp(-(x - x0)).  Under isotropic compression from the structured
// normal compression line (p = (1 + b) p0*) the yield stress approaches p0*, and against the
// unstructured line p_u = p0*_i exp(eps_v/lambda*) the mean stress keeps
//     ln(p/p_u) = (1 - kappa*/lambda*) ln(1 + b) + (kappa*/lambda*) ln(1 + b_i):
// as the bonds break the structured line closes on the unstructured one, up to the elastic
// part of the bonding at the start.
TEST(CasmBonded, DestructuringUnderIsotropicCompression) {
  CasmParams prm = bonded_clay(0.0);
  prm.w_vol = 30.0;
  const double p0 = 1.0, b0 = 2.0;
  VariantPoint pt(prm, stress_of((1.0 + b0) * p0, 0.0, 0.0), p0);
  double eps = 0.0, x_before = 0.0;
  for (int k = 0; k < 1000; ++k) {
    ASSERT_EQ(pt.step(isotropic(1e-4)).code, 0) << k;
    eps += 1e-4;
    const double x = pt.state(state3::x), b = pt.state(state3::b);
    ASSERT_GE(x, x_before);
    x_before = x;
    ASSERT_DOUBLE_EQ(b, 2.0 * std::exp(-x));
    ASSERT_DOUBLE_EQ(pt.state(state3::p0b), (1.0 + b) * pt.state(state3::p0));
    ASSERT_DOUBLE_EQ(pt.state(state3::pt), 0.1 * b * pt.state(state3::p0));
    const double p_u = p0 * std::exp(eps / lambda_s);
    const double expected = 0.9 * std::log(1.0 + b) + 0.1 * std::log(1.0 + b0);
    ASSERT_NEAR(std::log(mean(pt.sig) / p_u), expected, 2e-3) << k;
  }
  EXPECT_LT(pt.state(state3::b), 0.2);
  EXPECT_NEAR(mean(pt.sig) / pt.state(state3::p0), 1.0 + pt.state(state3::b), 1e-6);
}

// A bonded sample sheared: elastic steps keep x and b, plastic steps degrade them, and every
// step ends on F1 with the bonding of its end.
TEST(CasmBonded, ShearDegradesTheBonds) {
  const CasmParams prm = bonded_clay();
  VariantPoint pt(prm, stress_of(1.5, 0.0, 0.0), 1.0);
  double x = 0.0;
  int plastic = 0;
  for (int k = 0; k < 300; ++k) {
    const CasmStep r = pt.step(vec(2e-4, -1e-4, -1e-4));
    ASSERT_EQ(r.code, 0) << k << r.message;
    const double x_new = pt.state(state3::x);
    if (pt.state(state3::f1_flag) == 1.0) {
      ++plastic;
      EXPECT_LE(std::fabs(pt.state(state3::f1)), 1e-6);
      EXPECT_GT(x_new, x);
    } else {
      EXPECT_EQ(x_new, x);
    }
    CasmVars v{1.0, 0.0, x_new, pt.state(state3::b)};
    EXPECT_NEAR(pt.state(state3::f1), casm_f1(prm, gen(pt.sig, pt.state(state3::p0)), v), 1e-12);
    x = x_new;
  }
  EXPECT_GT(plastic, 100);
}

// The corner of the two surfaces: which multipliers and surfaces each flag pair gives.
TEST(CasmTwoSurface, CornerStep) {
  const CasmParams prm = two_surface_clay(0.0);
  const double jm = 0.05;
  const Vec6 sig = stress_of(1.0, jm, -0.3);
  const double p0 = std::pow(2.0, std::pow(std::sqrt(3.0) * jm / critical_ratio(prm, -0.3), 2.0));
  const GenStress S = gen(sig, p0, casm_f2(prm, gen(sig, p0, 0.0)));
  PlasticMatrix dm;
  dm.de = casm_elastic_matrix(prm, sig, 1.0);
  dm.h_p0 = p0 / (lambda_s - kappa_s);
  struct Case {
    const char* what;
    Flags in;
    Vec6 de;
    Flags out;
    bool lam1, lam2;  // positive multipliers expected
  };
  const Vec6 shear = vec(2e-4, -1e-4, -1e-4), compress = isotropic(3e-4), unload = vec(-2e-4, 1e-4, 1e-4);
  // Shearing at constant volume loads both; compression loads F1 and unloads F2 (p grows, the
  // Mohr-Coulomb limit moves away); shearing back unloads both.
  const Case cases[] = {
      {"F1 alone", {1, 0}, shear, {1, 0}, true, false},
      {"F2 alone", {0, 1}, shear, {0, 1}, false, true},
      {"corner, both load", {1, 1}, shear, {1, 1}, true, true},
      {"corner, F2 unloads", {1, 1}, compress, {1, 0}, true, false},
      {"corner, both unload", {1, 1}, unload, {0, 0}, false, false},
  };
  for (const Case& c : cases) {
    Flags f = c.in;
    const CornerStep cs = casm_corner_step(prm, f, dm, c.de, S, {});
    EXPECT_EQ(f.f1, c.out.f1) << c.what;
    EXPECT_EQ(f.f2, c.out.f2) << c.what;
    EXPECT_EQ(cs.lam1 > 0.0, c.lam1) << c.what;
    EXPECT_EQ(cs.lam2 > 0.0, c.lam2) << c.what;
    EXPECT_GE(cs.lam1, 0.0) << c.what << " " << cs.lam1 << " " << cs.lam2;
    EXPECT_GE(cs.lam2, 0.0);
    // A dropped surface leaves the single-surface result of the other one.
    if (c.in.f1 == 1 && c.in.f2 == 1 && (f.f1 == 0) != (f.f2 == 0)) {
      Flags single = f;
      const CornerStep alone = casm_corner_step(prm, single, dm, c.de, S, {});
      EXPECT_EQ(alone.lam1, cs.lam1) << c.what;
      EXPECT_EQ(alone.lam2, cs.lam2) << c.what;
      EXPECT_EQ(alone.dp.a, cs.dp.a) << c.what;
    }
    if (f.f1 == 0 && f.f2 == 0) {
      EXPECT_EQ(cs.dp.a, Mat6{}.a) << c.what;
    }
  }
  // No surface left active: the plastic increment fails, and so does the substepping (104).
  PlasticPoint pt;
  pt.flags = {1, 1};
  GenStress dS;
  Vec6 dep;
  EXPECT_FALSE(casm_plastic_increment(prm, dm, S, unload, dS, dep, pt));
  Flags flags{1, 1};
  CasmCounts counts;
  const PlasticPart pl = casm_plastic(prm, dm, S, unload, CasmVars{1.0, 0.0, 0.0, 0.0}, 0.0, flags, counts);
  EXPECT_EQ(pl.code, code::substepping);
}

// Crossings of the two-surface variant: a path that leaves F2 only, one that leaves F1 only, and
// the F2 search failing on its 300th rejection.
TEST(CasmTwoSurface, Crossings) {
  const CasmParams prm = two_surface_clay();
  CasmCounts counts;
  // Inside both: x above F2 at J = 0.02, p0 well above p.
  const GenStress s0 = gen(stress_of(1.0, 0.02, -0.3), 3.0, 0.002);
  ASSERT_LT(casm_f2(prm, s0), -1e-6);
  GenStress shear = s0;
  shear.sig = stress_of(1.0, 0.3, -0.3);
  ASSERT_GT(casm_f2(prm, shear), 1e-6);
  ASSERT_LT(casm_f1(prm, shear), 0.0);
  const SurfaceCrossing c2 = casm_crossing(prm, s0, shear, counts);
  ASSERT_EQ(c2.code, 0);
  EXPECT_EQ(c2.alpha1, 0.0);
  EXPECT_GT(c2.alpha2, 0.0);
  EXPECT_LT(c2.alpha2, 1.0);
  EXPECT_EQ(c2.flags.f1, 0);
  EXPECT_EQ(c2.flags.f2, 1);
  EXPECT_LE(std::fabs(casm_f2(prm, gen(c2.sig2, 3.0, 0.002))), 1e-6);

  GenStress squeeze = s0;
  squeeze.sig = stress_of(4.0, 0.02, -0.3);
  const SurfaceCrossing c1 = casm_crossing(prm, s0, squeeze, counts);
  ASSERT_EQ(c1.code, 0);
  EXPECT_GT(c1.alpha1, 0.0);
  EXPECT_EQ(c1.alpha2, 0.0);
  EXPECT_EQ(c1.flags.f1, 1);
  EXPECT_EQ(c1.flags.f2, 0);

  // A start outside F2 by more than tol never finds a point within it.
  const GenStress out0 = gen(stress_of(1.0, 0.1, -0.3), 3.0, 0.0);
  const Crossing f = casm_cross_f2(prm, out0, shear, casm_f2(prm, shear), counts);
  EXPECT_EQ(f.code, code::cross_f2);
  EXPECT_EQ(f.message, " Cannot find crossing point with F2");
}

// The older crossing search on the older second surface, against the closed form of the
// crossing on a path of pure shear (xy) at the mean stress p: the Lode angle stays 0, so
// g = sin phi2 and Jmax = sin phi2 (p + c0/tan phi2)/P6 are constant and J = alpha tau; with the
// exponent of A 0 (A = 1) the older F2 = J/((1 - J/Jmax) k1) - 2J/k2 - x vanishes at the root
// of (2/(k2 Jmax)) J^2 + (1/k1 - 2/k2 + x/Jmax) J - x.  A start outside the older surface
// fails at the 100th rejection, with the count in the message.
TEST(CasmTwoSurface, OlderCrossingSearch) {
  const CasmParams prm = two_surface_clay(0.0);
  const double p = 1.0, x = 0.002, k1 = 50.0, k2 = 200.0;
  const double sp = std::sin(32.0 * std::numbers::pi / 180.0);
  const double jmax = sp * (p + 0.01 / std::tan(32.0 * std::numbers::pi / 180.0)) / 1.1;
  const double a = 2.0 / (k2 * jmax), b = 1.0 / k1 - 2.0 / k2 + x / jmax;
  const double j_cross = (-b + std::sqrt(b * b + 4.0 * a * x)) / (2.0 * a);
  const double tau = 0.9 * jmax;
  const GenStress s0 = gen(vec(p, p, p), 2.0, x), s_tr = gen(vec(p, p, p, tau), 2.0, x);
  ASSERT_LT(casm_f2_old(prm, s0), -1e-6);
  CasmCounts counts;
  const Crossing c = casm_cross_f2_inline(prm, s0, s_tr, casm_f2_old(prm, s_tr), counts);
  ASSERT_EQ(c.code, 0) << c.message;
  // |F2| <= tol at the crossing bounds the fraction through the slope of F2 there.
  const double slope = (1.0 / (k1 * (1.0 - j_cross / jmax) * (1.0 - j_cross / jmax)) - 2.0 / k2) * tau;
  EXPECT_NEAR(c.alpha, j_cross / tau, 1.01 * prm.tol / slope);
  EXPECT_NEAR(c.sig(4), c.alpha * tau, 1e-15);
  EXPECT_LE(std::fabs(casm_f2_old(prm, gen(c.sig, 2.0, x))), prm.tol);

  const GenStress out0 = gen(vec(p, p, p, 0.5 * jmax), 2.0, 0.0);
  ASSERT_GT(casm_f2_old(prm, out0), 0.0);
  const Crossing f = casm_cross_f2_inline(prm, out0, s_tr, casm_f2_old(prm, s_tr), counts);
  EXPECT_EQ(f.code, code::cross_f2);
  EXPECT_EQ(f.alpha, 0.0);
  EXPECT_EQ(f.message, " Cannot find crossing point with F2         100");
}

// Triaxial compression of the two-surface variant from the normal compression line (where both
// surfaces meet at x = 0) and random strain paths: every step ends, |F1| and |F2| of the active
// surfaces stay within 1e-6 after every substep, and no surface is left violated.
TEST(CasmTwoSurface, PathsThroughTheCornerStayOnTheSurfaces) {
  const CasmParams prm = two_surface_clay();
  int corner = 0;
  auto check = [&](const VariantPoint& pt, const CasmStep& r, const std::string& where) {
    ASSERT_EQ(r.code, 0) << where << r.message;
    EXPECT_LE(r.counts.largest_drift, 1e-6) << where;
    const double f1 = pt.state(state4::f1), f2 = pt.state(state4::f2);
    EXPECT_LE(f1, 1e-6) << where;
    EXPECT_LE(f2, 1e-6) << where;
    if (pt.state(state4::f1_flag) == 1.0) {
      EXPECT_LE(std::fabs(f1), 1e-6) << where;
    }
    if (pt.state(state4::f2_flag) == 1.0) {
      EXPECT_LE(std::fabs(f2), 1e-6) << where;
    }
    if (pt.state(state4::f1_flag) == 1.0 && pt.state(state4::f2_flag) == 1.0) ++corner;
    EXPECT_DOUBLE_EQ(pt.state(state4::c), 0.01 + pt.state(state4::x)) << where;
    EXPECT_DOUBLE_EQ(pt.state(state4::phi2), 30.0 + 100.0 * pt.state(state4::x)) << where;
  };
  VariantPoint tri(prm, stress_of(1.0, 0.0, 0.0), 1.0);
  double x = 0.0;
  for (int k = 0; k < 200; ++k) {
    const CasmStep r = tri.step(vec(1e-4, -2e-5, -2e-5));
    check(tri, r, "triaxial step " + std::to_string(k));
    EXPECT_GE(tri.state(state4::x), x);
    x = tri.state(state4::x);
  }
  EXPECT_GT(x, 0.0);
  EXPECT_GT(corner, 0);

  std::mt19937 rng(28);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int path = 0; path < 10; ++path) {
    VariantPoint pt(prm, stress_of(1.0, 0.05 * std::fabs(u(rng)), 0.5 * u(rng)), 1.0 + 0.3 * std::fabs(u(rng)),
                    0.002 * std::fabs(u(rng)));
    for (int k = 0; k < 30; ++k) {
      Vec6 de;
      const double size = 1e-3 * std::fabs(u(rng));
      for (int i = 1; i <= 6; ++i) de(i) = 0.5 * size * u(rng);
      de(1) += size;
      const CasmStep r = pt.step(de);
      check(pt, r, "path " + std::to_string(path) + " step " + std::to_string(k));
    }
  }
}

// Undrained (isochoric) triaxial compression of a structured sample from its normal
// compression line, p_i = (1 + b_i) p0*_i, with Rowe's potential and no deviatoric hardening:
// the shear breaks the bonds, and the sample ends at the critical state of the unstructured
// soil, p = p0*/r, sqrt(3) J = M p.  With no volume change the elastic and the plastic
// volumetric strains cancel, kappa* ln(p/p_i) = -(lambda* - kappa*) ln(p0*/p0*_i), so
//     p_f / p0*_i = (1 + b_i)^(kappa*/lambda*) r^(-(lambda* - kappa*)/lambda*)
//                 = 3^0.1 2^-0.9 = 0.598116 for b_i = 2, r = 2, kappa*/lambda* = 0.1.
TEST(CasmBonded, UndrainedTriaxialEndsAtTheUnstructuredCriticalState) {
  CasmParams prm = bonded_clay(0.0);
  prm.w_dev = 20.0;
  VariantPoint pt(prm, stress_of(3.0, 0.0, 0.0), 1.0);
  const double d = 2e-4;
  for (int k = 0; k < 2500; ++k) {
    const CasmStep r = pt.step(vec(d, -d / 2.0, -d / 2.0));
    ASSERT_EQ(r.code, 0) << k << r.message;
    ASSERT_LE(std::fabs(pt.state(state3::f1)), 1e-6) << k;
  }
  const double expected = std::pow(3.0, 0.1) * std::pow(2.0, -0.9);
  EXPECT_NEAR(expected, 0.598116, 1e-6);
  const CasmInvariants inv = casm_invariants(pt.sig);
  EXPECT_LT(pt.state(state3::b), 1e-3);
  EXPECT_NEAR(inv.p, expected, 5e-3 * expected);
  EXPECT_NEAR(std::sqrt(3.0) * inv.j / inv.p, 1.2, 5e-3);
  EXPECT_NEAR(pt.state(state3::p0), 2.0 * inv.p, 5e-3 * inv.p);
}

// An elastic start that reaches the loading-collapse curve within a sub-step while the suction
// rises: the crossing is searched on that sub-step with the suction of the sub-step's end.  At
// the suction of the end of the increment the end of the sub-step still lies inside the curve
// (drying enlarges it), which would skip the search and start the plastic part inside.
TEST(CasmUnsaturated, CrossingWithinASubStepWhileDrying) {
  CasmParams prm = unsaturated_clay();
  prm.kappa_s = 0.0;
  const double s0 = 0.2, s1 = 2.0, p = 1.0;
  // p0* that puts the isotropic start 0.003 inside F1 at s0.
  const LcParams lc = casm_lc_params(prm, 1.0, s0, 1.0);
  const double p0s = (p + lc.ps) * std::pow(2.0, 0.003) - lc.ps;
  const double p0star = 0.1 * std::pow(p0s / 0.1, 1.0 / lc.exponent);
  VariantPoint pt(prm, stress_of(p, 0.0, 0.0), p0star, 0.0, s0);
  ASSERT_NEAR(casm_f1(prm, gen(pt.sig, p0star), CasmVars{1.0, s0, 0.0, 0.0}), -0.003, 1e-12);
  const CasmStep r = pt.step(isotropic(0.01), s1);
  ASSERT_EQ(r.code, 0) << r.message;
  EXPECT_GT(r.counts.elastic_substeps, 0);
  EXPECT_GT(r.counts.crossing_evaluations, 0);
  EXPECT_EQ(pt.state(state2::f1_flag), 1.0);
  EXPECT_LE(std::fabs(pt.state(state2::f1)), 1e-6);
  EXPECT_NEAR(pt.state(state2::s), s1, 1e-12);
}

// The suction column of the tangent against central differences of the stress update itself:
// the end stress of one step (a small compression with a suction change) as a function of the
// suction at the end of the step, at fixed strain, against the column at the end state.  An
// elastic point (inside the loading-collapse curve) gives the elastic column; a point that
// yields gives the plastic one, without and with the elastic suction stiffness kappa_s (whose
// stress change v ds every plastic substep carries, less its plastic share).  The step's own
// size leaves a relative difference of some 1e-4.
TEST(CasmUnsaturated, TangentSuctionColumnIsTheDerivativeOfTheUpdate) {
  struct Case {
    const char* name;
    double kappa_s;
    double p0star;  // 1: on the loading-collapse curve at the start (plastic); 2: inside
    double flag;    // the F1 flag the step leaves
  };
  for (const Case& c : {Case{"elastic", 0.01, 2.0, 0.0}, Case{"plastic", 0.0, 1.0, 1.0},
                        Case{"plastic with kappa_s", 0.01, 1.0, 1.0}}) {
    CasmParams prm = unsaturated_clay();
    prm.kappa_s = c.kappa_s;
    const double s0 = 0.5, s1 = 0.5001, h = 1e-6;
    const Vec6 sig0 = stress_of(casm_lc_params(prm, 1.0, s0, 1.0).p0s, 0.05, -0.2);
    auto end = [&](double s_end, std::vector<double>* hv = nullptr) {
      VariantPoint pt(prm, sig0, c.p0star, 0.0, s0);
      EXPECT_EQ(pt.step(isotropic(1e-5), s_end).code, 0) << c.name;
      if (hv != nullptr) *hv = pt.hv;
      return pt.sig;
    };
    std::vector<double> hv;
    const Vec6 sig1 = end(s1, &hv);
    ASSERT_EQ(hv[2 * state2::f1_flag - 1], c.flag) << c.name;
    const Vec6 col = casm_tangent_suction(prm, sig1, s1, {hv.data(), 30});
    const Vec6 up = end(s1 + h), down = end(s1 - h);
    double scale = 0.0;
    for (int i = 1; i <= 6; ++i) scale = std::max(scale, std::fabs(col(i)));
    ASSERT_GT(scale, 0.1) << c.name;
    for (int i = 1; i <= 6; ++i)
      EXPECT_NEAR(col(i), (up(i) - down(i)) / (2 * h), 1e-3 * scale) << c.name << " " << i;
  }
}
