#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "mechanics/laws/joint_laws.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

constexpr double degree = 3.141592653589 / 180.0;

// Joint element (variant 16): k0, ks, Ep, amin; sliding columns c0, phi, -, phi_r, uc, uf,
// d0, kd, psi, sref and Gamma, n.
Material joint16(bool sliding = true, double c0 = 0.1, double n = 1.0) {
  Material m;
  m.law(icl::elasticity, 16, {2e-3, 500.0, 1000.0, 1e-4});
  m.law(icl::vp_time, sliding ? 1 : 0, {c0, 30.0, 0.0, 20.0, 0.05, 0.08, 0.4, 0.5, 10.0, 2.0});
  m.law(icl::vp_yield, 1, {0.0, 0.0, 1e-3, n});
  m.law(icl::vp_suction, 1, {});
  return m;
}

// Smeared joints (variant 15): k0, ks, Ep, amin, -, -, w, angle, switch; c0, phi_p, t0,
// phi_r, -, uref, kc, kf, kt, sref; k_sigma, kr, Gamma, n, ..., R10.
Material joint15(double angle, double r10 = 0.0, double n = 1.0) {
  Material m;
  m.law(icl::elasticity, 15, {2e-3, 500.0, 1000.0, 1e-4, 0.0, 0.0, 0.05, angle});
  m.law(icl::vp_time, 1, {0.1, 35.0, 0.02, 20.0, 0.0, 1e-3, 1.0, 2.0, 3.0, 2.0});
  m.law(icl::vp_yield, 1, {1.5, 0.7, 1e-3, n, 0, 0, 0, 0, 0, r10});
  return m;
}

// A point with the joint's state at the start of the step (aperture a, friction coefficient
// mu, cohesion c, third variable t, accumulated sliding u) set as the stress-point loop leaves
// it: the end-of-step slots hold the start values.
Point joint_point(double theta, double a = 3e-4, double mu = std::tan(30 * degree), double c = 0.1,
                  double t = 0.02, double u = 0.0) {
  Point pt(20);
  auto set = [&](int k, double v) { pt.hv[static_cast<std::size_t>(k - 1)] = pt.hv[static_cast<std::size_t>(k)] = v; };
  set(1, a);
  set(13, mu);
  set(15, c);
  set(17, t);
  set(19, u);
  pt.hv[10] = theta;
  pt.step.dtime = 10.0;
  return pt;
}

// In-plane stress state (xx, yy, xy) at the end and the start of the step.
void stresses(Point& pt, std::array<double, 3> end, std::array<double, 3> start) {
  pt.sig_end = {end[0], end[1], -0.3, end[2], 0.01, -0.02};
  pt.sig_start = {start[0], start[1], -0.3, start[2], 0.0, 0.0};
}

JointIncrements run(const Material& m, Point& pt, LawResult& out) {
  out = LawResult{};
  return m.columns().variant(icl::elasticity) == 15 ? orient_elastic_15(m.columns(), pt.step, pt.point(), out)
                                             : orient_elastic_16(m.columns(), pt.step, pt.point(), out);
}

// Stress (xx, yy, xy) or engineering strain (xx, yy, gamma) of a joint rotated by alpha.
std::array<double, 3> rotate_stress(std::array<double, 3> s, double alpha) {
  const double c = std::cos(alpha), n = std::sin(alpha);
  return {c * c * s[0] + n * n * s[1] - 2 * c * n * s[2], n * n * s[0] + c * c * s[1] + 2 * c * n * s[2],
          c * n * (s[0] - s[1]) + (c * c - n * n) * s[2]};
}
std::array<double, 3> rotate_strain(std::array<double, 3> e, double alpha) {
  const double c = std::cos(alpha), n = std::sin(alpha);
  return {c * c * e[0] + n * n * e[1] - c * n * e[2], n * n * e[0] + c * c * e[1] + c * n * e[2],
          2 * c * n * (e[0] - e[1]) + (c * c - n * n) * e[2]};
}

}  // namespace

