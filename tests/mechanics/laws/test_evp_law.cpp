#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/lapack.hpp"
#include "evp_fixture.hpp"
#include "law_fixture.hpp"
#include "mechanics/laws/evp_mechanisms.hpp"
#include "mechanics/laws/law_steps.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

constexpr double r_gas = 8.3143;

// A material with elasticity (tensile shift sigma_t in P10 of ICL 1) and the law ICL 33.
Material evp_material(int variant, std::vector<double> p, double sigma_t = 0.0, double modulus = 100.0,
                      double poisson = 0.3) {
  Material m = elastic_material(modulus, poisson);
  m.set(10, icl::elasticity, sigma_t);
  m.law(icl::evp, variant, {});
  for (std::size_t k = 0; k < p.size(); ++k) m.set(static_cast<int>(k) + 1, icl::evp, p[k]);
  return m;
}

void set_stress(std::vector<double>& v, const Vec6& s) {
  for (int i = 1; i <= 6; ++i) v[static_cast<std::size_t>(i - 1)] = s(i);
}

// One evaluation of the law step alone: its rate, rate derivative and flag.
LawResult law_step(const Material& m, Point& pt, const Vec6& sig, double dfactor = 1.0) {
  set_stress(pt.sig_law, sig);
  LawContext ctx = start_context(m.columns(), pt.step, pt.point());
  ctx.dfactor = dfactor;
  ctx.temperature = pt.step.iopttemp == 1;
  LawResult out;
  evp_law(m.columns(), pt.step, pt.point(), ctx, out);
  return out;
}

InlineSurfaces inline_at(const Material& m, Point& pt, const Vec6& sig) {
  const LawContext ctx = start_context(m.columns(), pt.step, pt.point());
  return evp_inline_surfaces(m.columns(), pt.step, pt.point(), ctx, sig.view());
}

// The inline variants with their history: Cam-clay type ellipses with a tensile shift, cones
// with dilatancy factors below 1, the cone with its cap, and slopes following the history.
struct InlineRow {
  std::string name;
  Material m;
  std::function<void(Point&)> state;
};
std::vector<InlineRow> inline_rows() {
  auto clay = [](Point& pt) {
    pt.h()(5) = 3.0;  // p0
    pt.h()(7) = 1.2;  // M
  };
  auto hardened = [](Point& pt) {
    pt.h()(1) = 0.004;
    pt.h()(2) = 0.01;
    pt.h()(5) = 3.0;
    pt.h()(7) = 1.2;
  };
  auto none = [](Point&) {};
  return {
      {"1 with sigma_t", evp_material(1, {2.5, 1, 0, 0, 0, 1, 0, 1.5}, 0.4), clay},
      {"1 hardening", evp_material(1, {2.5, 1, 0, 5, 0, 1.5, 0, 1.5}, 0.4), hardened},
      {"2 with sigma_t", evp_material(2, {2.5, 1, 0, 0, 0, 1, 0, 1.5}, 0.4), clay},
      {"3 with sigma_t", evp_material(3, {2.5, 1, 0, 0, 0, 1, 0, 0}, 0.4), clay},
      {"3 porosity hardening", evp_material(3, {2.5, 1, 0, 0, 0, 1, 2.0}), hardened},
      {"4 dilatancy 0.4", evp_material(4, {2.5, 1, 0, 0.1, 0.05, 2, 0.4, 0.5, 0, 1.0}),
       [](Point& pt) {
         pt.in.por = 0.3;
         pt.in.pg_start = 0.6;
         pt.in.pl_start = 0.1;
       }},
      {"5 dilatancy 0.6", evp_material(5, {2.5, 1, 0, 0, 0.1, 0, 0.6, 0, 0, 1.2}), none},
      {"6", evp_material(6, {2.5, 1}, 0.2), [](Point& pt) {
         pt.h()(5) = 3.0;
         pt.h()(7) = 1.0;
       }},
      {"7", evp_material(7, {2.5, 1, 0, 0.5, 0.01, 1, 0.6, 0.5, 0.02, 0.3}), [](Point& pt) { pt.h()(4) = 0.005; }},
      {"8", evp_material(8, {2.5, 1, 0, 5, 0.01, 1.2, 2, 0.5, 1, 0.2}), [](Point& pt) { pt.h()(4) = 0.02; }},
      {"9", evp_material(9, {2.5, 1, 0, 2, 0.1, 1, 1, 0.4, 0.5, 0.3}), [](Point& pt) {
         pt.h()(3) = pt.h()(4) = 0.01;
         pt.h()(5) = 0.05;
       }},
      {"10", evp_material(10, {2.5, 1, 0, 2, 0.01, 1, 1, 0.4, 0.5, 0.3}), [](Point& pt) {
         pt.h()(3) = pt.h()(4) = 0.01;
         pt.h()(5) = 0.05;
       }},
  };
}

}  // namespace

