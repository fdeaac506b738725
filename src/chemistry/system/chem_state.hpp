// The state of a chemistry and the work records of the phases: the concentrations and
// activities of each phase, the reaction rates and saturation indices, the component totals
// and their derivatives, and per phase the derivatives that the phase models, the reactions
// and the components hand to the speciation.
//
// Vectors and matrices here are counted from 1, matrices stored column by column, as the
// species of a phase and the reactions of the system are numbered.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/farray.hpp"
#include "chemistry/system/chem_list.hpp"

namespace porvane::chem {

// Real vectors and matrices counted from 1, matrices stored column by column.
using ChemVector = FArray<double, 1>;
using ChemMatrix = FArray<double, 2>;

// The state of one phase within a chemistry.
struct CHEP_T {
  ChemVector Conc;    // per species of the phase, in the unit of its model
  ChemVector Acti;    // per species, the activities
  double VolF = 0;    // m3 of phase per m3 of medium
  double Pres = 1.0;  // pressure of the phase
};

// The state of one chemistry.
struct LOCALCHEM_T {
  ChemList<CHEP_T> Chep;  // per phase, in the system's phase order
  ChemVector Rate;        // per reaction, mol per m3 of medium per second
  ChemVector SatI;        // per reaction; the mass-action residual of an equilibrium reaction
  ChemVector ComLiq;      // per component, mol per m3 of phase, liquid phases
  ChemVector ComGas;      // per component, mol per m3 of phase, gas phases
  ChemVector ComImm;      // per component, mol per m3 of medium, immobile phases
  ChemVector ComKin;      // per component, source from the kinetic reactions
  double Temp = 25.0;     // degrees Celsius
};

// The derivatives of a chemistry's totals with respect to its nc transport unknowns.
struct LOCALDERCHEM_T {
  ChemMatrix DerLiq;  // ncomp x nc
  ChemMatrix DerGas;
  ChemMatrix DerImm;
  ChemMatrix DerKin;
};

// The work record of one phase of m species in a system of nreac reactions, ncomp components
// and nc transport unknowns.  Its contents have meaning only inside one speciation or update.
struct WORK_T {
  ChemVector Frac;           // m: amount of each species per unit volume of the phase
  double Constr = 0;         // residual of the phase's constraint equation
  ChemMatrix dActi;          // m x m: d Acti(i) / d Conc(j)
  ChemMatrix dSatI;          // nreac x m: d SatI(r) / d Conc(s)
  ChemMatrix dLiq;           // ncomp x m: d ComLiq(k) / d Conc(s)
  ChemMatrix dGas;           // ncomp x m
  ChemMatrix dImm;           // ncomp x m
  ChemMatrix dKin;           // ncomp x m
  ChemVector dKinVolF;       // ncomp: d ComKin(k) / d VolF
  ChemVector dConstr;        // m: d Constr / d Conc(s)
  double dConstrVolF = 0;    // d Constr / d VolF
  ChemMatrix dRate;          // nreac x m: d Rate(r) / d Conc(s)
  ChemVector dRateVolF;      // nreac: d Rate(r) / d VolF
  ChemMatrix dConcdU;        // m x nc: d Conc(s) / d transport unknown j
  ChemVector dVolFdU;        // nc
};

// A work record sized for a phase of m species, every entry zero.
WORK_T WorkSetup(int m, int nreac, int ncomp, int nc);

}  // namespace porvane::chem
