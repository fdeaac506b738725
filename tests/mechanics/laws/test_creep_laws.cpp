#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "matrix_checks.hpp"
#include "mechanics/laws/creep_laws.hpp"
#include "mechanics/laws/law_steps.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

// What the creep laws (ICL 2, then ICL 3, after the damage) give at one point, before the driver turns rates
// into increments.
struct Rates {
  LawStatus status = LawStatus::ok;
  Vec6 rate, d_pl, d_pg, d_t, kelvin;
  Mat6 compliance;
  double xpor = 0.0, dfactor = 0.0;
  std::vector<std::string_view> stop;
};

Rates rate_laws(const Material& m, Point& pt) {
  const LawPoint& lp = pt.point();
  LawContext ctx = start_context(m.columns(), pt.step, lp);
  LawResult out;
  damage_law(m.columns(), lp, ctx, out);
  creep_laws(m.columns(), pt.step, lp, ctx, out);
  if (out.status == LawStatus::ok) second_creep_law(m.columns(), pt.step, lp, ctx, out);
  Rates r;
  r.status = out.status;
  r.rate = out.deps_in;
  r.d_pl = out.deps_pl;
  r.d_pg = out.deps_pg;
  r.d_t = out.deps_t;
  r.compliance = out.dmat;
  r.kelvin = ctx.visc_incr;
  r.xpor = ctx.xpor;
  r.dfactor = ctx.dfactor;
  for (int k = 0; k < out.nstop_lines; ++k) r.stop.push_back(out.stop_lines[static_cast<std::size_t>(k)]);
  return r;
}

// A point with every derivative switched on, saturated, at 20 degrees, porosity equal to the
// reference (porosity measure 0).
Point creep_point(std::array<double, 6> sig = {-2.0, -3.5, -1.2, 0.4, -0.3, 0.6}) {
  Point pt;
  pt.step.ioptpl = pt.step.ioptpg = pt.step.iopttemp = 1;
  pt.step.ndim = 3;
  pt.in.temp_theta = 20.0;
  pt.in.por = 0.0;
  for (std::size_t k = 0; k < 6; ++k) pt.sig_law[k] = sig[k];
  return pt;
}

// Saturation of a van Genuchten curve of the suction s = Pg - Pl, with its derivatives.
void retention(Point& pt) {
  const double s = std::max(0.0, pt.in.pg_theta - pt.in.pl_theta);
  const double m = 0.4, p0 = 0.5;
  const double u = std::pow(s / p0, 1.0 / (1.0 - m));
  pt.in.sl = std::pow(1.0 + u, -m);
  const double dsl_ds = s > 0.0 ? -m * std::pow(1.0 + u, -m - 1.0) * u / (s * (1.0 - m)) : 0.0;
  pt.in.dsl_dpl = -dsl_ds;
  pt.in.dsl_dpg = dsl_ds;
}

Material with_elasticity() { return elastic_material(1e4, 0.3); }

// The laws of the tangent table.  P of each column as the law card gives them.
struct LawCase {
  std::string name;
  std::function<void(Material&)> law;
  std::function<void(Point&)> state = [](Point&) {};
  double tol = 1e-6;  // of the largest compliance entry
};

