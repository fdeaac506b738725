/*
 * Checks the liquid and gas relative-permeability laws by calling them with small hand-made
 * parameter columns and comparing values and pressure derivatives. The liquid cases cover an unset
 * variant, the join of each formula with its end cubic near full saturation, and single-variant
 * edge cases. The gas cases cover the default law and the permeability-dependent blend.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "flow/relative_permeability.hpp"

using namespace porvane::flow;

namespace {
using Col = std::array<double, mpar>;
// Requests every derivative, so each result's dpl and dpg can be checked as well as its value.
LawValue krl(int v, const Col& p, double sl) {
  return rel_perm_liquid(v, LawParams{p}, ChainInput{sl, 1.0, -1.0, 0.0}, LawRequest::all());
}
}  // namespace

TEST(RelativePermeability, UnsetLiquidLawIsOne) {
  const LawValue r = krl(3, Col{}, 0.2);
  EXPECT_EQ(r.value, 1.0);
  EXPECT_EQ(r.dpl, 0.0);
  EXPECT_EQ(r.dpg, 0.0);
}

// The end cubic joins the formula at Se = 0.95 with equal value and slope and reaches kmax
// with zero slope at Se = 1.
TEST(RelativePermeability, EndCubicJoins) {
  // kmax is the value expected at Sl = sls; p[3] is read as srl and p[4] as sls.
  struct Case { int v; Col p; double kmax; };
  const Case cases[] = {{1, Col{0, 0, 0.5, 0.0, 1.0}, 1.0},
                        {1, Col{0, 0, 0.3, 0.1, 0.9}, 1.0},
                        {6, Col{0, 2.0, 3.0, 0.0, 1.0}, 2.0},
                        {7, Col{0, 0.5, 0.4, 0.0, 1.0}, 0.5}};
  for (const Case& c : cases) {
    const double srl = c.p[3], sls = c.p[4];
    // For the second case, srl = 0.1 and sls = 0.9 give sl95 = 0.1 + 0.95 × 0.8 = 0.86.
    const double sl95 = srl + 0.95 * (sls - srl);
    const double eps = 1e-10;
    const LawValue below = krl(c.v, c.p, sl95 - eps), above = krl(c.v, c.p, sl95 + eps);
    EXPECT_NEAR(below.value, above.value, 1e-8) << c.v;
    // The slope tolerance is relative because the derivatives differ in size from case to case.
    EXPECT_NEAR(below.dpl, above.dpl, 1e-6 * std::abs(below.dpl)) << c.v;
    const LawValue full = krl(c.v, c.p, sls);
    EXPECT_NEAR(full.value, c.kmax, 1e-14) << c.v;
    EXPECT_NEAR(full.dpl, 0.0, 1e-12) << c.v;
  }
}

TEST(RelativePermeability, VariantEdgeCases) {
  // Variant 6 with lambda 0.5 uses the exponent 1.
  EXPECT_NEAR(krl(6, Col{0, 2.0, 0.5, 0.0, 1.0}, 0.5).value, 1.0, 1e-14);
  // Variant 10 at Se = 0 evaluates at Se = 1e-5.
  const Col p10{2.0, 1.5, 0.7, 0.0, 1.0};
  // An exact match is expected because a zero effective saturation is replaced by 1e-5 before the
  // law is evaluated.
  EXPECT_EQ(krl(10, p10, 0.0).value, krl(10, p10, 1e-5).value);
  // Variant 12 maps the frozen saturation 0.91 + 0.09 Sl back.
  EXPECT_NEAR(krl(12, Col{0, 0, 0.5, 0.0, 1.0}, 0.91 + 0.09 * 0.5).value,
              krl(1, Col{0, 0, 0.5, 0.0, 1.0}, 0.5).value, 1e-14);
  // Mualem at Se = 1/2 with lambda = 1/2: sqrt(.5) (1 - sqrt(.75))^2
  EXPECT_NEAR(krl(1, Col{0, 0, 0.5, 0.0, 1.0}, 0.5).value,
              std::sqrt(0.5) * std::pow(1.0 - std::sqrt(0.75), 2), 1e-15);
}

TEST(RelativePermeability, GasDefaultAndBlend) {
  const LawValue kl{0.3, 0.2, -0.1, 0.0};
  const ChainInput sl{0.6, 1.0, -1.0, 0.0};
  // The default gas law returns 1 - krl, so both derivatives change sign: 1 - 0.3 = 0.7.
  const LawValue kg = rel_perm_gas(1, LawParams{Col{}}, kl, sl, LawRequest::all());
  EXPECT_NEAR(kg.value, 0.7, 1e-15);
  EXPECT_EQ(kg.dpl, -0.2);
  EXPECT_EQ(kg.dpg, 0.1);
  const Col p7{1e-18, 1e-18, 1e-18}, p19{0, 0, 0, 0.0, 1.0, 2.0};
  LawValue same = kg;
  gas_relperm_blend(LawParams{p7}, LawParams{p19}, 3, 1e-18 * (1 + 1e-15), sl, same);
  EXPECT_NEAR(same.value, kg.value, 1e-12);  // k = k0
  LawValue wet = kg;
  gas_relperm_blend(LawParams{p7}, LawParams{p19}, 3, 4e-18, ChainInput{1.0, 1, -1, 0}, wet);
  EXPECT_EQ(wet.value, kg.value);  // Sl = 1: not applied
  LawValue grown = kg;
  gas_relperm_blend(LawParams{p7}, LawParams{p19}, 3, 4e-18, sl, grown);
  // With 1 - Sl = 0.4, k - 1e-18 = 3e-18 and kg = 0.7, the expected value is 1.18e-18 / 4e-18 =
  // 0.295.
  EXPECT_NEAR(grown.value, (0.4 * 0.4 * 3e-18 + 0.7 * 1e-18) / 4e-18, 1e-14);
}