// n_F, n_G and H of the inline variants against central differences of F, G and n_G, also at
// a mean stress within 0.01 MPa of zero and at a small deviatoric stress (q < 0.01).
TEST(EvpLaw, InlineSurfacesAgainstDifferences) {
  const std::vector<Vec6> states = {
      stress_at(-2.0, 1.0, 0.2, 0.3, 0.5, 0.1),
      stress_at(-0.005, 0.8, -0.1, 0.2, 0.1, 0.4),
      stress_at(-1.0, 0.004, 0.3, 0.6, -0.2, 0.3),
      stress_at(0.3, 1.2, 0.4, -0.3, 0.2, 0.7),
      {{-1, -2, -3, 0.5, 0.2, 0.1}},
  };
  for (InlineRow& r : inline_rows()) {
    Point pt;
    r.state(pt);
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE(r.name + ", state " + std::to_string(k));
      const Vec6& s = states[k];
      const InlineSurfaces in = inline_at(r.m, pt, s);
      if (!in.s.acts) continue;
      auto at = [&](const Vec6& x) { return inline_at(r.m, pt, x).s; };
      EXPECT_LT(rel_diff(in.s.nf, fd_gradient([&](const Vec6& x) { return at(x).f; }, s)), 1e-7) << "n_F";
      EXPECT_LT(rel_diff(in.s.ng, fd_gradient([&](const Vec6& x) { return at(x).g; }, s)), 1e-7) << "n_G";
      EXPECT_LT(rel_diff(in.s.h, fd_jacobian([&](const Vec6& x) { return at(x).ng; }, s)), 1e-6) << "H";
    }
  }
}

// The rate derivative of every inline variant and mechanism against central differences of
// the rate, n = 2.5.
TEST(EvpLaw, RateDerivativeAgainstDifferences) {
  std::vector<InlineRow> rows = inline_rows();
  rows.push_back({"11", evp_material(11, {2.5, 1, 0, 0, 0.1, 30, 20, 0.3, 0.9, 10}), [](Point&) {}});
  rows.push_back({"15", evp_material(15, {2.5, 1, 0, 0, 0.1, 30, 1.3, 0.8, 1.2}), [](Point& pt) {
                    pt.orient = {0.3, 0.5};
                    pt.step.ndim = 3;
                  }});
  rows.push_back({"22", evp_material(22, {2.5, 1, 0, 0, 5, 0.5, 10, 0, 0.7}), [](Point&) {}});
  rows.push_back({"27", evp_material(27, {2.5, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10}), [](Point& pt) { pt.h()(3) = 0.004; }});
  const std::vector<Vec6> states = {stress_at(-2.0, 3.0, 0.2, 0.3, 0.5, 0.1), stress_at(-0.005, 2.0, -0.35, 0.2, 0.1, 0.4)};
  for (InlineRow& r : rows) {
    Point pt;
    pt.step.dtime = 0.0;  // no hardening through the step
    r.state(pt);
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE(r.name + ", state " + std::to_string(k));
      const LawResult out = law_step(r.m, pt, states[k]);
      ASSERT_EQ(out.status, LawStatus::ok);
      ASSERT_GT(std::fabs(out.deps_in(4)), 0.0);
      const Mat6 fd = fd_jacobian([&](const Vec6& x) { return law_step(r.m, pt, x).deps_in; }, states[k]);
      EXPECT_LT(rel_diff(out.dmat, fd, 1e-300), 1e-6);
    }
  }
}

