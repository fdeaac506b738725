// Integration option 2 of the rock model and the operations of its family: the criterion
// codes without a surface of their own, the Mohr-Coulomb surface of the older form with the
// exact slope of the Lode angle, the smoothed softening factor and the dot product, each
// against values formed here from principal stresses, closed forms or central differences.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/invariant_derivatives.hpp"
#include "mechanics/argillite/return_mapping.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using std::numbers::pi;
constexpr double opt2_deg = pi / 180.0;

using porvane::mech::test::lode_stress;
using porvane::mech::test::turned_principal;
using porvane::mech::test::vec;

// A rock of elastic-law code 1 (E0 = 1000 MPa, nu = 0.25, suction modulus P3 = 50 MPa,
// expansion 1e-5 per degree), criterion code icrit with the columns given, integration option
// iint and local tolerance 1e-10.
Records option2_rock(int icrit, std::vector<double> p73, std::vector<double> p77 = {},
                     double factor75 = 0.0, int iint = 2) {
  Material m;
  m.law(col::elastic, 1, {1000.0, 0.25, 50.0});
  m.law(col::coupling, 0, {});
  m.set(9, col::coupling, 1e-5);
  m.law(col::criterion, icrit, {});
  for (std::size_t k = 0; k < p73.size(); ++k) m.set(int(k) + 1, col::criterion, p73[k]);
  m.law(col::hardening, p77.empty() ? 0 : 1, {});
  for (std::size_t k = 0; k < p77.size(); ++k) m.set(int(k) + 1, col::hardening, p77[k]);
  m.law(col::criterion_factor, factor75 != 0.0 ? 1 : 0, {factor75});
  m.law(col::criterion_shape, 1, {});
  m.law(col::integration, iint, {1e-10});
  PointSetting at;
  at.alpha = 0.4;
  at.beta = 0.9;
  at.porosity = 0.2;
  return argil_control(m.columns(), at);
}

// The option-2 criterion at a point, its surface also inside.
MechanismResult option2_surface(const Records& rec, const Vec6& sig, double kappa, double suction,
                                int mode = 2) {
  MechanismPoint at;
  at.sig = sig;
  at.suction = suction;
  at.dt = 1.0;
  at.mode = mode;
  at.elastic_cut = false;
  MechanismResult r;
  return2_criterion(at, kappa, rec, 3, r);
  return r;
}

double opt2_close(double a, double b, double tol) {
  return std::fabs(a - b) <= tol * (1.0 + std::fabs(b));
}

}  // namespace

