#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "mechanics/laws/law_steps.hpp"
#include "mechanics/laws/state_surface.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

// A material whose only mechanical law is the state surface (ICL 1 variant 7 gives no
// elastic compliance).
Material surface(int variant, std::initializer_list<double> p) {
  Material m;
  m.variants()(icl::elasticity) = 7;
  m.law(icl::state_surface, variant, p);
  return m;
}

// The state surface alone on a point with every derivative switched on.
LawResult evaluate_surface(const Material& m, Point& pt, double dfactor = 1.0) {
  pt.step.ioptpl = pt.step.ioptpg = pt.step.iopttemp = 1;
  LawResult out;
  LawContext ctx = start_context(m.columns(), pt.step, pt.point());
  ctx.dfactor = dfactor;
  state_surface_law(m.columns(), pt.step, pt.point(), ctx, out);
  return out;
}

void isotropic(std::vector<double>& sig, double p) {
  sig = {p, p, p, 0, 0, 0};
}

double volumetric(const Vec6& v) { return v(1) + v(2) + v(3); }

}  // namespace

// Isotropic compression of the net mean stress from 0.1 to 0.2 MPa at zero suction with
// a1 = -0.01: the volumetric strain is a1 ln 2 whether the path is taken in one step or many,
// and the law, evaluated through the driver as the material's only stiffness, gives no
// deviatoric strain.
TEST(StateSurface, IsotropicCompressionOneStepOrMany) {
  const Material m = surface(1, {-0.01, 0.0, 0.0, 0.0, 0.3});
  for (int steps : {1, 10}) {
    Point pt;
    pt.in.pl_start = pt.in.pl_end = pt.in.pg_start = pt.in.pg_end = 0.0;
    double ev = 0.0, shear = 0.0;
    for (int k = 0; k < steps; ++k) {
      isotropic(pt.sig_start, -0.1 - 0.1 * k / steps);
      isotropic(pt.sig_end, -0.1 - 0.1 * (k + 1) / steps);
      const LawResult r = pt.evaluate(m);
      ASSERT_EQ(r.status, LawStatus::ok);
      ev += volumetric(r.deps_in);
      shear += std::fabs(r.deps_in(1) - r.deps_in(2)) + std::fabs(r.deps_in(4));
    }
    EXPECT_NEAR(ev, -0.01 * std::log(2.0), 1e-15) << steps << " steps";
    EXPECT_NEAR(shear, 0.0, 1e-16);
  }
}

namespace {

struct DerivativeCase {
  std::string name;
  Material m;
  double p_end, p_start;    // net mean stresses without the pore pressure (tension positive)
  double pl, pg;            // end of the step; the start is pl - 0.02, pg - 0.03
  double epsilon = 1.0;
  std::vector<double> hv = std::vector<double>(20, 0.0);
};

// Sets the stresses of the case with a deviatoric part, so that the shear modulus acts too.
void load(Point& pt, const DerivativeCase& c) {
  pt.sig_end = {c.p_end - 0.2, c.p_end + 0.1, c.p_end + 0.1, 0.05, -0.02, 0.03};
  pt.sig_start = {c.p_start - 0.1, c.p_start + 0.05, c.p_start + 0.05, 0.01, 0.0, -0.01};
  pt.in.pl_end = pt.in.pl_theta = c.pl;
  pt.in.pg_end = pt.in.pg_theta = c.pg;
  pt.in.pl_start = c.pl - 0.02;
  pt.in.pg_start = c.pg - 0.03;
  pt.in.temp_theta = 20.0;
  pt.step.epsilon = c.epsilon;
  pt.step.dtime = 100.0;
  pt.hv = c.hv;
}

}  // namespace

