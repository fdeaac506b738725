#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "law_fixture.hpp"
#include "mechanics/laws/law_checks.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

using Edit = std::function<void(Material&)>;

Edit variant(int icl_number, int v) {
  return [=](Material& m) { m.variants()(icl_number) = v; };
}
Edit card(int icl_number, int v, std::vector<double> p) {
  return [=](Material& m) {
    m.law(icl_number, v, {});
    for (std::size_t k = 0; k < p.size(); ++k) m.set(static_cast<int>(k) + 1, icl_number, p[k]);
  };
}
Edit both(Edit a, Edit b) {
  return [=](Material& m) {
    a(m);
    b(m);
  };
}

}  // namespace

// Every refusal of the mechanical law columns of one material: the message names material
// and law.  Each row starts from linear elasticity E = 100, nu = 0.3.
TEST(MechLawChecks, RefusedMaterials) {
  struct Case {
    Edit setup;
    std::vector<std::string> messages;
    int ndim = 3;
  };
  const std::string m = " Material 3, law ICL ";
  const std::string advanced = "cannot be combined with an advanced model (ICL 21, 70, 71, 81 or 90)";
  const Edit tp_model = variant(icl::tp, 1);
  const std::vector<Case> cases = {
      // Variants without a law.
      {variant(icl::elasticity, 0), {m + "1: variant 0 is not defined"}},
      {variant(icl::elasticity, 9), {m + "1: variant 9 is not defined"}},
      {variant(icl::elasticity, 14), {m + "1: variant 14 is not defined"}},
      {variant(icl::elasticity, 17), {m + "1: variant 17 is not defined"}},
      {variant(icl::elasticity, 21), {m + "1: variant 21 is not defined"}},
      {variant(icl::elasticity, 23), {m + "1: variant 23 is not defined"}},
      {card(icl::creep, 0, {1e6, 1e6}), {m + "2: variant 0 is not defined"}},
      {card(icl::creep, 8, {0.0, 1e6}), {m + "2: variant 8 is not defined"}},
      {card(icl::creep, 9, {1e6}), {m + "2: variant 9 is not defined"}},
      {card(icl::second_creep, 2, {1e-3}), {m + "3: variant 2 is not defined"}},
      {card(icl::second_creep, 4, {1e-3}), {m + "3: variant 4 is not defined"}},
      {card(icl::second_creep, 3, {1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 2.0}),
       {m + "3: sub-variant P10 = 2 of variant 3 is not defined (0 or 1)"}},
      // Parameters out of range.
      {card(icl::elasticity, 1, {100, 0, 0.5}), {m + "1: Poisson's ratio P3 = 0.5 must lie in (-1, 0.5)"}},
      {card(icl::elasticity, 2, {100, 0, -1}), {m + "1: Poisson's ratio P3 = -1 must lie in (-1, 0.5)"}},
      {card(icl::elasticity, 5, {100, 0, 0.3, 0.6}),
       {m + "1: Poisson's ratio P4 = 0.6 must lie in (-1, 0.5)"}},
      {card(icl::elasticity, 8, {100, 0.5, 0.3}), {m + "1: Poisson's ratio P2 = 0.5 must lie in (-1, 0.5)"}},
      // Joint laws: stiffnesses, width and, when they slide, the reference normal stress.
      {card(icl::elasticity, 15, {2e-3, 0, 1000, 1e-4, 0, 0, 0, 0.5}),
       {m + "1: the shear stiffness P2 = 0 of variant 15 must be positive",
        m + "1: the joint width P7 = 0 of variant 15 must be positive",
        m + "34: the reference normal stress P10 = 0 of variant 15 must be positive"}},
      {both(card(icl::elasticity, 16, {-1, 500, 0}), card(icl::vp_time, 1, {0.1, 30})),
       {m + "1: the normal stiffness factor P1 = -1 of variant 16 must be positive",
        m + "1: the modulus along the joint P3 = 0 of variant 16 must be positive",
        m + "34: the reference normal stress P10 = 0 of variant 16 must be positive"}},
      // Viscoplastic mechanisms: switched on by ICL 35 without a fluidity; F0 = 0; the
      // loading-collapse curve of the suction form and the suction factor K.
      {card(icl::vp_yield, 1, {2.0}),
       {m + "34: the viscoplastic mechanisms (P1 of ICL 35 > 0) need the fluidity P1 = 0 of ICL 34 to be positive",
        m + "34: the reference yield value F0 = P3 of the viscoplastic mechanisms cannot be 0"}},
      {both(card(icl::vp_time, 0, {1e-6, 2, 0}), card(icl::vp_yield, 1, {1.0})),
       {m + "34: the reference yield value F0 = P3 of the viscoplastic mechanisms cannot be 0"}},
      {both(both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0})),
            card(icl::vp_suction, 4, {0.02, 0.2, 0.5, 1, 0.1})),
       {m + "36: variant 4 of the loading-collapse curve is not defined (1, 2 or 3)"}},
      {both(both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0, 0, 0, 0, 1.2, 0, 0, 0, 1, -0.5})),
            card(icl::vp_suction, 1, {0.2, 0.2, 0.5, 1, 0})),
       {m + "36: lambda0 = P2 = 0.2 must differ from kappa = P1",
        m + "36: the reference pressure pc = P5 = 0 of variant 1 must be positive",
        m + "35: K0 = P10 = -0.5 cannot be negative with K_inf = P5 > 0"}},
      // State surface: a positive a1 and a variant without a law.
      {card(icl::state_surface, 1, {0.01}), {m + "4: a1 = P1 = 0.01 of the state surface cannot be positive"}},
      {card(icl::state_surface, 6, {-0.01}), {m + "4: variant 6 is not defined"}},
      {both(card(icl::elasticity, 1, {100, 0, 0.3}), card(icl::damage, 2, {0.1, 0, 0, 1e-3, 0})),
       {m + "32: the damage scale P5 = 0 of variant 2 must be positive"}},
      // Cross-anisotropic elasticity: a positive-definite material in two or three dimensions.
      {card(icl::elasticity, 6, {0, 5, 0.25, 0.2, 0, 0, 0, 3}), {m + "1: variant 6: E1 P1 = 0 must be positive"}},
      {card(icl::elasticity, 6, {10, -5, 0.25, 0.2, 0, 0, 0, 3}), {m + "1: variant 6: E2 P2 = -5 must be positive"}},
      {card(icl::elasticity, 6, {10, 5, 0.25, 0.2}), {m + "1: variant 6: G2 P8 = 0 must be positive"}},
      {card(icl::elasticity, 6, {10, 5, -1, 0.2, 0, 0, 0, 3}), {m + "1: variant 6: nu1 P3 = -1 must be above -1"}},
      {card(icl::elasticity, 6, {10, 1, 0.25, 0.7, 0, 0, 0, 3}),
       {m + "1: variant 6: 1 - nu1 - 2 (E1/E2) nu2^2 = -9.05 must be positive (P1, P2, P3, P4)"}},
      {card(icl::elasticity, 6, {10, 5, 0.25, 0.2, 0, 0, 0, 3}),
       {m + "1: variant 6 (cross-anisotropic) needs a two- or three-dimensional problem"}, 1},
      // Creep: positive viscosities, Poisson's ratios of a spring, usable salt limits.
      {card(icl::creep, 1, {0, 1e-3}), {m + "2: variant 1: the grain size P1 = 0 must be positive"}},
      {card(icl::creep, 1, {1e-3, 1e-3, 0, 0, 0, 0, 0, 0.3, 0.3}),
       {m + "2: variant 1: emaxv P7 = 0 must be positive when emaxd P8 or enat P9 is set"}},
      {card(icl::creep, 1, {1e-3, 1e-3, 0, 0, 0, 0, -0.1, 0.3}),
       {m + "2: variant 1: emaxv P7 = -0.1 must be positive when emaxd P8 or enat P9 is set"}},
      {card(icl::creep, 4, {1e6, 0}), {m + "2: variant 4: the shear viscosity P2 = 0 must be positive"}},
      {card(icl::creep, 2, {-1e6, 1e7}), {m + "2: variant 2: the bulk viscosity P1 = -1e+06 must be positive"}},
      {card(icl::creep, 6, {1e6, 0, 1}),
       {m + "2: variant 6: the ratio of shear to bulk viscosity P5 = 0 must be positive"}},
      {card(icl::creep, 11, {1e3, 0.5, 1e6, 1e6}), {m + "2: variant 11: Poisson's ratio P2 = 0.5 must lie in (-1, 0.5)"}},
      {card(icl::creep, 11, {1e3, 0.3, 1e6, 0}),
       {m + "2: variant 11: the shear viscosity of the Kelvin dashpot P4 = 0 must be positive"}},
      {card(icl::creep, 12, {0, 1e6, 1e3, -1, 1e6, 1e6}),
       {m + "2: variant 12: Poisson's ratio P4 = -1 must lie in (-1, 0.5)",
        m + "2: variant 12: the bulk viscosity of the Maxwell dashpot P1 = 0 must be positive"}},
      {card(icl::creep, 16, {1e6, 1e6, 1, 1, 0, 1e6}),
       {m + "2: variant 16: the bulk viscosity of the Kelvin dashpot P5 = 0 must be positive"}},
      {card(icl::creep, 13, {}),
       {m + "2: variant 13 dashpot: eta1 P1 = 0 must be positive", m + "2: variant 13 dashpot: eta2 P2 = 0 must be positive",
        m + "2: variant 13 dashpot: etaG P5 = 0 must be positive"}},
      {card(icl::creep, 14, {10, 5, 0.25, 0.2, 3, 100, 5, 30}),
       {m + "2: variant 14 Kelvin dashpot: 1 - nu1 - 2 (eta1/eta2) nu2^2 = -0.85 must be positive (P6, P7, P3, P4)"}},
      {card(icl::creep, 15, {2, 1, 1, 1, 1, 1, 1, 1, 1}),
       {m + "2: variant 15 Maxwell dashpot: 1 - nu1 - 2 (eta1/eta2) nu2^2 = -0.4504 must be positive (P1, P2, 0.49, 0.49)"}, 2},
      {card(icl::creep, 13, {1, 1, 0.2, 0.2, 0.5}), {m + "2: variant 13 (cross-anisotropic) needs a two- or three-dimensional problem"}, 1},
      {card(icl::creep, 17, {}), {m + "2: variant 17 is not defined"}},
      // Second creep mechanism: usable salt limits; the creep work of variant 3 in history
      // variables of its own.
      {card(icl::second_creep, 1, {1e-3, 0, 5, 0, 0, 0, 0, 0.3, 0.3}),
       {m + "3: emaxv P7 = 0 must be positive when emaxd P8 or enat P9 is set"}},
      {both(card(icl::second_creep, 3, {1e-3}), card(icl::damage, 1, {0.01})),
       {m + "3: variant 3 cannot be combined with damage (ICL 32), ICL 2 variants above 10, ICL 33 or the"
            " viscoplastic mechanisms: their history variables would overlap"}},
      {both(card(icl::second_creep, 3, {1e-3}), card(icl::creep, 11, {1e3, 0.3, 1e6, 1e6})),
       {m + "3: variant 3 cannot be combined with damage (ICL 32), ICL 2 variants above 10, ICL 33 or the"
            " viscoplastic mechanisms: their history variables would overlap"}},
      {card(icl::evp, 3, {1, 0, 0, 0, 0, 0, 0, 0.2}),
       {m + "3: emaxv P7 = 0 must be positive for the salt creep of ICL 33 variant 3 (P8 > 0)",
        m + "33: variant 3 with P8 > 0 takes its viscosity from the salt creep law of ICL 3, whose P1 must be positive"}},
      // Elasto-viscoplastic law: variants without a law and parameters its surfaces cannot
      // do without.
      {card(icl::evp, 0, {1.0}), {m + "33: variant 0 is not defined"}},
      {card(icl::evp, 30, {1.0}), {m + "33: variant 30 is not defined"}},
      {both(card(icl::evp, 3, {1, 1, 0, 0, 0, 0, 0, 0.2}), card(icl::second_creep, 1, {0, 0, 0, 0, 0, 0, 0.2})),
       {m + "33: variant 3 with P8 > 0 takes its viscosity from the salt creep law of ICL 3, whose P1 must be positive"}},
      {card(icl::evp, 4, {1, 1, 0, 0, 0.1, 0, 0, 0, 0, 3.5}), {m + "33: the slope P10 = 3.5 of variant 4 must lie in [0, 3]"}},
      {card(icl::evp, 5, {1, 1, 0, 0, 0.1, 0, 0, 0, 0, -1}), {m + "33: the slope P10 = -1 of variant 5 must lie in [0, 3]"}},
      {card(icl::evp, 7, {1, 1, 0, 0, 0.1, 1, 1, 0.5}), {m + "33: the width P9 of variant 7 must not be 0"}},
      {card(icl::evp, 11, {1, 1, 0, 0, 0.1, 0}), {m + "33: the friction angle P6 = 0 of variant 11 must lie in (0, 90) degrees"}},
      {card(icl::evp, 12, {1, 1, 0, 0.01, 0.1, 30, 0.1, 90}),
       {m + "33: the friction angle P8 = 90 of variant 12 must lie in (0, 90) degrees"}},
      {card(icl::evp, 16, {1, 1, 0, 0, 0.1, 30, 30}),
       {m + "33: the transition angle P7 = 30 of variant 16 must be below 30 degrees"}},
      {card(icl::evp, 15, {1, 1, 0, 0, 0.1, 30, 0, 1}), {m + "33: the normal-stress scale P7 of variant 15 must not be 0"}},
      {card(icl::evp, 20, {1, 1, 0, 0, 5, 0.5, 10, 35}),
       {m + "33: the transition angle P8 = 35 of variant 20 must be below 30 degrees"}},
      {card(icl::evp, 21, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 0}),
       {m + "33: the uniaxial compressive strength P9 = 0 of variant 21 must be positive"}},
      {card(icl::evp, 26, {1, 1, 0, 0, 5, 0.5, -10}),
       {m + "33: the uniaxial compressive strength P7 = -10 of variant 26 must be positive"}},
      // Hardening values of ICL 33 and of the viscoplastic mechanisms in the same history
      // variables.
      {both(card(icl::evp, 3, {1, 1}), both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0}))),
       {m + "33: variant 3 cannot be combined with the viscoplastic mechanisms (ICL 34 to 36): their history"
            " variables 5 to 8 would overlap"}},
      // The advanced models are checked by their own parameter checks, not here.
      {tp_model, {}},
      {both(variant(icl::argillite_a, 1), variant(icl::argillite, 2)), {}},
      {both(variant(icl::bexm, 1), variant(icl::casm, 3)), {}},
      // Advanced models whose history slots the driver's laws would overwrite.
      {both(variant(icl::bexm, 1), card(icl::damage, 1, {0.01})),
       {m + "32: damage " + advanced}},
      {both(variant(icl::casm, 1), card(icl::creep, 11, {1e3, 0.3, 1e6, 1e6})),
       {m + "2: variant 11 " + advanced}},
      {both(variant(icl::argillite, 1), card(icl::evp, 1, {1.0})),
       {m + "33: the elasto-viscoplastic law " + advanced}},
      {both(tp_model, both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {2.0}))),
       {m + "35: the viscoplastic mechanisms " + advanced}},
      // A Biot coefficient other than 1 with a law that takes the net stress with 1.
      {both(card(icl::elasticity, 1, {100, 0, 0.3, 0, 0, 0, 0.8}), card(icl::creep, 1, {1e-3, 1e-3})),
       {m + "1: Biot implemented for linear elasticity ICL = 1",
        m + "1: Not implemented for ICL = 2, 3, 4, 33, 34-35-36"}},
      {both(card(icl::elasticity, 1, {100, 0, 0.3, 0, 0, 0, 1.2}), card(icl::evp, 1, {1, 1, 0, 0, 0.5})),
       {m + "1: Biot implemented for linear elasticity ICL = 1",
        m + "1: Not implemented for ICL = 2, 3, 4, 33, 34-35-36"}},
      {both(card(icl::elasticity, 6, {10, 5, 0.25, 0.2, 0, 0, 0.8, 3}),
            card(icl::state_surface, 1, {-0.01, -0.002, 0.001, 5})),
       {m + "1: Biot implemented for linear elasticity ICL = 1",
        m + "1: Not implemented for ICL = 2, 3, 4, 33, 34-35-36"}},
      {both(tp_model, variant(icl::state_surface, 3)),
       {m + "4: variant 3 cannot be combined with the TP model (ICL 21)"}},
  };
  for (const auto& c : cases) {
    Material mat = elastic_material();
    c.setup(mat);
    EXPECT_EQ(check_mech_law_parameters(mat.columns(), 3, c.ndim), c.messages);
  }
}

