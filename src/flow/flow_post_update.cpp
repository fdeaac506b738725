#include "flow/flow_post_update.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "base/channels.hpp"

namespace porvane::flow {

namespace {

constexpr int max_nodes = 64;

// Mechanical dispersion dt |q| I + (dl - dt) q q^T/|q|, written when |q|^2 >= 1e-15.
void dispersion(int ndim, double dl, double dt, FView<double, 2> d, FView<const double, 1> q) {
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

  double unknown(std::span<const double> u, int n, int pos) const {
    return u[static_cast<std::size_t>((n - 1) * prm.ndf + pos - 1)];
  }
  double node_salt(int n, int level) const {
    return (prm.ioptxhl >= 1 && prm.iordxhl > 0) ? a.depvn(level, prm.iordxhl, n) : 0.0;
  }
  double node_pl(std::span<const double> u, int n) const {
    return prm.ioptpl == 1 ? unknown(u, n, prm.iordpl) : prm.plcons;
  }
  double node_t(std::span<const double> u, int n) const {
    return prm.iopttemp == 1 ? unknown(u, n, prm.iordt) : prm.tcons;
  }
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
  FView<double, 1> block(FView<double, 3> arr, int el, int b) const {
    return FView<double, 1>(&arr(1, el, b), ndim);
  }

  void run(int i) {
    const int m = a.imatel(i);
    const int nn = a.nnel(i);
    auto col = [&](int icl_number, int mat) { return LawParams{a.parcl.column(icl_number, mat)}; };
    auto var = [&](int icl_number, int mat) { return a.itycl(icl_number, mat); };

    // Construction and excavation switch: skip, or ramp the gravity over the interval.
    const LawParams p50 = col(icl::construction, m);
    const int mode = static_cast<int>(p50(1));
    if (mode == -1) return;
    const double expo = p50(3) <= 1e-11 ? 1.0 : p50(3);
    const TimeState& ts = *prm.ts;
    const double span = ts.timef - ts.timei;
    const double r = span != 0.0 ? (ts.time - ts.timei) / span : 1.0;
    double g = 1.0;
    if (mode == 1) g = r > 0.0 ? std::pow(r, expo) : 0.0;
    if (mode == 2) g = r > 0.0 ? 1.0 - std::pow(r, expo) : 1.0;
    std::array<double, 3> gv{};
    for (int k = 1; k <= ndim; ++k) gv[static_cast<std::size_t>(k - 1)] = g * a.grav(ndim + k);
    const FView<const double, 1> grav(gv.data(), ndim);

    // Element state: epsilon-weighted node means of the two levels.
    double pl = 0, pg = 0, t = 0, xws = 0;
    for (int k = 1; k <= nn; ++k) {
      const int n = a.lnods(k, i);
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
    if (prm.ioptxhl == 1) w = salt_solubility(t, prm.lopt.iflag4, LawRequest::values()).value;
    else if (prm.ioptxhl == 2) w = a.depve(prm.iordxhle, i);
    else if (prm.ioptxws == 2) w = xws;
    const SaltInput salt{w, 0.0, 0.0};
    const LawRequest vo = LawRequest::values();
    double rho_l = liquid_density(ch, var(icl::liquid_density, 1), col(icl::liquid_density, 1), t, pl, salt, vo).value;
    double xa = 0.0;
    LawValue rho_a{};
    if (liquid) {
      if (prm.iordrhog != 0 || prm.iordxal != 0)
        rho_a = gas_density(var(icl::gas_density, m), col(icl::gas_density, m), pg, t, {}, vo, 0.0, mem.gas);
      if (prm.iordxal != 0)
        xa = dissolved_air(var(icl::gas_density, m), col(icl::gas_density, m), t, pg, rho_a, vo, mem.gas).value;
      rho_l = liquid_density_corr(var(icl::liquid_density, 1), col(icl::liquid_density, 1), t, rho_l, xa);
    }

    // Saturation and liquid relative permeability.
    double sl = 0.0, krl = 0.0;
    const int nb_liquid = 1, nb_gas = liquid ? 2 : 1;
    const int nb_heat = 1 + (liquid ? 1 : 0) + (gas ? 1 : 0);
    std::array<double, max_nodes> ubuf{};
    if (liquid) {
      const int v14 = var(icl::liquid_relperm, m);
      const LawParams p14 = col(icl::liquid_relperm, m);
      const int pc = prm.ioptpc;
      const bool nodal_kr = pc >= -5 && pc <= -2;
      if (nodal_kr) {
        std::array<double, mpar> p6{};
        const auto c6 = a.parcl.column(icl::retention, m);
        std::copy(c6.begin(), c6.end(), p6.begin());
        if (a.elfactor.size() > 0 && a.elfactor(ndim + 1, i) > 0.0) {
          p6[0] *= a.elfactor(ndim + 1, i);
          p6[2] *= a.elfactor(ndim + 2, i);
          p6[3] *= a.elfactor(ndim + 3, i);
        }
        double sum = 0.0, best = pc == -5 ? 1.0 : 0.0;
        int positive = 0;
        for (int k = 1; k <= nn; ++k) {
          const int n = a.lnods(k, i);
          RetentionInput in{node_pl(a.unk2, n), node_pg(a.unk2, n, 2), node_t(a.unk2, n), phi,
                            {node_salt(n, 2), 0.0, 0.0}};
          const int h = a.ihysmat(m);
          HystSet set;
          if (h == 1) set = HystSet::from(a.hysnode.column(n, m));
          const double s = retention_curve(ch, h, var(icl::retention, m), LawParams{p6},
                                           col(icl::retention_extra, m), in, vo, pc, mem.retention, &set)
                               .value;
          const double sk = prm.epsilon * s + (1.0 - prm.epsilon) * a.depve(prm.iordsl + k - 1, i);
          const double kr = rel_perm_liquid(v14, p14, {sk}, vo).value;
          if (kr > 0.0) {
            sum += kr;
            ++positive;
          }
          if (pc == -4) best = std::max(best, kr);
          if (pc == -5) best = std::min(best, kr);
        }
        krl = (pc == -2 || pc == -3) ? (positive > 0 ? sum / positive : 0.0) : best;
      }
      // The element's saturation (with ioptpc = 3 as well).
      sl = a.depve(prm.iordsl + nn + ((pc == -1 || pc == -2) ? 1 : 0), i);
      if (!nodal_kr) krl = rel_perm_liquid(v14, p14, {sl}, vo).value;
      const double mu_l = liquid_viscosity(col(icl::liquid_viscosity, 1), t, salt, vo).value;
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_pl(uu, n); });
      kernels.darcy_flux(i, krl, mu_l, rho_l, kmat, grav, u, block(a.elem_flux, i, nb_liquid));
    }

    // Gas phase quantities (computed once per element, when first needed).
    bool gas_done = false;
    double rho_g = 0.0;
    auto gas_phase = [&] {
      if (gas_done) return;
      gas_done = true;
      LawValue rho_v{};
      if (prm.iordxwg != 0) {
        const SaltInput vs{prm.ioptxhl == 2 ? -a.depve(prm.iordxhle + 1, i) : w, 0.0, 0.0};
        const LawValue pv = vapour_pressure(t, vs, vo);
        rho_v = psychrometric_law(pl, pg, t, pv, rho_l, vo, prm.lopt);
      }
      const LawValue ra = gas_density(var(icl::gas_density, m), col(icl::gas_density, m), pg, t,
                                      rho_v, vo, 0.0, mem.gas);
      rho_g = gas_density_sum(rho_v, ra, 0.0, true).value;
    };
    double krg = 0.0;
    if (gas) {
      gas_phase();
      krg = rel_perm_gas(var(icl::gas_relperm, m), col(icl::gas_relperm, m), LawValue{krl}, {sl}, vo).value;
      double prod = 1.0;
      for (int k = 1; k <= ndim; ++k) prod *= kmat(k, k);
      const double kbar = std::pow(prod, 1.0 / ndim);
      double pg_mu = pg;
      const double mu_g = gas_viscosity(var(icl::gas_viscosity, 1), col(icl::gas_viscosity, 1), t, pg_mu,
                                        krg * kbar, vo).value;
      if (var(icl::intrinsic_perm, m) == 15) {
        const LawParams p7 = col(icl::intrinsic_perm, m);
        const double km = std::pow(p7(1) * p7(2) * p7(3), 1.0 / ndim);
        if (km < kbar) krg = (krg * km + (1.0 - sl) * (kbar - km)) / kbar;
      }
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int lv) { return node_pg(uu, n, lv); });
      kernels.darcy_flux(i, krg, mu_g, rho_g, kmat, grav, u, block(a.elem_flux, i, nb_gas));
    }

