/*
 * Computes component totals for each mobility group and the kinetic source of each component, with
 * derivatives. CompTotals runs group_pass once each for the liquid, gas and immobile phases.
 * Member pointers in a Group pick the total, work block and derivative matrix each pass writes.
 * Each pass zeroes rows k1..k2, sums phase totals from CompTotalsHelp, and in modes 1 and 2 builds
 * per-phase derivative blocks, which mode 2 chains through dConcdU and dVolFdU. CompKin combines
 * each component's kin vector with the rates of the kinetic reactions and their derivatives in the
 * same way.
 */
#include "chemistry/system/component_totals.hpp"

#include <cmath>

#include "chemistry/system/phase_amount.hpp"

namespace porvane::chem {

namespace {

constexpr double volume_threshold = 1e-10;

bool with_phase_derivatives(int mode) { return mode == 1 || mode == 2; }

// Which totals and derivative blocks a group pass works on.
struct Group {
  int first, last;                   // its phases
  // Member pointers let one routine serve all three groups.
  ChemVector LOCALCHEM_T::*total;
  ChemMatrix WORK_T::*block;         // d total / d Conc of each phase
  ChemMatrix LOCALDERCHEM_T::*der;   // d total / d transport unknown
  bool per_medium;                   // immobile: per unit volume of the medium
};

void group_pass(const Group& g, const ComponentList& comps, const PhaseList& phases,
                LOCALCHEM_T& state, LOCALDERCHEM_T& der, ChemList<WORK_T>& work, int k1, int k2,
                int nphases, int nc, int mode) {
  ChemVector& total = state.*g.total;
  // Only rows k1..k2 are reset; other components keep their totals.
  for (int k = k1; k <= k2; ++k) total(k) = 0.0;
  double volume = 0;
  for (int p = g.first; p <= g.last; ++p) volume += state.Chep(p).VolF;
  const bool deriv = with_phase_derivatives(mode) && k2 >= k1;
  // The block of every phase is zeroed, so phases outside the group leave zero derivatives for its
  // rows.
  if (with_phase_derivatives(mode))
    for (int p = 1; p <= nphases; ++p) {
      ChemMatrix& block = work(p).*g.block;
      for (idx_t s = 1; s <= block.cols(); ++s)
        for (int k = k1; k <= k2; ++k) block(k, s) = 0.0;
    }
  ChemMatrix& D = der.*g.der;
  if (mode == 2)
    for (int j = 1; j <= nc; ++j)
      for (int k = k1; k <= k2; ++k) D(k, j) = 0.0;

  const int rows = k2 - k1 + 1;
  ChemVector t(rows);  // the phase's component totals, k1..k2 at 1..rows
  for (int p = g.first; p <= g.last; ++p) {
    const double volf = state.Chep(p).VolF;
    // Example: liquid phases with VolF 0.3 and 0.1 get weights 0.75 and 0.25; a group volume of
    // 1e-10 or less gives weight 1. Immobile phases use VolF itself.
    const double w = g.per_medium ? volf : std::abs(volume) > volume_threshold ? volf / volume : 1.0;
    const int m = state.Chep(p).Conc.size();
    const WORK_T& wp = work(p);
    CompTotalsHelp(t.view(), comps, k1, k2, p, m, wp.Frac.view());
    for (int k = k1; k <= k2; ++k) total(k) += w * t(k - k1 + 1);
    if (!deriv) continue;
    // The block of rows k1..k2 on its own, so that the factors of the phase's amounts are
    // applied to it and to nothing else.
    ChemMatrix B(rows, m);
    for (int s = 1; s <= m; ++s)
      for (int k = k1; k <= k2; ++k) B(k - k1 + 1, s) = w * comps(k).coef(p).c(s);
    PhaseModelDerFractions(phases(p), state, B.view(), m, rows);
    ChemMatrix& block = work(p).*g.block;
    for (int s = 1; s <= m; ++s)
      for (int k = k1; k <= k2; ++k) block(k, s) += B(k - k1 + 1, s);
    if (mode != 2) continue;
    for (int j = 1; j <= nc; ++j)
      for (int k = k1; k <= k2; ++k) {
        double d = 0;
        // Chain rule: d total / dU_j is the sum over species of block(k, s) times dConc_s / dU_j.
        for (int s = 1; s <= m; ++s) d += block(k, s) * wp.dConcdU(s, j);
        // Immobile totals are scaled by VolF, so they also move with VolF by the unweighted phase
        // total.
        if (g.per_medium) d += t(k - k1 + 1) * wp.dVolFdU(j);
        D(k, j) += d;
      }
  }
}

}  // namespace

void CompTotalsHelp(FView<double, 1> result, const ComponentList& comps, int k1, int k2, int p,
                    int m, FView<const double, 1> quantities) {
  for (int k = k1; k <= k2; ++k) {
    const ChemVector& c = comps(k).coef(p).c;
    double sum = 0;
    for (int s = 1; s <= m; ++s) sum += c(s) * quantities(s);
    result(k - k1 + 1) = sum;
  }
}

void CompTotals(const ComponentList& comps, const PhaseList& phases, LOCALCHEM_T& state,
                LOCALDERCHEM_T& der, ChemList<WORK_T>& work, int k1, int k2, int nphases,
                int nliq, int ngas, [[maybe_unused]] int nimm, int nc, int mode) {
  const Group groups[] = {
      {1, nliq, &LOCALCHEM_T::ComLiq, &WORK_T::dLiq, &LOCALDERCHEM_T::DerLiq, false},
      {nliq + 1, nliq + ngas, &LOCALCHEM_T::ComGas, &WORK_T::dGas, &LOCALDERCHEM_T::DerGas, false},
      {nliq + ngas + 1, nphases, &LOCALCHEM_T::ComImm, &WORK_T::dImm, &LOCALDERCHEM_T::DerImm, true},
  };
  for (const Group& g : groups)
    group_pass(g, comps, phases, state, der, work, k1, k2, nphases, nc, mode);
}

void CompKin(const ComponentList& comps, LOCALCHEM_T& state, LOCALDERCHEM_T& der,
             ChemList<WORK_T>& work, int k1, int k2, int nphases, int nequi, int nkin, int nc,
             int mode) {
  const bool deriv = with_phase_derivatives(mode);
  for (int k = k1; k <= k2; ++k) {
    const ChemVector& a = comps(k).kin;
    double sum = 0;
    // The kinetic rates follow the nequi equilibrium entries in Rate.
    for (int r = 1; r <= nkin; ++r) sum += a(r) * state.Rate(nequi + r);
    state.ComKin(k) = sum;
    if (deriv)
      for (int p = 1; p <= nphases; ++p) {
        WORK_T& w = work(p);
        for (idx_t s = 1; s <= w.dKin.cols(); ++s) {
          double d = 0;
          // dKin row k is rewritten, not added to, in every phase.
          for (int r = 1; r <= nkin; ++r) d += a(r) * w.dRate(nequi + r, s);
          w.dKin(k, s) = d;
        }
        double dv = 0;
        for (int r = 1; r <= nkin; ++r) dv += a(r) * w.dRateVolF(nequi + r);
        w.dKinVolF(k) = dv;
      }
    if (mode != 2) continue;
    for (int j = 1; j <= nc; ++j) {
      double d = 0;
      for (int p = 1; p <= nphases; ++p) {
        const WORK_T& w = work(p);
        for (idx_t s = 1; s <= w.dKin.cols(); ++s) d += w.dKin(k, s) * w.dConcdU(s, j);
        // The volume fraction's share of the derivative, through the rates' dependence on VolF.
        d += w.dKinVolF(k) * w.dVolFdU(j);
      }
      der.DerKin(k, j) = d;
    }
  }
}

}  // namespace porvane::chem
