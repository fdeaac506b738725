// The delayed-strain switches of the rock model without a delayed-strain law of their own
// (3 with a criterion other than 6, 4 and above, negative): no delayed strain, the rate term
// of P2 and P7 of ICL 78 in the consistency equation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/criterion6_integration.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using porvane::mech::test::vec;

// An isotropic rock (E 1000 MPa, nu 0.25) of criterion code icrit with the delayed-strain
// switch v: eta = 1000 MPa s (P2), N = 1 (P7), and P3..P6 that give switch 1 a delayed strain.
Records switch_rock(int icrit, std::vector<double> p73, std::vector<double> p77, int v) {
  Material m;
  m.law(col::elastic, 1, {1000.0, 0.25});
  m.law(col::coupling, 0, {});
  m.law(col::criterion, icrit, {});
  for (std::size_t k = 0; k < p73.size(); ++k) m.set(int(k) + 1, col::criterion, p73[k]);
  m.law(col::hardening, p77.empty() ? 0 : 1, {});
  for (std::size_t k = 0; k < p77.size(); ++k) m.set(int(k) + 1, col::hardening, p77[k]);
  m.law(col::criterion_factor, 1, {0.0});  // beta = 0: no dilatancy
  m.law(col::criterion_shape, 1, {});
  m.law(col::delayed, v, {0.0, 1000.0, 0.1, 1e-3, 1.0, 1.0, 1.0});
  m.law(col::integration, 1, {1e-12});
  PointSetting at;
  at.porosity = 0.2;
  return argil_control(m.columns(), at);
}

// The start of a sub-step at the mean stress 2 MPa and the shear stress tau0 in xy, at time
// 100 s (delayed strains act).
Carried switch_start(double tau0) {
  Carried c;
  c.sig = vec({2, 2, 2, tau0, 0, 0});
  c.time = 100.0;
  return c;
}

}  // namespace

// A shear strain increment g = 0.01 in xy from p = 2 MPa and the shear stress tau0 = 1 MPa of a
// Drucker-Prager rock (phi 30 degrees, c 1 MPa, no hardening, beta = 0) over dt = 2 s: the flow
// is the shear alone, tau = tau0 + G (g - dlambda) with G = 400 MPa, and F = tau - k with
// k = a p + b c = 2.5856406 (a = 6 sin(phi)/(sqrt3 (3 - sin(phi))), b = 6 cos(phi)/(...)).
// The overstress law dlambda = (dt/eta) F (F/pref)^N with pref = 0.1 and N = 1 gives
// A F^2 + F - (tau0 + G g - k) = 0, A = G dt/(eta pref) = 8.  Each switch without a
// delayed-strain law ends there with no delayed strain; switch 1 has its delayed strain.
TEST(RateSwitches, OverstressWithoutDelayedStrain) {
  const double a = 6 * 0.5 / (std::sqrt(3.0) * 2.5), b = 6 * std::sqrt(0.75) / (std::sqrt(3.0) * 2.5);
  const double k = 2 * a + b, aa = 8.0;
  const double f = (-1.0 + std::sqrt(1.0 + 4.0 * aa * (1.0 + 4.0 - k))) / (2.0 * aa);
  const double dlambda = 2.0 * f * (f / 0.1) / 1000.0;
  for (int v : {3, 5, -1, 1}) {
    SCOPED_TRACE("switch " + std::to_string(v));
    const Records rec = switch_rock(4, {30, 1.0}, {}, v);
    Carried c = switch_start(1.0);
    SubstepIncrements d;
    d.deps = vec({0, 0, 0, 0.01, 0, 0});
    d.dtime = 2.0;
    CriterionMechanism mechanism{rec, 3};
    int iterations = 0;
    ASSERT_EQ(argil_plastic(d, c, rec, 3, Mechanism(mechanism), iterations, nullptr), 1);
    if (v == 1) {
      EXPECT_GT(std::fabs(c.eps_delayed(4)), 1e-8);
      continue;
    }
    EXPECT_NEAR(c.sig(4), k + f, 1e-10);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(c.sig(i), 2.0, 1e-10) << i;
    EXPECT_NEAR(c.sig(5), 0.0, 1e-12);
    EXPECT_NEAR(c.eps_plastic(4), dlambda, 1e-12);
    EXPECT_NEAR(c.plastic_multiplier, dlambda, 1e-12);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(c.eps_delayed(i), 0.0) << i;
  }
}

// Criterion 6 with switch 7: no creep measure and no delayed strain; the multiplier of a step
// beyond the surface meets the overstress law at the end of the step,
// dlambda eta/(dt (F/pref)^N) = F, F the surface at the end stress and plastic strain.
TEST(RateSwitches, Criterion6WithTheRateTermAlone) {
  const Records rec = switch_rock(6, {10, 20, 30, 1.0}, {0.01, 0.005}, 7);
  Carried c = switch_start(1.0);
  c.damage_a = 0.25;  // creep measure of switch 3: not touched
  SubstepIncrements d;
  d.deps = vec({0.002, -0.001, -0.001, 0.01, 0.004, -0.002});
  d.dtime = 2.0;
  int iterations = 0;
  ASSERT_EQ(argil_plastic_c6(d, c, rec, 3, NonLocal{}, iterations, nullptr), 1);
  C6Result m;
  argil_crit_c6(c.sig, c.eps_plastic, rec, 3, 1, NonLocal{}, m);
  ASSERT_GT(m.f, 1e-3);
  EXPECT_NEAR(c.plastic_multiplier * 1000.0 / (2.0 * (m.f / 0.1)), m.f, 1e-10);
  EXPECT_EQ(c.damage_a, 0.25);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(c.eps_delayed(i), 0.0) << i;
}
