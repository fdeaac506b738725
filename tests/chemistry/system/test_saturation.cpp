/*
 * Checks saturation indices and kinetic rates, with their derivatives, for a small system of an
 * aqueous phase and calcite. System builds the two phases, parses each reaction Form with its
 * LogK, and sizes the per-phase concentration, activity and work storage. evaluate then runs
 * PhaseModelActivity, ReactionSatIndex and ReactionRates in that order, each taking the previous
 * step's results from chem and work. Value tests use hand-worked numbers for equilibrium, Lasaga
 * and Monod laws and reaction ranges. Derivative tests compare dSatI, dRate and dRateVolF with
 * central differences of whole evaluations on copies of the system.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chemistry/system/saturation.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

// An aqueous solution (water, Ca+2, CO3-2, H+, and Na+ that takes part in no reaction) and
// calcite, with the reactions given as Forms.
struct System {
  PhaseList phases;
  ReactionList reactions;
  LOCALCHEM_T chem;
  ChemList<WORK_T> work;
  RateScratch scratch;

  // Phases must be complete before any reaction is parsed, since ReactionAppend and
  // ReactionParseForm look species up in them. Reactions in turn come before the work setup, which
  // is sized by their count. Every species starts at concentration and activity 1.0, and all share
  // IonSize 4.0.
  System(MODEL_T aqueous, const std::vector<std::pair<std::string, double>>& forms) {
    PHASE_T& a = PhaseAppend(phases);
    a.Name = "Aqueous";
    const std::vector<std::pair<std::string, double>> species = {
        {"H2O", 0}, {"Ca+2", 2}, {"CO3-2", -2}, {"H+", 1}, {"Na+", 1}};
    for (const auto& [name, z] : species) {
      SPECIES_T& s = SpeciesAppend(a.species);
      s.Name = name;
      s.Charge = z;
      s.IonSize = 4.0;
    }
    a.model = aqueous;
    PHASE_T& m = PhaseAppend(phases);
    m.Name = "Calcite";
    SpeciesAppend(m.species).Name = "Calcite";
    m.model = MINERAL_T{};
    for (const auto& [form, logk] : forms) {
      REACTION_T& r = ReactionAppend(reactions, phases, phases.size());
      int ierr = 0;
      std::string msg;
      ReactionParseForm(r, phases, form, phases.size(), ierr, msg, true);
      // A Form that does not parse fails the test with the parser's message.
      EXPECT_EQ(ierr, 0) << msg;
      r.LogK = logk;
    }
    const int nr = reactions.size();
    for (const PHASE_T& p : phases) {
      CHEP_T& c = chem.Chep.append();
      c.Conc = ChemVector(p.species.size(), 1.0);
      c.Acti = ChemVector(p.species.size(), 1.0);
      work.append() = WorkSetup(p.species.size(), nr, 0, 0);
    }
    chem.SatI = ChemVector(nr);
    chem.Rate = ChemVector(nr);
    scratch = RateScratchSetup(phases, phases.size());
  }
  void set_aqueous(const std::vector<double>& conc) {
    // Values in species order H2O, Ca+2, CO3-2, H+, Na+; conc must hold at least five.
    for (int k = 1; k <= 5; ++k) chem.Chep(1).Conc(k) = conc[k - 1];
  }
  // Activities, saturation indices and rates of every reaction, as an update does.
  void evaluate(int deriv) {
    // With deriv 0 only values are computed; the range tests show that the derivative arrays then
    // keep what they held.
    const int nr = reactions.size();
    PhaseModelActivity(phases, chem, work, 1, phases.size(), deriv);
    ReactionSatIndex(reactions, phases, chem, work, 1, nr, phases.size(), deriv);
    ReactionRates(reactions, chem, work, phases, 1, nr, phases.size(), deriv, scratch);
  }
};

// Water is set to 1, the place of H2O in the species list.
AQUEOUS_DH_T truesdell_jones() {
  AQUEOUS_DH_T m;
  m.Water = 1;
  return m;
}
AQUEOUS_T ideal() {
  AQUEOUS_T m;
  m.Water = 1;
  return m;
}

// Concentrations in the order that set_aqueous expects.
const std::vector<double> solution = {55.5, 2e-3, 1e-3, 1e-7, 0.01};

// The derivatives of one output of reaction i (dSatI or dRate) with respect to every
// concentration, and of the rate with respect to every volume fraction, against central
// differences of the whole evaluation.
void check_against_differences(System& s, int i, bool rate) {
  // The analytic derivatives come from one evaluation with deriv 1 and are kept in work before any
  // copy is perturbed; each difference evaluates copies up and down, so s itself is never changed.
  // The step is relative with a floor: Ca+2 at 2e-3 gets h = 2e-9, water at 55.5 gets 5.55e-5, and
  // a concentration of 0 gets 1e-10.
  s.evaluate(1);
  const ChemList<WORK_T> work = s.work;
  auto value = [&](System& t) { return rate ? t.chem.Rate(i) : t.chem.SatI(i); };
  for (int p = 1; p <= s.phases.size(); ++p) {
    for (int m = 1; m <= s.phases(p).species.size(); ++m) {
      const double c = s.chem.Chep(p).Conc(m);
      const double h = std::max(1e-6 * std::abs(c), 1e-10);
      System up = s, down = s;
      up.chem.Chep(p).Conc(m) = c + h;
      down.chem.Chep(p).Conc(m) = c - h;
      up.evaluate(0);
      down.evaluate(0);
      const double fd = (value(up) - value(down)) / (2 * h);
      const double d = rate ? work(p).dRate(i, m) : work(p).dSatI(i, m);
      EXPECT_NEAR(d, fd, 1e-5 * std::abs(fd) + 1e-12) << "phase " << p << " species " << m;
    }
    // Volume fractions enter only rates, so saturation-index checks stop here for each phase.
    if (!rate) continue;
    const double V = s.chem.Chep(p).VolF;
    const double h = 1e-7;
    System up = s, down = s;
    up.chem.Chep(p).VolF = V + h;
    down.chem.Chep(p).VolF = V - h;
    up.evaluate(0);
    down.evaluate(0);
    const double fd = (value(up) - value(down)) / (2 * h);
    // dRateVolF holds one entry per reaction in each phase's work.
    EXPECT_NEAR(work(p).dRateVolF(i), fd, 1e-5 * std::abs(fd) + 1e-12) << "volume fraction of " << p;
  }
}

}  // namespace

// Ca+2 and CO3-2 at 10^-4.24 each give an activity product of 10^-8.48 in the ideal model, so the
// index, log10 of the product minus LogK, is 0.
TEST(SaturationIndex, CalciteAtEquilibrium) {
  System s(ideal(), {{"Calcite = Ca+2 + CO3-2", -8.48}});
  s.set_aqueous({55.5, std::pow(10.0, -4.24), std::pow(10.0, -4.24), 1e-7, 0.0});
  s.evaluate(1);
  EXPECT_NEAR(s.chem.SatI(1), 0.0, 1e-12);  // the bystander Na+ at 0 leaves it finite
  EXPECT_TRUE(std::isfinite(s.work(1).dSatI(1, 5)));
  EXPECT_EQ(s.work(1).dSatI(1, 5), 0.0);
  EXPECT_EQ(s.work(1).dSatI(1, 1), 0.0);  // water at activity 1 in the ideal model
  // A species taking part at activity 0: the index is not finite.
  s.chem.Chep(1).Conc(2) = 0.0;
  // With Ca+2 at 0 its activity is 0 and the logarithm in the index is no longer finite.
  s.evaluate(0);
  EXPECT_FALSE(std::isfinite(s.chem.SatI(1)));
}

TEST(SaturationIndex, DerivativesMatchDifferences) {
  for (const MODEL_T& model : {MODEL_T{truesdell_jones()}, MODEL_T{ideal()}}) {
    SCOPED_TRACE(std::string(model_keyword(model)));
    // The second reaction adds water and a coefficient of 2 on H+, so the derivatives cover more
    // species than calcite alone; calcite is set to 0.8.
    System s(model, {{"Calcite = Ca+2 + CO3-2", -8.48}, {"Ca+2 + H2O = Calcite + 2 H+", 3.0}});
    s.set_aqueous(solution);
    s.chem.Chep(2).Conc(1) = 0.8;
    for (int i = 1; i <= 2; ++i) check_against_differences(s, i, false);
  }
}

// Three reactions, the last between two aqueous species, are first evaluated over the full range
// to give reference values.
TEST(SaturationIndex, RangesOfReactions) {
  System s(truesdell_jones(), {{"Calcite = Ca+2 + CO3-2", -8.48}, {"Ca+2 = Calcite", 2.0},
                               {"H+ = Na+", 1.0}});
  s.set_aqueous(solution);
  PhaseModelActivity(s.phases, s.chem, s.work, 1, 2, 1);
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 1, 3, 2, 1);
  const ChemList<WORK_T> all = s.work;
  const ChemVector satI = s.chem.SatI;
  // Reactions 2 to 2: the same row, every other row zeroed.
  s.chem.SatI.fill(9.0);
  // Only row 2 is recomputed: its value matches the full run, the rows of reactions 1 and 3 in
  // dSatI are zeroed, and SatI outside the range keeps the 9.0 filler.
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 2, 2, 2, 1);
  EXPECT_EQ(s.chem.SatI(1), 9.0);
  EXPECT_EQ(s.chem.SatI(2), satI(2));
  EXPECT_EQ(s.chem.SatI(3), 9.0);
  for (int p = 1; p <= 2; ++p)
    for (int j = 1; j <= s.phases(p).species.size(); ++j) {
      EXPECT_EQ(s.work(p).dSatI(1, j), 0.0);
      EXPECT_NEAR(s.work(p).dSatI(2, j), all(p).dSatI(2, j), 1e-15 * std::abs(all(p).dSatI(2, j)));
      EXPECT_EQ(s.work(p).dSatI(3, j), 0.0);
    }
  // Nothing for an empty range; without phases the index is -LogK.
  s.work(1).dSatI.fill(5.0);
  // First index past the last: an empty range, so nothing is written.
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 3, 2, 2, 1);
  EXPECT_EQ(s.chem.SatI(3), 9.0);
  EXPECT_EQ(s.work(1).dSatI(1, 1), 5.0);
  // With a phase count of 0 no activities enter, so each index is -LogK: 8.48, -2.0 and -1.0 from
  // LogK -8.48, 2.0 and 1.0.
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 1, 3, 0, 1);
  EXPECT_EQ(s.chem.SatI.values(), (std::vector<double>{8.48, -2.0, -1.0}));
  // Without derivatives dSatI keeps its contents.
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 1, 3, 2, 0);
  EXPECT_EQ(s.work(1).dSatI(1, 1), 5.0);
}

namespace {

// Every law built here is tied to phase 2, calcite; Thresh defaults to 1.0.
LASAGA_T lasaga(double GeomConst, double GeomExp, double VolF0, std::vector<TERM_T> terms,
                double Thresh = 1.0) {
  LASAGA_T l;
  l.Phase = 2;
  l.Thresh = Thresh;
  l.GeomConst = GeomConst;
  l.GeomExp = GeomExp;
  l.VolF0 = VolF0;
  l.terms = std::move(terms);
  return l;
}
TERM_T term(double Const, double ParInt, double ParExt, std::vector<CATAL_T> catals = {}) {
  TERM_T t;
  t.Const = Const;
  t.ParInt = ParInt;
  t.ParExt = ParExt;
  t.catals = std::move(catals);
  return t;
}

}  // namespace

// In the first case SatI -1 gives a saturation ratio of 0.1, and the term gives 0.001 * (1 - 0.1)
// = 9e-4. The geometric factor 1 * 0.1^1 then makes the rate 9e-5, with dRateVolF 9e-4. With VolF0
// 0.01 and VolF 0.03 the factor is 2 * (0.04^0.5 - 0.01^0.5) = 0.2. With GeomExp 1e-6, the exact
// -0.027 and the zero derivative show the factor taken as the constant 3.
TEST(KineticRates, LasagaValues) {
  // The calcite reaction at the given index: Ca+2 and CO3-2 at activities of 1e-4 in the ideal
  // model, LogK set to match.
  struct Case {
    const char* what;
    LASAGA_T law;
    double SatI;
    double VolF;
    double rate;
    double dRateVolF;
  };
  // With SatI 1 the term is 1 - 10 = -9: an outer exponent of 2 squares it to 81, so the rate
  // turns positive, 0.0081. An exponent of 0.5 with SatI 2 keeps the sign, -(99^0.5), so that rate
  // stays negative.
  const std::vector<Case> cases = {
      {"one term, no catalyst", lasaga(1, 1, 0, {term(0.001, 1, 1)}), -1, 0.1, 9e-5, 9e-4},
      {"absent below the threshold", lasaga(1, 1, 0, {term(0.001, 1, 1)}, 10.0), 0.5, 0.0, 0.0, 0.0},
      {"absent, supersaturated beyond it", lasaga(1, 0, 0, {term(0.001, 1, 1)}), 1, 0.0, -0.009, 0.0},
      {"at equilibrium", lasaga(1, 1, 0, {term(0.001, 1, 1), term(0.01, 0.5, 2)}), 0, 0.1, 0.0, 0.0},
      {"absent and undersaturated", lasaga(2, 0.5, 0.01, {term(0.001, 1, 1)}), -1, 0.0, 0.0, 0.0},
      {"dissolving with VolF0", lasaga(2, 0.5, 0.01, {term(0.001, 1, 1)}), -1, 0.03,
       0.0009 * 2 * (0.2 - 0.1), 0.0009 * 2 * 0.5 / 0.2},
      {"constant geometric factor", lasaga(3, 1e-6, 0, {term(0.001, 1, 1)}), 1, 0.1, -0.027, 0.0},
      {"outer exponent 2 keeps its sign", lasaga(1, 1, 0, {term(0.001, 1, 2)}), 1, 0.1, 0.0081, 0.081},
      {"fractional outer exponent beyond equilibrium", lasaga(1, 1, 0, {term(0.001, 1, 0.5)}), 2, 0.1,
       -0.0001 * std::sqrt(99.0), -0.001 * std::sqrt(99.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // LogK = -8 - SatI because the two activities of 1e-4 make log10 of the product -8; SatI -1
    // thus needs LogK -7.
    System s(ideal(), {{"Calcite = Ca+2 + CO3-2", -8.0 - c.SatI}});
    s.reactions(1).ratelaw = c.law;
    s.set_aqueous({55.5, 1e-4, 1e-4, 1e-7, 0.01});
    s.chem.Chep(2).Conc(1) = 1.0;
    s.chem.Chep(2).VolF = c.VolF;
    s.evaluate(1);
    EXPECT_NEAR(s.chem.SatI(1), c.SatI, 1e-12);
    EXPECT_NEAR(s.chem.Rate(1), c.rate, 1e-12 + 1e-10 * std::abs(c.rate));
    EXPECT_NEAR(s.work(2).dRateVolF(1), c.dRateVolF, 1e-12 + 1e-10 * std::abs(c.dRateVolF));
    // The law depends on calcite's volume fraction only, so the aqueous entry stays 0; the aqueous
    // concentration derivatives must stay finite in every case, including the absent ones.
    EXPECT_EQ(s.work(1).dRateVolF(1), 0.0);
    for (int j = 1; j <= 5; ++j) EXPECT_TRUE(std::isfinite(s.work(1).dRate(1, j))) << j;
  }
}

// Concentration and volume-fraction derivatives of Lasaga and Monod rates against central
// differences, with catalysts, inner and outer exponents, and factors of every kind.
TEST(KineticRates, DerivativesMatchDifferences) {
  // h_plus and calcium are reused across Lasaga terms so that catalysts enter the derivative
  // checks; the Monod law carries linear, catalytic and inhibition factors together.
  const CATAL_T h_plus{4, 1, 0.5};
  const CATAL_T calcium{2, 1, 1.5};
  MONOD_T monod;
  monod.Phase = 2;
  monod.Const = 2.0;
  monod.linfacts = {{3, 1}};
  monod.catfacts = {{2, 1, 1e-3}, {4, 1, 1e-6}};
  monod.inhfacts = {{5, 1, 0.02}, {2, 1, 5e-3}};
  struct Case {
    const char* what;
    RATELAW_T law;
    double LogK;
    double VolF;
  };
  const std::vector<Case> cases = {
      {"Lasaga dissolving", lasaga(2, 0.6666, 0.01, {term(1e-3, 0.5, 2, {h_plus}), term(1e-5, 1, 1)}),
       -6.0, 0.1},
      {"Lasaga precipitating", lasaga(2, 0.6666, 0.01, {term(1e-3, 1, 1, {h_plus, calcium}), term(1e-5, 2, 3)}),
       -9.0, 0.1},
      {"Lasaga fractional exponent beyond equilibrium", lasaga(1, 1, 0, {term(1e-3, 1, 0.5, {calcium})}),
       -9.0, 0.2},
      {"Monod", monod, 0.0, 0.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    System s(truesdell_jones(), {{"Calcite = Ca+2 + CO3-2", c.LogK}});
    s.reactions(1).ratelaw = c.law;
    s.set_aqueous(solution);
    s.chem.Chep(2).Conc(1) = 1.0;
    s.chem.Chep(2).VolF = c.VolF;
    check_against_differences(s, 1, true);
  }
}

// At SatI exactly 0 the squared term and its derivative both vanish, so the rate and every
// derivative must be exactly 0, not merely small, even with a catalyst.
TEST(KineticRates, LasagaOuterExponentTwoAtEquilibrium) {
  System s(ideal(), {{"Calcite = Ca+2 + CO3-2", -8.0}});
  s.reactions(1).ratelaw = lasaga(1, 1, 0, {term(1e-3, 1, 2, {CATAL_T{2, 1, 1.0}})});
  s.set_aqueous({55.5, 1e-4, 1e-4, 1e-7, 0.01});
  s.chem.Chep(2).Conc(1) = 1.0;
  s.chem.Chep(2).VolF = 0.1;
  s.evaluate(1);
  EXPECT_EQ(s.chem.SatI(1), 0.0);
  EXPECT_EQ(s.chem.Rate(1), 0.0);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(s.work(1).dRate(1, j), 0.0) << j;
  EXPECT_EQ(s.work(2).dRateVolF(1), 0.0);
}

// The expected values fit a rate of Const times VolF times the factors: with none it is 2 * 0.5 =
// 1, with dRateVolF 2. A single catalytic or inhibition factor halves the rate at Ca+2 = 1 and
// gives a Ca+2 derivative of +0.25 or -0.25. A linear factor at zero concentration gives rate 0
// but slope 1, and an absent phase gives rate 0 while dRateVolF is 2 * 3 = 6.
TEST(KineticRates, MonodValues) {
  struct Case {
    const char* what;
    std::vector<LINFACT_T> lin;
    std::vector<CATFACT_T> cat;
    std::vector<INHFACT_T> inh;
    double Ca, VolF;
    double rate, dRateCa, dRateVolF;
  };
  const std::vector<Case> cases = {
      {"no factors", {}, {}, {}, 1.0, 0.5, 1.0, 0.0, 2.0},
      {"one catalytic factor", {}, {{2, 1, 1.0}}, {}, 1.0, 0.5, 0.5, 0.25, 1.0},
      {"one inhibition factor", {}, {}, {{2, 1, 1.0}}, 1.0, 0.5, 0.5, -0.25, 1.0},
      {"linear factor at zero concentration", {{2, 1}}, {}, {}, 0.0, 0.5, 0.0, 1.0, 0.0},
      {"absent phase", {{2, 1}}, {}, {}, 3.0, 0.0, 0.0, 0.0, 6.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    System s(ideal(), {{"Calcite = Ca+2 + CO3-2", 0.0}});
    MONOD_T m;
    m.Phase = 2;
    m.Const = 2.0;
    m.linfacts = c.lin;
    m.catfacts = c.cat;
    m.inhfacts = c.inh;
    s.reactions(1).ratelaw = m;
    s.set_aqueous({55.5, c.Ca, 1e-4, 1e-7, 0.01});
    s.chem.Chep(2).VolF = c.VolF;
    s.evaluate(1);
    EXPECT_DOUBLE_EQ(s.chem.Rate(1), c.rate);
    EXPECT_DOUBLE_EQ(s.work(1).dRate(1, 2), c.dRateCa);
    EXPECT_DOUBLE_EQ(s.work(2).dRateVolF(1), c.dRateVolF);
  }
}

// Reactions 2 and 3 are kinetic, and every concentration still holds its starting 1.0.
TEST(KineticRates, OnlyKineticReactionsOfTheRange) {
  System s(ideal(), {{"Calcite = Ca+2 + CO3-2", -8.48}, {"Ca+2 = Calcite", 0.0}, {"H+ = Na+", 0.0}});
  MONOD_T m;
  m.Phase = 2;
  m.Const = 2.0;
  s.reactions(2).ratelaw = m;
  s.reactions(3).ratelaw = m;
  s.chem.Chep(2).VolF = 0.5;
  s.chem.Rate.fill(7.0);
  PhaseModelActivity(s.phases, s.chem, s.work, 1, 2, 1);
  ReactionSatIndex(s.reactions, s.phases, s.chem, s.work, 1, 3, 2, 1);
  // Range 1 to 2: reaction 1 has no rate law and keeps the 7.0 filler, reaction 2 gets 2 * 0.5 =
  // 1, and reaction 3 lies outside the range and is left alone.
  ReactionRates(s.reactions, s.chem, s.work, s.phases, 1, 2, 2, 1, s.scratch);
  EXPECT_EQ(s.chem.Rate.values(), (std::vector<double>{7.0, 1.0, 7.0}));
  // An empty range writes nothing.
  ReactionRates(s.reactions, s.chem, s.work, s.phases, 3, 2, 2, 1, s.scratch);
  EXPECT_EQ(s.chem.Rate(3), 7.0);
  // Without derivatives the derivative rows keep their contents.
  s.work(2).dRateVolF(3) = 4.0;
  // With deriv 0 the rate of reaction 3 is computed, but its dRateVolF keeps the 4.0 put there.
  ReactionRates(s.reactions, s.chem, s.work, s.phases, 3, 3, 2, 0, s.scratch);
  EXPECT_EQ(s.chem.Rate(3), 1.0);
  EXPECT_EQ(s.work(2).dRateVolF(3), 4.0);
}
