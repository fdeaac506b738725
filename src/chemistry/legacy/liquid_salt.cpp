/*
 * Turns the concentrations of the liquid-class species into a salt mass fraction and a water
 * activity. salt_values then packs both values for every node, at the start of the step and now,
 * into one flat array with a descriptor that locates the two blocks.
 */
#include "chemistry/legacy/liquid_salt.hpp"

#include <algorithm>

namespace porvane::chem::legacy {

LiquidSalt liquid_salt(const chem_def& def, const FArray<double, 1>& conc) {
  double m = 0.0;
  for (int s = 1; s <= def.ns_total; ++s)
    if (def.isphase(s) == class_liquid) m += std::max(conc(s), 0.0);
  // Example: m = 1 gives w = 0.0292215 / 1.0292215 ≈ 0.02839 and a = 1 / 1.018015 ≈ 0.98230.
  return {salt_ion_molar_mass * m / (1.0 + salt_ion_molar_mass * m),
          1.0 / (1.0 + water_molar_mass * m)};
}

void salt_values(const chem_def& def, const chem_nodes_t& nodes, std::vector<double>& x,
                 std::vector<int>& desc) {
  const std::size_t numnp = static_cast<std::size_t>(nodes.size());
  // Four values per node: the two water activities in the first 2 numnp entries, then the two mass
  // fractions.
  x.assign(4 * numnp, 0.0);
  const std::size_t activity = 0, fraction = 2 * numnp;  // starts of the two blocks
  for (std::size_t n = 0; n < numnp; ++n) {
    const chem_node_record& r = nodes(static_cast<idx_t>(n + 1));
    const LiquidSalt start = liquid_salt(def, r.conc_old), now = liquid_salt(def, r.conc);
    // Node n (0-based) takes positions 2n and 2n + 1 of its block.
    x[activity + 2 * n] = start.water_activity;
    x[activity + 2 * n + 1] = now.water_activity;
    x[fraction + 2 * n] = start.mass_fraction;
    x[fraction + 2 * n + 1] = now.mass_fraction;
  }
  // k = 1: the water activity from entry 18, the mass fraction from entry 19.
  desc.assign(19, 0);
  // The zero-based indices 7, 17 and 18 are entries 8, k + 17 and k + 18 for k = 1. They hold
  // 1-based starts, 1 and 2 numnp + 1.
  desc[7] = 1;
  desc[17] = static_cast<int>(activity) + 1;
  desc[18] = static_cast<int>(fraction) + 1;
}

}  // namespace porvane::chem::legacy