// A joint along x: the local compliance is the global one, with the floors out of the plane;
// no sliding contributes nothing, and then friction and cohesion in force are 0.
TEST(JointLaws, JointAlongX) {
  Point pt = joint_point(0.0);
  stresses(pt, {-0.5, -0.9001, 0.1}, {-0.5, -0.9, 0.05});
  LawResult out;
  const JointIncrements inc = run(joint16(false), pt, out);
  const double kn = 2e-3 / (3e-4 - 1e-4);
  EXPECT_DOUBLE_EQ(inc.kn, kn);
  EXPECT_DOUBLE_EQ(out.ce(1, 1), 1 / 1000.0);
  EXPECT_NEAR(out.ce(2, 2), 1 / kn, 1e-18);
  EXPECT_DOUBLE_EQ(out.ce(4, 4), 1 / 500.0);
  EXPECT_EQ(out.ce(1, 2), 0.0);
  EXPECT_EQ(out.ce(1, 4), 0.0);
  EXPECT_DOUBLE_EQ(out.ce(3, 3), 1 / 1000.0 + 1e-10);
  EXPECT_EQ(out.ce(5, 5), 1e-10);
  for (double x : out.dmat.a) EXPECT_EQ(x, 0.0);
  for (double x : out.deps_in.a) EXPECT_EQ(x, 0.0);
  // sn = syy, tau = sxy; the aperture opens by the elastic increment.
  EXPECT_DOUBLE_EQ(pt.h()(6), -0.9001);
  EXPECT_DOUBLE_EQ(pt.h()(8), 0.1);
  EXPECT_NEAR(pt.h()(2), 3e-4 - 1e-4 / kn, 1e-17);
  EXPECT_NEAR(pt.h()(4), 0.05 / 500.0, 1e-18);
  EXPECT_EQ(pt.h()(14), 0.0);
  EXPECT_EQ(pt.h()(16), 0.0);
}

// A closed joint takes the penalty stiffness 1e10 k0 and never closes below amin; inside the
// strength nothing slides and the state changes by the elastic increments only, keeping the
// strength at its value for the accumulated sliding.
TEST(JointLaws, ClosedJointAndNoSliding) {
  for (int variant : {15, 16}) {
    SCOPED_TRACE(variant);
    const Material m = variant == 16 ? joint16() : joint15(0.0);
    Point pt = joint_point(0.0, 1e-4);
    stresses(pt, {-0.5, -2.0, 0.1}, {-0.5, -1.0, 0.08});
    LawResult out;
    const JointIncrements inc = run(m, pt, out);
    EXPECT_DOUBLE_EQ(inc.kn, 1e10 * 2e-3);
    EXPECT_LE(inc.yield, 0.0);
    EXPECT_EQ(pt.h()(2), 1e-4);
    EXPECT_NEAR(pt.h()(4), 0.02 / 500.0, 1e-18);
    for (double x : out.dmat.a) EXPECT_EQ(x, 0.0);
    for (double x : out.deps_in.a) EXPECT_EQ(x, 0.0);
    if (variant == 16) {
      EXPECT_NEAR(pt.h()(14), std::tan(30 * degree), 1e-15);
      EXPECT_NEAR(pt.h()(16), 0.1, 1e-15);
    }
  }
}

// Friction and cohesion of variant 16 follow the accumulated sliding u: friction reaches the
// residual angle at uf, cohesion 0 at uc; they do not recover when the joint stops sliding.
TEST(JointLaws, DegradationWithSliding) {
  struct Case {
    double u;
    double mu, c;
  };
  const double mu = std::tan(30 * degree), mur = std::tan(20 * degree);
  const std::vector<Case> cases = {
      {0.0, mu, 0.1},
      {0.02, mu - (mu - mur) * 0.02 / 0.08, 0.1 * (1 - 0.02 / 0.05)},
      {0.06, mu - (mu - mur) * 0.06 / 0.08, 0.0},
      {0.2, mur, 0.0},
      {-0.2, mur, 0.0},
  };
  for (const auto& c : cases) {
    Point pt = joint_point(0.0, 3e-4, mu, 0.1, 0.0, c.u);
    stresses(pt, {-0.5, -1.0, 0.0}, {-0.5, -1.0, 0.0});  // no shear stress: no sliding
    LawResult out;
    ASSERT_LE(run(joint16(), pt, out).yield, 0.0);
    EXPECT_NEAR(pt.h()(14), c.mu, 1e-15) << c.u;
    EXPECT_NEAR(pt.h()(16), c.c, 1e-15) << c.u;
  }
}

