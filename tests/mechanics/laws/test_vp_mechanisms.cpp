#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/vp_mechanisms.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

Vec6 vec_of(std::initializer_list<double> v) {
  Vec6 out;
  int k = 1;
  for (double x : v) out(k++) = x;
  return out;
}

Vec6 times(const Mat6& m, const Vec6& s) {
  Vec6 out;
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) out(i) += m(i, j) * s(j);
  return out;
}

// Central difference of a scalar function of the stress, component k.
double central(const std::function<double(const Vec6&)>& f, const Vec6& s, int k, double h) {
  Vec6 a = s, b = s;
  a(k) += h;
  b(k) -= h;
  return (f(a) - f(b)) / (2.0 * h);
}

// Compression-positive stress states: triaxial, with every shear, with yz and zx different,
// and one under tension on a normal component.
const std::vector<Vec6> states = {
    vec_of({3.0, 1.0, 1.0, 0.0, 0.0, 0.0}),
    vec_of({2.0, 1.2, 0.7, 0.4, -0.3, 0.25}),
    vec_of({1.5, 2.5, 1.0, 0.0, 0.8, 0.1}),
    vec_of({2.2, -0.3, 0.9, -0.6, 0.05, 0.4}),
};

// Yield and potential columns of one material: form A with n and the Lode coefficient b.
Material form_a(double n, double b) {
  Material m = elastic_material();
  m.law(icl::vp_time, 0, {1e-4, 2, 0.5});
  m.law(icl::vp_yield, 0, {n, -0.4, b, 0.8, 20.0, 15.0});
  m.variants()(icl::vp_suction) = 1;
  return m;
}

// Form B with its suction columns; lc the loading-collapse form.
Material form_b(double n, double b, int lc) {
  Material m = elastic_material();
  m.law(icl::vp_time, 0, {1e-4, 2, 0.5, 0.3, 1.5, 0.0, 0.0, 0.0, 2.0, 1.0});
  m.law(icl::vp_yield, 0, {n, -0.4, b, 0.8, 1.4, 0.0, 0.0, 0.0, 1.1, 0.9});
  m.law(icl::vp_suction, lc, {0.02, 0.2, lc == 3 ? 0.05 : 0.6, lc == 3 ? 0.01 : 1.3, 0.1, 0.2, 0.3, 0.4, 0.05, 0.5});
  return m;
}

}  // namespace

// M s is the gradient of Phi(I1, J2, J3) for the yield function and the potential of both
// forms, with and without the Lode dependence, in every component order.
TEST(VpHessian, TimesStressIsTheGradient) {
  struct Case {
    std::string name;
    Material m;
  };
  const std::vector<Case> cases = {
      {"A, n = 1, b = 0", form_a(1, 0.0)},   {"A, n = 1, b = 0.5", form_a(1, 0.5)},
      {"A, n = 3, b = -0.3", form_a(3, -0.3)}, {"B, n = 1, b = 0", form_b(1, 0.0, 1)},
      {"B, n = 2, b = 0.6", form_b(2, 0.6, 2)}, {"B, n = 3, b = -0.5", form_b(3, -0.5, 3)},
  };
  const double x = 4.0, psi = 0.3;
  for (const auto& c : cases) {
    const VpParams p = VpParams::of(c.m.columns());
    const VpSuction su = vp_suction(p, psi);
    const double p0 = vp_loading_collapse(p, su, x).p0;
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE(c.name + ", state " + std::to_string(k));
      const Vec6& s = states[k];
      Mat6 m;
      std::function<double(const Vec6&)> phi;
      if (!p.suction_form()) {
        const double a = p.g * ipow(x, 2 - p.n);
        const VpYield y = vp_yield_a(p, s, a);
        vp_hessian_a(y, y.m, 2 * p.g * y.i1 - p.n * a * ipow(y.i1, p.n - 1), s, y.i1, m);
        phi = [p, a](const Vec6& t) { return vp_yield_a(p, t, a).f; };
      } else {
        // The potential: K scaled by sqrt(alpha) turns the yield function into G.
        VpSuction su_g = su;
        su_g.k *= std::sqrt(p.alpha);
        const VpYield y = vp_yield_b(p, s, p0, su_g, 0.0);
        const double o = y.i1 + p.o_psi * psi + p.shift, e = p0 + p.e_psi * psi + p.shift;
        vp_hessian_b(y, y.m, p.g * (2 * o - p.n * ipow(e, 2 - p.n) * ipow(o, p.n - 1)), s, su.k,
                     p.alpha, p.c2, m);
        phi = [p, p0, su_g](const Vec6& t) { return vp_yield_b(p, t, p0, su_g, 0.0).f; };
      }
      const Vec6 grad = times(m, s);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(grad(i), central(phi, s, i, 1e-6), 2e-6 * (1 + std::fabs(grad(i)))) << i;
        for (int j = 1; j <= 6; ++j) EXPECT_DOUBLE_EQ(m(i, j), m(j, i));
      }
    }
  }
}