// The compliance is the derivative of the strain increment with respect to the stress at the
// end of the step, and the pressure derivatives are its derivatives with respect to the end
// pressures: against central differences for every variant, unsaturated and saturated, in
// compression and in tension with a minimum bulk modulus.  The shear modulus is given (a
// modulus that follows the bulk modulus is a rate law whose increment depends on it as well).
TEST(StateSurface, DerivativesAgainstCentralDifferences) {
  std::vector<double> delayed(20, 0.0);
  delayed[0] = 0.3;   // delayed suction at the start
  delayed[1] = 0.35;  // its last value
  delayed[2] = 0.05;  // storage suction (variant 3)
  delayed[3] = 0.08;
  const std::vector<DerivativeCase> cases = {
      {"1 unsaturated", surface(1, {-0.01, -0.004, 0.002, 6.0, 0.3, 0.01, 0.5}), -1.5, -1.3, 0.1, 0.6},
      {"1 saturated", surface(1, {-0.01, -0.004, 0.002, 8.0, 0.3}), -1.5, -1.3, 0.6, 0.1},
      {"1 tension", surface(1, {-0.01, -0.004, 0.002, 8.0, 0.3, 0.0, 3.0}), 0.3, -0.2, 0.1, 0.4},
      {"4 unsaturated", surface(4, {-0.02, -0.004, 0.001, 6.0, 0.25, 9.0, 9.0}), -1.4, -1.5, 0.1, 0.5},
      {"2 unsaturated", surface(2, {-0.01, -0.003, 0.001, 6.0, 0.3, -0.002, -0.004, 0.001, 1e-4}), -1.5,
       -1.3, 0.1, 0.6, 1.0, delayed},
      {"2 saturated", surface(2, {-0.01, -0.003, 0.001, 6.0, 0.3, -0.002, -0.004, 0.001, 1e-4}), -1.5,
       -1.3, 0.4, 0.1, 1.0, delayed},
      // The delayed suction settles below 0, where L(st) is flat: it changes nothing.
      {"2 saturated, delayed suction below 0",
       surface(2, {-0.01, -0.003, 0.001, 6.0, 0.3, -0.002, -0.004, 0.001, 1e-4}), -1.5, -1.3, 0.4, 0.1},
      {"3 unsaturated", surface(3, {-0.01, -0.003, 0.001, 6.0, 0.3, -0.002, -0.004, 0.001, 1e-4}), -1.6,
       -1.4, 0.1, 0.5, 1.0, delayed},
      {"5 unsaturated", surface(5, {-0.01, -0.004, 0.002, 6.0, 0.3, 0.02, 0.5, 0.003, 0.1}), -1.5, -1.3,
       0.1, 0.6, 0.7},
      {"5 saturation-weighted", surface(5, {-0.01, -0.004, 0.002, 6.0, 0.3, 0.0, 0.5, 0.003, 0.0, 1.0}),
       -1.5, -1.3, 0.2, 0.3, 0.6},
      {"5 saturated", surface(5, {-0.01, -0.004, 0.002, 7.0, 0.3, 0.0, 0.5, 0.003}), -1.5, -1.3, 0.5,
       0.1, 0.5},
      {"5 tension", surface(5, {-0.01, -0.004, 0.002, 7.0, 0.3, 0.0, 4.0, 0.003}), 0.2, 0.1, 0.1, 0.4,
       0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = [&](const std::function<void(Point&)>& change) {
      Point pt;
      load(pt, c);
      pt.in.sl = 0.97;
      // The delayed suction converges over the evaluations of a step.
      for (int k = 0; k < 3; ++k) evaluate_surface(c.m, pt);
      const std::vector<double> hv = pt.hv;
      change(pt);
      LawResult r = evaluate_surface(c.m, pt);
      pt.hv = hv;
      return r;
    };
    const LawResult r = run([](Point&) {});
    ASSERT_EQ(r.status, LawStatus::ok);
    if (c.name == "2 saturated, delayed suction below 0") {
      Point pt;
      load(pt, c);
      for (int k = 0; k < 3; ++k) evaluate_surface(c.m, pt);
      EXPECT_LT(pt.hv[1], 0.0);
    }
    const double h = 1e-7;
    auto check = [&](const char* what, const Vec6& got, const std::function<void(Point&, double)>& set) {
      const LawResult up = run([&](Point& pt) { set(pt, h); });
      const LawResult down = run([&](Point& pt) { set(pt, -h); });
      for (int i = 1; i <= 6; ++i) {
        const double fd = (up.deps_in(i) - down.deps_in(i)) / (2 * h);
        EXPECT_NEAR(got(i), fd, 1e-6 * (1 + std::fabs(fd))) << what << " " << i;
      }
    };
    for (int j = 1; j <= 6; ++j) {
      Vec6 column;
      for (int i = 1; i <= 6; ++i) column(i) = r.dmat(i, j);
      check("stress", column, [j](Point& pt, double d) { pt.sig_end[static_cast<std::size_t>(j - 1)] += d; });
    }
    const double eps = c.epsilon;
    check("liquid pressure", r.deps_pl, [eps](Point& pt, double d) {
      pt.in.pl_end += d;
      pt.in.pl_theta += eps * d;
    });
    check("gas pressure", r.deps_pg, [eps](Point& pt, double d) {
      pt.in.pg_end += d;
      pt.in.pg_theta += eps * d;
    });
  }
}

// Edge cases of variants 1 and 4: equal states give no increment but the compliance; the
// minimum bulk modulus replaces a softer surface and a tensile mean stress, and without it a
// tensile point has no bulk stiffness and fails; the shear modulus follows Poisson's ratio and
// damage.
TEST(StateSurface, BulkAndShearModuli) {
  auto bulk_compliance = [](const LawResult& r) { return r.dmat(1, 1) + 2 * r.dmat(1, 2); };
  {
    Point pt;
    isotropic(pt.sig_start, -0.4);
    pt.sig_end = pt.sig_start;
    const LawResult r = evaluate_surface(surface(1, {-0.01, 0, 0, 0, 0.3}), pt, 2.0);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.deps_in(i), 0.0);
    const double c = 0.01 / 0.4, k = 1 / c;
    EXPECT_NEAR(bulk_compliance(r), c / 3, 1e-15);
    EXPECT_NEAR(r.dmat(4, 4), 2.0 / (6.0 / 13.0 * k), 1e-12);  // G = (6/13) K / D, D = 2
  }
  {
    Point pt;  // K = 0.4/0.01 = 40 < Kmin = 100
    isotropic(pt.sig_start, -0.3);
    isotropic(pt.sig_end, -0.4);
    const LawResult r = evaluate_surface(surface(1, {-0.01, 0, 0, 5.0, 0.3, 0.0, 100.0}), pt);
    EXPECT_NEAR(bulk_compliance(r), 0.01 / 3, 1e-15);
    EXPECT_NEAR(volumetric(r.deps_in), -0.1 / 100.0, 1e-15);
  }
  {
    Point pt;  // tensile net mean stress: linear with Kmin, or no bulk stiffness
    isotropic(pt.sig_start, 0.1);
    isotropic(pt.sig_end, 0.2);
    EXPECT_NEAR(volumetric(evaluate_surface(surface(1, {-0.01, 0, 0, 5.0, 0.3, 0.0, 50.0}), pt).deps_in),
                0.1 / 50.0, 1e-15);
    EXPECT_EQ(evaluate_surface(surface(1, {-0.01, 0, 0, 5.0, 0.3}), pt).status, LawStatus::failed);
    EXPECT_EQ(evaluate_surface(surface(4, {-0.01, 0, 0, 5.0, 0.3, 0.0, 50.0}), pt).status, LawStatus::failed);
    EXPECT_EQ(evaluate_surface(surface(5, {-0.01, 0, 0, 5.0, 0.3}), pt).status, LawStatus::failed);
  }
}

