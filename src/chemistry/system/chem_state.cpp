/*
 * WorkSetup sizes each vector and matrix of a phase's work record from the species, reaction,
 * component and transport counts. The scalars Constr and dConstrVolF keep their zero initializers.
 */
#include "chemistry/system/chem_state.hpp"

namespace porvane::chem {

WORK_T WorkSetup(int m, int nreac, int ncomp, int nc) {
  WORK_T w;
  w.Frac = ChemVector(m);
  w.dActi = ChemMatrix(m, m);
  w.dSatI = ChemMatrix(nreac, m);
  w.dLiq = ChemMatrix(ncomp, m);
  w.dGas = ChemMatrix(ncomp, m);
  w.dImm = ChemMatrix(ncomp, m);
  w.dKin = ChemMatrix(ncomp, m);
  w.dKinVolF = ChemVector(ncomp);
  w.dConstr = ChemVector(m);
  w.dRate = ChemMatrix(nreac, m);
  w.dRateVolF = ChemVector(nreac);
  w.dConcdU = ChemMatrix(m, nc);
  w.dVolFdU = ChemVector(nc);
  return w;
}

}  // namespace porvane::chem