// Option 2 with a criterion code that has no surface of option 2 (0 and 4 to 7): the elastic
// predictor is the result even far beyond the code's own surface -- the isotropic matrix of
// E0 and nu on the strain less the suction strain ds/(3 C) and plus the thermal strain
// alpha dT on the normals -- with the hardening value, the multiplier and the plastic strain
// kept, and the tangent is the elastic matrix after a plastic status too.
TEST(Option2, CodesWithoutASurfaceKeepThePredictor) {
  struct Case {
    int icrit;
    std::vector<double> p73, p77;
  };
  const std::vector<Case> cases = {
      {0, {}, {}},
      {4, {30, 1.0}, {40, 0.01, 2.0, 0.02}},
      {5, {30, 1.0, 10, 0, 1.3, 0.8}, {}},
      {6, {10, 20, 30, 1.0}, {0.01, 0.005}},
      {7, {10, 20, 30, 1.0}, {0.01, 0.005}},
  };
  const Vec6 sig0 = vec({2, 2, 2, 0, 0, 0});
  const Vec6 deps = vec({0.02, -0.005, -0.01, 0.015, 0.01, -0.005});
  const double ds = 0.2, dtemp = 5.0, kappa0 = 0.03, lambda0 = 0.004;
  // E0 = 1000, nu = 0.25: shear modulus 400, Lame constant 400.
  const double g = 400.0, lame = 400.0;
  Vec6 e = deps;
  for (int i = 1; i <= 3; ++i) e(i) += -ds / (3.0 * 50.0) + 1e-5 * dtemp;
  const double ev = e(1) + e(2) + e(3);
  Vec6 want;
  for (int i = 1; i <= 6; ++i) want(i) = sig0(i) + (i <= 3 ? lame * ev + 2.0 * g * e(i) : g * e(i));

  for (const Case& c : cases) {
    SCOPED_TRACE("criterion code " + std::to_string(c.icrit));
    const Records rec = option2_rock(c.icrit, c.p73, c.p77);
    Carried carried;
    carried.sig = sig0;
    carried.suction = 0.1;
    carried.temperature = 20.0;
    carried.hardening = kappa0;
    carried.plastic_multiplier = lambda0;
    SubstepIncrements d;
    d.deps = deps;
    d.dsuction = ds;
    d.dtemperature = dtemp;
    d.dtime = 1.0;
    int iterations = -1;
    ASSERT_EQ(argil_return2(d, carried, rec, 3, iterations), 0);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(carried.sig(i), want(i), 1e-12) << i;
      EXPECT_EQ(carried.eps_total(i), deps(i)) << i;
      EXPECT_EQ(carried.eps_plastic(i), 0.0) << i;
    }
    EXPECT_EQ(carried.hardening, kappa0);
    EXPECT_EQ(carried.plastic_multiplier, lambda0);

    // The result lies beyond the surface of the code's own mechanism.
    if (c.icrit == 6) {
      C6Result m;
      argil_crit_c6(carried.sig, Vec6{}, rec, 3, 1, NonLocal{}, m);
      EXPECT_GT(m.f, 1.0);
    } else if (c.icrit != 0) {
      MechanismPoint at;
      at.sig = carried.sig;
      at.dt = 1.0;
      at.elastic_cut = false;
      double k = kappa0;
      MechanismResult m;
      CriterionMechanism{rec, 3}(at, k, m);
      EXPECT_GT(m.f, 1.0);
    }

    const Mat6 t = argil_tangent2(carried.sig, 0.3, 25.0, kappa0, rec, 3, -1, 1.0);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) {
        const double elastic = i > 3 || j > 3 ? (i == j ? g : 0.0) : lame + (i == j ? 2.0 * g : 0.0);
        EXPECT_NEAR(t(i, j), elastic, 1e-12) << i << "," << j;
      }
  }
}

