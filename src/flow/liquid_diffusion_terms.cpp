// Non-advective fluxes of the liquid phase: dissolved air and salt by molecular diffusion and
// mechanical dispersion, T_l = rhol Dm + por Sl rhol Dl I, i_a = -T_l grad xal,
// i_h = -T_l grad xhl, and water with the opposite of their sum.
#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

void liquid_diffusion_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                            const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  if (!((p.ioptxhl >= 1 || p.iordxal != 0) && val.krl.value > 0.0)) return;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  const double rhol = ep_value(w, 2).v;
  const DispersionModel& disp = w.material.dispersion;

  // Dispersion by the liquid flux.
  std::array<double, 9> dbuf{};
  FView<double, 2> dm(dbuf.data(), nd, nd);
  if (disp.liquid()) {
    const std::span<double> pk(w.pk.data(), un);
    if (!liquid_potentials(p, a, e, w, true, pk, {}, GasWeight::epsilon)) {
      w.failed = 1;
      return;
    }
    FView<double, 1> q(w.out.ql.data(), nd);
    gravity_flux_terms(nd, n, elem_gradn(a, e.iel), e.ltype, val.krl.value, val.visl, rhol,
                       FView<const double, 2>(w.kten(nd)), FView<const double, 1>(a.grav.data(), nd),
                       FView<const double, 1>(pk.data(), n), q);
    double qn = 0.0;
    dispersion_tensor(nd, disp.liquid_long, disp.liquid_trans, dm, FView<const double, 1>(q), qn);
  }
  // Molecular diffusion in the liquid added to the dispersion, and the conductance matrix of the
  // tensor.
  const LawValue dl = air_diffusion(w.material.diffusion.air, e.t_th,
                                    LawRequest{0, 0, p.iopttemp, p.ivalueonly == 1});
  const double cl = val.por * dl.value * val.sl.value * rhol;
  for (int j = 1; j <= nd; ++j) {
    for (int i = 1; i <= nd; ++i) dm(i, j) *= rhol;
    dm(j, j) += cl;
  }
  auto ml = w.mat(w.md_buf, n);
  conductance_matrix(nd, n, FView<const double, 2>(dm), elem_products(a), ml);
  const FView<const double, 2> mc(ml);

  // Mass fractions of salt and dissolved air at the nodes, at the time weight theta.
  const FView<const double, 3> dvn(a.depvn);
  const double th = p.theta;
  for (int k = 1; k <= n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    const auto uk = static_cast<std::size_t>(k - 1);
    w.xk[uk] = p.iordxhl != 0 ? (1.0 - th) * dvn(1, p.iordxhl, node) + th * dvn(2, p.iordxhl, node) : 0.0;
    w.yk[uk] = p.iordxal != 0 ? (1.0 - th) * dvn(1, p.iordxal, node) + th * dvn(2, p.iordxal, node) : 0.0;
    w.zk[uk] = cached(w, k, 2).c2;
  }
  const auto& sh = w.out.shares;
  const double s0 = sh[0], sw = sh[1], sa = sh[2], st = sh[3], sx = sh[4];
  const bool g = p.gas();

  // Right-hand side: the diffusive flows of water, air, solute and energy.
  for (int j = 1; j <= n; ++j) {
    double rw = 0, re = 0, ra = 0, rs = 0, rh = 0;
    for (int k = 1; k <= n; ++k) {
      const auto uk = static_cast<std::size_t>(k - 1);
      const double xh = w.xk[uk], xa = w.yk[uk], xw = 1.0 - xh - xa;
      const double m = mc(j, k);
      rw += m * (xw + sw * xh);
      re += m * (xw * val.ew + xh * (val.eh + st) + xa * val.ea);
      ra += m * (xa + sa * xh);
      rs += m * sx * xh;
      rh += m * xh;
    }
    const int node = e.nodes[static_cast<std::size_t>(j - 1)];
    add_rhs(p, a, node, p.iordpl, -rw);
    if (p.iopttemp == 1) add_rhs(p, a, node, p.iordt, -re);
    if (g) add_rhs(p, a, node, p.iordpg, -ra);
    if (p.ioptxws == 1) add_rhs(p, a, node, p.iordxws, -rs);
    if (p.iupdpor == 1 && !a.salt_acc.empty()) add_shared(a, a.salt_acc[static_cast<std::size_t>(node - 1)], s0 * rh);
  }

  // Matrix: the derivatives through the nodal mass fractions.
  const std::span<const double> s(w.s.data(), un);
  auto scaled = [&](int pos, int idvn, bool scale_pl) {
    for (int k = 1; k <= n; ++k) {
      const int node = e.nodes[static_cast<std::size_t>(k - 1)];
      double v = th * dvn(idvn, pos, node);
      if (scale_pl) v *= w.zk[static_cast<std::size_t>(k - 1)];
      w.s[static_cast<std::size_t>(k - 1)] = v;
    }
  };
  auto columns = [&](int u, int dof, int idvn) {
    const bool pl = u == cpl;
    if (p.ioptxhl == 1 && p.iordxhl != 0 && u != cpg) {
      scaled(p.iordxhl, idvn, pl && p.ioptpc == 2);
      gm.assemble_colscaled(n, e.nodes, sw - 1.0, s, mc, dof, p.iordpl);
      if (g) gm.assemble_colscaled(n, e.nodes, sa, s, mc, dof, p.iordpg);
      if (p.iopttemp == 1) gm.assemble_colscaled(n, e.nodes, val.eh - val.ew + st, s, mc, dof, p.iordt);
      if (p.ioptxws == 1) gm.assemble_colscaled(n, e.nodes, sx, s, mc, dof, p.iordxws);
    }
    if (p.iordxal != 0) {
      scaled(p.iordxal, idvn, pl && p.ioptpc == 2);
      gm.assemble_colscaled(n, e.nodes, -1.0, s, mc, dof, p.iordpl);
      if (g) gm.assemble_colscaled(n, e.nodes, 1.0, s, mc, dof, p.iordpg);
      if (p.iopttemp == 1) gm.assemble_colscaled(n, e.nodes, val.ea - val.ew, s, mc, dof, p.iordt);
    }
  };
  if (p.ioptpl == 1) columns(cpl, p.iordpl, p.idvnpl);
  if (g && p.iordxal != 0) columns(cpg, p.iordpg, p.idvnpg);
  if (p.iopttemp == 1) columns(ct, p.iordt, p.idvnt);

  // Temperature dependence of Dl and of the energy of dissolved air.
  if (p.iopttemp == 1 && p.iordxal != 0) {
    auto m0 = w.mat(w.md_buf, n);
    conductance_matrix_pre(nd, n, elem_products(a), m0);
    const double f = val.por * val.sl.value * rhol;
    for (int j = 1; j <= n; ++j) {
      double v = 0.0;
      for (int k = 1; k <= n; ++k) v += f * m0(j, k) * w.yk[static_cast<std::size_t>(k - 1)];
      w.v[static_cast<std::size_t>(j - 1)] = v;
    }
    const std::span<const double> vv(w.v.data(), un);
    if (g) gm.assemble_vec(n, e.nodes, p.epsilon * dl.dt / n, vv, p.iordt, p.iordpg);
    gm.assemble_vec(n, e.nodes, p.epsilon * val.dea * dl.value / n, vv, p.iordt, p.iordt);
  }
}

}  // namespace porvane::flow::detail
