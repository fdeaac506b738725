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

// Reads the local chemistries of <root>_LocalChem.xml into chemistries 1..count (the list is
// emptied first): one per LocalChem element, its phases and species as the file gives them,
// then the compositions of the PHREEQC output file the LocalChemS element names, if any, and
// every chemistry brought up to date from its concentrations (ChemSysUpdate), Old equal to
// Cur.  Messages go to report_channel through XML_ERROR and every fault in the file stops the
// run; a file that cannot be opened or read gives the chemistries read so far.  Under the
// component methods a chemistry without liquid (the volume fractions of the liquid phases
// summing to 0 or less) is refused, as is a negative concentration.
void LocalChemReadXml(XmlIo& io, ChemList<CHEM_T>& chemistries, CHEMSYS_T& sys, int& count,
                      std::string_view file_name, int report_channel);

// Overwrites the concentrations, volume fractions and temperature of local chemistries
// 1..count with what the PHREEQC output file gives in the block whose header ("Initial
// solution" or "Reaction step" line) holds the chemistry's name.  Messages go to the report
// channel of io; a missing file, a name in two headers (or two names in one), a file that
// ends before its "End of Run" line and a row that cannot be read stop the run.  A chemistry
// that no header names keeps its composition, with a warning on the console.
void LocalChemReadPhreeqc(XmlIo& io, ChemList<CHEM_T>& chemistries, const CHEMSYS_T& sys,
                          int count, std::string_view file_name);

// Releases the arrays of chemistries 1 to count and clears their systems.
void LocalChemDestroy(ChemList<CHEM_T>& chemistries, int count);

}  // namespace porvane::chem