// Without the Lode dependence M is Phi1/I1 on the normal block plus Phi2 times the second
// derivative of J2, and with Phi1 = Phi2 = 0 it is half the second derivative of J3: both
// against central differences of the invariants.
TEST(VpHessian, SecondDerivativesOfTheInvariants) {
  VpParams p;  // b = 0: the yield value of form A with a = g = 0 is J2 itself
  auto j2 = [&](const Vec6& t) { return vp_yield_a(p, t, 0.0).j2; };
  auto dj3 = [&](const Vec6& t, int k) {
    return central([](const Vec6& u) { return vp_yield_a(VpParams{}, u, 0.0).j3; }, t, k, 1e-4);
  };
  for (const Vec6& s : states) {
    Mat6 mj2, mj3;
    const double i1 = s(1) + s(2) + s(3);
    vp_hessian(0.0, 1.0, 0.0, s, i1, mj2);
    vp_hessian(0.0, 0.0, 1.0, s, i1, mj3);
    for (int i = 1; i <= 6; ++i)
      for (int j = 1; j <= 6; ++j) {
        auto dj2_i = [&](const Vec6& t) { return central(j2, t, i, 1e-4); };
        EXPECT_NEAR(mj2(i, j), central(dj2_i, s, j, 1e-3), 1e-7) << i << "," << j;
        auto dj3_i = [&](const Vec6& t) { return dj3(t, i); };
        EXPECT_NEAR(mj3(i, j), 0.5 * central(dj3_i, s, j, 1e-3), 1e-7) << i << "," << j;
      }
  }
}

// Form A with n = 2: m = g I1^2 - g I1^2 = 0 whatever X, so F = J2 and every state flows; a
// hydrostatic state takes the floor.
TEST(VpYield, FormAWithExponentTwoIsJ2) {
  const VpParams p = VpParams::of(form_a(2, 0.5).columns());
  for (double x : {0.01, 1.0, 7.0}) {
    const double a = p.g * ipow(x, 0);
    for (const Vec6& s : states) {
      const VpYield y = vp_yield_a(p, s, a);
      EXPECT_NEAR(y.f, y.j2, 1e-14 * y.j2);
      EXPECT_GT(y.f, 0.0);
    }
    const VpYield h = vp_yield_a(p, vec_of({2, 2, 2, 0, 0, 0}), a);
    EXPECT_DOUBLE_EQ(h.j2, 3e-8);
    EXPECT_DOUBLE_EQ(h.j3, 2e-12);
    EXPECT_NEAR(h.f, 3e-8, 1e-14);
  }
}