// Variant 15 takes its direction from P8 at every call: the second call of a step, after the
// first has stored tau in hv(8), resolves the same stresses and builds the same compliance.
TEST(JointLaws, Variant15KeepsItsDirection) {
  const Material m = joint15(0.6);
  Point pt = joint_point(0.0);
  stresses(pt, {-0.5, -1.0, 0.3}, {-0.5, -0.9, 0.2});
  const std::vector<double> start = pt.hv;
  LawResult first, second;
  run(m, pt, first);
  const std::vector<double> after_first = pt.hv;
  // The next evaluation of the step: the loop resets the end-of-step slots; hv(5..8) keep
  // the stresses the first call stored there.
  pt.hv = start;
  for (int k : {5, 6, 7, 8}) pt.h()(k) = after_first[static_cast<std::size_t>(k - 1)];
  run(m, pt, second);
  EXPECT_EQ(first.ce.a, second.ce.a);
  EXPECT_EQ(first.dmat.a, second.dmat.a);
  EXPECT_EQ(first.deps_in.a, second.deps_in.a);
  for (int k : {5, 6, 7, 8}) EXPECT_EQ(pt.h()(k), after_first[static_cast<std::size_t>(k - 1)]);
}

// Variant 15's angle P8 is the direction of the joints, t = (cos P8, sin P8), and their normal
// is n = (-sin P8, cos P8): the net normal stress is n.sigma.n plus the larger pore pressure
// (not t.sigma.t), the shear stress t.sigma.n; a stress across the joints opens them by the
// normal compliance 1/(w kn) and does not strain them along t, a stress along them strains
// them by 1/Ep and does not open them.  The compliance is turned with the stress
// transformation, so the engineering shear strain takes 2 cx cy of the local normal strains.
TEST(JointLaws, Variant15NormalIsAcrossItsDirection) {
  const double theta = 0.4, c = std::cos(theta), s = std::sin(theta);
  const Material m = joint15(theta);
  Point pt = joint_point(0.0);
  const std::array<double, 3> sig = {-0.7, -1.1, 0.25};  // xx, yy, xy
  stresses(pt, sig, sig);
  pt.in.pg_end = pt.in.pg_start = 0.2;
  pt.in.pl_end = pt.in.pl_start = 0.1;
  LawResult out;
  run(m, pt, out);
  auto quad = [&](std::array<double, 2> a, std::array<double, 2> b) {
    return a[0] * (sig[0] * b[0] + sig[2] * b[1]) + a[1] * (sig[2] * b[0] + sig[1] * b[1]);
  };
  const std::array<double, 2> t = {c, s}, n = {-s, c};
  EXPECT_NEAR(pt.h()(6), quad(n, n) + 0.2, 1e-15);
  EXPECT_NEAR(pt.h()(8), quad(t, n), 1e-15);
  EXPECT_GT(std::fabs(quad(n, n) - quad(t, t)), 0.1);
  // Strains (engineering shears) of a unit stress d (x) d, read across and along the joints.
  auto strain_of = [&](std::array<double, 2> d) {
    const double v[6] = {d[0] * d[0], d[1] * d[1], 0, d[0] * d[1], 0, 0};
    std::array<double, 3> e{};  // xx, yy, gamma_xy
    const int rows[3] = {1, 2, 4};
    for (int r = 0; r < 3; ++r)
      for (int k = 1; k <= 6; ++k) e[static_cast<std::size_t>(r)] += out.ce(rows[r], k) * v[k - 1];
    auto normal = [&](std::array<double, 2> a) { return e[0] * a[0] * a[0] + e[1] * a[1] * a[1] + e[2] * a[0] * a[1]; };
    return std::array<double, 2>{normal(n), normal(t)};
  };
  const double kn = 2e-3 / (3e-4 - 1e-4), w = 0.05;
  const std::array<double, 2> across = strain_of(n), along = strain_of(t);
  EXPECT_NEAR(across[0], 1.0 / (w * kn) + 1e-12, 1e-12 / (w * kn));
  EXPECT_NEAR(across[1], 0.0, 1e-15 / (w * kn));
  EXPECT_NEAR(along[0], 0.0, 1e-15 / (w * kn));
  EXPECT_NEAR(along[1], 1.0 / 1000.0 + 1e-12, 1e-15);
}

