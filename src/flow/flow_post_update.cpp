/*
 * Computes the element fluxes reported on output steps. flow_post_update first checks every
 * element's node count, then calls Element::run once per element in element order. run evaluates
 * the material laws at the element's epsilon-weighted state and asks every law that takes a
 * request for values only. It writes the liquid and gas Darcy fluxes and the conductive heat flux
 * through the kernels into the blocks of elem_flux. It writes the dissolved-air, vapour,
 * thermal-dispersion and solute fluxes into elem_flux_nd. The kernels receive theta-weighted nodal
 * values, and one LawMemory serves every element.
 */
#include "flow/flow_post_update.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "base/channels.hpp"

namespace porvane::flow {

namespace {

// Capacity of the per-element nodal buffers; flow_post_update rejects larger elements before any
// element is evaluated.
constexpr int max_nodes = 64;

// Mechanical dispersion dt |q| I + (dl - dt) q q^T/|q|, written when |q|^2 >= 1e-15.
void dispersion(int ndim, double dl, double dt, FView<double, 2> d, FView<const double, 1> q) {
  // For q = (3, 4), dl = 2, dt = 1: |q| = 5 and d(1,1) = 1*5 + (2-1)*9/5 = 6.8. Below the
  // threshold d is left as the caller set it, which here is always cleared to zero.
  double q2 = 0.0;
  for (int k = 1; k <= ndim; ++k) q2 += q(k) * q(k);
  if (q2 < 1e-15) return;
  const double qn = std::sqrt(q2);
  for (int x = 1; x <= ndim; ++x)
    for (int y = 1; y <= ndim; ++y) d(x, y) = (x == y ? dt * qn : 0.0) + (dl - dt) * q(x) * q(y) / qn;
}

// Per-element evaluation of the laws and fluxes.
struct Element {
  Channels& ch;
  const FlowParams& prm;
  const PostArrays& a;
  const ElementFluxKernels& kernels;
  LawMemory& mem;
  int ndim;

  // Flat index of unknown pos of node n, counted from 0: with ndf = 3, node 2, pos 1 reads u[3].
  double unknown(std::span<const double> u, int n, int pos) const {
    return u[static_cast<std::size_t>((n - 1) * prm.ndf + pos - 1)];
  }
  // Salt of the node at the given level of depvn, or 0 when no salt value is stored.
  double node_salt(int n, int level) const {
    return (prm.ioptxhl >= 1 && prm.iordxhl > 0) ? a.depvn(level, prm.iordxhl, n) : 0.0;
  }
  double node_pl(std::span<const double> u, int n) const {
    return prm.ioptpl == 1 ? unknown(u, n, prm.iordpl) : prm.plcons;
  }
  double node_t(std::span<const double> u, int n) const {
    return prm.iopttemp == 1 ? unknown(u, n, prm.iordt) : prm.tcons;
  }
  // With ioptpg = 2 the gas unknown is the pressure above the vapour pressure, so the vapour
  // pressure at the node's Pl, T and salt is added back.
  double node_pg(std::span<const double> u, int n, int level) const {
    if (prm.ioptpg == 1) return unknown(u, n, prm.iordpg);
    if (prm.ioptpg == 2)
      return vapour_pressure_p(node_pl(u, n), node_t(u, n), node_salt(n, level), 0.0) +
             unknown(u, n, prm.iordpg);
    return prm.pgcons;
  }
  // theta-weighted nodal values of a quantity f(u, n, level) over the element's nodes.
  template <class F>
  FView<const double, 1> nodal(int el, std::array<double, max_nodes>& buf, F f) const {
    const int nn = a.nnel(el);
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, el);
      buf[static_cast<std::size_t>(k - 1)] = prm.theta * f(a.unk2, n, 2) + (1.0 - prm.theta) * f(a.unk, n, 1);
    }
    return FView<const double, 1>(buf.data(), nn);
  }
  // The ndim flux components of block b of element el, contiguous from arr(1, el, b).
  FView<double, 1> block(FView<double, 3> arr, int el, int b) const {
    return FView<double, 1>(&arr(1, el, b), ndim);
  }

