/*
 * Tests that the BExM material cards (laws ICL 81 to 88) are read into named parameter fields,
 * that `check_bexm_params` refuses bad values with messages naming the material, law and
 * parameter, and that `bexm_initial_state` fills the history. One fixture material is read and
 * compared field by field with `clay()`. Single entries are then changed with `set` or `variants`
 * to produce one refusal each. The initial state works on a history of `bexm_nhv` values kept as
 * start/end pairs, and its refusals name the element and the material.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "bexm_fixture.hpp"
#include "mechanics/bexm/bexm_integration.hpp"
#include "mechanics/bexm/bexm_params.hpp"

using namespace porvane;
using namespace porvane::mechanics::bexm;
using namespace porvane::mechanics::bexm::test;
using porvane::mech::test::Material;

namespace {

// A complete BExM card set: ICL 81 to 88 as the clay of the fixture.
Material bexm_material() {
  // Each card gives the law, its variant and the parameters P1, P2, ... in order. ICL 81 P2 = 0.02
  // keeps the microstructure active. ICL 86 variant 0 takes the microstructural suction from the
  // macrostructural one, and its P10 = 3.5 is read as `s_micro0`.
  Material m;
  m.law(81, 1, {0.01, 0.02, 0.0, 0.0, 0.005, 0.3, 0.1, 0.1});
  m.law(82, 1, {0.0, 0.2, 0.8, 1.1, 2.0, 0.9, 1.1, 2.0});
  m.law(83, 1, {1.0, 0.0, 0.75, 0.5, 0.1, 0.1, 0.01});
  m.law(85, 1, {0.5});
  m.law(86, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3.5});
  m.law(87, 1, {0.1, 0.0});
  m.law(88, 1, {1e-9, 1e-2, 0.0, 2e-4});
  return m;
}

}  // namespace

TEST(BexmParams, ReadOnceWithNamedFields) {
  Material mat = bexm_material();
  BexmParams p = read_bexm_params(mat.columns());
  const BexmParams c = clay();
  EXPECT_DOUBLE_EQ(p.kappa, c.kappa);
  EXPECT_DOUBLE_EQ(p.kappa_m, c.kappa_m);
  EXPECT_DOUBLE_EQ(p.kappa_s, c.kappa_s);
  EXPECT_DOUBLE_EQ(p.nu, c.nu);
  // Fields that `clay()` does not fix are checked against the cards directly: both lower
  // bulk-modulus bounds are 0.1 on ICL 81, and `chi_w` is ICL 82 P2.
  EXPECT_DOUBLE_EQ(p.k_macro_min, 0.1);
  EXPECT_DOUBLE_EQ(p.k_micro_min, 0.1);
  EXPECT_DOUBLE_EQ(p.chi_w, 0.2);
  EXPECT_DOUBLE_EQ(p.f_sd0, 0.8);
  EXPECT_DOUBLE_EQ(p.f_sd1, 1.1);
  EXPECT_DOUBLE_EQ(p.n_sd, 2.0);
  EXPECT_DOUBLE_EQ(p.f_si0, 0.9);
  EXPECT_DOUBLE_EQ(p.f_si1, 1.1);
  EXPECT_DOUBLE_EQ(p.n_si, 2.0);
  EXPECT_DOUBLE_EQ(p.m, 1.0);
  EXPECT_DOUBLE_EQ(p.r, 0.75);
  EXPECT_DOUBLE_EQ(p.beta, 0.5);
  EXPECT_DOUBLE_EQ(p.pc, 0.1);
  EXPECT_DOUBLE_EQ(p.k, 0.1);
  EXPECT_DOUBLE_EQ(p.ps0, 0.01);
  EXPECT_DOUBLE_EQ(p.alpha, 0.5);
  EXPECT_DOUBLE_EQ(p.lambda0, 0.1);
  EXPECT_DOUBLE_EQ(p.eta, 0.0);
  EXPECT_DOUBLE_EQ(p.tol, 1e-9);
  EXPECT_DOUBLE_EQ(p.tol_e, 1e-2);
  EXPECT_DOUBLE_EQ(p.band, 2e-4);
  EXPECT_EQ(p.micro_suction, 0);
  EXPECT_DOUBLE_EQ(p.s_micro0, 3.5);
  // The complete card set draws no message when checked as material 4.
  EXPECT_TRUE(check_bexm_params(mat.columns(), 4).empty());

  // The exponents of the interaction functions and the band of the initial lines default.
  mat.set(5, 82, 0.0).set(8, 82, 0.0).set(4, 88, 0.0);
  p = read_bexm_params(mat.columns());
  EXPECT_DOUBLE_EQ(p.n_sd, 1.0);
  EXPECT_DOUBLE_EQ(p.n_si, 1.0);
  EXPECT_DOUBLE_EQ(p.band, 1e-4);

  // A material without the model is not checked.
  Material other;
  other.law(81, 0, {});
  EXPECT_TRUE(check_bexm_params(other.columns(), 1).empty());
}

TEST(BexmParams, RefusedWhenTheMaterialIsRead) {
  // `k` and `icl` select the parameter to change, and `k = 0` changes none, so only `variant86`
  // acts. `messages` is the exact list expected, in order.
  struct Case {
    const char* what;
    int k, icl;
    double value;
    int variant86;
    std::vector<std::string> messages;
  };
  // Setting ICL 87 P1 to 0.01 gives two messages, because lambda(0) r = 0.01 x 0.75 = 0.0075 also
  // falls below kappa = 0.01.
  const std::vector<Case> cases{
      {"tolerance", 1, 88, 0.0, 0,
       {" Material 3, law ICL 88: tolerance P1 = 0 must lie in [1e-12, 1]"}},
      {"tolerance below round-off", 1, 88, 1e-300, 0,
       {" Material 3, law ICL 88: tolerance P1 = 1e-300 must lie in [1e-12, 1]"}},
      {"tolerance above 1", 1, 88, 5.0, 0,
       {" Material 3, law ICL 88: tolerance P1 = 5 must lie in [1e-12, 1]"}},
      {"tolerance of the predictor", 2, 88, -1e-3, 0,
       {" Material 3, law ICL 88: tolerance of the elastic predictor P2 = -0.001 must lie in [1e-12, 1]"}},
      {"tolerance of the predictor below round-off", 2, 88, 1e-13, 0,
       {" Material 3, law ICL 88: tolerance of the elastic predictor P2 = 1e-13 must lie in [1e-12, 1]"}},
      {"tolerance of the predictor not a number", 2, 88, std::nan(""), 0,
       {" Material 3, law ICL 88: tolerance of the elastic predictor P2 = nan must lie in [1e-12, 1]"}},
      {"chi_w with the microstructure", 2, 82, 1.0, 0,
       {" Material 3, law ICL 82: microstructural strain weight chi_w P2 = 1 must be below 1 while the "
       "microstructure is active (ICL 81 P2 = 0.02)"}},
      {"K_M,min", 7, 81, 0.0, 0,
       {" Material 3, law ICL 81: lower bound of the macrostructural bulk modulus P7 = 0 must be positive"}},
      {"Poisson's ratio at 0.5", 6, 81, 0.5, 0, {" Material 3, law ICL 81: Poisson's ratio P6 = 0.5 must lie in (-1, 0.5)"}},
      {"Poisson's ratio at -1", 6, 81, -1.0, 0, {" Material 3, law ICL 81: Poisson's ratio P6 = -1 must lie in (-1, 0.5)"}},
      {"kappa", 1, 81, 0.0, 0,
       {" Material 3, law ICL 81: macrostructural compressibility kappa P1 = 0 must be positive"}},
      {"lambda(0) <= kappa", 1, 87, 0.01, 0,
       {" Material 3, law ICL 87: compressibility lambda(0) P1 = 0.01 must exceed the macrostructural "
        "compressibility kappa ICL 81 P1 = 0.01",
        " Material 3, law ICL 83: ratio r P3 = 0.75 gives lambda(0) r = 0.0075, which must exceed the "
        "macrostructural compressibility kappa ICL 81 P1 = 0.01"}},
      {"lambda(0) r <= kappa", 3, 83, 0.05, 0,
       {" Material 3, law ICL 83: ratio r P3 = 0.05 gives lambda(0) r = 0.005, which must exceed the "
       "macrostructural compressibility kappa ICL 81 P1 = 0.01"}},
      {"pc", 5, 83, 0.0, 0, {" Material 3, law ICL 83: reference stress of the LC curve pc P5 = 0 must be positive"}},
      {"itycl(86)", 0, 0, 0.0, 2,
       {" Material 3, law ICL 86: variant 2 is not defined (0: the microstructural suction follows the "
       "macrostructural one, 1: it is read from history slot 77)"}},
  };
  for (const Case& c : cases) {
    Material mat = bexm_material();
    if (c.k > 0) mat.set(c.k, c.icl, c.value);
    // The variant of ICL 86 is written in every case; it is 0 in all cases but the last.
    mat.variants()(86) = c.variant86;
    EXPECT_EQ(check_bexm_params(mat.columns(), 3), c.messages) << c.what;
  }
  // chi_w = 1 is harmless without the microstructure.
  Material mat = bexm_material();
  // ICL 81 P2 = 0 switches the microstructure off, so the `chi_w` bound no longer applies.
  mat.set(2, 82, 1.0).set(2, 81, 0.0);
  EXPECT_TRUE(check_bexm_params(mat.columns(), 3).empty());
  // Both ends of the tolerances' range are accepted.
  for (double tol : {1e-12, 1.0}) {
    Material ends = bexm_material();
    ends.set(1, 88, tol).set(2, 88, tol);
    EXPECT_TRUE(check_bexm_params(ends.columns(), 3).empty()) << tol;
  }
}

TEST(BexmInitialState, LinesSlotsAndRefusals) {
  BexmParams prm = clay();
  prm.band = 2e-4;
  prm.s_micro0 = 3.5;
  BexmInitial init;
  init.sig = vec(-0.5, -0.4, -0.3, 0.05, 0.0, -0.02);  // total stress, tension positive
  init.pl = 0.1;
  init.pg = 0.1;
  init.porosity = 0.4;
  init.element = 12;
  init.imat = 2;
  // This overrides the earlier `pl`, so the suction is pg - pl = 0.1 - (-2.0) = 2.1.
  init.pl = -2.0;  // suction 2.1
  std::vector<double> hv(bexm_nhv, 0.0);
  hv[1] = 0.8;   // p0* in the end slot
  hv[7] = 0.15;  // n_m
  hv[9] = 4.0;   // an end value carried to its start slot
  Messages msgs = bexm_initial_state(prm, init, view(hv));
  EXPECT_TRUE(msgs.empty());
  // The total mean stress is (-0.5 - 0.4 - 0.3)/3 = -0.4. With compression taken positive and pg =
  // 0.1 subtracted, this gives p = 0.3, so the two lines lie `band` = 2e-4 on either side of p + s
  // = 2.4.
  const double p_eff = 0.4 - 0.1, s = 2.1;
  EXPECT_DOUBLE_EQ(hv[3], p_eff + s - 2e-4);  // X_SD
  EXPECT_DOUBLE_EQ(hv[5], p_eff + s + 2e-4);  // X_SI
  // The end slots of pairs 11 to 16 hold the total stress with its sign flipped; pg is not
  // subtracted there.
  for (int i = 1; i <= 6; ++i) EXPECT_DOUBLE_EQ(hv[static_cast<std::size_t>(20 + 2 * i - 1)], -init.sig(i));
  // `s_micro0` fills both slots of pair 39, the microstructural suction read under variant 1.
  EXPECT_DOUBLE_EQ(hv[76], 3.5);
  EXPECT_DOUBLE_EQ(hv[77], 3.5);
  // After the call, every start slot equals its end slot.
  for (std::size_t k = 0; k + 1 < hv.size(); k += 2) EXPECT_EQ(hv[k], hv[k + 1]) << "slot " << k + 1;
  EXPECT_DOUBLE_EQ(hv[0], 0.8);

  // Lines already given are kept.
  std::vector<double> given(bexm_nhv, 0.0);
  // X_SD and X_SI given in their end slots are kept rather than rebuilt from p + s and the band,
  // and they are copied to their start slots.
  given[1] = 0.8;
  given[3] = 1.5;
  given[5] = 2.5;
  EXPECT_TRUE(bexm_initial_state(prm, init, view(given)).empty());
  EXPECT_EQ(given[2], 1.5);
  EXPECT_EQ(given[4], 2.5);

  // Refusals naming the element.
  struct Case {
    double p0s, n_micro;
    std::vector<std::string> messages;
  };
  // Each case starts from a fresh zero history. p0* must be positive and n_m must lie in [0, n).
  // Here n_m = 0.4 equals the porosity, so it is refused, and two faults give two messages in slot
  // order.
  const std::vector<Case> cases{
      {0.0, 0.15, {" Element 12, material 2, law ICL 81: the initial preconsolidation stress p0* = 0 (history slot 2) must be positive"}},
      {0.8, -0.01, {" Element 12, material 2, law ICL 81: the initial microstructural porosity = -0.01 (history slot 8) must lie in [0, n) with the porosity n = 0.4"}},
      {-1.0, 0.4,
       {" Element 12, material 2, law ICL 81: the initial preconsolidation stress p0* = -1 (history slot 2) must be positive",
        " Element 12, material 2, law ICL 81: the initial microstructural porosity = 0.4 (history slot 8) must lie in [0, n) with the porosity n = 0.4"}},
  };
  for (const Case& c : cases) {
    std::vector<double> h(bexm_nhv, 0.0);
    h[1] = c.p0s;
    h[7] = c.n_micro;
    EXPECT_EQ(bexm_initial_state(prm, init, view(h)), c.messages);
  }
}
