#include "chemistry/system/activity.hpp"
#include "chemistry/system/chem_equilibrium.hpp"
#include "chemistry/system/component_totals.hpp"
#include "chemistry/system/phase_amount.hpp"
#include "chemistry/system/saturation.hpp"

namespace porvane::chem {

void ChemSysUpdate(CHEMSYS_T& sys, LOCALCHEM_T& cur, LOCALDERCHEM_T& der, int mode) {
  const int nphases = sys.phases.size();
  const int nreac = sys.reactions.size();
  const int ncomp = ChemSysNumComAll(sys);
  const int nc = ChemSysNumCom(sys);
  // In this order: the indices read the activities, the totals the amounts, the rates the
  // indices and the kinetic terms the rates.
  PhaseModelActivity(sys.phases, cur, sys.work, 1, nphases, mode);
  ReactionSatIndex(sys.reactions, sys.phases, cur, sys.work, 1, nreac, nphases, mode);
  PhaseModelFractions(sys.phases, cur, sys.work, 1, nphases);
  CompTotals(sys.comps, sys.phases, cur, der, sys.work, 1, ncomp, nphases, sys.nliq, sys.ngas,
             sys.nimm, nc, mode);
  ReactionRates(sys.reactions, cur, sys.work, sys.phases, sys.nequi + 1, nreac, nphases, mode,
                sys.rate_scratch);
  CompKin(sys.comps, cur, der, sys.work, 1, ncomp, nphases, sys.nequi, sys.nkin, nc, mode);
  PhaseModelConstr(sys.phases, cur, sys.work, 1, nphases, mode);
}

}  // namespace porvane::chem
