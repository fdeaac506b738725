// The boundary flow table <root>_cont_flux.dat.
#include "output/cont_flux_table.hpp"

#include <algorithm>
#include <cmath>

#include "base/channels.hpp"
#include "boundary/distribute_bc.hpp"
#include "output/output_step.hpp"

namespace porvane {

namespace {

// Only trailing spaces are removed; a label's leading spaces, as in " Time", are kept.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The header line: the labels are items under A edits of the format, never part of its text.
void write_header(Channels& ch, const RunData& rd, const ContFluxArrays& a, const FlowColumns& fc,
                  ContFluxState& st) {
  const Options& o = rd.opts;
  std::vector<std::string>& lab = st.labels;
  std::string& fmt = st.header_format;
  // Labels and format are rebuilt from scratch at each call, so option changes between writes are
  // picked up.
  lab.clear();
  fmt = "(8X,A4,3X";
  auto piece = [&](std::string label, const char* edit) {
    lab.push_back(rtrim(std::move(label)));
    fmt += edit;
  };
  lab.push_back("node");
  piece(" Time", ",A7,7X");
  piece("Coord_x", ",A7,7X");
  if (rd.dims.ndim > 1) piece("Coord_y", ",A7,7X");
  if (rd.dims.ndim == 3) piece("Coord_z", ",A7,7X");
  if (o.ioptpl == 1) piece("water", ",A5,9X");
  if (o.ioptpg == 1) piece("air", ",A3,11X");
  if (o.iopttemp == 1) piece("energy", ",A6,8X");
  if (o.ioptxws == 2) piece("xws", ",A3,11X");
  if (o.ioptxws == 3)
    for (int k = 0; k < fc.nc; ++k) piece("solute", ",A11,3X");
  if (o.ioptxws == 4)
    for (int k = 0; k < fc.nc; ++k) {
      const std::string name =
          k < static_cast<int>(a.component_names.size()) ? a.component_names[k] : std::string();
      // Names are cut to 7 characters; a component without a name gets an empty label.
      piece(name.substr(0, 7), ",A11,3X");
    }
  fmt += ")";
  std::vector<fio::Item> items(lab.begin(), lab.end());
  ch.write(70, fio::Format::parse(fmt), items);
}

}  // namespace

// Counts the table's columns from the option flags. With ioptxws 3 or 4 the component count
// replaces the flag; for example ioptpl = ioptpg = iopttemp = 1 with ioptxws 4 and five components
// gives nflow = 8.
FlowColumns flow_columns(const RunData& rd, const ContFluxArrays& a) {
  const Options& o = rd.opts;
  FlowColumns fc;
  // Displacement unknowns are stored before the flow unknowns; bc_node_flows subtracts ndisp to
  // turn a storage position into a column.
  fc.ndisp = o.ioptdispl > 0 ? rd.dims.ndim : 0;
  int x = o.ioptxws;
  if (o.ioptxws == 3 || o.ioptxws == 4) {
    fc.nc = a.chemistry != nullptr ? a.chemistry->num_components() : rd.dims.nc;
    x = fc.nc;
  }
  fc.nflow = o.ioptpl + o.ioptpg + o.iopttemp + x;
  return fc;
}

void boundary_node_flows(Channels& ch, const RunData& rd, ContFluxArrays& a, ContFluxState& st,
                         const FlowColumns& fc, FlowTable bflux) {
  const Dimensions& dm = rd.dims;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  std::fill_n(bflux.data(), bflux.size(), 0.0);
  const bool flow_part = o.ioptpl == 1 || o.ioptpg == 1 || o.ioptpg == 2;
  const bool heat_part = o.iopttemp == 1;
  // Only these flux kinds produce table entries; others still reach the weight computation but are
  // skipped before evaluation.
  auto evaluated = [](int kind) { return kind == 1 || kind == -1 || kind == -3 || kind == 2; };
  for (int e = 1; e <= dm.numel; ++e) {
    // Elements left out of the nodal volumes contribute nothing.
    if (a.models->material(a.imatel(e)).construction.removed()) continue;
    const int nn = a.nnel(e);
    if (nn < 1) continue;
    int sum = 0;
    for (int k = 1; k <= nn; ++k)
      for (int s = 1; s <= 3; ++s) sum += a.ifluxnode(a.lnods(k, e), s) > 0 ? 1 : 0;
    // Elements with no flux type on any slot of any node contribute nothing.
    if (sum == 0) continue;
    // The element's kind -1 type (the last one in node, then slot order) and its pair count.
    int tm1 = 0, count = 0;
    for (int k = 1; k <= nn; ++k)
      for (int s = 1; s <= 3; ++s) {
        const int t = a.ifluxnode(a.lnods(k, e), s);
        // Keeps the last kind -1 type met; count then counts its slots over the element's nodes.
        if (t > 0 && static_cast<int>(std::trunc(a.pflux(20, t))) == -1) tm1 = t;
      }
    if (tm1 != 0)
      for (int k = 1; k <= nn; ++k)
        for (int s = 1; s <= 3; ++s) count += a.ifluxnode(a.lnods(k, e), s) == tm1;
    // Element measure.
    double m = 0.0;
    // The element measure is the sum of its Gauss weights; element type 7 also weights each point
    // by its node's factor.
    for (int j = 1; j <= a.nvalel(e); ++j) {
      if (a.ltype(e) == 7) {
        const int node = j <= nn ? a.lnods(j, e) : 0;
        m += node >= 1 && node <= static_cast<int>(a.nodeval.size())
                 ? a.gpweight(j, e) * a.nodeval[node - 1]
                 : 0.0;
      } else {
        m += a.gpweight(j, e);
      }
    }
    const double base = m / nn;
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, e);
      const double s_node = q.iordsl > 0 ? a.depve(q.iordsl + k - 1, e) : 1.0;
      for (int slot = 1; slot <= 3; ++slot) {
        const int t = a.ifluxnode(n, slot);
        if (t <= 0) continue;  // an empty slot
        const double vn = a.volnode[n - 1];
        // Node share over node volume; for example m = 2, nn = 4 and vn = 1 give w = 0.5. A node
        // without volume gets zero.
        double w = vn > 0.0 ? base / vn : 0.0;
        const int kind = static_cast<int>(std::trunc(a.pflux(20, t)));
        if (kind == 2) {
          const double b = a.bcarea(boundary::flux_column(rd, t), n);
          // Kind 2 is scaled by the node's boundary distribution unless that value is negative.
          if (b >= 0.0) w *= b;
        }
        // A kind -1 type uses the undivided share, and only when count equals nn (for instance
        // when each node carries tm1 in exactly one slot); otherwise its weight is zero.
        if (std::abs(a.pflux(20, t) + 1.0) < 1e-10) w = count == nn ? base : 0.0;
        if (!evaluated(kind) || !(flow_part || heat_part)) continue;
        bc_node_flows(ch, rd, a, st, fc, n, s_node, t, w, bflux);
      }
    }
  }
}