    // Heat conduction.
    if (prm.iopttemp == 1) {
      const LawParams p9 = col(icl::conductivity, m);
      Conductivities k{p9(1), p9(2), 0.0, 0.0};
      if (p9(1) + p9(2) <= 1e-15) {
        if (std::abs(p9(6)) + std::abs(p9(7)) + std::abs(p9(8)) > 0.0) {
          k = thermal_conductivity(ch, var(icl::conductivity, m), p9, phi, t);
        } else {
          k.dry = a.depve(prm.iordtherm, i);
          k.sat = a.depve(prm.iordtherm + 1, i);
        }
      }
      const double s = liquid ? sl : 0.0;
      const double lambda = thermal_conductivity_sl(ch, var(icl::conductivity_2, m), col(icl::conductivity_2, m),
                                                    k, {s}, vo, mem.heat).value;
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_t(uu, n); });
      kernels.conductive_flux(i, lambda, u, block(a.elem_flux, i, nb_heat));
    }

    // Non-advective fluxes.
    std::array<double, 3> zero{};
    const FView<const double, 1> ql = liquid ? FView<const double, 1>(&a.elem_flux(1, i, nb_liquid), ndim)
                                             : FView<const double, 1>(zero.data(), ndim);
    const FView<const double, 1> qg = gas ? FView<const double, 1>(&a.elem_flux(1, i, nb_gas), ndim)
                                          : FView<const double, 1>(zero.data(), ndim);
    const LawParams p8 = col(icl::dispersivity, m);
    std::array<double, 9> dbuf{};
    FView<double, 2> d(dbuf.data(), ndim, ndim);
    auto clear_d = [&] { dbuf.fill(0.0); };
    auto add_iso = [&](double c) {
      for (int k = 1; k <= ndim; ++k) d(k, k) += c;
    };
    auto scale_d = [&](double c) {
      for (double& x : dbuf) x *= c;
    };
    auto nodal_dep = [&](int pos) {
      const int nnn = a.nnel(i);
      for (int k = 1; k <= nnn; ++k) {
        const int n = a.lnods(k, i);
        ubuf[static_cast<std::size_t>(k - 1)] = (1.0 - prm.theta) * a.depvn(1, pos, n) + prm.theta * a.depvn(2, pos, n);
      }
      return FView<const double, 1>(ubuf.data(), nnn);
    };
    int nb = 0;
    if (prm.iordxal != 0) {
      ++nb;
      if (krl > 0.0) {
        clear_d();
        if (p8(1) > 1e-20) dispersion(ndim, p8(1), p8(2), d, ql);
        const double da = air_diffusion(col(icl::air_diffusion, m), t, vo).value;
        scale_d(rho_l);
        add_iso(phi * da * sl * rho_l);
        kernels.diffusive_flux(i, d, nodal_dep(prm.iordxal), block(a.elem_flux_nd, i, nb));
      }
    }
    if (prm.iordxwg != 0) {
      ++nb;
      clear_d();
      if (gas && krg > 0.0 && (p8(1) > 1e-20 || p8(6) > 1e-20)) {
        if (p8(6) > 1e-20) dispersion(ndim, p8(6), p8(7), d, qg);
        else dispersion(ndim, p8(1), p8(2), d, qg);
      }
      const double dv = vapour_diffusion(var(icl::vapour_diffusion, m), col(icl::vapour_diffusion, m), pg, t,
                                         sl, phi, vo).value;
      gas_phase();
      scale_d(rho_g);
      add_iso(dv * rho_g * phi * (1.0 - sl));
      kernels.diffusive_flux(i, d, nodal_dep(prm.iordxwg), block(a.elem_flux_nd, i, nb));
    }
    if (liquid && prm.iopttemp == 1) {
      ++nb;
      clear_d();
      const IceEnergies e = liquid_ice_energy(t, prm.ioptxhl, mem.heat);
      if (p8(4) > 0.0 || col(icl::conductivity_2, m)(6) > 0.0) {
        dispersion(ndim, p8(4), p8(5), d, ql);
        scale_d((e.de2_dt * w + e.de3_dt * xa + (1.0 - w - xa) * e.dew_dt) * rho_l);
      }
      const auto u = nodal(i, ubuf, [&](std::span<const double> uu, int n, int) { return node_t(uu, n); });
      kernels.diffusive_flux(i, d, u, block(a.elem_flux_nd, i, nb));
    }
    if (prm.ioptxws == 2) {
      ++nb;
      if (liquid && krl > 0.0) {
        clear_d();
        if (p8(1) > 1e-20) dispersion(ndim, p8(1), p8(2), d, ql);
        const double da = air_diffusion(col(icl::air_diffusion, m), t, vo).value;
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
  if (!output_step) return;
  Element e{ch, prm, a, kernels, mem, prm.ndim};
  const int numel = static_cast<int>(a.nnel.extent(1));
  for (int i = 1; i <= numel; ++i)
    if (a.nnel(i) > max_nodes) throw std::logic_error("flow_post_update: element with too many nodes");
  for (int i = 1; i <= numel; ++i) e.run(i);
}

}  // namespace porvane::flow
