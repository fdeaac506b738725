// Advective (Darcy) flux of the liquid phase, q_l = -K (krl/visl) (grad Pl - rhol g), and what
// it carries: water, dissolved air, energy and solute.  Also forms the permeability tensor, the
// conductance matrix and the gravity vector of the element for the gas advection.
#include <cmath>

#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

void liquid_advection(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                      const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  auto k = w.kten(nd);
  auto m = w.mat(w.m_buf, n);
  const FView<const double, 1> grav(a.grav.data(), nd);

  // Permeability tensor (Kxx, Kxy, Kyy, Kxz, Kyz, Kzz), conductance matrix, gravity vector.
  if (p.ioptpl == 1 || p.gas()) {
    const int b = p.iordperm;
    k(1, 1) = a.depve(b, e.iel);
    if (nd >= 2) {
      k(1, 2) = k(2, 1) = a.depve(b + 1, e.iel);
      k(2, 2) = a.depve(b + 2, e.iel);
    }
    if (nd == 3) {
      k(1, 3) = k(3, 1) = a.depve(b + 3, e.iel);
      k(2, 3) = k(3, 2) = a.depve(b + 4, e.iel);
      k(3, 3) = a.depve(b + 5, e.iel);
    }
    conductance_matrix(nd, n, FView<const double, 2>(k), elem_products(a), m);
    FView<double, 1> g(w.g.data(), n);
    for (int i = 1; i <= n; ++i) g(i) = 0.0;
    gravity_vector(nd, n, elem_gradn(a, e.iel), e.ltype, element_volgp(a.volgp, e.iel),
                   FView<const double, 2>(k), grav, g, e.npts);
  }

  // The flow terms need a liquid that moves.
  if (!(p.ioptpl == 1 && val.krl.value > 0.0)) return;

  // Potentials of the nodes and h = M P.
  const std::span<double> pk(w.pk.data(), un), cl(w.xk.data(), un);
  if (!liquid_potentials(p, a, e, w, true, pk, cl)) {
    w.failed = 1;
    return;
  }
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += m(i, j) * pk[static_cast<std::size_t>(j - 1)];
    w.h[static_cast<std::size_t>(i - 1)] = s;
  }

  // Viscosity and mobility.
  const Dv rhol = ep_value(w, 2), xal = ep_value(w, 7), xhl = ep_value(w, 1);
  const LawValue visl = liquid_viscosity(w.shared.liquid_viscosity, e.t_th,
                                         SaltInput{xhl.v, xhl.d[cpl], xhl.d[ct]}, p.req());
  val.visl = visl.value;
  const Dv mob = Dv::of(val.krl) / Dv::of(visl);

  // What the liquid carries into each row: water, dissolved air, energy and solute, each with
  // its share of the salt.
  const Dv rx = p.ioptxhl == 1 ? rhol * xhl : Dv::of(rhol.v * xhl.v);
  struct Row {
    int dof;
    Dv c;
  };
  std::array<Row, 4> rows{};
  int nr = 0;
  rows[static_cast<std::size_t>(nr++)] = {p.iordpl, rhol * (1.0 - xal - xhl) + rx * share(w, 1)};
  if (p.gas()) rows[static_cast<std::size_t>(nr++)] = {p.iordpg, rhol * xal + rx * share(w, 2)};
  if (p.iopttemp == 1) {
    const Dv el{val.el.value, {val.el.dpl, val.el.dpg, val.el.dt, 0.0}};
    rows[static_cast<std::size_t>(nr++)] = {p.iordt, el + rx * share(w, 3)};
  }
  if (p.ioptxws == 1) rows[static_cast<std::size_t>(nr++)] = {p.iordxws, rx * share(w, 4)};
  if (p.ioptxws == 2) rows[static_cast<std::size_t>(nr++)] = {p.iordxws, Dv::of(rhol.v * e.xws_th)};

  const double th = p.theta, eps = p.epsilon;
  const std::span<const double> h(w.h.data(), un), g(w.g.data(), un);
  const FView<const double, 2> mc(m);
  for (int r = 0; r < nr; ++r) {
    const Row& row = rows[static_cast<std::size_t>(r)];
    const Dv av = mob * row.c;
    const Dv bv = rhol * av;
    // Right-hand side: the flow driven by the potentials and by gravity.
    for (int i = 1; i <= n; ++i)
      add_rhs(p, a, e.nodes[static_cast<std::size_t>(i - 1)], row.dof,
              -(av.v * h[static_cast<std::size_t>(i - 1)] + bv.v * g[static_cast<std::size_t>(i - 1)]));
    // Potential part: the Pl column of node k carries its own dPl/du.
    if (p.ioptpc == 2) {
      for (int j = 0; j < n; ++j) w.s[static_cast<std::size_t>(j)] = th * cl[static_cast<std::size_t>(j)];
      gm.assemble_colscaled(n, e.nodes, av.v, std::span<const double>(w.s.data(), un), mc, p.iordpl, row.dof);
    } else {
      gm.assemble_mat(n, e.nodes, th * av.v, mc, p.iordpl, row.dof);
    }
    if (p.ioptpc == 1 && p.ioptpg == 1) gm.assemble_mat(n, e.nodes, th * av.v, mc, p.iordpg, row.dof);
    // Derivatives of the coefficients through the element state.
    auto vec2 = [&](int u, int dof, double fac) {
      const double f = eps / n * fac;
      gm.assemble_vec2(n, e.nodes, f * av.d[static_cast<std::size_t>(u)], h,
                       f * bv.d[static_cast<std::size_t>(u)], g, dof, row.dof);
    };
    vec2(cpl, p.iordpl, val.c2);
    if (p.gas()) vec2(cpg, p.iordpg, 1.0);
    if (p.iopttemp == 1) vec2(ct, p.iordt, 1.0);
    if (p.ioptxws == 1) vec2(cx, p.iordxws, 1.0);
  }

  // Salt carried to the nodes, for the porosity update.
  if (p.ioptxhl == 1 && p.iupdpor == 1 && !a.salt_acc.empty()) {
    const double s = val.krl.value * xhl.v * rhol.v * w.out.shares[0] / val.visl;
    for (int i = 1; i <= n; ++i)
      add_shared(a, a.salt_acc[static_cast<std::size_t>(e.nodes[static_cast<std::size_t>(i - 1)] - 1)],
                 s * h[static_cast<std::size_t>(i - 1)] + rhol.v * s * g[static_cast<std::size_t>(i - 1)]);
  }
}

}  // namespace porvane::flow::detail
