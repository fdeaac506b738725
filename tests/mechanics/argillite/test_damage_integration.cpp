#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "../laws/matrix_checks.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/coupled_integration.hpp"
#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using porvane::mech::test::vec;

// A damaged elastic rock (no plastic elastic law): E = 4000 MPa in the bedding, n = 2, nu = 0.2,
// nu' = 0.3, G' = 1000 MPa; hardening coefficients a, b and suction coefficient cs; damage
// viscosity eta_d (ICL 78 P1).
Records damage_records(int variant, double a, double b = 0.0, double cs = 0.0, double eta = 0.0,
                       double tol = 1e-12) {
  Material m;
  m.law(col::elastic, 0, {});
  m.law(col::damage, variant, {4000, 0.2, a, cs, b, 2, 0.3, 1000});
  m.law(col::delayed, eta != 0.0 ? 1 : 0, {eta});
  m.law(col::integration, 1, {tol});
  Records rec = argil_control(m.columns(), PointSetting{});
  return rec;
}

Mat6 undamaged(double f = 1.0) {
  Mat6 d;
  double n = 2, nu = 0.2, nu2 = 0.3, g2 = 1000 * f, beta = 0.0;
  argil_elastic_matrix(3, d, 4000 * f, n, nu, nu2, g2, 0.0, beta);
  return d;
}

// The isotropic rock E = 4000 MPa, nu = 0.25 with E scaled by f.
Mat6 undamaged_iso(double f) {
  Mat6 d;
  double n = 1, nu = 0.25, nu2 = 0, g2 = 0, beta = 0.0;
  argil_elastic_matrix(3, d, 4000 * f, n, nu, nu2, g2, 0.0, beta);
  return d;
}

struct DamageStep {
  int result = 0, iterations = 0;
  Carried end;
};

DamageStep damage_step(const Records& rec, const Carried& start, const Vec6& deps, double dt = 1.0,
                       double dsuction = 0.0) {
  DamageStep s;
  s.end = start;
  SubstepIncrements d;
  d.deps = deps;
  d.dtime = dt;
  d.dsuction = dsuction;
  s.result = argil_damage_step(d, s.end, rec, 3, s.iterations, nullptr);
  return s;
}

}  // namespace

// Oedometric loading along the bedding normal (variant 1, no viscosity, no suction): the
// stress-produced vector is B = exp(-d) D eps, so every converged step satisfies
// (1/2) D33 eps^2 exp(-d) = kappa0 + e1 d.  D33 = (1 - nu) E'/(1 - nu - 2 nu'^2 n) = 3636.36 MPa;
// with kappa0 = 1e-3 and e1 = 0.01 damage starts at eps = sqrt(2 kappa0/D33) = 7.4162e-4 and
// eps = 2e-3 gives d = 0.391612 (root of 7.27273e-3 exp(-d) = 1e-3 + 0.01 d).  A converged
// damaging step leaves the damage function within rounding of 0.
TEST(DamageIntegration, Oedometer) {
  const Records rec = damage_records(1, 0.01);
  const double d33 = undamaged()(3, 3);
  EXPECT_NEAR(d33, 0.8 * 2000 / 0.44, 1e-9);
  Carried c;
  c.damage_a = 1e-3;
  const double de = 1e-4;
  for (int k = 1; k <= 20; ++k) {
    SCOPED_TRACE(k);
    const Carried before = c;
    const DamageStep s = damage_step(rec, c, vec({0, 0, de, 0, 0, 0}));
    const double eps = k * de;
    ASSERT_EQ(s.result, eps < 7.4162e-4 ? 0 : 1);
    c = s.end;
    // B = exp(-dd) (B_start + D deps), and the stress moved by the same change.
    const double shrink = std::exp(-(c.damage_b - before.damage_b));
    const Vec6 dx = mech::product(undamaged(std::exp(-before.damage_b)), vec({0, 0, de, 0, 0, 0}));
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(c.eps_damage(i), shrink * (before.eps_damage(i) + dx(i)), 1e-12) << i;
      EXPECT_NEAR(c.sig(i) - before.sig(i), c.eps_damage(i) - before.eps_damage(i), 1e-12) << i;
    }
    if (s.result == 1) {
      EXPECT_NEAR(0.5 * d33 * eps * eps * std::exp(-c.damage_b), 1e-3 + 0.01 * c.damage_b, 1e-12);
      EXPECT_NEAR(c.damage_a - 1e-3, 0.01 * c.damage_b, 1e-12);
      EXPECT_NEAR(c.eps_damage2(3) - before.eps_damage2(3), eps * (1 - shrink), 1e-15);
    } else {
      EXPECT_EQ(c.damage_b, 0.0);
      EXPECT_EQ(c.damage_a, 1e-3);
    }
  }
  EXPECT_NEAR(c.damage_b, 0.391612, 1e-6);

  // From the damaged state on its threshold: a held strain, and unloading within and beyond
  // the tolerance, keep the damage and its threshold and move the stress by the damaged
  // stiffness.
  for (const double back : {0.0, -1e-14, -1e-5}) {
    SCOPED_TRACE(back);
    const DamageStep s = damage_step(rec, c, vec({0, 0, back, 0, 0, 0}));
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.end.damage_b, c.damage_b);
    EXPECT_EQ(s.end.damage_a, c.damage_a);
    const Vec6 dx = mech::product(undamaged(std::exp(-c.damage_b)), vec({0, 0, back, 0, 0, 0}));
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(s.end.sig(i) - c.sig(i), dx(i), 1e-12) << i;
  }
}

