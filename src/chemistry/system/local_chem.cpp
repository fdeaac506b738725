/*
 * Builds, looks up and clears the chemistries of a ChemList. Each chemistry is sized from its
 * chemical system and points to that system. LocalChemSetup has to run before a chemistry is read
 * or speciated, and LocalChemDestroy empties its arrays again.
 */
#include "chemistry/system/local_chem.hpp"

#include "chemistry/system/chem_text.hpp"

namespace porvane::chem {

CHEM_T& LocalChemSetup(ChemList<CHEM_T>& chemistries, const CHEMSYS_T& sys) {
  CHEM_T& c = chemistries.append();
  c.Sys = &sys;
  const int nreac = sys.reactions.size();
  const int ncomp = ChemSysNumComAll(sys);
  const int nc = ChemSysNumCom(sys);
  LOCALCHEM_T& cur = c.Cur;
  // One CHEP_T per phase, in the system's phase order, so Chep(p) and sys.phases(p) refer to the
  // same phase.
  for (const PHASE_T& p : sys.phases) {
    CHEP_T& chep = cur.Chep.append();
    chep.Conc = ChemVector(p.species.size(), 1e-10);
    chep.Acti = ChemVector(p.species.size(), 1e-10);
    chep.VolF = 0.0;
    chep.Pres = 1.0;
  }
  cur.Rate = ChemVector(nreac);
  cur.SatI = ChemVector(nreac);
  cur.ComLiq = ChemVector(ncomp);
  cur.ComGas = ChemVector(ncomp);
  cur.ComImm = ChemVector(ncomp);
  cur.ComKin = ChemVector(ncomp);
  cur.Temp = 25.0;
  // Each derivative matrix has one row per component (all ncomp) and one column per transported
  // component (nc).
  c.Der.DerLiq = ChemMatrix(ncomp, nc);
  c.Der.DerGas = ChemMatrix(ncomp, nc);
  c.Der.DerImm = ChemMatrix(ncomp, nc);
  c.Der.DerKin = ChemMatrix(ncomp, nc);
  // Old is copied only after every array of Cur is sized, so the two states have the same shape.
  c.Old = cur;
  return c;
}

int LocalChemFind(const ChemList<CHEM_T>& chemistries, int first, int last, std::string_view name) {
  int found = 0;
  int matches = 0;
  for (int i = first; i <= last; ++i)
    if (same_name(chemistries(i).Name, name)) {
      found = i;
      ++matches;
    }
  // For example, two matching chemistries give -2, and an empty range (last < first) gives 0.
  return matches <= 1 ? found : -matches;
}

void LocalChemDestroy(ChemList<CHEM_T>& chemistries, int count) {
  for (int i = 1; i <= count; ++i) {
    CHEM_T& c = chemistries(i);
    // The entries stay in the list and keep their names; only their states, derivatives and system
    // pointer are reset.
    c.Cur = LOCALCHEM_T{};
    c.Old = LOCALCHEM_T{};
    c.Der = LOCALDERCHEM_T{};
    c.Sys = nullptr;
  }
}

}  // namespace porvane::chem