std::vector<LawCase> rate_law_cases() {
  auto card = [](int icl_number, int v, std::vector<double> p) {
    return [=](Material& m) {
      m.law(icl_number, v, {});
      for (std::size_t k = 0; k < p.size(); ++k) m.set(static_cast<int>(k) + 1, icl_number, p[k]);
    };
  };
  auto unsaturated = [](Point& pt) {
    pt.in.pg_theta = 0.1;
    pt.in.pl_theta = -0.4;
    retention(pt);
  };
  auto porous = [](Point& pt) { pt.in.por = 0.1; };
  auto kelvin_strain = [](Point& pt) {
    const double e[6] = {1e-4, -2e-4, 3e-4, 1e-4, -5e-5, 2e-5};
    for (int k = 1; k <= 6; ++k) pt.h()(8 + k) = e[k - 1];
    pt.step.dtime = 0.0;  // the Kelvin compliance is then the derivative of the rate
  };
  auto oblique = [=](int ndim) {
    return [=](Point& pt) {
      kelvin_strain(pt);
      pt.step.ndim = ndim;
      pt.orient = {0.3, 0.7};
    };
  };
  auto aged = [](Point& pt) {
    pt.step.time = 30 * 86400.0;
    pt.in.pg_start = 0.5;
  };
  auto work = [](Point& pt) {
    pt.h()(1) = 0.02;
    pt.h()(2) = 0.03;
    pt.step.epsilon = 0.5;
  };
  const std::vector<double> salt = {0.01, 1e-14, 24530, 2, 3, 0, 0.2, 0.3, 0.25};
  return {
      {"ICL 2 variant 1, fluid-assisted salt creep", card(2, 1, salt),
       [=](Point& pt) { unsaturated(pt); porous(pt); }},
      {"ICL 2 variant 2", card(2, 2, {1e9, 2e9}), unsaturated},
      {"ICL 2 variant 3, drying factor", card(2, 3, {1e9, 2e9, 1.5, 2.0}), unsaturated},
      {"ICL 2 variant 4", card(2, 4, {1e9, 2e9})},
      {"ICL 2 variant 5, drying factor", card(2, 5, {1e9, 2e9, 0.7, 3.0}), unsaturated},
      {"ICL 2 variant 6, aged", card(2, 6, {1e9, 0.1, 2, 0, 1.5}), aged},
      {"ICL 2 variant 7", card(2, 7, {1e9, 2e9})},
      {"ICL 2 variant 11", card(2, 11, {1e3, 0.3, 2e5, 4e5}), kelvin_strain},
      {"ICL 2 variant 12", card(2, 12, {7e6, 5e6, 1e3, 0.3, 2e5, 4e5}), kelvin_strain},
      {"ICL 2 variant 16", card(2, 16, {7e6, 5e6, 10, 1, 2e5, 4e5, 0.5, 1, 2}),
       [](Point& pt) { pt.step.dtime = 0.0; }},
      {"ICL 2 variant 13", card(2, 13, {1e5, 4e4, 0.3, 0.2, 2e4}), oblique(3)},
      {"ICL 2 variant 14", card(2, 14, {10, 5, 0.25, 0.2, 3, 100, 20, 70}), oblique(3)},
      {"ICL 2 variant 15, 2-D", card(2, 15, {300, 290, 90, 10, 9.8, 3, 100, 97, 70}), oblique(2)},
      {"ICL 3 variant 1, first form", card(3, 1, {1e-3, 5e4, 5, 2, 0, 3.0, 1.2, 10, 0.8, 1}), porous},
      {"ICL 3 variant 1, second form", card(3, 1, {1e-3, 5e4, 4.5, 0, 3, 0, 0, 0, 0, 2}), porous},
      {"ICL 3 variant 1, third form", card(3, 1, {1e-3, 5e4, 5, 0, 0, 0, 0.2, 0.3, 0.25}), porous},
      {"ICL 3 variant 1, exponent 2.5", card(3, 1, {1e-3, 5e4, 2.5, 0, 0, 3.0, 1.2, 10, 0.8, 1}), porous},
      {"ICL 3 variant 3, analytical derivatives", card(3, 3, {1e-6, 3.0, 1.0, 5, 2, 10}), work},
      // Forward differences over 1 % of J2 and of T: a few per cent.
      {"ICL 3 variant 3, difference derivatives", card(3, 3, {1e-6, 3.0, 1.0, 5, 2, 10, 0, 0, 0, 1}), work,
       0.1},
  };
}

}  // namespace

