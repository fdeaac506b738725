// Accumulation terms of the water, air, energy and solute balances of an element: the contents
// and salt shares at the element state, the coupling to the volumetric strain of the skeleton,
// and the change of the contents over the step lumped to the element's nodes.
#include <algorithm>
#include <array>
#include <cmath>

#include "elements/mech_kernels.hpp"
#include "flow/flow_element_terms.hpp"
#include "system/global_matrix.hpp"

namespace porvane::flow::detail {

namespace {

// What a unit volume of the phases holds at one state: values with their derivatives (Dv), or
// values alone (double) where no derivative is wanted.
template <class T>
struct ContentsOf {
  // Per unit volume: tw and ta are water and air in the pores, ms and mx are pure solid and salt
  // in the solid (rhos split by xws), ssalt is dissolved salt, el, eg and es are phase energies,
  // and c is the solute value set by the caller. Fields whose option is off stay zero.
  T sl, sg, rhol, rhog, xws, c;
  T tw, ta, el, eg, es, ms, mx, ssalt;
};
using Contents = ContentsOf<Dv>;

// Maps a derivative slot to whether its unknown is solved; every slot other than cpl, cpg and ct
// counts as the solid-salt slot, which is solved for ioptxws 1 or 2.
bool col_solved(const FlowParams& p, int c) {
  switch (c) {
    case cpl: return p.ioptpl == 1;
    case cpg: return p.gas();
    case ct: return p.iopttemp == 1;
    default: return p.ioptxws == 1 || p.ioptxws == 2;
  }
}
int col_dof(const FlowParams& p, int c) {
  switch (c) {
    case cpl: return p.iordpl;
    case cpg: return p.iordpg;
    case ct: return p.iordt;
    default: return p.iordxws;
  }
}
// Drops slopes toward unsolved unknowns; the salt slot survives only for ioptxws = 1.
void mask(const FlowParams& p, Dv& x) {
  if (p.ioptpl != 1) x.d[cpl] = 0.0;
  if (!p.gas()) x.d[cpg] = 0.0;
  if (p.iopttemp != 1) x.d[ct] = 0.0;
  if (p.ioptxws != 1) x.d[cx] = 0.0;
}

// Contents from the state values: sl, rhol, xhl, xal, xwg, rhog, rhos, xws and the energies.
// The value of every Dv operation is formed from the values alone, so the double form gives
// the values of the Dv form bit for bit.
template <class T>
struct EnergiesOf {
  T eh, ea, ew, ev, eag, es, ex;
};
using Energies = EnergiesOf<Dv>;
// Strips the slopes so contents can run in its double form for the old level.
EnergiesOf<double> values_of(const Energies& e) {
  return {e.eh.v, e.ea.v, e.ew.v, e.ev.v, e.eag.v, e.es.v, e.ex.v};
}
template <class T>
ContentsOf<T> contents(const FlowParams& p, const T& sl, const T& rhol, const T& xhl,
                       const T& xal, const T& xwg, const T& rhog, const T& rhos, const T& xws,
                       const EnergiesOf<T>& en) {
  // Starts from zero, so tw, ssalt and the energies stay zero when their options are off, and c is
  // always left for the caller.
  ContentsOf<T> c{};
  c.sl = sl;
  c.sg = 1.0 - sl;
  c.rhol = rhol;
  c.rhog = rhog;
  c.xws = xws;
  // Liquid mass fraction of water is what salt and air leave: xal = 0.01 and xhl = 0.1 give 0.89.
  const T xwl = 1.0 - xal - xhl;
  const T xag = 1.0 - xwg;
  if (p.ioptpl == 1) {
    c.tw = c.sg * rhog * xwg + sl * rhol * xwl;
    c.ms = rhos * (1.0 - xws);
    c.mx = rhos * xws;
    if (p.ioptxhl == 1) c.ssalt = sl * xhl * rhol;
  } else {
    // Without liquid pressure, the whole solid density counts as pure solid and no salt is split
    // off.
    c.ms = rhos;
  }
  c.ta = c.sg * rhog * xag + sl * rhol * xal;
  if (p.iopttemp == 1) {
    if (p.ioptpl == 1) c.el = rhol * (xhl * en.eh + xal * en.ea + xwl * en.ew);
    if (p.iordrhog != 0) c.eg = rhog * (xwg * en.ev + xag * en.eag);
    c.es = rhos * ((1.0 - xws) * en.es + xws * en.ex);
  }
  return c;
}

// Contents as values with zero derivatives.
Contents without_slopes(const ContentsOf<double>& v) {
  // The order must follow the field order of ContentsOf, because this is aggregate initialisation.
  return {Dv::of(v.sl), Dv::of(v.sg), Dv::of(v.rhol), Dv::of(v.rhog), Dv::of(v.xws),
          Dv::of(v.c),  Dv::of(v.tw), Dv::of(v.ta),   Dv::of(v.el),   Dv::of(v.eg),
          Dv::of(v.es), Dv::of(v.ms), Dv::of(v.mx),   Dv::of(v.ssalt)};
}

Energies energies(const FlowParams& p, double pg, double t, FlowWork& w) {
  Energies en;
  // Without temperature, the energies stay default-constructed.
  if (p.iopttemp != 1) return en;
  const IceEnergies ie = liquid_ice_energy(t, p.ioptxhl, w.mem.heat);
  en.eh = {ie.e2, {0, 0, ie.de2_dt, 0}};
  en.ea = {ie.e3, {0, 0, ie.de3_dt, 0}};
  en.ew = {ie.ew, {0, 0, ie.dew_dt, 0}};
  if (p.iordrhog != 0) {
    const GasEnergies ge = gas_energy(w.shared.gas_density_variant, w.shared.gas_density, pg, t,
                                      false, w.mem.gas);
    en.ev = {ge.hv, {0, 0, ge.dhv_dt, 0}};
    // Only the air enthalpy in the gas also carries a gas-pressure slope, and only when gas
    // pressure is solved.
    en.eag = {ge.hg, {0, p.gas() ? ge.dhg_dpg : 0.0, ge.dhg_dt, 0}};
  }
  const PhaseEnergies pe = liquid_energy(w.material.solid.variant, w.material.solid.p, t);
  en.es = {pe.es, {0, 0, pe.des_dt, 0}};
  en.ex = {pe.el, {0, 0, pe.del_dt, 0}};
  return en;
}

}  // namespace

void storage_terms(const FlowParams& p, const FlowArrays& a, GlobalMatrix& gm,
                   const FlowElement& e, FlowWork& w) {
  auto& val = w.val;
  const int n = e.n;
  const double eps = p.epsilon, dt = p.ts->dtime, por = val.por;
  const LawRequest req = p.req();

  // Contents and salt shares at the element state.
  const Energies een = energies(p, e.pg_th, e.t_th, w);
  val.eh = een.eh.v;
  val.ea = een.ea.v;
  val.ew = een.ew.v;
  val.deh = een.eh.d[ct];
  val.dea = een.ea.d[ct];
  val.dew = een.ew.d[ct];
  val.ev = een.ev.v;
  val.eag = een.eag.v;
  val.dev = een.ev.d[ct];
  val.deag = een.eag.d[ct];
  val.deag_dpg = een.eag.d[cpg];
  val.es = een.es.v;
  val.ex = een.ex.v;
  val.des = een.es.d[ct];
  val.dex = een.ex.d[ct];
  // The solid salt fraction has a slope only toward the salt unknown, and only when it is solved.
  const Dv xws_e{e.xws_solid, {0, 0, 0, p.ioptxws == 1 ? 1.0 : 0.0}};
  const Contents ce = contents(p, Dv::of(val.sl), ep_value(w, 2), ep_value(w, 1), ep_value(w, 7),
                               ep_value(w, 5), ep_value(w, 6), ep_value(w, 9), xws_e, een);
  val.el = LawValue{ce.el.v, ce.el.d[cpl], ce.el.d[cpg], ce.el.d[ct]};
  val.eg = LawValue{ce.eg.v, ce.eg.d[cpl], ce.eg.d[cpg], ce.eg.d[ct]};
  // Pure solid left after the dissolved salt; each share is counted against it.
  const Dv d = ce.ms - ce.ssalt;
  // Rejects zero, NaN and infinite denominators; the negated comparison also catches NaN.
  if (!(std::abs(d.v) > 0.0) || !std::isfinite(d.v)) {
    // No pure solid left to count the salt against: outside the supported states.
    w.failed = 1;
    w.failed_element = true;
    return;
  }
  // Share of each balance per unit of pure solid: tw = 0.3, mx = 0.1 and d = 2 give s[1] = 0.1.
  // Slot 0 is unused.
  std::array<Dv, 5> s{};
  s[1] = (ce.tw - ce.mx) / d;
  s[2] = ce.ta / d;
  if (p.iopttemp == 1) s[3] = (ce.sl * ce.el + ce.sg * ce.eg - ce.es) / d;
  if (p.ioptxws == 1) s[4] = (-1.0 * ce.mx) / d;
  auto& out = w.out.shares;
  // Layout: out[0] is 1/d, out[1..4] are the share values, and share k's slope toward slot c is at
  // 5 + 4(k - 1) + c (share 2, slot 1 is at index 10).
  out[0] = 1.0 / d.v;
  for (int k = 1; k <= 4; ++k) {
    mask(p, s[static_cast<std::size_t>(k)]);
    out[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(k)].v;
    for (int c = 0; c < 4; ++c)
      out[static_cast<std::size_t>(5 + 4 * (k - 1) + c)] = s[static_cast<std::size_t>(k)].d[static_cast<std::size_t>(c)];
  }
  const double henry = w.material.gas_density.solute_henry;
  if (p.ioptxws == 2 && henry > 0.0) {
    if (!(e.pg_th > 0.0)) {
      w.failed = 1;
      w.failed_element = true;
      return;
    }
    // kappa falls with the gas pressure: doubling pg_th halves it, hence the positive-pressure
    // check above.
    val.kappa = henry * 0.018 / (0.02895 * e.pg_th);
  }

  // Rows that are solved, with the share each counts the salt with.
  struct Row {
    int dof;
    int share;  // 0: none
  };
  std::array<Row, 4> rows{};
  int nrows = 0;
  if (p.ioptpl == 1) rows[static_cast<std::size_t>(nrows++)] = {p.iordpl, 1};
  if (p.gas()) rows[static_cast<std::size_t>(nrows++)] = {p.iordpg, 2};
  if (p.iopttemp == 1) rows[static_cast<std::size_t>(nrows++)] = {p.iordt, 3};
  if (p.ioptxws == 1) rows[static_cast<std::size_t>(nrows++)] = {p.iordxws, 4};
  // At most four rows, since ioptxws 1 and 2 exclude each other. The solute row of ioptxws = 2
  // uses no share.
  if (p.ioptxws == 2) rows[static_cast<std::size_t>(nrows++)] = {p.iordxws, 0};
  // Second order starts only after the element's first step, and then doubles the storage factor.
  const bool so_active = p.second_order() && p.ts->nstep > e.nstep0;
  const double fac2 = so_active ? 2.0 : 1.0;
  // unkinc holds a second block of rates after the numnp·ndf unknowns.
  const auto numnu = static_cast<std::size_t>(p.numnp) * static_cast<std::size_t>(p.ndf);

  // Volumetric-strain coupling.
  if (p.ioptdispl == 1 && w.material.construction.strain_coupling) {
    const double sw = w.shared.strain_increment;
    const int nd = p.ndim;
    // csum sums the coupling matrices of all points, with nd·n displacement rows by n nodes.
    FView<double, 2> csum(w.csum.data(), nd * n, n);
    FView<double, 2> cp(w.cbuf.data(), nd * n, n);
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= nd * n; ++i) csum(i, j) = 0.0;
    // Selects the three normal strain components, so only the volumetric part couples.
    static constexpr std::array<double, 6> mvec{1, 1, 1, 0, 0, 0};
    const FView<const double, 1> mv(mvec.data(), 6);
    const auto ge = elem_gradn(a, e.iel);
    for (int pt = 1; pt <= e.npts; ++pt) {
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= nd * n; ++i) cp(i, j) = 0.0;
      coupling_matrix(p.ed, n, e.ltype, mv, gradn_column(ge, pt),
                      FView<const double, 2>(bmat_point(a.bmat, pt)), a.volgp(pt, e.iel), cp);
      for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= nd * n; ++i) csum(i, j) += cp(i, j);
    }
    // Volumetric strain increment weighted by N_i.
    for (int i = 1; i <= n; ++i) {
      double vi = 0.0;
      for (int j = 1; j <= n; ++j) {
        const int node = e.nodes[static_cast<std::size_t>(j - 1)];
        for (int c = 1; c <= nd; ++c) {
          const auto q = static_cast<std::size_t>(eqn(p, node, c) - 1);
          const double du = a.unk2[q] - a.unk[q];
          const double vel = a.unkinc.empty() ? 0.0 : a.unkinc[numnu + q];
          double inc;
          // The increment is 2Δu - dt·v under second order, Δu when there is no strain increment,
          // and else dt·v from the rates.
          if (so_active) inc = 2.0 * du - dt * vel;
          else if (sw == 0.0) inc = du;
          else inc = dt * vel;
          vi += csum((j - 1) * nd + c, i) * inc;
        }
      }
      w.v[static_cast<std::size_t>(i - 1)] = vi;
    }
    const Dv xws2{e.xws_th, {0, 0, 0, 1.0}};
    Dv sl_e = Dv::of(val.sl);
    for (int r = 0; r < nrows; ++r) {
      const Row& row = rows[static_cast<std::size_t>(r)];
      Dv c;
      switch (row.share) {
        // Content that moves with the skeleton for each row, with salt counted through the row's
        // share.
        case 1: c = ce.mx + ce.ms * s[1]; break;
        case 2: c = ce.ms * s[2]; break;
        case 3: c = ce.es + ce.ms * s[3]; break;
        case 4: c = ce.mx + ce.ms * s[4]; break;
        default: {
          Dv rhog = ep_value(w, 6);
          // The solute row keeps the gas-density slope toward pg only when ioptpg = 1.
          if (p.ioptpg != 1) rhog.d[cpg] = 0.0;
          c = (sl_e * ce.rhol + val.kappa * ((1.0 - sl_e) * rhog)) * xws2;
        }
      }
      for (int i = 1; i <= n; ++i)
        add_rhs(p, a, e.nodes[static_cast<std::size_t>(i - 1)], row.dof,
                -c.v / dt * w.v[static_cast<std::size_t>(i - 1)]);
      // Displacement columns enter the matrix only when the strain is taken from Δu.
      if (sw == 0.0)
        gm.assemble_scalar_coupling(n, e.nodes, fac2 * c.v / dt, FView<const double, 2>(csum), row.dof);
      for (int u = 0; u < 4; ++u) {
        if (!col_solved(p, u)) continue;
        double f = eps / (n * dt) * c.d[static_cast<std::size_t>(u)];
        // Slopes toward pl are scaled by val.c2, as in the other pl columns.
        if (u == cpl) f *= val.c2;
        gm.assemble_vec(n, e.nodes, f, std::span<const double>(w.v.data(), static_cast<std::size_t>(n)),
                        col_dof(p, u), row.dof);
      }
    }
  }

  // Lumped nodal storage.
  double f = e.ve / (n * dt) * fac2;
  if (e.ltype == 8 && p.iflag2 == 3) f = 0.0;
  const FView<const double, 3> dv(a.depvn);
  std::array<double, mpar> p6buf{};
  const RetentionModel& ret = w.material.retention;
  const LawParams p6 = ret.for_element(a.elfactor, p.ndim, e.iel, p6buf);
  const LawParams p66 = ret.q;
  const int v6 = ret.variant;
  // Hysteresis applies only when the material's ihysmat entry is 1; an empty table means no
  // hysteresis.
  const int h = a.ihysmat.size() > 0 ? a.ihysmat(e.imat) : 0;
  const LawParams p10 = w.material.solid.p;
  const double rf = w.material.diffusion.retardation;
  // The laws of a node are evaluated once for the elements that share its inputs bit for bit.
  NodalLawCache& nl = w.nodal_laws;
  nl.begin_element(p.numnp, v6, p6, p66, p.lopt.ioptpc, p10);
  Dv slsum{};
  const auto un = static_cast<std::size_t>(n);
  for (int k = 1; k <= n; ++k) {
    const int node = e.nodes[static_cast<std::size_t>(k - 1)];
    const auto uk = static_cast<std::size_t>(k - 1);
    std::array<Contents, 2> lv;
    const std::array<NodeState, 2> ns{cached(w, k, 1), cached(w, k, 2)};
    for (int level = 1; level <= 2; ++level) {
      const NodeState& st = ns[static_cast<std::size_t>(level - 1)];
      // Position 0 yields a zero Dv. Slopes are read only at the new level, from the depvn rows
      // given by idvnpl, idvnpg and idvnt.
      auto dep = [&](int pos) {
        Dv r{};
        if (pos == 0) return r;
        r.v = dv(level, pos, node);
        if (level == 2) {
          if (p.idvnpl > 0) r.d[cpl] = dv(p.idvnpl, pos, node);
          if (p.idvnpg > 0) r.d[cpg] = dv(p.idvnpg, pos, node);
          if (p.idvnt > 0) r.d[ct] = dv(p.idvnt, pos, node);
        }
        return r;
      };
      Dv xwg{}, xhl{}, xal{}, rhol{}, rhog{}, sl{};
      if (p.ioptpl == 1) {
        xwg = dep(p.iordxwg);
        xhl = dep(p.iordxhl);
        xal = dep(p.iordxal);
        rhol = dep(p.iordrhol);
      }
      if (p.iordrhog != 0) rhog = dep(p.iordrhog);
      if (p.ioptpl == 1) {
        if (level == 1) {
          // The old saturation is the element's stored per-node value k.
          sl = Dv::of(a.depve(p.iordsl + k - 1, e.iel));
        } else {
          HystSet set{};
          auto hs = h == 1 ? a.hysnode.column(node, e.imat) : std::span<double>{};
          if (h == 1) set = HystSet::from(hs);
          const RetentionInput in{st.pl, st.pg, st.t, por, SaltInput{xhl.v, xhl.d[cpl], xhl.d[ct]}};
          sl = Dv::of(h == 1 ? retention_curve(w.ch, h, v6, p6, p66, in, req, p.lopt.ioptpc,
                                               w.mem.retention, &set)
                             : nl.retention(node, in, req, w.mem.retention));
          // The hysteretic path writes its last state back into the node's column.
          if (h == 1) {
            hs[1] = set.s_last;
            hs[3] = set.sl_last;
          }
        }
      }
      const double x = p.ioptxws == 1 ? st.xws : 0.0;
      // The old level asks for values only, with sm_old. The new level asks for the temperature
      // and salt slopes of solved unknowns, unless ivalueonly is 1.
      const SolidDensity sd = nl.solid_density(
          node, level, SolidInput{st.t, level == 1 ? e.sm_old : e.sm_new, x, st.pg, st.pl, por},
          SolidRequest{level == 2 ? p.iopttemp : 0, 0, level == 2 && p.ioptxws == 1 ? 1 : 0,
                       level == 1 || p.ivalueonly == 1});
      const Dv rhos{sd.rho, {0, 0, sd.drho_dt, sd.drho_dx}};
      const Energies en = energies(p, st.pg, st.t, w);
      Contents& c = lv[static_cast<std::size_t>(level - 1)];
      if (level == 1) {
        // The old level holds values only: derivatives are taken at the new level.
        c = without_slopes(contents(p, sl.v, rhol.v, xhl.v, xal.v, xwg.v, rhog.v, rhos.v, x,
                                    values_of(en)));
        c.c = Dv::of(st.xws);
      } else {
        // New-level contents carry slopes, with xws differentiated toward the salt unknown.
        c = contents(p, sl, rhol, xhl, xal, xwg, rhog, rhos, Dv{x, {0, 0, 0, 1.0}}, en);
        c.c = Dv{st.xws, {0, 0, 0, 1.0}};
      }
    }
    const Contents& o = lv[0];
    const Contents& nw = lv[1];
    // Change of pure solid and dissolved salt over the step.
    const Dv dms = (1.0 - por) * (nw.ms - o.ms) + por * (nw.ssalt - o.ssalt);
    for (int r = 0; r < nrows; ++r) {
      const Row& row = rows[static_cast<std::size_t>(r)];
      Dv rr;
      switch (row.share) {
        case 1: rr = por * (nw.tw - o.tw) + (1.0 - por) * (nw.mx - o.mx); break;
        case 2: rr = por * (nw.ta - o.ta); break;
        case 3: {
          rr = (1.0 - por) * (nw.es - o.es) +
               por * ((nw.sl * nw.el + nw.sg * nw.eg) - (o.sl * o.el + o.sg * o.eg));
          if (p.iordrhog != 0) {
            const Dv pgn{ns[1].pg, {0, 1.0, 0, 0}};
            // Subtracts the pressure work sg (pg_new - pg_old) scaled by por·1e6; only the new pg
            // carries a slope.
            rr = rr - (por * 1e6) * (nw.sg * (pgn - Dv::of(ns[0].pg)));
          }
          break;
        }
        case 4: rr = (1.0 - por) * (nw.mx - o.mx); break;
        default: {
          auto solute = [&](const Contents& c) {
            // Liquid solute carries the retardation factor rf and gas solute carries kappa.
            return rf * (c.sl * c.rhol * c.c) + val.kappa * (c.sg * c.rhog * c.c);
          };
          rr = por * (solute(nw) - solute(o));
        }
      }
      Dv sr{};
      if (row.share != 0) sr = s[static_cast<std::size_t>(row.share)];
      // The rate without the salt term is kept for the rate vector below.
      const double rate_part = rr.v;
      rr = rr + sr.v * dms;
      add_rhs(p, a, node, row.dof, -f * rr.v);
      for (int u = 0; u < 4; ++u) {
        if (!col_solved(p, u)) continue;
        double ca = f * rr.d[static_cast<std::size_t>(u)];
        // Slopes of the share itself, taken at the element state and weighted by eps/n.
        double cb = f * (eps / n) * dms.v * sr.d[static_cast<std::size_t>(u)];
        if (u == cpl) {
          ca *= ns[1].c2;
          cb *= val.c2;
        }
        // ca goes to node k's own column and cb to the element's columns, each with its pl
        // scaling.
        gm.assemble_nodal(k, n, e.nodes, ca, cb, col_dof(p, u), row.dof);
      }
      // Stores the per-node rate without the doubling of second order.
      if (p.second_order() && !a.unkinc.empty())
        a.unkinc[numnu + static_cast<std::size_t>(eqn(p, node, row.dof) - 1)] += f * rate_part / fac2;
    }
    // Heat released in a joint element (tenth history variable of its first point).
    if (p.iopttemp == 1 && p.ndim == 2 && e.ltype == 16 && a.hvar.size() > 0 && a.hvar.extent(1) >= 10)
      add_rhs(p, a, node, p.iordt, a.hvar(10, 1, e.iel) / (dt * n));
    // Accumulates the solid-mass change, divided by the pure-solid content d, per node for
    // porosity updating.
    if ((p.ioptxhl == 1 || p.ioptxws == 1) && p.iupdpor == 1 && !a.salt_acc.empty())
      a.salt_acc[static_cast<std::size_t>(node - 1)] += f * w.out.shares[0] * dms.v;

    // Time-weighted nodal saturation.
    const double slw = eps * nw.sl.v + (1.0 - eps) * o.sl.v;
    slsum = slsum + Dv{slw, nw.sl.d};
    // nodal_sl holds four blocks of n: values, then the slopes toward pl, pg and T. nodal_p holds
    // two blocks: pl, then pg.
    w.nodal_sl[uk] = slw;
    w.nodal_sl[un + uk] = nw.sl.d[cpl];
    w.nodal_sl[2 * un + uk] = nw.sl.d[cpg];
    w.nodal_sl[3 * un + uk] = nw.sl.d[ct];
    w.nodal_p[uk] = eps * ns[1].pl + (1.0 - eps) * ns[0].pl;
    w.nodal_p[un + uk] = eps * ns[1].pg + (1.0 - eps) * ns[0].pg;
  }
  if (p.ioptpl == 1) {
    const double mean = slsum.v / n;
    // The element mean goes after the n per-node slots. With ioptpc -1 or -2 it also replaces the
    // saturation of the element state.
    a.depve(p.iordsl + n + 1, e.iel) = mean;
    if (p.ioptpc == -1 || p.ioptpc == -2) val.sl.value = mean;
  }
}

}  // namespace porvane::flow::detail
