/*
 * Tests the component totals and kinetic component sources on a fixed random five-phase system:
 * two liquids, one gas, a mineral and an exchanger. CompTotals is checked against sums of
 * coefficient times Frac in three groups: liquid, gas and immobile. Its derivative blocks are
 * checked against central finite differences in each species concentration and each transport
 * unknown. CompKin is checked against sums of kinetic coefficients times rates. Outputs start at a
 * -9.0 sentinel, which shows any write to rows outside k1..k2.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "chemistry/system/component_totals.hpp"
#include "chemistry/system/phase_amount.hpp"

using namespace porvane;
using namespace porvane::chem;

namespace {

// Two solutions, a gas, a mineral and an exchanger; four components over all their species,
// the kinetic reactions 2 and 3 after one equilibrium reaction, two transport unknowns.
struct TotalsSystem {
  PhaseList phases;
  // Phases count by position: 1..nliq are liquid, the next ngas are gas, and the rest are
  // immobile, so the five phases must match nliq + ngas + nimm.
  int nliq = 2, ngas = 1, nimm = 2, nphases = 5;
  // Rate holds the nequi equilibrium reactions first, so kinetic reaction r sits at Rate(nequi +
  // r); nc is the number of derivative columns.
  int nequi = 1, nkin = 2, ncomp = 4, nc = 2;
  ComponentList comps;
  LOCALCHEM_T state;
  LOCALDERCHEM_T der;
  ChemList<WORK_T> work;

  TotalsSystem() {
    // Appends one phase with its model and one species per name and charge.
    auto add = [&](const std::string& name, MODEL_T model, std::vector<std::pair<std::string, double>> species) {
      PHASE_T& p = PhaseAppend(phases);
      p.Name = name;
      p.model = model;
      for (const auto& [s, z] : species) {
        SPECIES_T& sp = SpeciesAppend(p.species);
        sp.Name = s;
        sp.Charge = z;
      }
    };
    add("Aqueous", AQUEOUS_T{0, 1000.0}, {{"H2O", 0}, {"Ca+2", 2}, {"CO3-2", -2}});
    add("Pore", AQUEOUS_DH_T{{0, 1100.0}}, {{"A", 0}, {"B", 1}});
    add("Gas", GAS_T{}, {{"CO2(g)", 0}});
    add("Calcite", MINERAL_T{3.69e-5}, {{"CaCO3(s)", 0}});
    add("Exchange", EXCHANGE_T{}, {{"X-", -1}, {"CaX2", 2}, {"Z", 0}});
    // A fixed seed makes every TotalsSystem identical, so the tests can build fresh plus and minus
    // copies and perturb only one value.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0), pos(0.5, 2.0);
    for (int k = 1; k <= ncomp; ++k) {
      COMP_T& c = comps.append();
      for (int p = 1; p <= nphases; ++p) {
        c.coef.append().c = ChemVector(phases(p).species.size());
        for (int s = 1; s <= phases(p).species.size(); ++s) c.coef(p).c(s) = u(gen);
      }
      c.kin = ChemVector(nkin);
      for (int r = 1; r <= nkin; ++r) c.kin(r) = u(gen);
    }
    // The exchanger has VolF 0, so it adds nothing to ComImm, as the 0.0 term in the immobile
    // check shows.
    const double volf[] = {0.2, 0.1, 0.05, 0.3, 0.0};
    for (int p = 1; p <= nphases; ++p) {
      CHEP_T& c = state.Chep.append();
      const int m = phases(p).species.size();
      c.Conc = ChemVector(m);
      // The mineral phase (p == 4) gets concentrations a hundred times smaller than the other
      // phases.
      for (int s = 1; s <= m; ++s) c.Conc(s) = pos(gen) * (p == 4 ? 1e-5 : 1e-3);
      c.VolF = volf[p - 1];
      WORK_T& w = work.append();
      // Sized for m species, nequi + nkin reactions, ncomp components and nc unknowns.
      w = WorkSetup(m, nequi + nkin, ncomp, nc);
      for (int s = 1; s <= m; ++s)
        for (int j = 1; j <= nc; ++j) w.dConcdU(s, j) = u(gen) * 1e-3;
      // Only the immobile phases have volume fractions that the speciation solves for.
      for (int j = 1; j <= nc; ++j) w.dVolFdU(j) = p > nliq + ngas ? u(gen) * 0.1 : 0.0;
      for (int r = 1; r <= nequi + nkin; ++r) {
        for (int s = 1; s <= m; ++s) w.dRate(r, s) = u(gen);
        w.dRateVolF(r) = u(gen);
      }
    }
    state.Temp = 30.0;
    state.Rate = ChemVector(nequi + nkin);
    for (int r = 1; r <= nequi + nkin; ++r) state.Rate(r) = u(gen) * 1e-6;
    // The -9.0 sentinel marks totals and derivative rows that no call has written.
    for (ChemVector* v : {&state.ComLiq, &state.ComGas, &state.ComImm, &state.ComKin}) *v = ChemVector(ncomp, -9.0);
    for (ChemMatrix* m : {&der.DerLiq, &der.DerGas, &der.DerImm, &der.DerKin}) {
      *m = ChemMatrix(ncomp, nc);
      m->fill(-9.0);
    }
    // Refreshes the work records, including the Frac that t reads, from the concentrations. Any
    // change to Conc or VolF must pass through this call before totals is run again.
    PhaseModelFractions(phases, state, work, 1, nphases);
  }

  void totals(int k1, int k2, int mode) {
    CompTotals(comps, phases, state, der, work, k1, k2, nphases, nliq, ngas, nimm, nc, mode);
  }
  void kinetic(int k1, int k2, int mode, int n = -1) {
    // n defaults to nkin; passing 0 runs CompKin with no kinetic reaction.
    CompKin(comps, state, der, work, k1, k2, nphases, nequi, n < 0 ? nkin : n, nc, mode);
  }
  // The total of component k of phase p: sum of coefficients times Frac.
  double t(int k, int p) const {
    double sum = 0;
    for (int s = 1; s <= phases(p).species.size(); ++s) sum += comps(k).coef(p).c(s) * work(p).Frac(s);
    return sum;
  }
};

using Total = ChemVector LOCALCHEM_T::*;
using Block = ChemMatrix WORK_T::*;
using Der = ChemMatrix LOCALDERCHEM_T::*;

// Moves the chemistry along the transport unknowns by dU, to first order.
void move(TotalsSystem& sys, const TotalsSystem& base, int j, double dU) {
  // Builds on base's derivatives, not on sys's own state, so plus and minus move symmetrically
  // from one point.
  for (int p = 1; p <= sys.nphases; ++p) {
    for (int s = 1; s <= sys.state.Chep(p).Conc.size(); ++s)
      sys.state.Chep(p).Conc(s) = base.state.Chep(p).Conc(s) + base.work(p).dConcdU(s, j) * dU;
    sys.state.Chep(p).VolF = base.state.Chep(p).VolF + base.work(p).dVolFdU(j) * dU;
  }
  PhaseModelFractions(sys.phases, sys.state, sys.work, 1, sys.nphases);
}

}  // namespace

TEST(ComponentTotals, DirectSumsByGroup) {
  TotalsSystem sys;
  sys.totals(2, 4, 0);
  // The liquid weights are 0.2 / 0.3 and 0.1 / 0.3, a volume-weighted mean of the two solutions.
  const double vliq = 0.2 + 0.1;
  for (int k = 2; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(sys.state.ComLiq(k), (0.2 * sys.t(k, 1) + 0.1 * sys.t(k, 2)) / vliq, 1e-12);
    EXPECT_NEAR(sys.state.ComGas(k), sys.t(k, 3), 1e-12);  // one gas phase: whatever its VolF
    // The immobile total is weighted by volume fraction but not divided by the immobile volume.
    EXPECT_NEAR(sys.state.ComImm(k), 0.3 * sys.t(k, 4) + 0.0 * sys.t(k, 5), 1e-12);
  }
  // Component 1 lies outside the range.
  EXPECT_EQ(sys.state.ComLiq(1), -9.0);

  // The liquid volume decides between the weighted mean and the plain sum.
  struct Case {
    double v1, v2, w1, w2;
  };
  // A liquid volume of at most 1e-10, split either way, gives the plain sum with weights 1 and 1.
  // 2e-10 already gives the weighted mean: 2e-10 and 0 give weights 1 and 0, and 0.3 and 0.1 give
  // 0.75 and 0.25.
  for (const Case& c : {Case{0, 0, 1, 1}, Case{1e-10, 0, 1, 1}, Case{0.5e-10, 0.5e-10, 1, 1},
                        Case{2e-10, 0, 1, 0}, Case{0.3, 0.1, 0.75, 0.25}}) {
    SCOPED_TRACE(std::to_string(c.v1) + " " + std::to_string(c.v2));
    sys.state.Chep(1).VolF = c.v1;
    sys.state.Chep(2).VolF = c.v2;
    sys.totals(1, 4, 0);
    for (int k = 1; k <= 4; ++k)
      EXPECT_NEAR(sys.state.ComLiq(k), c.w1 * sys.t(k, 1) + c.w2 * sys.t(k, 2), 1e-12);
  }

  // Without gas phases the gas totals are 0 and every gas block is zeroed.
  TotalsSystem nogas;
  nogas.ngas = 0;  // the gas phase now counts as immobile
  // The 5.0 marks the block, so the test can see that mode 1 zeroes it.
  nogas.work(1).dGas.fill(5.0);
  nogas.totals(1, 4, 1);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(nogas.state.ComGas(k), 0.0);
  for (const WORK_T& w : nogas.work) EXPECT_EQ(w.dGas, ChemMatrix(w.dGas.rows(), w.dGas.cols()));
}

TEST(ComponentTotals, DerivativesAgainstFiniteDifferences) {
  const int k1 = 2, k2 = 4;
  TotalsSystem sys;
  // Mode 2 writes both the per-species blocks in work and the per-unknown rows in der.
  sys.totals(k1, k2, 2);
  struct Group {
    const char* name;
    Total total;
    Block block;
    Der der;
  };
  // Member pointers let one loop check the liquid, gas and immobile totals with their blocks and
  // derivatives.
  const Group groups[] = {{"liq", &LOCALCHEM_T::ComLiq, &WORK_T::dLiq, &LOCALDERCHEM_T::DerLiq},
                          {"gas", &LOCALCHEM_T::ComGas, &WORK_T::dGas, &LOCALDERCHEM_T::DerGas},
                          {"imm", &LOCALCHEM_T::ComImm, &WORK_T::dImm, &LOCALDERCHEM_T::DerImm}};
  // With respect to each species concentration.
  for (int p = 1; p <= sys.nphases; ++p)
    for (int s = 1; s <= sys.state.Chep(p).Conc.size(); ++s) {
      // A relative step; every concentration is positive, so h is never zero.
      const double h = 1e-6 * sys.state.Chep(p).Conc(s);
      TotalsSystem plus, minus;
      plus.state.Chep(p).Conc(s) += h;
      minus.state.Chep(p).Conc(s) -= h;
      for (TotalsSystem* x : {&plus, &minus}) {
        PhaseModelFractions(x->phases, x->state, x->work, 1, x->nphases);
        x->totals(k1, k2, 0);
      }
      for (const Group& g : groups)
        for (int k = k1; k <= k2; ++k) {
          const double fd = ((plus.state.*g.total)(k) - (minus.state.*g.total)(k)) / (2 * h);
          // Block entry (k, s) of phase p is the derivative of the group total of component k with
          // respect to species s of that phase.
          EXPECT_NEAR((sys.work(p).*g.block)(k, s), fd, 1e-6 * (1 + std::abs(fd)))
              << g.name << " phase " << p << " species " << s << " component " << k;
        }
    }
  // With respect to each transport unknown.
  for (int j = 1; j <= sys.nc; ++j) {
    // dConcdU is at most about 1e-3, so this step moves the concentrations by about 1e-6.
    const double h = 1e-3;
    TotalsSystem plus, minus;
    move(plus, sys, j, h);
    move(minus, sys, j, -h);
    plus.totals(k1, k2, 0);
    minus.totals(k1, k2, 0);
    for (const Group& g : groups)
      for (int k = k1; k <= k2; ++k) {
        const double fd = ((plus.state.*g.total)(k) - (minus.state.*g.total)(k)) / (2 * h);
        EXPECT_NEAR((sys.der.*g.der)(k, j), fd, 1e-6 * (1 + std::abs(fd))) << g.name << " unknown " << j;
      }
  }
  // Rows outside k1..k2 are left as they were.
  for (const Group& g : groups) {
    // Row 1 lies outside 2..4, so its derivative keeps the sentinel.
    EXPECT_EQ((sys.der.*g.der)(1, 1), -9.0);
    for (const WORK_T& w : sys.work)
      for (idx_t s = 1; s <= (w.*g.block).cols(); ++s) EXPECT_EQ((w.*g.block)(1, s), 0.0);
  }
}

TEST(ComponentTotals, ModeZeroAndAnEmptyRangeLeaveTheDerivatives) {
  struct Case {
    int k1, k2, mode;
    bool totals_written;
  };
  // Only the first case writes totals. The range 3..2 is empty, so it writes nothing even in modes
  // 1 and 2.
  for (const Case& c : {Case{1, 4, 0, true}, Case{3, 2, 1, false}, Case{3, 2, 2, false}}) {
    SCOPED_TRACE(std::to_string(c.k1) + ".." + std::to_string(c.k2) + " mode " + std::to_string(c.mode));
    TotalsSystem sys;
    // Every block is filled with 7.0 so that any write by mode 0 or by an empty range would show.
    for (WORK_T& w : sys.work)
      for (ChemMatrix* m : {&w.dLiq, &w.dGas, &w.dImm, &w.dKin}) m->fill(7.0);
    for (WORK_T& w : sys.work) w.dKinVolF.fill(7.0);
    const TotalsSystem before = sys;
    sys.totals(c.k1, c.k2, c.mode);
    sys.kinetic(c.k1, c.k2, c.mode);
    for (int p = 1; p <= sys.nphases; ++p) {
      for (Block b : {&WORK_T::dLiq, &WORK_T::dGas, &WORK_T::dImm, &WORK_T::dKin})
        EXPECT_EQ(sys.work(p).*b, before.work(p).*b);
      EXPECT_EQ(sys.work(p).dKinVolF, before.work(p).dKinVolF);
    }
    for (Der d : {&LOCALDERCHEM_T::DerLiq, &LOCALDERCHEM_T::DerGas, &LOCALDERCHEM_T::DerImm, &LOCALDERCHEM_T::DerKin})
      EXPECT_EQ(sys.der.*d, before.der.*d);
    // Component 3 is written only when it lies in k1..k2 of the case.
    EXPECT_EQ(sys.state.ComLiq(3) != -9.0, c.totals_written);
    EXPECT_EQ(sys.state.ComKin(3) != -9.0, c.totals_written);
  }
}

TEST(ComponentKinetics, RatesIntoComponentSources) {
  const int k1 = 2, k2 = 4;
  TotalsSystem sys;
  sys.kinetic(k1, k2, 2);
  // Rates that follow the phases' unknowns to first order, as their derivatives say.
  auto rates_at = [&](TotalsSystem& x) {
    for (int r = sys.nequi + 1; r <= sys.nequi + sys.nkin; ++r) {
      double rate = sys.state.Rate(r);
      for (int p = 1; p <= sys.nphases; ++p) {
        for (int s = 1; s <= sys.state.Chep(p).Conc.size(); ++s)
          rate += sys.work(p).dRate(r, s) * (x.state.Chep(p).Conc(s) - sys.state.Chep(p).Conc(s));
        rate += sys.work(p).dRateVolF(r) * (x.state.Chep(p).VolF - sys.state.Chep(p).VolF);
      }
      x.state.Rate(r) = rate;
    }
  };
  for (int k = k1; k <= k2; ++k) {
    double sum = 0;
    // For example, ComKin(k) = kin(1) * Rate(2) + kin(2) * Rate(3), because nequi is 1.
    for (int r = 1; r <= sys.nkin; ++r) sum += sys.comps(k).kin(r) * sys.state.Rate(sys.nequi + r);
    // The rates are about 1e-6, so the sums are tiny and the tolerance is absolute.
    EXPECT_NEAR(sys.state.ComKin(k), sum, 1e-18);
  }
  EXPECT_EQ(sys.state.ComKin(1), -9.0);
  for (int p = 1; p <= sys.nphases; ++p) {
    for (int s = 1; s <= sys.state.Chep(p).Conc.size(); ++s) {
      const double h = 1e-3;
      TotalsSystem plus, minus;
      plus.state.Chep(p).Conc(s) += h;
      minus.state.Chep(p).Conc(s) -= h;
      for (TotalsSystem* x : {&plus, &minus}) {
        rates_at(*x);
        x->kinetic(k1, k2, 0);
      }
      for (int k = k1; k <= k2; ++k)
        EXPECT_NEAR(sys.work(p).dKin(k, s), (plus.state.ComKin(k) - minus.state.ComKin(k)) / (2 * h), 1e-9)
            << "phase " << p << " species " << s;
    }
    TotalsSystem plus, minus;
    // The volume fraction is perturbed alone, and dKinVolF is checked against that change.
    plus.state.Chep(p).VolF += 1e-3;
    minus.state.Chep(p).VolF -= 1e-3;
    for (TotalsSystem* x : {&plus, &minus}) {
      rates_at(*x);
      x->kinetic(k1, k2, 0);
    }
    for (int k = k1; k <= k2; ++k)
      EXPECT_NEAR(sys.work(p).dKinVolF(k), (plus.state.ComKin(k) - minus.state.ComKin(k)) / 2e-3, 1e-9);
  }
  for (int j = 1; j <= sys.nc; ++j) {
    TotalsSystem plus, minus;
    // A larger step than in the totals test; the kinetic model is linear, so this costs no
    // accuracy.
    move(plus, sys, j, 1e-2);
    move(minus, sys, j, -1e-2);
    for (TotalsSystem* x : {&plus, &minus}) {
      rates_at(*x);
      x->kinetic(k1, k2, 0);
    }
    for (int k = k1; k <= k2; ++k)
      EXPECT_NEAR(sys.der.DerKin(k, j), (plus.state.ComKin(k) - minus.state.ComKin(k)) / 2e-2, 1e-9);
    EXPECT_EQ(sys.der.DerKin(1, j), -9.0);
  }
}

TEST(ComponentKinetics, NothingWithoutKineticReactionsOrChanges) {
  TotalsSystem sys;
  for (WORK_T& w : sys.work) {
    w.dKin.fill(7.0);
    w.dKinVolF.fill(7.0);
  }
  // With no kinetic reaction, the sources, their derivatives and the blocks are all zeroed,
  // whatever Rate holds.
  sys.kinetic(1, 4, 2, 0);  // no kinetic reaction, whatever the rates hold
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(sys.state.ComKin(k), 0.0);
    for (int j = 1; j <= sys.nc; ++j) EXPECT_EQ(sys.der.DerKin(k, j), 0.0);
  }
  for (const WORK_T& w : sys.work) {
    EXPECT_EQ(w.dKin, ChemMatrix(w.dKin.rows(), w.dKin.cols()));
    EXPECT_EQ(w.dKinVolF, ChemVector(w.dKinVolF.size()));
  }
  // A component that no kinetic reaction changes, however large the rates.
  TotalsSystem still;
  // Zeroing the kinetic coefficients of component 3 cuts it off from every rate.
  still.comps(3).kin.fill(0.0);
  // Even rates of 1e6 must leave component 3 at zero, while component 2, with nonzero
  // coefficients, gets a source.
  still.state.Rate.fill(1e6);
  still.kinetic(1, 4, 1);
  EXPECT_EQ(still.state.ComKin(3), 0.0);
  EXPECT_NE(still.state.ComKin(2), 0.0);
  for (const WORK_T& w : still.work) {
    for (idx_t s = 1; s <= w.dKin.cols(); ++s) EXPECT_EQ(w.dKin(3, s), 0.0);
    EXPECT_EQ(w.dKinVolF(3), 0.0);
  }
}
