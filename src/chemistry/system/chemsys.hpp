// The chemical system: what <root>_ChemSys.xml defines, shared by every chemistry of a run:
// its phases, reactions and components, the options of the speciation and of the chemistry
// output, the phases that add a constraint equation to the speciation, and the work records
// through which the phase models, reactions and components hand their derivatives to the
// speciation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chemistry/system/chem_options.hpp"
#include "chemistry/system/chem_state.hpp"
#include "chemistry/system/component.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"
#include "chemistry/system/saturation.hpp"

namespace porvane::chem {

struct CHEMSYS_T {
  std::string Name;        // "Chemical system" when the file gives none
  PhaseList phases;        // liq phases, then gas phases, then imm phases
  std::int32_t nliq = 0;   // phases 1 to nliq
  std::int32_t ngas = 0;   // phases nliq+1 to nliq+ngas
  std::int32_t nimm = 0;   // the rest
  ReactionList reactions;  // equilibrium reactions, then kinetic reactions
  std::int32_t nequi = 0;  // reactions 1 to nequi
  std::int32_t nkin = 0;   // reactions nequi+1 to nequi+nkin
  ComponentList comps;     // ordered het, holc, hoi
  std::int32_t nhet = 0;   // components of each type
  std::int32_t nholc = 0;
  std::int32_t nhoi = 0;   // components that exist only in immobile phases
  ChemList<std::int32_t> constr;  // the phases with a constraint equation, ascending
  NUMERICS_T numerics;
  OUTPUT_T output;
  // Scratch of the speciation: one work record per phase and the rate derivatives.  Their
  // contents have meaning only inside one speciation or update of one chemistry.
  ChemList<WORK_T> work;
  RateScratch rate_scratch;
};

// The number of components of all types.
inline int ChemSysNumComAll(const CHEMSYS_T& sys) { return sys.nhet + sys.nholc + sys.nhoi; }
// The number of transported components: the chemical unknowns of a node.
inline int ChemSysNumCom(const CHEMSYS_T& sys) { return sys.nhet + sys.nholc; }
inline int ChemSysNumHet(const CHEMSYS_T& sys) { return sys.nhet; }
inline int ChemSysNumHolC(const CHEMSYS_T& sys) { return sys.nholc; }
// The Newton iterations spent since the last call; the count starts again at 0.
int ChemSysNumIter(CHEMSYS_T& sys);
// Sets the speciation method (cut to 80 characters) without checking it.
void ChemSysSetSpeciation(CHEMSYS_T& sys, std::string_view method);

// Reads the chemical system of the file into sys: the first ChemSys element with its phases,
// its reactions (or, with the attribute phreeqcfile, the equilibrium reactions of the PHREEQC
// database that output file names), its components, numerical options and output options (the
// output files are opened), then the constraint phases and the work records.  Messages go to
// report_channel (-1: standard output) through XML_ERROR, and every fault stops the run.
void ChemSysReadXml(XmlIo& io, CHEMSYS_T& sys, std::string_view file_name, int report_channel);

// The reactions of the system from the PHREEQC output file phreeqc_file: the database its
// "Database file:" line names completes the species and gives the equilibrium reactions.
// h is the handle of the chemical-system file, for the messages.
void ChemSysOpenDb(XmlIo& io, const XMLFILE_T& h, CHEMSYS_T& sys, std::string_view phreeqc_file);

// Closes the output files and empties the record.
void ChemSysDestroy(Channels& ch, CHEMSYS_T& sys);

}  // namespace porvane::chem
