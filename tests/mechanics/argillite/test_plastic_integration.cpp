#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using std::numbers::pi;

using porvane::mech::test::vec;

// A smooth mechanism whose every derivative is known: F = 1/2 s B s + c p - k0 - H kappa,
// G = (1 + kappa) 1/2 s A s, h = h0 + g sig1 + m kappa (A, B diagonal).
struct QuadraticMechanism {
  Vec6 a = vec({1.0, 0.8, 1.2, 2.0, 2.5, 1.5}), b = vec({0.9, 1.1, 1.0, 1.8, 2.2, 2.0});
  double c = 0.3, k0 = 1.0, hk = 2.0, h0 = 0.5, g = 0.1, mk = -0.2;
  void operator()(const MechanismPoint& at, double& kappa, MechanismResult& r) const {
    const Vec6& s = at.sig;
    double f = -k0 - hk * kappa + c * (s(1) + s(2) + s(3)) / 3.0;
    for (int i = 1; i <= 6; ++i) {
      f += 0.5 * b(i) * s(i) * s(i);
      r.df_dsig(i) = b(i) * s(i) + (i <= 3 ? c / 3.0 : 0.0);
      r.n(i) = (1.0 + kappa) * a(i) * s(i);
      r.d2g_dsig2(i, i) = (1.0 + kappa) * a(i);
      r.d2g_dsig_dk(i) = a(i) * s(i);
    }
    r.f = f;
    r.df_dk = -hk;
    r.h = h0 + g * s(1) + mk * kappa;
    r.dh_dsig(1) = g;
    r.dh_dk = mk;
  }
};

Mat6 stiffness(int ndim, double alpha, double beta) {
  Mat6 d;
  double n = 1.6, nu = 0.2, nu2 = 0.25, g2 = 30.0;
  argil_elastic_matrix(ndim, d, 100.0, n, nu, nu2, g2, alpha, beta);
  return d;
}

// The point's records: an elastic rock with the given coupling, rate and angles.
Records rock_records(double alpha = 0.0, double beta = 0.0, std::vector<double> p72 = {},
                     int ivisc = 0, std::vector<double> p78 = {}) {
  Material m;
  m.law(col::elastic, 1, {100.0, 0.2, 0, 0, 0, 1.6, 0.25, 30.0});
  m.law(col::coupling, 0, {});
  for (std::size_t k = 0; k < p72.size(); ++k) m.set(static_cast<int>(k) + 1, col::coupling, p72[k]);
  m.law(col::delayed, ivisc, {});
  for (std::size_t k = 0; k < p78.size(); ++k) m.set(static_cast<int>(k) + 1, col::delayed, p78[k]);
  PointSetting at;
  at.alpha = alpha;
  at.beta = beta;
  at.porosity = 0.2;
  return argil_control(m.columns(), at);
}

}  // namespace