// The suction strain of option 2 with the Cam-clay surface (criterion code 3) is ds/(3 C) on
// each normal component with C = (1 + e)(0.1 + s)/P3 of ICL 71 at the suction s of the start,
// and none when P3 is given as 0, for every elastic-law code (the record holds 1e9 for a
// zero P3 of codes 1 and 8, 1e-19 for code 3).  A step inside the surface is the isotropic
// predictor of E = (1 + e) p/kappa_e, nu, and the tangent's suction column is the predictor's
// strain -1/(3 C) per unit suction turned into stress.  Rock: kappa_e = 0.02, nu = 0.3,
// porosity 0.375 (e = 0.6); M = 1.2, lambda0 = 0.2; p = 1.5 MPa inside p0* = 3 MPa.  The
// stresses, of 0.02 MPa, and the column, of about 1, within their rounding.
TEST(Option2, SuctionStrainOfEveryElasticLaw) {
  struct Case {
    int law;
    double p3;
  };
  const double s0 = 0.2, ds = 0.01, e = 0.6, p = 1.5;
  const Vec6 sig0 = vec({p, p, p, 0, 0, 0});
  const Vec6 deps = vec({1e-4, -2e-5, 3e-5, 4e-5, 0, -1e-5});
  for (const Case& c : {Case{1, 0.0}, Case{3, 0.0}, Case{8, 0.0}, Case{1, 0.004}, Case{3, 0.004},
                        Case{8, 0.004}}) {
    SCOPED_TRACE("elastic-law code " + std::to_string(c.law) + ", P3 " + std::to_string(c.p3));
    Material m;
    m.law(col::elastic, c.law, {0.02, 0.3, c.p3});
    m.law(col::coupling, 0, {});
    m.law(col::criterion, 3, {1.2, 0, 0.7, 0.2, 0.1, 0.5});
    m.law(col::hardening, 1, {0.2});
    m.law(col::integration, 2, {1e-10});
    PointSetting at;
    at.porosity = 0.375;
    const Records rec = argil_control(m.columns(), at);
    const double per_suction = c.p3 > 0.0 ? c.p3 / (3.0 * (1.0 + e) * (0.1 + s0)) : 0.0;

    Carried carried;
    carried.sig = sig0;
    carried.suction = s0;
    carried.hardening = 3.0;
    SubstepIncrements d;
    d.deps = deps;
    d.dsuction = ds;
    d.dtime = 1.0;
    int iterations = 0;
    ASSERT_EQ(argil_return2(d, carried, rec, 3, iterations), 0);
    const Mat6 D = isotropic_matrix((1.0 + e) * p / 0.02, 0.3);
    Vec6 strain = deps;
    for (int i = 1; i <= 3; ++i) strain(i) -= ds * per_suction;
    const Vec6 want = mech::product(D, strain);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(carried.sig(i) - sig0(i), want(i), 1e-14) << i;

    std::vector<double> h(82, 0.0);
    h[1] = 3.0;  // p0*
    h[5] = 1.0;  // elastic at the last update
    const PointTangent t =
        tangent_argil(sig0, 0.0, s0, 1.0, rec, FView<const double, 1>(h.data(), 82), 3);
    ASSERT_EQ(t.outcome, TangentOutcome::written);
    const Vec6 column = mech::product(D, vec({-per_suction, -per_suction, -per_suction, 0, 0, 0}));
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(t.suction(i), column(i), 1e-11) << i;
  }
}

