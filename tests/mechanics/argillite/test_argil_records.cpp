/*
 * Tests how `argil_control` turns the material columns and a point setting into `Records`, how
 * `effective_shift` forms the pore-pressure term, and how `check_argillite` and
 * `check_argillite_porosity` refuse bad input. Each test builds a `Material` through the fixture:
 * `law` picks a column's code and its first parameters, `set` overwrites one parameter by its
 * 1-based number, and `variants()` changes a code alone. The tests then read back control fields,
 * tolerances and parameter slots, or compare the ordered list of refusal messages. Most tests run
 * a table of cases on a fresh material each time, so no case sees another's edits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_records.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

// Converts degrees to radians. Criterion angles are given in degrees, and their slots are expected
// in radians.
constexpr double deg = 3.141592653589793 / 180.0;

// An elastic rock: elastic-law code 1 and no criterion.
Material rock() {
  Material m;
  // Per the elastic-slot mapping, P6, P7 and P8 (2, 0.25, 1500) land in slots 31, 32 and 34. With
  // P3 left at 0, slot 15 takes its default.
  m.law(col::elastic, 1, {5000, 0.2, 0, 0, 0, 2, 0.25, 1500});
  return m;
}

// Fixed point values that `IntegrationColumn` reads back: `iel`, `igp` and `imat` go to the
// control record, `alpha` to slot 35 and `beta` to slot 36.
Records records(const Material& m, double z = 0.0, double porosity = 0.2) {
  PointSetting at;
  at.iel = 4;
  at.igp = 2;
  at.imat = 3;
  at.alpha = 0.3;
  at.beta = 0.6;
  at.z = z;
  at.porosity = porosity;
  return argil_control(m.columns(), at);
}

}  // namespace

// The integration column with its defaults, and the point's setting.
TEST(ArgilRecords, IntegrationColumn) {
  // `p79` holds the integration-column parameters P1, P2, and so on. The other fields are the
  // expected control counts, tolerances and slot 50.
  struct Case {
    std::vector<double> p79;
    int maxit, maxred, ihvopt, nsub;
    double local, substep, slot50;
  };
  // The cases show the mapping: P1 goes to the local tolerance and P2 to `maxit`, truncated (12.7
  // gives 12). P3 to P6 go to `maxred`, `ihvopt`, `nsub` and the sub-step tolerance, and P10 goes
  // to slot 50. Zero, negative or sub-unit entries fall back to the defaults 30, 500, 1, 1e-8 and
  // 0.001. P5 of 1 yields an `nsub` of 0, while 2 and 5.9 yield 2 and 5.
  const std::vector<Case> cases = {
      {{}, 30, 500, 1, 0, 1e-8, 0.001, 0.1},
      {{-1, 0.5, 0, 0, 1, 0, 0, 0, 0, 0}, 30, 500, 1, 0, 1e-8, 0.001, 0.1},
      {{1e-6, 12.7, -1, -2, 2, 1e-4, 0, 0, 0, 0.2}, 12, -1, -2, 2, 1e-6, 1e-4, 0.2},
      {{1e-6, 40, 20, 2, 5.9, 1e-2}, 40, 20, 2, 5, 1e-6, 1e-2, 0.1},
  };
  for (const Case& c : cases) {
    Material m = rock();
    // Selects code 1 with no parameters, so the loop below fills only the listed P values.
    m.law(col::integration, 1, {});
    for (std::size_t k = 0; k < c.p79.size(); ++k) m.set(static_cast<int>(k) + 1, col::integration, c.p79[k]);
    const Records r = records(m);
    EXPECT_EQ(r.ctrl.maxit, c.maxit);
    EXPECT_EQ(r.ctrl.maxred, c.maxred);
    EXPECT_EQ(r.ctrl.ihvopt, c.ihvopt);
    EXPECT_EQ(r.ctrl.nsub, c.nsub);
    EXPECT_EQ(r.tol.local, c.local);
    EXPECT_EQ(r.tol.substep, c.substep);
    EXPECT_EQ(r.par(50), c.slot50);
  }
  const Records r = records(rock(), 7.5, 0.2);
  EXPECT_EQ(r.ctrl.iel, 4);
  EXPECT_EQ(r.ctrl.igp, 2);
  EXPECT_EQ(r.ctrl.imat, 3);
  EXPECT_EQ(r.par(35), 0.3);
  EXPECT_EQ(r.par(36), 0.6);
  EXPECT_EQ(r.el.z, 7.5);
  // The void ratio is porosity/(1 - porosity): 0.2/0.8 = 0.25. The division may round, hence the
  // ULP comparison.
  EXPECT_DOUBLE_EQ(r.el.void_ratio, 0.25);
}

// The elastic slots by elastic-law code: 2, 4, 5, 6 and 7 act as 1; 3 and 8 have their own
// defaults; 0 and other codes fill nothing.
TEST(ArgilRecords, ElasticSlots) {
  struct Case {
    int v71;
    std::vector<double> p71;
    std::vector<std::pair<int, double>> slots;  // slot, value
  };
  // P4 = 3 and P9, P10 = 0.4, 7 are nonzero so that their slots (42, 26, 27) show up. P3 = 0
  // leaves slot 15 to each code's default.
  const std::vector<double> p = {5000, 0.2, 0, 3, 0, 2, 0.25, 1500, 0.4, 7};
  // Codes 1, 2 and 4 to 7 copy P1, P2, P4, P6 to P10 straight into their slots, and put 1e9 in
  // slot 15 when P3 is 0.
  const std::vector<std::pair<int, double>> linear = {
      {1, 5000}, {2, 0.2}, {15, 1e9}, {42, 3}, {52, 0}, {31, 2}, {32, 0.25}, {34, 1500}, {26, 0.4}, {27, 7}, {53, 0}};
  std::vector<Case> cases;
  for (int v : {1, 2, 4, 5, 6, 7}) cases.push_back({v, p, linear});
  // Code 3 uses 1e-19 both for slot 15 (when P3 is 0) and for slot 53.
  cases.push_back({3, p, {{1, 5000}, {15, 1e-19}, {52, 0}, {31, 2}, {34, 1500}, {26, 0.4}, {53, 1e-19}}});
  // With P5 and P6 at 0, code 8 puts P1's 5000 in slots 52 and 31. It puts P7 in both slots 32 and
  // 34, and leaves slots 26 and 27 at 0 even though P9 and P10 are given.
  cases.push_back({8, {5000, 0.2, 1e-3, 3, 0, 0, 0.01, 0.005, 0.4, 7},
                   {{15, 1e-3}, {52, 5000}, {31, 5000}, {32, 0.01}, {34, 0.01}, {26, 0}, {27, 0}}});
  cases.push_back({0, p, {{1, 0}, {2, 0}, {15, 0}, {31, 0}}});
  for (const Case& c : cases) {
    Material m;
    m.law(col::elastic, c.v71, {});
    for (std::size_t k = 0; k < c.p71.size(); ++k) m.set(static_cast<int>(k) + 1, col::elastic, c.p71[k]);
    const Records r = records(m);
    // Codes 2 and 4 to 7 are stored as 1 in `iela`. Codes 0, 3 and 8 keep their value.
    EXPECT_EQ(r.ctrl.iela, c.v71 == 3 || c.v71 == 8 || c.v71 == 0 ? c.v71 : 1);
    for (auto [slot, value] : c.slots) EXPECT_EQ(r.par(slot), value) << "code " << c.v71 << " slot " << slot;
  }
}

// The criterion block by code, with its defaults and the forced hardening code.
TEST(ArgilRecords, CriterionSlots) {
  using Edit = std::function<void(Material&)>;
  struct Case {
    const char* what;
    Edit edit;
    int ihard;
    std::vector<std::pair<int, double>> slots;
  };
  const std::vector<Case> cases = {
      {"code 1, no hardening column",
       [](Material& m) {
         // The hardening column below has code 0 and parameters of 9. None of them reach slots 10,
         // 11 or 22 to 25, which stay 1, and `ihard` still becomes 1.
         m.law(col::criterion, 1, {30, 2, 10, 0.5});
         m.law(col::hardening, 0, {9, 9, 9, 9, 9, 9});
       },
       1,
       {{7, 30 * deg}, {8, 2}, {9, 25 * deg}, {14, 1}, {16, std::tan(10 * deg)}, {17, 0.5}, {18, 1}, {19, 1},
        {10, 1}, {11, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 1}}},
      {"code 5, hardening variant 3",
       [](Material& m) {
         // P5 = 0.7 reaches slot 18, and P6 = 0 reaches slot 19 as 0. Code 1 without P5 and P6
         // gets 1 in both.
         m.law(col::criterion, 5, {30, 2, 10, 0.5, 0.7, 0});
         // The shape column's P1 = 40 replaces the 25-degree default of slot 9.
         m.law(col::criterion_shape, 1, {40});
         m.law(col::criterion_factor, 1, {1.3});
         // Hardening P3 to P7 fill slots 11, 22, 23, 24 and 43. P1 and P2 being 0 leave slots 10
         // and 25 at 1. `ihard` follows the criterion code (5), not this code 3.
         m.law(col::hardening, 3, {0, 0, 3, 4, 5, 6, 7});
       },
       5,
       {{9, 40 * deg}, {14, 1.3}, {18, 0.7}, {19, 0}, {10, 1}, {25, 1}, {11, 3}, {22, 4}, {23, 5}, {24, 6}, {43, 7}}},
      {"code 3 halfway up, negative factor",
       [](Material& m) {
         m.law(col::criterion, 3, {1.2, 0.5, 0.1, 0.2, 0, 0.3, 0, 0, 10, 20});
         // The negative factor is not copied into slot 14. With M = P1 = 1.2, the expected value
         // is (1.2 - 9)·1.2·(1.2 - 3)/(9·(6 - 1.2)) = 16.848/43.2 = 0.39.
         m.law(col::criterion_factor, 1, {-1});
         m.law(col::hardening, 1, {0.04});
       },
       1,
       {{7, 1.2}, {8, 0.04}, {9, 0.5}, {14, (1.2 - 9) * 1.2 * (1.2 - 3) / (9 * (6 - 1.2))}, {18, 0.3}, {19, 0.3}}},
      {"code 6, chained defaults",
       [](Material& m) {
         m.law(col::criterion, 6, {10, 20, 30, 4, 5, 0, 7, 8, 9, 10});
         // Slot 66 expects 0.85 times the square root of this shape factor: 0.85·0.8.
         m.law(col::criterion_shape, 1, {0.64});
         // Hardening P4 and P5 being 0 make slot 73 repeat slot 72's value of 3, taken from P3.
         m.law(col::hardening, 1, {1, 2, 3, 0, 0, 0, 0, -1});
       },
       1,
       {{60, 10 * deg}, {62, 30 * deg}, {64, -5}, {76, 7}, {79, 10}, {65, 0.64}, {66, 0.85 * 0.8}, {67, -0.229},
        {68, 1}, {72, 3}, {73, 3}, {74, 1}, {80, 1}, {75, 0}}},
      {"code 21 fills nothing", [](Material& m) { m.law(col::criterion, 21, {30, 2, 10}); }, 0,
       {{7, 0}, {8, 0}, {16, 0}}},
  };
  for (const Case& c : cases) {
    Material m = rock();
    c.edit(m);
    // The height of 15 is passed through `records` to the point setting.
    const Records r = records(m, 15.0);
    EXPECT_EQ(r.ctrl.ihard, c.ihard) << c.what;
    // An absolute tolerance of 1e-15 absorbs the rounding of the degree conversions and tangents.
    for (auto [slot, value] : c.slots) EXPECT_NEAR(r.par(slot), value, 1e-15) << c.what << " slot " << slot;
  }
  // Damage only: no criterion slot.
  Material d;
  // Without an elastic law, damage P1 goes to slot 3 and P9 to slot 38.
  d.law(col::damage, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  d.law(col::criterion, 1, {30, 2});
  const Records r = records(d);
  EXPECT_EQ(r.par(7), 0.0);
  EXPECT_EQ(r.par(3), 1.0);
  EXPECT_EQ(r.par(38), 9.0);
}

// The effective-stress coefficient b and the pore-pressure term of each form.
TEST(ArgilRecords, EffectiveStress) {
  struct Case {
    // `b72` is P2 of the coupling column, `cs` is P7 of the solid column, `k6` is P6 of the
    // elasticity column, and `ieff` is coupling P5. `b` and `c` are the expected coefficient and
    // shift at `pl`, `pg` and `sl`.
    double b72, cs, k6, ieff, porosity;
    double b;
    double pl, pg, sl, c;
  };
  // With `b72` at 0, `b` = 1 - cs(1 - porosity)/k6 = 1 - 1e-4·0.8/0.5. With `ieff` 0, the shift is
  // (1 - b)·Pl when Pl ≥ Pg, and 0 below. With `ieff` 1, the shift is (1 - b)·Sl·(Pl - Pg), which
  // may be negative: 0.4·0.5·(-1.1) = -0.22.
  const std::vector<Case> cases = {
      {0, 0, 0, 0, 0.2, 1.0, 2.0, 0.1, 1.0, 0.0},
      {0, 1e-4, 0, 0, 0.2, 1.0, 2.0, 0.1, 1.0, 0.0},  // no modulus to scale by: b = 1
      {0, 1e-4, 0.5, 0, 0.2, 1.0 - 1e-4 * 0.8 / 0.5, 2.0, 0.1, 1.0, 1e-4 * 0.8 / 0.5 * 2.0},
      {0.6, 0, 0, 0, 0.2, 0.6, 2.0, 0.1, 1.0, 0.8},
      {0.6, 0, 0, 0, 0.2, 0.6, -1.0, 0.1, 1.0, 0.0},  // Pl below Pg
      {0.6, 0, 0, 1, 0.2, 0.6, -1.0, 0.1, 0.5, 0.4 * 0.5 * -1.1},
  };
  for (const Case& c : cases) {
    Material m = rock();
    // Coupling P9 = 1e-5 is expected in both slots 28 and 39.
    m.law(col::coupling, 0, {0, c.b72, 0, 0, c.ieff, 0, 0, 0, 1e-5});
    m.set(7, col::solid, c.cs);
    m.set(6, col::elasticity, c.k6);
    const Records r = records(m, 0.0, c.porosity);
    // Slot 44 holds the coefficient `b`.
    EXPECT_NEAR(r.par(44), c.b, 1e-15);
    EXPECT_NEAR(effective_shift(r, c.pl, c.pg, c.sl), c.c, 1e-15);
    EXPECT_EQ(r.par(28), 1e-5);
    EXPECT_EQ(r.par(39), 1e-5);
  }
}

// Refused materials: faults of the columns.  Option 2 takes every criterion code (those
// without a surface of their own keep the elastic predictor), and every delayed-strain switch
// runs (those without a delayed-strain law with the rate term alone).
TEST(ArgilRecords, RefusedMaterials) {
  using Edit = std::function<void(Material&)>;
  // Each message begins with this prefix, followed by the column number.
  const std::string m = " Material 3, law ICL ";
  struct Case {
    Edit edit;
    std::vector<std::string> messages;
    // A 2-D problem is accepted. A 1-D problem is refused by the third case.
    int ndim = 3;
  };
  const std::vector<Case> cases = {
      {[](Material&) {}, {}},
      {[](Material&) {}, {}, 2},
      {[](Material&) {}, {m + "71: the ARGILLITE model needs a two- or three-dimensional problem"}, 1},
      {[](Material& x) { x.variants()(col::elastic) = 9; },
       {m + "71: elastic-law code 9 is not defined (0 to 8)"}},
      {[](Material& x) { x.variants()(col::damage) = -1; },
       {m + "70: damage switch -1 cannot be negative when ICL 71 selects the model"}},
      {[](Material& x) {
         x.variants()(col::elastic) = -2;
         // Only the elastic-code message appears: the damage checks add nothing here.
         x.variants()(col::damage) = 1;
       },
       {m + "71: elastic-law code -2 is not defined (0 to 8)"}},
      {[](Material& x) {
         x.variants()(col::elastic) = 0;
         x.variants()(col::damage) = 4;
       },
       {m + "70: damage switch 4 is not defined (0 to 3)"}},
      // Damage alone: the damaged elastic rock needs its modulus.
      {[](Material& x) {
         x.variants()(col::elastic) = 0;
         // Damage code 2 with P1 at 0 is refused. The next case shows that P1 = 4000 passes.
         x.law(col::damage, 2, {0, 0.2, 1e-3});
       },
       {m + "70: Young's modulus P1 of the undamaged rock must be positive"}},
      {[](Material& x) {
         x.variants()(col::elastic) = 0;
         x.law(col::damage, 3, {4000, 0.2, 1e-3});
       },
       {}},
      {[](Material& x) { x.variants()(col::integration) = 3; },
       {m + "79: integration option 3 is not defined (1 or 2)"}},
      {[](Material& x) { x.variants()(col::integration) = 2; }, {}},
      {[](Material& x) {
         x.variants()(col::integration) = 2;
         x.law(col::criterion, 4, {30, 1});
       },
       {}},
      {[](Material& x) {
         x.variants()(col::integration) = 2;
         x.law(col::criterion, 6, {10, 20, 30, 1});
       },
       {}},
      {[](Material& x) {
         x.variants()(col::integration) = 2;
         // Elastic code 3 with P1 at 0 is refused under option 2 only for criterion 3.
         x.law(col::elastic, 3, {0, 0.3});
         x.law(col::criterion, 3, {1.2});
         x.law(col::hardening, 1, {0.2});
       },
       {m + "71: integration option 2 with criterion code 3 needs a positive P1"}},
      {[](Material& x) { x.variants()(col::criterion) = 21; },
       {m + "73: criterion code 21 is not defined (0 to 7)"}},
      {[](Material& x) { x.variants()(col::criterion) = 8; },
       {m + "73: criterion code 8 is not defined (0 to 7)"}},
      {[](Material& x) { x.law(col::criterion, 6, {10, 20, 30, 1, 0, 0, 1.5, 0.6, 0.1, 90}); },
       {m + "73: bedding factor needs a steepness P9 other than 0 and a transition angle P10 "
            "other than 0 and 90 degrees"}},
      // The bedding shear criterion with its creep, its own Lode shape and hardening.
      {[](Material& x) {
         x.law(col::criterion, 7, {10, 20, 30, 1, 0, 0, 0, 0, 0, 0});
         x.law(col::hardening, 1, {0.01, 0.005});
       },
       {}},
      {[](Material& x) {
         // A transition angle of 45 passes, unlike 90 in the case before.
         x.law(col::criterion, 6, {10, 20, 30, 1, 0, 0, 1.5, 0.6, 0.1, 45});
         x.law(col::delayed, 3, {0, 0, 0, 1e-6});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 7, {10, 20, 30, 1});
         x.law(col::delayed, 3, {0, 0, 0, 1e-6});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 6, {30, 20, 20, 1});
         x.law(col::criterion_shape, 1, {-0.9, 1.0});
         // One material yields three messages, with those of column 74 first. The bounds on P2
         // exclude 1 itself. Hardening P2 = 0.005 is positive, while the friction gain 20 - 30 =
         // -10 is negative.
         x.law(col::hardening, 1, {0.01, 0.005});
       },
       {m + "74: Lode shape factor P1 must be positive",
        m + "74: Lode shape factor P2 must lie between -1 and 1",
        m + "77: hardening shape P2 must have the sign of the friction gain from P1 to P2 of ICL 73"}},
      {[](Material& x) {
         x.law(col::criterion, 7, {30, 20, 20, 1});
         x.law(col::criterion_shape, 1, {2.0});  // bs 0.85 sqrt(2) by default
         // P1 = 2 is fine, but the default P2 is 0.85·√2 ≈ 1.20, which is above 1. Here the gain
         // of -10 and P2 = -0.005 share a sign, so column 77 passes.
         x.law(col::hardening, 1, {0.01, -0.005});
       },
       {m + "74: Lode shape factor P2 must lie between -1 and 1"}},
      {[](Material& x) { x.law(col::criterion, 4, {30, 1}); }, {}},
      // Non-local averaging: a positive length P10 of ICL 77 for criteria 1 with ICL 76
      // variant 2 or 3, 6 and 7, whatever the other parameters.
      {[](Material& x) {
         x.law(col::criterion, 7, {10, 20, 30, 1});
         x.law(col::hardening, 1, {0.01, 0.005, 0, 0, 0, 0, 0, 0, 0, 0.5});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 1, {30, 1});
         x.law(col::regularisation, 2, {});
         // Regularisation code 2 is what lets criterion 1 take the non-local length P10.
         x.law(col::hardening, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 6, {10, 20, 30, 1});
         x.law(col::hardening, 1, {0.01, 0.005, 0, 0, 0, 0, 0, 0, 0, 0.5});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 4, {30, 1});
         // A P2 of 0 counts as not positive, just as a P4 of -1 does.
         x.law(col::hardening, 1, {40, 0, 0.5, -1});
       },
       {m + "77: friction hardening constant (P2) must be positive",
        m + "77: cohesion hardening constant (P4) must be positive"}},
      {[](Material& x) {
         x.law(col::criterion, 1, {30, 1});
         x.law(col::criterion_shape, 1, {30});
       },
       {m + "74: rounding angle P1 30 must lie in 0 (default 25) to 29.9 degrees"}},
      {[](Material& x) { x.law(col::criterion, 2, {0, -50}); },
       {m + "73: Hoek-Brown m (P1) must be positive", m + "73: uniaxial strength (P2) must be positive",
        m + "77: softening strain (P2) must be positive"}},
      {[](Material& x) {
         x.law(col::criterion, 2, {10, 50});
         x.law(col::hardening, 1, {0.3, 0.01});
       },
       {}},
      {[](Material& x) {
         x.law(col::elastic, 3, {0.02, 0.3});
         x.law(col::criterion, 3, {0, 0, 0.5, 0.2});
         // The compression index at high suction is 0.5·0.03 = 0.015, which is below the swelling
         // index of 0.02.
         x.law(col::hardening, 1, {0.03});
       },
       {m + "73: critical-state slope M (P1) cannot be 0",
        m + "73: the compression index at high suction (P3 times P1 of ICL 77) must exceed the "
            "swelling index (P1 of ICL 71)"}},
      {[](Material& x) {
         x.law(col::elastic, 3, {0.02, 0.3});
         x.law(col::criterion, 3, {1.2});
         // A compression index equal to the swelling index is refused: it must be strictly
         // greater.
         x.law(col::hardening, 1, {0.02});
       },
       {m + "77: compression index (P1) must exceed the swelling index (P1 of ICL 71)"}},
      {[](Material& x) {
         x.law(col::elastic, 3, {0.02, 0.3});
         x.law(col::criterion, 3, {1.2, 0, 0.5});  // no suction dependence: r is not read
         x.law(col::hardening, 1, {0.2});
       },
       {}},
      {[](Material& x) {
         x.law(col::criterion, 5, {30, 1, 0, 0, 1.3, 0});
         // P6 = 1.3 with P7 = 0 trips the anisotropy check. Hardening P5 of 0 is not positive, and
         // P7 = P6 = 0.2 fails the strict "exceed".
         x.law(col::hardening, 1, {0.7, 0.5, 0, 0, 0, 0.2, 0.2});
       },
       {m + "73: anisotropy factors P5 and P6 must both be 0 or both be given",
        m + "77: end of the hardening branch (P5) must be positive",
        m + "77: end of the softening branch (P7) must exceed its start (P6)"}},
      {[](Material& x) {
         x.law(col::criterion, 5, {30, 1, 0, 0, 1.3, 0.8});
         x.law(col::hardening, 1, {1, 1});  // no hardening nor softening branch
       },
       {}},
      {[](Material& x) {
         x.variants()(col::elastic) = 8;
         x.variants()(col::damage) = 1;
         // The damage column has no parameters here, so the modulus message follows the two
         // combination messages.
         x.variants()(col::criterion) = 6;
       },
       {m + "71: elastic-law code 8 cannot be combined with damage (ICL 70)",
        m + "73: criterion code 6 cannot be combined with damage (ICL 70)",
        m + "70: Young's modulus P1 of the undamaged rock must be positive"}},
      {[](Material& x) { x.variants()(col::damage) = 2; },
       {m + "73: criterion code 0 cannot be combined with damage (ICL 70)",
        m + "70: Young's modulus P1 of the undamaged rock must be positive"}},
      {[](Material& x) { x.variants()(col::delayed) = 2; }, {}},
      {[](Material& x) { x.variants()(col::delayed) = 3; }, {}},
      {[](Material& x) { x.variants()(col::delayed) = 4; }, {}},
      {[](Material& x) { x.variants()(col::delayed) = -1; }, {}},
      {[](Material& x) {
         x.law(col::criterion, 6, {10, 20, 30, 1});
         // Delayed-strain code 7 runs on criterion 6 and draws no message.
         x.law(col::delayed, 7, {0, 10});
       },
       {}},
  };
  for (const Case& c : cases) {
    Material x = rock();
    c.edit(x);
    // `check_argillite` takes the columns, the material number used in messages, and the
    // dimension. It returns the messages in order, and an empty list means the material is
    // accepted.
    EXPECT_EQ(check_argillite(x.columns(), 3, c.ndim), c.messages);
  }
  Material other;
  // With no elastic-law column set, the model is not selected, and the out-of-range criterion code
  // draws no message.
  other.variants()(col::criterion) = 21;  // not selected: not the model's to check
  EXPECT_TRUE(check_argillite(other.columns(), 3, 3).empty());
  // The porosity check returns one string, empty when accepted. A porosity of 0.99 passes, and 1
  // itself is refused.
  EXPECT_EQ(check_argillite_porosity(3, 12, 0.99), "");
  EXPECT_EQ(check_argillite_porosity(3, 12, 1.0),
            " Material 3, law ICL 71: porosity 1 of element 12 must lie below 1");
}

// The counts and tolerances of the integration column within their ranges, each refusal naming
// the parameter and its value: beyond them a stress update would run beyond any time (an
// error estimate of 1e8 sub-steps) or a tolerance below the rounding of the stresses could
// never be met.  The defaults below and at 0 stay.  The suction stiffness of elastic-law code
// 3 grows with ln(p/P10): P10 must be positive when P9 is not 0.
TEST(ArgilRecords, CountsAndTolerancesRefused) {
  // Shared pieces of the expected messages for column 79.
  const std::string m = " Material 3, law ICL 79: the ";
  const std::string local = "tolerance of the local iterations P1 = ";
  const std::string error = "error tolerance of a sub-step P6 = ";
  const std::string or_default = " must be 0 or below (the default) or lie in ";
  struct Case {
    int k;
    double value;
    std::vector<std::string> messages;
  };
  // NaN and -inf must be refused, so the range checks cannot pass non-finite values.
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // Range limits are inclusive: 100, 1000 and 1e-14 pass. Values print with six significant
  // digits, so 99999999 appears as 1e+08.
  const std::vector<Case> cases = {
      {5, 99999999,
       {m + "number of sub-steps of the error estimate P5 = 1e+08 must lie in -100 to 100"}},
      {5, 100, {}},
      {5, -3, {}},
      {2, 1001, {m + "iteration limit of the local iterations P2 = 1001 must lie in -1000 to 1000"}},
      {2, 1000, {}},
      {2, -1, {}},
      {3, 1e6, {m + "limit of sub-step reductions P3 = 1e+06 must lie in -10000 to 10000"}},
      {3, -1, {}},
      {3, nan, {m + "limit of sub-step reductions P3 = nan must lie in -10000 to 10000"}},
      {1, 1e-300, {m + local + "1e-300" + or_default + "1e-14 to 1"}},
      {1, 2, {m + local + "2" + or_default + "1e-14 to 1"}},
      {1, 1e-14, {}},
      {1, -1, {}},
      {6, 1e-13, {m + error + "1e-13" + or_default + "1e-12 to 1"}},
      {6, -inf, {m + error + "-inf" + or_default + "1e-12 to 1"}},
      {6, 0.5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k);
    Material x = rock();
    x.law(col::integration, 1, {});
    // Each case sets a single parameter on an empty integration column, so only that parameter can
    // be refused.
    x.set(c.k, col::integration, c.value);
    EXPECT_EQ(check_argillite(x.columns(), 3, 3), c.messages) << c.value;
  }
  Material x = rock();
  x.law(col::integration, 1, {});
  // Code 3 with P9 = 0.5 and P10 = 0 would need ln(p/0). Setting P10 = 1 below clears the refusal.
  x.law(col::elastic, 3, {0.01, 0.25, 0.02, 0, 0.1, 0, 0, 0, 0.5, 0});
  EXPECT_EQ(check_argillite(x.columns(), 3, 3),
            std::vector<std::string>{" Material 3, law ICL 71: the reference mean stress P10 = 0 "
                                     "of code 3 must be positive when P9 is not 0"});
  x.set(10, col::elastic, 1.0);
  EXPECT_TRUE(check_argillite(x.columns(), 3, 3).empty());
}