// The rate compliance of every law is the derivative of its strain rate with respect to the
// stress (central differences).  The Kelvin elements are checked with dtime = 0, where their
// implicit compliance is that derivative; the stress-dependent Kelvin modulus of variant 16
// enters the rate only through the Kelvin strain, zero here.
TEST(CreepLaws, RateComplianceIsTheStressDerivative) {
  for (const LawCase& c : rate_law_cases()) {
    SCOPED_TRACE(c.name);
    Material m = with_elasticity();
    c.law(m);
    Point pt = creep_point();
    c.state(pt);
    const Rates base = rate_laws(m, pt);
    ASSERT_EQ(base.status, LawStatus::ok);
    const double scale = largest(base.compliance);
    ASSERT_GT(scale, 0.0);
    for (int j = 1; j <= 6; ++j) {
      const double h = 1e-5, keep = pt.sig_law[static_cast<std::size_t>(j - 1)];
      pt.sig_law[static_cast<std::size_t>(j - 1)] = keep + h;
      const Rates up = rate_laws(m, pt);
      pt.sig_law[static_cast<std::size_t>(j - 1)] = keep - h;
      const Rates down = rate_laws(m, pt);
      pt.sig_law[static_cast<std::size_t>(j - 1)] = keep;
      for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(base.compliance(i, j), (up.rate(i) - down.rate(i)) / (2 * h), c.tol * scale)
            << "(" << i << "," << j << ")";
    }
  }
}

// The temperature, liquid-pressure and gas-pressure derivatives of the rates (through the
// saturation for the pressures) against central differences, for the laws that have them.
TEST(CreepLaws, RateDerivativesOfTemperatureAndPressures) {
  for (const LawCase& c : rate_law_cases()) {
    SCOPED_TRACE(c.name);
    Material m = with_elasticity();
    c.law(m);
    Point pt = creep_point();
    c.state(pt);
    const Rates base = rate_laws(m, pt);
    ASSERT_EQ(base.status, LawStatus::ok);
    struct Variable {
      const char* name;
      double* value;
      double h;
      const Vec6& derivative;
    };
    for (const Variable& v : {Variable{"temperature", &pt.in.temp_theta, 1e-3, base.d_t},
                              Variable{"liquid pressure", &pt.in.pl_theta, 1e-6, base.d_pl},
                              Variable{"gas pressure", &pt.in.pg_theta, 1e-6, base.d_pg}}) {
      const double keep = *v.value;
      *v.value = keep + v.h;
      if (pt.in.pg_theta > 0.0) retention(pt);
      const Rates up = rate_laws(m, pt);
      *v.value = keep - v.h;
      if (pt.in.pg_theta > 0.0) retention(pt);
      const Rates down = rate_laws(m, pt);
      *v.value = keep;
      if (pt.in.pg_theta > 0.0) retention(pt);
      Vec6 fd;
      double scale = 0.0;
      for (int i = 1; i <= 6; ++i) {
        fd(i) = (up.rate(i) - down.rate(i)) / (2 * v.h);
        scale = std::max(scale, std::fabs(fd(i)));
      }
      for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(v.derivative(i), fd(i), c.tol * scale + 1e-300) << v.name << " (" << i << ")";
    }
  }
}

namespace {

std::vector<double> column10(std::vector<double> p) {
  p.resize(10, 0.0);
  return p;
}

CreepViscosities salt(std::vector<double> p, double temperature, double& e, double limit = 0.0) {
  const std::vector<double> par = column10(std::move(p));
  return salt_creep({par.data(), 10}, temperature, e, limit);
}

void expect_relative(double got, double want, double tol, const std::string& what) {
  EXPECT_NEAR(got, want, tol * std::fabs(want)) << what;
}

}  // namespace

