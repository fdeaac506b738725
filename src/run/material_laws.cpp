/*
 * Checks, when displacements are solved, every material's mechanical law parameters and advanced
 * models, then each element's material against its element type. Each refusal is written to the
 * echo listing at once and also collected; if any were collected, a closing stop line follows and
 * the run stops with the whole list.
 */
#include "run/material_laws.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "flow/material_models.hpp"
#include "mechanics/advanced_models.hpp"
#include "mechanics/laws/law_checks.hpp"

namespace porvane::run {

void check_mechanical_laws(Channels& ch, const RunData& rd, WorkArrays& wa) {
  if (rd.opts.ioptdispl != 1) return;
  const FView<const int, 2> itycl(wa.itycl_view(rd));
  const FView<const double, 3> parcl(wa.parcl_view(rd));
  std::vector<std::string> refusals;
  auto write = [&](const std::vector<std::string>& msgs) {
    for (const std::string& msg : msgs) {
      ch.write_line(rd.units.genout_unit, msg);
      refusals.push_back(msg);
    }
  };
  const flow::MaterialTable table{itycl, parcl};
  for (int m = 1; m <= rd.dims.nummat; ++m) {
    const mech::MaterialColumns mat = mech::MaterialColumns::of(parcl, itycl, m);
    // The refusal count before this material's checks, so the line about a missing block is added
    // only when this material itself failed.
    const std::size_t before = refusals.size();
    write(mech::check_mech_law_parameters(mat, m, rd.dims.ndim));
    write(mechanics::check_advanced_models(mechanics::product_models(), mat, m, rd.dims.ndim));
    if (refusals.size() > before && !table.has_block(m))
      write({flow::no_block_line(m, rd.dims.nummat)});
  }
  // Bounded by the shorter of imatel and ltype as well as numel, so both arrays are indexed inside
  // their sizes.
  const int numel = std::min<int>(rd.dims.numel, static_cast<int>(std::min(wa.imatel.size(), wa.ltype.size())));
  for (int e = 1; e <= numel; ++e) {
    const int m = wa.imatel[static_cast<std::size_t>(e - 1)];
    // Elements whose material lies outside 1..nummat are skipped.
    if (m < 1 || m > rd.dims.nummat) continue;
    write(mech::check_mech_law_element(mech::MaterialColumns::of(parcl, itycl, m), m, e,
                                       rd.dims.ndim, wa.ltype[static_cast<std::size_t>(e - 1)]));
  }
  if (refusals.empty()) return;
  const char* const stop = "The mechanical laws of the materials above cannot be used, stop";
  ch.write_list(rd.units.genout_unit, {stop});
  // The stop line joins the collected refusals, so stop_after_message receives every message
  // followed by the stop.
  refusals.emplace_back(stop);
  stop_after_message(ch, rd.units.genout_unit, std::move(refusals));
}

}  // namespace porvane::run