// The only counts of the laws of ICL 1 to 4 and 32 to 36, the whole-number exponents N (P2 of
// ICL 34) and n (P1 of ICL 35) of the viscoplastic mechanisms: their integer parts from 0 to
// 100; a refusal names the parameter, its value, the material and the law.  The joint laws,
// which read ICL 34 and 35 as columns of their own, are not concerned.
TEST(MechLawChecks, ExponentsOfTheViscoplasticMechanisms) {
  const std::string m = " Material 4, law ICL ";
  const std::string range = " (its integer part) must lie in [0, 100]";
  struct Case {
    double big_n, small_n;  // P2 of ICL 34, P1 of ICL 35
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {2, 1, {}},
      {0, 0.5, {}},           // integer parts 0: a constant viscosity function; n = 0
      {100.9, 100, {}},
      {101, 2, {m + "34: the exponent N = P2 = 101" + range}},
      {-1, 2, {m + "34: the exponent N = P2 = -1" + range}},
      {1e30, 2, {m + "34: the exponent N = P2 = 1e+30" + range}},
      {3, 250, {m + "35: the exponent n = P1 = 250" + range}},
      {-4e9, 1e12, {m + "34: the exponent N = P2 = -4e+09" + range, m + "35: the exponent n = P1 = 1e+12" + range}},
      {std::nan(""), 2, {m + "34: the exponent N = P2 = nan" + range}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.big_n) + ", " + std::to_string(c.small_n));
    Material mat = elastic_material();
    card(icl::vp_time, 0, {1e-6, c.big_n, 1})(mat);
    card(icl::vp_yield, 1, {c.small_n})(mat);
    EXPECT_EQ(check_mech_law_parameters(mat.columns(), 4, 3), c.messages);
  }
  // A joint material takes P2 of ICL 34 as its friction angle and P1 of ICL 35 as k_sigma.
  Material joint = elastic_material();
  card(icl::elasticity, 15, {2e-3, 500, 1000, 1e-4, 0, 0, 0.05, 0.5})(joint);
  card(icl::vp_time, 1, {0.1, 135, 0, 20, 0, 1e-3, 1, 2, 3, 2})(joint);
  card(icl::vp_yield, 1, {150, 0.7, 1e-3, 1})(joint);
  EXPECT_EQ(check_mech_law_parameters(joint.columns(), 4, 3), std::vector<std::string>{});
}

