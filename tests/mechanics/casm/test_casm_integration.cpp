#include <gtest/gtest.h>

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
