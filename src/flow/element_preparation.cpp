// Fluid and solid properties of an element at its time-weighted mean state, with their
// derivatives, in the element property table.
#include <algorithm>
#include <array>

#include "flow/flow_element_terms.hpp"

namespace porvane::flow {

using namespace detail;

void flow_elem_prep(const FlowParams& p, const FlowArrays& a, FlowElement& e, FlowWork& w) {
  w.material = a.material(e.imat);
  w.shared = a.shared();
  const SharedModels& m1 = w.shared;
  auto ep = w.elprop();
  w.elprop_buf.fill(0.0);
  const LawRequest req = p.req();
  const double pl = e.pl_th, pg = e.pg_th, t = e.t_th;

  // Salt mass fraction of the liquid.
  LawValue xhl{};
  if (p.ioptxhl == 1) {
    xhl = salt_solubility(t, p.iflag4, req);
    xhl.dpl = 0.0;
  } else if (p.ioptxhl == 2) {
    xhl.value = a.depve(p.iordxhle, e.iel);
  } else if (p.ioptxws == 2) {
    xhl.value = e.xws_solid;
    e.xws_solid = 0.0;  // the solute is in the liquid, not in the solid
  }
  ep(1, 1) = xhl.value;
  ep(1, 2) = xhl.dpl;
  ep(1, 4) = xhl.dt;
  const SaltInput salt{xhl.value, xhl.dpl, xhl.dt};

  // Liquid density (law 15 of material 1).
  LawValue rhol{};
  if (p.ioptpl == 1)
    rhol = liquid_density(w.ch, m1.liquid_density_variant, m1.liquid_density, t, pl, salt, req);
  ep(2, 1) = rhol.value;
  ep(2, 2) = rhol.dpl;
  ep(2, 4) = rhol.dt;

  // Vapour density by the psychrometric law.
  LawValue rho_v{};
  if (p.iordxwg != 0) {
    const SaltInput vs = p.ioptxhl == 2 ? SaltInput{-a.depve(p.iordxhle + 1, e.iel), 0.0, 0.0} : salt;
    const LawValue pv = vapour_pressure(t, vs, req);
    rho_v = psychrometric_law(pl, pg, t, pv, rhol.value, req, p.lopt);
  }
  auto put = [&](int row, const LawValue& x) {
    ep(row, 1) = x.value;
    ep(row, 2) = x.dpl;
    ep(row, 3) = x.dpg;
    ep(row, 4) = x.dt;
  };
  put(3, rho_v);

  // Dry air in the gas (law 17 of material 1).
  LawValue rho_a{};
  if (p.iordrhog != 0)
    rho_a = gas_density(m1.gas_density_variant, m1.gas_density, pg, t, rho_v, req, 0.0, w.mem.gas);
  put(4, rho_a);

  // Vapour mass fraction and gas density.
  if (p.iordxwg != 0) put(5, vapour_mass_fraction(rho_v, rho_a, 0.0, req));
  if (p.iordrhog != 0) put(6, gas_density_sum(rho_v, rho_a, 0.0, req.value_only));

  // Dissolved air, and the liquid density corrected for it.
  if (p.iordxal != 0) {
    const LawValue xal =
        dissolved_air(m1.gas_density_variant, m1.gas_density, t, pg, rho_a, req, w.mem.gas);
    put(7, xal);
    ep(2, 1) = liquid_density_corr(m1.liquid_density_variant, m1.liquid_density, t, ep(2, 1),
                                   xal.value);
  }

  // Degree of saturation.
  const double por = a.depve(p.iordpor, e.iel);
  if (p.ioptpl == 1 || p.plcons > -1e10) {
    const int h = a.ihysmat.size() > 0 ? a.ihysmat(e.imat) : 0;
    HystSet set{};
    std::span<double> hs;
    if (h == 1) {
      hs = a.hyselem.column(e.iel);
      set = HystSet::from(hs);
    }
    const RetentionModel& r = w.material.retention;
    std::array<double, mpar> buf{};
    const LawParams p6 = r.for_element(a.elfactor, p.ndim, e.iel, buf);
    const RetentionInput in{pl, pg, t, por, salt};
    const LawValue sl = retention_curve(w.ch, h, r.variant, p6, r.q, in, req, p.lopt.ioptpc,
                                        w.mem.retention, h == 1 ? &set : nullptr);
    put(8, sl);
    if (h == 1) {
      hs[1] = set.s_last;
      hs[3] = set.sl_last;
    }
    if (p.ioptpl == 1) a.depve(p.iordsl + e.n, e.iel) = sl.value;
  }

  // Solid density.
  const SolidDensity sd = solid_density(
      w.material.solid.p, SolidInput{t, e.sm_old, e.xws_solid, pg, pl, por},
      SolidRequest{p.iopttemp, p.ioptdispl, p.ioptxws == 1 ? 1 : 0, req.value_only});
  ep(9, 1) = sd.rho;
  ep(9, 2) = sd.drho_dt;
  ep(9, 3) = sd.drho_dx;
  ep(9, 4) = sd.drho_dp;
}

}  // namespace porvane::flow
