#include <string>
#include <vector>

#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/component.hpp"
#include "chemistry/system/row_reduction.hpp"

namespace porvane::chem {

namespace {

// The null space of the stoichiometric matrix of one group of components.
struct NullSpace {
  int rank = 0;
  ChemMatrix W;             // one row per component, one column per species of the group
  ChemIndexList freecols;   // the species that names each component
};

NullSpace null_space(ChemMatrix B) {
  NullSpace ns;
  ns.freecols = ChemIndexList(B.cols());
  ChemIndexList pivot(B.cols());
  reorder_columns(B, ns.W, ns.rank, ns.freecols, pivot);
  return ns;
}

// The coefficients of reactions i1 to i2 for the species of phases p1 to p2.
ChemMatrix stoichiometry(const PhaseList& phases, const ReactionList& reactions, int i1, int i2,
                         int p1, int p2) {
  int n = 0;
  for (int p = p1; p <= p2; ++p) n += phases(p).species.size();
  ChemMatrix B(i2 >= i1 ? i2 - i1 + 1 : 0, n);
  ReactionCopy(B.view(), reactions, i1, i2, p1, p2, n);
  return B;
}

// A species of the system by its number through the phases.
SPEC_T species_at(const PhaseList& phases, int nphases, int g) {
  for (int p = 1; p <= nphases; ++p) {
    const int m = phases(p).species.size();
    if (g <= m) return {p, g};
    g -= m;
  }
  return {};
}

}  // namespace

void CompRref(ComponentList& comps, const PhaseList& phases, const ReactionList& reactions,
              int ncomp, int nphases, int nreac, int nliq, int ngas, int nimm, int nequi,
              int& nhoi, int& nholc, int& nhet) {
  if (ncomp < 1) return;
  (void)nimm;  // the immobile phases run to the last phase
  const int first_imm = nliq + ngas + 1;
  // Species numbers through the phases: the first of the immobile phases, and the total.
  int ns = 0, ns_before_imm = 0;
  for (int p = 1; p <= nphases; ++p) {
    if (p == first_imm) ns_before_imm = ns;
    ns += phases(p).species.size();
  }
  if (first_imm > nphases) ns_before_imm = ns;

  // hoi: the equilibrium reactions over the immobile species.
  const NullSpace imm = null_space(stoichiometry(phases, reactions, 1, nequi, first_imm, nphases));
  const int n_hoi = imm.W.rows();
  // holc: every reaction over the liquid species (the first species of the system).
  const NullSpace liq = null_space(stoichiometry(phases, reactions, 1, nreac, 1, nliq));
  const int n_holc = liq.W.rows();
  // het: the equilibrium reactions over the species that name no hoi or holc component.
  std::vector<bool> marked(static_cast<std::size_t>(ns) + 1, false);
  for (int k = 1; k <= n_hoi; ++k) marked[static_cast<std::size_t>(ns_before_imm + imm.freecols(k))] = true;
  for (int k = 1; k <= n_holc; ++k) marked[static_cast<std::size_t>(liq.freecols(k))] = true;
  const ChemMatrix E = stoichiometry(phases, reactions, 1, nequi, 1, nphases);
  std::vector<int> unmarked;  // species number of each column of B
  for (int g = 1; g <= ns; ++g)
    if (!marked[static_cast<std::size_t>(g)]) unmarked.push_back(g);
  ChemMatrix B(E.rows(), static_cast<idx_t>(unmarked.size()));
  for (idx_t j = 1; j <= B.cols(); ++j)
    for (idx_t k = 1; k <= B.rows(); ++k) B(k, j) = E(k, unmarked[static_cast<std::size_t>(j - 1)]);
  const NullSpace het = null_space(B);
  const int n_het = het.W.rows();

  // Dependent equilibrium reactions leave the het reduction short of rank: the groups would
  // then hold more components than the system has.
  if (n_het + n_holc + n_hoi != ncomp)
    throw ChemInputError("Error: equilibrium reactions are not linearly independent");
  nhoi = n_hoi;
  nholc = n_holc;
  nhet = n_het;

  auto name_after = [&](COMP_T& comp, int g) {
    const SPEC_T s = species_at(phases, nphases, g);
    comp.name = phases(s.iphase).species(s.ispecies).Name;
    comp.iphase = s.iphase;
    comp.ispec = s.ispecies;
  };
  for (int k = 1; k <= nhoi; ++k) {
    COMP_T& comp = comps(ncomp - nhoi + k);
    for (int col = 1; col <= imm.W.cols(); ++col) {
      const SPEC_T s = species_at(phases, nphases, ns_before_imm + col);
      comp.coef(s.iphase).c(s.ispecies) = imm.W(k, col);
    }
    name_after(comp, ns_before_imm + imm.freecols(k));
  }
  for (int k = 1; k <= nholc; ++k) {
    COMP_T& comp = comps(ncomp - nhoi - nholc + k);
    for (int col = 1; col <= liq.W.cols(); ++col) {
      const SPEC_T s = species_at(phases, nphases, col);
      comp.coef(s.iphase).c(s.ispecies) = liq.W(k, col);
    }
    name_after(comp, liq.freecols(k));
  }
  for (int k = 1; k <= nhet; ++k) {
    COMP_T& comp = comps(k);
    for (int col = 1; col <= het.W.cols(); ++col) {
      const SPEC_T s = species_at(phases, nphases, unmarked[static_cast<std::size_t>(col - 1)]);
      comp.coef(s.iphase).c(s.ispecies) = het.W(k, col);
    }
    name_after(comp, unmarked[static_cast<std::size_t>(het.freecols(k) - 1)]);
  }
}

}  // namespace porvane::chem
