// One chemistry (a local chemistry of the input or the chemistry of a node) with its history:
// the current state, the state at the start of the step and the derivatives of the current
// totals, sized from the chemical system it refers to.
#pragma once

#include <string>
#include <string_view>

#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/chemsys.hpp"

namespace porvane::chem {

struct CHEM_T {
  std::string Name;                // the local chemistry's name, or the node number
  const CHEMSYS_T* Sys = nullptr;  // the chemical system, not owned; it outlives the chemistry
  LOCALCHEM_T Cur;                 // current state
  LOCALCHEM_T Old;                 // state at the start of the time step
  LOCALDERCHEM_T Der;              // derivatives belonging to Cur
};

// Appends one chemistry sized from the system: concentrations and activities 1e-10, volume
// fractions 0, pressures 1, rates, indices and totals 0, temperature 25 degrees Celsius, Old
// equal to Cur.  The caller sets the name.
CHEM_T& LocalChemSetup(ChemList<CHEM_T>& chemistries, const CHEMSYS_T& sys);

// The chemistry of first to last whose name equals name (trailing blanks cut, any case): its
// index when exactly one does, 0 when none does, minus the number of matches otherwise.
int LocalChemFind(const ChemList<CHEM_T>& chemistries, int first, int last, std::string_view name);

// Releases the arrays of chemistries 1 to count and clears their systems.
void LocalChemDestroy(ChemList<CHEM_T>& chemistries, int count);

}  // namespace porvane::chem
