/*
 * Looks up phases of the text-format chemistry and their species, sizes the chemical state of
 * every node, and forms component totals. The lookups scan the phases in file order and return the
 * first match. The allocation sizes each node's arrays from the definition's counts. The totals
 * multiply the component matrix by a node's concentrations.
 */
#include "chemistry/legacy/chem_def.hpp"

namespace porvane::chem::legacy {

const phase_record* chem_def::liquid_phase() const {
  for (const phase_record& p : phases)
    if (p.name_phase_2 == model_aqueous) return &p;
  return nullptr;
}

const std::string& chem_def::species_name(int g) const {
  for (const phase_record& p : phases)
    if (p.holds(g)) return p.species[static_cast<std::size_t>(g - p.ind_conc)].name_species;
  // A species number outside every phase gets a shared empty string, so the returned reference
  // stays valid.
  static const std::string none;
  return none;
}

chem_nodes_t alloc_chem_nodes(const chem_def& def, int numnp) {
  chem_nodes_t nodes(numnp);
  for (chem_node_record& r : nodes.values()) {
    r.conc = FArray<double, 1>(def.ns_total);
    r.ctot = FArray<double, 1>(def.nc);
    r.dsec = FArray<double, 2>(def.nrequi, def.nc);
    r.acti = FArray<double, 1>(def.ns_total);
    r.gamma = FArray<double, 1>(def.ns_total);
    r.conc_old = FArray<double, 1>(def.ns_total);
    r.ctot_old = FArray<double, 1>(def.nc);
    // Rates start at zero: a slot that no rate law writes reads as no reaction.
    r.rkin = FArray<double, 1>(def.nrkin);
  }
  return nodes;
}

void component_totals(const chem_def& def, chem_node_record& node) {
  for (int j = 1; j <= def.nc; ++j) {
    double s = 0;
    // Every species contributes, weighted by its column of the component matrix.
    for (int i = 1; i <= def.ns_total; ++i) s += def.comp_phases(j, i) * node.conc(i);
    node.ctot(j) = s;
  }
}

}  // namespace porvane::chem::legacy
