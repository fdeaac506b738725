#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/decimal_log.hpp"
#include "chemistry/system/activity.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

struct SpeciesRow {
  std::string name;
  double charge = 0, ion_size = 0, b = 0, mol_mass = 0;
};

PHASE_T make_phase(const std::string& name, const std::vector<SpeciesRow>& species, MODEL_T model) {
  PHASE_T p;
  p.Name = name;
  for (const SpeciesRow& s : species) {
    SPECIES_T& r = SpeciesAppend(p.species);
    r.Name = s.name;
    r.Charge = s.charge;
    r.IonSize = s.ion_size;
    r.b_TJ = s.b;
    r.MolMass = s.mol_mass;
  }
  p.model = model;
  return p;
}

AQUEOUS_DH_T tj(int water) {
  AQUEOUS_DH_T m;
  m.Water = water;
  return m;
}
AQUEOUS_T ideal(int water) {
  AQUEOUS_T m;
  m.Water = water;
  return m;
}

// One chemistry over a list of phases, with its work records sized for no reaction.
struct Chem {
  PhaseList phases;
  LOCALCHEM_T state;
  ChemList<WORK_T> work;

  void add(PHASE_T p, const std::vector<double>& conc) {
    const int n = p.species.size();
    PhaseAppend(phases) = std::move(p);
    CHEP_T& c = state.Chep.append();
    c.Conc = ChemVector(n);
    for (int k = 1; k <= n; ++k) c.Conc(k) = conc[k - 1];
    c.Acti = ChemVector(n, 1e-10);
    work.append() = WorkSetup(n, 0, 0, 0);
  }
  void activity(int deriv = 1) { PhaseModelActivity(phases, state, work, 1, phases.size(), deriv); }
  const ChemVector& acti(int i) { return state.Chep(i).Acti; }
};

// Water, a divalent and two monovalent ions, and a neutral species with a salting-out term.
PHASE_T five_species(MODEL_T model) {
  return make_phase("Aqueous",
                    {{"H2O", 0.0},
                     {"Ca+2", 2.0, 5.0, 0.165},
                     {"Cl-", -1.0, 3.5, 0.015},
                     {"HCO3-", -1.0, 5.4, 0.0},
                     {"CaCO3", 0.0, 0.0, 0.1}},
                    model);
}
const std::vector<double> five_conc = {55.5, 0.02, 0.03, 0.01, 0.004};

ChemMatrix identity(int n, int zero_row = 0) {
  ChemMatrix m(n, n);
  for (int k = 1; k <= n; ++k)
    if (k != zero_row) m(k, k) = 1.0;
  return m;
}

}  // namespace

TEST(Activity, TruesdellJonesCoefficient) {
  // I = 1/2 * 4 * 0.05 = 0.1 for a lone divalent ion beside water.
  Chem c;
  c.add(make_phase("Aqueous", {{"H2O", 0.0}, {"Ca+2", 2.0, 4.5, 0.0}}, tj(1)), {55.5, 0.05});
  c.activity();
  EXPECT_NEAR(std::log10(c.acti(1)(2) / 0.05), -0.439001, 1e-6);
  EXPECT_EQ(c.acti(1)(1), 1.0);
}

// With a = 1/B and b = 0.3 A z^2 the model is the Davies equation.
TEST(Activity, TruesdellJonesReducesToDavies) {
  for (int z = 1; z <= 3; ++z)
    for (double I : {1e-3, 1e-2, 0.1, 0.5}) {
      SCOPED_TRACE("z " + std::to_string(z) + " I " + std::to_string(I));
      const double z2 = z * z;
      Chem c;
      c.add(make_phase("Aqueous",
                       {{"Ion", double(z), 1.0 / debye_huckel_B, 0.3 * debye_huckel_A * z2}},
                       tj(0)),
            {2.0 * I / z2});
      c.activity(0);
      const double s = std::sqrt(I);
      const double davies = -debye_huckel_A * z2 * (s / (1.0 + s) - 0.3 * I);
      EXPECT_NEAR(std::log10(c.acti(1)(1) / c.state.Chep(1).Conc(1)), davies, 1e-12);
    }
}