// The Mohr-Coulomb surface of option 2 (code 1) from principal stresses sa >= sb >= sc inside
// the rounding angle: F = (sa - sc)/2 - (sa + sc)/2 sin(phi) - c cos(phi), with the whole
// cohesion c0 + s tan(phi_b) and the friction angle on their ramps in kappa; h = K(theta) =
// (F + c cos(phi) + p sin(phi))/J; the potential differs in its pressure term alone,
// n - dF/dsigma = (1 - beta) sin(phi)/3 on the normals.  The first derivatives against central
// differences inside the rounding and near both meridians, where the slope of the Lode angle is
// the exact one; no second-order items are formed.
TEST(Option2, MohrCoulombOfTheOlderForm) {
  // phi0 30, c0 1 MPa, phi_b 10 degrees; c on a ramp to 0.5 c between kappa 0.01 and 0.2, phi to
  // 0.8 phi0 between 0.02 and 0.3; beta 0.6.
  const Records rec = option2_rock(1, {30, 1.0, 10}, {0.5, 0.01, 0.2, 0.8, 0.02, 0.3}, 0.6);
  const double s = 0.4;
  struct Case {
    double kappa, c, phi;  // cohesion and friction angle (degrees) of the ramps
  };
  const double c_whole = 1.0 + s * std::tan(10 * opt2_deg);
  const std::vector<Case> cases = {
      {0.005, c_whole, 30.0},
      {0.1, c_whole * (1.0 - 0.5 * 0.09 / 0.19), 30.0 * (1.0 - 0.2 * 0.08 / 0.28)},
      {0.5, 0.5 * c_whole, 24.0},
  };
  const double sa = 5.0, sb = 3.0, sc = 2.2;  // theta about 14 degrees from pure shear
  const Vec6 sig = turned_principal(sb, sa, sc, 0.3, -0.7, 1.1);
  const double p = (sa + sb + sc) / 3.0;
  const double j = std::sqrt(((sa - sb) * (sa - sb) + (sb - sc) * (sb - sc) + (sc - sa) * (sc - sa)) / 6.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kappa);
    const double sphi = std::sin(c.phi * opt2_deg), cphi = std::cos(c.phi * opt2_deg);
    const double f = (sa - sc) / 2.0 - (sa + sc) / 2.0 * sphi - c.c * cphi;
    const MechanismResult r = option2_surface(rec, sig, c.kappa, s);
    EXPECT_NEAR(r.f, f, 1e-12);
    EXPECT_NEAR(r.h, (f + c.c * cphi + p * sphi) / j, 1e-12);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(r.n(i) - r.df_dsig(i), i <= 3 ? 0.4 * sphi / 3.0 : 0.0, 1e-12);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(r.dh_dsig(i), 0.0);
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.d2g_dsig2(k, i), 0.0);
    }
  }
  // The softening of the whole cohesion and the slope of the Lode angle, against differences.
  const std::vector<Vec6> states = {sig, lode_stress(3, 1, 29.95 * opt2_deg, 0.3, -0.7, 1.1),
                                     lode_stress(3, 1, -29.95 * opt2_deg, -0.5, 0.2, 0.9)};
  for (const Vec6& x : states) {
    const double kappa = 0.1, h = 1e-6;
    const MechanismResult r = option2_surface(rec, x, kappa, s);
    for (int i = 1; i <= 6; ++i) {
      Vec6 up = x, down = x;
      up(i) += h;
      down(i) -= h;
      const double fd = (option2_surface(rec, up, kappa, s).f - option2_surface(rec, down, kappa, s).f) / (2 * h);
      EXPECT_TRUE(opt2_close(r.df_dsig(i), fd, 1e-6)) << i << ": " << r.df_dsig(i) << " " << fd;
    }
    const double fk = (option2_surface(rec, x, kappa + h, s).f - option2_surface(rec, x, kappa - h, s).f) / (2 * h);
    EXPECT_TRUE(opt2_close(r.df_dk, fk, 1e-6)) << r.df_dk << " " << fk;
  }
}