// The Jacobian is minus the derivative of the residual, by central differences, at several
// states and with and without the rate equation.  Inside the surface (F <= 0) the overstress
// law lets no plastic flow: the last equation is dlambda = 0.  Just inside (within the local
// tolerance, as a converged step leaves the surface) the yield value is placed at the least
// value of F in the stress, with no hardening term, so that no difference crosses the surface.
TEST(ArgilPlastic, JacobianAgainstDifferences) {
  struct Case {
    const char* what;
    double eta, n, dlambda, kappa;
    std::vector<double> dsig;
    double f_at = 0.0;        // not 0: k0 shifted so that F takes this value
    bool stationary = false;  // at the least value of F, no hardening term
  };
  const std::vector<Case> cases = {
      {"rate independent, first pass", 0.0, 0.0, 0.0, 0.0, {0.5, 0.2, 0.9, 0.1, -0.2, 0.3}},
      {"rate independent, plastic", 0.0, 0.0, 0.03, 0.2, {0.7, -0.1, 1.1, 0.3, 0.2, -0.4}},
      {"overstress, N = 0", 0.5, 0.0, 0.02, 0.1, {0.9, 0.4, 1.2, -0.2, 0.1, 0.2}},
      {"overstress, N = 1.7", 0.5, 1.7, 0.04, 0.05, {1.0, 0.3, 1.3, 0.2, -0.3, 0.1}},
      {"overstress, N = 1.7, just inside", 0.5, 1.7, 0.04, 0.05, {}, -5e-9, true},
      {"overstress, N = 0, just inside", 0.5, 0.0, 0.0, 0.05, {}, -5e-9, true},
      {"overstress, N = 1.7, inside", 0.5, 1.7, 0.04, 0.05, {1.0, 0.3, 1.3, 0.2, -0.3, 0.1}, -0.05},
  };
  const Mat6 D = stiffness(3, 0.4, 0.9);
  const Vec6 sig0 = vec({1.0, 0.8, 1.2, 0.1, 0.0, -0.1});
  const Vec6 deps = vec({0.01, 0.004, 0.012, 0.002, -0.001, 0.003});
  const double dt = 2.0, kappa0 = 0.01;
  for (const Case& c : cases) {
    Params par;
    par(12) = c.eta;
    par(51) = c.n;
    par(50) = 0.1;
    QuadraticMechanism q;
    PlasticUnknowns x;
    if (c.stationary) {
      q.hk = 0.0;
      for (int i = 1; i <= 6; ++i) x.dsig(i) = -(i <= 3 ? q.c / 3.0 : 0.0) / q.b(i) - sig0(i);
    } else {
      x.dsig = vec(c.dsig);
    }
    x.hardening = c.kappa;
    x.dlambda = c.dlambda;
    if (c.f_at != 0.0) {
      MechanismPoint at;
      for (int i = 1; i <= 6; ++i) at.sig(i) = sig0(i) + x.dsig(i);
      MechanismResult m;
      double k = x.hardening;
      q(at, k, m);
      q.k0 += m.f - c.f_at;
    }
    auto residual = [&](const PlasticUnknowns& y) {
      MechanismPoint at;
      for (int i = 1; i <= 6; ++i) at.sig(i) = sig0(i) + y.dsig(i);
      MechanismResult m;
      double k = y.hardening;
      q(at, k, m);
      return std::make_pair(plastic_residual(D, deps, kappa0, par, dt, y, m), m);
    };
    const auto [r0, m0] = residual(x);
    if (c.f_at == 0.0) ASSERT_GT(m0.f, 0.0) << c.what;
    else ASSERT_NEAR(m0.f, c.f_at, 1e-12) << c.what;
    for (double v : r0) ASSERT_TRUE(std::isfinite(v)) << c.what;
    std::array<double, 64> jac{};
    FView<double, 2> J(jac.data(), 8, 8);
    argil_jacobian(J, D, par, m0, x.dlambda, dt);
    for (int j = 1; j <= 8; ++j) {
      const double h = 1e-6;
      PlasticUnknowns up = x, down = x;
      auto bump = [&](PlasticUnknowns& y, double s) {
        if (j <= 6) y.dsig(j) += s;
        if (j == 7) y.hardening += s;
        if (j == 8) y.dlambda += s;
      };
      bump(up, h);
      bump(down, -h);
      const auto ru = residual(up).first, rd = residual(down).first;
      for (int i = 1; i <= 8; ++i) {
        const double fd = -(ru[i - 1] - rd[i - 1]) / (2 * h);
        EXPECT_NEAR(J(i, j), fd, 1e-6 * std::max(1.0, std::fabs(fd))) << c.what << " J(" << i << "," << j << ")";
      }
    }
  }
}

// An elastic step returns the trial stress exactly, after one pass; the strains that do not
// come from the stress enter; the copy carries the end values.  maxit = 1 always fails and
// leaves the copy as it was.
TEST(ArgilPlastic, ElasticStepAndIterationLimit) {
  const Records rec = rock_records(0.3, 0.7, {0, 0.5, 0, 0, 0, 0, 0, 0, 2e-5, 3e-5});
  Carried c;
  c.sig = vec({2.0, 1.5, 3.0, 0.2, -0.1, 0.4});
  c.suction = 0.2;
  SubstepIncrements d;
  d.deps = vec({1e-3, -2e-4, 5e-4, 3e-4, 1e-4, -2e-4});
  d.dsuction = 0.05;
  d.dtemperature = 12.0;
  d.dtime = 10.0;
  const Carried before = c;
  int iterations = 0;
  NoMechanism none;
  EXPECT_EQ(argil_plastic(d, c, rec, 3, Mechanism(none), iterations, nullptr), 0);
  EXPECT_EQ(iterations, 1);
  const Mat6 D = stiffness(3, 0.3, 0.7);
  const Vec6 expansion = thermal_expansion(rec.par, 3);
  Vec6 e;
  for (int i = 1; i <= 6; ++i)
    e(i) = d.deps(i) - (i <= 3 ? d.dsuction / (3.0 * 1e9) : 0.0) + d.dtemperature * expansion(i);
  const Vec6 ds = mech::product(D, e);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(c.sig(i), before.sig(i) + ds(i)) << i;
    EXPECT_EQ(c.eps_total(i), d.deps(i));
    EXPECT_EQ(c.eps_plastic(i), 0.0);
  }
  EXPECT_DOUBLE_EQ(c.suction, 0.25);
  EXPECT_DOUBLE_EQ(c.temperature, 12.0);
  EXPECT_DOUBLE_EQ(c.time, 10.0);

  Records one = rec;
  one.ctrl.maxit = 1;
  Carried k = before;
  EXPECT_EQ(argil_plastic(d, k, one, 3, Mechanism(none), iterations, nullptr), -1);
  EXPECT_EQ(k.sig(1), before.sig(1));
  EXPECT_EQ(k.eps_total(1), 0.0);
}