// Overstress rate of the cone of variant 5 in pure shear tau (p = 0, q = sqrt 3 tau), n = 1:
// d gamma/dt = Gamma exp(-Q/(R T)) r f0 df0/dtau_4 with f0 = sqrt 3 tau - k c, and the
// temperature derivative Q/(R T^2) times the rate.
TEST(EvpLaw, OverstressRateOfTheCone) {
  const double gamma = 2e-3, q_act = 5000.0, c = 0.1, mm = 1.2, tau = 0.5, r = 1.5;
  const Material m = evp_material(5, {1, gamma, q_act, 0, c, 0, 1, 0, 0, mm});
  Point pt;
  pt.in.temp_theta = 40.0;
  pt.step.iopttemp = 1;
  const LawResult out = law_step(m, pt, Vec6{{0, 0, 0, tau, 0, 0}}, r);
  const double tk = 313.15;
  const double phi_m = std::asin(3 * mm / (mm + 6)), k = 6 * std::cos(phi_m) / (3 - std::sin(phi_m));
  const double f0 = std::sqrt(3.0) * tau - k * c;
  const double rate = gamma * std::exp(-q_act / (r_gas * tk)) * r * f0;
  EXPECT_NEAR(out.deps_in(4), rate * std::sqrt(3.0), 1e-15);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(out.deps_in(i), rate * mm / 3, 1e-15);  // dilation
  EXPECT_NEAR(out.deps_t(4), q_act / (r_gas * tk * tk) * rate * std::sqrt(3.0), 1e-17);
  EXPECT_EQ(out.nonsym, 0);  // e = 1
}

// Hardening of the ellipses: the tangent carries the change of p0 with the volumetric
// viscoplastic strain of the step, d rate/d hv(2) (-dtime) times the normal row sums.
TEST(EvpLaw, HardeningTermOfTheTangent) {
  struct Case {
    std::string name;
    Material m;
    double epsilon;
  };
  const std::vector<Case> cases = {
      {"1, power of the volumetric strain", evp_material(1, {1.5, 1, 0, 5, 0, 1.5, 0, 1.5}, 0.4), 0.7},
      {"3, porosity measure", evp_material(3, {1.5, 1, 0, 0, 0, 1, 2.0}, 0.2), 1.0},
  };
  const Vec6 s = stress_at(-2.0, 1.5, 0.2, 0.3, 0.5, 0.1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Point pt;
    pt.step.epsilon = c.epsilon;
    pt.h()(1) = 0.004;
    pt.h()(2) = 0.01;
    pt.h()(5) = 3.0;
    pt.h()(7) = 1.2;
    pt.step.dtime = 0.0;
    const LawResult plain = law_step(c.m, pt, s);
    pt.step.dtime = 20.0;
    const LawResult with = law_step(c.m, pt, s);
    ASSERT_GT(std::fabs(plain.deps_in(1)), 0.0);
    EXPECT_EQ(with.nonsym, 1);
    // Rate derivative with respect to hv(2) by differences.
    const double h = 1e-7;
    const double h2 = pt.h()(2);
    pt.h()(2) = h2 + h;
    const Vec6 up = law_step(c.m, pt, s).deps_in;
    pt.h()(2) = h2 - h;
    const Vec6 down = law_step(c.m, pt, s).deps_in;
    pt.h()(2) = h2;
    Mat6 expected = plain.dmat;
    for (int j = 1; j <= 6; ++j) {
      const double vol = plain.dmat(1, j) + plain.dmat(2, j) + plain.dmat(3, j);
      for (int i = 1; i <= 6; ++i) expected(i, j) += (up(i) - down(i)) / (2 * h) * (-20.0) * vol;
    }
    EXPECT_LT(rel_diff(with.dmat, expected, 1e-300), 1e-6);
  }
}

