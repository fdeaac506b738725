// Element terms of the component transport equations.
#include "chemistry/transport/transport_element.hpp"

#include <algorithm>
#include <array>

#include "chemistry/transport/advection_matrix.hpp"
#include "elements/element_dims.hpp"
#include "elements/flow_kernels.hpp"
#include "flow/flow_heat_element.hpp"
#include "flow/heat_laws.hpp"
#include "flow/retention_curve.hpp"
#include "system/global_matrix.hpp"

namespace porvane::chem::transport {

namespace {

std::size_t at(idx_t k) { return static_cast<std::size_t>(k); }

FView<const double, 2> square_view(const std::vector<double>& v, int n) {
  return FView<const double, 2>(v.data(), n, n);
}

// Degree of liquid saturation of a node from the retention law of the element's material at
// the node's pressures and temperature, with the material's parameters scaled by the
// element's retention factors (on a copy: the material table is left as it is).
double node_saturation(const TransportElement& e, double pl, double pg, double t) {
  const flow::RetentionModel& r = e.models->retention;
  const flow::ElementState& st = *e.element;
  // The hysteretic curve keeps its state per element: the nodes take the element's value.
  if (r.hysteretic()) return st.sl;
  std::array<double, flow::mpar> buf{};
  const FView<const double, 2> factors(e.elfactor_e.data(), e.elfactor_e.size(), 1);
  const int ndim = static_cast<int>(e.elfactor_e.size()) - 3;
  const flow::LawParams p = r.for_element(factors, ndim, 1, buf);
  const flow::RetentionInput in{pl, pg, t, st.por, {}};
  return flow::retention_curve(r.variant, p, r.q, in, flow::LawRequest::values(), 0,
                               *e.retention_memory)
      .value;
}

}  // namespace

void NodeTotals::resize(int nc) {
  const std::size_t n = static_cast<std::size_t>(std::max(nc, 0));
  for (std::vector<double>* v : {&liq, &gas, &imm, &liq_old, &gas_old, &imm_old, &kin})
    v->assign(n, 0.0);
  for (std::vector<double>* v : {&dliq, &dgas, &dimm, &dkin}) v->assign(n * n, 0.0);
}

FView<const double, 2> NodeTotals::dliq_view() const { return square_view(dliq, nc()); }
FView<const double, 2> NodeTotals::dgas_view() const { return square_view(dgas, nc()); }
FView<const double, 2> NodeTotals::dimm_view() const { return square_view(dimm, nc()); }
FView<const double, 2> NodeTotals::dkin_view() const { return square_view(dkin, nc()); }

void TransportScratch::size_for(int nc_, int mnnel_) {
  if (nc_ == nc && mnnel_ <= mnnel) return;
  nc = nc_;
  mnnel = std::max(mnnel_, mnnel);
  const std::size_t n = static_cast<std::size_t>(mnnel);
  const std::size_t c = static_cast<std::size_t>(std::max(nc, 0));
  nodes.resize(n);
  for (NodeTotals& t : nodes) t.resize(nc);
  em.assign(n * c * n * c, 0.0);
  ml.assign(n * n, 0.0);
  mg.assign(n * n, 0.0);
  cl.assign(n, 0.0);
  cg.assign(n, 0.0);
  sl.assign(n, 0.0);
  sl_old.assign(n, 0.0);
  sources.assign(c * n, 0.0);
  tensor.assign(9, 0.0);
}

void reactive_transport_matrix(Channels& ch, const RunData& rd, const TransportArrays& a,
                               const TransportElement& e, GlobalMatrix& gm, ComponentTotals& chem,
                               TransportScratch& w) {
  const Dimensions& d = rd.dims;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const flow::ElementState& st = *e.element;
  const flow::MaterialModels& mm = *e.models;
  const int nc = d.nc, ndf = d.ndf, ndim = d.ndim, n = st.n;
  if (nc <= 0 || n <= 0) return;
  w.size_for(nc, d.mnnel);
  const int ne = n * nc;  // order of the element matrix
  const FView<double, 2> em(w.em.data(), ne, ne);
  std::fill(w.em.begin(), w.em.begin() + static_cast<std::ptrdiff_t>(ne) * ne, 0.0);
  const FView<double, 2> ml(w.ml.data(), n, n), mg(w.mg.data(), n, n);

  const double V = st.ve;
  const double phi = st.por;
  // The porosity of the last step: the contents of the start of the step are the moles that
  // step ended with, whatever the porosity updates after it changed (dissolution,
  // precipitation, deformation).  The first step starts from the initial state at the porosity
  // it runs with (a generated porosity field changes only the current one).
  const double phi_old = q.iordpor > 0 && rd.ts.nstep > 1 ? a.depve_e(q.iordpor + 1) : phi;
  const double sle = st.sl;
  const double theta = info.theta;
  const double dtime = rd.ts.dtime;
  const double storage = dtime > 0.0 ? V / (dtime * n) : 0.0;  // lumped storage of one node
  const double share = V / n;
  // Global row of component c at node `node`, counted from 0 in grhs.
  const auto row = [&](int node, int c) {
    return at(static_cast<idx_t>(node - 1) * ndf + (ndf - nc) + c - 1);
  };
  const auto nodal = [&](int node, int f, double constant) {
    return f > 0 ? a.unk2[at(static_cast<idx_t>(node - 1) * ndf + f - 1)] : constant;
  };

  // Storage and kinetic sources, node by node.
  for (int i = 1; i <= n; ++i) {
    const int node = st.nodes[at(i - 1)];
    NodeTotals& t = w.nodes[at(i - 1)];
    chem.node_totals(node, phi, phi_old, t);
    double pl = nodal(node, q.iordpl, info.plcons);
    // The unknown tanh(Pl) (ioptpc = 2) back to the pressure (the element loop has refused an
    // element whose unknown lies outside (-1, 1)).
    if (q.iordpl > 0 && rd.opts.ioptpc == 2) flow::pl_from_tanh(pl, pl);
    const double pg = nodal(node, q.iordpg, info.pgcons);
    const double tn = nodal(node, q.iordt, info.tcons);
    const double s = node_saturation(e, pl, pg, tn);
    // Without a liquid pressure the start of the step has no stored saturation: the current
    // value stands for it.
    const double s0 = q.iordsl > 0 ? a.depve_e(q.iordsl + i - 1) : s;
    w.sl[at(i - 1)] = s;
    w.sl_old[at(i - 1)] = s0;
    for (int c = 1; c <= nc; ++c) {
      const std::size_t k = at(c - 1);
      const double change = phi * (s * t.liq[k] + (1.0 - s) * t.gas[k]) -
                            phi_old * (s0 * t.liq_old[k] + (1.0 - s0) * t.gas_old[k]) +
                            (t.imm[k] - t.imm_old[k]);
      a.grhs[row(node, c)] += t.kin[k] * share - storage * change;
    }
    const auto dl = t.dliq_view(), dg = t.dgas_view(), di = t.dimm_view(), dk = t.dkin_view();
    const int o = (i - 1) * nc;
    for (int k = 1; k <= nc; ++k)
      for (int c = 1; c <= nc; ++c)
        em(o + c, o + k) += storage * (phi * s * dl(c, k) + phi * (1.0 - s) * dg(c, k) + di(c, k)) -
                            share * dk(c, k);
  }

  // Transported concentrations of component c, time-weighted between the levels.
  const auto concentrations = [&](int c) {
    const std::size_t k = at(c - 1);
    for (int j = 1; j <= n; ++j) {
      const NodeTotals& t = w.nodes[at(j - 1)];
      w.cl[at(j - 1)] = theta * t.liq[k] + (1.0 - theta) * t.liq_old[k];
      w.cg[at(j - 1)] = theta * t.gas[k] + (1.0 - theta) * t.gas_old[k];
    }
  };
  // Adds sign * sum_j (ml(i, j) c_l(j) + mg(i, j) c_g(j)) to the residual and minus the same
  // differentiated to the element matrix.
  const auto add_fluxes = [&](double sign) {
    for (int c = 1; c <= nc; ++c) {
      concentrations(c);
      for (int i = 1; i <= n; ++i) {
        double r = 0.0;
        for (int j = 1; j <= n; ++j)
          r += ml(i, j) * w.cl[at(j - 1)] + mg(i, j) * w.cg[at(j - 1)];
        a.grhs[row(st.nodes[at(i - 1)], c)] += sign * r;
      }
    }
    if (theta == 0.0) return;
    for (int j = 1; j <= n; ++j) {
      const NodeTotals& t = w.nodes[at(j - 1)];
      const auto dl = t.dliq_view(), dg = t.dgas_view();
      for (int k = 1; k <= nc; ++k)
        for (int i = 1; i <= n; ++i) {
          const double fl = sign * theta * ml(i, j), fg = sign * theta * mg(i, j);
          if (fl == 0.0 && fg == 0.0) continue;
          for (int c = 1; c <= nc; ++c)
            em((i - 1) * nc + c, (j - 1) * nc + k) -= fl * dl(c, k) + fg * dg(c, k);
        }
    }
  };

  // Advection with the liquid and, when gas pressure is solved, the gas flux.
  const FView<const double, 1> ql(e.ql.data(), ndim), qg(e.qg.data(), ndim);
  const int listing = ChannelNumbers::genout_unit;
  advection_matrix(ch, ndim, n, st.ltype, ql, a.gradn_e, ml, V, a.volgp_e, listing);
  if (rd.opts.ioptpg > 0)
    advection_matrix(ch, ndim, n, st.ltype, qg, a.gradn_e, mg, V, a.volgp_e, listing);
  else
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) mg(i, j) = 0.0;
  add_fluxes(1.0);

