#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "law_fixture.hpp"
#include "mechanics/laws/law_steps.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

struct ModulusCase {
  std::string name;
  int variant;
  std::vector<double> p;  // P1, P2, ...
  std::function<void(Point&)> state;
  double modulus;
  double poisson;
};

void strain(Point& pt, double e1, double e2, double e3) {
  pt.eps[0] = e1;
  pt.eps[1] = e2;
  pt.eps[2] = e3;
}

// Shear modulus and bulk modulus of a tangent of the isotropic form.
double shear_of(const Mat6& d) { return d(4, 4); }
double bulk_of(const Mat6& d) { return (d(1, 1) + 2.0 * d(1, 2)) / 3.0; }

}  // namespace

// Modulus and Poisson's ratio of every isotropic variant, each branch of its formula.
TEST(ElasticModuli, EveryVariantAndBranch) {
  auto por = [](double phi) { return [phi](Point& pt) { pt.in.por = phi; }; };
  auto ev = [](double e) { return [e](Point& pt) { strain(pt, -e / 3, -e / 3, -e / 3); }; };
  auto axial = [](double e) { return [e](Point& pt) { strain(pt, e, 0, 0); }; };
  auto q = [](double value) { return [value](Point& pt) { pt.sig_law[0] = -value; }; };  // q = |s1|
  const double e5 = std::exp(5.0);
  const std::vector<ModulusCase> cases = {
      // 1: max(P6, E0 + (phi - P4) P2), nu = P3
      {"1 linear in porosity", 1, {100, -200, 0.3, 0.3, 0, 10}, por(0.4), 80.0, 0.3},
      {"1 at its floor", 1, {100, -200, 0.3, 0.3, 0, 10}, por(0.8), 10.0, 0.3},
      // 2: P2 when ev < P4, else E0
      {"2 loose", 2, {100, 20, 0.25, 0.001}, ev(0.0), 20.0, 0.25},
      {"2 compacted", 2, {100, 20, 0.25, 0.001}, ev(0.003), 100.0, 0.25},
      // 3: E0 + P2 (phi - P4)^2
      {"3 quadratic", 3, {100, 50, 0.2, 0.2}, por(0.4), 102.0, 0.2},
      // 4: E0 (phi + P4)^P2
      {"4 power", 4, {100, 2, 0.2, 0.2}, por(0.3), 25.0, 0.2},
      // 5: P3; P2 when ev < P6; E0 when ev < P5; nu = P4
      {"5 above both", 5, {100, 20, 30, 0.35, 0.001, 0.002}, ev(0.003), 30.0, 0.35},
      {"5 between", 5, {100, 20, 30, 0.35, 0.001, 0.002}, ev(0.0015), 20.0, 0.35},
      {"5 below both takes E0", 5, {100, 20, 30, 0.35, 0.001, 0.002}, ev(0.0), 100.0, 0.35},
      // 8: min(100, max(P9, (P6 + exp(P4 + P3 q/c)) E0)), c = P8 or 1, nu = P2
      {"8 unstressed", 8, {10, 0.3, 1, 0, 0, 1}, q(0.0), 20.0, 0.3},
      {"8 scaled by P8", 8, {10, 0.3, 1, 0, 0, 1, 0, 2}, q(2.0), (1 + std::exp(1.0)) * 10, 0.3},
      {"8 floor P9", 8, {10, 0.3, 1, 0, 0, 1, 0, 0, 50}, q(0.0), 50.0, 0.3},
      {"8 never above 100", 8, {10, 0.3, 1, 0, 0, 1}, q(5.0), std::min(100.0, (1 + e5) * 10), 0.3},
      {"8 overflowing exponent", 8, {10, 0.3, 1, 800}, q(0.0), 100.0, 0.3},
      // 22: P2 when eps(1) > P4, else E0
      {"22 stretched", 22, {100, 40, 0.3, 0.01}, axial(0.02), 40.0, 0.3},
      {"22 not stretched", 22, {100, 40, 0.3, 0.01}, axial(0.0), 100.0, 0.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Material m;
    m.variants()(icl::elasticity) = c.variant;
    for (std::size_t k = 0; k < c.p.size(); ++k) m.set(static_cast<int>(k) + 1, icl::elasticity, c.p[k]);
    Point pt;
    c.state(pt);
    const ElasticModuli got = elastic_moduli(m.columns(), pt.point());
    EXPECT_TRUE(got.defined);
    EXPECT_NEAR(got.modulus, c.modulus, 1e-12 * c.modulus);
    EXPECT_DOUBLE_EQ(got.poisson, c.poisson);
  }
}

TEST(ElasticModuli, VariantsWithoutFormula) {
  for (int v : {0, 9, 14, 17, 21, 23}) {
    Material m = elastic_material();
    m.variants()(icl::elasticity) = v;
    Point pt;
    EXPECT_FALSE(elastic_moduli(m.columns(), pt.point()).defined) << "variant " << v;
  }
}

// The compliance is the inverse of the isotropic stiffness K, G; the damage factor divides G.
TEST(ElasticModuli, IsotropicComplianceInvertsHooke) {
  const double e = 100.0, nu = 0.3, dfactor = 2.0;
  const double k = e / (3 * (1 - 2 * nu)), g = e / (2 * (1 + nu)) / dfactor;
  Mat6 ce;
  isotropic_compliance(e, nu, dfactor, ce);
  Mat6 stiff;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) stiff(i, j) = i == j ? k + 4 * g / 3 : k - 2 * g / 3;
    stiff(i + 3, i + 3) = g;
  }
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      double s = 0;
      for (int l = 1; l <= 6; ++l) s += stiff(i, l) * ce(l, j);
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14) << i << "," << j;
    }
}

