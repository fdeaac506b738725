// Conductive heat flux -lambda grad T of the energy balance (with the temperature-gradient flux
// of the solute for ioptxws = 1), and the second conduction term with a full tensor: thermal
// dispersion by the liquid flux and an anisotropic conductivity.
#include <cmath>

#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

namespace {
// theta-weighted nodal temperatures into tk.
void nodal_temperatures(const FlowParams& p, const FlowArrays& a, const FlowElement& e,
                        std::span<double> tk) {
  // Weighted by theta rather than epsilon, matching the weighting of the assembled matrix.
  for (int k = 1; k <= e.n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    tk[static_cast<std::size_t>(k - 1)] =
        (1.0 - p.theta) * uval(p, a.unk, node, p.iordt) + p.theta * uval(p, a.unk2, node, p.iordt);
  }
}
}  // namespace

void heat_conduction(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                     const FlowElement& e, FlowWork& w) {
  // M0 is built when either the solute or the temperature is solved; the energy terms need
  // iopttemp = 1, so for the solute alone the call ends after M0 is formed in w.m0_buf.
  if (!(p.ioptxws == 1 || p.iopttemp == 1)) return;
  auto& val = w.val;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  auto m0 = w.mat(w.m0_buf, n);
  conductance_matrix_pre(nd, n, elem_products(a), m0);
  if (p.iopttemp != 1) return;
  const FView<const double, 2> mc(m0);

  // Temperature vector h = M0 T.
  const std::span<double> tk(w.pk.data(), un);
  nodal_temperatures(p, a, e, tk);
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += mc(i, j) * tk[static_cast<std::size_t>(j - 1)];
    w.h[static_cast<std::size_t>(i - 1)] = s;
  }
  const std::span<const double> h(w.h.data(), un);

  // Conductivity of the element.
  const ConductivityModel& cm = w.material.conductivity;
  Conductivities kd;
  // Dry and saturated conductivities come from the temperature law or from depve positions
  // iordtherm and iordtherm + 1; thermal_conductivity_sl then blends them by the saturation with
  // its derivatives.
  if (cm.temperature_dependent()) {
    kd = thermal_conductivity(w.ch, cm.variant, cm.p, val.por, e.t_th);
  } else {
    kd.dry = a.depve(p.iordtherm, e.iel);
    kd.sat = a.depve(p.iordtherm + 1, e.iel);
  }
  const LawValue lam = thermal_conductivity_sl(
      w.ch, cm.sl_variant, cm.sl_p, kd, ChainInput{val.sl.value, val.sl.dpl, val.sl.dpg, val.sl.dt},
      p.req());

  // Coefficient of the energy row: the conductivity, with the thermal diffusion of the solute.
  const double d_t = p.ioptxws == 1 ? w.material.diffusion.thermal_solute : 0.0;
  const Dv es{val.es, {0, 0, val.des, 0}}, ex{val.ex, {0, 0, val.dex, 0}};
  Dv l = Dv::of(lam);
  // The solute's thermal diffusion adds d_t (es + ex - share 3); es and ex carry only temperature
  // derivatives.
  if (p.ioptxws == 1) l = l + d_t * (es + ex - share(w, 3));

  const double th = p.theta, eps = p.epsilon;
  // Each row gets -f.v h on its right-hand side, theta f.v M0 against the temperature, and eps/n
  // derivative columns for each solved unknown (the liquid one scaled by c2).
  auto row_terms = [&](int dof, const Dv& f) {
    for (int i = 1; i <= n; ++i)
      add_rhs(p, a, e.nodes[static_cast<std::size_t>(i - 1)], dof, -f.v * h[static_cast<std::size_t>(i - 1)]);
    gm.assemble_mat(n, e.nodes, th * f.v, mc, p.iordt, dof);
    gm.assemble_vec(n, e.nodes, eps / n * f.d[ct], h, p.iordt, dof);
    if (p.ioptpl == 1) gm.assemble_vec(n, e.nodes, eps / n * f.d[cpl] * val.c2, h, p.iordpl, dof);
    if (p.gas()) gm.assemble_vec(n, e.nodes, eps / n * f.d[cpg], h, p.iordpg, dof);
    if (p.ioptxws == 1) gm.assemble_vec(n, e.nodes, eps / n * f.d[cx], h, p.iordxws, dof);
  };
  // Conduction into the energy row, with its derivatives.
  row_terms(p.iordt, l);

  // Solute flux driven by the temperature gradient.
  if (p.ioptxws == 1) {
    // The solute flux is split over the liquid, gas and solute rows by the shares, with d_t as its
    // coefficient.
    if (p.ioptpl == 1) row_terms(p.iordpl, (-d_t) * share(w, 1));
    if (p.gas()) row_terms(p.iordpg, (-d_t) * share(w, 2));
    row_terms(p.iordxws, d_t * (1.0 - share(w, 4)));
    // With porosity updating, the first share of the flux is also added to the salt accumulator of
    // each node.
    if (p.iupdpor == 1 && !a.salt_acc.empty())
      for (int i = 1; i <= n; ++i)
        add_shared(a, a.salt_acc[static_cast<std::size_t>(e.nodes[static_cast<std::size_t>(i - 1)] - 1)],
                   -(d_t * w.out.shares[0] * h[static_cast<std::size_t>(i - 1)]));
  }
}