// The hardening law of each damage variant, with and without the damage viscosity and with
// suction in the threshold and the hardening coefficient, on one damaging step from a
// damaged state.
TEST(DamageIntegration, HardeningLawsOfTheVariants) {
  struct Case {
    const char* what;
    int variant;
    double eta;
  };
  const std::vector<Case> cases = {{"variant 1", 1, 0.0}, {"variant 2", 2, 0.0}, {"variant 3", 3, 0.0},
                                   {"variant 1, viscous", 1, 50.0}, {"variant 3, viscous", 3, 50.0}};
  const Vec6 deps = vec({2e-4, -1e-4, 8e-4, 3e-4, -2e-4, 1e-4});
  const double s0 = 0.5, ds = 0.2, dt = 2.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = damage_records(c.variant, 0.01, 0.004, 0.001, c.eta);
    Carried start;
    start.eps_total = vec({1e-4, 0, 1e-3, 0, 0, 0});
    start.eps_damage = mech::product(undamaged(std::exp(-0.1)), start.eps_total);
    start.sig = start.eps_damage;
    start.damage_a = 1e-3;
    start.damage_b = 0.1;
    start.suction = s0;
    const DamageStep s = damage_step(rec, start, deps, dt, ds);
    ASSERT_EQ(s.result, 1);
    const Carried& e = s.end;
    const double dd = e.damage_b - 0.1, e1 = 0.01 + 0.004 * (s0 + ds);
    switch (c.variant) {
      case 1:
        EXPECT_NEAR(e.damage_a - 1e-3, e1 * dd, 1e-13);
        break;
      case 2:
        EXPECT_NEAR(e.damage_a, 1e-3 * std::exp(e1 * dd), 1e-13);
        break;
      default:
        EXPECT_NEAR(e.damage_a - 1e-3, e1 * std::log((1 + e.damage_b) / 1.1), 1e-13);
        break;
    }
    const double fd = damage_energy(e.eps_damage, e.eps_total) - (e.damage_a + 0.001 * (s0 + ds));
    EXPECT_NEAR(c.eta * dd / dt, fd, 1e-11);
    if (c.eta > 0.0) {
      EXPECT_GT(fd, 1e-6);
    }
    EXPECT_EQ(e.suction, s0 + ds);
    EXPECT_EQ(e.time, dt);
  }
}

