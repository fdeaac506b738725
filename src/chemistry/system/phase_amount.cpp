/*
 * Converts each phase's stored concentrations into amounts per unit of that phase, scales
 * derivative columns by the same factors, and evaluates each phase's own constraint residual.
 * Every operation dispatches on the phase's model variant with Branches over the root kinds, so
 * AQUEOUS_DH_T takes the aqueous branch; MINERAL_UBIQ_T takes the mineral branch except in
 * PhaseModelConstr, where it has its own. Results go into the WORK_T record with the same phase
 * index as the phase. A phase whose model is empty gets no kind-specific values.
 */
#include "chemistry/system/phase_amount.hpp"

#include <cmath>
#include <limits>
#include <variant>

namespace porvane::chem {

namespace {

double gas_divisor(double Temp) { return gas_constant_bar * (Temp + celsius_zero); }

}  // namespace

// Phases are indexed from 1, and first to last is inclusive. A phase with no species is skipped,
// so its Frac keeps whatever it held before.
void PhaseModelFractions(const PhaseList& phases, const LOCALCHEM_T& state,
                         ChemList<WORK_T>& work, int first, int last) {
  for (int i = first; i <= last; ++i) {
    const PHASE_T& phase = phases(i);
    const int n = phase.species.size();
    if (n < 1) continue;
    const ChemVector& conc = state.Chep(i).Conc;
    ChemVector& frac = work(i).Frac;
    // Conc holds mol/kg water, equivalent fractions, mole fractions or partial pressures,
    // depending on the kind (see PhaseModelUnit). Each branch turns it into an amount per unit of
    // the phase.
    if (phase.model)
      std::visit(
          Branches{[&](const AQUEOUS_T& m) {
                     for (int k = 1; k <= n; ++k) frac(k) = conc(k) * m.Dens;
                   },
                   [&](const EXCHANGE_T&) {
                     for (int k = 1; k <= n; ++k) {
                       const double z = std::abs(phase.species(k).Charge);
                       // A neutral species keeps its concentration, so the division never uses a
                       // zero charge. A species of charge +2 at 0.4 gives 0.2.
                       frac(k) = z > 0 ? conc(k) / z : conc(k);
                     }
                   },
                   [&](const MINERAL_T& m) {
                     for (int k = 1; k <= n; ++k) frac(k) = conc(k) / m.MolVol;
                   },
                   [&](const GAS_T&) {
                     const double d = gas_divisor(state.Temp);
                     for (int k = 1; k <= n; ++k) frac(k) = conc(k) / d;
                   }},
          *phase.model);
    // Runs after the branch has written Frac, so it overrides the branch's value and fictitious
    // species end at 0. It also runs when the phase has no model.
    for (int k = 1; k <= n; ++k)
      if (phase.species(k).Fict) frac(k) = 0.0;
  }
}

void PhaseModelDerFractions(const PHASE_T& phase, const LOCALCHEM_T& state, FView<double, 2> M,
                            int n, int rows) {
  if (n < 1) return;
  auto scale = [&](int j, double f) {
    for (int r = 1; r <= rows; ++r) M(r, j) *= f;
  };
  if (phase.model)
    std::visit(Branches{[&](const AQUEOUS_T& m) {
                          for (int j = 1; j <= n; ++j) scale(j, m.Dens);
                        },
                        [&](const EXCHANGE_T&) {
                          for (int j = 1; j <= n; ++j) {
                            const double z = std::abs(phase.species(j).Charge);
                            // This is the inverse of the factor used in PhaseModelFractions. A
                            // charge whose magnitude is below 1e-10 leaves the column unscaled.
                            scale(j, 1.0 / (z < 1e-10 ? 1.0 : z));
                          }
                        },
                        [&](const MINERAL_T& m) {
                          for (int j = 1; j <= n; ++j) scale(j, 1.0 / m.MolVol);
                        },
                        [&](const GAS_T&) {
                          const double d = gas_divisor(state.Temp);
                          for (int j = 1; j <= n; ++j) scale(j, 1.0 / d);
                        }},
               *phase.model);
  if (rows < 1) return;
  for (int j = 1; j <= n; ++j)
    if (phase.species(j).Fict) scale(j, 0.0);
}

// Only deriv equal to 1 requests derivatives; any other value leaves dConstr and dConstrVolF as
// they were.
void PhaseModelConstr(const PhaseList& phases, const LOCALCHEM_T& state, ChemList<WORK_T>& work,
                      int first, int last, int deriv) {
  const bool with_deriv = deriv == 1;
  for (int i = first; i <= last; ++i) {
    const PHASE_T& phase = phases(i);
    const int n = phase.species.size();
    const CHEP_T& chep = state.Chep(i);
    WORK_T& wk = work(i);
    // Each branch writes only the derivative entries it depends on, so all the other entries must
    // start at 0.
    if (with_deriv) {
      wk.dConstr.fill(0.0);
      wk.dConstrVolF = 0.0;
    }
    double sum = 0.0;
    // A plain sum over all species, fictitious ones included. The exchanger branch computes its
    // own sum without them.
    for (int k = 1; k <= n; ++k) sum += chep.Conc(k);
    // A phase without a model gets no Constr, but its derivatives were still cleared above when
    // requested.
    if (!phase.model) continue;
    std::visit(
        Branches{
            // Always present: its mole fractions sum to 1.
            [&](const MINERAL_UBIQ_T&) {
              wk.Constr = 1.0 - sum;
              if (with_deriv)
                for (int k = 1; k <= n; ++k) wk.dConstr(k) = -1.0;
            },
            // Complementarity: min(VolF, -ln sum) = 0; present with fractions summing to 1,
            // or absent with their sum at most 1.  No fraction at all is infinitely far
            // below saturation.
            [&](const MINERAL_T&) {
              // For sum 0.5, L = -ln 0.5 ≈ 0.693. A VolF of 0.1 is smaller, so the residual is
              // VolF. A VolF of 1.0 is not, so the residual is L, which vanishes only when the
              // fractions sum to 1.
              const double L =
                  sum > 0.0 ? -std::log(sum) : std::numeric_limits<double>::infinity();
              if (chep.VolF < L) {
                wk.Constr = chep.VolF;
                if (with_deriv) wk.dConstrVolF = 1.0;
              } else {
                // d(-ln sum)/dConc(k) = -1/sum for every species, because each concentration
                // enters the sum with weight 1.
                wk.Constr = L;
                if (with_deriv)
                  for (int k = 1; k <= n; ++k) wk.dConstr(k) = -1.0 / sum;
              }
            },
            // Water at 1/MolMass mol per kg of water.
            [&](const AQUEOUS_T& m) {
              const int w = m.Water;
              // Without a water species, PhaseModelHasConstr reports no constraint for the phase.
              // Constr is still set to 0 so the residual stays defined.
              if (w < 1) {
                wk.Constr = 0.0;
                return;
              }
              // With a MolMass of 0.018, the residual is zero when the water concentration reaches
              // 1/0.018 ≈ 55.56.
              wk.Constr = chep.Conc(w) - 1.0 / phase.species(w).MolMass;
              if (with_deriv) wk.dConstr(w) = 1.0;
            },
            // The equivalent fractions of the real species sum to 1.
            [&](const EXCHANGE_T&) {
              double s = 0.0;
              for (int k = 1; k <= n; ++k)
                if (!phase.species(k).Fict) {
                  s += chep.Conc(k);
                  if (with_deriv) wk.dConstr(k) = 1.0;
                }
              wk.Constr = s - 1.0;
            },
            // The partial pressures sum to the pressure of the phase.
            [&](const GAS_T& m) {
              // With Pres 2 and PresRef 1, the partial pressures must sum to 2; a sum of 1.5
              // leaves a residual of -0.5.
              wk.Constr = sum - chep.Pres / m.PresRef;
              if (with_deriv)
                for (int k = 1; k <= n; ++k) wk.dConstr(k) = 1.0;
            }},
        *phase.model);
  }
}

}  // namespace porvane::chem
