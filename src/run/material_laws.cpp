#include "run/material_laws.hpp"

#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "mechanics/laws/law_checks.hpp"

namespace porvane::run {

void check_mechanical_laws(Channels& ch, const RunData& rd, FView<const int, 2> itycl,
                           FView<const double, 3> parcl) {
  if (rd.opts.ioptdispl != 1) return;
  bool refused = false;
  for (int m = 1; m <= rd.dims.nummat; ++m)
    for (const std::string& msg :
         mech::check_mech_law_parameters(mech::MaterialColumns::of(parcl, itycl, m), m)) {
      ch.write_line(rd.units.genout_unit, msg);
      refused = true;
    }
  if (!refused) return;
  ch.write_list(rd.units.genout_unit, {"The mechanical laws of the materials above cannot be used, stop"});
  ch.flush_all();
  stop_run();
}

}  // namespace porvane::run
