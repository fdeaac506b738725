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

// The unsaturated, bonded and two-surface variants: their own parameters from ICL 91, read by
// name, and the values refused because they would divide by zero or make the hardening or the
// surfaces non-finite.
namespace {

// Unsaturated: pc 0.1, rs 0.75, beta 1, kappa_s 0.01, ks 0.2, measure 0, ps0 0.05, flow 2, q2 1.
// Bonded: H 2, x0 0, weights 1 and 0.5, kt 0.1, w_hard 0.3, flow 0, q2 0.
// Two-surface: phi2 32, c0 0.01, psi 5, k1 0.002, exponent 0.5, divisor 1.1, pref 0.1, k2 0.01,
// phi_x 2, c_x 0.05.
Material variant_material(int v) {
  Material m = casm_material(v);
  if (v == 2) m.law(icl::casm_variant, 1, {0.1, 0.75, 1.0, 0.01, 0.2, 0.0, 0.05, 2.0, 1.0});
  if (v == 3) m.law(icl::casm_variant, 1, {2.0, 0.0, 1.0, 0.5, 0.1, 0.3, 0.0, 0.0});
  if (v == 4) m.law(icl::casm_variant, 1, {32.0, 0.01, 5.0, 0.002, 0.5, 1.1, 0.1, 0.01, 2.0, 0.05});
  return m;
}

}  // namespace

TEST(CasmParams, VariantParametersReadByName) {
  const CasmParams u = read_casm_params(variant_material(2).columns());
  EXPECT_EQ(u.variant, Variant::unsaturated);
  EXPECT_EQ((std::vector<double>{u.pc, u.rs, u.beta, u.kappa_s, u.ks, u.measure, u.ps0, u.q2}),
            (std::vector<double>{0.1, 0.75, 1.0, 0.01, 0.2, 0.0, 0.05, 1.0}));
  EXPECT_EQ(u.flow, 2);
  EXPECT_EQ(state_count(u.variant), state2::count);
  const CasmParams b = read_casm_params(variant_material(3).columns());
  EXPECT_EQ((std::vector<double>{b.bond_h, b.x0, b.w_vol, b.w_dev, b.kt, b.w_hard}),
            (std::vector<double>{2.0, 0.0, 1.0, 0.5, 0.1, 0.3}));
  EXPECT_EQ(b.flow, 1);  // 0 counts as 1
  const CasmParams t = read_casm_params(variant_material(4).columns());
  EXPECT_EQ((std::vector<double>{t.phi2, t.c0, t.psi, t.f2_k1, t.f2_exp, t.f2_jdiv, t.f2_pref, t.f2_k2,
                                 t.phi_x, t.c_x}),
            (std::vector<double>{32.0, 0.01, 5.0, 0.002, 0.5, 1.1, 0.1, 0.01, 2.0, 0.05}));
  EXPECT_EQ(f2_base_friction(t), 30.0);  // P7 of ICL 90; phi2 only when P7 is 0
  // Flow rule: the integer part, 0 counting as 1.
  Material m = variant_material(2);
  m.set(8, icl::casm_variant, 3.7);
  EXPECT_EQ(read_casm_params(m.columns()).flow, 3);
}

