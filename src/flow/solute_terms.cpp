// Non-advective fluxes of a solute (ioptxws = 2) in the liquid and, when it is volatile, in the
// gas; with the chemistry options the Darcy flux vectors of both phases for the reactive
// transport terms.
#include "elements/flow_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

namespace {

// Diffusion-dispersion matrix rho Dm + c I of a phase into m, with q formed from the nodal
// potentials pk when the dispersivity pair (dl, dtr) is in use.
void phase_matrix(const FlowParams& p, const FlowArrays& a, const FlowElement& e, FlowWork& w,
                  bool disperse, double dl, double dtr, double kr, double mu, double rho,
                  std::span<const double> pk, std::array<double, 3>& qout, double c,
                  FView<double, 2> m) {
  const int nd = p.ndim;
  std::array<double, 9> dbuf{};
  FView<double, 2> dm(dbuf.data(), nd, nd);
  if (disperse) {
    FView<double, 1> q(qout.data(), nd);
    gravity_flux_terms(nd, e.n, elem_gradn(a, e.iel), e.ltype, kr, mu, rho,
                       FView<const double, 2>(w.kten(nd)), FView<const double, 1>(a.grav.data(), nd),
                       FView<const double, 1>(pk.data(), e.n), q);
    double qn = 0.0;
    dispersion_tensor(nd, dl, dtr, dm, FView<const double, 1>(q), qn);
  }
  // Scales the dispersion by the phase density, then adds c on the diagonal: with nd = 2 and zero
  // dispersion, the tensor becomes diag(c, c).
  for (int j = 1; j <= nd; ++j) {
    for (int i = 1; i <= nd; ++i) dm(i, j) *= rho;
    dm(j, j) += c;
  }
  conductance_matrix(nd, e.n, FView<const double, 2>(dm), elem_products(a), m);
}

}  // namespace

void solute_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                  const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  const int n = e.n, nd = p.ndim;
  const auto un = static_cast<std::size_t>(n);
  const std::span<double> pk(w.pk.data(), un);
  const double rhol = ep_value(w, 2).v, rhog = ep_value(w, 6).v;
  const DispersionModel& disp = w.material.dispersion;
  const DiffusionModel& dif = w.material.diffusion;
  // A phase contributes only while its relative permeability is positive.
  const bool liquid = p.ioptpl == 1 && val.krl.value > 0.0;
  const bool gas = p.gas() && val.krg.value > 0.0;

  if (p.ioptxws == 2) {
    const double th = p.theta;
    // Solute fraction at the theta level of the step: th = 0.5 averages the two unknown vectors.
    for (int k = 1; k <= n; ++k) {
      const int node = e.nodes[static_cast<std::size_t>(k - 1)];
      w.xk[static_cast<std::size_t>(k - 1)] =
          (1.0 - th) * uval(p, a.unk, node, p.iordxws) + th * uval(p, a.unk2, node, p.iordxws);
    }
    // Puts -c M x on the right-hand side and c th M into the matrix, so the solute column carries
    // the theta weight of the new level.
    auto add = [&](FView<const double, 2> m, double c) {
      for (int j = 1; j <= n; ++j) {
        double s = 0.0;
        for (int k = 1; k <= n; ++k) s += m(j, k) * w.xk[static_cast<std::size_t>(k - 1)];
        add_rhs(p, a, e.nodes[static_cast<std::size_t>(j - 1)], p.iordxws, -c * s);
      }
      gm.assemble_mat(n, e.nodes, c * th, m, p.iordxws, p.iordxws);
    };
    auto m = w.mat(w.md_buf, n);
    // Liquid phase, with the osmotic effect in the flux.
    if (liquid) {
      // A failed potential evaluation marks the element and stops it before the gas phase is
      // assembled.
      if (!liquid_potentials(p, a, e, w, true, pk, {})) {
        w.failed = 1;
        return;
      }
      // The liquid diffusivity comes from the air law at the theta temperature, values only, so no
      // slope of it reaches the matrix.
      const double dl = air_diffusion(dif.air, e.t_th, LawRequest::values()).value;
      phase_matrix(p, a, e, w, disp.liquid(), disp.liquid_long, disp.liquid_trans, val.krl.value,
                   val.visl, rhol, pk, w.out.ql, val.por * val.sl.value * rhol * dl, m);
      add(FView<const double, 2>(m), 1.0);
    }
    // Gas phase.
    if (gas) {
      // Vapour diffusion takes the gas pressure, so a zero, negative or NaN pg_e stops the
      // element.
      if (!(val.pg_e > 0.0)) {
        w.failed = 1;
        return;
      }
      gas_potentials(p, a, e, w, false, pk);
      const double dv = vapour_diffusion(dif.vapour_variant, dif.vapour, val.pg_e, e.t_th,
                                         val.sl.value, val.por, LawRequest::values())
                            .value;
      // Gas dispersion applies when the liquid disperses or the gas has its own dispersivities.
      phase_matrix(p, a, e, w, disp.liquid() || disp.gas_own(), disp.gas_long_used(),
                   disp.gas_trans_used(), val.krg.value, val.visg, rhog, pk, w.out.qg,
                   val.por * (1.0 - val.sl.value) * rhog * dv, m);
      // val.kappa weighs the gas contribution; storage_terms sets it from the Henry coefficient
      // and the gas pressure.
      add(FView<const double, 2>(m), val.kappa);
    }
    return;
  }

  // Phase fluxes for the reactive transport.
  if (p.ioptxws == 3 || p.ioptxws == 4) {
    // For the reactive transport options, only the Darcy fluxes are written to w.out.ql and
    // w.out.qg; nothing is assembled.
    const FView<const double, 2> k(w.kten(nd));
    const FView<const double, 1> grav(a.grav.data(), nd);
    if (liquid) {
      if (!liquid_potentials(p, a, e, w, false, pk, {})) {
        w.failed = 1;
        return;
      }
      gravity_flux_terms(nd, n, elem_gradn(a, e.iel), e.ltype, val.krl.value, val.visl, rhol, k, grav,
                         FView<const double, 1>(pk.data(), n), FView<double, 1>(w.out.ql.data(), nd));
    }
    if (gas) {
      gas_potentials(p, a, e, w, false, pk);
      gravity_flux_terms(nd, n, elem_gradn(a, e.iel), e.ltype, val.krg.value, val.visg, rhog, k, grav,
                         FView<const double, 1>(pk.data(), n), FView<double, 1>(w.out.qg.data(), nd));
    }
  }
}

}  // namespace porvane::flow::detail
