#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "chemistry/legacy/ionic_strength.hpp"
#include "chemistry/legacy/rate_laws.hpp"
#include "legacy_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::legacy;
using namespace porvane::chem::legacy::test;

namespace {

// Species 1 dissolved, 2 another solute, 3 and 4 minerals; two kinetic reactions.
chem_def mineral_def(double k_r = 1e-6, double keq = 1e-2) {
  chem_def d;
  d.ns_total = 4;
  d.nrkin = 2;
  d.akinetics = FArray<double, 2>(2, 10);
  for (int k = 1; k <= 2; ++k) {
    d.akinetics(k, 1) = k_r;
    d.akinetics(k, 2) = 1.0;   // theta
    d.akinetics(k, 3) = 1.0;   // eta
    d.akinetics(k, 4) = 2.0;   // sigma
    d.akinetics(k, 5) = keq;
    d.akinetics(k, 6) = 7.4e-5;
  }
  return d;
}

FArray<double, 1> vec(std::vector<double> v) {
  FArray<double, 1> a(static_cast<idx_t>(v.size()));
  a.values() = std::move(v);
  return a;
}

constexpr double R = 8.3145, solid = 2700, vm = 7.4e-5, phi = 0.2;

double volume_fraction(double mineral) { return mineral * solid * (1 - phi) * vm; }

TEST(LegacyRateLaws, DissolutionWithPressureSolution) {
  const chem_def d = mineral_def();
  const std::vector<double> stress = {-1.0, -2.0, -1.0};
  const RateInputs in{stress, 3, 25.0, phi, 0.5, 1.0};
  FArray<double, 1> rkin(2, 99.0);
  mineral_rate_2(1, 1, 3, d, vec({5e-3, 0, 0.1, 0}), vec({3e-3, 0, 0.1, 0}), rkin, in);
  const double p = 2.0 / (1 - phi);  // MPa on the grains
  const double k = 1e-2 * std::exp(p * 1e6 * vm / (R * 298.15));
  const double c = 4e-3;  // halfway between the old and the new concentration
  EXPECT_NEAR(rkin(1), 2.0 * 1e-6 * volume_fraction(0.1) * std::abs(c / k - 1), 1e-20);
  EXPECT_GT(rkin(1), 0.0);
  EXPECT_EQ(rkin(2), 99.0);
}

TEST(LegacyRateLaws, EdgesOfTheRateLaw) {
  struct Case {
    const char* what;
    double keq, k_r;
    std::vector<double> stress;
    int n_s;
    double sl;
    double c;        // conc and conc_old of the dissolved species
    double mineral;  // conc of the mineral species
    double expected;
  };
  const double f = volume_fraction(0.1);
  const std::vector<Case> table = {
      {"not saturated enough", 1e-2, 1e-6, {0, 0}, 2, 0.99, 4e-3, 0.1, 0.0},
      {"saturated", 1e-2, 1e-6, {0, 0}, 2, 1.0, 4e-3, 0.1, 2e-6 * f * 0.6},
      {"at equilibrium", 1e-2, 1e-6, {0, 0}, 2, 1.0, 1e-2, 0.1, 0.0},
      {"precipitation", 1e-2, 1e-6, {0, 0}, 2, 1.0, 3e-2, 0.1, -2e-6 * f * 2.0},
      {"negative K: magnitude, no pressure correction", -2.0, 1e-6, {0, -5.0}, 2, 1.0, 1.0, 0.1,
       2e-6 * f * 0.5},
      {"one stress component: no correction", 1e-2, 1e-6, {-50.0}, 1, 1.0, 4e-3, 0.1,
       2e-6 * f * 0.6},
      {"tension: no correction", 1e-2, 1e-6, {0, 3.0}, 2, 1.0, 4e-3, 0.1, 2e-6 * f * 0.6},
      {"no mineral left", 1e-2, 1e-6, {0, 0}, 2, 1.0, 4e-3, 0.0, 0.0},
      {"rate constant 0", 1e-2, 0.0, {0, 0}, 2, 1.0, 4e-3, 0.1, 0.0},
      {"negative concentration counts as none", 1e-2, 1e-6, {0, 0}, 2, 1.0, -1e-3, 0.1, 2e-6 * f},
  };
  for (const Case& c : table) {
    const chem_def d = mineral_def(c.k_r, c.keq);
    const RateInputs in{c.stress, c.n_s, 25.0, phi, 1.0, c.sl};
    FArray<double, 1> rkin(2, 99.0);
    const FArray<double, 1> conc = vec({c.c, 0, c.mineral, 0});
    mineral_rate_2(1, 1, 3, d, conc, conc, rkin, in);
    EXPECT_NEAR(rkin(1), c.expected, 1e-12 * std::abs(c.expected) + 1e-25) << c.what;
  }
}

TEST(LegacyRateLaws, GypsumPairOnlyDissolvesItsSecondMineral) {
  const chem_def d = mineral_def();
  const std::vector<double> stress = {0, 0};
  const RateInputs in{stress, 2, 25.0, phi, 1.0, 1.0};
  FArray<double, 1> rkin(2, 99.0);
  // Supersaturated: the first mineral precipitates, the second does nothing.
  FArray<double, 1> conc = vec({3e-2, 0, 0.1, 0.2});
  mineral_rate_1(d, conc, conc, rkin, in);
  EXPECT_NEAR(rkin(1), -2e-6 * volume_fraction(0.1) * 2.0, 1e-20);
  EXPECT_EQ(rkin(2), 0.0);
  // Undersaturated: both dissolve, each by its own mineral amount.
  conc = vec({4e-3, 0, 0.1, 0.2});
  mineral_rate_1(d, conc, conc, rkin, in);
  EXPECT_NEAR(rkin(1), 2e-6 * volume_fraction(0.1) * 0.6, 1e-20);
  EXPECT_NEAR(rkin(2), 2e-6 * volume_fraction(0.2) * 0.6, 1e-20);
}

TEST(LegacyRateLaws, GypsumPairIsNamedByTheSecondSpeciesOfTheSecondPhase) {
  chem_def d;
  EXPECT_FALSE(uses_mineral_rate_1(d));
  d.phases.resize(2);
  d.phases[1].species.resize(2);
  d.phases[1].species[1].name_species = "CaSO4(s)_ART";
  EXPECT_TRUE(uses_mineral_rate_1(d));
  d.phases[1].species[1].name_species = "CaSO4(s)";
  EXPECT_FALSE(uses_mineral_rate_1(d));
}

// ---------------------------------------------------------------------------------------
// Ionic strength of the elements.

chem_def water_and_ideal(int water_model) {
  chem_def d;
  phase_record w;
  w.name_phase_2 = water_model;
  w.ns_phase = 3;
  w.ind_conc = 1;
  w.species = {{0, 0, 2, "Ca+2"}, {0, 0, -1, "Cl-"}, {0, 0, 0, "SiO2"}};
  phase_record g;
  g.name_phase_2 = model_ideal;
  g.ns_phase = 1;
  g.ind_conc = 4;
  g.species = {{0, 0, 1, "X+"}};
  d.phases = {w, g};
  d.nphases = 2;
  d.ns_total = 4;
  return d;
}

TEST(LegacyIonicStrength, MeanOfTheElementNodesInHistoryVariables23And24) {
  const chem_def d = water_and_ideal(model_aqueous);
  chem_nodes_t nodes(4);
  nodes(1).conc = vec({0.1, 0.2, 5.0, 7.0});  // I = 1/2 (4 x 0.1 + 0.2) = 0.3
  nodes(2).conc = vec({0.1, 0.2, 0.0, 0.0});
  nodes(3).conc = vec({0.0, 0.0, 1.0, 3.0});  // neutral species only: I = 0
  nodes(4).conc = vec({1.0, 1.0, 1.0, 1.0});
  const std::vector<int> lnods = {1, 2, 3, 2, 3, 4};
  const std::vector<int> nnel = {3, 3}, nvalel = {2, 1}, imatel = {1, 2};
  const int nicl = 21;
  std::vector<int> itycl(nicl * 2, 0);
  FView<int, 2> ity(itycl.data(), nicl, 2);
  ity(21, 1) = 1;  // material 1 has the unsaturated-soil model, material 2 none
  const ElementTables el{FView<const int, 2>(lnods.data(), 3, 2),
                         FView<const int, 1>(nnel.data(), 2), FView<const int, 1>(nvalel.data(), 2),
                         FView<const int, 1>(imatel.data(), 2),
                         FView<const int, 2>(itycl.data(), nicl, 2)};
  const int nhv = 24, mnval = 2;
  std::vector<double> hvar(nhv * mnval * 2, -1.0);
  FView<double, 3> h(hvar.data(), nhv, mnval, 2);
  Channels ch;
  ionic_strength(liquid_phase_for_ionic_strength(ch, 111, d), nodes, el, h);
  for (int p = 1; p <= 2; ++p) {
    EXPECT_NEAR(h(23, p, 1), 0.2, 1e-15);
    EXPECT_NEAR(h(24, p, 1), 0.2, 1e-15);
    EXPECT_EQ(h(22, p, 1), -1.0);
  }
  for (int v = 1; v <= nhv; ++v) EXPECT_EQ(h(v, 1, 2), -1.0);  // material without the model
}

TEST(LegacyIonicStrength, WithoutLiquidPhaseOrRoomTheRunStops) {
  LegacyFiles f;
  f.ch().open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
  const chem_def d = water_and_ideal(model_ideal);
  EXPECT_THROW(liquid_phase_for_ionic_strength(f.ch(), 111, d), RunStop);
  EXPECT_NE(f.read("case_gen.out")
                .find(" stop because no liquid phase identified for I calculation"),
            std::string::npos);
}

// The room of the ionic strength is needed only by the materials whose mechanical model takes
// it (law 21): 24 history variables, or a refusal naming the first such material.
TEST(LegacyIonicStrength, RoomOnlyForTheMaterialsThatTakeIt) {
  const int nicl = 21;
  std::vector<int> itycl(nicl * 3, 0);
  FView<int, 2> ity(itycl.data(), nicl, 3);
  ity(1, 1) = 1;  // material 1: other laws only (a linear-elastic consolidation)
  const FView<const int, 2> laws(itycl.data(), nicl, 3);
  struct Case {
    int law21_material, nhv;
    bool refused;
  };
  for (const Case c : {Case{0, 2, false}, Case{2, 24, false}, Case{2, 23, true}, Case{3, 3, true}}) {
    LegacyFiles f;
    f.ch().open_output(111, "case_gen.out", OpenStatus::unknown, "echo listing");
    std::fill(itycl.begin() + nicl, itycl.end(), 0);
    if (c.law21_material > 0) ity(21, c.law21_material) = 1;
    std::string message;
    try {
      check_ionic_strength_room(f.ch(), 111, c.nhv, laws);
    } catch (const RunStop& s) {
      for (const std::string& l : s.lines()) message += l + "\n";
    }
    const std::string want = "Material " + std::to_string(c.law21_material) +
                             ": its model of law 21 takes the ionic strength of the chemistry in\n"
                             "history variables 23 and 24, but there are only " +
                             std::to_string(c.nhv) + " history variables (nhv), stop\n";
    EXPECT_EQ(message, c.refused ? want : "") << c.law21_material << " " << c.nhv;
    if (c.refused) {
      EXPECT_NE(f.read("case_gen.out").find("history variables (nhv), stop"), std::string::npos);
    }
  }
}

}  // namespace