// A step below the threshold is elastic with the damaged stiffness and leaves the damage
// variables alone; a pass limit of 1 fails at once with nothing changed.
TEST(DamageIntegration, ElasticStepAndPassLimit) {
  Records rec = damage_records(1, 0.01);
  Carried start;
  start.damage_a = 1.0;
  start.damage_b = std::log(2.0);
  const Vec6 deps = vec({1e-4, -1e-4, 2e-4, 1e-4, 0, -1e-4});
  const DamageStep s = damage_step(rec, start, deps);
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.iterations, 1);
  const Vec6 want = mech::product(undamaged(0.5), deps);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(s.end.sig(i), want(i), 1e-12) << i;
    EXPECT_EQ(s.end.eps_damage2(i), 0.0) << i;
  }
  EXPECT_EQ(s.end.damage_a, 1.0);
  EXPECT_EQ(s.end.damage_b, std::log(2.0));

  rec.ctrl.maxit = 1;
  const DamageStep f = damage_step(rec, start, deps);
  EXPECT_EQ(f.result, -1);
  EXPECT_EQ(f.end.sig.a, start.sig.a);
  EXPECT_EQ(f.end.damage_a, 1.0);
}

// The driver integrates a damage-only material by the damage step and records the damage,
// its threshold and the damaging status.
TEST(DamageIntegration, DriverStep) {
  Records rec = damage_records(1, 0.01);
  rec.ctrl.ihvopt = -1;
  std::array<double, nstate> st{};
  st[1] = 1e-3;  // threshold, state 2
  FView<double, 1> state(st.data(), nstate);
  DriverInput in;
  in.deps = vec({0, 0, 2e-3, 0, 0, 0});
  in.dtime = 1.0;
  const DriverResult r = argil_driver(in, rec, 3, state, nullptr);
  ASSERT_EQ(r.status, 1);
  EXPECT_NEAR(state(5), 0.391612, 1e-6);
  EXPECT_NEAR(state(2), 1e-3 + 0.01 * state(5), 1e-12);
  EXPECT_EQ(state(3), -1.0);
  EXPECT_NEAR(r.dsig(3), std::exp(-state(5)) * undamaged()(3, 3) * 2e-3, 1e-9);
  EXPECT_EQ(state(20), 2e-3);
}

// The tangent of a damage-only material after an elastic step, or when P4 of ICL 79 is -2
// (status -4 after a damaging one): the elastic matrix of the damaged rock, halved with
// d = ln 2.
TEST(DamageIntegration, Tangent) {
  const Records rec = damage_records(1, 0.01, 0.004, 0.0, 50.0);
  const Vec6 sig = vec({1.0, 0.5, 3.0, 0.2, -0.1, 0.3});
  const Vec6 eps = vec({1e-4, 0, 1e-3, 2e-4, 0, 1e-4});
  TangentStep step;
  step.dt = 2.0;
  for (double status : {1.0, -4.0}) {
    SCOPED_TRACE(status);
    std::array<double, nstate> st{};
    st[2] = status;
    st[4] = std::log(2.0);
    for (int i = 1; i <= 6; ++i) st[16 + i] = eps(i);
    Mat6 D;
    ASSERT_EQ(argil_tangent(sig, 0.5, rec, FView<const double, 1>(st.data(), nstate), 3, D, step),
              TangentOutcome::written);
    mech::test::expect_close(D, undamaged(0.5), 1e-12, "damage tangent");
  }
}

