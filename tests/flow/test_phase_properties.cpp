#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/phase_properties.hpp"
#include "flow/redlich_kwong.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {
using Col = std::array<double, mpar>;
const Col rho_l{1002.6, 4.5e-4, -3.4e-4, 0.6923, 0.1, 0.044};
}  // namespace

TEST(PhaseProperties, TextbookValues) {
  // Water viscosity at 20 degrees Celsius: 1.0e-3 Pa s.
  const LawValue mu = liquid_viscosity(LawParams{Col{2.1e-12, 1808.5}}, 20.0, {}, LawRequest::all());
  EXPECT_NEAR(mu.value, 1.0e-9, 0.02e-9);
  EXPECT_EQ(mu.dpl, 0.0);
  // Saturated NaCl brine at 25 degrees Celsius: 26.4 % by mass.
  EXPECT_NEAR(salt_solubility(25.0, 0, LawRequest::all()).value, 0.263, 0.002);
  EXPECT_EQ(salt_solubility(80.0, 27, LawRequest::all()).value, 0.05);
  // Tanaka water density: the maximum near 4 degrees Celsius.
  TempChannels tc;
  const Col tanaka{999.972, 0, 0, 0, 0.1};
  EXPECT_NEAR(liquid_density(tc.ch(), 6, LawParams{tanaka}, 3.9863, 0.1, {}, LawRequest::all()).value,
              999.972, 1e-9);
  EXPECT_NEAR(liquid_density(tc.ch(), 6, LawParams{tanaka}, 20.0, 0.1, {}, LawRequest::all()).value,
              998.2, 0.05);
  // Air at 20 degrees Celsius: 18.1 micro Pa s.
  double pg = 0.1;
  const Col air{1.48e-12, 119.4, 0.14, 1.2e15};
  const double mu_air = gas_viscosity(1, LawParams{air}, 20.0, pg, 1.0, LawRequest::all()).value;
  EXPECT_NEAR(mu_air, 1.81e-11, 0.03e-11);  // D kg >= C: no pressure correction
  // Carbon dioxide at 0.1 MPa and 300 K: 15.0 micro Pa s.
  EXPECT_NEAR(gas_viscosity(4, LawParams{air}, 26.85, pg, 0.0, LawRequest::all()).value, 1.506e-11,
              0.02e-11);
}

TEST(PhaseProperties, LiquidDensityVariants) {
  TempChannels tc;
  // Variant 2 is constant in Pl below -10 MPa and has the slope rho0 beta above.
  const LawValue low = liquid_density(tc.ch(), 2, LawParams{rho_l}, 20.0, -12.0, {}, LawRequest::all());
  EXPECT_EQ(low.value, liquid_density(tc.ch(), 2, LawParams{rho_l}, 20.0, -10.0, {}, LawRequest::all()).value);
  EXPECT_EQ(low.dpl, 0.0);
  EXPECT_NEAR(liquid_density(tc.ch(), 2, LawParams{rho_l}, 20.0, -9.999, {}, LawRequest::all()).dpl,
              1002.6 * 4.5e-4, 1e-12);
  // Variant 4 is variant 1 until corrected; no dissolved gas leaves it unchanged.
  const double r1 = liquid_density(tc.ch(), 1, LawParams{rho_l}, 20.0, 0.3, {}, LawRequest::all()).value;
  const double r4 = liquid_density(tc.ch(), 4, LawParams{rho_l}, 20.0, 0.3, {}, LawRequest::all()).value;
  EXPECT_EQ(r1, r4);
  EXPECT_EQ(liquid_density_corr(4, LawParams{rho_l}, 20.0, r4, 0.0), r4);
  EXPECT_GT(liquid_density_corr(4, LawParams{rho_l}, 20.0, r4, 0.01), r4);
  EXPECT_EQ(liquid_density_corr(1, LawParams{rho_l}, 20.0, r4, 0.01), r4);
  // Variant 3 is refused.
  EXPECT_THROW(liquid_density(tc.ch(), 3, LawParams{rho_l}, 20.0, 0.3, {}, LawRequest::all()), RunStop);
  if (list_output_ready()) {
    EXPECT_EQ(tc.text(ChannelNumbers::genout_unit),
              "  Liquid Density ITYCL=3 not available, STOP \n  we recommend to use ITYCL=6 instead \n");
  }
}

TEST(PhaseProperties, SolidDensityDefaults) {
  // p4 = p8 = 0: reference 40 degrees Celsius and 0.1 MPa.
  const Col p{1000, 2700, 1e-5, 0, 0, 0, 3e-5, 0, 0, 0};
  const SolidDensity d = solid_density(LawParams{p}, SolidInput{40.0, 0.1, 0, 0, 0, 0.3}, SolidRequest{1, 1, 1});
  EXPECT_EQ(d.rho, 2700.0);
  EXPECT_NEAR(d.drho_dt, -3e-5 * 2700.0, 1e-12);
  const SolidDensity vo = solid_density(LawParams{p}, SolidInput{40.0, 0.1, 0, 0, 0, 0.3}, SolidRequest{1, 1, 1, true});
  EXPECT_EQ(vo.drho_dt, 0.0);
}

TEST(PhaseProperties, GasViscosityFloorAndCorrection) {
  const Col air{1.48e-12, 119.4, 0.14, 1.2e15};
  double pg = 0.0;
  const double tk = 293.15;
  const double mu1 = 1.48e-12 * std::sqrt(tk) / (1.0 + 119.4 / tk);
  const LawValue r = gas_viscosity(1, LawParams{air}, 20.0, pg, 0.0, LawRequest::all());
  EXPECT_EQ(pg, 1e-9);
  EXPECT_NEAR(r.value, mu1 / (1.0 + 0.14 * 1e9), 1e-30);
}

// The molar volume solves the Redlich-Kwong equation, tends to the ideal gas at low pressure,
// and below the critical temperature takes the gas-like root at low and the liquid-like root
// at high pressure.
TEST(RedlichKwong, RootsAndChoice) {
  for (double p : {0.1, 3.0, 9.0, 20.0}) {
    for (double tk : {293.15, 333.15}) {
      const RkVolume v = rk_molar_volume(p, tk);
      EXPECT_NEAR(rk_pressure(v.v, tk).p, p, 1e-9 * std::max(1.0, p)) << p << " " << tk;
      EXPECT_GT(v.v, rk_b);
    }
  }
  const double ideal = 8.314472 * 293.15 / 0.1e6;
  EXPECT_NEAR(rk_molar_volume(0.1, 293.15).v / ideal, 1.0, 0.01);
  EXPECT_LT(0.044 / rk_molar_volume(3.0, 293.15).v, 150.0);  // vapour
  EXPECT_GT(0.044 / rk_molar_volume(9.0, 293.15).v, 600.0);  // liquid
  // A cubic with three known roots.
  const CubicRoots r = cubic_roots(-6.0, 11.0, -6.0);
  ASSERT_EQ(r.n, 3);
  EXPECT_NEAR(r.x[0], 1.0, 1e-12);
  EXPECT_NEAR(r.x[1], 2.0, 1e-12);
  EXPECT_NEAR(r.x[2], 3.0, 1e-12);
  // ... and the same with the opposite sign of the depressed constant term.
  const CubicRoots s = cubic_roots(6.0, 11.0, 6.0);
  EXPECT_NEAR(s.x[0], -3.0, 1e-12);
  EXPECT_NEAR(s.x[2], -1.0, 1e-12);
}