// The ice pressure of freezing soil: no correction while it does not exceed the liquid
// pressure; beyond, the liquid-pressure derivative takes 0.91 C (or the unfrozen share with the
// freezing retention law and its interpolation flag) and the temperature derivative kappa C.
TEST(StateSurface, IceCorrection) {
  struct Case {
    std::string name;
    double temp;
    int retention;
    double flag;
    double dl_factor;  // dl = dl_factor C (the gas pressure is the larger: no other term)
    bool ice;
  };
  const double chi = (0.95 - 0.91) / 0.09;
  const std::vector<Case> cases = {
      {"above freezing", 5.0, 1, 0.0, 0.0, false},
      {"frozen", -2.0, 1, 0.0, 0.91, true},
      {"frozen, retention 18 without its flag", -2.0, 18, 0.0, 0.91, true},
      {"frozen, interpolated", -2.0, 18, 1.0, chi + (1 - chi) * 0.91, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Material m = surface(1, {-0.01, 0.0, 0.0, 5.0, 0.3});
    m.variants()(icl::retention) = c.retention;
    m.set(10, icl::retention, c.flag);
    Point pt;
    isotropic(pt.sig_start, -0.3);
    isotropic(pt.sig_end, -0.4);
    pt.in.pl_theta = pt.in.pl_end = pt.in.pl_start = -0.5;
    pt.in.pg_end = pt.in.pg_start = -0.5 + 1e-9;  // no suction term to speak of
    pt.in.temp_theta = c.temp;
    pt.in.sl = 0.95;
    const LawResult r = evaluate_surface(m, pt);
    const double pe = -0.4 + (-0.5 + 1e-9);
    const double compress = -0.01 / pe;
    const double t = c.temp, kappa = -(306.0 / (t + 273.0)) * (1.0 - t / (t + 273.0));
    const double share = c.retention == 18 && c.flag != 0.0 ? 1 - chi : 1.0;
    EXPECT_NEAR(r.deps_pl(1), c.dl_factor * compress / 3, 1e-9);
    EXPECT_NEAR(r.deps_t(1), c.ice ? share * kappa * compress / 3 : 0.0, 1e-12);
  }
}

// Variants 2 and 3: the delayed suction solves its equation; without relaxation (P9 = 0) it
// follows the stress through L(st) = L(st0) - a6 d(ln -p)/a7; a degenerate equation leaves it;
// a tensile mean stress takes the compressibility 0.1 with a warning for the listing.
TEST(StateSurface, DelayedSuction) {
  const Material no_relaxation = surface(2, {-0.01, 0, 0, 0, 0.3, -0.002, -0.004});
  Point pt;
  isotropic(pt.sig_start, -0.2);
  isotropic(pt.sig_end, -0.3);
  pt.hv = std::vector<double>(4, 0.0);
  pt.hv[0] = pt.hv[1] = 0.4;
  for (int k = 0; k < 3; ++k) ASSERT_EQ(evaluate_surface(no_relaxation, pt).status, LawStatus::ok);
  const double l = std::log((0.1 + 0.4) / 0.1) - (-0.002) * (std::log(0.3) - std::log(0.2)) / (-0.004);
  EXPECT_NEAR(pt.hv[1], 0.1 * (std::exp(l) - 1.0), 1e-12);

  Point still;  // no delayed-suction terms and no relaxation: st stays
  isotropic(still.sig_start, -0.2);
  isotropic(still.sig_end, -0.3);
  still.hv = {0.4, 0.7, 0.0, 0.0};
  const LawResult r = evaluate_surface(surface(2, {-0.01, -0.002}), still);
  ASSERT_EQ(r.status, LawStatus::ok);
  EXPECT_EQ(still.hv[1], 0.7);
  EXPECT_NEAR(volumetric(r.deps_in), -0.01 * std::log(1.5), 1e-15);

  Point tensile;
  isotropic(tensile.sig_start, -0.1);
  isotropic(tensile.sig_end, 0.0);
  tensile.hv = std::vector<double>(4, 0.0);
  const LawResult w = evaluate_surface(surface(3, {-0.01, 0, 0, 5.0}), tensile);
  ASSERT_EQ(w.status, LawStatus::ok);
  ASSERT_EQ(w.nwarning_lines, 2);
  EXPECT_EQ(w.warning_lines[0], " warning: mean stress positive");
  EXPECT_EQ(w.warning_lines[1], " in state surface subr. ");
  EXPECT_NEAR(w.dmat(1, 1), 0.1 / 9 + 1 / 15.0, 1e-15);
  EXPECT_NEAR(volumetric(w.deps_in), -0.01 * (0.0 - std::log(0.1)) + 0.1 / 10, 1e-15);
}

// Variant 5 reads P9 = 0 as the reference pressure 1.
TEST(StateSurface, ReferencePressureOfVariant5) {
  auto run = [](double pr) {
    Point pt;
    isotropic(pt.sig_start, -0.3);
    isotropic(pt.sig_end, -0.5);
    pt.in.pg_end = pt.in.pg_theta = 0.4;
    pt.in.pg_start = 0.2;
    pt.step.epsilon = 0.5;
    return evaluate_surface(surface(5, {-0.01, -0.004, 0.003, 0, 0.3, 0, 0.5, 0, pr}), pt);
  };
  const LawResult zero = run(0.0), one = run(1.0), two = run(2.0);
  EXPECT_EQ(zero.deps_in.a, one.deps_in.a);
  EXPECT_NE(two.deps_in(1), one.deps_in(1));
}

// A positive a1 stops the evaluation with the law's two records (the material check refuses
// it before); a1 = 0 is accepted.  A point of variant 2 or 3 needs four history variables.
TEST(StateSurface, Stops) {
  Point pt;
  isotropic(pt.sig_start, -0.3);
  isotropic(pt.sig_end, -0.4);
  const LawResult r = evaluate_surface(surface(1, {1e-9, -0.01}), pt);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(r, 3, 1),
            (std::vector<std::string>{" error in constitutive law: state surface",
                                      " a1 cannot be positive", " Element 3, material 1"}));
  EXPECT_EQ(evaluate_surface(surface(1, {0.0, -0.01, 0, 5.0}), pt).status, LawStatus::ok);
  Point short_history(3);
  isotropic(short_history.sig_end, -0.4);
  EXPECT_EQ(evaluate_surface(surface(2, {-0.01}), short_history).status, LawStatus::stop);
}