// Edge cases of the inline variants.
TEST(EvpLaw, InlineEdgeCases) {
  // Below the yield value only the history slots of the variant change.
  {
    Point pt;
    pt.h()(5) = 3.0;
    pt.h()(7) = 1.2;
    const LawResult out = law_step(evp_material(3, {1, 1, 0, 0, 0, 1}), pt, stress_at(-1.0, 0.1, 0.0));
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(out.deps_in(i), 0.0);
    for (double x : out.dmat.a) EXPECT_EQ(x, 0.0);
    EXPECT_EQ(pt.h()(6), 3.0);
    EXPECT_EQ(pt.h()(8), 1.2);
  }
  // Beyond the apex of the ellipses (p + sigma_t <= 0) there is no flow.
  for (int v : {1, 2, 3}) {
    Point pt;
    pt.h()(5) = 3.0;
    pt.h()(7) = 1.2;
    // (P8 is the exponent of 1 and 2; in 3 it would select the salt viscosity.)
    const LawResult out =
        law_step(evp_material(v, {1, 1, 0, 0, 0, 1, 0, v == 3 ? 0.0 : 1.5}, 0.2), pt, stress_at(0.3, 2.0, 0.1));
    EXPECT_EQ(out.status, LawStatus::ok);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(out.deps_in(i), 0.0) << v;
  }
  // Variant 1 cannot be evaluated with p0 + sigma_t <= 0.
  {
    Point pt;
    pt.h()(7) = 1.2;
    const LawResult out = law_step(evp_material(1, {1, 1, 0, 0, 0, 1, 0, 1.5}), pt, stress_at(-1.0, 1.0, 0.1));
    ASSERT_EQ(out.status, LawStatus::stop);
    EXPECT_EQ(law_stop_records(out, 4, 2),
              (std::vector<std::string>{" Elasto-viscoplastic law ICL 33 variant 1: p0 + sigma_t is not positive",
                                        " (P5 <= 0 and no positive initial mean stress, or p0 softened to 0)",
                                        " Element 4, material 2"}));
  }
  // Variant 4 at or above the porosity phi* has no cohesion; phi* = 0 takes the reference
  // porosity of the elastic law.
  {
    Point pt;
    pt.in.por = 0.5;
    law_step(evp_material(4, {1, 1, 0, 0.1, 0.05, 2, 0.4, 0.5, 0, 1.0}), pt, stress_at(-1.0, 0.5, 0.1));
    EXPECT_EQ(pt.h()(6), 0.0);
    Material ref = evp_material(4, {1, 1, 0, 0, 0.05, 1, 0.4, 0, 0, 1.0});
    ref.set(4, icl::elasticity, 0.4);
    pt.in.por = 0.1;
    law_step(ref, pt, stress_at(-1.0, 0.5, 0.1));
    EXPECT_DOUBLE_EQ(pt.h()(6), 0.05 * 0.75);
  }
  // Variant 8 without equivalent strain has the slope P8; variant 9 at the first step starts
  // its work from zero.
  {
    Point pt;
    law_step(evp_material(8, {1, 1, 0, 5, 0.01, 1.2, 2, 0.5, 1, 0.2}), pt, stress_at(-1.0, 0.5, 0.1));
    EXPECT_EQ(pt.h()(6), 0.5);
    Point first;
    first.h()(5) = 7.0;
    law_step(evp_material(9, {1, 1, 0, 2, 0.1, 1, 1, 0.4, 0.5, 0.3}), first, stress_at(-1.0, 0.5, 0.1));
    EXPECT_EQ(first.h()(5), 0.0);
    EXPECT_EQ(first.h()(6), 0.0);
    EXPECT_EQ(first.h()(8), 0.4);
  }
  // A dilatancy factor of 1 keeps the tangent symmetric; below 1 it is not.
  for (double e : {1.0, 0.5, -0.3}) {
    Point pt;
    const LawResult out =
        law_step(evp_material(5, {1, 1, 0, 0, 0.1, 0, e, 0, 0, 1.2}), pt, stress_at(-1.0, 2.0, 0.1));
    EXPECT_EQ(out.nonsym, e == 0.5 ? 1 : 0) << e;  // a factor not positive counts as 1
  }
}

