// The boundary and root flow tables.
#include "output/flow_tables.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/channels.hpp"
#include "boundary/distribute_bc.hpp"
#include "flow/hysteresis.hpp"
#include "output/output_step.hpp"

namespace porvane {

namespace {

// Row 20 of a pflux column holds the entry's type code as a double, so it is compared within 1e-10
// instead of exactly; the boundary table selects code 5.0 and the root table 6.0.
bool is_kind(double p20, double kind) { return std::abs(p20 - kind) < 1e-10; }

// The first element of every node and the node's position in it.
void find_node_elements(const RunData& rd, const FlowTableArrays& a, FlowTablesState& st) {
  // The scan runs only while the vectors do not match numnp in size, so in practice it runs once
  // per run.
  if (static_cast<int>(st.node_element.size()) == rd.dims.numnp) return;
  st.node_element.assign(rd.dims.numnp, 0);
  st.node_position.assign(rd.dims.numnp, 0);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int k = 1; k <= a.nnel(e); ++k) {
      const int n = a.lnods(k, e);
      // Node numbers outside 1..numnp are skipped. The zero test keeps the lowest-numbered element
      // that holds the node, and the node's position in it, so later elements never overwrite it.
      // A node that no element holds keeps element 0.
      if (n >= 1 && n <= rd.dims.numnp && st.node_element[n - 1] == 0) {
        st.node_element[n - 1] = e;
        st.node_position[n - 1] = k;
      }
    }
}

// Share of the node in the boundary measure of type t, 1 when it has none.
double share(const RunData& rd, const FlowTableArrays& a, int n, int t) {
  // The node's entry in the distribution column of flux type t. A zero or negative entry falls
  // back to 1, so the flow is then taken unscaled.
  const double f = a.dist(boundary::flux_column(rd, t), n);
  return f > 0.0 ? f : 1.0;
}

// The title is placed inside the format string, and tout is printed in E25.14.
void write_header(Channels& ch, int unit, const char* title, double tout) {
  ch.write(unit, fio::cached_format(std::string("(/,\"") + title + "\",\" AT TIME:\",E25.14,/)"),
           std::span<const fio::Item>(std::initializer_list<fio::Item>{tout}));
}

// Both tables are skipped unless the liquid pressure, the gas pressure (option 1 or 2) or the
// temperature is solved.
bool any_field(const Options& o) {
  return o.ioptpl == 1 || o.ioptpg == 1 || o.ioptpg == 2 || o.iopttemp == 1;
}

}  // namespace

boundary::AtmNodeState table_node_state(Channels& ch, const RunData& rd, const FlowTableArrays& a,
                                        FlowTablesState& st, int n) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const double eps = rd.ts.epsilon;
  // Blends the two unknown sets at the level eps. For example, eps 0.5 with unk2 = 2 and unk = 1
  // gives 1.5.
  auto weighted = [&](int p) {
    return eps * nodal_unknown(rd, a.unk2, n, p) + (1.0 - eps) * nodal_unknown(rd, a.unk, n, p);
  };
  // Blends rows 2 and 1 of depvn in the same way. A position of 0 means the variable is not
  // stored, and the value is left at the LawValue default.
  auto depvar = [&](int pos) {
    flow::LawValue v;
    if (pos > 0) v.value = eps * a.depvn(2, pos, n) + (1.0 - eps) * a.depvn(1, pos, n);
    return v;
  };
  boundary::AtmNodeState s;
  s.pl = o.ioptpl == 1 ? weighted(q.iordpl) : info.plcons;
  s.pg = o.ioptpg == 1 ? weighted(q.iordpg) : info.pgcons;
  s.t = o.iopttemp == 1 ? weighted(q.iordt) : info.tcons;
  s.rhog = depvar(q.iordrhog);
  // The saturation is evaluated only when the liquid pressure is solved. Otherwise s.sl takes the
  // st.sl of an earlier call, or 0.0 if there was none.
  if (o.ioptpl == 1) {
    s.omega = depvar(q.iordxwg);
    s.rhol = depvar(q.iordrhol);
    s.omegaa = depvar(q.iordxal);
    // The liquid degree of saturation from the retention curve of the node's element, at the
    // node's pressures and temperature, as the nodal atmospheric terms evaluate it.
    find_node_elements(rd, a, st);
    // For a node that no element holds, e is 0, and st.sl keeps its previous value.
    const int e = st.node_element[n - 1];
    if (e > 0) {
      const int m = a.imatel(e);
      flow::RetentionInput in;
      in.pl = s.pl;
      in.pg = s.pg;
      in.t = s.t;
      in.phi = q.iordpor > 0 ? a.depve(q.iordpor, e) : 0.0;
      // Materials beyond the size of ihysmat are treated as not hysteretic.
      const int h = m <= static_cast<int>(a.ihysmat.size()) ? a.ihysmat[m - 1] : 0;
      flow::HystSet set;
      // The hysteresis state is read only when hysnode can be indexed at (4, n, m). Otherwise the
      // curve is evaluated without a hysteresis set.
      const bool hyst = h == 1 && a.hysnode.extent(1) >= 4 &&
                        a.hysnode.extent(2) >= rd.dims.numnp && a.hysnode.extent(3) >= m;
      if (hyst)
        set = {a.hysnode(1, n, m), a.hysnode(2, n, m), a.hysnode(3, n, m), a.hysnode(4, n, m)};
      const flow::RetentionModel& r = a.models->material(m).retention;
      std::array<double, flow::mpar> p6buf{};
      const flow::LawParams p6 = r.for_element(a.elfactor, rd.dims.ndim, e, p6buf);
      st.sl = flow::retention_curve(ch, hyst ? 1 : 0, r.variant, p6, r.q, in,
                                    flow::LawRequest::values(), o.ioptpc == 1 ? 1 : 0,
                                    st.laws.retention, hyst ? &set : nullptr)
                  .value;
    }
  }
  s.sl.value = st.sl;
  return s;
}

