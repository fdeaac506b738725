// The boundary-force table <root>_cont_react.dat and the nodal reaction table fort.76.  The
// boundary forces are this table's own recomputation, which differs from the forces the
// assembly applied by design (see reactions.hpp).
#include "output/reactions.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/channels.hpp"
#include "boundary/mech_bc_time.hpp"
#include "output/output_step.hpp"

namespace porvane {

namespace {

// The column header of the boundary-force table (none in one dimension).
const char* force_header(int ndim) {
  switch (ndim) {
    case 2:
      return " node     x     y     fx    fy     0     nodal_area";
    case 3:
      return " node     x     y     z     fx     fy     fz     nodal_area";
    default:
      return nullptr;
  }
}

// Lines 1 to 4 of the block of an output time: an empty line, the time, two empty lines.
void write_time_lines(Channels& ch, int unit, const TimeState& ts) {
  ch.write(unit, "(/' BOUNDARY FORCES AT TIME:',E25.14//)", {ts.time / ts.facttime});
}

}  // namespace

bool reaction_step(const RunData& rd, const input::OutputSelections& sel, const OutputState& out) {
  if (rd.opts.ioptdispl == 0) return false;
  switch (sel.iwrreact) {
    case 1: {
      int flag = 0;
      output_step(rd.ts, out.tlastwr, flag);
      return flag == 1;
    }
    case 2:
      return rd.ts.time >= 0.0;
    default:
      return false;
  }
}

BoundaryForce boundary_force(const RunData& rd, const ReactionArrays& a, int n, int t) {
  const Dimensions& dm = rd.dims;
  const TimeState& ts = rd.ts;
  const int d = dm.ndim;
  const int h = dm.npfd / 2;
  const idx_t ndf = dm.ndf;
  auto P = [&](int k) { return a.pfd(k, t); };
  // Direction k (1..d), component c.
  auto dir = [&](int k, int c) { return P(2 * d + (k - 1) * d + c); };
  // Displacement increment of the step, component k of node m.
  auto increment = [&](int m, int k) {
    const idx_t row = (m - 1) * ndf + k;
    return a.unk2(row, 1) - a.unk(row, 1);
  };
  // Increment of the node along direction k.
  auto along = [&](int k) {
    double s = 0.0;
    for (int c = 1; c <= d; ++c) s += dir(k, c) * increment(n, c);
    return s;
  };
  const int kind = static_cast<int>(std::trunc(P(dm.npfd)));
  double gamma = P(h);
  BoundaryForce out;
  double* f = out.f;

  if (kind == -1) {
    // Tie to the reference node: the penalty, with its sign, on the difference between the
    // reference node's increment and the node's own along every direction.  A mesh without
    // the reference node (its run is stopped by the boundary terms) reads it as at rest.
    const bool tied = dm.numnp >= boundary::tie_node;
    for (int k = 1; k <= d; ++k) {
      const double r = tied ? increment(boundary::tie_node, k) : 0.0;
      const double e = r - along(k);
      for (int c = 1; c <= d; ++c) f[c - 1] += gamma * dir(k, c) * e;
    }
    return out;
  }

  double ratio = 0.0;
  if (kind == 2) {
    // Load varying along the line from point A to point B: the position of the node between
    // them, the last axis on which they differ deciding.
    gamma = 0.0;
    const double x1 = P(d + 1), x2 = dir(1, 1);
    if (x2 != x1) ratio = (a.coord(1, n) - x1) / (x2 - x1);
    if (d >= 2 && dir(2, 2) != P(d + 2)) ratio = (a.coord(2, n) - P(d + 2)) / (dir(2, 2) - P(d + 2));
    if (d == 3 && dir(3, 3) != P(d + 3)) ratio = (a.coord(3, n) - P(d + 3)) / (dir(3, 3) - P(d + 3));
    out.factor = a.bcarea(t, n);
  } else {
    // The part of the time interval reached at the end of the step; an interval of zero
    // length is reached at once.
    ratio = ts.timef == ts.timei ? 1.0 : (ts.time - ts.timei) / (ts.timef - ts.timei);
    out.factor = kind == 1 ? a.bcarea(t, n) : 1.0;
  }
  for (int k = 1; k <= d; ++k) f[k - 1] = P(k) + ratio * P(h + k);

  // Water load in two dimensions: the water pressure (MPa, unit weight 9810) at the node's
  // height under a level that moves from z0 to K over the interval.
  if (d == 2 && std::abs(P(h + 4)) > 0.0) {
    const double z0 = std::abs(P(h + 4));
    const double c1 = P(h + 4) < 0.0 ? 1.0 : ratio;
    const double level_k = std::abs(P(h + 7));
    const double c2 = P(h + 7) < 0.0 ? 1.0 : (P(h + 7) == 0.0 ? 0.0 : ratio);
    const double p = ((c1 * z0 - a.coord(2, n)) + c2 * (level_k - z0)) * 9810.0 / 1000000.0;
    f[0] = P(1) + std::max(0.0, P(h + 5) * p);
    f[1] = P(2) + std::min(0.0, -P(h + 6) * p);
  }

  // Prescribed displacement rates by a positive penalty along the directions.
  if (gamma > 0.0)
    for (int k = 1; k <= d; ++k) {
      const double e = P(d + k) * ts.dtime - along(k);
      for (int c = 1; c <= d; ++c) f[c - 1] += gamma * dir(k, c) * e;
    }

  for (int c = 0; c < d; ++c) f[c] *= out.factor;
  return out;
}

bool write_cont_react(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                      const OutputState& out, const ReactionArrays& a) {
  if (!reaction_step(rd, sel, out)) return false;
  const Dimensions& dm = rd.dims;
  constexpr int unit = 71;
  ch.claim(unit, input::boundary_reactions_owner);
  write_time_lines(ch, unit, rd.ts);
  if (const char* header = force_header(dm.ndim)) ch.write(unit, "(1X,A)", {header});
  double row[7] = {};
  for (int n = 1; n <= dm.numnp; ++n) {
    if (a.active(n) == 0) continue;
    for (int s = 1; s <= 3; ++s) {
      const int t = a.ifdnode(n, s);
      if (t < 1 || t > a.pfd.extent(2)) continue;  // no type, or no parameter set of that number
      const BoundaryForce bf = boundary_force(rd, a, n, t);
      int k = 0;
      for (int i = 1; i <= dm.ndim; ++i) row[k++] = a.coord(i, n);
      for (double v : bf.f) row[k++] = v;
      row[k++] = bf.factor;
      ch.write(unit, "(I12,7E25.16)", {n, std::span<const double>(row, static_cast<size_t>(k))});
    }
  }
  return true;
}

bool write_react_nodes(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                       const OutputState& out, const ReactionArrays& a) {
  if (!reaction_step(rd, sel, out)) return false;
  const Dimensions& dm = rd.dims;
  constexpr int unit = nodal_reactions_unit;
  ch.claim(unit, nodal_reactions_owner);
  write_time_lines(ch, unit, rd.ts);
  std::vector<double> row(static_cast<size_t>(std::max(dm.ndf, 0)));
  for (int n = 1; n <= dm.numnp; ++n) {
    if (a.active(n) == 0) continue;
    for (int f = 1; f <= dm.ndf; ++f) row[static_cast<size_t>(f - 1)] = a.reacnode(n, f);
    ch.write(unit, "(I12,6E25.16/(12X,6E25.16))", {n, std::span<const double>(row)});
  }
  return true;
}

}  // namespace porvane
