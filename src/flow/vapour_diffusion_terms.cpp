// Non-advective flux of vapour in the gas (molecular diffusion with tortuosity plus mechanical
// dispersion by the gas flux), i_v = -(rhog Dm + por (1 - Sl) rhog Dv I) grad xwg, the opposite
// flux of the dry air, and the energy both carry.
#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

void vapour_diffusion_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                            const FlowElement& e, FlowWork& w) {
  if (p.iordxwg == 0) return;
  auto& val = w.val;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  const double rhog = ep_value(w, 6).v;
  const DispersionModel& disp = w.material.dispersion;

  // Dispersion by the gas flux.
  std::array<double, 9> dbuf{};
  FView<double, 2> dm(dbuf.data(), nd, nd);
  if (p.gas() && val.krg.value > 0.0) {
    if (disp.liquid() || disp.gas_own()) {
      const std::span<double> pk(w.pk.data(), un);
      gas_potentials(p, a, e, w, false, pk);
      FView<double, 1> q(w.out.qg.data(), nd);
      gravity_flux_terms(nd, n, elem_gradn(a, e.iel), e.ltype, val.krg.value, val.visg, rhog,
                         FView<const double, 2>(w.kten(nd)), FView<const double, 1>(a.grav.data(), nd),
                         FView<const double, 1>(pk.data(), n), q);
      double qn = 0.0;
      dispersion_tensor(nd, disp.gas_long_used(), disp.gas_trans_used(), dm,
                        FView<const double, 1>(q), qn);
    }
  }

  // Molecular diffusion: the law divides by the gas pressure.
  if (!(val.pg_e > 0.0)) {
    w.failed = 1;
    return;
  }
  const DiffusionModel& dif = w.material.diffusion;
  const double dv = vapour_diffusion(dif.vapour_variant, dif.vapour, val.pg_e, e.t_th, val.sl.value,
                                     val.por, LawRequest::values())
                        .value;
  // Molecular diffusion of the vapour added to the dispersion, and the conductance matrix of the
  // tensor.
  const double cv = val.por * dv * (1.0 - val.sl.value) * rhog;
  for (int j = 1; j <= nd; ++j) {
    for (int i = 1; i <= nd; ++i) dm(i, j) *= rhog;
    dm(j, j) += cv;
  }
  auto mv = w.mat(w.md_buf, n);
  conductance_matrix(nd, n, FView<const double, 2>(dm), elem_products(a), mv);
  const FView<const double, 2> mc(mv);

  // Vapour mass fractions at the nodes, and the right-hand side of the diffusive flows.
  const FView<const double, 3> dvn(a.depvn);
  const double th = p.theta;
  for (int k = 1; k <= n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    w.xk[static_cast<std::size_t>(k - 1)] =
        (1.0 - th) * dvn(1, p.iordxwg, node) + th * dvn(2, p.iordxwg, node);
    w.yk[static_cast<std::size_t>(k - 1)] = cached(w, k, 2).c2;
  }
  const bool g = p.gas();
  for (int j = 1; j <= n; ++j) {
    double sw = 0.0, sa = 0.0;
    for (int k = 1; k <= n; ++k) {
      sw += mc(j, k) * w.xk[static_cast<std::size_t>(k - 1)];
      sa += mc(j, k) * (1.0 - w.xk[static_cast<std::size_t>(k - 1)]);
    }
    const int node = e.nodes[static_cast<std::size_t>(j - 1)];
    add_rhs(p, a, node, p.iordpl, -sw);
    add_rhs(p, a, node, p.iordt, -val.ev * sw);
    if (g) {
      add_rhs(p, a, node, p.iordpg, -sa);
      add_rhs(p, a, node, p.iordt, -val.eag * sa);
    }
  }

  // Matrix: only the nodal mass fractions are differentiated.
  const std::span<const double> s(w.s.data(), un);
  auto column = [&](int idvn, bool scale_pl) {
    for (int k = 1; k <= n; ++k) {
      const int node = e.nodes[static_cast<std::size_t>(k - 1)];
      double v = th * dvn(idvn, p.iordxwg, node);
      if (scale_pl) v *= w.yk[static_cast<std::size_t>(k - 1)];
      w.s[static_cast<std::size_t>(k - 1)] = v;
    }
  };
  auto add_column = [&](int dof) {
    gm.assemble_colscaled(n, e.nodes, 1.0, s, mc, dof, p.iordpl);
    if (g) gm.assemble_colscaled(n, e.nodes, -1.0, s, mc, dof, p.iordpg);
    gm.assemble_colscaled(n, e.nodes, g ? val.ev - val.eag : val.ev, s, mc, dof, p.iordt);
  };
  column(p.idvnpl, p.ioptpc == 2);
  add_column(p.iordpl);
  if (g) {
    column(p.idvnpg, false);
    add_column(p.iordpg);
  }
  column(p.idvnt, false);
  add_column(p.iordt);
}

}  // namespace porvane::flow::detail