  void run(int i) {
    const int m = a.imatel(i);
    const int nn = a.nnel(i);
    const MaterialModels& mm = a.models->material(m);
    const SharedModels& m1 = a.models->shared();

    // Construction and excavation switch: skip, or ramp the gravity over the interval.
    const int mode = static_cast<int>(mm.construction.switch_value);
    // Mode -1 leaves the element's flux blocks untouched.
    if (mode == -1) return;
    const double expo =
        mm.construction.ramp_exponent <= 1e-11 ? 1.0 : mm.construction.ramp_exponent;
    const TimeState& ts = *prm.ts;
    // r is the fraction of the interval elapsed, with r = 1 for a zero-length interval. For r =
    // 0.25 and exponent 2, mode 1 gives g = 0.0625 and mode 2 gives g = 0.9375. An exponent at or
    // below 1e-11 is taken as 1.
    const double span = ts.timef - ts.timei;
    const double r = span != 0.0 ? (ts.time - ts.timei) / span : 1.0;
    double g = 1.0;
    if (mode == 1) g = r > 0.0 ? std::pow(r, expo) : 0.0;
    if (mode == 2) g = r > 0.0 ? 1.0 - std::pow(r, expo) : 1.0;
    std::array<double, 3> gv{};
    // Only the second ndim values of grav are scaled and used.
    for (int k = 1; k <= ndim; ++k) gv[static_cast<std::size_t>(k - 1)] = g * a.grav(ndim + k);
    const FView<const double, 1> grav(gv.data(), ndim);

    // Element state: epsilon-weighted node means of the two levels.
    double pl = 0, pg = 0, t = 0, xws = 0;
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, i);
      // Each node adds (epsilon*new + (1-epsilon)*old)/nn, so the sums end as element means.
      auto w = [&](double v2, double v1) { return (prm.epsilon * v2 + (1.0 - prm.epsilon) * v1) / nn; };
      pl += w(node_pl(a.unk2, n), node_pl(a.unk, n));
      pg += w(node_pg(a.unk2, n, 2), node_pg(a.unk, n, 1));
      t += w(node_t(a.unk2, n), node_t(a.unk, n));
      if (prm.ioptxws == 2) xws += w(unknown(a.unk2, n, prm.iordxws), unknown(a.unk, n, prm.iordxws));
    }
    const double phi = a.depve(prm.iordpor, i);

    // Intrinsic permeability tensor.
    std::array<double, 9> kbuf{};
    FView<double, 2> kmat(kbuf.data(), ndim, ndim);
    const bool liquid = prm.ioptpl == 1;
    const bool gas = prm.ioptpg == 1 || prm.ioptpg == 2;
    if (liquid || gas) {
      const int b = prm.iordperm;
      // depve holds the symmetric tensor from iordperm in the order 11, 12, 22, 13, 23, 33, using
      // 1, 3 or 6 values.
      if (ndim == 1) {
        kmat(1, 1) = a.depve(b, i);
      } else if (ndim == 2) {
        kmat(1, 1) = a.depve(b, i);
        kmat(1, 2) = kmat(2, 1) = a.depve(b + 1, i);
        kmat(2, 2) = a.depve(b + 2, i);
      } else {
        kmat(1, 1) = a.depve(b, i);
        kmat(1, 2) = kmat(2, 1) = a.depve(b + 1, i);
        kmat(2, 2) = a.depve(b + 2, i);
        kmat(1, 3) = kmat(3, 1) = a.depve(b + 3, i);
        kmat(2, 3) = kmat(3, 2) = a.depve(b + 4, i);
        kmat(3, 3) = a.depve(b + 5, i);
      }
    }

    // Salt mass fraction and liquid density.
    double w = 0.0;
    // Salt mass fraction w comes from the solubility at T (ioptxhl 1), the stored element value
    // (ioptxhl 2), or the solute mean xws (ioptxws 2); otherwise it is 0.
    if (prm.ioptxhl == 1) w = salt_solubility(t, prm.lopt.iflag4, LawRequest::values()).value;
    else if (prm.ioptxhl == 2) w = a.depve(prm.iordxhle, i);
    else if (prm.ioptxws == 2) w = xws;
    const SaltInput salt{w, 0.0, 0.0};
    const LawRequest vo = LawRequest::values();
    double rho_l =
        liquid_density(ch, m1.liquid_density_variant, m1.liquid_density, t, pl, salt, vo).value;
    double xa = 0.0;
    LawValue rho_a{};
    if (liquid) {
      // Air density is needed only when dissolved air is stored or a gas density position exists.
      // xa then corrects the liquid density.
      if (prm.iordrhog != 0 || prm.iordxal != 0)
        rho_a = gas_density(mm.gas_density.variant, mm.gas_density.p, pg, t, {}, vo, 0.0, mem.gas);
      if (prm.iordxal != 0)
        xa = dissolved_air(mm.gas_density.variant, mm.gas_density.p, t, pg, rho_a, vo, mem.gas).value;
      rho_l = liquid_density_corr(m1.liquid_density_variant, m1.liquid_density, t, rho_l, xa);
    }

    // Saturation and liquid relative permeability.
    double sl = 0.0, krl = 0.0;
    // Flux blocks are packed by the active fields: the liquid is block 1, the gas follows it, and
    // heat comes after both. With only gas and heat, the gas is block 1 and heat block 2.
    const int nb_liquid = 1, nb_gas = liquid ? 2 : 1;
    const int nb_heat = 1 + (liquid ? 1 : 0) + (gas ? 1 : 0);
    std::array<double, max_nodes> ubuf{};
    if (liquid) {
      const int v14 = mm.liquid_relperm.variant;
      const LawParams p14 = mm.liquid_relperm.p;
      const int pc = prm.ioptpc;
      // ioptpc -2 to -5 build krl from nodal relative permeabilities instead of the element
      // saturation.
      const bool nodal_kr = pc >= -5 && pc <= -2;
      if (nodal_kr) {
        std::array<double, mpar> p6buf{};
        const LawParams p6 = mm.retention.for_element(a.elfactor, ndim, i, p6buf);
        double sum = 0.0, best = pc == -5 ? 1.0 : 0.0;
        int positive = 0;
        for (int k = 1; k <= nn; ++k) {
          const int n = a.lnods(k, i);
          RetentionInput in{node_pl(a.unk2, n), node_pg(a.unk2, n, 2), node_t(a.unk2, n), phi,
                            {node_salt(n, 2), 0.0, 0.0}};
          const int h = a.ihysmat(m);
          HystSet set;
          if (h == 1) set = HystSet::from(a.hysnode.column(n, m));
          const double s = retention_curve(ch, h, mm.retention.variant, p6, mm.retention.q, in, vo,
                                           pc, mem.retention, &set)
                               .value;
          // The node's saturation at the current iterate is blended by epsilon with the value
          // stored in depve for node k.
          const double sk = prm.epsilon * s + (1.0 - prm.epsilon) * a.depve(prm.iordsl + k - 1, i);
          const double kr = rel_perm_liquid(v14, p14, {sk}, vo).value;
          if (kr > 0.0) {
            sum += kr;
            ++positive;
          }
          if (pc == -4) best = std::max(best, kr);
          if (pc == -5) best = std::min(best, kr);
        }
        // For nodal kr of 0, 0.2 and 0.4, -2 and -3 give the mean of the positive ones (0.3), -4
        // the maximum (0.4) and -5 the minimum (0). The sum, count, maximum and minimum start from
        // 0, 0, 0 and 1 respectively.
        krl = (pc == -2 || pc == -3) ? (positive > 0 ? sum / positive : 0.0) : best;
      }
      // The element's saturation (with ioptpc = 3 as well).
      sl = a.depve(prm.iordsl + nn + ((pc == -1 || pc == -2) ? 1 : 0), i);
      if (!nodal_kr) krl = rel_perm_liquid(v14, p14, {sl}, vo).value;
      const double mu_l = liquid_viscosity(m1.liquid_viscosity, t, salt, vo).value;
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_pl(uu, n); });
      kernels.darcy_flux(i, krl, mu_l, rho_l, kmat, grav, u, block(a.elem_flux, i, nb_liquid));
    }

    // Gas phase quantities (computed once per element, when first needed).
    bool gas_done = false;
    double rho_g = 0.0;
    // Vapour and gas density are evaluated at most once per element. They serve the gas flux and
    // the vapour diffusion, which needs rho_g even when the gas pressure is not solved.
    auto gas_phase = [&] {
      if (gas_done) return;
      gas_done = true;
      LawValue rho_v{};
      if (prm.iordxwg != 0) {
        // With ioptxhl = 2 the vapour pressure takes the negated value stored after the element
        // salt.
        const SaltInput vs{prm.ioptxhl == 2 ? -a.depve(prm.iordxhle + 1, i) : w, 0.0, 0.0};
        const LawValue pv = vapour_pressure(t, vs, vo);
        rho_v = psychrometric_law(pl, pg, t, pv, rho_l, vo, prm.lopt);
      }
      const LawValue ra =
          gas_density(mm.gas_density.variant, mm.gas_density.p, pg, t, rho_v, vo, 0.0, mem.gas);
      rho_g = gas_density_sum(rho_v, ra, 0.0, true).value;
    };
    double krg = 0.0;
    if (gas) {
      gas_phase();
      krg = rel_perm_gas(mm.gas_relperm.variant, mm.gas_relperm.p, LawValue{krl}, {sl}, vo).value;
      double prod = 1.0;
      for (int k = 1; k <= ndim; ++k) prod *= kmat(k, k);
      // kbar is the geometric mean of the diagonal permeabilities. For k = diag(1, 4) it gives
      // kbar = 2.
      const double kbar = std::pow(prod, 1.0 / ndim);
      double pg_mu = pg;
      const double mu_g = gas_viscosity(m1.gas_viscosity_variant, m1.gas_viscosity, t, pg_mu,
                                        krg * kbar, vo).value;
      if (mm.permeability.fracture()) {
        const std::array<double, 3>& k0 = mm.permeability.principal;
        const double km = std::pow(k0[0] * k0[1] * k0[2], 1.0 / ndim);
        // When km < kbar, krg is blended towards the gas saturation: krg = 0.5, km = 1, kbar = 2,
        // Sl = 0.6 gives (0.5 + 0.4*1)/2 = 0.45.
        if (km < kbar) krg = (krg * km + (1.0 - sl) * (kbar - km)) / kbar;
      }
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int lv) { return node_pg(uu, n, lv); });
      kernels.darcy_flux(i, krg, mu_g, rho_g, kmat, grav, u, block(a.elem_flux, i, nb_gas));
    }

    // Heat conduction.
    if (prm.iopttemp == 1) {
      const ConductivityModel& cm = mm.conductivity;
      Conductivities k{cm.p(1), cm.p(2), 0.0, 0.0};
      // The two parameters give the dry and saturated conductivities directly unless their sum is
      // at most 1e-15. In that case a temperature law or the stored element values supply them.
      if (cm.p(1) + cm.p(2) <= 1e-15) {
        if (cm.temperature_dependent()) {
          k = thermal_conductivity(ch, cm.variant, cm.p, phi, t);
        } else {
          k.dry = a.depve(prm.iordtherm, i);
          k.sat = a.depve(prm.iordtherm + 1, i);
        }
      }
      // Without a liquid phase the conductivity is taken at zero saturation.
      const double s = liquid ? sl : 0.0;
      const double lambda =
          thermal_conductivity_sl(ch, cm.sl_variant, cm.sl_p, k, {s}, vo).value;
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_t(uu, n); });
      kernels.conductive_flux(i, lambda, u, block(a.elem_flux, i, nb_heat));
    }

    // Non-advective fluxes.
    std::array<double, 3> zero{};
    const FView<const double, 1> ql = liquid ? FView<const double, 1>(&a.elem_flux(1, i, nb_liquid), ndim)
                                             : FView<const double, 1>(zero.data(), ndim);
    const FView<const double, 1> qg = gas ? FView<const double, 1>(&a.elem_flux(1, i, nb_gas), ndim)
                                          : FView<const double, 1>(zero.data(), ndim);
    const DispersionModel& disp = mm.dispersion;
    std::array<double, 9> dbuf{};
    FView<double, 2> d(dbuf.data(), ndim, ndim);
    auto clear_d = [&] { dbuf.fill(0.0); };
    auto add_iso = [&](double c) {
      for (int k = 1; k <= ndim; ++k) d(k, k) += c;
    };
    auto scale_d = [&](double c) {
      for (double& x : dbuf) x *= c;
    };
    // theta-weighted nodal dependent variable at position pos of depvn, placed in ubuf.
    auto nodal_dep = [&](int pos) {
      const int nnn = a.nnel(i);
      for (int k = 1; k <= nnn; ++k) {
        const int n = a.lnods(k, i);
        ubuf[static_cast<std::size_t>(k - 1)] = (1.0 - prm.theta) * a.depvn(1, pos, n) + prm.theta * a.depvn(2, pos, n);
      }
      return FView<const double, 1>(ubuf.data(), nnn);
    };
    // nb advances for each active non-advective field even when its flux is skipped, so a field
    // keeps its block slot. A skipped block is not written.
    int nb = 0;
    if (prm.iordxal != 0) {
      ++nb;
      if (krl > 0.0) {
        clear_d();
        // D = rho_l * mechanical dispersion + phi*Da*Sl*rho_l on the diagonal, applied to the
        // gradient of the dissolved-air variable.
        if (disp.liquid()) dispersion(ndim, disp.liquid_long, disp.liquid_trans, d, ql);
        const double da = air_diffusion(mm.diffusion.air, t, vo).value;
        scale_d(rho_l);
        add_iso(phi * da * sl * rho_l);
        kernels.diffusive_flux(i, d, nodal_dep(prm.iordxal), block(a.elem_flux_nd, i, nb));
      }
    }
    if (prm.iordxwg != 0) {
      ++nb;
      clear_d();
      // Mechanical dispersion of vapour uses the gas coefficients, and only when the gas flows.
      // The result is scaled by rho_g, then molecular diffusion dv*rho_g*phi*(1-Sl) is added.
      if (gas && krg > 0.0 && (disp.liquid() || disp.gas_own()))
        dispersion(ndim, disp.gas_long_used(), disp.gas_trans_used(), d, qg);
      const double dv = vapour_diffusion(mm.diffusion.vapour_variant, mm.diffusion.vapour, pg, t, sl,
                                         phi, vo).value;
      gas_phase();
      scale_d(rho_g);
      add_iso(dv * rho_g * phi * (1.0 - sl));
      kernels.diffusive_flux(i, d, nodal_dep(prm.iordxwg), block(a.elem_flux_nd, i, nb));
    }
    if (liquid && prm.iopttemp == 1) {
      ++nb;
      clear_d();
      const IceEnergies e = liquid_ice_energy(t, prm.ioptxhl, mem.heat);
      // The dispersion tensor is scaled by rho_l times the mixture specific heat of the liquid:
      // salt (w), dissolved air (xa) and water (1-w-xa) weighted. Without either coefficient, d
      // stays zero.
      if (disp.heat_long > 0.0 || mm.conductivity.anisotropic[0] > 0.0) {
        dispersion(ndim, disp.heat_long, disp.heat_trans, d, ql);
        scale_d((e.de2_dt * w + e.de3_dt * xa + (1.0 - w - xa) * e.dew_dt) * rho_l);
      }
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_t(uu, n); });
      kernels.diffusive_flux(i, d, u, block(a.elem_flux_nd, i, nb));
    }
    if (prm.ioptxws == 2) {
      ++nb;
      // The solute flux uses the same coefficients as the dissolved-air flux, applied to the
      // theta-weighted solute unknowns.
      if (liquid && krl > 0.0) {
        clear_d();
        if (disp.liquid()) dispersion(ndim, disp.liquid_long, disp.liquid_trans, d, ql);
        const double da = air_diffusion(mm.diffusion.air, t, vo).value;
        scale_d(rho_l);
        add_iso(phi * da * sl * rho_l);
        const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) {
          return unknown(uu, n, prm.iordxws);
        });
        kernels.diffusive_flux(i, d, u, block(a.elem_flux_nd, i, nb));
      }
    }
  }
};

}  // namespace

void flow_post_update(Channels& ch, const FlowParams& prm, const PostArrays& a,
                      const ElementFluxKernels& kernels, bool output_step, LawMemory& mem) {
  // Nothing is evaluated on steps that are not output steps.
  if (!output_step) return;
  Element e{ch, prm, a, kernels, mem, prm.ndim};
  const int numel = static_cast<int>(a.nnel.extent(1));
  // Every element is checked before any is evaluated, so an element with more than max_nodes nodes
  // throws before any element has been evaluated.
  for (int i = 1; i <= numel; ++i)
    if (a.nnel(i) > max_nodes) throw std::logic_error("flow_post_update: element with too many nodes");
  for (int i = 1; i <= numel; ++i) e.run(i);
}

}  // namespace porvane::flow