// Oedometer at a single point: zero lateral strain (x and z) while the vertical net stress is
// loaded at a suction of 1 MPa and then held while the soil is wetted to zero suction.  Each
// step finds the lateral stress that keeps the lateral strain at 0 by Newton's method with the
// law's compliance; the end of each stage matches the root of
//   dV = a1 ln(p_e/p_s) + a2 (L(s_e) - L(s_s)),  sh_e = sh_s + (sv_e - sv_s) - 2 G dV,
// whatever the number of steps, and wetting swells the soil.
TEST(StateSurface, OedometerLoadingAndWetting) {
  const double a1 = -0.01, a2 = -0.002, g = 5.0;
  const Material m = surface(1, {a1, a2, 0.0, g});
  auto l = [](double s) { return std::log((s + 0.1) / 0.1); };
  // Root of the stage equation for dV, net stresses tension positive.
  auto stage = [&](double sv_s, double sh_s, double sv_e, double s_s, double s_e) {
    const double p_s = (sv_s + 2 * sh_s) / 3;
    double dv = 0.0;
    for (int k = 0; k < 50; ++k) {
      const double p_e = (sv_e + 2 * (sh_s + sv_e - sv_s - 2 * g * dv)) / 3;
      const double r = dv - a1 * std::log(p_e / p_s) - a2 * (l(s_e) - l(s_s));
      const double dr = 1 - a1 * (-4 * g / 3) / p_e;
      dv -= r / dr;
    }
    return dv;
  };
  for (int steps : {1, 10}) {
    SCOPED_TRACE(steps);
    double sv = -0.1, sh = -0.1, s = 1.0, ev = 0.0;
    Point pt;
    pt.in.pg_start = pt.in.pg_end = 0.1;
    auto step_to = [&](double sv_e, double s_e) {
      pt.sig_start = {sh - 0.1, sv - 0.1, sh - 0.1, 0, 0, 0};  // total = net - pore pressure
      pt.in.pl_start = 0.1 - s;
      pt.in.pl_end = 0.1 - s_e;
      double sh_e = sh;
      LawResult r;
      for (int it = 0; it < 30; ++it) {
        pt.sig_end = {sh_e - 0.1, sv_e - 0.1, sh_e - 0.1, 0, 0, 0};
        r = evaluate_surface(m, pt);
        sh_e -= r.deps_in(1) / (r.dmat(1, 1) + r.dmat(1, 3));
      }
      EXPECT_NEAR(r.deps_in(1), 0.0, 1e-15);
      ev += r.deps_in(2);
      sv = sv_e;
      sh = sh_e;
      s = s_e;
    };
    const double dv1 = stage(-0.1, -0.1, -0.3, 1.0, 1.0);
    const double sh1 = -0.1 + (-0.3 + 0.1) - 2 * g * dv1;
    for (int k = 1; k <= steps; ++k) step_to(-0.1 - 0.2 * k / steps, 1.0);
    EXPECT_NEAR(ev, dv1, 1e-12);
    EXPECT_NEAR(sh, sh1, 1e-10);
    const double dv2 = stage(-0.3, sh1, -0.3, 1.0, 0.0);
    for (int k = 1; k <= steps; ++k) step_to(-0.3, 1.0 - static_cast<double>(k) / steps);
    EXPECT_NEAR(ev, dv1 + dv2, 1e-12);
    EXPECT_NEAR(sh, sh1 - 2 * g * dv2, 1e-10);
    EXPECT_GT(dv2, 0.0);  // swelling
  }
}