// A plastic step with the rate-independent consistency ends on the yield surface, with the
// hardening law satisfied.
TEST(ArgilPlastic, PlasticStepEndsOnTheSurface) {
  Records rec = rock_records(0.5, 0.2);
  rec.ctrl.maxit = 50;
  QuadraticMechanism q;
  Carried c;
  c.sig = vec({1.0, 0.8, 1.2, 0.1, 0.0, -0.1});
  SubstepIncrements d;
  d.deps = vec({0.01, 0.004, 0.012, 0.002, -0.001, 0.003});
  d.dtime = 1.0;
  int iterations = 0;
  ASSERT_EQ(argil_plastic(d, c, rec, 3, Mechanism(q), iterations, nullptr), 1);
  EXPECT_GT(iterations, 1);
  MechanismPoint at;
  at.sig = c.sig;
  double k = c.hardening;
  MechanismResult m;
  q(at, k, m);
  EXPECT_LT(std::fabs(m.f), 1e-8);
  EXPECT_GT(c.plastic_multiplier, 0.0);
  EXPECT_GT(c.hardening, 0.0);
}

// The thermal strain per degree in the global axes: the tensor Q diag(ap, ap, an) Q^T of the
// material axes, with engineering shears (twice the tensor's), so that a freely heated block
// carries no stress whatever its bedding.
TEST(ArgilPlastic, ThermalExpansionInGlobalAxes) {
  const double ap = 2e-5, an = 5e-5;
  struct Case {
    int ndim;
    double alpha, beta;
    std::vector<double> diag;  // expansion in the material axes
  };
  const std::vector<Case> cases = {
      {3, 0.0, 0.0, {ap, ap, an}},         {3, 0.3, 0.7, {ap, ap, an}},
      {3, pi / 4, pi / 4, {ap, ap, an}},   {2, 0.6, 0.9, {ap, ap, an}},
      {2, 2 * pi, 0.0, {ap, an, ap}},      {2, 2 * pi + 0.3, 0.0, {ap, an, ap}},
  };
  for (const Case& c : cases) {
    Params par;
    par(28) = ap;
    par(39) = an;
    par(35) = c.alpha;
    par(36) = c.beta;
    const double b = c.ndim == 3 && c.alpha <= 6.2831849 ? c.beta : 0.0;
    const double ca = std::cos(c.alpha), sa = std::sin(c.alpha), cb = std::cos(b), sb = std::sin(b);
    const double m[3][3] = {{ca * cb, sa * cb, -sb}, {-sa, ca, 0.0}, {ca * sb, sa * sb, cb}};
    auto tensor = [&](int i, int j) {
      double t = 0.0;
      for (int k = 0; k < 3; ++k) t += m[k][i] * c.diag[k] * m[k][j];
      return t;
    };
    const Vec6 want = vec({tensor(0, 0), tensor(1, 1), tensor(2, 2), 2 * tensor(0, 1), 2 * tensor(1, 2),
                           2 * tensor(2, 0)});
    const Vec6 got = thermal_expansion(par, c.ndim);
    for (int i = 1; i <= 6; ++i)
      EXPECT_NEAR(got(i), want(i), 1e-18) << c.ndim << " " << c.alpha << " " << c.beta << " " << i;
  }
  // A freely heated block with the bedding at 45 degrees: no stress.
  const Records rec = rock_records(pi / 4, pi / 4, {0, 0.5, 0, 0, 0, 0, 0, 0, ap, an});
  SubstepIncrements d;
  d.dtemperature = 20.0;
  const Vec6 free = thermal_expansion(rec.par, 3);
  for (int i = 1; i <= 6; ++i) d.deps(i) = -d.dtemperature * free(i);
  Carried c;
  int iterations = 0;
  NoMechanism none;
  ASSERT_EQ(argil_plastic(d, c, rec, 3, Mechanism(none), iterations, nullptr), 0);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(c.sig(i), 0.0, 1e-14) << i;
}

