#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "flow/vapour_gas_laws.hpp"

using namespace porvane::flow;

namespace {
using Col = std::array<double, mpar>;
}

TEST(VapourGasLaws, TextbookValues) {
  // Saturated vapour pressure of water at 20 degrees Celsius: 2.34 kPa.
  const double pv20 = vapour_pressure(20.0, {}, LawRequest::all()).value;
  EXPECT_NEAR(pv20, 2.34e-3, 0.02e-3);
  // The law turns 20 degrees into kelvin itself: its exponent may differ from this one in
  // the last bit, and the exponential by its rounding (17.9 times that, relative).
  EXPECT_NEAR(pv20, 136075.0 * std::exp(-5239.7 / 293.15), 1e-14 * pv20);
  EXPECT_NEAR(vapour_pressure(20.0, {-0.8, 0, 0}, LawRequest::all()).value, 0.8 * pv20, 1e-18);
  // Relative humidity over a suction of 1 MPa at 20 degrees Celsius: 0.9926.
  const LawValue pv{pv20, 0, 0, 0};
  const double free = psychrometric_law(0.1, 0.1, 20.0, pv, 1000.0, LawRequest::all(), {}).value;
  const double held = psychrometric_law(-0.9, 0.1, 20.0, pv, 1000.0, LawRequest::all(), {}).value;
  EXPECT_NEAR(held / free, 0.9926, 1e-4);
  // Without suction, the ideal gas at Pv.
  EXPECT_NEAR(free, 0.018 * pv20 * 1e6 / (8.314 * 293.15), 1e-15);
  EXPECT_NEAR(free, 0.0173, 0.0001);  // kg/m3
  // The dew point inverts the vapour pressure.
  EXPECT_NEAR(vapour_temp(pv20, 1.0), 20.0, 1e-10);
  EXPECT_LT(vapour_temp(pv20, 0.5), 20.0);
  // NaCl lowering with m = 1000 w/58.5: w = 0.117 gives m = 2 and
  // f = 1 - ((2 - 3)(0.0019772 - 1.193e-5 * 25) + 0.035) 2 = 0.9333579.
  EXPECT_NEAR(vapour_pressure(25.0, {0.117, 0, 0}, LawRequest::all()).value /
                  vapour_pressure(25.0, {}, LawRequest::all()).value, 0.9333579, 1e-9);
  // Kelvin factor of the liquid pressure against 0.1 MPa.
  EXPECT_NEAR(vapour_pressure_p(-0.9, 20.0, 0.0, 0.0) / pv20, std::exp(-1.8e-5 * 1e6 / (8.314 * 293.15)), 1e-14);
  EXPECT_NEAR(vapour_pressure_p(0.1, 20.0, 0.3, 0.5), 0.5 * pv20, 1e-18);
  // Dry air at 0.1 MPa and 20 degrees Celsius: 1.19 kg/m3.
  GasLawMemory mem;
  EXPECT_NEAR(gas_density(1, LawParams{Col{}}, 0.1, 20.0, {}, LawRequest::all(), 0.0, mem).value, 1.188, 0.002);
}

TEST(VapourGasLaws, IdealGasFloorAndSavedValues) {
  GasLawMemory mem;
  const LawValue rv{100.0, 1.0, 1.0, 1.0};
  const LawValue r = gas_density(1, LawParams{Col{}}, 0.0, 20.0, rv, LawRequest::all(), 0.0, mem);
  EXPECT_EQ(r.value, -100.0);
  EXPECT_EQ(r.dpl, 0.0);
  EXPECT_EQ(r.dpg, 0.0);
  EXPECT_EQ(r.dt, 0.0);
  // Variant 3 sets the molar mass that later ideal-gas calls of any material use.
  const Col methane{0.016};
  gas_density(3, LawParams{methane}, 0.1, 20.0, {}, LawRequest::all(), 0.0, mem);
  EXPECT_EQ(mem.ma, 0.016);
  const double later = gas_density(1, LawParams{Col{}}, 0.1, 20.0, {}, LawRequest::all(), 0.0, mem).value;
  EXPECT_NEAR(later, 0.016 * 1e5 / (8.314 * 293.15), 1e-12);
  // The dissolved-gas law keeps its Henry constant likewise.
  dissolved_air(2, LawParams{Col{0, 0, 0, 2000.0}}, 20.0, 0.1, LawValue{1.0}, LawRequest::all(), mem);
  EXPECT_EQ(mem.h, 2000.0);
}

// The CO2 join of p8 = -999 meets the ideal-gas line and the exponential branch with equal value
// and slope.
TEST(VapourGasLaws, Co2JoinIsContinuous) {
  GasLawMemory mem;
  const Col p{0.044, 0, 0.2, 0, 2.0, 8.0, 0, -999, 700.0};
  for (double at : {2.0, 8.0}) {
    const double e = 1e-7;
    const LawValue a = gas_density(4, LawParams{p}, at - e, 30.0, {}, LawRequest::all(), 0.0, mem);
    const LawValue b = gas_density(4, LawParams{p}, at + e, 30.0, {}, LawRequest::all(), 0.0, mem);
    EXPECT_NEAR(a.value, b.value, 1e-4) << at;
    EXPECT_NEAR(a.dpg, b.dpg, 1e-4 * std::abs(a.dpg)) << at;
  }
  // With p8 = -888 no CO2 dissolves while the inverted pressure is negative.
  const Col q{0, 0, 0.1, 0, 5.0, 0, 0, -888, 600.0};
  EXPECT_EQ(dissolved_air(4, LawParams{q}, 20.0, 1.0, LawValue{100.0}, LawRequest::all(), mem).value, 0.0);
}

TEST(VapourGasLaws, OsmoticPressure) {
  OsmoticParams prm{3, 3, 2, 1, 0.0};
  std::vector<double> u1{0.1, 20.0, 0.05844, 0.1, 25.0, 0.0}, u2{0.1, 30.0, 0.1, 0.1, 25.0, 0.0};
  const OsmoticPair p = osmotic_pressure(prm, u1, u2, 1);
  EXPECT_NEAR(p.pi1, 2.0 * 0.05844 / 0.058443 * 0.00832 * 293.15, 1e-12);
  EXPECT_NEAR(p.pi2, 2.0 * 0.1 / 0.058443 * 0.00832 * 303.15, 1e-12);
  prm.iopttemp = 0;
  prm.tcons = 10.0;
  EXPECT_NEAR(osmotic_pressure(prm, u1, u2, 2).pi1, 0.0, 0.0);
}