// dActi against central differences of the activities, for the Truesdell-Jones model with and
// without a water species and for the ideal model.
TEST(Activity, DerivativesMatchDifferences) {
  const std::vector<MODEL_T> models = {tj(1), tj(0), ideal(1)};
  for (const MODEL_T& model : models) {
    SCOPED_TRACE(std::string(model_keyword(model)) + " water " +
                 std::to_string(std::get_if<AQUEOUS_T>(&model)
                                    ? std::get<AQUEOUS_T>(model).Water
                                    : std::get<AQUEOUS_DH_T>(model).Water));
    Chem c;
    c.add(five_species(model), five_conc);
    c.activity();
    const ChemMatrix d = c.work(1).dActi;
    for (int j = 1; j <= 5; ++j) {
      const double h = 1e-6 * five_conc[j - 1];
      Chem up, down;
      std::vector<double> cu = five_conc, cd = five_conc;
      cu[j - 1] += h;
      cd[j - 1] -= h;
      up.add(five_species(model), cu);
      down.add(five_species(model), cd);
      up.activity(0);
      down.activity(0);
      for (int k = 1; k <= 5; ++k) {
        const double fd = (up.acti(1)(k) - down.acti(1)(k)) / (2 * h);
        EXPECT_NEAR(d(k, j), fd, 1e-7 * (1.0 + std::abs(fd))) << "row " << k << " column " << j;
      }
    }
  }
  // The water row and column of the Truesdell-Jones model are exactly zero.
  Chem c;
  c.add(five_species(tj(1)), five_conc);
  c.activity();
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(c.work(1).dActi(1, k), 0.0);
    EXPECT_EQ(c.work(1).dActi(k, 1), 0.0);
  }
}

// The derivative of the activity coefficient takes ln 10 as the chemistry fixes it,
// 2.30258509299405, not the library's 2.302585092994046: the entries of dActi off the diagonal
// are that factor times the rest of the Truesdell-Jones derivative.
TEST(Activity, DerivativesTakeTheChemistrysLn10) {
  Chem c;
  c.add(five_species(tj(1)), five_conc);
  c.activity();
  double I = 0;
  for (const auto& [z, conc] : {std::pair{2.0, 0.02}, {-1.0, 0.03}, {-1.0, 0.01}}) I += z * z * conc;
  I *= 0.5;
  const double s = std::sqrt(I);
  // Ca+2 (species 2) against Cl- (species 3).
  const double den = 1.0 + debye_huckel_B * 5.0 * s;
  const double gamma = std::pow(10.0, 0.165 * I - debye_huckel_A * 4.0 * s / den);
  const double g = 2.30258509299405 * gamma * (0.165 - debye_huckel_A * 4.0 / (2.0 * s * den * den));
  EXPECT_DOUBLE_EQ(c.work(1).dActi(2, 3), 0.5 * 0.02 * g * 1.0);
  EXPECT_EQ(chem_ln10, 2.30258509299405);
}

