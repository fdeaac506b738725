#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// What the creep laws (ICL 2, then ICL 3) give at one point, before the driver turns rates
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