bool write_cont_flux(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                     const OutputState& out, ContFluxArrays& a, ContFluxState& st) {
  const TimeState& ts = rd.ts;
  bool write = false;
  switch (sel.iwrflux) {
    case 1: {
      int flag = 0;
      // output_step decides from the last writing time whether this is an output step.
      output_step(ts, out.tlastwr, flag);
      write = flag == 1;
      break;
    }
    case 2:
      write = ts.time >= 0.0;
      break;
    case 3:
      // The interval end is accepted within 1e-4 time steps of timef.
      write = ts.time >= 0.0 && (ts.nstep == 1 || ts.time >= ts.timef - 1e-4 * ts.dtime);
      break;
    default:
      write = false;
  }
  if (!write) return false;
  const Dimensions& dm = rd.dims;
  const FlowColumns fc = flow_columns(rd, a);
  // The size is clamped at zero so that a negative nflow cannot produce a negative size.
  std::vector<double> table(static_cast<size_t>(dm.numnp) * std::max(fc.nflow, 0), 0.0);
  FlowTable bflux(table.data(), dm.numnp, std::max(fc.nflow, 0));
  boundary_node_flows(ch, rd, a, st, fc, bflux);

  ch.claim(70, input::boundary_flows_owner);
  write_header(ch, rd, a, fc, st);
  std::vector<double> row;
  for (int n = 1; n <= dm.numnp; ++n) {
    double sum = 0.0;
    for (int j = 1; j <= fc.nflow; ++j) sum += bflux(n, j);
    // A node is written only when its flows do not sum to zero, which also drops rows whose flows
    // cancel.
    if (sum == 0.0) continue;
    row.clear();
    // Time is written in the output unit, divided by facttime.
    row.push_back(ts.time / ts.facttime);
    for (int i = 1; i <= dm.ndim; ++i) row.push_back(a.coord(i, n));
    for (int j = 1; j <= fc.nflow; ++j) row.push_back(bflux(n, j));
    ch.write(70, "(I12,17(1X,E13.6))", {n, std::span<const double>(row)});
  }
  // Totals are computed from the same bflux after every row has been written.
  write_flow_totals(ch, rd, fc, a.coord, FView<const double, 2>(bflux));
  return true;
}

}  // namespace porvane