bool write_boundary_flows(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                          const OutputState& out, const FlowTableArrays& a, FlowTablesState& st) {
  const TimeState& ts = rd.ts;
  const Options& o = rd.opts;
  bool write = false;
  // iwrflux 1 writes at output steps. Option 2 writes at every step with a non-negative time.
  // Option 3 writes at every internode-th step, at step 1 and at the step that reaches timef
  // within 1e-4 dtime; with internode 10 that is steps 1, 10, 20 and so on.
  if (sel.iwrflux == 1) {
    int flag = 0;
    output_step(ts, out.tlastwr, flag);
    write = flag == 1;
  } else if (sel.iwrflux == 2) {
    write = ts.time >= 0.0;
  } else if (sel.iwrflux == 3) {
    write = ts.time >= 0.0 &&
            ((sel.internode > 0 && ts.nstep % sel.internode == 0) || ts.nstep == 1 ||
             ts.time >= ts.timef - 1e-4 * ts.dtime);
  }
  if (!write || !any_field(o)) return false;
  ch.claim(701, boundary_flow_table_owner);
  write_header(ch, 701, " BOUNDARY FLOWS (INFLOW=>NEGATIVE VALUE) ", ts.time / ts.facttime);
  boundary::AtmContext ctx = boundary::atm_context(rd, a.atmdata);
  // noutot is clamped to max_history_list, and std::max keeps a negative count from giving a
  // reversed search range.
  const int nsel = std::min(sel.noutot, input::max_history_list);
  std::vector<double> row;
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    if (!a.active.empty() && a.active[n - 1] == 0) continue;
    // Each node has up to three flux slots, and each kind-5 slot writes its own row, so a node can
    // appear more than once.
    for (int j = 1; j <= 3; ++j) {
      const int t = a.ifluxnode(n, j);
      if (t <= 0 || !is_kind(a.pflux(20, t), 5.0)) continue;
      const boundary::AtmNodeState s = table_node_state(ch, rd, a, st, n);
      const double f = share(rd, a, n, t);
      // listing_node is n only when the node is in the selected nodout list, and 0 otherwise.
      ctx.listing_node = std::find(sel.nodout.begin(), sel.nodout.begin() + std::max(nsel, 0), n) !=
                                 sel.nodout.begin() + std::max(nsel, 0)
                             ? n
                             : 0;
      // The boundary flows are evaluated from the start of the step, ts.time − ts.dtime.
      const boundary::AtmFlows fl = boundary::atm_boundary(ch, ctx, a.pflux.column(t),
                                                           ts.time - ts.dtime, ts.dtime, s,
                                                           st.atm, st.laws.heat);
      // The row holds only the solved fields, in the order water, air, energy. Each is scaled by
      // the share and negated so that inflow is negative, as the title states.
      row.clear();
      if (o.ioptpl == 1) row.push_back(-fl.water.value * f);
      if (o.ioptpg == 1 || o.ioptpg == 2) row.push_back(-fl.air.value * f);
      if (o.iopttemp == 1) row.push_back(-fl.energy.value * f);
      ch.write(701, "(I5,5E15.6)", {n, std::span<const double>(row)});
    }
  }
  return true;
}

bool write_root_flows(Channels& ch, const RunData& rd, const input::OutputSelections& sel,
                      const OutputState& out, const FlowTableArrays& a, FlowTablesState& st,
                      std::span<double> root_uptake) {
  // The array is zeroed before any early return, so at a step that does not write it stays all
  // zero.
  std::fill(root_uptake.begin(), root_uptake.end(), 0.0);
  const TimeState& ts = rd.ts;
  const Options& o = rd.opts;
  bool write = false;
  if (sel.iwrflux == 1) {
    int flag = 0;
    output_step(ts, out.tlastwr, flag);
    write = flag == 1;
  } else if (sel.iwrflux == 2) {
    // Option 2 writes at every step without testing the time. Any iwrflux other than 1 or 2,
    // including 3, never writes the root table.
    write = true;
  }
  if (!write || !any_field(o)) return false;
  ch.claim(702, root_flow_table_owner);
  write_header(ch, 702, " ROOT FLOWS (INFLOW=>NEGATIVE VALUE) ", ts.time / ts.facttime);
  const boundary::AtmContext ctx = boundary::atm_context(rd, a.atmdata);
  for (int n = 1; n <= rd.dims.numnp; ++n) {
    for (int j = 1; j <= 3; ++j) {
      const int t = a.ifluxnode(n, j);
      if (t <= 0 || !is_kind(a.pflux(20, t), 6.0)) continue;
      const boundary::AtmNodeState s = table_node_state(ch, rd, a, st, n);
      const double f = share(rd, a, n, t);
      const boundary::AtmExtFlows fl =
          boundary::atm_boundary_ext(ch, ctx, a.pflux.column(t), ts.time, ts.dtime, s, st.atm);
      // Unlike the boundary table, this flow is not negated.
      const double wr = f * fl.water.value;
      // Nodes beyond the size of root_uptake are not stored. When a node has several kind-6 slots,
      // its last slot's value is the one kept.
      if (n <= static_cast<int>(root_uptake.size())) root_uptake[n - 1] = wr;
      // The row is written only when the liquid pressure is solved, but root_uptake is filled
      // either way.
      if (o.ioptpl == 1) ch.write(702, "(I5,5E15.6)", {n, wr});
    }
  }
  return true;
}

}  // namespace porvane
