#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "flow/retention_curve.hpp"

using namespace porvane::flow;

namespace {
using Col = std::array<double, mpar>;

LawValue sl(int v, const Col& p, double pl, double pg = 0.1, double t = 20.0, Col q = {},
            int ioptpc = 0, LawRequest req = LawRequest::all()) {
  RetentionMemory mem;
  return retention_curve(v, LawParams{p}, LawParams{q}, RetentionInput{pl, pg, t, 0.3, {}}, req,
                         ioptpc, mem);
}
}  // namespace

TEST(SurfaceTension, WaterAt20And100Celsius) {
  EXPECT_NEAR(surface_tension(20.0, {}).value, 0.07275, 5e-5);   // tabulated 72.75 mN/m
  EXPECT_NEAR(surface_tension(100.0, {}).value, 0.05891, 5e-5);  // tabulated 58.91 mN/m
  // Salt raises it linearly.
  EXPECT_NEAR(surface_tension(20.0, {0.1, 0, 0}).value - surface_tension(20.0, {}).value,
              0.004055, 1e-12);
}

TEST(RetentionCurve, UnsetLawIsSaturated) {
  for (int v : {1, 7, 15, 19}) {
    const LawValue r = sl(v, Col{}, -3.0);
    EXPECT_EQ(r.value, 1.0) << v;
    EXPECT_EQ(r.dpl, 0.0);
    EXPECT_EQ(r.dpg, 0.0);
    EXPECT_EQ(r.dt, 0.0);
  }
}

TEST(RetentionCurve, VanGenuchtenValues) {
  const Col p{0.1, 0.0, 0.5, 0.1, 0.9};
  // s = 0: Sls with zero slopes
  const LawValue r0 = sl(1, p, 0.1);
  EXPECT_EQ(r0.value, 0.9);
  EXPECT_EQ(r0.dpl, 0.0);
  // s = P0 with lambda 1/2: x = 1, Se = 2^-1/2
  EXPECT_NEAR(sl(1, p, 0.0).value, 0.1 + 0.8 / std::sqrt(2.0), 1e-14);
  // no surface-tension scaling: no temperature dependence
  EXPECT_EQ(sl(1, p, -1.0, 0.1, 20.0, Col{0.05, 10.0}).dt, 0.0);
}

TEST(RetentionCurve, EdgeCasesOfVariants) {
  // Variant 7 below the entry suction: Sls with the entry slope.
  const LawValue r7 = sl(7, Col{2.0, 0, 0.4, 0.1, 1.0}, -0.5);
  EXPECT_EQ(r7.value, 1.0);
  EXPECT_NEAR(r7.dpg, -0.9 * 0.4 / 2.0, 1e-15);
  EXPECT_NEAR(r7.dpl, 0.9 * 0.4 / 2.0, 1e-15);
  // Variant 15 with a fixed suction p6: no slopes.
  const LawValue r15 = sl(15, Col{0.5, 0, 0.3, 0.05, 1.0, 0.6}, -2.0);
  EXPECT_NEAR(r15.value, 0.05 + 0.95 * (1.0 - 0.1 / 0.3), 1e-14);
  EXPECT_EQ(r15.dpl, 0.0);
  // Variant 15 at s_lo gives S_lo.
  const Col p15{0.5, 0, 0.3, 0.05, 1.0};
  EXPECT_NEAR(sl(15, p15, 0.1 - (0.5 + (1.0 - 0.95) * 0.3)).value, 0.05 + 0.95 * 0.95, 1e-12);
  // Variant 17 beyond the dry suction: 0.
  EXPECT_EQ(sl(17, Col{0.1, 0, 0.3, 0.01, 1.0, 5.0, 1.0}, -6.0).value, 0.0);
  // Variant 19 with weight 0 is the first curve between p9 and p10.
  const Col p19{0.1, 0.3, 0, 0, 0.35, 5.0, 0.4, 0.0, 0.02, 0.98};
  const Col p1{0.1, 0.072, 0.3, 0.02, 0.98};
  EXPECT_NEAR(sl(19, p19, -1.0).value, sl(1, p1, -1.0).value, 1e-14);
}