// The coefficients of the three forms against values worked with 30 digits from the same
// formulas: A = P1 exp(-P2/(R T)), tau = P2/(R T^2).
TEST(SaltCreep, ThreeForms) {
  struct Case {
    std::string name;
    std::vector<double> p;
    double e;
    double eta_d, eta_v;
  };
  const std::vector<Case> cases = {
      {"first form, eta_d over P4", {1e-3, 5e4, 5, 2, 0, 3.0, 1.2, 10, 0.8, 1}, 0.05, 44038709593.296585,
       2548565360016.5935},
      {"second form, default alpha and beta, eta_v over P5", {1e-3, 5e4, 4.5, 0, 3, 0, 0, 0, 0, 2}, 0.05,
       158877221873.1847, 2738148992479.9288},
      {"third form within its limits", {1e-3, 5e4, 5, 0, 0, 0, 0.2, 0.3, 0.25, 0}, 0.1, 91664292715.507186,
       623029065527.21649},
  };
  for (const Case& c : cases) {
    double e = c.e;
    const CreepViscosities v = salt(c.p, 40.0, e);
    EXPECT_FALSE(v.limits_exceeded) << c.name;
    EXPECT_EQ(e, c.e) << c.name;
    expect_relative(v.eta_d, c.eta_d, 1e-12, c.name + ": eta_d");
    expect_relative(v.eta_v, c.eta_v, 1e-12, c.name + ": eta_v");
    expect_relative(v.tau, 0.061325271756903927, 1e-14, c.name + ": tau");
  }
}

// The limits of the third form: e is lowered to emaxv for the caller; enat defaults to emaxd;
// a positive limit replaces emaxd and enat; emaxv <= 0 with limits set stops at any positive
// e; without limits nothing is checked.
TEST(SaltCreep, LimitsOfTheThirdForm) {
  auto same = [](const CreepViscosities& a, const CreepViscosities& b, const std::string& what) {
    EXPECT_FALSE(a.limits_exceeded) << what;
    EXPECT_DOUBLE_EQ(a.eta_d, b.eta_d) << what;
    EXPECT_DOUBLE_EQ(a.eta_v, b.eta_v) << what;
  };
  const std::vector<double> base = {1e-3, 5e4, 5, 0, 0, 0};
  auto with = [&](double p7, double p8, double p9) {
    std::vector<double> p = base;
    p.insert(p.end(), {p7, p8, p9});
    return p;
  };
  double e = 0.25, e_free = 0.2;
  const CreepViscosities capped = salt(with(0.2, 0.3, 0.3), 20.0, e);
  EXPECT_EQ(e, 0.2);
  same(capped, salt(with(0, 0, 0), 20.0, e_free), "capped at emaxv: e1 = e2 = 0.2");

  double e1 = 0.1, e2 = 0.1;
  same(salt(with(0.2, 0.3, 0), 20.0, e1), salt(with(0.2, 0.3, 0.3), 20.0, e2), "enat from emaxd");
  e1 = e2 = 0.1;
  same(salt(with(0.2, 0.25, 0.28), 20.0, e1, 0.35), salt(with(0.2, 0.35, 0.35), 20.0, e2), "limit");

  for (double ep : {1e-6, 0.1}) {
    double ex = ep;
    EXPECT_TRUE(salt(with(0, 0.3, 0.3), 20.0, ex).limits_exceeded) << ep;
  }
  double ex = 0.15;
  EXPECT_TRUE(salt(with(0.3, 0.1, 0.1), 20.0, ex).limits_exceeded);  // beyond emaxd
  ex = 0.5;
  EXPECT_FALSE(salt(with(0, 0, 0), 20.0, ex).limits_exceeded);
  EXPECT_EQ(ex, 0.5);
}

// Below e = 1e-10 there is no volumetric creep: eta_v = 1e30, divided by P5 when positive.
TEST(SaltCreep, NoVolumetricCreepOfADenseAggregate) {
  for (double form : {1.0, 2.0}) {
    double e = 1e-11;
    EXPECT_EQ(salt({1e-3, 5e4, 5, 0, 0, 3, 1.2, 10, 0.8, form}, 20.0, e).eta_v, 1e30) << form;
    EXPECT_EQ(salt({1e-3, 5e4, 5, 0, 4, 3, 1.2, 10, 0.8, form}, 20.0, e).eta_v, 2.5e29) << form;
  }
  double e = 0.0;
  EXPECT_EQ(salt({1e-3, 5e4, 5}, 20.0, e).eta_v, 1e30);  // third form
  const std::vector<double> linear = column10({2, 5});
  const CreepViscosities c = copy_creep_par({linear.data(), 10});
  EXPECT_EQ(c.eta_d, 5.0);
  EXPECT_EQ(c.eta_v, 2.0);
  EXPECT_EQ(c.tau, 0.0);
}

