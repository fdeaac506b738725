/*
 * Each phase from first to last gets its Acti from its Conc by the kind of its model, and, on
 * request, the Jacobian dActi is written into that phase's work record. PhaseModelLogActi later
 * reads that Jacobian to carry derivatives taken against activities over to concentrations. It
 * therefore relies on an earlier PhaseModelActivity call with derivatives for the same
 * concentrations. A phase with no model is handled like a gas, mineral or exchanger.
 */
#include "chemistry/system/activity.hpp"

#include <cmath>
#include <variant>

#include "base/decimal_log.hpp"

namespace porvane::chem {

namespace {

// Ideal aqueous solution: activity equal to concentration, water at activity 1; its
// derivatives the identity with a zero row for water.
void ideal_aqueous(const AQUEOUS_T& m, int n, CHEP_T& chep, WORK_T& work, bool deriv) {
  chep.Acti = chep.Conc;
  const int w = m.Water;
  // A water index below 1 means the model has no water species; otherwise water is pinned to
  // activity 1.
  if (w >= 1) chep.Acti(w) = 1.0;
  if (!deriv) return;
  work.dActi.fill(0.0);
  for (int k = 1; k <= n; ++k)
    if (k != w) work.dActi(k, k) = 1.0;
}

// Truesdell-Jones: log10 gamma = b I - A z^2 sqrt(I) / (1 + B a sqrt(I)), I the ionic strength
// over the species but water.
void truesdell_jones(const AQUEOUS_DH_T& m, const SpeciesList& species, int n, CHEP_T& chep,
                     WORK_T& work, bool deriv) {
  const int w = m.Water;
  double I = 0.0;
  for (int k = 1; k <= n; ++k)
    if (k != w) I += species(k).Charge * species(k).Charge * chep.Conc(k);
  I *= 0.5;
  // The loop below writes only entries where neither index is water, so this clearing keeps the
  // water row and column zero.
  if (deriv && n >= 1) work.dActi.fill(0.0);
  // Here sqrt(I) would be near zero in the derivative's denominator 2 s den^2, so the ideal model
  // is used; only neutral species, for example, give I = 0.
  if (I < ionic_strength_min) {
    ideal_aqueous(m, n, chep, work, deriv);
    return;
  }
  const double s = std::sqrt(I);
  for (int k = 1; k <= n; ++k) {
    if (k == w) {
      chep.Acti(w) = 1.0;  // its row of dActi stays 0
      continue;
    }
    const SPECIES_T& sp = species(k);
    const double z2 = sp.Charge * sp.Charge;
    const double den = 1.0 + debye_huckel_B * sp.IonSize * s;
    const double gamma = std::pow(10.0, sp.b_TJ * I - debye_huckel_A * z2 * s / den);
    chep.Acti(k) = gamma * chep.Conc(k);
    if (!deriv) continue;
    // d gamma / d I
    const double g =
        chem_ln10 * gamma * (sp.b_TJ - debye_huckel_A * z2 / (2.0 * s * den * den));
    // Since dI/dConc(j) = zj^2 / 2, each entry is Conc(k) g zj^2 / 2 plus gamma on the diagonal; a
    // neutral j contributes only gamma, and only when j = k.
    for (int j = 1; j <= n; ++j) {
      if (j == w) continue;  // water does not enter I
      const double zj = species(j).Charge;
      work.dActi(k, j) = 0.5 * chep.Conc(k) * g * zj * zj + (j == k ? gamma : 0.0);
    }
  }
}

}  // namespace

void PhaseModelActivity(const PhaseList& phases, LOCALCHEM_T& state, ChemList<WORK_T>& work,
                        int first, int last, int deriv) {
  // Any deriv other than 1 computes values only and leaves dActi untouched.
  const bool with_deriv = deriv == 1;
  for (int i = first; i <= last; ++i) {
    const PHASE_T& phase = phases(i);
    const int n = phase.species.size();
    CHEP_T& chep = state.Chep(i);
    WORK_T& wk = work(i);
    // This is an identity Jacobian over all n species, water included, unlike ideal_aqueous, which
    // leaves the water row zero.
    auto other = [&] {
      chep.Acti = chep.Conc;
      if (!with_deriv) return;
      wk.dActi.fill(0.0);
      for (int k = 1; k <= n; ++k) wk.dActi(k, k) = 1.0;
    };
    if (!phase.model) {
      other();
      continue;
    }
    std::visit(Branches{[&](const AQUEOUS_DH_T& m) {
                          truesdell_jones(m, phase.species, n, chep, wk, with_deriv);
                        },
                        [&](const AQUEOUS_T& m) { ideal_aqueous(m, n, chep, wk, with_deriv); },
                        [&](const GAS_T&) { other(); }, [&](const MINERAL_T&) { other(); },
                        [&](const EXCHANGE_T&) { other(); }},
               *phase.model);
  }
}

void PhaseModelLogActi(const PHASE_T& phase, FView<double, 2> D, int n, int rows,
                       const WORK_T& work) {
  // With no model the Jacobian is the identity, so D is already in terms of concentrations.
  if (!phase.model) return;
  std::visit(Branches{[&](const AQUEOUS_DH_T&) {
                        // Columns of D are read while the product is built, so it is accumulated
                        // apart and copied back; zero Jacobian entries are skipped.
                        ChemMatrix product(rows, n);
                        for (int j = 1; j <= n; ++j)
                          for (int k = 1; k <= n; ++k) {
                            const double a = work.dActi(k, j);
                            if (a == 0.0) continue;
                            for (int r = 1; r <= rows; ++r) product(r, j) += D(r, k) * a;
                          }
                        for (int j = 1; j <= n; ++j)
                          for (int r = 1; r <= rows; ++r) D(r, j) = product(r, j);
                      },
                      [&](const AQUEOUS_T& m) {
                        // dActi is the identity with a zero water row, so D * dActi only zeroes
                        // D's water column.
                        if (m.Water >= 1 && rows >= 1)
                          for (int r = 1; r <= rows; ++r) D(r, m.Water) = 0.0;
                      },
                      [](const GAS_T&) {}, [](const MINERAL_T&) {}, [](const EXCHANGE_T&) {}},
             *phase.model);
}

void PhaseModelSoluteMassFrac(const MODEL_T& model, const SpeciesList& species,
                              const ChemVector& conc, int n, double& acc) {
  std::visit(Branches{[&](const AQUEOUS_T& m) {
                        double S = 0.0;
                        for (int k = 1; k <= n; ++k)
                          if (k != m.Water) S += conc(k) * species(k).MolMass;
                        // With S per kg of water, S / (1 + S) is the solutes' share of the
                        // solution mass; S = 0.25, for example, adds 0.2.
                        acc += S / (1.0 + S);
                      },
                      [](const GAS_T&) {}, [](const MINERAL_T&) {}, [](const EXCHANGE_T&) {}},
             model);
}

}  // namespace porvane::chem
