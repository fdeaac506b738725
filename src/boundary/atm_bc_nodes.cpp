// Nodal atmospheric boundary terms: the time-weighted state of a boundary node handed to the
// atmospheric model (kind 5) or the vegetated-surface model (kind 6), and the model's flows
// entered into the water, air and energy rows of the node.
#include <array>
#include <cmath>

#include "base/channels.hpp"
#include "boundary/distribute_bc.hpp"
#include "boundary/flux_bc.hpp"
#include "flow/hysteresis.hpp"

namespace porvane::boundary {

namespace {

using flow::LawValue;

// A nodal dependent variable at the time level theta: theta new + (1 - theta) old, with the
// derivatives of the new value (the caller scales them by theta); those with respect to
// unknowns that are not solved, or that the variable does not take (no_pg), stay 0.
LawValue theta_var(const RunData& rd, FView<const double, 3> depvn, int pos, int n, bool no_pg) {
  LawValue v;
  if (pos <= 0) return v;
  const StoragePositions& q = rd.seq;
  const double th = rd.info.theta;
  v.value = th * depvn(2, pos, n) + (1.0 - th) * depvn(1, pos, n);
  if (q.idvnpl > 0 && rd.opts.ioptpl == 1) v.dpl = depvn(q.idvnpl, pos, n);
  if (q.idvnpg > 0 && !no_pg && (rd.opts.ioptpg == 1 || rd.opts.ioptpg == 2))
    v.dpg = depvn(q.idvnpg, pos, n);
  if (q.idvnt > 0 && rd.opts.iopttemp == 1) v.dt = depvn(q.idvnt, pos, n);
  return v;
}

bool element_has_kind(const BcArrays& a, const ElementBc& el, int kind) {
  for (int n : el.nodes)
    for (int s = 1; s <= 3; ++s) {
      const int f = a.ifluxnode(n, s);
      if (f >= 1 && f <= a.pflux.extent(2) && std::lround(a.pflux(20, f)) == kind) return true;
    }
  return false;
}

// The node's state at the time level theta and the derivative dPl/du of the transformed
// liquid pressure (1 otherwise).
struct NodeState {
  AtmNodeState s;
  double e = 1.0;
};

NodeState node_state(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                     int k, int n, BoundaryState& st) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const double th = info.theta;
  const bool gas = o.ioptpg == 1 || o.ioptpg == 2;
  auto at_theta = [&](int p) {
    return th * nodal_unknown(rd, a.unk2, n, p) + (1.0 - th) * nodal_unknown(rd, a.unk, n, p);
  };
  NodeState ns;
  AtmNodeState& s = ns.s;
  double pl_new = info.plcons;
  if (o.ioptpl == 1) {
    const double u = at_theta(q.iordpl);
    const double u2 = nodal_unknown(rd, a.unk2, n, q.iordpl);
    if (o.ioptpc == 2) {
      s.pl = 0.5 * std::log((1.0 + u) / (1.0 - u));
      ns.e = 1.0 / ((1.0 + u2) * (1.0 - u2));
      pl_new = 0.5 * std::log((1.0 + u2) / (1.0 - u2));
    } else {
      s.pl = u;
      pl_new = u2;
    }
  } else {
    s.pl = info.plcons;
  }
  s.pg = gas ? at_theta(q.iordpg) : info.pgcons;
  s.t = o.iopttemp == 1 ? at_theta(q.iordt) : info.tcons;
  if (o.ioptpl == 1) {
    s.omega = theta_var(rd, a.depvn, q.iordxwg, n, false);
    s.rhol = theta_var(rd, a.depvn, q.iordrhol, n, true);
    s.omegaa = theta_var(rd, a.depvn, q.iordxal, n, false);
    // Saturation at the new level from the retention curve, weighted with the element's
    // saturation at the node at the last converged state.
    const int imat = el.imat;
    flow::RetentionInput in;
    in.pl = pl_new;
    in.pg = gas ? nodal_unknown(rd, a.unk2, n, q.iordpg) : info.pgcons;
    in.t = o.iopttemp == 1 ? nodal_unknown(rd, a.unk2, n, q.iordt) : info.tcons;
    in.phi = q.iordpor > 0 ? a.depve(q.iordpor, el.iel) : 0.0;
    const int h = (!a.ihysmat.empty() && imat <= static_cast<int>(a.ihysmat.size()))
                      ? a.ihysmat[imat - 1]
                      : 0;
    flow::HystSet set;
    const bool hyst = h == 1 && a.hysnode.size() > 0;
    if (hyst)
      set = {a.hysnode(1, n, imat), a.hysnode(2, n, imat), a.hysnode(3, n, imat),
             a.hysnode(4, n, imat)};
    const flow::LawRequest req = flow::LawRequest::from_options(o.ioptpl, o.ioptpg, o.iopttemp);
    const flow::RetentionModel& r = a.material(imat).retention;
    std::array<double, flow::mpar> p6buf{};
    const flow::LawParams p6 = r.for_element(a.elfactor, rd.dims.ndim, el.iel, p6buf);
    const LawValue slnew =
        flow::retention_curve(ch, hyst ? 1 : 0, r.variant, p6, r.q, in, req, o.ioptpc == 1 ? 1 : 0,
                              st.laws.retention, hyst ? &set : nullptr);
    if (hyst) {
      a.hysnode(2, n, imat) = set.s_last;
      a.hysnode(4, n, imat) = set.sl_last;
    }
    const double sl_old = q.iordsl > 0 ? a.depve(q.iordsl + k - 1, el.iel) : slnew.value;
    s.sl = {th * slnew.value + (1.0 - th) * sl_old, slnew.dpl, slnew.dpg, slnew.dt};
  }
  s.rhog = theta_var(rd, a.depvn, q.iordrhog, n, false);
  return ns;
}

// Node weight of an atmospheric node: the nodal weight times the node's boundary share when
// it has one.  0 for a node whose every element is excluded from its volume.
double node_weight(const RunData& rd, const BcArrays& a, const ElementBc& el, int n, int f) {
  const double vn = a.nodvol[n - 1];
  if (vn <= 0.0) return 0.0;
  double m = el.volume / el.nnel() / vn;
  const double dv = a.dist(flux_column(rd, f), n);
  if (dv > 0.0) m *= dv;
  return m;
}

// Adds x to the right-hand side of row r of node n and c1 at (r, column c) of the node.
struct Rows {
  const RunData& rd;
  const BcArrays& a;
  const ElementBc& el;
  GlobalMatrix& gm;
  int k, n;
  double e;
  void rhs(int row, double x) const {
    a.grhs[static_cast<std::size_t>(n - 1) * rd.dims.ndf + row - 1] -= x;
  }
  void add(int row, int col, double c1) const {
    if (col == rd.seq.iordpl) c1 *= e;
    gm.assemble_nodal(k, el.nnel(), el.nodes, c1, 0.0, col, row);
  }
};

// Adds w times a flow to the row of unknown `row` of the node: w times its value to the
// right-hand side and w theta times its derivatives to the columns of the unknowns solved,
// the diagonal first.
void add_flow(const Rows& r, int row, double w, const LawValue& fl) {
  const Options& o = r.rd.opts;
  const StoragePositions& q = r.rd.seq;
  const double th = r.rd.info.theta;
  struct Column {
    bool solved;
    int pos;
    double d;
  };
  const Column cols[3] = {{o.ioptpl == 1, q.iordpl, fl.dpl},
                          {o.ioptpg == 1 || o.ioptpg == 2, q.iordpg, fl.dpg},
                          {o.iopttemp == 1, q.iordt, fl.dt}};
  r.rhs(row, w * fl.value);
  for (const Column& c : cols)
    if (c.solved && c.pos == row) r.add(row, row, w * th * c.d);
  for (const Column& c : cols)
    if (c.solved && c.pos != row) r.add(row, c.pos, w * th * c.d);
}

// Calls body(f, m, node state, rows) for every node of the element and side whose flux type f
// is of the given kind and whose node weight m is not 0.
template <class Body>
void for_each_kind_node(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                        GlobalMatrix& gm, BoundaryState& st, int kind, Body&& body) {
  for (int k = 1; k <= el.nnel(); ++k) {
    const int n = el.nodes[k - 1];
    for (int s = 1; s <= 3; ++s) {
      const int f = a.ifluxnode(n, s);
      if (f < 1 || f > a.pflux.extent(2) || std::lround(a.pflux(20, f)) != kind) continue;
      const double m = node_weight(rd, a, el, n, f);
      if (m == 0.0) continue;
      const NodeState ns = node_state(ch, rd, a, el, k, n, st);
      body(f, m, ns, Rows{rd, a, el, gm, k, n, ns.e});
    }
  }
}

}  // namespace