// Variant 3 with P8 > 0 takes the viscosity of the salt creep law (ICL 3, here its first
// form) with the porosity limits at P8; limits the porosity measure exceeds stop the run.
TEST(EvpLaw, SaltViscosity) {
  Material m = evp_material(3, {1, 2.0, 1000, 0, 0, 1, 0, 0.3});
  m.law(icl::second_creep, 1, {5e-3, 3000, 3, 2, 0, 0, 0, 0.5, 1.5, 1});
  Point pt;
  pt.h()(5) = 1.0;
  pt.h()(7) = 1.0;
  pt.in.temp_theta = 25.0;
  pt.in.por = 0.2;  // e = (0.2 - 0)/(1 - 0.2) with the elastic reference porosity 0
  const Vec6 s = stress_at(-1.0, 1.0, 0.1);
  const LawResult out = law_step(m, pt, s);
  ASSERT_EQ(out.status, LawStatus::ok);
  const double e = 0.25, tk = 298.15;
  const double eta_d = 1.0 / (5e-3 * std::exp(-3000 / (r_gas * tk)) * std::exp(0.5 * std::pow(e, 1.5))) / 2;
  const double eta = eta_d / (2.0 * std::exp(-1000 / (r_gas * tk))) * 5e-3 * std::exp(-3000 / (r_gas * tk));
  // Modified Cam-clay F = q^2 + p (p - p0) M^2, G = F: rate = (sqrt F/eta)/(2 sqrt F) dF/dsigma.
  const double p = 1.0, p0 = 1.0;
  EXPECT_NEAR(out.deps_in(1) + out.deps_in(2) + out.deps_in(3), -(2 * p - p0) / (2 * eta), 1e-12);

  Material limits = m;
  // Third form with no largest void ratio: every positive porosity measure exceeds it.
  limits.law(icl::second_creep, 1, {5e-3, 3000, 3});
  const LawResult stop = law_step(limits, pt, s);
  ASSERT_EQ(stop.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(stop, 1, 1)[2], " emaxv, emaxd or enat is lesser than e      ");
}

namespace {

// Stress update of one step as the basic stress update does it: the end-of-step stress moves
// by D (deps - deps_in - Ce (sig_end - sig_start)) until the correction vanishes.  Mixed
// control: the components in `stress_given` keep their start values and the strain
// increment of the others is what the law gives; the axial component 1 is strain driven.
struct Driver {
  Material m;
  Point pt;
  Vec6 sig;  // converged stress

  explicit Driver(Material mat) : m(std::move(mat)) {}

  LawResult evaluate(const Vec6& start, const Vec6& end) {
    set_stress(pt.sig_start, start);
    set_stress(pt.sig_end, end);
    Vec6 law;
    for (int i = 1; i <= 6; ++i) law(i) = (1 - pt.step.epsilon) * start(i) + pt.step.epsilon * end(i);
    set_stress(pt.sig_law, law);
    return pt.evaluate(m);
  }

  // All six strain components given.
  void strain_step(const Vec6& deps) {
    const Vec6 start = sig;
    Vec6 end = sig;
    for (int it = 0; it < 30; ++it) {
      const LawResult r = evaluate(start, end);
      ASSERT_EQ(r.status, LawStatus::ok);
      Vec6 w, corr;
      for (int i = 1; i <= 6; ++i) {
        w(i) = deps(i) - r.deps_in(i);
        for (int k = 1; k <= 6; ++k) w(i) -= r.ce(i, k) * (end(k) - start(k));
      }
      double big = 0.0;
      for (int i = 1; i <= 6; ++i) {
        for (int k = 1; k <= 6; ++k) corr(i) += r.dmat(i, k) * w(k);
        end(i) += corr(i);
        big = std::max(big, std::fabs(corr(i)));
      }
      if (big < 1e-13) break;
    }
    sig = end;
  }

