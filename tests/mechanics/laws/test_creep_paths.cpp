// Creep of one point integrated over time through the law driver, on prescribed stress or
// strain paths, against the closed forms of the laws.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "matrix_checks.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

// The stress-point loop's acceptance of a converged step: end-of-step values become the start
// values of the next step.
void accept(Point& pt) {
  pt.sig_start = pt.sig_end;
  pt.h()(1) = pt.h()(2);
  pt.h()(3) = pt.h()(4);
  for (int k = 1; k <= 6; ++k) pt.h()(8 + k) = pt.h()(14 + k);
}

// One step under a prescribed strain increment, solved as the stress update solves it: the
// stress moves by D (de - Ce (sigma - sigma_start) - deps_in), the laws evaluated at the
// time-weighted stress, until the correction vanishes; then the step is accepted.
void strain_step(const Material& m, Point& pt, const Vec6& de) {
  pt.sig_end = pt.sig_start;
  pt.in.hvupd = 1;
  for (int pass = 0; pass < 20; ++pass) {
    for (std::size_t k = 0; k < 6; ++k)
      pt.sig_law[k] = (1 - pt.step.epsilon) * pt.sig_start[k] + pt.step.epsilon * pt.sig_end[k];
    const LawResult r = pt.evaluate(m);
    ASSERT_EQ(r.status, LawStatus::ok);
    Vec6 w;
    for (int i = 1; i <= 6; ++i) {
      w(i) = de(i) - r.deps_in(i);
      for (int j = 1; j <= 6; ++j)
        w(i) -= r.ce(i, j) * (pt.sig_end[static_cast<std::size_t>(j - 1)] - pt.sig_start[static_cast<std::size_t>(j - 1)]);
    }
    double change = 0.0, size = 0.0;
    for (int i = 1; i <= 6; ++i) {
      double ds = 0.0;
      for (int j = 1; j <= 6; ++j) ds += r.dmat(i, j) * w(j);
      pt.sig_end[static_cast<std::size_t>(i - 1)] += ds;
      change = std::max(change, std::fabs(ds));
      size = std::max(size, std::fabs(pt.sig_end[static_cast<std::size_t>(i - 1)]));
    }
    if (change <= 1e-15 * size) break;
  }
  accept(pt);
}

// One step under a stress held at sig: the inelastic strain increment of the step.
Vec6 stress_step(const Material& m, Point& pt, const std::array<double, 6>& sig) {
  for (std::size_t k = 0; k < 6; ++k) pt.sig_law[k] = pt.sig_end[k] = pt.sig_start[k] = sig[k];
  pt.in.hvupd = 1;
  const LawResult r = pt.evaluate(m);
  EXPECT_EQ(r.status, LawStatus::ok);
  accept(pt);
  return r.deps_in;
}

Material maxwell(double kv, double gv) {
  Material m = elastic_material(1e4, 0.3);
  m.law(icl::creep, 4, {kv, gv});
  return m;
}

}  // namespace

// Maxwell body (elasticity and a linear dashpot) under a constant uniaxial stress: the creep
// rate sigma (1/(9 Kv) + 1/(3 Gv)) along the load and sigma (1/(9 Kv) - 1/(6 Gv)) across it,
// exact for any step.
TEST(CreepPaths, MaxwellCreepRateIsExactForAnyStep) {
  const double kv = 1e9, gv = 2e9, sig = -5.0;
  const Material m = maxwell(kv, gv);
  for (double dt : {1.0, 1e4, 1e8}) {
    Point pt;
    pt.step.dtime = dt;
    Vec6 creep;
    for (int n = 0; n < 3; ++n) {
      const Vec6 d = stress_step(m, pt, {sig, 0, 0, 0, 0, 0});
      for (int k = 1; k <= 6; ++k) creep(k) += d(k);
    }
    const double t = 3 * dt;
    EXPECT_NEAR(creep(1), t * sig * (1 / (9 * kv) + 1 / (3 * gv)), 1e-15 * std::fabs(t * sig / kv)) << dt;
    EXPECT_NEAR(creep(2), t * sig * (1 / (9 * kv) - 1 / (6 * gv)), 1e-15 * std::fabs(t * sig / kv)) << dt;
    EXPECT_DOUBLE_EQ(creep(2), creep(3));
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(creep(k), 0.0);
  }
}

// Maxwell relaxation under a held shear strain: the theta-method gives exactly
// tau_{n+1}/tau_n = (1 - (1 - theta) dt G/Gv)/(1 + theta dt G/Gv).
TEST(CreepPaths, RelaxationFollowsTheThetaRecurrence) {
  const double gv = 2e9;
  const double g = 1e4 / 2.6;  // E = 1e4, nu = 0.3
  const Material m = maxwell(1e9, gv);
  for (double theta : {1.0, 0.5, 0.25})
    for (double ratio : {0.1, 1.0, 3.0}) {  // dt G/Gv
      SCOPED_TRACE("theta " + std::to_string(theta) + " dt G/Gv " + std::to_string(ratio));
      Point pt;
      pt.step.epsilon = theta;
      pt.step.dtime = 0.0;
      Vec6 de;
      de(4) = 1e-3;
      strain_step(m, pt, de);  // instantaneous: elastic
      EXPECT_NEAR(pt.sig_start[3], g * 1e-3, 1e-12);
      pt.step.dtime = ratio * gv / g;
      const double factor = (1 - (1 - theta) * ratio) / (1 + theta * ratio);
      for (int n = 0; n < 4; ++n) {
        const double before = pt.sig_start[3];
        strain_step(m, pt, Vec6{});
        EXPECT_NEAR(pt.sig_start[3] / before, factor, 1e-12);
        for (std::size_t k : {0u, 1u, 2u, 4u, 5u}) EXPECT_NEAR(pt.sig_start[k], 0.0, 1e-15);
      }
    }
}