void atm_bc_nodes(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                  GlobalMatrix& gm, BoundaryState& st) {
  if (!a.atm_read || !element_has_kind(a, el, kind_atmosphere)) return;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const AtmContext ctx = atm_context(rd, a.atmdata);
  for_each_kind_node(ch, rd, a, el, gm, st, kind_atmosphere,
                     [&](int f, double m, const NodeState& ns, const Rows& r) {
                       const AtmFlows fl = atm_boundary(ch, ctx, a.pflux.column(f), rd.ts.time,
                                                        rd.ts.dtime, ns.s, st.atm, st.laws.heat);
                       // Outflows -W, -A, -Q.
                       if (o.ioptpl == 1) add_flow(r, q.iordpl, -m, fl.water);
                       if (o.ioptpg == 1 || o.ioptpg == 2) add_flow(r, q.iordpg, -m, fl.air);
                       if (o.iopttemp == 1) add_flow(r, q.iordt, -m, fl.energy);
                     });
}

void atm_bc_nodes_ext(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                      GlobalMatrix& gm, BoundaryState& st) {
  if (!a.atm_read || !element_has_kind(a, el, kind_vegetation)) return;
  st.root_uptake_flag = 1;
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const AtmContext ctx = atm_context(rd, a.atmdata);
  for_each_kind_node(ch, rd, a, el, gm, st, kind_vegetation,
                     [&](int f, double m, const NodeState& ns, const Rows& r) {
                       const AtmExtFlows fl = atm_boundary_ext(
                           ch, ctx, a.pflux.column(f), rd.ts.time, rd.ts.dtime, ns.s, st.atm);
                       if (o.ioptpl == 1) add_flow(r, q.iordpl, m, fl.water);
                       if (o.iopttemp == 1) add_flow(r, q.iordt, m, fl.energy);
                     });
}

}  // namespace porvane::boundary
