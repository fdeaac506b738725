// Phases of the chemical system: the record, the PhaseS list of <root>_ChemSys.xml and its
// reader, the lookups by name and the writer.
//
// The phase list of a chemical system is ordered by mobility group: the nliq phases of group
// liq first, then the ngas phases of group gas, then the nimm phases of group imm, each group
// in the order of the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chemistry/system/chem_list.hpp"
#include "chemistry/system/phase_model.hpp"
#include "chemistry/system/chemical_entities.hpp"
#include "chemistry/system/xml_file.hpp"

namespace porvane::chem {

struct PHASE_T {
  std::string Name;               // unique in the system without regard to case
  std::string Mob;                // "liq", "gas" or "imm" in any case, as written
  SpeciesList species;            // never empty after reading
  std::optional<MODEL_T> model;   // always present after reading
};

using PhaseList = ChemList<PHASE_T>;

// Reads the first PhaseS element after the reader's position (the ChemSys start tag, t the
// last result of the reader, which is a copy: the caller puts its own file back afterwards).
// Orders the phases by mobility group and counts the groups.  No PhaseS gives no phase.  Every
// content error goes through XML_ERROR and stops the run.
void PhaseReadXml(XmlIo& io, PhaseList& phases, int& nliq, int& ngas, int& nimm, XMLFILE_T reader,
                  XmlTag t);

// The first species of phases first to last (in order, and within a phase in order) whose name
// equals name without regard to case and trailing blanks; {0, 0} when none does.
SPEC_T PhaseFindSpecies(const PhaseList& phases, std::string_view name, int first, int last);
SPEC_T PhaseFindSpecies(const PhaseList& phases, std::string_view name, int n);  // phases 1 to n
// The first phase of first to last whose name equals name; 0 when none does.
int PhaseFind(const PhaseList& phases, std::string_view name, int first, int last);
// Extends the list by one new phase (blank name, no species, no model) and returns it.
PHASE_T& PhaseAppend(PhaseList& phases);
// Frees the species and the model of phases first to last.
void PhaseDestroy(PhaseList& phases, int first, int last);

// The properties of a phase are those of its model.
bool PhaseModelHasConstr(const PHASE_T& phase, std::string_view method);
double PhaseModelUnitFactor(const PHASE_T& phase, double Pres, double Temp);
bool PhaseModelHasVolume(const PHASE_T& phase);
std::string PhaseModelUnit(const PHASE_T& phase);

// Writes phases first to last as a PhaseS element.
void PhaseWriteXml(XmlIo& io, const PhaseList& phases, int first, int last, XMLFILE_T& h);

}  // namespace porvane::chem
