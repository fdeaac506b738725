// The head-contour tables.
#include "output/head_contours.hpp"

#include <cmath>

#include "base/channels.hpp"
#include "output/output_step.hpp"

namespace porvane {

bool write_piezometric_head(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                            const OutputState& st, const HeadArrays& a) {
  int flag = 0;
  output_step(rd.ts, st.tlastwr, flag);
  // When this is not an output step, the function returns before touching either channel.
  if (flag != 1) return false;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const int ndim = rd.dims.ndim;
  const bool liquid = o.ioptpl == 1;
  const bool gas = o.ioptpg == 1 || o.ioptpg == 2;
  constexpr const char* header = "(\" PIEZOMETRIC HEAD AT TIME:\",E11.5)";
  constexpr const char* row = "(I5,2(1X,F9.4))";
  if (liquid) {
    ch.claim(60, input::head_liquid_owner);
    ch.write(60, header, {rd.ts.time});
  }
  if (gas) {
    ch.claim(61, input::head_gas_owner);
    ch.write(61, header, {rd.ts.time});
  }
  // g1 and g2 are the magnitudes of the two gravity vectors: the first ndim entries of grav for
  // the liquid, the next ndim for the gas.
  double g1 = 0.0, g2 = 0.0;
  for (int i = 0; i < ndim; ++i) {
    g1 += a.grav[i] * a.grav[i];
    g2 += a.grav[ndim + i] * a.grav[ndim + i];
  }
  g1 = std::sqrt(g1);
  g2 = std::sqrt(g2);
  // Rows are written only when the liquid alone, or the gas with option 1 alone, is solved.
  // Otherwise the open tables get just their header and closing record.
  const bool liquid_rows = o.ioptpl == 1 && o.ioptpg == 0;
  const bool gas_rows = o.ioptpg == 1 && o.ioptpl == 0;
  for (int n = 1; n <= rd.dims.numnp && (liquid_rows || gas_rows); ++n) {
    double z1 = 0.0, z2 = 0.0;
    for (int i = 1; i <= ndim; ++i) {
      z1 += a.grav[i - 1] * a.coord(i, n);
      z2 += a.grav[ndim + i - 1] * a.coord(i, n);
    }
    if (liquid_rows) {
      double pl = nodal_unknown(rd, a.unk2, n, q.iordpl);
      // With ioptpc 1 and the gas pressure not solved, the constant gas pressure is added to the
      // liquid pressure.
      if (o.ioptpc == 1 && o.ioptpg == 0) pl += rd.info.pgcons;
      const double rho = q.iordrhol > 0 ? a.depvn(2, q.iordrhol, n) : 0.0;
      double h = 0.0;
      // With zero gravity the head is pl / (9.8e-6 rho). Otherwise it is (pl − rho z1) / (rho g1),
      // where z1 is the dot product of the gravity vector with the node's coordinates.
      if (rho != 0.0) h = g1 == 0.0 ? pl / (9.8e-6 * rho) : (pl - rho * z1) / (rho * g1);
      ch.write(60, row, {n, h});
    } else {
      const double pg = nodal_unknown(rd, a.unk2, n, q.iordpg);
      const double rho = q.iordrhog > 0 ? a.depvn(2, q.iordrhog, n) : 0.0;
      const double h = (rho != 0.0 && g2 != 0.0) ? (pg - rho * z2) / (rho * g2) : 0.0;
      ch.write(61, row, {n, h});
    }
  }
  if (liquid) ch.write(60, "(I5)", {sel.nwhead});
  // The gas table gets its closing record only for ioptpg 1, although gas option 2 also writes its
  // header.
  if (o.ioptpg == 1) ch.write(61, "(I5)", {sel.nwhead});
  return true;
}

}  // namespace porvane