// Phases whose activities are their concentrations (but water at 1): pure water under the
// Truesdell-Jones model, and gases, minerals and exchangers.
TEST(Activity, IdealBranches) {
  struct Case {
    std::string what;
    PHASE_T phase;
    std::vector<double> conc;
    std::vector<double> acti;
    ChemMatrix dacti;
  };
  const std::vector<Case> cases = {
      {"pure water", five_species(tj(1)), {55.5, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, identity(5, 1)},
      {"ideal", five_species(ideal(3)), five_conc, {55.5, 0.02, 1, 0.01, 0.004}, identity(5, 3)},
      {"gas", make_phase("gas", {{"CO2(g)"}, {"O2(g)"}}, GAS_T{}), {0.1, 0.2}, {0.1, 0.2}, identity(2)},
      {"mineral", make_phase("Calcite", {{"Calcite"}}, MINERAL_UBIQ_T{}), {0.7}, {0.7}, identity(1)},
      {"exchange", make_phase("X", {{"NaX", 0.0}, {"CaX2", 0.0}}, EXCHANGE_T{}), {0.4, 0.6},
       {0.4, 0.6}, identity(2)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Chem c;
    c.add(k.phase, k.conc);
    c.activity();
    EXPECT_EQ(c.acti(1).values(), k.acti);
    EXPECT_EQ(c.work(1).dActi, k.dacti);
  }
}

TEST(Activity, NoWaterSpecies) {
  // No activity forced to 1 and the ionic strength over every species: Ca+2 and Cl- at
  // 0.02 and 0.04 give I = 0.06.
  Chem c;
  c.add(make_phase("Aqueous", {{"Ca+2", 2.0, 5.0}, {"Cl-", -1.0, 3.5}}, tj(0)), {0.02, 0.04});
  c.activity();
  const double s = std::sqrt(0.06);
  EXPECT_NEAR(c.acti(1)(1), 0.02 * std::pow(10.0, -0.5092 * 4 * s / (1 + 0.3283 * 5 * s)), 1e-15);
  EXPECT_NEAR(c.acti(1)(2), 0.04 * std::pow(10.0, -0.5092 * s / (1 + 0.3283 * 3.5 * s)), 1e-15);
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 2; ++j) EXPECT_NE(c.work(1).dActi(k, j), 0.0);
}

TEST(Activity, CallsThatChangeNothing) {
  Chem c;
  c.add(five_species(tj(1)), five_conc);
  c.work(1).dActi.fill(7.0);
  // An empty range of phases.
  PhaseModelActivity(c.phases, c.state, c.work, 1, 0, 1);
  EXPECT_EQ(c.acti(1).values(), std::vector<double>(5, 1e-10));
  EXPECT_EQ(c.work(1).dActi(2, 2), 7.0);
  // Activities without derivatives leave dActi as it was.
  for (int flag : {0, 2, -1}) {
    c.activity(flag);
    EXPECT_NE(c.acti(1)(2), 1e-10);
    for (int k = 1; k <= 5; ++k)
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(c.work(1).dActi(k, j), 7.0);
  }
}

// D holds derivatives with respect to activities; after the chain rule they are with respect
// to concentrations, equal to D * dActi.
TEST(Activity, ChainRuleThroughActivities) {
  const std::vector<MODEL_T> models = {tj(1), ideal(1), MINERAL_T{}, GAS_T{}};
  for (const MODEL_T& model : models) {
    SCOPED_TRACE(std::string(model_keyword(model)));
    Chem c;
    c.add(five_species(model), five_conc);
    c.activity();
    const int rows = 2;
    ChemMatrix D(rows, 5);
    for (int r = 1; r <= rows; ++r)
      for (int k = 1; k <= 5; ++k) D(r, k) = r + 0.1 * k;
    ChemMatrix expected(rows, 5);
    for (int r = 1; r <= rows; ++r)
      for (int j = 1; j <= 5; ++j)
        for (int k = 1; k <= 5; ++k) expected(r, j) += D(r, k) * c.work(1).dActi(k, j);
    PhaseModelLogActi(c.phases(1), D.view(), 5, rows, c.work(1));
    for (int r = 1; r <= rows; ++r)
      for (int j = 1; j <= 5; ++j) EXPECT_NEAR(D(r, j), expected(r, j), 1e-14) << r << " " << j;
  }
}

TEST(Activity, SoluteMassFraction) {
  struct Case {
    std::string what;
    MODEL_T model;
    double increase;
  };
  // 0.02 mol/kg at 0.040078 kg/mol and 0.04 at 0.035453: S = 0.00221968.
  const double S = 0.02 * 0.040078 + 0.04 * 0.035453;
  const std::vector<Case> cases = {{"ideal", ideal(1), S / (1 + S)},
                                   {"Truesdell-Jones", tj(1), S / (1 + S)},
                                   {"mineral", MINERAL_T{}, 0.0},
                                   {"gas", GAS_T{}, 0.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const PHASE_T p = make_phase(
        "Aqueous", {{"H2O", 0, 0, 0, 0.018}, {"Ca+2", 2, 0, 0, 0.040078}, {"Cl-", -1, 0, 0, 0.035453}},
        k.model);
    ChemVector conc(3);
    conc(1) = 55.5;
    conc(2) = 0.02;
    conc(3) = 0.04;
    double acc = 0.5;
    PhaseModelSoluteMassFrac(*p.model, p.species, conc, 3, acc);
    EXPECT_NEAR(acc, 0.5 + k.increase, 1e-15);
    // No species: no increase.
    acc = 0.5;
    PhaseModelSoluteMassFrac(*p.model, p.species, conc, 0, acc);
    EXPECT_EQ(acc, 0.5);
  }
}