namespace {

// Bulk and shear viscosities of an isotropic rate compliance f C(Kv, Gv), f given.
double bulk_viscosity(const Mat6& c, double f = 1.0) { return f / (3.0 * (c(1, 1) + 2.0 * c(1, 2))); }
double shear_viscosity(const Mat6& c, double f = 1.0) { return f / c(4, 4); }

}  // namespace

// The viscosities of the viscous variants of ICL 2, each from its own formula.
TEST(CreepLaws, ViscositiesOfTheViscousVariants) {
  struct Case {
    std::string name;
    std::vector<double> p;
    int variant;
    std::function<void(Point&, Material&)> state;
    double kv, gv, ft, xpor;
  };
  auto none = [](Point&, Material&) {};
  auto porous = [](Point& pt, Material&) { pt.in.por = 0.1; };  // e = 1/9
  const std::array<double, 6> uniaxial = {-3.0, 0, 0, 0, 0, 0};  // q = 3, p = 1
  auto loaded = [=](Point& pt, Material&) {
    for (std::size_t k = 0; k < 6; ++k) pt.sig_law[k] = uniaxial[k];
  };
  const double sin30 = 0.5, alpha = 6 * sin30 / 2.5, beta = 6 * std::cos(std::numbers::pi / 6) / 2.5;
  const double f = 3.0 - alpha * 1.0 - 0.2 * beta;
  const std::vector<Case> cases = {
      {"1 with limits and divisors", {0.01, 1e-14, 24530, 2, 3, 0, 0.2, 0.3, 0.25}, 1, porous,
       259760796381231.62, 28032059695889.721, 0.030920220273205856, 1.0 / 9},
      {"1 plain", {0.01, 1e-14, 24530}, 1, porous, 1054975805062839.6, 58609766947935.531, 0.030920220273205856,
       1.0 / 9},
      {"1 capped at emaxv", {0.01, 1e-14, 24530, 2, 3, 0, 0.05, 0.3, 0.25}, 1, porous, 0, 0, 0.030920220273205856,
       0.05},
      {"1 porosity above 0.43 over the reference", {0.01, 1e-14, 24530}, 1,
       [](Point& pt, Material&) { pt.in.por = 0.5; }, 0, 0, 0.030920220273205856, 0.7543859649122806},
      {"4 damaged", {1e9, 2e9}, 4, [](Point& pt, Material& m) {
         m.law(icl::damage, 1, {0.1});
         pt.h()(1) = 0.1 * std::log(2.0);  // D = 1/2
       },
       1e9, 1e9, 0, 0},
      {"7 ignores damage", {1e9, 2e9}, 7, [](Point& pt, Material& m) {
         m.law(icl::damage, 1, {0.1});
         pt.h()(1) = 0.1 * std::log(2.0);
       },
       1e9, 2e9, 0, 0},
      {"3 below its threshold", {1e9, 2e9, 0, 0, 0, 30, 0.2, 2}, 3, none, 1e9, 2e9 * 1e5, 0, 0},
      {"3 above its threshold", {1e9, 2e9, 0, 0, 0, 30, 0.2, 2}, 3, loaded, 1e9, 2e9 / std::pow(f / 3.0, 2), 0, 0},
      {"5 below its threshold", {1e9, 2e9, 0, 0, 0, 30, 0.2, 2}, 5, none, 1e9, 2e9 * 1e10, 0, 0},
      {"5 above its threshold", {1e9, 2e9, 0, 0, 0, 30, 0.2, 2}, 5, loaded, 1e9, 2e9 / (f * f / 3.0), 0, 0},
      {"6 young", {1e9, 0.1, 2, 0, 1.5}, 6, [](Point& pt, Material&) { pt.step.time = 2.5 * 86400; }, 1e20,
       1.5e20, 0, 0},
      {"6 aged", {1e9, 0.1, 2, 0, 1.5}, 6,
       [](Point& pt, Material&) {
         pt.step.time = 10 * 86400;
         pt.step.dtime = 86400;
         pt.in.pg_start = 0.9;  // suction 0.9: ln 10
       },
       9 * 86400 / (1e9 * (1 - 0.1 * std::log(10.0))), 1.5 * 9 * 86400 / (1e9 * (1 - 0.1 * std::log(10.0))), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Material m = with_elasticity();
    m.law(icl::creep, c.variant, {});
    for (std::size_t k = 0; k < c.p.size(); ++k) m.set(static_cast<int>(k) + 1, icl::creep, c.p[k]);
    Point pt = creep_point({-1.0, -1.0, -1.0, 0, 0, 0});
    c.state(pt, m);
    const Rates r = rate_laws(m, pt);
    ASSERT_EQ(r.status, LawStatus::ok);
    if (c.kv > 0.0) expect_relative(bulk_viscosity(r.compliance), c.kv, 1e-12, "Kv");
    if (c.gv > 0.0) expect_relative(shear_viscosity(r.compliance), c.gv, 1e-12, "Gv");
    if (c.xpor > 0.0) {
      EXPECT_DOUBLE_EQ(r.xpor, c.xpor);
    }
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(r.d_t(i), c.ft * r.rate(i), 1e-14 * std::fabs(r.rate(i)));
  }
}

// Variants 1 and 2 creep through the liquid: nothing without it; the others act dry as well.
// The salt limits stop the run when the porosity measure exceeds emaxd or enat.
TEST(CreepLaws, DryPointsAndSaltLimits) {
  for (int variant : {1, 2, 4, 6}) {
    Material m = with_elasticity();
    m.law(icl::creep, variant, {0.01, 1e-14, 24530, 0, 1.0});
    Point pt = creep_point();
    pt.step.time = 1e8;
    pt.in.sl = 0.0;
    pt.in.por = 0.1;
    const Rates r = rate_laws(m, pt);
    ASSERT_EQ(r.status, LawStatus::ok);
    EXPECT_EQ(largest(r.compliance) > 0.0, variant > 2) << variant;
  }
  Material m = with_elasticity();
  m.law(icl::creep, 1, {0.01, 1e-14, 24530, 0, 0, 0, 0.3, 0.05});
  Point pt = creep_point();
  pt.in.por = 0.1;
  const Rates r = rate_laws(m, pt);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(r.stop, (std::vector<std::string_view>{" FATAL ERROR ", " creep parameters for salt are inconsistent:",
                                                   " emaxv, emaxd or enat is lesser than e "}));

  m.law(icl::creep, 8, {1e9, 1e9});
  EXPECT_EQ(rate_laws(m, pt).stop, std::vector<std::string_view>{" Creep law ICL 2: this variant is not defined"});
}

// The salt power law: the same stop as the viscous salt law (with the records of its own), a
// damage that raises the deviatoric rate by (1/(1 - D))^n, and the porosity measure lowered to
// emaxv for the later laws.
TEST(CreepLaws, SaltPowerLaw) {
  Material m = with_elasticity();
  m.law(icl::second_creep, 1, {1e-3, 5e4, 5, 0, 0, 0, 0.3, 0.05, 0.05});
  Point pt = creep_point();
  pt.in.por = 0.1;
  Rates r = rate_laws(m, pt);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(r.stop, (std::vector<std::string_view>{" FATAL ERROR ", " creep parameters for salt are inconsistent:",
                                                   " emaxv, emaxd or enat is lesser than e      "}));

  m.law(icl::second_creep, 1, {1e-3, 5e4, 5, 0, 0, 0, 0.05, 0.3, 0.25});
  Point shear = creep_point({0, 0, 0, 0.8, 0, 0});  // p = 0: sigma_e does not depend on a
  shear.in.por = 0.1;
  const Rates sound = rate_laws(m, shear);
  ASSERT_EQ(sound.status, LawStatus::ok);
  EXPECT_DOUBLE_EQ(sound.xpor, 0.05);
  m.law(icl::damage, 1, {0.1});
  shear.h()(1) = 0.1 * std::log(2.0);  // D = 1/2
  const Rates damaged = rate_laws(m, shear);
  expect_relative(damaged.rate(4), sound.rate(4) * 32.0, 1e-12, "damaged");
}

// The work-hardening creep: its rate replaces the rate of the laws before it (at J2 = 0 it
// leaves no rate at all) while its compliance adds to theirs, and it keeps its work
// dtime sum(rate sigma) in hv(2) when the history is written.
TEST(CreepLaws, WorkHardeningCreep) {
  Material linear = with_elasticity();
  linear.law(icl::creep, 4, {1e9, 2e9});
  Material hardening = with_elasticity();
  hardening.law(icl::second_creep, 3, {1e-6, 3.0, 1.0, 5, 2, 10});
  Material both = linear;
  both.law(icl::second_creep, 3, {1e-6, 3.0, 1.0, 5, 2, 10});
  for (const auto& sig : {std::array<double, 6>{-2.0, -3.5, -1.2, 0.4, -0.3, 0.6},
                          std::array<double, 6>{-2.0, -2.0, -2.0, 0, 0, 0}}) {
    Point pt = creep_point(sig);
    const Rates a = rate_laws(linear, pt), b = rate_laws(hardening, pt), ab = rate_laws(both, pt);
    ASSERT_GT(largest(a.compliance), 0.0);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(ab.rate(i), b.rate(i));
    expect_close(ab.compliance, sum(a.compliance, b.compliance), 1e-15);
    if (sig[3] == 0.0) {
      for (int i = 1; i <= 3; ++i) EXPECT_NE(a.rate(i), 0.0);
      for (int i = 1; i <= 6; ++i) EXPECT_EQ(ab.rate(i), 0.0);
      EXPECT_EQ(largest(b.compliance), 0.0);
    }
  }

  Point pt = creep_point();
  pt.step.dtime = 100.0;
  pt.h()(1) = 0.02;
  pt.h()(2) = 0.5;
  pt.in.hvupd = 0;
  const Rates r = rate_laws(hardening, pt);
  EXPECT_EQ(pt.h()(2), 0.5);
  pt.in.hvupd = 1;
  rate_laws(hardening, pt);
  double w = 0.0;
  for (int i = 1; i <= 6; ++i) w += 100.0 * r.rate(i) * pt.sig_law[static_cast<std::size_t>(i - 1)];
  EXPECT_GT(w, 0.0);
  EXPECT_NEAR(pt.h()(2), 0.02 + w, 1e-15);

  hardening.set(10, icl::second_creep, 2.0);
  EXPECT_EQ(rate_laws(hardening, pt).stop,
            std::vector<std::string_view>{" Creep law ICL 3 variant 3: this sub-variant is not defined"});
}

// The viscoelastic variants keep the Kelvin strain in history variables 9 to 20: a point with
// fewer stops the run instead of reading or writing beyond them.
TEST(CreepLaws, KelvinStrainNeedsTwentyHistoryVariables) {
  Material m = with_elasticity();
  m.law(icl::creep, 11, {1e3, 0.3, 2e5, 4e5});
  Point pt(14);
  const LawResult r = pt.evaluate(m);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(r, 4, 2),
            (std::vector<std::string>{" Error, nhv should be at least equal 20    ",
                                      " Mech. const. model needs history variables", " Execution stops  ",
                                      " Element 4, material 2"}));
}
