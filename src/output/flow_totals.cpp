// The flow totals and the canister power, from the boundary flow table of an output time.
#include "base/channels.hpp"
#include "output/cont_flux_table.hpp"

namespace porvane {

namespace {

// The two canister regions of the (x, y) plane; every bound is strict.
bool in_region(int region, double x, double y) {
  if (!(x > -0.001 && x < 0.4501)) return false;
  return region == 1 ? (y > 4.3249 && y < 8.8651) : (y > 9.8849 && y < 14.4251);
}

}  // namespace

void write_flow_totals(Channels& ch, const RunData& rd, const FlowColumns& fc,
                       FView<const double, 2> coord, FView<const double, 2> bflux) {
  const TimeState& ts = rd.ts;
  const int numnp = rd.dims.numnp;
  const double tout = ts.time / ts.facttime;
  double total = 0.0;
  if (fc.nflow >= 1)
    for (int n = 1; n <= numnp; ++n) total += bflux(n, 1);
  ch.claim(72, flow_totals_owner);
  ch.write_list(72, {tout, total, 0.0});

  if (rd.opts.iopttemp != 1) return;
  ch.claim(316, canister_power_owner);
  if (ts.nstep == 1) {
    ch.write_line(316, " Canister power");  // the label line is exactly this text
    ch.flush(316);
  }
  const int je = rd.seq.iordt - fc.ndisp;
  double e1 = 0.0, e2 = 0.0;
  if (je >= 1 && je <= fc.nflow) {
    for (int n = 1; n <= numnp; ++n) {
      const double v = bflux(n, je);
      if (v == 0.0) continue;
      // One-dimensional meshes have no second coordinate: y = 0.
      const double x = coord(1, n), y = rd.dims.ndim >= 2 ? coord(2, n) : 0.0;
      if (in_region(1, x, y)) e1 += v;
      if (in_region(2, x, y)) e2 += v;
    }
  }
  ch.write_list(316, {tout, e1, e2});
  if (ts.nstep % 100 == 0) ch.flush(316);
}

}  // namespace porvane