// Porosity change of an element from the rates stored at its nodes.  The rates are per pore
// volume: the mineral volume the transport removes from an element of volume V over the
// step, node by node (the pore volume phi V / m of each of the m nodes times its rate, dtime
// and V_m), is what the porosity gains times V.  Dissolution of 0.05 pore volumes at a
// porosity of 0.2 gains 0.01; precipitation takes volume away; no kinetic reaction, no
// change.
TEST(LegacyRateLaws, PorosityChangeIsTheMineralVolumeRemoved) {
  struct Case {
    const char* name;
    int nrkin;
    double porosity, dtime;
    std::vector<std::vector<double>> rates;  // per node, per reaction
    std::optional<double> gain;
  };
  const std::vector<Case> cases = {
      {"dissolution of 0.05 pore volumes", 1, 0.2, 1000.0, {{1.0}, {0.5}, {1.5}}, 0.01},
      {"two minerals, one precipitating", 2, 0.3, 50.0, {{4.0, -1.0}, {2.0, -3.0}, {0.0, 1.0}}, {}},
      {"no kinetic reaction", 0, 0.3, 50.0, {{}, {}, {}}, 0.0},
  };
  for (const Case& c : cases) {
    chem_def d = mineral_def();
    d.nrkin = c.nrkin;
    d.akinetics = FArray<double, 2>(c.nrkin, 10);
    for (int r = 1; r <= c.nrkin; ++r) d.akinetics(r, 6) = r == 1 ? 5e-5 : 3.69e-5;
    chem_nodes_t nodes = alloc_chem_nodes(d, 5);
    const std::vector<int> element = {4, 2, 5};  // node numbers, not positions
    for (std::size_t k = 0; k < element.size(); ++k)
      for (int r = 1; r <= c.nrkin; ++r) nodes(element[k]).rkin(r) = c.rates[k][r - 1];
    for (int n : {1, 3})
      for (int r = 1; r <= c.nrkin; ++r) nodes(n).rkin(r) = 1e3;  // nodes of other elements
    const double V = 2.5;
    double removed = 0;  // mineral volume the transport removes from the element
    for (std::size_t k = 0; k < element.size(); ++k)
      for (int r = 1; r <= c.nrkin; ++r)
        removed += c.porosity * V / 3 * c.rates[k][r - 1] * c.dtime * d.akinetics(r, 6);
    const double change = kinetic_porosity_change(d, nodes, element, c.dtime, c.porosity);
    EXPECT_NEAR(change * V, removed, 1e-15) << c.name;
    if (c.gain) {
      EXPECT_NEAR(change, *c.gain, 1e-15) << c.name;
    }
  }
}