// Loading-collapse value: at zero suction lambda = lambda0 and t = 1 for forms 1 and 2, so
// p0 = X; form 3 adds r at low suction, so p0 = X only below 3 pc.
TEST(VpLoadingCollapse, ZeroSuction) {
  struct Case {
    int form;
    double r, x, p0;
  };
  const double pc3 = 0.3, t3 = (0.2 - 0.02) / (0.2 + 0.05 - 0.02);
  const std::vector<Case> cases = {
      {1, 0.6, 4.0, 4.0},   {1, 0.6, 0.05, 0.05}, {2, 0.6, 4.0, 4.0}, {2, 0.6, 0.05, 0.05},
      {3, 0.0, 4.0, 4.0},   {3, 0.05, 0.2, 0.2},  {3, 0.05, 4.0, (4.0 - pc3) * t3 + pc3},
  };
  for (const auto& c : cases) {
    Material m = form_b(1, 0.0, c.form);
    m.set(3, icl::vp_suction, c.r);
    const VpParams p = VpParams::of(m.columns());
    const VpSuction su = vp_suction(p, 0.0);
    EXPECT_NEAR(vp_loading_collapse(p, su, c.x).p0, c.p0, 1e-14 * c.p0)
        << "form " << c.form << ", r " << c.r << ", X " << c.x;
  }
  // Suction raises p0 above X in forms 1 and 2 (lambda falls below lambda0).
  for (int form : {1, 2}) {
    const VpParams p = VpParams::of(form_b(1, 0.0, form).columns());
    EXPECT_GT(vp_loading_collapse(p, vp_suction(p, 1.0), 4.0).p0, 4.0) << form;
  }
}

namespace {

// One evaluation of the mechanisms alone, on a stress point whose hardening history is hv.
struct Evaluation {
  LawResult out;
  std::vector<double> hv;
};
Evaluation run_mechanisms(const Material& m, const Vec6& sig_law, double pl, double pg,
                          std::vector<double> hv, double eps = 1.0) {
  Point pt;
  pt.hv = std::move(hv);
  for (int i = 1; i <= 6; ++i) pt.sig_law[static_cast<std::size_t>(i - 1)] = sig_law(i);
  pt.in.pl_theta = pl;
  pt.in.pg_theta = pg;
  pt.step.ioptpl = pt.step.ioptpg = 1;
  pt.step.epsilon = eps;
  Evaluation e;
  LawContext ctx = start_context(m.columns(), pt.step, pt.point());
  vp_mechanisms(m.columns(), pt.step, pt.point(), ctx, e.out);
  e.hv = pt.hv;
  return e;
}

std::vector<double> hardening_history(double x, double y) {
  std::vector<double> hv(20, 0.0);
  hv[4] = hv[5] = x;
  hv[6] = hv[7] = y;
  hv[1] = 0.002;  // volumetric increment of the last update
  hv[2] = 0.01;
  hv[3] = 0.013;  // equivalent strain at the start and the end
  return hv;
}

}  // namespace

// The suction derivative that form B adds to the gas-pressure derivative (and, negated, to
// the liquid-pressure one) is the derivative of its rate with respect to the suction, against
// central differences of the rate in the gas pressure: through the fluidity, the yield value,
// the loading-collapse values of X and Y, the suction factor K and the potential's direction.
TEST(VpMechanisms, SuctionDerivative) {
  struct Case {
    std::string name;
    Material m;
    double psi;
    double x = 1.5;  // hardening value X (Y = 0.8 X)
  };
  Material soft = form_b(1, 0.3, 1);
  soft.set(7, icl::vp_time, 0.0).set(8, icl::vp_time, 0.05);  // softening on: hv(3) = 0.01
  Material no_k = form_b(2, -0.4, 2);
  no_k.set(5, icl::vp_yield, 0.0);  // K = K0 for every suction
  Material low = form_b(1, 0.0, 3);  // form 3 in its logarithmic range
  const std::vector<Case> cases = {
      {"form 1, b = 0", form_b(1, 0.0, 1), 0.4},
      {"form 1, b = 0.3, softening", soft, 0.4},
      {"form 2, n = 2, K constant", no_k, 0.25},
      {"form 2, n = 3, inside the surface's cap", form_b(3, 0.5, 2), 0.6, 8.0},
      {"form 3 above 3 pc", low, 0.005},
      {"form 3, n = 2", form_b(2, 0.2, 3), 0.3},
      {"zero suction, right derivative", form_b(1, 0.2, 1), 0.0},
  };
  const double pl = 0.1, h = 1e-6;
  for (const auto& c : cases) {
    const std::vector<double> hv = hardening_history(c.x, 0.8 * c.x);
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE(c.name + ", state " + std::to_string(k));
      const Vec6 sig = [&] {
        Vec6 t = states[k];
        for (double& x : t.a) x = -x;
        return t;
      }();
      const Evaluation e = run_mechanisms(c.m, sig, pl, pl + c.psi, hv);
      ASSERT_EQ(e.out.status, LawStatus::ok);
      double largest = 0.0;
      for (int i = 1; i <= 6; ++i) {
        largest = std::max(largest, std::fabs(e.out.deps_in(i)));
        EXPECT_DOUBLE_EQ(e.out.deps_pl(i), -e.out.deps_pg(i));
      }
      ASSERT_GT(largest, 0.0) << "the state must flow";
      // Central differences, or second-order forward ones at zero suction.
      auto rate = [&](double psi, int i) { return run_mechanisms(c.m, sig, pl, pl + psi, hv).out.deps_in(i); };
      for (int i = 1; i <= 6; ++i) {
        const double fd = c.psi > 0.0
                              ? (rate(c.psi + h, i) - rate(c.psi - h, i)) / (2 * h)
                              : (-3 * e.out.deps_in(i) + 4 * rate(h, i) - rate(2 * h, i)) / (2 * h);
        EXPECT_NEAR(e.out.deps_pg(i), fd, 1e-6 * largest + 1e-6 * std::fabs(e.out.deps_pg(i))) << i;
      }
    }
  }
}