namespace {

// The damage column of the rock above (variant 1, a = 0.01).
const std::vector<double> damage_column = {4000, 0.2, 0.01, 0, 0, 2, 0.3, 1000};

// Damage with plasticity: the damage column given, a plastic branch of E = 1000 MPa, nu = 0.25
// with a hardening Drucker-Prager cone (30 degrees, c = 1 MPa), and the coupling k1, k3, k4
// set in the record.
Records coupled_records(double k1, double k3, double k4, double tol = 1e-12,
                        const std::vector<double>& damage = damage_column) {
  Material m;
  m.law(col::damage, 1, {});
  for (std::size_t k = 0; k < damage.size(); ++k) m.set(int(k) + 1, col::damage, damage[k]);
  m.law(col::elastic, 1, {1000, 0.25});
  m.law(col::criterion, 4, {30, 1.0});
  m.law(col::hardening, 1, {40, 0.01, 2.0, 0.02});
  m.law(col::integration, 1, {tol});
  Records rec = argil_control(m.columns(), PointSetting{});
  rec.par(6) = k1;
  rec.par(45) = k3;
  rec.par(40) = k4;
  return rec;
}

Mat6 plastic_branch() {
  Mat6 d;
  double n = 0, nu = 0.25, nu2 = 0, g2 = 0, beta = 0;
  argil_elastic_matrix(3, d, 1000, n, nu, nu2, g2, 0.0, beta);
  return d;
}

DamageStep coupled_step(const Records& rec, const Carried& start, const Vec6& deps) {
  DamageStep s;
  s.end = start;
  SubstepIncrements d;
  d.deps = deps;
  d.dtime = 1.0;
  s.result = argil_damage_plastic_step(d, s.end, rec, 3, NonLocal{}, s.iterations, nullptr);
  return s;
}

// A start state of both branches: plastic-branch stress sig_p, damage-branch stress B, the
// stress of the point (1 + b) sig_p + b B.
Carried coupled_start(const Records& rec, const Vec6& sig_p, const Vec6& b_start, double kappa) {
  Carried c;
  const double b = rec.par(40) * rec.par(6) * std::exp(-rec.par(45) * 0.1);
  for (int i = 1; i <= 6; ++i) c.sig(i) = (1 + b) * sig_p(i) + b * b_start(i);
  c.eps_damage = b_start;
  c.damage_a = kappa;
  c.damage_b = 0.1;
  c.hardening = 0.01;
  return c;
}

}  // namespace

// The coupled step: elastic in both branches it recombines the two elastic trials; without
// coupling stiffness (k1 = 0) the point is the plastic branch alone, integrated as the plastic
// step integrates it, while the damage branch only relaxes its stress; with both mechanisms
// active the damage condition holds at the strain of the branch stress, the plastic branch
// ends on its surface and the point's stress is the weighted sum; the pass counter is shared.
TEST(DamageIntegration, CoupledStep) {
  const Vec6 quiet = vec({1.0, 1.0, 1.2, 0.1, 0, 0});
  const Vec6 b_start = vec({0.5, 0.5, 2.0, 0, 0, 0});
  const Vec6 small = vec({1e-5, -2e-6, 3e-6, 1e-6, 0, 0});
  const Vec6 large = vec({-3e-3, -3e-3, 8e-3, 2e-3, 1e-3, -1e-3});
  {
    SCOPED_TRACE("elastic in both branches");
    const Records rec = coupled_records(0.5, 0.5, 1.0);
    const Carried start = coupled_start(rec, quiet, b_start, 1.0);
    const DamageStep s = coupled_step(rec, start, small);
    ASSERT_EQ(s.result, 0);
    EXPECT_EQ(s.iterations, 2);
    const double l = 0.5 * std::exp(-0.05), rho = l;
    const Mat6 dd = undamaged(std::exp(-0.1) * l / (1 + l));
    const Vec6 xp = mech::product(plastic_branch(), small), xd = mech::product(dd, small);
    for (int i = 1; i <= 6; ++i)
      EXPECT_NEAR(s.end.sig(i), (1 + rho) * (quiet(i) + xp(i)) + rho * (b_start(i) + xd(i)), 1e-12)
          << i;
  }
  {
    SCOPED_TRACE("no coupling stiffness");
    const Records rec = coupled_records(0.0, 0.5, 1.0);
    Carried start = coupled_start(rec, quiet, b_start, 5e-4);
    const DamageStep s = coupled_step(rec, start, large);
    ASSERT_EQ(s.result, 3);
    const double shrink = std::exp(-(s.end.damage_b - 0.1));
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(s.end.eps_damage(i), shrink * b_start(i), 1e-12) << i;
    Records plastic = rec;
    plastic.ctrl.idam = 0;
    Carried alone = start;
    SubstepIncrements d;
    d.deps = large;
    d.dtime = 1.0;
    CriterionMechanism mech{plastic, 3};
    int it = 0;
    ASSERT_EQ(argil_plastic(d, alone, plastic, 3, Mechanism(mech), it, nullptr), 1);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(s.end.sig(i), alone.sig(i), 1e-12) << i;
      EXPECT_NEAR(s.end.eps_plastic(i), alone.eps_plastic(i), 1e-15) << i;
    }
    EXPECT_NEAR(s.end.hardening, alone.hardening, 1e-15);
  }
  {
    SCOPED_TRACE("damage and plasticity");
    const Records rec = coupled_records(0.5, 0.5, 1.0);
    const Carried start = coupled_start(rec, quiet, b_start, 5e-4);
    const DamageStep s = coupled_step(rec, start, large);
    ASSERT_EQ(s.result, 3);
    const Carried& e = s.end;
    // Damage condition at the strain exp(d) C0 B of the branch stress.
    double n = 2, nu = 0.2, nu2 = 0.3, g2 = 1000, beta = 0;
    Mat6 c0;
    argil_compliance_matrix(3, c0, 4000, n, nu, nu2, g2, 0, beta);
    Vec6 eps = mech::product(c0, e.eps_damage);
    for (double& v : eps.a) v *= std::exp(e.damage_b);
    EXPECT_NEAR(damage_energy(e.eps_damage, eps), e.damage_a, 1e-12);
    EXPECT_NEAR(e.damage_a - 5e-4, 0.01 * (e.damage_b - 0.1), 1e-12);
    // The plastic branch on its surface.
    const double rho = std::exp(-0.5 * e.damage_b) * 0.5;
    Vec6 sig_p;
    for (int i = 1; i <= 6; ++i) sig_p(i) = (e.sig(i) - rho * e.eps_damage(i)) / (1 + rho);
    MechanismPoint at;
    at.sig = sig_p;
    at.dt = 1.0;
    double k = e.hardening;
    MechanismResult m;
    CriterionMechanism{rec, 3}(at, k, m);
    EXPECT_NEAR(m.f, 0.0, 1e-10);
    EXPECT_GT(e.plastic_multiplier, 0.0);

    Records few = rec;
    few.ctrl.maxit = s.iterations;  // one pass short
    const DamageStep f = coupled_step(few, start, large);
    EXPECT_EQ(f.result, -1);
    EXPECT_EQ(f.end.sig.a, start.sig.a);
  }
}

