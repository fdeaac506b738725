#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/heat_laws.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {
using Col = std::array<double, mpar>;
}

TEST(HeatLaws, DiffusionValues) {
  const Col p{5.9e-6, 2.3, 1.0};
  EXPECT_NEAR(vapour_diffusion(1, LawParams{p}, 0.1, 20.0, 0.5, 0.3, LawRequest::all()).value,
              1.0 * 5.9e-6 * std::pow(293.15, 2.3) / 1e5, 1e-18);
  // A tortuosity exponent below 1e-10 counts as 0.
  const Col q{5.9e-6, 2.3, 1.0, 1e-12};
  EXPECT_EQ(vapour_diffusion(2, LawParams{q}, 0.1, 20.0, 0.5, 0.3, LawRequest::all()).value,
            vapour_diffusion(1, LawParams{q}, 0.1, 20.0, 0.5, 0.3, LawRequest::all()).value);
}

// Freezing: the quartic joins the water and ice lines with equal value and slope at +-1.
TEST(HeatLaws, LiquidIceEnergyJoins) {
  HeatLawMemory mem;
  EXPECT_EQ(mem.liquid_c, 3144.0);
  for (int flag : {0, 1}) {
    const double c = flag == 0 ? 4184.0 : 4184.0;  // the saved value after a call without salt
    for (double t : {-1.0, 1.0}) {
      const IceEnergies a = liquid_ice_energy(t - 1e-9, flag, mem);
      const IceEnergies b = liquid_ice_energy(t + 1e-9, flag, mem);
      EXPECT_NEAR(a.ew, b.ew, 1e-4) << t;
      EXPECT_NEAR(a.dew_dt, b.dew_dt, 1e-3) << t;
    }
    EXPECT_NEAR(liquid_ice_energy(1.0, flag, mem).ew, c, 1e-9);
    EXPECT_NEAR(liquid_ice_energy(-1.0, flag, mem).ew, -c / 2 - 334000.0, 1e-9);
  }
  HeatLawMemory fresh;
  EXPECT_EQ(liquid_ice_energy(2.0, 1, fresh).ew, 2.0 * 3144.0);
}

TEST(HeatLaws, Co2EnthalpyVanishesAtReference) {
  GasLawMemory g;
  const Col rk{0.044};
  EXPECT_NEAR(gas_energy(4, LawParams{rk}, 0.1, 0.0, false, g).hg, 0.0, 1e-9);
  EXPECT_EQ(g.ma, 0.044);
  // Near the ideal gas at low pressure: the law's molar heat capacity 42.8 J/(mol K).
  const double dh = gas_energy(4, LawParams{rk}, 0.1, 10.0, false, g).hg;
  EXPECT_NEAR(dh / 10.0, 42.8 / 0.044, 10.0);
  const GasEnergies air = gas_energy(1, LawParams{Col{}}, 0.1, 20.0, false, g);
  EXPECT_EQ(air.hg, 20000.0);
  EXPECT_EQ(air.hv, 2.5e6 + 38000.0);
}

TEST(HeatLaws, ConductivityEnds) {
  TempChannels tc;
  // Given dry and saturated values win over every variant.
  for (int v : {1, 2, 3, 4}) {
    const Conductivities k = thermal_conductivity(tc.ch(), v, LawParams{Col{0.5, 1.3, 9, 9}}, 0.3, 20.0);
    EXPECT_EQ(k.dry, 0.5);
    EXPECT_EQ(k.sat, 1.3);
  }
  const Conductivities k{0.5, 1.3, 0.0, 0.0};
  EXPECT_NEAR(thermal_conductivity_sl(tc.ch(), 1, LawParams{Col{}}, k, {1.0}, LawRequest::all()).value, 1.3, 1e-15);
  EXPECT_NEAR(thermal_conductivity_sl(tc.ch(), 1, LawParams{Col{}}, k, {0.0}, LawRequest::all()).value, 0.5, 1e-15);
  // Where the square-root rule is flat (Sl <= 0) its slope is 0, whatever saturation the law
  // was evaluated at before: the value of one element never reaches the next.
  for (double before : {0.25, 0.01}) {
    EXPECT_NEAR(thermal_conductivity_sl(tc.ch(), 1, LawParams{Col{}}, k, {before, 1, 0, 0}, LawRequest::all()).dpl,
                0.8 * 0.5 / std::sqrt(before), 1e-12);
    for (double sl : {0.0, -1e-3}) {
      const LawValue r = thermal_conductivity_sl(tc.ch(), 1, LawParams{Col{}}, k, {sl, 1, 1, 1}, LawRequest::all());
      EXPECT_EQ(r.value, 0.5) << sl;
      EXPECT_EQ(r.dpl, 0.0) << sl;
      EXPECT_EQ(r.dt, 0.0) << sl;
    }
  }
  // Geometric mean of the solid (2) and water (0.6) at porosity 0.4.
  const Conductivities g = thermal_conductivity(tc.ch(), 1, LawParams{Col{0, 0, 2.0, 0.03, 0.6}}, 0.4, 20.0);
  EXPECT_NEAR(g.sat, std::pow(2.0, 0.6) * std::pow(0.6, 0.4), 1e-15);
}

TEST(HeatLaws, NonPositiveConductivityStops) {
  TempChannels tc;
  EXPECT_THROW(thermal_conductivity(tc.ch(), 4, LawParams{Col{0, 0, 2.0, 0.03, 0.6, 0, 0, 0, 3.0, 0.0}}, 0.5, 20.0),
               RunStop);
  if (list_output_ready()) {
    EXPECT_EQ(tc.text(ChannelNumbers::genout_unit), "  thermal conductivity is <= 0\n  stop \n");
  }
  TempChannels tc3;
  const Conductivities zero{0.0, 0.0, 0.0, 0.0};
  EXPECT_THROW(thermal_conductivity_sl(tc3.ch(), 3, LawParams{Col{2.0}}, zero, {0.5}, LawRequest::all()),
               RunStop);
  if (list_output_ready()) {
    EXPECT_EQ(tc3.text(ChannelNumbers::genout_unit), "  Thermal conductivity <= 0, stop\n");
  }
}