// The elastic laws by code, at the start of the sub-step.
TEST(ArgilPlastic, ElasticLaws) {
  struct Case {
    const char* what;
    int iela;
    std::vector<std::pair<int, double>> slots;
    Vec6 sig;
    double s0;
    Vec6 eps;
    double e, n, suction_modulus;
  };
  const Vec6 p2 = vec({2, 2, 2, 0, 0, 0}), p5 = vec({5, 5, 5, 0, 0, 0}), none{};
  const std::vector<Case> cases = {
      {"code 1, growth with p", 1, {{1, 100}, {27, 50}, {26, 40}, {42, 10}, {31, 2}, {15, 1e9}}, p2, 0.5, none,
       50 + 80 + 5, 2, 1e9},
      {"code 1, floor P1", 1, {{1, 200}, {27, 50}, {26, 40}, {31, 2}}, p2, 0.0, none, 200, 2, 0},
      {"code 1, with height", 1, {{1, 100}, {26, -2}, {42, 10}}, p2, 0.5, none, 100 - 2 * 3.0 + 5, 0, 0},
      {"code 3, bulk from p", 3, {{1, 0.01}, {2, 0.25}, {15, 0.02}, {50, 0.1}, {53, 1e-19}}, p2, 0.0, none,
       3 * (1.25 * 2 / 0.01) * 0.5, 0, 0.1 * 1.25 / 0.02},
      {"code 3, tension: bulk minimum", 3, {{1, 0.01}, {2, 0.25}, {15, 0.02}, {50, 0.1}, {53, 7.0}},
       vec({-1, 0, 0, 0, 0, 0}), 0.0, none, 3 * 7.0 * 0.5, 0, 0.1 * 1.25 / 0.02},
      // (s + pref)(1 + e)/V with V = P3 exp(P5 s) (1 + P9 ln(p/P10)) = 0.02 e^0.2 (1 + 0.5 ln 5)
      // at p = 5, s = 2: 2.625/0.0440857 = 59.5430169 (the factor on A instead of V: 193.93).
      {"code 3, suction stiffness growing with p", 3,
       {{1, 0.01}, {2, 0.25}, {15, 0.02}, {52, 0.1}, {26, 0.5}, {27, 1.0}, {50, 0.1}, {53, 1e-19}},
       p5, 2.0, none, 3 * (1.25 * 5 / 0.01) * 0.5, 0, 59.54301691756669},
      // 1 + 0.5 ln(5/1000) < 0: V floored at 1e-19.
      {"code 3, suction stiffness floored", 3,
       {{1, 0.01}, {2, 0.25}, {15, 0.02}, {52, 0.1}, {26, 0.5}, {27, 1000.0}, {50, 0.1}, {53, 1e-19}},
       p5, 2.0, none, 3 * (1.25 * 5 / 0.01) * 0.5, 0, 2.625e19},
      {"code 8, first range", 8, {{1, 100}, {52, 300}, {31, 600}, {32, 0.01}, {34, 0.02}}, p2, 0.0,
       vec({0.001, 0.001, 0.001, 0, 0, 0}), 100, 1, 0},
      {"code 8, second range", 8, {{1, 100}, {52, 300}, {31, 600}, {32, 0.01}, {34, 0.02}}, p2, 0.0,
       vec({0.005, 0.005, 0.005, 0, 0, 0}), 300, 1, 0},
      {"code 8, third range", 8, {{1, 100}, {52, 300}, {31, 600}, {32, 0.01}, {34, 0.02}, {42, 4}}, p2, 1.0,
       vec({0.01, 0.01, 0.01, 0, 0, 0}), 604, 1, 0},
  };
  ElementData el;
  el.z = 3.0;
  el.void_ratio = 0.25;
  for (const Case& c : cases) {
    Params par;
    for (auto [k, v] : c.slots) par(k) = v;
    const ElasticLaw l = argil_elastic_law(c.iela, par, c.sig, c.s0, c.eps, el);
    EXPECT_NEAR(l.e, c.e, 1e-9 * std::fabs(c.e)) << c.what;
    EXPECT_EQ(l.n, c.n) << c.what;
    EXPECT_NEAR(l.suction_modulus, c.suction_modulus, 1e-9 * std::fabs(c.suction_modulus)) << c.what;
  }
}