// The older Mohr-Coulomb form (code 1 without the suction part of the cohesion): its value
// from principal stresses, an elastic point, and its derivatives of both orders against
// central differences inside and beyond the rounding angle, with the held and the exact slope
// of the Lode angle.
TEST(Option2, OlderMohrCoulombMechanism) {
  // A tolerance that keeps every point on the surface side (no elastic cut) but the one below.
  Records rec = option2_rock(1, {30, 1.0, 10}, {0.5, 0.01, 0.2, 0.8, 0.02, 0.3}, 0.6, 1);
  rec.tol.local = 1e30;
  auto at_point = [&](const Vec6& sig, double kappa, double suction, bool exact, int mode = 2) {
    MechanismPoint at;
    at.sig = sig;
    at.suction = suction;
    at.dt = 1.0;
    at.mode = mode;
    MechanismResult r;
    argil_crit_mc1(at, kappa, rec, r, exact);
    return r;
  };
  // kappa 0.1 on both ramps; the suction, with phi_b 10 degrees, does not enter.
  const double sa = 5.0, sb = 3.0, sc = 2.2, kappa = 0.1;
  const Vec6 sig = turned_principal(sa, sc, sb, -0.4, 0.6, 0.2);
  const double c = 1.0 - 0.5 * 0.09 / 0.19, phi = 30.0 * (1.0 - 0.2 * 0.08 / 0.28) * opt2_deg;
  const double f = (sa - sc) / 2.0 - (sa + sc) / 2.0 * std::sin(phi) - c * std::cos(phi);
  for (double suction : {0.0, 0.4}) EXPECT_NEAR(at_point(sig, kappa, suction, false).f, f, 1e-12);
  const double p = (sa + sb + sc) / 3.0;
  const double j = std::sqrt(((sa - sb) * (sa - sb) + (sb - sc) * (sb - sc) + (sc - sa) * (sc - sa)) / 6.0);
  EXPECT_NEAR(at_point(sig, kappa, 0.0, false).h, 2.0 / 3.0 * (f + c * std::cos(phi) + p * std::sin(phi)) / j,
              1e-12);

  // Inside the surface by more than the tolerance: the elastic result.
  Records tight = rec;
  tight.tol.local = 1e-8;
  MechanismPoint inside;
  inside.sig = vec({3, 3, 3, 0.1, 0, 0});
  inside.dt = 1.0;
  double k = kappa;
  MechanismResult e;
  argil_crit_mc1(inside, k, tight, e);
  EXPECT_EQ(e.f, 0.0);
  EXPECT_EQ(e.vf, 1.0);
  EXPECT_EQ(e.n(1), 0.0);

  for (double theta : {-14.0, 27.0, 29.95, -29.95}) {
    const Vec6 x = lode_stress(3, 1, theta * opt2_deg, 0.3, -0.7, 1.1);
    for (bool exact : {false, true}) {
      SCOPED_TRACE(std::to_string(theta) + (exact ? ", exact slope" : ", held slope"));
      const double h = 1e-6;
      const MechanismResult r = at_point(x, kappa, 0.0, exact);
      for (int i = 1; i <= 6; ++i) {
        Vec6 up = x, down = x;
        up(i) += h;
        down(i) -= h;
        const MechanismResult a = at_point(up, kappa, 0.0, exact), b = at_point(down, kappa, 0.0, exact);
        EXPECT_TRUE(opt2_close(r.df_dsig(i), (a.f - b.f) / (2 * h), 2e-5)) << "dF " << i;
        EXPECT_TRUE(opt2_close(r.dh_dsig(i), (a.h - b.h) / (2 * h), 2e-5)) << "dh " << i;
        for (int m = 1; m <= 6; ++m)
          EXPECT_TRUE(opt2_close(r.d2g_dsig2(m, i), (a.n(m) - b.n(m)) / (2 * h), 2e-5)) << m << "," << i;
      }
      const MechanismResult a = at_point(x, kappa + h, 0.0, exact), b = at_point(x, kappa - h, 0.0, exact);
      EXPECT_TRUE(opt2_close(r.df_dk, (a.f - b.f) / (2 * h), 2e-5));
      EXPECT_TRUE(opt2_close(r.dh_dk, (a.h - b.h) / (2 * h), 2e-5));
      for (int m = 1; m <= 6; ++m)
        EXPECT_TRUE(opt2_close(r.d2g_dsig_dk(m), (a.n(m) - b.n(m)) / (2 * h), 2e-5)) << m;
    }
  }
}