// Every evaluation of a step takes the stiffness of the aperture at the start of the step:
// the end-of-step aperture that an earlier evaluation of the step wrote (here a joint closed
// to amin by a large compression) changes neither the compliance nor the increments, so the
// passes of the stress update and the element terms agree and the iterations can converge.
TEST(JointLaws, EveryEvaluationOfAStepTakesTheStartAperture) {
  for (int variant : {15, 16}) {
    SCOPED_TRACE(variant);
    const Material m = variant == 16 ? joint16(false) : joint15(0.0);
    Point pt = joint_point(0.0, 3e-4);
    stresses(pt, {-0.5, -1.0, 0.0}, {-0.5, 0.0, 0.0});
    LawResult first, second;
    const JointIncrements a = run(m, pt, first);
    EXPECT_EQ(pt.h()(2), 1e-4);  // closed
    EXPECT_DOUBLE_EQ(a.kn, 2e-3 / (3e-4 - 1e-4));
    const JointIncrements b = run(m, pt, second);
    EXPECT_EQ(b.kn, a.kn);
    EXPECT_EQ(b.dun_e, a.dun_e);
    EXPECT_EQ(first.ce.a, second.ce.a);
    EXPECT_EQ(first.dmat.a, second.dmat.a);
    EXPECT_EQ(pt.h()(2), 1e-4);
  }
}

// A cohesionless joint sliding in compression: the cohesion ratio of the dilatancy is 1, so
// the normal sliding is fn ud F^n Gamma dtime with ud = d0 (1 - x) exp(-kd x) sqrt(tan psi).
TEST(JointLaws, CohesionlessSliding) {
  Point pt = joint_point(0.0, 3e-4, std::tan(30 * degree), 0.0);
  const double sn = -1.0, tau = 0.9;
  stresses(pt, {-0.5, sn, tau}, {-0.5, sn, tau});
  LawResult out;
  const JointIncrements inc = run(joint16(true, 0.0), pt, out);
  const double mu = std::tan(30 * degree), f = tau * tau - (sn * mu) * (sn * mu);
  const double x = 1.0 / 2.0, ud = 0.4 * (1 - x) * std::exp(-0.5 * x) * std::sqrt(std::tan(10 * degree));
  const double fn = 2 * mu * (-sn * mu);
  ASSERT_GT(f, 0.0);
  EXPECT_NEAR(inc.dun_vp, fn * ud * f * 1e-3 * 10.0, 1e-15);
  EXPECT_NEAR(inc.dus_vp, 2 * tau * f * 1e-3 * 10.0, 1e-15);
  EXPECT_NEAR(out.deps_in(2), inc.dun_vp, 1e-18);
  EXPECT_NEAR(out.deps_in(4), inc.dus_vp, 1e-18);
  EXPECT_EQ(pt.h()(16), 0.0);
}