// With k1 = 1 and k3 = k4 = 0 the damage branch of the coupled step is the damaged rock of the
// damage step: its stiffness is exp(-d) D0 and the strain of its stress, exp(d) C0 B, is the
// total strain when C0 is the inverse of D0.  So both give the same damage, threshold and
// branch stress, from rest and from a damaged state on the same path, for an ordinary Poisson's
// ratio (0.2, the bedded rock above) and for one below -1, which stands for the shear moduli
// G = G' = -nu E of a nearly incompressible rock (nu = -1.5, n = 1: G = 6000 MPa).  Both end on
// the threshold within the tolerance 1e-12 MPa of the damage function, which its slope
// Y + a > 0.01 MPa turns into 1e-10 of d (and 1e-12 MPa of kappa); the branch stresses, of up
// to 10 MPa, follow d within 1e-9.  The compliance of the undamaged rock is the inverse of its
// stiffness in either dimension and at any bedding angles.
TEST(DamageIntegration, CoupledDamageBranchIsTheDamageStep) {
  struct Case {
    const char* what;
    std::vector<double> damage;
  };
  const std::vector<Case> cases = {{"nu 0.2", damage_column},
                                   {"nu -1.5", {4000, -1.5, 0.01, 0, 0, 1, 0, 0}}};
  const Vec6 deps = vec({1e-4, -1e-4, 0, 2e-3, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Records alone = coupled_records(1.0, 0.0, 0.0, 1e-12, c.damage);
    const Records coupled = alone;
    alone.ctrl.iela = 0;  // the damage step's rock: the same damage column, no plastic branch
    Carried rest;
    rest.damage_a = 1e-3;
    Carried damaged = rest;
    damaged.damage_b = 0.1;
    damaged.eps_total = vec({2e-4, -1e-4, -1e-4, 5e-4, 0, 0});  // no volume change
    damaged.eps_damage =
        mech::product(damaged_stiffness(3, alone.par, std::exp(-0.1)), damaged.eps_total);
    for (const Carried& start : {rest, damaged}) {
      const DamageStep s = coupled_step(coupled, start, deps);
      const DamageStep d = damage_step(alone, start, deps);
      ASSERT_EQ(d.result, 1);
      ASSERT_EQ(s.result % 2, 1);
      EXPECT_NEAR(s.end.damage_b, d.end.damage_b, 1e-10);
      EXPECT_NEAR(s.end.damage_a, d.end.damage_a, 1e-12);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(s.end.eps_damage(i), d.end.eps_damage(i), 1e-9) << i;
        EXPECT_NEAR(s.end.eps_damage2(i), d.end.eps_damage2(i), 1e-12) << i;
      }
    }
    for (int ndim : {3, 2})
      for (const double angle : {0.0, 0.7}) {
        Records turned = coupled;
        turned.par(35) = angle;
        turned.par(36) = -0.4 * angle;
        const Mat6 D0 = damaged_stiffness(ndim, turned.par, 1.0);
        const Mat6 C0 = undamaged_compliance(ndim, turned.par);
        // The rounding of the product of a matrix and its inverse, each formed in closed form:
        // a few units of the last place times the norms of the two.
        auto norm = [](const Mat6& m) {
          double r = 0.0;
          for (int i = 1; i <= 6; ++i) {
            double row = 0.0;
            for (int j = 1; j <= 6; ++j) row += std::fabs(m(i, j));
            r = std::max(r, row);
          }
          return r;
        };
        const double tol = 16 * 2.2e-16 * norm(C0) * norm(D0);
        mech::test::expect_identity(mech::test::multiply(C0, D0), tol,
                                    std::to_string(ndim) + "-D at " + std::to_string(angle));
      }
  }
}

