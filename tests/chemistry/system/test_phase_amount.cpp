/*
 * Checks the per-phase amounts and constraints that the phase models compute from a local chemical
 * state. OnePhase builds a one-phase PhaseList together with its matching LOCALCHEM_T entry
 * (concentrations, volume fraction, pressure) and a WORK_T, then calls PhaseModelFractions or
 * PhaseModelConstr over phase 1 alone. Expected values are given per model kind, and derivatives
 * are checked against the stated factors or against central differences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "chemistry/system/phase_amount.hpp"
#include "chemistry/system/chemical_entities.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

// Only the fields a test needs; the rest of SPECIES_T keeps its defaults.
struct Sp {
  std::string name;
  double charge = 0;
  bool fict = false;
  double mol_mass = 0;
};

// One chemistry of one phase.
struct OnePhase {
  PhaseList phases;
  LOCALCHEM_T state;
  ChemList<WORK_T> work;

  // Species, state and work must agree in size: conc needs one value per species, as it is read by
  // index k-1.
  OnePhase(const std::vector<Sp>& species, MODEL_T model, const std::vector<double>& conc,
           double VolF = 0, double Pres = 1.0) {
    PHASE_T& p = PhaseAppend(phases);
    for (const Sp& s : species) {
      SpeciesAppend(p.species) = SPECIES_T{.Name = s.name, .MolMass = s.mol_mass, .Charge = s.charge,
                                           .Fict = s.fict};
    }
    p.model = model;
    const int n = p.species.size();
    CHEP_T& c = state.Chep.append();
    c.Conc = ChemVector(n);
    for (int k = 1; k <= n; ++k) c.Conc(k) = conc[k - 1];
    c.VolF = VolF;
    c.Pres = Pres;
    work.append() = WorkSetup(n, 0, 0, 0);
  }
  // fractions and constr run the model over the range 1..1 and return the work entry of that
  // phase.
  const WORK_T& fractions() {
    PhaseModelFractions(phases, state, work, 1, 1);
    return work(1);
  }
  const WORK_T& constr(int deriv = 1) {
    PhaseModelConstr(phases, state, work, 1, 1, deriv);
    return work(1);
  }
};

AQUEOUS_T aqueous(int water, double dens) {
  AQUEOUS_T m;
  m.Water = water;
  m.Dens = dens;
  return m;
}
MINERAL_T mineral(double MolVol) {
  MINERAL_T m;
  m.MolVol = MolVol;
  return m;
}
GAS_T gas(double PresRef) {
  GAS_T m;
  m.PresRef = PresRef;
  return m;
}

// Charges 1 and 2, then the fictitious site X- and HX, both with charge 0.
const std::vector<Sp> exchanger = {{"NaX", 1.0}, {"CaX2", 2.0}, {"X-", 0.0, true}, {"HX", 0.0}};

}  // namespace

// Amounts per unit of phase, and the same factors applied to a matrix of derivatives (two rows
// of ones, so that each column shows its factor).
TEST(PhaseAmounts, FractionsAndTheirDerivatives) {
  // R in bar per mol and kelvin times 25 C in kelvin, the divisor for gas amounts at PresRef 1 and
  // 1 bar.
  const double gas_div = 8.314e-5 * 298.15;
  struct Case {
    std::string what;
    std::vector<Sp> species;
    MODEL_T model;
    std::vector<double> conc;
    std::vector<double> frac;
    std::vector<double> factor;
  };
  // Aqueous amounts are Conc*Dens, and the fictitious e- gets 0. Exchange amounts are divided by
  // the charge: CaX2 gives 0.6*0.5 = 0.3, HX with charge 0 keeps its value and X- gives 0.
  // Minerals divide by MolVol and gases by gas_div. The factor column is what a derivative column
  // is multiplied by.
  const std::vector<Case> cases = {
      {"aqueous", {{"H2O"}, {"Na+", 1.0}, {"e-", -1.0, true}}, AQUEOUS_DH_T{aqueous(1, 998.0)},
       {55.5, 0.1, 0.2}, {55.5 * 998.0, 0.1 * 998.0, 0.0}, {998.0, 998.0, 0.0}},
      {"exchange", exchanger, EXCHANGE_T{}, {0.2, 0.6, 0.5, 0.2}, {0.2, 0.3, 0.0, 0.2},
       {1.0, 0.5, 0.0, 1.0}},
      {"mineral", {{"Calcite"}, {"Siderite"}}, mineral(4e-5), {0.9, 0.1}, {0.9 / 4e-5, 0.1 / 4e-5},
       {1 / 4e-5, 1 / 4e-5}},
      {"ubiquitous mineral", {{"Quartz"}}, MINERAL_UBIQ_T{mineral(2e-5)}, {1.0}, {1 / 2e-5},
       {1 / 2e-5}},
      {"gas at 25 C", {{"CO2(g)"}, {"O2(g)"}}, gas(1.0), {0.3, 0.2}, {0.3 / gas_div, 0.2 / gas_div},
       {1 / gas_div, 1 / gas_div}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OnePhase c(k.species, k.model, k.conc);
    const WORK_T& w = c.fractions();
    const int n = static_cast<int>(k.conc.size());
    ChemMatrix M(2, n);
    M.fill(1.0);
    // Every entry of M starts at 1, so after the call each entry equals its column's factor.
    PhaseModelDerFractions(c.phases(1), c.state, M.view(), n, 2);
    for (int j = 1; j <= n; ++j) {
      EXPECT_NEAR(w.Frac(j), k.frac[j - 1], 1e-12 * std::abs(k.frac[j - 1])) << j;
      for (int r = 1; r <= 2; ++r)
        EXPECT_NEAR(M(r, j), k.factor[j - 1], 1e-12 * std::abs(k.factor[j - 1])) << j;
    }
  }
  // Pins the divisor used above to the value printed in the model tests, 0.024788.
  EXPECT_NEAR(8.314e-5 * 298.15, 0.024788, 1e-6);
}

TEST(PhaseAmounts, CallsThatChangeNothing) {
  OnePhase c({{"Calcite"}}, mineral(1.0), {0.5}, 0.2);
  c.work(1).Frac(1) = 9.0;
  c.work(1).Constr = 9.0;
  // The last index 0 makes the phase range empty, so neither call may write anything.
  PhaseModelFractions(c.phases, c.state, c.work, 1, 0);
  PhaseModelConstr(c.phases, c.state, c.work, 1, 0, 1);
  EXPECT_EQ(c.work(1).Frac(1), 9.0);
  EXPECT_EQ(c.work(1).Constr, 9.0);
  // Without derivatives they keep their contents.
  c.work(1).dConstr(1) = 9.0;
  c.work(1).dConstrVolF = 9.0;
  // With deriv 0 only Constr is computed, and the derivative fields keep the 9.0 put there.
  c.constr(0);
  EXPECT_EQ(c.work(1).dConstr(1), 9.0);
  EXPECT_EQ(c.work(1).dConstrVolF, 9.0);
  // No rows: the fictitious columns are not touched.
  OnePhase e(exchanger, EXCHANGE_T{}, {0.2, 0.6, 0.5, 0.2});
  // A view with no rows and a null pointer must not be touched, even for the fictitious column X-.
  PhaseModelDerFractions(e.phases(1), e.state, FView<double, 2>(nullptr, 0, 4), 4, 0);
}

TEST(PhaseAmounts, Constraints) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string what;
    std::vector<Sp> species;
    MODEL_T model;
    std::vector<double> conc;
    double VolF, Pres;
    double constr;
    std::vector<double> dconstr;
    double dvolf;
  };
  // Ubiquitous: 1 - sum (0.7+0.2 gives 0.1), derivatives -1. Mineral: sum 0.5 at VolF 0 gives
  // VolF, dVolF 1 and zero derivatives. Sum 1 at VolF 0.1 gives -ln 1 = 0 with derivatives -1/sum.
  // With a zero or negative sum VolF is taken. Aqueous: water Conc - 1/MolMass. Exchange: the
  // non-fictitious sum minus 1. Gas: sum - Pres/PresRef (0.9 - 3/2).
  const std::vector<Case> cases = {
      {"ubiquitous mineral", {{"A"}, {"B"}}, MINERAL_UBIQ_T{}, {0.7, 0.2}, 0, 1, 0.1, {-1, -1}, 0},
      {"ubiquitous mineral without species", {}, MINERAL_UBIQ_T{}, {}, 0, 1, 1.0, {}, 0},
      {"mineral absent, undersaturated", {{"A"}, {"B"}}, mineral(1), {0.3, 0.2}, 0.0, 1, 0.0,
       {0, 0}, 1},
      {"mineral present, saturated", {{"A"}, {"B"}}, mineral(1), {0.6, 0.4}, 0.1, 1, 0.0,
       {-1, -1}, 0},
      {"mineral at the switch takes the logarithm", {{"A"}}, mineral(1), {std::exp(-0.25)}, 0.25, 1,
       0.25, {-1 / std::exp(-0.25)}, 0},
      {"mineral without species", {}, mineral(1), {}, 0.3, 1, 0.3, {}, 1},
      {"mineral with no fraction at all", {{"A"}, {"B"}}, mineral(1), {0, 0}, 0.3, 1, 0.3, {0, 0}, 1},
      {"mineral with a negative sum", {{"A"}}, mineral(1), {-1e-3}, 0.0, 1, 0.0, {0}, 1},
      {"aqueous", {{"Na+", 1}, {"H2O", 0, false, 0.018}}, aqueous(2, 1000), {0.1, 56.0}, 0, 1,
       56.0 - 1 / 0.018, {0, 1}, 0},
      {"aqueous without water", {{"Na+", 1}, {"Cl-", -1}}, AQUEOUS_DH_T{aqueous(0, 1000)},
       {0.1, 0.1}, 0, 1, 0.0, {0, 0}, 0},
      {"exchange", exchanger, EXCHANGE_T{}, {0.2, 0.5, 0.7, 0.2}, 0, 1, -0.1, {1, 1, 0, 1}, 0},
      {"exchange without species", {}, EXCHANGE_T{}, {}, 0, 1, -1.0, {}, 0},
      {"gas at its reference pressure", {{"CO2(g)"}, {"O2(g)"}}, gas(2.0), {0.7, 0.2}, 0, 2.0,
       -0.1, {1, 1}, 0},
      {"gas", {{"CO2(g)"}, {"O2(g)"}}, gas(2.0), {0.7, 0.2}, 0, 3.0, 0.9 - 1.5, {1, 1}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OnePhase c(k.species, k.model, k.conc, k.VolF, k.Pres);
    // Every derivative is preset to 5, so each expected value shows the call wrote it, zeros
    // included.
    c.work(1).dConstrVolF = 5.0;
    c.work(1).dConstr.fill(5.0);
    const WORK_T& w = c.constr();
    EXPECT_NEAR(w.Constr, k.constr, 1e-14);
    EXPECT_NE(w.Constr, inf);
    EXPECT_EQ(w.dConstrVolF, k.dvolf);
    for (int j = 1; j <= w.dConstr.size(); ++j) EXPECT_NEAR(w.dConstr(j), k.dconstr[j - 1], 1e-14);
  }
}

// The water of a solution whose molar mass comes from its formula: 1/0.0180152 mol per kg.
TEST(PhaseAmounts, WaterConcentrationFromFormulaMass) {
  // With the formula mass, 1/M is about 55.5087, so that water concentration makes the aqueous
  // constraint vanish.
  const double M = SpeciesParseFormula("H2O");
  OnePhase c({{"H2O", 0, false, M}, {"Na+", 1}}, aqueous(1, 1000), {55.5087, 0.1});
  EXPECT_NEAR(c.constr().Constr, 0.0, 1e-4);
  EXPECT_NEAR(1.0 / M, 55.5087, 1e-4);
}

// The mineral constraint's derivatives against central differences in both branches.
TEST(PhaseAmounts, MineralConstraintDerivatives) {
  for (double VolF : {0.0, 0.1}) {
    SCOPED_TRACE(VolF);
    // L here is -ln(0.55+0.3) = 0.1625.
    const std::vector<double> conc = {0.55, 0.3};  // L = 0.1625, between the two VolF
    OnePhase c({{"A"}, {"B"}}, mineral(1), conc, VolF);
    const WORK_T w = c.constr();
    for (int j = 1; j <= 2; ++j) {
      const double h = 1e-7;
      std::vector<double> up = conc, down = conc;
      up[j - 1] += h;
      down[j - 1] -= h;
      OnePhase cu({{"A"}, {"B"}}, mineral(1), up, VolF), cd({{"A"}, {"B"}}, mineral(1), down, VolF);
      // Step 1e-7 on each concentration, then on VolF; the central quotient must agree with the
      // analytic derivative to 1e-7.
      EXPECT_NEAR(w.dConstr(j), (cu.constr().Constr - cd.constr().Constr) / (2 * h), 1e-7);
    }
    OnePhase cu({{"A"}, {"B"}}, mineral(1), conc, VolF + 1e-7),
        cd({{"A"}, {"B"}}, mineral(1), conc, VolF - 1e-7);
    EXPECT_NEAR(w.dConstrVolF, (cu.constr().Constr - cd.constr().Constr) / 2e-7, 1e-7);
  }
}
