#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "casm_fixture.hpp"
#include "mechanics/casm/casm_integration.hpp"
#include "mechanics/casm/casm_params.hpp"

using namespace porvane;
using namespace porvane::mechanics::casm;
using namespace porvane::mechanics::casm::test;
using porvane::mech::test::Material;
namespace icl = porvane::mech::icl;

namespace {

// nu, kappa, lambda, r, n, M, phi, e0, p0 of the saturated variant.
Material casm_material(int variant = 1) {
  Material m;
  m.law(icl::elasticity, 1, {100.0, 0.0, 0.3});
  m.law(icl::casm, variant, {0.3, 0.02, 0.2, 2.0, 2.0, 1.2, 30.0, 0.8, 1.5});
  return m;
}

}  // namespace

TEST(CasmParams, ReadOnceWithNamedFields) {
  const CasmParams p = read_casm_params(casm_material().columns());
  EXPECT_EQ(p.variant, Variant::saturated);
  EXPECT_DOUBLE_EQ(p.nu, 0.3);
  EXPECT_DOUBLE_EQ(p.kappa, 0.02);
  EXPECT_DOUBLE_EQ(p.lambda, 0.2);
  EXPECT_DOUBLE_EQ(p.r, 2.0);
  EXPECT_DOUBLE_EQ(p.n, 2.0);
  EXPECT_DOUBLE_EQ(p.m, 1.2);
  EXPECT_DOUBLE_EQ(p.phi, 30.0);
  EXPECT_DOUBLE_EQ(p.e0, 0.8);
  EXPECT_DOUBLE_EQ(p.p0, 1.5);
  EXPECT_DOUBLE_EQ(p.tol, 1e-6);
  EXPECT_EQ(state_count(p.variant), state1::count);
}

// Every refusal of the CASM column when the material is read; each row edits the clay above.
TEST(CasmParams, RefusedMaterials) {
  struct Case {
    std::function<void(Material&)> edit;
    std::vector<std::string> messages;
  };
  const std::string m = " Material 4, law ICL 90: ";
  auto set = [](int k, double v) { return [=](Material& mat) { mat.set(k, icl::casm, v); }; };
  auto variant = [](int v) { return [=](Material& mat) { mat.variants()(icl::casm) = v; }; };
  const std::vector<Case> cases = {
      {[](Material&) {}, {}},
      {variant(0), {}},
      {variant(-1), {}},
      {variant(2), {m + "variant 2 is not available in this build"}},
      {variant(3), {m + "variant 3 is not available in this build"}},
      {variant(4), {m + "variant 4 is not available in this build"}},
      {variant(5), {m + "variant 5 is not defined"}},
      {set(1, 0.5), {m + "Poisson's ratio P1 = 0.5 must lie in (-1, 0.5)"}},
      {set(1, -1.0), {m + "Poisson's ratio P1 = -1 must lie in (-1, 0.5)"}},
      {set(1, -0.99), {}},
      {set(2, 0.0), {m + "swelling index kappa P2 = 0 must be positive"}},
      {set(2, 0.2), {m + "compression index lambda P3 = 0.2 must exceed the swelling index kappa P2 = 0.2"}},
      {set(3, 0.01), {m + "compression index lambda P3 = 0.01 must exceed the swelling index kappa P2 = 0.02"}},
      {set(4, 1.0), {m + "spacing ratio r P4 = 1 must be greater than 1"}},
      {set(4, 0.5), {m + "spacing ratio r P4 = 0.5 must be greater than 1"}},
      {set(5, 0.0), {m + "stress-state exponent n P5 = 0 must be positive"}},
      {set(6, -1.2), {m + "critical-state stress ratio M P6 = -1.2 must be positive"}},
      {set(5, NAN), {m + "stress-state exponent n P5 = nan must be positive"}},
      // Several faults: one message each.
      {[](Material& mat) {
         mat.set(2, icl::casm, -0.1);
         mat.set(6, icl::casm, 0.0);
       },
       {m + "swelling index kappa P2 = -0.1 must be positive",
        m + "critical-state stress ratio M P6 = 0 must be positive"}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Material mat = casm_material();
    cases[k].edit(mat);
    EXPECT_EQ(check_casm_params(mat.columns(), 4), cases[k].messages) << "case " << k;
  }
}

// Initial state: p0 from the history, from P9, or the value that puts the initial stress on
// F1; e0 from P8 or the porosity; both slots of every pair set.
TEST(CasmInitialState, PreconsolidationAndVoidRatio) {
  const Vec6 sig = stress_of(1.0, 0.4, -0.2);
  struct Case {
    double hv1, p9, e8;
    double p0;  // expected; 0: on F1 through sig
    double e0;
  };
  const Case cases[] = {
      {2.5, 1.5, 0.8, 2.5, 0.8},   // a positive value already in the history wins
      {0.0, 1.5, 0.8, 1.5, 0.8},   // P9
      {-3.0, 1.5, 0.0, 1.5, 0.25},  // a negative history value is ignored; e from porosity 0.2
      {0.0, 0.0, 0.8, 0.0, 0.8},   // computed from the stress
  };
  for (const Case& c : cases) {
    CasmParams prm = clay();
    prm.p0 = c.p9;
    prm.e0 = c.e8;
    std::vector<double> hv(30, 7.0);
    hv[0] = c.hv1;
    const std::string refusal = casm_initial_state(prm, sig, 0.2, 1, {hv.data(), 30});
    ASSERT_EQ(refusal, "");
    if (c.p0 > 0.0) {
      EXPECT_DOUBLE_EQ(hv[0], c.p0);
    } else {
      EXPECT_NEAR(casm_f1(prm, gen(sig, hv[0])), 0.0, 1e-13);
      EXPECT_GT(hv[0], 1.0);
    }
    EXPECT_DOUBLE_EQ(hv[1], hv[0]);
    EXPECT_DOUBLE_EQ(hv[4], c.e0);
    EXPECT_DOUBLE_EQ(hv[5], c.e0);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(hv[2 * i - 2], hv[2 * i - 1]) << "pair " << i;
  }
}

// A preconsolidation pressure that is not positive would leave the point elastic for ever
// (every yield test false): refused with the material named.
TEST(CasmInitialState, NonPositivePreconsolidationRefused) {
  struct Case {
    double p9;
    Vec6 sig;
    std::string message;
  };
  const std::string m = " Material 6, law ICL 90: the initial preconsolidation pressure p0 = ";
  const Case cases[] = {
      {-50.0, stress_of(1.0, 0.0, 0.0), m + "-50 must be positive"},
      {0.0, stress_of(-1.0, 0.0, 0.0), m + "-1 must be positive"},
      {0.0, stress_of(0.0, 0.0, 0.0), m + "nan must be positive"},
  };
  for (const Case& c : cases) {
    CasmParams prm = clay();
    prm.p0 = c.p9;
    std::vector<double> hv(30, 0.0);
    const std::vector<double> before = hv;
    EXPECT_EQ(casm_initial_state(prm, c.sig, 0.3, 6, {hv.data(), 30}), c.message);
    EXPECT_EQ(hv, before);
  }
}