// A liquid pressure above the gas pressure holds the suction at 0: the rate does not follow
// the pressures and no suction derivative is formed.
TEST(VpMechanisms, NoSuctionDerivativeWhenSaturated) {
  const Vec6 sig = vec_of({-3.0, -1.0, -1.0, 0.2, 0, 0});
  const Evaluation e = run_mechanisms(form_b(1, 0.2, 1), sig, 0.5, 0.2, hardening_history(1.5, 1.2));
  ASSERT_NE(e.out.deps_in(1), 0.0);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(e.out.deps_pg(i), 0.0);
    EXPECT_EQ(e.out.deps_pl(i), 0.0);
  }
}

// The compliance is the derivative of the rate with respect to the stress where M is the
// exact second derivative of the potential: form A with n = 2 (F = G = J2), and form B with
// n = 2 and b = 0 (m does not depend on the stress), there with the softening factor on J2.
TEST(VpMechanisms, ComplianceWhereTheMatrixIsExact) {
  Material b_soft = form_b(2, 0.0, 1);
  b_soft.set(7, icl::vp_time, 0.0).set(8, icl::vp_time, 0.04);
  const std::vector<std::pair<std::string, Material>> cases = {{"form A", form_a(2, 0.4)},
                                                               {"form B, softening", b_soft}};
  const std::vector<double> hv = hardening_history(1.5, 1.2);
  for (const auto& [name, m] : cases) {
    for (const Vec6& s : states) {
      SCOPED_TRACE(name);
      Vec6 sig = s;
      for (double& x : sig.a) x = -x;
      const Evaluation e = run_mechanisms(m, sig, 0.1, 0.3, hv);
      for (int j = 1; j <= 6; ++j) {
        Vec6 a = sig, b = sig;
        a(j) += 1e-6;
        b(j) -= 1e-6;
        const Evaluation ea = run_mechanisms(m, a, 0.1, 0.3, hv), eb = run_mechanisms(m, b, 0.1, 0.3, hv);
        for (int i = 1; i <= 6; ++i)
          EXPECT_NEAR(e.out.dmat(i, j), (ea.out.deps_in(i) - eb.out.deps_in(i)) / 2e-6,
                      1e-10 + 1e-7 * std::fabs(e.out.dmat(i, j)))
              << i << "," << j;
      }
    }
  }
}

