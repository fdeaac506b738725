#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "flow/law_defaults.hpp"
#include "flow/law_frame.hpp"

using namespace porvane;
using namespace porvane::flow;

namespace {

struct DefaultsTable {
  explicit DefaultsTable(int nummat) : v(static_cast<std::size_t>(mpar * nicl * nummat), 0.0),
                               parcl(view<3>(v, mpar, nicl, nummat)) {}
  std::vector<double> v;
  FView<double, 3> parcl;
};

}  // namespace

// Every slot the reader fills, on an empty table of two materials.
TEST(LawDefaults, EmptyTableGetsEveryDefault) {
  DefaultsTable t(2);
  apply_law_defaults(t.parcl);
  auto& p = t.parcl;
  for (int m = 1; m <= 2; ++m) {
    EXPECT_EQ(p(1, 10, m), 1000.0);
    EXPECT_EQ(p(2, 10, m), 2700.0);
    EXPECT_EQ(p(3, 10, m), 1.0e-5);
    EXPECT_EQ(p(4, 10, m), 0.0);
    EXPECT_EQ(p(7, 10, m), 3.0e-5);
    EXPECT_EQ(p(1, 11, m), 5.9e-6);
    EXPECT_EQ(p(2, 11, m), 2.3);
    EXPECT_EQ(p(3, 11, m), 1.0);
    EXPECT_EQ(p(1, 12, m), 1.1e-4);
    EXPECT_EQ(p(2, 12, m), 24530.0);
    EXPECT_EQ(p(3, 12, m), 1.0);
  }
  EXPECT_EQ(p(1, 15, 1), 1002.6);
  EXPECT_EQ(p(2, 15, 1), 4.5e-4);
  EXPECT_EQ(p(3, 15, 1), -3.4e-4);
  EXPECT_EQ(p(4, 15, 1), 0.6923);
  EXPECT_EQ(p(5, 15, 1), 0.1);
  EXPECT_EQ(p(1, 16, 1), 2.1e-12);
  EXPECT_EQ(p(2, 16, 1), 1808.5);
  EXPECT_EQ(p(1, 18, 1), 1.48e-12);
  EXPECT_EQ(p(2, 18, 1), 119.4);
  EXPECT_EQ(p(3, 18, 1), 0.14);
  EXPECT_EQ(p(4, 18, 1), 1.2e15);
  // The fluid laws of material 2 are never read: its columns stay as given.
  for (int icl_number : {15, 16, 18})
    for (int k = 1; k <= mpar; ++k) EXPECT_EQ(p(k, icl_number, 2), 0.0);
}

// A slot counts as not given only when its magnitude is strictly below 1e-25.
TEST(LawDefaults, LimitIsOnTheMagnitude) {
  struct Case {
    double given;
    double expected;
  };
  const Case cases[] = {{1e-26, 2700.0}, {-1e-26, 2700.0}, {-1e-20, -1e-20},
                        {1e-25, 1e-25},  {-5.0, -5.0},     {0.0, 2700.0}};
  for (const Case& c : cases) {
    std::array<double, mpar> col{};
    col[1] = c.given;
    default_solid_phase(col);
    EXPECT_EQ(col[1], c.expected) << "given " << c.given;
  }
}

// The viscosities test p1 alone and then set p1 and p2 together.
TEST(LawDefaults, ViscositiesReplaceFirstTwoSlotsTogether) {
  std::array<double, mpar> liquid{0.0, 500.0};
  default_liquid_viscosity(liquid);
  EXPECT_EQ(liquid[0], 2.1e-12);
  EXPECT_EQ(liquid[1], 1808.5);

  std::array<double, mpar> liquid_given{3.0e-12, 0.0};
  default_liquid_viscosity(liquid_given);
  EXPECT_EQ(liquid_given[0], 3.0e-12);
  EXPECT_EQ(liquid_given[1], 0.0);

  std::array<double, mpar> gas{1.5e-12, 0.0, 0.0, 0.0};
  default_gas_viscosity(gas);
  EXPECT_EQ(gas[0], 1.5e-12);
  EXPECT_EQ(gas[1], 0.0);
  EXPECT_EQ(gas[2], 0.14);
  EXPECT_EQ(gas[3], 1.2e15);
}

// Liquid density given for material 2 only: material 1 receives the defaults, and the
// table form reaches the column of the material it names.
TEST(LawDefaults, TableFormUsesItsOwnColumnAndMaterial) {
  DefaultsTable t(3);
  t.parcl(1, 15, 2) = 990.0;
  apply_law_defaults(t.parcl);
  EXPECT_EQ(t.parcl(1, 15, 1), 1002.6);
  EXPECT_EQ(t.parcl(1, 15, 2), 990.0);
  EXPECT_EQ(t.parcl(2, 15, 2), 0.0);

  DefaultsTable u(3);
  default_air_diffusion(u.parcl, 3);
  EXPECT_EQ(u.parcl(2, 12, 3), 24530.0);
  EXPECT_EQ(u.parcl(2, 12, 2), 0.0);
  EXPECT_EQ(u.parcl(2, 11, 3), 0.0);
}

TEST(LawRequest, FlagsSelectDerivatives) {
  EXPECT_TRUE(LawRequest::from_options(1, 2, 1).want_pg());
  EXPECT_FALSE(LawRequest::from_options(2, 0, 2).want_pl());
  EXPECT_FALSE(LawRequest::from_options(2, 0, 2).want_t());
  EXPECT_FALSE(LawRequest::from_options(1, 1, 1, 1).any());
}
