#include <gtest/gtest.h>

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
  };
  const std::string m = " Material 3, law ICL ";
  const std::string advanced = "cannot be combined with an advanced model (ICL 21, 70, 71, 81 or 90)";
  const std::string na = " is not available in this build";
  const std::string vp_na = m + "35: the viscoplastic mechanisms (ICL 34 to 36) are not available in this build";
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
      {both(card(icl::elasticity, 1, {100, 0, 0.3}), card(icl::damage, 2, {0.1, 0, 0, 1e-3, 0})),
       {m + "32: the damage scale P5 = 0 of variant 2 must be positive"}},
      // Laws this build does not have.
      {variant(icl::elasticity, 6), {m + "1: variant 6" + na}},
      {variant(icl::elasticity, 15), {m + "1: variant 15" + na}},
      {variant(icl::elasticity, 16), {m + "1: variant 16" + na}},
      {card(icl::creep, 1, {1e-3, 1e-3}), {m + "2: variant 1" + na}},
      {card(icl::creep, 13, {}), {m + "2: variant 13" + na}},
      {card(icl::second_creep, 3, {1e-3, 0, 0, 0, 0, 0, 0, 0, 0, 1.0}), {m + "3: variant 3" + na}},
      {card(icl::state_surface, 1, {-0.01}), {m + "4: the state-surface elasticity" + na}},
      {card(icl::evp, 1, {1.0}), {m + "33: the elasto-viscoplastic law" + na}},
      {card(icl::vp_time, 1, {1.0}), {vp_na}},
      {card(icl::vp_yield, 1, {2.0}), {vp_na}},
      {tp_model, {m + "21: the thermo-plastic model for unsaturated soils (TP)" + na}},
      {variant(icl::argillite_a, 1), {m + "70: the ARGILLITE model" + na}},
      {variant(icl::argillite, 2), {m + "71: the ARGILLITE model" + na}},
      {variant(icl::bexm, 1), {m + "81: the BExM model" + na}},
      {variant(icl::casm, 3), {m + "90: the CASM model" + na}},
      // Advanced models whose history slots the driver's laws would overwrite.
      {both(variant(icl::bexm, 1), card(icl::damage, 1, {0.01})),
       {m + "32: damage " + advanced, m + "81: the BExM model" + na}},
      {both(variant(icl::casm, 1), card(icl::creep, 11, {})),
       {m + "2: variant 11" + na, m + "2: variant 11 " + advanced, m + "90: the CASM model" + na}},
      {both(variant(icl::argillite, 1), card(icl::evp, 1, {1.0})),
       {m + "33: the elasto-viscoplastic law" + na, m + "33: the elasto-viscoplastic law " + advanced,
        m + "71: the ARGILLITE model" + na}},
      {both(tp_model, card(icl::vp_yield, 1, {2.0})),
       {m + "21: the thermo-plastic model for unsaturated soils (TP)" + na,
        vp_na,
        m + "35: the viscoplastic mechanisms " + advanced}},
      {both(tp_model, variant(icl::state_surface, 3)),
       {m + "4: variant 3 cannot be combined with the TP model (ICL 21)",
        m + "21: the thermo-plastic model for unsaturated soils (TP)" + na}},
  };
  for (const auto& c : cases) {
    Material mat = elastic_material();
    c.setup(mat);
    EXPECT_EQ(check_mech_law_parameters(mat.columns(), 3), c.messages);
  }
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
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    Material mat = elastic_material();
    cases[k](mat);
    EXPECT_EQ(check_mech_law_parameters(mat.columns(), 1), std::vector<std::string>{}) << "case " << k;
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