// Variants 9 and 14 continue the curve below s* by a hyperbola with the same value and slope.
TEST(RetentionCurve, HyperbolicExtensionJoinsTheCore) {
  const Col p{0.1, 0, 0.3, 0.05, 1.0, 2.0};
  const double s_star = 0.05, pg = 0.1;
  const double eps = 1e-9;
  const LawValue above = sl(9, p, pg - (s_star + eps));
  const LawValue below = sl(9, p, pg - (s_star - eps));
  EXPECT_NEAR(above.value, below.value, 1e-8);
  EXPECT_NEAR(above.dpg, below.dpg, 1e-6 * std::abs(above.dpg));
  // Tends to Sls for large negative suction.
  EXPECT_NEAR(sl(9, p, 1e4).value, 1.0, 1e-4);
  // Variant 15's pieces join with equal value and slope at both ends of the linear range.
  const Col p15{0.5, 0, 0.3, 0.05, 1.0};
  for (double s : {0.5 + 0.95 * 0.3, 0.5 + 0.05 * 0.3}) {
    const LawValue a = sl(15, p15, pg - (s + eps));
    const LawValue b = sl(15, p15, pg - (s - eps));
    EXPECT_NEAR(a.value, b.value, 1e-8) << s;
    EXPECT_NEAR(a.dpg, b.dpg, 1e-6) << s;
  }
}

TEST(RetentionCurve, SavedShapeOfVariants4And5) {
  RetentionMemory mem;
  const Col given{0.2, 4.0, 0, 0.0, 1.0};
  const Col unset{0.2, 0.0, 0, 0.0, 1.0};
  const RetentionInput in{-0.1, 0.1, 20.0, 0.3, {}};
  EXPECT_NEAR(retention_curve(5, LawParams{unset}, LawParams{given}, in, LawRequest::all(), 0, mem).value,
              1.0 / (1.0 + 1.0), 1e-15);  // X = 1 before any p2 > 0
  retention_curve(4, LawParams{given}, LawParams{given}, in, LawRequest::all(), 0, mem);
  EXPECT_EQ(mem.x45, 4.0);
  EXPECT_NEAR(retention_curve(5, LawParams{unset}, LawParams{given}, in, LawRequest::all(), 0, mem).value,
              1.0 / (4.0 + 1.0), 1e-15);
}

TEST(RetentionCurve, UnknownTransformations) {
  const Col p{0.1, 0.0, 0.5, 0.1, 0.9};
  const LawValue r = sl(1, p, -0.3);
  const LawValue r1 = sl(1, p, -0.3, 0.1, 20.0, {}, 1);
  EXPECT_NEAR(r1.dpg, r.dpg + r.dpl, 1e-15);
  EXPECT_NEAR(r1.dpg, 0.0, 1e-15);  // Sl depends on Pg - Pl only
  const LawValue r2 = sl(1, p, -0.3, 0.1, 20.0, {}, 1, LawRequest{1, 2, 1});
  EXPECT_EQ(r2.dpg, r.dpg);  // a gas-pressure flag of 2 leaves it unchanged
  const LawValue r3 = sl(1, p, -0.3, 0.1, 20.0, {}, 2);
  const double t = std::tanh(-0.3);
  EXPECT_NEAR(r3.dpl, r.dpl / (1 - t * t), 1e-12);
}

TEST(RetentionCurve, ValueOnlyAndFlags) {
  const Col p{0.1, 0.072, 0.5, 0.1, 0.9};
  const LawValue r = sl(1, p, -0.3, 0.1, 20.0, {}, 0, LawRequest::values());
  EXPECT_EQ(r.dpl, 0.0);
  EXPECT_EQ(r.dpg, 0.0);
  EXPECT_EQ(r.dt, 0.0);
  EXPECT_EQ(r.value, sl(1, p, -0.3).value);
  const LawValue only_t = sl(1, p, -0.3, 0.1, 20.0, {}, 0, LawRequest{0, 0, 1});
  EXPECT_EQ(only_t.dpl, 0.0);
  EXPECT_NE(only_t.dt, 0.0);
}
