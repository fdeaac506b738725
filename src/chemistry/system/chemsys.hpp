// The chemical system: what <root>_ChemSys.xml defines, shared by every chemistry of a run.
// It is an object owned by the run's chemistry; the reaction list, the components and the
// options of the speciation join it with their readers.
#pragma once

#include <cstdint>

#include "chemistry/system/component.hpp"
#include "chemistry/system/phase.hpp"
#include "chemistry/system/reaction.hpp"

namespace porvane::chem {

struct CHEMSYS_T {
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
};

// The number of components of all types.
inline int ChemSysNumComAll(const CHEMSYS_T& sys) { return sys.nhet + sys.nholc + sys.nhoi; }
// The number of transported components: the chemical unknowns of a node.
inline int ChemSysNumCom(const CHEMSYS_T& sys) { return sys.nhet + sys.nholc; }

}  // namespace porvane::chem
