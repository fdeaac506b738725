// The chemical system: what <root>_ChemSys.xml defines, shared by every chemistry of a run.
// It is an object owned by the run's chemistry; the reaction list, the components and the
// options of the speciation join it with their readers.
#pragma once

#include <cstdint>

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
};

}  // namespace porvane::chem