// The sliding compliance is the derivative of the sliding increment with respect to the
// stress at the end of the step: both variants, joints at several angles, in compression
// (with dilatancy) and in tension, positive and negative shear, integer and real exponents.
TEST(JointLaws, SlidingComplianceAgainstCentralDifferences) {
  struct Case {
    std::string name;
    Material m;
    double theta;
    std::array<double, 3> sig;  // in the joint's axes: along, normal (net), shear
  };
  const std::vector<Case> cases = {
      {"16 compression", joint16(), 0.4, {-0.5, -1.0, 0.9}},
      {"16 compression, negative shear", joint16(), -1.1, {-0.2, -0.6, -0.8}},
      {"16 tension, n = 1.5", joint16(true, 0.1, 1.5), 0.7, {0.1, 0.05, 0.4}},
      {"16 beyond the reference stress", joint16(), 2.0, {-1.0, -3.0, 2.5}},
      {"15 compression", joint15(0.4), 0.4, {-0.5, -1.0, 0.9}},
      {"15 compression, R10 = 1", joint15(-1.1, 1.0), -1.1, {-0.2, -0.6, -0.8}},
      {"15 tension, n = 2.5", joint15(0.7, 0.0, 2.5), 0.7, {0.1, 0.05, 0.4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Global stresses of the local state: rotate the joint's axes by theta.
    const std::array<double, 3> g = rotate_stress({c.sig[0], c.sig[1], c.sig[2]}, c.theta);
    auto evaluate = [&](int j, double d) {
      Point pt = joint_point(c.theta);
      stresses(pt, g, g);
      pt.sig_end[static_cast<std::size_t>(j - 1)] += d;
      LawResult out;
      run(c.m, pt, out);
      return out;
    };
    const LawResult r = evaluate(1, 0.0);
    double largest = 0.0;
    for (double x : r.deps_in.a) largest = std::max(largest, std::fabs(x));
    ASSERT_GT(largest, 0.0) << "the joint must slide";
    for (int j : {1, 2, 4}) {
      const LawResult up = evaluate(j, 1e-6), down = evaluate(j, -1e-6);
      for (int i : {1, 2, 4}) {
        const double fd = (up.deps_in(i) - down.deps_in(i)) / 2e-6;
        // The floor on the compliance along the joint enters the in-plane entries.
        EXPECT_NEAR(r.dmat(i, j), fd, 1e-6 * std::fabs(fd) + 2e-10) << i << "," << j;
      }
    }
    const double floor = c.m.columns().variant(icl::elasticity) == 15 ? 1e-12 : 1e-10;
    EXPECT_EQ(r.dmat(3, 3), floor);
    EXPECT_EQ(r.dmat(5, 5), floor);
    EXPECT_EQ(r.dmat(6, 6), floor);
  }
}

// Turning the joint and the stresses together turns the strains: the elastic strain of the
// compliance and the sliding increment of a joint at theta + alpha under the stress rotated by
// alpha are those of the joint at theta rotated by alpha.
TEST(JointLaws, RotatingJointAndStressRotatesTheStrains) {
  const double theta = 0.3, alpha = 0.9;
  const std::array<double, 3> sig = {-0.4, -0.6, 1.5}, sig0 = {-0.3, -0.5, 1.2};
  for (int variant : {15, 16}) {
    SCOPED_TRACE(variant);
    auto strains = [&](double angle, std::array<double, 3> end, std::array<double, 3> start) {
      const Material m = variant == 16 ? joint16() : joint15(angle);
      Point pt = joint_point(angle);
      stresses(pt, end, start);
      LawResult out;
      run(m, pt, out);
      std::array<double, 3> el{}, vp{};
      const int idx[3] = {1, 2, 4};
      for (int a = 0; a < 3; ++a) {
        vp[a] = out.deps_in(idx[a]);
        for (int b = 0; b < 3; ++b) el[a] += out.ce(idx[a], idx[b]) * end[b];
      }
      return std::pair{el, vp};
    };
    const auto [el, vp] = strains(theta, sig, sig0);
    const auto [el_r, vp_r] = strains(theta + alpha, rotate_stress(sig, alpha), rotate_stress(sig0, alpha));
    const auto el_t = rotate_strain(el, alpha), vp_t = rotate_strain(vp, alpha);
    ASSERT_NE(vp[2], 0.0);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(el_r[a], el_t[a], 1e-12 * std::fabs(el_t[a]) + 1e-16) << a;
      EXPECT_NEAR(vp_r[a], vp_t[a], 1e-12 * std::fabs(vp_t[a]) + 1e-18) << a;
    }
  }
}

// Variant 15's strength follows its accumulated sliding l at every evaluation, also when the
// joint does not slide or the sliding is switched off (P9 = 1): friction from the peak to the
// residual angle by g(l/uref, kf), cohesion by g(l/uref, kc), the third variable by g(l, kt).
TEST(JointLaws, Variant15StrengthOfTheAccumulatedSliding) {
  for (double off : {0.0, 1.0}) {
    Material m = joint15(0.2);
    m.set(9, icl::elasticity, off);
    const double l = 4e-4;
    Point pt = joint_point(0.2, 3e-4, 0.5, 0.08, 0.01, l);
    stresses(pt, {-0.5, -1.0, 0.0}, {-0.5, -1.0, 0.0});
    LawResult out;
    ASSERT_LE(run(m, pt, out).yield, 0.0);
    const double x = l / 1e-3;
    const double tp = std::tan(35 * degree), tr = std::tan(20 * degree);
    EXPECT_NEAR(pt.h()(14), tp - (tp - tr) * joint_degradation(x, 2.0), 1e-15) << off;
    EXPECT_NEAR(pt.h()(16), 0.1 * (1 - joint_degradation(x, 1.0)), 1e-15) << off;
    EXPECT_NEAR(pt.h()(18), 0.02 * (1 - joint_degradation(l, 3.0)), 1e-15) << off;
    EXPECT_EQ(pt.h()(20), l);
  }
  // The shape and its ends: g(0) = 0, g(1) = 1, full degradation beyond.
  EXPECT_EQ(joint_degradation(0.0, 2.0), 0.0);
  EXPECT_DOUBLE_EQ(joint_degradation(1.0, 2.0), 1.0);
  EXPECT_DOUBLE_EQ(joint_degradation(5.0, 2.0), 1.0);
  EXPECT_NEAR(joint_degradation(0.5, 0.0), 0.5, 1e-16);
}

// A joint in shear at constant stress, integrated over steps through the law driver: with the
// strength held (degradation scales far away) the shear sliding grows as 2 tau F Gamma t,
// F = tau^2 - (c - sn mu)^2, whatever the step, along the joint's direction.
TEST(JointLaws, ShearCreepOfAJoint) {
  Material m = joint16();
  m.set(5, icl::vp_time, 1e30).set(6, icl::vp_time, 1e30);
  const double theta = 0.5, sn = -1.0, tau = 0.8, mu = std::tan(30 * degree), c = 0.1;
  const double f = tau * tau - (c - sn * mu) * (c - sn * mu);
  ASSERT_GT(f, 0.0);
  const std::array<double, 3> g = rotate_stress({-0.5, sn, tau}, theta);
  for (int steps : {1, 4}) {
    Point pt = joint_point(theta, 3e-4, mu, c);
    stresses(pt, g, g);
    pt.step.dtime = 40.0 / steps;
    std::array<double, 3> total{};
    for (int k = 0; k < steps; ++k) {
      const LawResult r = pt.evaluate(m);
      ASSERT_EQ(r.status, LawStatus::ok);
      EXPECT_EQ(r.nonsym, 1);
      total[0] += r.deps_in(1);
      total[1] += r.deps_in(2);
      total[2] += r.deps_in(4);
      // Acceptance: the start-of-step slots take the end values.
      for (int i : {1, 3, 9, 13, 15, 17, 19}) pt.h()(i) = pt.h()(i + 1);
    }
    // In the joint's axes: no strain along it, the shear sliding, and the dilatancy.
    const std::array<double, 3> local = rotate_strain(total, -theta);
    const double shear = 2 * tau * f * 1e-3 * 40.0;
    EXPECT_NEAR(local[0], 0.0, 1e-15) << steps;
    EXPECT_NEAR(local[2], shear, 1e-12 * shear) << steps;
    EXPECT_NEAR(pt.h()(19), shear, 1e-12 * shear) << steps;
    EXPECT_GT(local[1], 0.0);  // dilatancy opens the joint
  }
}