TEST(CasmParams, VariantRefusals) {
  struct Case {
    int variant;
    std::function<void(Material&)> edit;
    std::vector<std::string> messages;
  };
  const std::string m90 = " Material 4, law ICL 90: ", m = " Material 4, law ICL 91: ";
  auto set = [](int k, double v) { return [=](Material& mat) { mat.set(k, icl::casm_variant, v); }; };
  auto set90 = [](int k, double v) { return [=](Material& mat) { mat.set(k, icl::casm, v); }; };
  const std::vector<Case> cases = {
      {2, [](Material&) {}, {}},
      {3, [](Material&) {}, {}},
      {4, [](Material&) {}, {}},
      // Unsaturated: p0(s) takes ln(p0*/pc) and divides by lambda*(s) - kappa*.
      {2, set(1, 0.0), {m + "reference pressure pc P1 = 0 must be positive"}},
      {2, set(2, 0.05), {m + "ratio rs P2 = 0.05 makes lambda rs = 0.01 not exceed the swelling index kappa P2 = 0.02 of ICL 90"}},
      {2, set(2, -0.5), {m + "ratio rs P2 = -0.5 must not be negative"}},
      {2, [](Material& mat) { mat.set(2, icl::casm_variant, 0.1).set(3, icl::casm_variant, 0.0); }, {}},  // beta 0: lambda(s) = lambda
      {2, set(3, -1.0), {m + "exponent beta P3 = -1 must not be negative"}},
      {2, set(4, -0.01), {m + "suction swelling index kappa_s P4 = -0.01 must not be negative"}},
      {2, set(5, -0.2), {m + "growth of the tensile strength ks P5 = -0.2 must not be negative"}},
      {2, set(7, -0.05), {m + "tensile strength ps0 P7 = -0.05 must not be negative"}},
      {2, set(9, 0.0), {m + "factor on q of flow rule 2 P9 = 0 must be positive"}},
      {2, set(4, NAN), {m + "P4 = nan must be a number"}},
      // Bonded.
      {3, set(1, -1.0), {m + "bonding H P1 = -1 must not be negative"}},
      {3, set(3, -1.0), {m + "weight of the volumetric strain P3 = -1 must not be negative"}},
      {3, set(4, -1.0), {m + "weight of the deviatoric strain P4 = -1 must not be negative"}},
      {3, set(5, -0.1), {m + "tensile strength factor kt P5 = -0.1 must not be negative"}},
      {3, set(2, 1000.0), {m + "reference measure x0 P2 = 1000 makes the bonding at x = 0 not a number"}},
      {3, set(7, 2.0), {m + "factor on q of flow rule 2 P8 = 0 must be positive"}},
      // Two-surface: tan phi2, k1, k2 and Jmax divide.
      {4, set90(7, 90.0), {m90 + "friction angle P7 = 90 of the second surface must lie in (0, 90)"}},
      {4, set90(7, 0.0), {}},  // phi2 of ICL 91 instead
      {4, [](Material& mat) { mat.set(7, icl::casm, 0.0).set(1, icl::casm_variant, 0.0); },
       {m + "friction angle phi2 P1 = 0 (taken as P7 of ICL 90 is 0) must lie in (0, 90)"}},
      {4, set(2, -0.01), {m + "cohesion c0 P2 = -0.01 must not be negative"}},
      {4, set(3, 90.0), {m + "dilatancy angle P3 = 90 must lie in (-90, 90)"}},
      {4, set(4, 0.0), {m + "factor of k1 P4 = 0 must be positive"}},
      {4, set(6, 0.0), {m + "divisor of Jmax P6 = 0 must be positive"}},
      {4, set(8, -0.01), {m + "factor of k2 P8 = -0.01 must be positive"}},
      {4, [](Material& mat) { mat.set(2, icl::casm_variant, 0.0).set(7, icl::casm_variant, 0.0); },
       {m + "reference pressure P7 = 0 must make c0/tan phi2 + P7 positive"}},
      {4, set(9, -1.0), {m + "growth of the friction angle P9 = -1 must not be negative"}},
      {4, set(10, -1.0), {m + "growth of the cohesion P10 = -1 must not be negative"}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Material mat = variant_material(cases[k].variant);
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

// Initial state of the other variants: the void ratio in the variant's own pair; p0* of the
// unsaturated and bonded variants is not computed from the stress (P9 = 0 with no history
// value is refused); the bonded variant writes the bonding of its initial x and what follows,
// the two-surface variant computes p0 from the stress like the saturated one and writes c(x)
// and phi2(x).
TEST(CasmInitialState, OtherVariants) {
  const Vec6 sig = stress_of(1.0, 0.4, -0.2);
  auto pair = [](const std::vector<double>& hv, int i) { return hv[2 * i - 1]; };
  {
    CasmParams prm = unsaturated_clay();
    std::vector<double> hv(30, 0.0);
    EXPECT_EQ(casm_initial_state(prm, sig, 0.2, 3, {hv.data(), 30}),
              " Material 3, law ICL 90: the initial preconsolidation pressure p0 = 0 must be positive");
    prm.p0 = 1.5;
    ASSERT_EQ(casm_initial_state(prm, sig, 0.2, 3, {hv.data(), 30}), "");
    EXPECT_EQ(pair(hv, state2::p0), 1.5);
    EXPECT_EQ(pair(hv, state2::e), 0.25);
  }
  {
    CasmParams prm = bonded_clay();
    std::vector<double> hv(30, 0.0);
    EXPECT_NE(casm_initial_state(prm, sig, 0.2, 3, {hv.data(), 30}), "");
    prm.p0 = 1.5;
    hv[2 * state3::x - 2] = 0.5;  // initial x
    ASSERT_EQ(casm_initial_state(prm, sig, 0.2, 3, {hv.data(), 30}), "");
    const double b = 2.0 * std::exp(-0.5);
    EXPECT_EQ(pair(hv, state3::x), 0.5);
    EXPECT_DOUBLE_EQ(pair(hv, state3::b), b);
    EXPECT_DOUBLE_EQ(pair(hv, state3::p0b), (1.0 + b) * 1.5);
    EXPECT_DOUBLE_EQ(pair(hv, state3::pt), 0.1 * b * 1.5);
    EXPECT_EQ(pair(hv, state3::e), 0.25);
    for (int i = 1; i <= 15; ++i) EXPECT_EQ(hv[2 * i - 2], hv[2 * i - 1]) << "pair " << i;
  }
  {
    const CasmParams prm = two_surface_clay();
    std::vector<double> hv(30, 0.0);
    hv[2 * state4::x - 2] = 0.002;
    ASSERT_EQ(casm_initial_state(prm, sig, 0.2, 3, {hv.data(), 30}), "");
    EXPECT_NEAR(casm_f1(prm, gen(sig, pair(hv, state4::p0))), 0.0, 1e-13);
    EXPECT_EQ(pair(hv, state4::e), 0.25);
    EXPECT_DOUBLE_EQ(pair(hv, state4::c), 0.012);
    EXPECT_DOUBLE_EQ(pair(hv, state4::phi2), 30.2);
  }
}