// Hardening, both forms: from the start values with the increments of the last history
// update, floored at 0.01; a step with |dev| >= 0.01 keeps the stored end values; form B with
// P10 of ICL 36 > 0 does not harden volumetrically while dev < 0.  Nothing changes where F <= 0.
TEST(VpMechanisms, Hardening) {
  struct Case {
    std::string name;
    Material m;
    double dev, deq;
    double x_end, y_end;  // expected hv(6), hv(8); hv(5) = 1.5, hv(7) = 1.2, hv(6) = 2, hv(8) = 1.9
  };
  Material b1 = form_b(1, 0.0, 1), b2 = form_b(1, 0.0, 2);
  Material steep = form_a(1, 0.0);
  steep.set(5, icl::vp_yield, 200.0).set(6, icl::vp_yield, 150.0);
  const double l = 0.2 - 0.02;
  const std::vector<Case> cases = {
      {"A", form_a(1, 0.0), 0.004, 0.0, 1.5 + 20 * 0.004, 1.2 + 15 * 0.004},
      {"A, floor", steep, -0.0099, 0.0, 0.01, 0.01},
      {"A, large step keeps the end values", form_a(1, 0.0), 0.02, 0.0, 2.0, 1.9},
      {"B form 1", b1, 0.004, 0.003, 1.5 + 1.5 * 1.8 / l * 0.004 + 2.0 * 0.003,
       1.2 + 1.2 * 1.8 / l * 0.004 + (0.5 + 1.0) * 0.003},
      {"B form 2", b2, 0.004, 0.003, 1.5 + 3 / l * 0.004 + 2.0 * 0.003, 1.2 + 3 / l * 0.004 + 1.5 * 0.003},
      {"B, contraction without volumetric hardening", b1, -0.004, 0.003, 1.5 + 2.0 * 0.003, 1.2 + 1.5 * 0.003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> hv(20, 0.0);
    hv[4] = 1.5;
    hv[5] = 2.0;
    hv[6] = 1.2;
    hv[7] = 1.9;
    hv[0] = 0.1;
    hv[1] = 0.1 + c.dev;
    hv[2] = 0.2;
    hv[3] = 0.2 + c.deq;
    const Evaluation e = run_mechanisms(c.m, vec_of({-4, -1, -1, 0.5, 0, 0}), 0.1, 0.3, hv, 0.0);
    ASSERT_NE(e.out.deps_in(1), 0.0);
    EXPECT_NEAR(e.hv[5], c.x_end, 1e-12);
    EXPECT_NEAR(e.hv[7], c.y_end, 1e-12);
  }
  // Inside the yield surface (form A with n = 1 and g < 0: an ellipse through I1 = 0 and X).
  std::vector<double> hv(20, 0.0);
  hv[4] = hv[5] = 10.0;
  hv[6] = hv[7] = 10.0;
  hv[1] = 0.004;
  const Evaluation e = run_mechanisms(form_a(1, 0.0), vec_of({-2, -2, -2, 0.01, 0, 0}), 0.1, 0.3, hv);
  EXPECT_EQ(e.out.nonsym, 1);
  EXPECT_EQ(e.hv, hv);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(e.out.deps_in(i), 0.0);
  for (double x : e.out.dmat.a) EXPECT_EQ(x, 0.0);
}

// Creep under a constant uniaxial compression q integrated over steps through the law driver:
// with form A and n = 2 the rate is gamma0 (J2/F0)^N times the deviator of the compression-
// positive stress, J2 = q^2/3, so the axial strain after time t is
// -(2/3) q gamma0 (q^2/(3 F0))^N t whatever the step, and the volume does not change.
TEST(VpMechanisms, ConstantStressCreep) {
  Material m = form_a(2, 0.0);
  m.set(2, icl::vp_time, 2.0).set(3, icl::vp_time, 0.5);
  const double q = 2.0, gamma0 = 1e-4, rate = (2.0 / 3.0) * q * gamma0 * std::pow(q * q / 1.5, 2);
  for (int steps : {1, 7}) {
    Point pt;
    pt.hv = hardening_history(1.0, 1.0);
    pt.sig_law = {-q, 0, 0, 0, 0, 0};
    pt.sig_end = pt.sig_start = pt.sig_law;
    pt.in.hvupd = 1;
    pt.step.dtime = 70.0 / steps;
    double axial = 0.0, lateral = 0.0;
    for (int k = 0; k < steps; ++k) {
      const LawResult r = pt.evaluate(m);
      ASSERT_EQ(r.status, LawStatus::ok);
      EXPECT_EQ(r.nonsym, 1);
      axial += r.deps_in(1);
      lateral += r.deps_in(2);
      EXPECT_NEAR(r.deps_in(1) + r.deps_in(2) + r.deps_in(3), 0.0, 1e-15);
      for (int i = 1; i <= 7; i += 2) pt.hv[static_cast<std::size_t>(i - 1)] = pt.hv[static_cast<std::size_t>(i)];
    }
    EXPECT_NEAR(axial, -rate * 70.0, 1e-12 * rate * 70.0) << steps << " steps";
    EXPECT_NEAR(lateral, 0.5 * rate * 70.0, 1e-12 * rate * 70.0);
  }
}

// The pressure derivatives of a point whose laws all depend on the pressures: a creep law with
// the saturation factor sqrt(Sl) (ICL 2 variant 2, Sl a retention curve of the suction) and the
// suction form of the mechanisms, through the law driver, against central differences of the
// strain increment in each pressure (the net stress, the saturation and the suction moving
// with it), with the gas pressure solved and held constant.  The mechanisms add their suction
// derivative to what the other laws put into the liquid-pressure derivative: taking the
// gas-pressure one negated instead would lose the creep law's share where the gas pressure is
// not solved (no gas-pressure derivative is formed).  With n = 2 and b = 0 the mechanisms'
// compliance, which carries the net stress's share, is exact.
TEST(VpMechanisms, PressureDerivativesWithOtherLaws) {
  Material m = form_b(2, 0.0, 1);
  m.law(icl::creep, 2, {2e3, 1e3});
  const Vec6 sig = vec_of({-2.0, -1.2, -0.7, -0.4, 0.3, -0.25});  // total stress
  const std::vector<double> hv = hardening_history(1.5, 1.2);
  for (int ioptpg : {1, 0}) {
    SCOPED_TRACE(ioptpg);
    auto evaluate = [&](double pl, double pg) {
      Point pt;
      pt.hv = hv;
      pt.step.ioptpl = 1;
      pt.step.ioptpg = ioptpg;
      for (int i = 1; i <= 6; ++i) {
        const auto k = static_cast<std::size_t>(i - 1);
        pt.sig_end[k] = pt.sig_start[k] = sig(i);
        pt.sig_law[k] = sig(i) + (i <= 3 ? std::max(pl, pg) : 0.0);
      }
      pt.in.pl_theta = pt.in.pl_end = pt.in.pl_start = pl;
      pt.in.pg_theta = pt.in.pg_end = pt.in.pg_start = pg;
      // van Genuchten of the suction: P0 = 0.5 MPa, m = 0.4.
      const double su = pg - pl, u = std::pow(su / 0.5, 1.0 / 0.6);
      pt.in.sl = std::pow(1.0 + u, -0.4);
      const double dsl = -0.4 * std::pow(1.0 + u, -1.4) * u / (su * 0.6);
      pt.in.dsl_dpl = -dsl;
      pt.in.dsl_dpg = dsl;
      return pt.evaluate(m);
    };
    const double pl = 0.1, pg = 0.5, h = 1e-6;
    const LawResult r = evaluate(pl, pg);
    ASSERT_EQ(r.status, LawStatus::ok);
    double largest = 0.0;
    for (int i = 1; i <= 6; ++i) largest = std::max({largest, std::fabs(r.deps_pl(i)), std::fabs(r.deps_pg(i))});
    const LawResult lp = evaluate(pl + h, pg), lm = evaluate(pl - h, pg);
    const LawResult gp = evaluate(pl, pg + h), gm = evaluate(pl, pg - h);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(r.deps_pl(i), (lp.deps_in(i) - lm.deps_in(i)) / (2 * h), 1e-6 * largest) << i;
      if (ioptpg == 1)
        EXPECT_NEAR(r.deps_pg(i), (gp.deps_in(i) - gm.deps_in(i)) / (2 * h), 1e-6 * largest) << i;
      else
        EXPECT_EQ(r.deps_pg(i), 0.0);
    }
  }
}

// The mechanisms need the history variables of their hardening and of the driver's update.
TEST(VpMechanisms, NeedTwentyHistoryVariables) {
  Point pt(12);
  const LawResult r = pt.evaluate(form_a(1, 0.0));
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(r, 5, 2),
            (std::vector<std::string>{" Error, nhv should be at least equal 20    ",
                                      " Mech. const. model needs history variables",
                                      " Execution stops  ", " Element 5, material 2"}));
}
