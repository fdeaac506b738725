// The flow and heat element: the element's working values, the nodal states at both time
// levels, and the term groups in their fixed order.
#include "flow/flow_heat_element.hpp"

#include <algorithm>
#include <cmath>

#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"

namespace porvane::flow {

using namespace detail;

FlowWork::FlowWork(const FlowParams& p, Channels& channels, LawMemory& memory)
    : ch(channels), mem(memory), mnnel(std::max(p.ed.mnnel, 1)) {
  const auto nn = static_cast<std::size_t>(mnnel);
  for (auto* b : {&m_buf, &m0_buf, &md_buf}) b->assign(nn * nn, 0.0);
  for (auto* b : {&h, &g, &v, &s, &pk, &xk, &yk, &zk}) b->assign(nn, 0.0);
  nodal_sl.assign(4 * nn, 0.0);
  nodal_p.assign(2 * nn, 0.0);
  cbuf.assign(nn * 3 * nn, 0.0);
  node_buf.assign(12 * nn, 0.0);
  csum.assign(nn * 3 * nn, 0.0);
}

bool pl_from_tanh(double u, double& pl) {
  if (!(u > -1.0 && u < 1.0)) return false;
  pl = 0.5 * std::log((1.0 + u) / (1.0 - u));
  return true;
}

namespace detail {

NodeState node_state(const FlowParams& p, FView<const double, 3> depvn, std::span<const double> u,
                     int node, int level) {
  NodeState s;
  s.pl = p.ioptpl == 1 ? uval(p, u, node, p.iordpl) : p.plcons;
  s.t = p.iopttemp == 1 ? uval(p, u, node, p.iordt) : p.tcons;
  if (p.ioptxws == 1 || p.ioptxws == 2) s.xws = uval(p, u, node, p.iordxws);
  if (p.ioptpl == 1 && p.ioptpc == 2) {
    const double x = s.pl;
    if (!pl_from_tanh(x, s.pl)) {
      s.ok = false;
      s.pl = 0.0;
    } else {
      s.c2 = 1.0 / ((1.0 + x) * (1.0 - x));
    }
  }
  if (p.ioptpg == 1) {
    s.pg = uval(p, u, node, p.iordpg);
  } else if (p.ioptpg == 2) {
    const double w = p.iordxhl >= 1 ? depvn(level, p.iordxhl, node) : 0.0;
    const double f = p.ioptxhl == 2 ? depvn(level, p.iordxhl + 1, node) : 0.0;
    s.pg = uval(p, u, node, p.iordpg) + vapour_pressure_p(s.pl, s.t, w, f);
  } else {
    s.pg = p.pgcons;
  }
  if (p.ioptpl == 1 && p.ioptpc == 1) s.pl += s.pg;
  return s;
}

bool cache_nodes(const FlowParams& p, const FlowArrays& a, const FlowElement& e, FlowWork& w) {
  const OsmoticParams op{p.ndf, p.iordxws, p.iordt, p.iopttemp, p.tcons};
  const FView<const double, 3> dv(a.depvn);
  bool ok = true;
  for (int k = 1; k <= e.n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    const NodeState o = node_state(p, dv, a.unk, node, 1);
    const NodeState nw = node_state(p, dv, a.unk2, node, 2);
    ok = ok && o.ok && nw.ok;
    double* b = &w.node_buf[static_cast<std::size_t>((k - 1) * 12)];
    b[0] = o.pl;
    b[1] = o.pg;
    b[2] = o.t;
    b[3] = o.xws;
    b[4] = nw.pl;
    b[5] = nw.pg;
    b[6] = nw.t;
    b[7] = nw.xws;
    b[8] = nw.c2;
    b[9] = b[10] = 0.0;
    if (p.ioptxws == 2) {
      const OsmoticPair pi = osmotic_pressure(op, a.unk, a.unk2, node);
      b[9] = pi.pi1;
      b[10] = pi.pi2;
    }
  }
  return ok;
}

bool liquid_potentials(const FlowParams& p, const FlowArrays& a, const FlowElement& e,
                       const FlowWork& w, bool osmotic, std::span<double> pk, std::span<double> cl,
                       GasWeight gw) {
  const double th = p.theta;
  const bool osm = osmotic && p.ioptxws == 2;
  const double sigma = osm ? w.material.permeability.osmotic_efficiency : 0.0;
  // The liquid unknown Pl - Pg with the gas unknown above the vapour pressure, or with the gas
  // part weighted by epsilon: the stored unknowns, and the gas pressure apart.
  const bool suction = p.ioptpl == 1 && p.ioptpc == 1;
  const bool apart = suction && (p.ioptpg == 2 || (p.ioptpg == 1 && gw == GasWeight::epsilon));
  for (int k = 1; k <= e.n; ++k) {
    const NodeState o = cached(w, k, 1), nw = cached(w, k, 2);
    double v = (1.0 - th) * o.pl + th * nw.pl;
    if (apart) {
      const int node = e.nodes[static_cast<std::size_t>(k - 1)];
      v = (1.0 - th) * uval(p, a.unk, node, p.iordpl) + th * uval(p, a.unk2, node, p.iordpl);
      if (p.ioptpg == 1) v += (1.0 - p.epsilon) * o.pg + p.epsilon * nw.pg;
    }
    if (osm) v -= sigma * ((1.0 - th) * cached_pi(w, k, 1) + th * cached_pi(w, k, 2));
    pk[static_cast<std::size_t>(k - 1)] = v;
    if (!cl.empty()) cl[static_cast<std::size_t>(k - 1)] = nw.c2;
  }
  return true;
}

void gas_potentials(const FlowParams& p, const FlowArrays& a, const FlowElement& e,
                    const FlowWork& w, bool vapour, std::span<double> pk) {
  const double th = p.theta;
  for (int k = 1; k <= e.n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    if (vapour) {
      pk[static_cast<std::size_t>(k - 1)] = (1.0 - th) * cached(w, k, 1).pg + th * cached(w, k, 2).pg;
    } else {
      pk[static_cast<std::size_t>(k - 1)] =
          (1.0 - th) * uval(p, a.unk, node, p.iordpg) + th * uval(p, a.unk2, node, p.iordpg);
    }
  }
}

Dv ep_value(FlowWork& w, int row) {
  const auto ep = w.elprop();
  if (row == 9) return {ep(9, 1), {0.0, 0.0, ep(9, 2), ep(9, 3)}};
  Dv r{ep(row, 1), {ep(row, 2), ep(row, 3), ep(row, 4), 0.0}};
  if (row == 1 || row == 2) r.d[cpg] = 0.0;  // salt and liquid density do not depend on Pg
  // With the liquid unknown Pl - Pg the liquid density follows the gas unknown as well.
  if (row == 2 && w.ioptpc1_gas) r.d[cpg] = r.d[cpl];
  return r;
}

}  // namespace detail

void flow_heat_element(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                       const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  val = FlowWork::Values{};
  w.out = FlowElementOut{};  // flux vectors and shares of this element only
  w.failed_element = false;
  w.ioptpc1_gas = p.suction_with_gas();

  // The nodal states, once; every transformed liquid unknown must lie within (-1, 1).
  if (!cache_nodes(p, a, e, w)) {
    w.failed = 1;
    return;
  }

  // Element state: porosity, saturation and gas pressure.
  const auto ep = w.elprop();
  val.por = a.depve(p.iordpor, e.iel);
  val.sl = LawValue{ep(8, 1), ep(8, 2), ep(8, 3), ep(8, 4)};
  val.pg_e = e.pg_th;

  // Liquid-column factor of the element.
  if (p.ioptpc == 2) {
    const double t = std::tanh(e.pl_th);
    val.c2 = 1.0 / ((1.0 + t) * (1.0 - t));
  }

  // Storage terms: contents and salt shares, volumetric-strain coupling, lumped nodal storage.
  storage_terms(p, a, gm, e, w);
  if (w.failed_element) return;

  // Relative permeabilities.
  if (p.ioptpl == 1) {
    const std::span<const double> nsl(w.nodal_sl.data(), w.nodal_sl.size());
    const std::span<const double> np(w.nodal_p.data(), w.nodal_p.size());
    rel_perm_elem(p, w.material.liquid_relperm, w.material.gas_relperm, e.n, val.sl, nsl, np, val.krl,
                  val.krg);
  } else {
    val.krl = LawValue{};
    val.krg = LawValue{p.gas() ? 1.0 : 0.0, 0.0, 0.0, 0.0};
  }

  // Element sums of the gradient products.
  if (e.npts >= 2) sum_gradprod_blocks(a.gradprod, e.npts);

  // Salt carried by external salt values counts in the storage only.
  if (p.ioptxhl == 2) {
    auto& s = w.out.shares;
    s[1] = s[2] = s[3] = 0.0;
    for (int k = 5; k <= 16; ++k) s[static_cast<std::size_t>(k)] = 0.0;
  }

  // Flow and transport terms: advection by the liquid and the gas, conduction and dispersion
  // of heat, diffusion of vapour and of dissolved species, and the solute.
  liquid_advection(p, a, gm, e, w);
  gas_advection(p, a, gm, e, w);
  heat_conduction(p, a, gm, e, w);
  thermal_dispersion(p, a, gm, e, w);
  vapour_diffusion_terms(p, a, gm, e, w);
  liquid_diffusion_terms(p, a, gm, e, w);
  solute_terms(p, a, gm, e, w);
}

namespace {
// The laws return their slopes through the saturation for Pl and Pg; the temperature slope
// follows from the same chain rule, dkr/dT = dkr/dSl dSl/dT.
LawValue krl_law(int v, LawParams p, const ChainInput& s, LawRequest req) {
  LawValue r = rel_perm_liquid(v, p, s, req);
  if (req.want_t() && r.dt == 0.0 && s.dt != 0.0)
    r.dt = rel_perm_liquid(v, p, ChainInput{s.value, s.dt, 0.0, 0.0}, LawRequest{1, 0, 0, false}).dpl;
  return r;
}
LawValue krg_law(int v, LawParams p, const LawValue& krl, const ChainInput& s, LawRequest req) {
  LawValue r = rel_perm_gas(v, p, krl, s, req);
  if (req.want_t() && r.dt == 0.0 && (s.dt != 0.0 || krl.dt != 0.0))
    r.dt = rel_perm_gas(v, p, LawValue{krl.value, krl.dt, 0.0, 0.0}, ChainInput{s.value, s.dt, 0.0, 0.0},
                        LawRequest{1, 0, 0, false})
               .dpl;
  return r;
}
}  // namespace

void rel_perm_elem(const FlowParams& p, const LiquidRelPermModel& liquid,
                   const GasRelPermModel& gas_law, int n, const LawValue& sl_e,
                   std::span<const double> nodal_sl, std::span<const double> nodal_p,
                   LawValue& krl, LawValue& krg) {
  krl = LawValue{};
  krg = LawValue{};
  const LawRequest req = p.req();
  const int v14 = liquid.variant, v19 = gas_law.variant;
  const LawParams p14 = liquid.p, p19 = gas_law.p;
  const int pc = p.ioptpc;
  const bool gas = p.gas();

  // Element evaluation: ioptpc 0, -1, the derivatives of -2, and the transformed unknowns 1
  // and 2 (which otherwise would leave the element without any Darcy flow).
  if (pc >= -2) {
    const ChainInput s{sl_e.value, sl_e.dpl, sl_e.dpg, sl_e.dt};
    krl = krl_law(v14, p14, s, req);
    if (gas) krg = krg_law(v19, p19, krl, s, req);
    if (pc != -2) return;
  }
  if (pc < -5) return;

  // Nodal evaluation.
  const double start = pc == -5 ? 1.0 : 0.0;
  krl.value = krg.value = start;
  if (pc != -2) {
    krl.dpl = krl.dpg = krl.dt = 0.0;
    krg.dpl = krg.dpg = krg.dt = 0.0;
  }
  const LawRequest nreq = pc == -2 ? LawRequest::values() : req;
  double suml = 0.0, sumg = 0.0;
  int cntl = 0, cntg = 0;
  LawValue dl{}, dg{};
  const auto un = static_cast<std::size_t>(n);
  for (int k = 0; k < n; ++k) {
    const auto uk = static_cast<std::size_t>(k);
    const ChainInput s{nodal_sl[uk], nodal_sl[un + uk], nodal_sl[2 * un + uk], nodal_sl[3 * un + uk]};
    (void)nodal_p;
    const LawValue kl = krl_law(v14, p14, s, nreq);
    LawValue kg{};
    if (gas) kg = krg_law(v19, p19, kl, s, nreq);
    auto combine = [&](const LawValue& x, LawValue& el, double& sum, int& cnt, LawValue& dsum) {
      if (pc == -2 || pc == -3) {
        if (x.value > 0.0) {
          sum += x.value;
          ++cnt;
        }
        if (pc == -3) {
          dsum.dpl += x.dpl;
          dsum.dpg += x.dpg;
          dsum.dt += x.dt;
        }
      } else if (pc == -4 ? x.value > el.value : x.value < el.value) {
        el = x;
      }
    };
    combine(kl, krl, suml, cntl, dl);
    if (gas) combine(kg, krg, sumg, cntg, dg);
  }
  if (pc == -2 || pc == -3) {
    krl.value = cntl >= 1 ? suml / cntl : 0.0;
    krg.value = cntg >= 1 ? sumg / cntg : 0.0;
    if (pc == -3) {
      krl.dpl = dl.dpl / n;
      krl.dpg = dl.dpg / n;
      krl.dt = dl.dt / n;
      krg.dpl = dg.dpl / n;
      krg.dpg = dg.dpg / n;
      krg.dt = dg.dt / n;
    }
  }
  if (!gas) krg = LawValue{};
}

}  // namespace porvane::flow
