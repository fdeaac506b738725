// Component totals of a chemistry by mobility group (liq, gas, imm) and the kinetic source of
// each component (kin), with their derivatives: with respect to the species concentrations and
// volume fractions of the phases (into the phases' work records), and after a speciation with
// respect to the transport unknowns (into the chemistry's derivative record).
//
// The derivative mode: 1 adds the derivatives with respect to the phases' unknowns, 2 also
// those with respect to the nc transport unknowns; any other value computes the values only and
// leaves every derivative as it was.
#pragma once

#include "base/fview.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/component.hpp"
#include "chemistry/system/phase.hpp"

namespace porvane::chem {

// result(k - k1 + 1) = sum over the m species s of phase p of the coefficient of component k
// times quantities(s), for k = k1..k2; nothing when k2 < k1.
void CompTotalsHelp(FView<double, 1> result, const ComponentList& comps, int k1, int k2, int p,
                    int m, FView<const double, 1> quantities);

// ComLiq, ComGas and ComImm of components k1..k2 from the amounts Frac that the work records
// hold (PhaseModelFractions).  Liquid and gas totals are per unit volume of their group: the
// mean of the phases' totals weighted by their volume fractions, or their plain sum when the
// group's volume is 1e-10 or less; immobile totals are per unit volume of the medium.  In mode
// 2 the work records must hold dConcdU and dVolFdU.  nimm is not needed: the immobile phases
// run to the last phase.
void CompTotals(const ComponentList& comps, const PhaseList& phases, LOCALCHEM_T& state,
                LOCALDERCHEM_T& der, ChemList<WORK_T>& work, int k1, int k2, int nphases,
                int nliq, int ngas, int nimm, int nc, int mode);

// ComKin of components k1..k2: the sum over the kinetic reactions of the component's change by
// the reaction times the rate Rate(nequi + r) (ReactionRates), with dKin and dKinVolF rewritten
// in every phase in modes 1 and 2 and DerKin in mode 2.
void CompKin(const ComponentList& comps, LOCALCHEM_T& state, LOCALDERCHEM_T& der,
             ChemList<WORK_T>& work, int k1, int k2, int nphases, int nequi, int nkin, int nc,
             int mode);

}  // namespace porvane::chem