// What passes: the built laws, columns left at their first-interval values, and columns that
// are present but not in use.
TEST(MechLawChecks, AcceptedMaterials) {
  const std::vector<Edit> cases = {
      [](Material&) {},
      variant(icl::elasticity, 7),
      card(icl::elasticity, 22, {100, 40, 0.3, 0.01}),
      card(icl::elasticity, 5, {100, 20, 30, -0.999}),
      card(icl::elasticity, 1, {0, 0, 0.7}),             // no elastic law: nu not read
      card(icl::damage, 1, {0.01}),                      // P5 is not a parameter of variant 1
      card(icl::damage, 2, {0.1, 0, 0, 1e-3, 0.02}),
      card(icl::damage, 2, {0, 0, 0, 1e-3, 0}),          // P1 = 0: no damage
      card(icl::creep, 8, {0, 0}),                        // P1 + P2 = 0: not in use
      card(icl::creep, 10, {1e6, 1e6}),                  // variant 10 does nothing
      card(icl::second_creep, 2, {0}),
      card(icl::state_surface, 2, {0, 0, 0, 0, 0, 0, 1, 1, 1}),  // internal storage only
      card(icl::elasticity, 6, {10, 5, 0.25, 0.2, 0, 0, 0, 3}),
      card(icl::elasticity, 6, {10, 5, 0.25, -0.2, 0, 0, 0, 3}),  // nu2 < 0 is allowed
      // Biot coefficient: 0.8 with linear elasticity alone; 0 or less means 1, as does 1
      // itself, whatever other law is in use; other elastic variants have none.
      card(icl::elasticity, 1, {100, 0, 0.3, 0, 0, 0, 0.8}),
      both(card(icl::elasticity, 1, {100, 0, 0.3, 0, 0, 0, -0.5}), card(icl::creep, 1, {1e-3, 1e-3})),
      both(card(icl::elasticity, 1, {100, 0, 0.3, 0, 0, 0, 1.0}), card(icl::creep, 1, {1e-3, 1e-3})),
      both(card(icl::elasticity, 7, {100, 0, 0.3, 0, 0, 0, 0.8}), card(icl::creep, 1, {1e-3, 1e-3})),
      card(icl::creep, 1, {1e-3, 1e-3}),                          // salt without limits
      card(icl::creep, 1, {1e-3, 1e-3, 0, 0, 0, 0, 0.2, 0.3}),
      card(icl::creep, 4, {1e6, 1e6}),
      card(icl::creep, 4, {0, 0}),  // not in use
      card(icl::creep, 6, {1e6, 0.1, 1, 0, 2}),
      card(icl::creep, 11, {1e3, 0.3, 1e6, 1e6}),
      card(icl::creep, 11, {0, 0.3, 1e6, 1e6}),  // a Kelvin element without spring is a dashpot
      card(icl::creep, 12, {1e7, 1e7, 1e3, 0.3, 1e6, 1e6}),
      card(icl::creep, 16, {1e7, 1e7, 1, 1, 1e6, 1e6}),
      card(icl::creep, 13, {1, 2, 0.2, 0.3, 0.5}),
      card(icl::creep, 14, {10, 5, 0.25, 0.2, 3, 100, 50, 30}),
      card(icl::creep, 15, {2, 1, 1, 1, 1, 1, 1, 1, 1}),  // in 3-D its Poisson's ratios are 0.049
      card(icl::second_creep, 1, {1e-3, 0, 5}),  // third form without limits
      card(icl::second_creep, 1, {1e-3, 0, 5, 0, 0, 0, 0, 0.3, 0.3, 1}),  // first form: P7-P9 are coefficients
      card(icl::second_creep, 1, {1e-3, 0, 5, 0, 0, 0, 0.2, 0.3, 0.3}),
      card(icl::second_creep, 3, {1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 1.0}),
      card(icl::evp, 0, {0, 1}),                          // P1 = 0: not in use
      card(icl::evp, 1, {1, 1, 0, 0, 0.5}),
      card(icl::evp, 12, {1, 1, 0, 0, 0.1, 30, 0.1, 0}),  // no range: phi1 not read
      card(icl::evp, 13, {1, 1, 0, 0, 0.1, 0}),           // Drucker-Prager takes any angle
      card(icl::evp, 17, {1}),                            // accepted, adds nothing
      card(icl::evp, 22, {1, 1, 0, 0, 5, 0.5, 10, 29.9}),
      // Variant 5 keeps nothing in history variables 5 to 8.
      both(card(icl::evp, 5, {1, 1, 0, 0, 0.1, 0, 0.6, 0, 0, 1.2}),
           both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0}))),
      card(icl::state_surface, 1, {-0.01, -0.002, 0.001, 5}),
      card(icl::state_surface, 5, {0, -0.002}),                   // a1 = 0 is accepted
      card(icl::vp_time, 1, {1e-6, 2, 1}),                        // ICL 35 off: not in use
      both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0, -0.4})),
      both(both(card(icl::vp_time, 0, {1e-6, 2, 1}), card(icl::vp_yield, 1, {1.0, -0.4})),
           card(icl::vp_suction, 3, {0.02, 0.2, 0.05, 0.01, 0})),  // form 3 needs no pc
      // The joint laws read ICL 34 and 35 as their strength and sliding columns.
      both(card(icl::elasticity, 15, {2e-3, 500, 1000, 1e-4, 0, 0, 0.05, 0.5, 1}),
           card(icl::vp_yield, 1, {1.5, 0.7, 1e-3, 1})),
      both(card(icl::elasticity, 16, {2e-3, 500, 1000, 1e-4}), card(icl::vp_time, 1, {0.1, 30, 0, 20, 0, 0, 0, 0, 0, 2})),
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Material mat = elastic_material();
    cases[k](mat);
    EXPECT_EQ(check_mech_law_parameters(mat.columns(), 1, 3), std::vector<std::string>{}) << "case " << k;
  }
}