// The tangents after a damaging step of an isotropic rock in simple shear from rest
// (E = 4000 MPa, nu = 0.25: G = 1600 MPa; gamma = 2e-3 in one step of 2 s; kappa0 = 1e-3 MPa,
// e1 = 0.01 MPa) against the slope of the shear stress formed here.  The damage branch carries
// tau_d = exp(-d) c G gamma (c = L/(1 + b) of the coupling, 1 without it) and releases
// Y = exp(-d) c^2 G gamma^2, at the total strain alone or at the strain exp(d) tau_d/G of its
// stress: the same.  The damage solves Y - kappa(d) = eta_d d/dt, kappa(d) of the variant:
// kappa0 + e1 d, kappa0 exp(e1 d), kappa0 + e1 ln(1 + d); so gamma dd/dgamma = 2Y/(Y + k' +
// eta_d/dt), k' = dkappa/dd, and
//   dtau/dgamma = (1 + b) Gp + w exp(-d) G (1 - 2Y/(Y + k' + eta_d/dt)),
// with w = 1 for the damage-only rock and w = b c for damage with plasticity (k1 = 1.6, k3 = 0,
// k4 = 0.5: b = 0.8, c = 1.6/1.8; the plastic branch elastic with Gp = 400 MPa), the point's
// stress being (1 + b) tau_p + b tau_d.  The other entries are those of the elastic matrices.
// d is solved here by bisection; the step's agrees within the tolerance of its damage
// function, 1e-12 MPa over a slope above 0.01 MPa.
TEST(DamageIntegration, TangentInSimpleShear) {
  struct Case {
    const char* what;
    int variant;
    double eta;
    bool coupled;
  };
  const std::vector<Case> cases = {{"variant 1", 1, 0.0, false},
                                   {"variant 2", 2, 0.0, false},
                                   {"variant 3, viscous", 3, 0.02, false},
                                   {"damage with plasticity", 1, 0.0, true}};
  const std::vector<double> iso = {4000, 0.25, 0.01, 0, 0, 1, 0, 0};
  const double g = 1600.0, gamma = 2e-3, kappa0 = 1e-3, e1 = 0.01, dt = 2.0;
  const Vec6 deps = vec({0, 0, 0, gamma, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Material m;
    m.law(col::damage, c.variant, {});
    for (std::size_t k = 0; k < iso.size(); ++k) m.set(int(k) + 1, col::damage, iso[k]);
    m.law(col::delayed, c.eta != 0.0 ? 1 : 0, {c.eta});
    m.law(col::integration, 1, {1e-12});
    if (c.coupled) {
      m.law(col::elastic, 1, {1000, 0.25});
      m.law(col::coupling, 1, {1.6, 0, 0, 0.5});
      m.law(col::criterion, 4, {30, 1.0});
    } else {
      m.law(col::elastic, 0, {});
    }
    Records rec = argil_control(m.columns(), PointSetting{});
    rec.par(45) = 0.0;  // k3 (a P3 of ICL 72 given as 0 stands for 0.5)
    rec.ctrl.ihvopt = -1;
    const double b = c.coupled ? 0.8 : 0.0, share = c.coupled ? 1.6 / 1.8 : 1.0;

    Carried rest;
    rest.damage_a = kappa0;
    SubstepIncrements d;
    d.deps = deps;
    d.dtime = dt;
    Carried end = rest;
    int iterations = 0;
    const int r = c.coupled ? argil_damage_plastic_step(d, end, rec, 3, NonLocal{}, iterations, nullptr)
                            : argil_damage_step(d, end, rec, 3, iterations, nullptr);
    ASSERT_EQ(r, 1);

    auto kappa = [&](double x) {
      return c.variant == 1 ? kappa0 + e1 * x
             : c.variant == 2 ? kappa0 * std::exp(e1 * x)
                              : kappa0 + e1 * std::log(1.0 + x);
    };
    auto energy = [&](double x) { return std::exp(-x) * share * share * g * gamma * gamma; };
    double lo = 0.0, hi = 10.0;
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo + hi);
      (energy(mid) - kappa(mid) - c.eta * mid / dt > 0.0 ? lo : hi) = mid;
    }
    const double dmg = 0.5 * (lo + hi), y = energy(dmg);
    EXPECT_NEAR(end.damage_b, dmg, 1e-9);
    const double slope = c.variant == 1 ? e1 : c.variant == 2 ? e1 * kappa(dmg) : e1 / (1.0 + dmg);

    std::array<double, nstate> st{};
    FView<double, 1> state(st.data(), nstate);
    state_from_carried(end, r, rec.ctrl.ihvopt, state);
    ASSERT_EQ(state(3), -1.0);
    TangentStep step;
    step.dt = dt;
    Mat6 D;
    ASSERT_EQ(argil_tangent(end.sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, D, step),
              TangentOutcome::written);

    const double w = c.coupled ? b * share : 1.0;
    Mat6 want = undamaged_iso(std::exp(-dmg) * w);
    if (c.coupled) want = mech::test::sum(want, plastic_branch(), 1.0 + b);
    want(4, 4) = (c.coupled ? (1.0 + b) * 400.0 : 0.0) +
                 w * std::exp(-dmg) * g * (1.0 - 2.0 * y / (y + slope + c.eta / dt));
    mech::test::expect_close(D, want, 1e-8, "tangent");
  }
}

// The coupled tangent: without coupling stiffness it is the plastic branch's tangent; after a
// damaging step only (status -1) the plastic branch stays elastic.
TEST(DamageIntegration, CoupledTangent) {
  const Vec6 sig = vec({1.0, 0.5, 3.0, 0.2, -0.1, 0.3});
  std::array<double, nstate> st{};
  st[0] = 0.01;
  st[4] = 0.1;
  for (int i = 1; i <= 6; ++i) st[4 + i] = 0.1 * i;  // damage-branch stress, state 6..11
  auto tangent = [&](const Records& rec, double status) {
    st[2] = status;
    Mat6 D;
    EXPECT_EQ(argil_tangent(sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, D),
              TangentOutcome::written);
    return D;
  };
  Records plastic = coupled_records(0.0, 0.5, 0.0);
  const Mat6 alone = tangent(plastic, -2.0);
  plastic.ctrl.idam = 0;
  mech::test::expect_close(alone, tangent(plastic, -1.0), 1e-12, "k1 = 0");
  mech::test::expect_close(tangent(coupled_records(0.0, 0.5, 0.0), -1.0), plastic_branch(), 1e-12,
                           "damage only: elastic plastic branch");
}