  // Dispersion and molecular diffusion in the liquid and in the gas.
  const FView<double, 2> D(w.tensor.data(), ndim, ndim);
  const FView<const double, 2> products = gradprod_block(a.gradprod, 1);
  const auto clear_tensor = [&] { std::fill(w.tensor.begin(), w.tensor.end(), 0.0); };
  double qn = 0.0;
  clear_tensor();
  if (mm.dispersion.liquid())
    dispersion_tensor(ndim, mm.dispersion.liquid_long, mm.dispersion.liquid_trans, D, ql, qn);
  const double d_l =
      flow::air_diffusion(mm.diffusion.air, st.t_th, flow::LawRequest::values()).value;
  for (int k = 1; k <= ndim; ++k) D(k, k) += phi * sle * d_l;
  conductance_matrix(ndim, n, FView<const double, 2>(D), products, ml);

  clear_tensor();
  if (rd.opts.ioptpg > 0 && mm.dispersion.gas_own())
    dispersion_tensor(ndim, mm.dispersion.gas_long, mm.dispersion.gas_trans, D, qg, qn);
  // Without the vapour-diffusion law (or without a positive gas pressure) the gas has no
  // molecular diffusion.
  double d_g = 0.0;
  if (mm.diffusion.vapour(1) != 0.0 && st.pg_th > 0.0)
    d_g = flow::vapour_diffusion(mm.diffusion.vapour_variant, mm.diffusion.vapour, st.pg_th,
                                 st.t_th, sle, phi, flow::LawRequest::values())
              .value;
  for (int k = 1; k <= ndim; ++k) D(k, k) += phi * (1.0 - sle) * d_g;
  conductance_matrix(ndim, n, FView<const double, 2>(D), products, mg);
  add_fluxes(-1.0);

  gm.assemble_bc_node(nc, ndf - nc, n, st.nodes, FView<const double, 2>(em));

  // Kinetic sources that the chemistry forms per element (per unit pore volume).
  const FView<double, 2> sources(w.sources.data(), nc, n);
  std::fill(w.sources.begin(), w.sources.end(), 0.0);
  if (chem.element_sources(ch, rd, e, std::span<const double>(w.sl_old.data(), at(n)), sources)) {
    const double f = phi * share;
    for (int i = 1; i <= n; ++i)
      for (int c = 1; c <= nc; ++c) a.grhs[row(st.nodes[at(i - 1)], c)] += sources(c, i) * f;
  }
}

}  // namespace porvane::chem::transport
