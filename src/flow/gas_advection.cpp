// Advective (Darcy) flux of the gas phase, q_g = -K (krg/visg) (grad Pg - rhog g), and what it
// carries: dry air, vapour, energy and a volatile solute.
#include <cmath>

#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

void gas_advection(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                   const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  if (!(p.gas() && val.krg.value > 0.0)) return;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  const auto k = w.kten(nd);
  const FView<const double, 2> mc(w.mat(w.m_buf, n));

  // Potentials (the gas pressure, with the vapour pressure for ioptpg = 2).
  const std::span<double> pk(w.pk.data(), un);
  gas_potentials(p, a, e, w, true, pk);
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += mc(i, j) * pk[static_cast<std::size_t>(j - 1)];
    w.h[static_cast<std::size_t>(i - 1)] = s;
  }

  // Mean intrinsic permeability and viscosity (Klinkenberg effect on krg Kmean).
  double prod = 1.0;
  for (int d = 1; d <= nd; ++d) prod *= k(d, d);
  const double kmean = std::pow(prod, 1.0 / nd);
  const LawValue visg = gas_viscosity(w.shared.gas_viscosity_variant, w.shared.gas_viscosity,
                                      e.t_th, val.pg_e, val.krg.value * kmean, p.req());
  val.visg = visg.value;
  val.visg_set = true;

  // Blend of krg where the permeability has grown above its reference.
  if (w.material.permeability.fracture())
    gas_relperm_blend(w.material.permeability.p, w.material.gas_relperm.p, nd, kmean,
                      ChainInput{val.sl.value, val.sl.dpl, val.sl.dpg, val.sl.dt}, val.krg);
  if (!(val.krg.value > 0.0)) return;

  // Gas mobility, and the Darcy flow of the gas into the rows of what it carries: air, vapour,
  // energy and solute.
  const Dv mob = Dv::of(val.krg) / Dv::of(visg);
  const Dv rhog = ep_value(w, 6), xwg = ep_value(w, 5);
  struct Row {
    int dof;
    Dv c;
  };
  std::array<Row, 4> rows{};
  int nr = 0;
  rows[static_cast<std::size_t>(nr++)] = {p.iordpg, Dv{rhog.v * (1.0 - xwg.v), ep_value(w, 4).d}};
  if (p.ioptpl == 1) rows[static_cast<std::size_t>(nr++)] = {p.iordpl, Dv{xwg.v * rhog.v, ep_value(w, 3).d}};
  if (p.iopttemp == 1)
    rows[static_cast<std::size_t>(nr++)] = {p.iordt, Dv{val.eg.value, {val.eg.dpl, val.eg.dpg, val.eg.dt, 0.0}}};
  if (p.ioptxws == 2) rows[static_cast<std::size_t>(nr++)] = {p.iordxws, Dv::of(val.kappa * e.xws_th * rhog.v)};

  const double th = p.theta, eps = p.epsilon;
  const std::span<const double> h(w.h.data(), un), g(w.g.data(), un);
  for (int r = 0; r < nr; ++r) {
    const auto& row = rows[static_cast<std::size_t>(r)];
    Dv av = mob * row.c;
    av.d[cx] = 0.0;
    Dv bv = rhog * av;
    bv.d[cx] = 0.0;
    for (int i = 1; i <= n; ++i)
      add_rhs(p, a, e.nodes[static_cast<std::size_t>(i - 1)], row.dof,
              -(av.v * h[static_cast<std::size_t>(i - 1)] + bv.v * g[static_cast<std::size_t>(i - 1)]));
    gm.assemble_mat(n, e.nodes, th * av.v, mc, p.iordpg, row.dof);
    auto vec2 = [&](int u, int dof, double fac) {
      const double f = eps / n * fac;
      gm.assemble_vec2(n, e.nodes, f * av.d[static_cast<std::size_t>(u)], h,
                       f * bv.d[static_cast<std::size_t>(u)], g, dof, row.dof);
    };
    vec2(cpg, p.iordpg, 1.0);
    if (p.ioptpl == 1) vec2(cpl, p.iordpl, val.c2);
    if (p.iopttemp == 1) vec2(ct, p.iordt, 1.0);
  }
}

}  // namespace porvane::flow::detail