  // Axial strain increment with the other stresses held: Newton on sigma1 with the axial
  // entry of the compliance D^-1 = Ce + epsilon dtime Cvp.
  void axial_step(double deps1) {
    const Vec6 start = sig;
    Vec6 end = sig;
    for (int it = 0; it < 50; ++it) {
      const LawResult r = evaluate(start, end);
      ASSERT_EQ(r.status, LawStatus::ok);
      double res = deps1 - r.deps_in(1);
      for (int k = 1; k <= 6; ++k) res -= r.ce(1, k) * (end(k) - start(k));
      std::array<double, 36> inv = r.dmat.a;
      std::array<int, 6> ipiv{};
      std::array<double, 6> work{};
      ASSERT_EQ(lapack::dgetrf(6, 6, inv.data(), 6, ipiv.data()), 0);
      lapack::dgetri(6, inv.data(), 6, ipiv.data(), work.data(), 6);
      const double corr = res / inv[0];
      end(1) += corr;
      if (std::fabs(corr) < 1e-13) break;
    }
    sig = end;
  }
};

}  // namespace

// Stress relaxation of von Mises viscoplasticity (Drucker-Prager with phi = 0, n = 1) in pure
// shear at fixed strain: tau - tau_y decays by the theta-method recurrence
// (tau_k+1 - tau_y) = (tau_k - tau_y) (1 - (1 - eps) a)/(1 + eps a), a = 3 G Gamma dt,
// tau_y = 2 c/sqrt 3.
TEST(EvpLaw, RelaxationRecurrence) {
  for (double eps : {1.0, 0.5}) {
    SCOPED_TRACE(eps);
    const double gamma = 2e-3, c = 0.2, dt = 5.0, modulus = 100.0, nu = 0.25;
    Driver d(evp_material(13, {1, gamma, 0, 0, c, 0}, 0.0, modulus, nu));
    d.pt.step.epsilon = eps;
    d.pt.step.dtime = dt;
    d.sig = Vec6{{0, 0, 0, 1.0, 0, 0}};
    const double g = modulus / (2 * (1 + nu)), a = 3 * g * gamma * dt, tau_y = 2 * c / std::sqrt(3.0);
    double expected = 1.0;
    for (int k = 0; k < 10; ++k) {
      d.strain_step(Vec6{});
      expected = tau_y + (expected - tau_y) * (1 - (1 - eps) * a) / (1 + eps * a);
      EXPECT_NEAR(d.sig(4), expected, 1e-12) << k;
      EXPECT_NEAR(d.sig(1), 0.0, 1e-14);
    }
  }
}

// Slow drained triaxial compression with Drucker-Prager (c = 0.1 MPa, phi = 30 degrees,
// confining -0.1 MPa): the axial stress rises to the Mohr-Coulomb compression strength
// |sigma1| = 0.3 + 0.2 sqrt 3 = 0.64641 MPa, exceeded only by the small overstress of the rate.
TEST(EvpLaw, DruckerPragerTriaxialStrength) {
  Driver d(evp_material(13, {1, 1.0, 0, 0, 0.1, 30}));
  d.pt.step.dtime = 10.0;
  d.sig = Vec6{{-0.1, -0.1, -0.1, 0, 0, 0}};
  double last = 0.0;
  for (int k = 0; k < 400; ++k) {
    last = d.sig(1);
    d.axial_step(-1e-4);  // 1e-5 per second
  }
  const double strength = 0.3 + 0.2 * std::sqrt(3.0);
  EXPECT_GT(-d.sig(1), strength);
  EXPECT_LT(-d.sig(1), strength + 1e-4);
  EXPECT_NEAR(d.sig(1), last, 1e-9);  // steady
  EXPECT_DOUBLE_EQ(d.sig(2), -0.1);
}

// Uniaxial compression with the Hoek-Brown surface (m = 1, s = 1, sigma_c = 10 MPa): the
// strength is sigma_c sqrt s = 10 MPa; with the corners rounded from 29.9 degrees the
// surface lies 0.08 % inside it.
TEST(EvpLaw, HoekBrownUniaxialStrength) {
  Driver d(evp_material(22, {1, 1.0, 0, 0, 1, 1, 10, 29.9}, 0.0, 1000.0, 0.25));
  d.pt.step.dtime = 10.0;
  for (int k = 0; k < 200; ++k) d.axial_step(-2e-4);
  EXPECT_NEAR(-d.sig(1), 10.0 * 0.99924, 2e-3);
  EXPECT_EQ(d.sig(2), 0.0);
}
