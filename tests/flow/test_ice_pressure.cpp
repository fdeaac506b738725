// Ice pressure of the freezing retention law: the gas values of a freezing element, with and
// without the blend towards the liquid pressure, and the change of the ice pressure.
#include <gtest/gtest.h>

#include <utility>

#include "flow/ice_pressure.hpp"

namespace porvane::flow {
namespace {

TEST(IcePressure, FreezingLawReplacesTheGasValues) {
  // At 0 degrees the ice pressure is 0.91 Pl at both levels.
  auto g = freezing_gas_values({0.3, 0.5, 0.45, 0.0, 0.0, 0.75}, 0.5, false);
  EXPECT_DOUBLE_EQ(g.start, 0.91 * 0.3);
  EXPECT_DOUBLE_EQ(g.end, 0.91 * 0.5);
  EXPECT_DOUBLE_EQ(g.theta, 0.75 * 0.91 * 0.5 + 0.25 * 0.91 * 0.3);
  // Below zero, with the saturation blend: Sl = 1 gives the liquid pressure, Sl = 0.91 the
  // ice pressure, half-way between them half of each.
  const FreezingLevels frozen{0.3, 0.5, 0.45, -1.0, -2.0, 1.0};
  const double pi_end = 0.91 * 0.5 - 306.0 * -2.0 / (-2.0 + 273.0);
  g = freezing_gas_values(frozen, 1.0, true);
  EXPECT_NEAR(g.end, 0.5, 1e-14);
  EXPECT_NEAR(g.start, 0.3, 1e-14);
  EXPECT_NEAR(g.theta, 0.45, 1e-14);
  g = freezing_gas_values(frozen, 0.91, true);
  EXPECT_DOUBLE_EQ(g.end, pi_end);
  g = freezing_gas_values(frozen, 0.955, true);
  EXPECT_NEAR(g.end, 0.5 * (pi_end + 0.5), 1e-14);
}

TEST(IcePressure, ChangeFollowsTheLiquidAndTemperatureChanges) {
  // At 0 degrees only the liquid term is left; the blend weights the change as the values.
  EXPECT_DOUBLE_EQ(freezing_gas_change(0.2, 0.0, 0.0, 0.5, false), 0.91 * 0.2);
  EXPECT_NEAR(freezing_gas_change(0.2, -1.0, -3.0, 1.0, true), 0.2, 1e-14);
  // The change against a central difference of the ice pressure in temperature at Pl fixed.
  const double t = -3.0, h = 1e-4;
  const double fd = (ice_pressure(0.0, t + h) - ice_pressure(0.0, t - h)) / (2 * h);
  EXPECT_NEAR(freezing_gas_change(0.0, 1.0, t, 0.0, false), fd, 1e-8);
}

// The slopes of the gas value of a freezing element against central differences of the gas
// value itself in the liquid pressure and the temperature of its level, pure and blended.
TEST(IcePressure, SlopesAreTheDerivativesOfTheGasValue) {
  const double pl = 0.4, t = -4.0, h = 1e-5;
  for (const auto& [sl, blend] : {std::pair{0.93, true}, std::pair{0.93, false}, std::pair{1.0, true}}) {
    auto gas = [&](double p, double temp) {
      return freezing_gas_values({p, p, p, temp, temp, 1.0}, sl, blend).end;
    };
    const IceSlopes s = freezing_gas_slopes(t, sl, blend);
    EXPECT_NEAR(s.dpl, (gas(pl + h, t) - gas(pl - h, t)) / (2 * h), 1e-9) << sl << blend;
    EXPECT_NEAR(s.dt, (gas(pl, t + h) - gas(pl, t - h)) / (2 * h), 1e-9) << sl << blend;
  }
  // Fully unfrozen water takes the liquid pressure: no temperature slope.
  EXPECT_DOUBLE_EQ(freezing_gas_slopes(t, 1.0, true).dpl, 1.0);
  EXPECT_DOUBLE_EQ(freezing_gas_slopes(t, 1.0, true).dt, 0.0);
}

}  // namespace
}  // namespace porvane::flow