// Kelvin element (variant 11) under a constant shear stress: the explicit Kelvin update
// gamma_{n+1} = gamma_n + dt (tau - G gamma_n)/etaG of the Kelvin strain kept in the history,
// which approaches tau/G; the driver's inelastic strains without the Kelvin part stay zero.
TEST(CreepPaths, KelvinStrainFollowsTheExplicitRecurrence) {
  const double e = 1e3, nu = 0.25, eta_k = 5e5, eta_g = 2e5;
  const double gk = e / (2 * (1 + nu)), tau = 0.6;
  Material m = elastic_material(1e4, 0.3);
  m.law(icl::creep, 11, {e, nu, eta_k, eta_g});
  Point pt;
  pt.step.dtime = 0.2 * eta_g / gk;
  double gamma = 0.0;
  for (int n = 0; n < 150; ++n) {
    const Vec6 d = stress_step(m, pt, {0, 0, 0, tau, 0, 0});
    EXPECT_NEAR(d(4), pt.step.dtime * (tau - gk * gamma) / eta_g, 1e-15);
    gamma += pt.step.dtime * (tau - gk * gamma) / eta_g;
    ASSERT_NEAR(pt.h()(12), gamma, 1e-15) << n;
    EXPECT_EQ(pt.h()(2), 0.0);
    EXPECT_EQ(pt.h()(4), 0.0);
  }
  EXPECT_NEAR(pt.h()(12), tau / gk, 1e-12);
  for (int k : {9, 10, 11, 13, 14}) EXPECT_EQ(pt.h()(k), 0.0);
}

// Norton creep (the salt power law, first form, n = 5, no activation energy, dense salt):
// under a uniaxial stress sigma the axial rate is A0 sigma^5 and the lateral rates are half of
// it, opposite.
TEST(CreepPaths, NortonCreepRate) {
  const double a0 = 1e-6;
  Material m = elastic_material(1e4, 0.3);
  m.law(icl::second_creep, 1, {a0, 0, 5, 0, 0, 0, 0, 0, 0, 1});
  Point pt;
  pt.in.por = 0.0;
  for (double sig : {-2.0, -10.0, 3.0}) {
    pt.step.dtime = 7.0;
    const Vec6 d = stress_step(m, pt, {0, 0, sig, 0, 0, 0});
    const double rate = a0 * std::pow(sig, 5);
    EXPECT_NEAR(d(3) / 7.0, rate, 1e-8 * std::fabs(rate)) << sig;
    EXPECT_NEAR(d(1) / 7.0, -0.5 * rate, 1e-8 * std::fabs(rate)) << sig;
    EXPECT_NEAR(d(2) / 7.0, -0.5 * rate, 1e-8 * std::fabs(rate)) << sig;
  }
}

// Burgers body (elasticity with variant 12) under a constant uniaxial stress: axial and
// lateral strains of the Maxwell dashpot and of the explicit Kelvin update, bulk and shear
// parts apart; the driver keeps the volumetric and the equivalent strain of the Maxwell part,
// -sigma t/(3 muK) and |sigma| t/(2 muG).
TEST(CreepPaths, BurgersCreepUnderUniaxialStress) {
  const double mu_k = 2e9, mu_g = 1e9, eta_k = 1e7, eta_g = 4e6, sig = -2.0;
  const double kk = 1000.0 / 3, gk = 200.0;
  Material m = elastic_material(1e3, 0.3);
  m.law(icl::creep, 12, {mu_k, mu_g, 500, 0.25, eta_k, eta_g});
  Point pt;
  pt.step.dtime = 200.0;
  Vec6 creep;
  for (int n = 1; n <= 50; ++n) {
    const Vec6 d = stress_step(m, pt, {0, 0, sig, 0, 0, 0});
    for (int k = 1; k <= 6; ++k) creep(k) += d(k);
    const double t = n * pt.step.dtime;
    const double bulk = sig / (9 * kk) * (1 - std::pow(1 - kk * pt.step.dtime / eta_k, n));
    const double shear = sig / (3 * gk) * (1 - std::pow(1 - gk * pt.step.dtime / eta_g, n));
    const double axial = sig * t * (1 / (9 * mu_k) + 1 / (3 * mu_g)) + bulk + shear;
    const double lateral = sig * t * (1 / (9 * mu_k) - 1 / (6 * mu_g)) + bulk - shear / 2;
    EXPECT_NEAR(creep(3), axial, 1e-12 * std::fabs(axial)) << n;
    EXPECT_NEAR(creep(1), lateral, 1e-12 * std::fabs(axial)) << n;
    EXPECT_NEAR(pt.h()(2), -sig * t / (3 * mu_k), 1e-12 * std::fabs(sig * t / mu_k)) << n;
    EXPECT_NEAR(pt.h()(4), std::fabs(sig) * t / (2 * mu_g), 1e-12 * std::fabs(sig * t / mu_g)) << n;
  }
}