// The delayed strains: zero below their thresholds and before time 0, otherwise along the
// deviator (first law, per day) or the scaled stress (second law, per second).
TEST(ArgilPlastic, DelayedStrains) {
  Params par;
  par(46) = 1.0;   // threshold
  par(47) = 2e-3;  // rate
  par(48) = 2.0;   // exponent of the stress
  par(49) = 0.5;   // exponent of the strain
  const Vec6 sig = vec({4, 1, 1, 0.5, 0, 0});
  const Vec6 ev = vec({0.003, 0, 0, 0, 0, 0});
  const double q = std::sqrt(1.5 * (4 + 1 + 1 + 2 * 0.25));
  const double eeq = std::sqrt(2.0 / 3.0 * 0.003 * 0.003);
  const double rate = 2e-3 * std::pow(q - 1.0, 2.0) * std::pow(1 - eeq, 0.5);
  const Vec6 d1 = argil_visc_strain1(ev, sig, par, 86400.0 * 2);
  EXPECT_NEAR(d1(1), 2 * rate * 1.5 * 2.0 / q, 1e-15);
  EXPECT_NEAR(d1(4), 2 * rate * 3.0 * 0.5 / q, 1e-15);
  EXPECT_NEAR(d1(1) + d1(2) + d1(3), 0.0, 1e-15);
  EXPECT_EQ(argil_visc_strain1(ev, vec({1, 1, 1, 0.1, 0, 0}), par, 86400.0)(1), 0.0);  // q below

  par(49) = 0.2;  // w6
  par(48) = 10.0;
  const Vec6 d2 = argil_visc_strain2(ev, 2.0, sig, par, 5.0);
  const double a = 2e-3 * std::exp(-10.0 * 0.003);
  EXPECT_NEAR(d2(1), 5.0 * a * (4 - 2 + 0.2 * 2), 1e-15);
  EXPECT_NEAR(d2(4), 5.0 * a * 1.0, 1e-15);
  EXPECT_EQ(argil_visc_strain2(ev, 0.5, sig, par, 5.0)(1), 0.0);  // hardening below threshold

  // Before time 0 the sub-step takes no delayed strain.
  Records rec = rock_records(0, 0, {}, 1, {0, 0, 1.0, 2e-3, 2.0, 0.5});
  for (double t0 : {-20.0, 0.0}) {
    Carried c;
    c.sig = sig;
    c.time = t0;
    SubstepIncrements d;
    d.dtime = 10.0;
    int iterations = 0;
    NoMechanism none;
    ASSERT_EQ(argil_plastic(d, c, rec, 3, Mechanism(none), iterations, nullptr), 0);
    EXPECT_EQ(c.eps_delayed(1) == 0.0, t0 < 0.0) << t0;
  }
}

// The whole update of a point: an elastic step of an elastic rock, and a material this build
// cannot integrate.
TEST(ArgilPlastic, PointUpdate) {
  Records rec = rock_records(0.2, 0.4);
  std::array<double, nstate> st{};
  st[11] = 0.7;  // reference vector, state 12
  st[23] = 1e-4;  // plastic strain, state 24
  FView<double, 1> state(st.data(), nstate);
  DriverInput in;
  in.deps = vec({1e-3, 2e-4, -1e-4, 3e-4, 0, 1e-4});
  in.dtime = 1.0;
  in.sig_start = vec({1, 1, 2, 0, 0, 0});
  const DriverResult r = argil_driver(in, rec, 3, state, nullptr);
  ASSERT_EQ(r.status, 1);
  EXPECT_EQ(r.calls, 1);
  const Vec6 want = mech::product(stiffness(3, 0.2, 0.4), in.deps);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(r.dsig(i), want(i), 1e-12) << i;
    EXPECT_EQ(state(17 + i), in.deps(i));
  }
  EXPECT_EQ(state(3), 1.0);
  EXPECT_EQ(state(12), 0.7);
  EXPECT_EQ(state(6), 0.0);  // damage strain vector: back to its value through the reference
  EXPECT_EQ(state(24), 1e-4);

  Records refused = rec;
  refused.ctrl.icrit = 21;
  const std::array<double, nstate> before = st;
  EXPECT_EQ(argil_driver(in, refused, 3, state, nullptr).status, -1);
  EXPECT_EQ(st, before);
}
