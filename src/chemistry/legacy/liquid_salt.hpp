// The salt of the liquid that the text-format chemistry carries, for the flow laws that take
// a salt (ioptxhl = 2): the liquid is taken as a sodium chloride solution of the same total
// molality m, the sum of the concentrations of the species of the liquid class (mol/kg of
// water; a negative one counts as none).  Its salt mass fraction is
//   w = M m / (1 + M m),  M = 0.0292215 kg/mol (half the molar mass of NaCl: m counts both ions),
// and the activity of its water the mole fraction of the water (Raoult's law),
//   a = 1 / (1 + 0.018015 m),
// which the vapour pressure takes as its lowering factor.
#pragma once

#include <span>
#include <vector>

#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

inline constexpr double salt_ion_molar_mass = 0.0292215;  // kg/mol
inline constexpr double water_molar_mass = 0.018015;      // kg/mol

struct LiquidSalt {
  double mass_fraction = 0;   // kg of salt per kg of liquid
  double water_activity = 1;  // lowering factor of the vapour pressure
};

LiquidSalt liquid_salt(const chem_def& def, const FArray<double, 1>& conc);

// The nodal chemistry values of the salt of every node as the salt updates of the flow read
// them: x holds two quantities, each as two values per node (the start of the step, from
// conc_old, and now, from conc), node after node: the water activity from position 1 and the
// salt mass fraction from position 2 numnp + 1; desc is the descriptor that locates them (its
// 8th entry k, then entries k + 17 and k + 18, counted from 1).
void salt_values(const chem_def& def, const chem_nodes_t& nodes, std::vector<double>& x,
                 std::vector<int>& desc);

}  // namespace porvane::chem::legacy