// History slots: the first requirement that fails, in table order, with its two records and
// the stop record.
TEST(MechLawChecks, HistorySlotRequirements) {
  struct Case {
    std::string name;
    Edit setup;
    int nhv;
    std::vector<std::string_view> records;  // empty: enough
  };
  const std::string_view stops = " Execution stops  ";
  const std::string_view mech = " Mech. const. model needs history variables";
  const std::string_view n20 = " Error, nhv should be at least equal 20    ";
  const std::vector<Case> cases = {
      {"elastic only", [](Material&) {}, 0, {}},
      {"BBM 18 passes", variant(icl::tp, 1), 18, {}},
      {"VUNT with 18", variant(icl::tp, 3), 18,
       {" Error, nhv should be equal 21     ", " Model VUNT needs history variables", stops}},
      {"BBM and mechanisms with 19", both(variant(icl::tp, 2), card(icl::vp_time, 1, {1.0})), 19,
       {n20, mech, stops}},
      {"ARGILLITE", variant(icl::argillite_a, 1), 81,
       {" Error, nhv should be equal 82    ", " Model ARGILLITE needs history var.", stops}},
      {"BExM", variant(icl::bexm, 1), 79,
       {" Error, nhv should be equal 80    ", " Model BExM needs history var.", stops}},
      {"CASM", variant(icl::casm, 4), 29,
       {" Error, nhv should be equal to 30    ", " Model CASM needs history var", stops}},
      {"CASM variant 5 is not in the table", variant(icl::casm, 5), 0, {}},
      {"elasto-viscoplastic", card(icl::evp, 1, {1.0}), 19, {n20, mech, stops}},
      {"mechanisms by their yield column", card(icl::vp_yield, 1, {2.0}), 19, {n20, mech, stops}},
      {"state surface 2", variant(icl::state_surface, 2), 3,
       {" Error, nhv should be at least equal 4     ", mech, stops}},
      {"state surface 3", variant(icl::state_surface, 3), 3,
       {" Error, nhv should be at least equal 4     ", mech, stops}},
      {"state surface 4", variant(icl::state_surface, 4), 8,
       {" Error, nhv should be at least equal 9     ", mech, stops}},
      {"damage", card(icl::damage, 1, {0.01}), 19,
       {n20, " Damage model requires history variables ", stops}},
      {"damage with 20", card(icl::damage, 1, {0.01}), 20, {}},
      {"Kelvin law", variant(icl::creep, 11), 19, {n20, mech, stops}},
      {"orientation-dependent elasticity", variant(icl::elasticity, 16), 19, {n20, mech, stops}},
      {"work-hardening creep", variant(icl::second_creep, 3), 1,
       {" Error, nhv should be at least equal 2     ", mech, stops}},
      {"state surface before damage", both(variant(icl::state_surface, 3), card(icl::damage, 1, {1})), 3,
       {" Error, nhv should be at least equal 4     ", mech, stops}},
      {"TP with state surface 4", both(variant(icl::tp, 1), variant(icl::state_surface, 4)), 20,
       {" increase nhv, nhv=21, stop"}},
      {"TP with state surface 4 and 21", both(variant(icl::tp, 1), variant(icl::state_surface, 4)), 21, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Material mat = elastic_material();
    c.setup(mat);
    EXPECT_EQ(history_slot_shortage(mat.columns(), c.nhv), c.records);
  }
}

// ICL 1 variant 16 reads the joint angle that only the two-dimensional joint elements hold.
TEST(MechLawChecks, JointLawNeedsJointElements) {
  struct Case {
    int variant, ndim, ltype;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {16, 2, 16, {}},
      {16, 2, 1,
       {" Material 2, law ICL 1: variant 16 needs two-dimensional joint elements (type 16); element 7 is of type 1"}},
      {16, 3, 16,
       {" Material 2, law ICL 1: variant 16 needs two-dimensional joint elements (type 16); element 7 is of 3-D type 16"}},
      {15, 2, 1, {}},
      {1, 3, 23, {}},
  };
  for (const auto& c : cases) {
    Material mat = elastic_material();
    mat.variants()(icl::elasticity) = c.variant;
    EXPECT_EQ(check_mech_law_element(mat.columns(), 2, 7, c.ndim, c.ltype), c.messages)
        << c.variant << " " << c.ndim << " " << c.ltype;
  }
}