void thermal_dispersion(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                        const FlowElement& e, FlowWork& w) {
  if (p.iopttemp != 1) return;
  auto& val = w.val;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  const double dl = w.material.dispersion.heat_long, dtr = w.material.dispersion.heat_trans;
  const std::array<double, 3>& lan = w.material.conductivity.anisotropic;
  const double l1 = lan[0], l2 = lan[1], l3 = lan[2];
  // Returns unless there is liquid dispersion with dl > 0 or a positive l1, and at least one of dl
  // and l1 is at least 1e-15.
  if (!(((p.ioptpl == 1 && dl > 0.0) || l1 > 0.0) && (dl >= 1e-15 || l1 >= 1e-15))) return;

  std::array<double, 9> dbuf{};
  FView<double, 2> dh(dbuf.data(), nd, nd);
  // Dispersion by the liquid flux.
  if (p.ioptpl == 1) {
    FView<double, 1> q(w.out.ql.data(), nd);
    // q is zeroed and stays zero when krl is not positive, so the dispersion tensor is then formed
    // from a zero flux.
    for (int c = 1; c <= nd; ++c) q(c) = 0.0;
    if (val.krl.value > 0.0) {
      const std::span<double> pk(w.pk.data(), un);
      if (!liquid_potentials(p, a, e, w, true, pk, {}, GasWeight::epsilon)) {
        // A failed potential sets w.failed and returns before anything is assembled.
        w.failed = 1;
        return;
      }
      gravity_flux_terms(nd, n, elem_gradn(a, e.iel), e.ltype, val.krl.value, val.visl, ep_value(w, 2).v,
                         FView<const double, 2>(w.kten(nd)), FView<const double, 1>(a.grav.data(), nd),
                         FView<const double, 1>(pk.data(), n), q);
    }
    double qn = 0.0;
    dispersion_tensor(nd, dl, dtr, dh, FView<const double, 1>(q), qn);
    const double xal = ep_value(w, 7).v, xhl = ep_value(w, 1).v;
    // Heat capacity of the liquid weighted by its mass fractions of water, air and salt; with the
    // liquid density it scales the dispersion tensor.
    const double cl = (1.0 - xal - xhl) * val.dew + xal * val.dea + xhl * val.deh;
    const double f = ep_value(w, 2).v * cl;
    for (int j = 1; j <= nd; ++j)
      for (int i = 1; i <= nd; ++i) dh(i, j) *= f;
  }
  // Anisotropic conductivity R diag(l) R^T in the element's principal directions.
  auto angle = [&](int i) { return a.elfactor.size() > 0 ? a.elfactor(i, e.iel) : 0.0; };
  if (nd == 1) {
    dh(1, 1) += l1;
  } else if (nd == 2) {
    // 2D rotation: an angle of 0 gives diag(l1, l2), one of pi/2 gives diag(l2, l1).
    const double c = std::cos(angle(1)), s = std::sin(angle(1));
    dh(1, 1) += c * c * l1 + s * s * l2;
    dh(1, 2) += c * s * (l1 - l2);
    dh(2, 1) += c * s * (l1 - l2);
    dh(2, 2) += s * s * l1 + c * c * l2;
  } else {
    const double ca = std::cos(angle(1)), sa = std::sin(angle(1)), cb = std::cos(angle(2)),
                 sb = std::sin(angle(2)), cc = std::cos(angle(3)), sc = std::sin(angle(3));
    const std::array<std::array<double, 3>, 3> r{{{ca * cb, sa * cb, -sb},
                                                  {ca * sb * sc - sa * cc, sa * sb * sc + ca * cc, cb * sc},
                                                  {ca * sb * cc + sa * sc, sa * sb * cc - ca * sc, cb * cc}}};
    const std::array<double, 3> lam{l1, l2, l3};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0.0;
        // Sum over k of r[k][i] lam[k] r[k][j], that is R^T diag(lam) R with the rows of r as the
        // principal directions.
        for (int k = 0; k < 3; ++k) s += r[k][static_cast<std::size_t>(i)] * lam[k] * r[k][static_cast<std::size_t>(j)];
        dh(i + 1, j + 1) += s;
      }
  }
  // Conductance matrix of the dispersion tensor, and its terms in the energy row.
  auto md = w.mat(w.md_buf, n);
  conductance_matrix(nd, n, FView<const double, 2>(dh), elem_products(a), md);
  const std::span<double> tk(w.pk.data(), un);
  nodal_temperatures(p, a, e, tk);
  for (int i = 1; i <= n; ++i) {
    double s = 0.0;
    for (int j = 1; j <= n; ++j) s += md(i, j) * tk[static_cast<std::size_t>(j - 1)];
    // Only the value -Md T goes to the right-hand side and theta Md to the matrix; no derivative
    // terms are assembled for the dispersion.
    add_rhs(p, a, e.nodes[static_cast<std::size_t>(i - 1)], p.iordt, -s);
  }
  gm.assemble_mat(n, e.nodes, p.theta, FView<const double, 2>(md), p.iordt, p.iordt);
}

}  // namespace porvane::flow::detail