// Damage scales the shear stiffness by 1 - D and leaves the bulk stiffness.
TEST(Damage, ExponentialDamageHalvesTheShearStiffness) {
  const double r0 = 0.02;
  const LawResult intact = Point().evaluate(elastic_material());

  Material m = elastic_material();
  m.law(icl::damage, 1, {r0});
  Point pt;
  pt.h()(1) = r0 * std::log(2.0);  // D = 1 - exp(-r/r0) = 0.5
  const LawResult damaged = pt.evaluate(m);
  ASSERT_EQ(damaged.status, LawStatus::ok);
  EXPECT_NEAR(shear_of(damaged.dmat), 0.5 * shear_of(intact.dmat), 1e-12);
  EXPECT_NEAR(bulk_of(damaged.dmat), bulk_of(intact.dmat), 1e-10);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(damaged.dmat(i, j) - bulk_of(damaged.dmat),
                  0.5 * (intact.dmat(i, j) - bulk_of(intact.dmat)), 1e-10);

  // A driving variable far beyond r0 gives D = 1 to round-off: the cap keeps a shear stiffness.
  Point worn;
  worn.h()(1) = 100.0 * r0;
  const LawResult capped = worn.evaluate(m);
  ASSERT_EQ(capped.status, LawStatus::ok);
  EXPECT_NEAR(shear_of(capped.dmat), (1.0 - damage_cap) * shear_of(intact.dmat), 1e-9);
  EXPECT_NEAR(bulk_of(capped.dmat), bulk_of(intact.dmat), 1e-6);  // conditioned by 1e6

  // No driving variable, no damage; and nothing of the damaged point is kept for the next.
  Point fresh;
  const LawResult undamaged = fresh.evaluate(m);
  EXPECT_NEAR(shear_of(undamaged.dmat), shear_of(intact.dmat), 1e-12);
  EXPECT_NEAR(shear_of(Point().evaluate(elastic_material()).dmat), shear_of(intact.dmat), 1e-12);
}

// Threshold damage: below the threshold nothing changes and hv(3) keeps its value; above it
// D = (eq - k)/P5 is stored in hv(3); a large excess is capped so that the shear stiffness
// stays positive.
TEST(Damage, ThresholdDamage) {
  const double g = 100.0 / 2.6;
  struct Case {
    std::string name;
    double axial;  // eps = (axial, 0, ...): equivalent strain = axial
    double hv3_after;
    double shear;
  };
  // No stress, so k = P4 = 0.001 whatever P1 (which must not be 0: it switches damage on);
  // P5 = 0.01.
  const std::vector<Case> cases = {
      {"below threshold", 0.0005, -7.0, g},
      {"half damaged", 0.006, 0.5, 0.5 * g},
      {"capped", 1.0, damage_cap, g * (1 - damage_cap)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Material m = elastic_material();
    m.law(icl::damage, 2, {0.5, 0, 0, 0.001, 0.01});
    Point pt;
    pt.h()(3) = -7.0;
    pt.eps[0] = c.axial;
    const LawResult r = pt.evaluate(m);
    ASSERT_EQ(r.status, LawStatus::ok);
    EXPECT_NEAR(pt.h()(3), c.hv3_after, 1e-12);
    EXPECT_NEAR(shear_of(r.dmat), c.shear, 1e-9 * g);
    EXPECT_GT(shear_of(r.dmat), 0.0);
  }
}

// The threshold grows with mean stress (compression positive, net of the larger pore
// pressure), deviatoric stress and porosity measure.
TEST(Damage, ThresholdOfStressAndPorosity) {
  Material m = elastic_material();
  m.set(5, icl::elasticity, 0.2);  // reference porosity
  m.law(icl::damage, 2, {0.5, 0.25, 2.0, 0.001, 0.01});
  Point pt;
  pt.in.por = 0.3;  // xpor = 0.1/0.9
  pt.sig_start = {-3, -3, -3, 0, 0, 0};
  pt.in.pl_start = 1.0;  // net mean stress, compression positive: 2
  pt.sig_start[3] = 1.0;  // q = sqrt(3) * 1
  const double k = 0.001 * (1 + 0.5 * 2.0) * (1 + 0.25 * std::sqrt(3.0)) * (1 + 2.0 * (0.1 / 0.9));
  pt.eps[0] = k + 0.004;
  pt.evaluate(m);
  EXPECT_NEAR(pt.h()(3), 0.4, 1e-12);
}

TEST(Damage, NeedsSixHistoryVariables) {
  Material m = elastic_material();
  m.law(icl::damage, 1, {0.01});
  Point pt(5);
  const LawResult r = pt.evaluate(m);
  ASSERT_EQ(r.status, LawStatus::stop);
  const std::vector<std::string> lines = law_stop_records(r, 4, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{" Error, nhv should be at least equal 6 ",
                                             " Damage model requires history variables ", " Stop ",
                                             " Element 4, material 2"}));
}