// The first derivatives of the invariants with the exact slope of the Lode angle: at every
// angle the gradient of theta is that of the differences of theta, also beyond the cut-off
// (29.9 degrees), where the held form is not; dp, dJ and dJ3 as the held form gives them; an
// isotropic stress has dp alone.
TEST(Option2, InvariantSlopesWithoutTheHold) {
  for (double theta : {0.0, 10.0, -25.0, 29.95, -29.95}) {
    SCOPED_TRACE(theta);
    const Vec6 x = lode_stress(3, 1, theta * opt2_deg, 0.3, -0.7, 1.1);
    const LodeInvariants inv = argil_invariants(x.view());
    InvariantGradients exact, held;
    argil_invariants_d1_nocut(inv, exact);
    invariant_gradients(inv, held);
    const double h = 1e-7;
    double held_off = 0.0;
    for (int i = 1; i <= 6; ++i) {
      Vec6 up = x, down = x;
      up(i) += h;
      down(i) -= h;
      const LodeInvariants a = argil_invariants(up.view()), b = argil_invariants(down.view());
      const double dtheta = (a.theta - b.theta) / (2 * h);
      EXPECT_TRUE(opt2_close(exact.dtheta(i), dtheta, 1e-5)) << i << ": " << exact.dtheta(i) << " " << dtheta;
      EXPECT_TRUE(opt2_close(exact.dj(i), (a.j - b.j) / (2 * h), 1e-6)) << i;
      EXPECT_TRUE(opt2_close(exact.dj3(i), (a.j3 - b.j3) / (2 * h), 1e-6)) << i;
      EXPECT_EQ(exact.dp(i), i <= 3 ? 1.0 / 3.0 : 0.0);
      held_off = std::max(held_off, std::fabs(held.dtheta(i) - dtheta) / (1.0 + std::fabs(dtheta)));
    }
    if (std::fabs(theta) > 29.9)
      EXPECT_GT(held_off, 0.1);
    else
      EXPECT_LT(held_off, 1e-5);
  }
  InvariantGradients g;
  argil_invariants_d1_nocut(argil_invariants(vec({2, 2, 2, 0, 0, 0}).view()), g);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(g.dp(i), i <= 3 ? 1.0 / 3.0 : 0.0);
    EXPECT_EQ(g.dj(i), 0.0);
    EXPECT_EQ(g.dj3(i), 0.0);
    EXPECT_EQ(g.dtheta(i), 0.0);
  }
}

// The softening factor with thresholds 0.2, 0.6 and 0.8 and the factors u = 0.9, v = 0.1, by
// hand: on the pieces c = 0, (x - 0.2)/0.4, 1, 1 - (x - 0.8)/0.2 and the slopes 0, 2.5, 0, -5;
// within 0.05 of a threshold the slope follows the logistic step (1/2 at the threshold,
// 1/(1 + e^-1) a step 0.005 past it); without the falling piece (x3 >= 1) the factor stays 1.
TEST(Option2, SoftFactor) {
  struct Case {
    double x, x3, value, slope;
  };
  const double e1 = 1.0 / (1.0 + std::exp(-1.0));
  const std::vector<Case> cases = {
      {0.1, 0.8, 0.09, 0.0},                  // 0 below x1: held at v u
      {0.2, 0.8, 0.09, 0.9 * 2.5 * 0.5},      // at x1: half the rising slope
      {0.205, 0.8, 0.09, 0.9 * 2.5 * e1},     // c u = 0.01125 below v u
      {0.4, 0.8, 0.45, 0.9 * 2.5},            // rising
      {0.6, 0.8, 0.9, 0.9 * 2.5 * 0.5},       // at x2
      {0.7, 0.8, 0.9, 0.0},                   // plateau
      {0.9, 0.8, 0.45, -0.9 * 5.0},           // falling
      {0.99, 0.8, 0.09, -0.9 * 5.0},          // falling, held at v u
      {0.9, 1.0, 0.9, 0.0},                   // no falling piece
      {1.4, 1.2, 0.9, 0.0},
  };
  for (const Case& c : cases) {
    const SoftFactor sf = argil_soft_factor(c.x, 0.2, 0.6, c.x3, 0.9, 0.1);
    EXPECT_NEAR(sf.value, c.value, 1e-14) << c.x;
    EXPECT_NEAR(sf.slope, c.slope, 1e-12) << c.x;
  }
  // The factor itself is capped at 1.
  EXPECT_EQ(argil_soft_factor(0.7, 0.2, 0.6, 0.8, 1.5, 0.1).value, 1.0);
}

// The dot product of the first n components.
TEST(Option2, DotProduct) {
  std::array<double, 4> a = {1.0, -2.0, 3.0, 100.0}, b = {0.5, 4.0, -1.5, 100.0};
  const FView<const double, 1> va(a.data(), 4), vb(b.data(), 4);
  EXPECT_EQ(argil_dot(va, vb, 3), 0.5 - 8.0 - 4.5);
  EXPECT_EQ(argil_dot(va, vb, 0), 0.0);
}
