/*
 * Gives each element whose material has a positive entry in law column 21 the mean over its nodes
 * of the liquid phase's ionic strength, written into two history variables at every integration
 * point. liquid_phase_for_ionic_strength finds the phase with the aqueous model, ionic_strength
 * fills hvar, and check_ionic_strength_room makes sure that nhv leaves room for both variables.
 */
#include "chemistry/legacy/ionic_strength.hpp"

#include <string>

#include "base/fatal.hpp"
#include "chemistry/legacy/activity.hpp"

namespace porvane::chem::legacy {

const phase_record& liquid_phase_for_ionic_strength(Channels& ch, int listing,
                                                    const chem_def& def) {
  // liquid_phase returns null when no phase has the aqueous model, and the run then stops.
  const phase_record* liquid = def.liquid_phase();
  if (liquid == nullptr)
    fatal_stop(ch, listing, {"stop because no liquid phase identified for I calculation"});
  return *liquid;
}

void ionic_strength(const phase_record& liquid, const chem_nodes_t& nodes, const ElementTables& el,
                    FView<double, 3> hvar) {
  const idx_t numel = el.nnel.extent(1);
  for (idx_t e = 1; e <= numel; ++e) {
    // Elements whose material's law-21 entry is 0 or less are skipped, and their history variables
    // are not written.
    if (el.itycl(ionic_strength_law, el.imatel(e)) <= 0) continue;
    const int nn = el.nnel(e);
    double sum = 0;
    for (int l = 1; l <= nn; ++l)
      sum += ionic_strength_phase(liquid, nodes(el.lnods(l, e)).conc);
    // Plain node mean; for example, node values 0.1, 0.2 and 0.3 give 0.2.
    const double mean = sum / nn;
    for (int p = 1; p <= el.nvalel(e); ++p) {
      // The same mean goes into both history variables at every integration point of the element.
      hvar(ionic_strength_hvar, p, e) = mean;
      hvar(ionic_strength_hvar + 1, p, e) = mean;
    }
  }
}

void check_ionic_strength_room(Channels& ch, int listing, int nhv, FView<const int, 2> itycl) {
  // Any nhv of 24 or more is enough; otherwise only materials that use law 21 stop the run.
  if (nhv >= ionic_strength_hvar + 1) return;
  for (idx_t m = 1; m <= itycl.extent(2); ++m)
    if (itycl(ionic_strength_law, m) > 0)
      fatal_stop(ch, listing,
                 {"Material " + std::to_string(m) +
                      ": its model of law 21 takes the ionic strength of the chemistry in",
                  "history variables 23 and 24, but there are only " + std::to_string(nhv) +
                      " history variables (nhv), stop"});
}

}  // namespace porvane::chem::legacy
