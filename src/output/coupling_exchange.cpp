// The coupling exchange set of the output steps.
#include "output/coupling_exchange.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "boundary/bc_tables.hpp"
#include "boundary/distribute_bc.hpp"
#include "flow/hysteresis.hpp"

namespace porvane {

namespace {

constexpr double kelvin = 273.15;
// Molar masses in kg/mol, used below to turn vapour and air mass flows in kg/s into the gas molar
// flow in mol/s.
constexpr double water_molar_mass = 0.018;
constexpr double air_molar_mass = 0.02895;

// Example: i = 3 fills indices 4 and 5 of the block.
void set_pair(std::vector<double>& block, int i, double first, double second) {
  block[2 * (i - 1)] = first;
  block[2 * (i - 1) + 1] = second;
}

}  // namespace

// Pair blocks get two slots per node or element, the four boundary flows and qwnode/qanode one per
// node, and gradient ndim values per element, all zeroed.
ExchangeSet::ExchangeSet(int np, int ne, int nd)
    : numnp(np), numel(ne), ndim(nd),
      node_sat(2 * np, 0.0), node_rhol(2 * np, 0.0), node_water(2 * np, 0.0),
      node_tk(2 * np, 0.0), node_pg(2 * np, 0.0), elem_sat(2 * ne, 0.0), elem_por(2 * ne, 0.0),
      q_liquid(np, 0.0), q_gas_mol(np, 0.0), q_vapour(np, 0.0), q_air(np, 0.0),
      qwnode(np, 0.0), qanode(np, 0.0), gradient(static_cast<size_t>(nd) * ne, 0.0) {}

// Works in two passes. The element loop adds pore-volume-weighted saturations to every node, using
// the second slot of node_rhol to accumulate the pore volume. The node loop then divides by it and
// only afterwards overwrites that slot with the density, so the two loops must stay in this order.
void copy_velmora(Channels& ch, const RunData& rd, const ExchangeArrays& a, ExchangeState& st,
                  ExchangeSet& ex) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const int numnp = rd.dims.numnp, numel = rd.dims.numel;
  if (o.ioptpl == 0) fatal_stop(ch, rd.units.genout_unit, {" routine copy_velmora requires flow"});

  // Pore-volume means of the node saturations.
  for (int n = 1; n <= numnp; ++n) {
    // Both saturation slots and the pore-volume accumulator are zeroed, because the element loop
    // adds to them.
    set_pair(ex.node_sat, n, 0.0, 0.0);
    ex.node_rhol[2 * (n - 1) + 1] = 0.0;
  }
  for (int e = 1; e <= numel; ++e) {
    const int nn = a.nnel(e);
    if (nn < 1) continue;
    double v = 0.0;
    // The element volume is the sum of its integration-point volumes.
    for (int p = 1; p <= a.nvalel(e); ++p) v += a.ipvol(p, e);
    // Without a stored porosity, phi is 0, so the element adds no pore volume to its nodes.
    const double phi = q.iordpor > 0 ? a.depve(q.iordpor, e) : 0.0;
    const int m = a.imatel(e);
    const flow::RetentionModel& ret = a.models->material(m).retention;
    std::array<double, flow::mpar> p6buf{};
    const flow::LawParams p6 = ret.for_element(a.elanis, rd.dims.ndim, e, p6buf);
    // Hysteresis is used only when the material's flag is 1 and hysnode has room for four values,
    // every node and this material; otherwise the curve is evaluated without a set.
    const int h = m <= static_cast<int>(a.ihysmat.size()) ? a.ihysmat[m - 1] : 0;
    const bool hyst = h == 1 && a.hysnode.extent(1) >= 4 && a.hysnode.extent(2) >= numnp &&
                      a.hysnode.extent(3) >= m;
    // Each node of the element gets an equal share of its pore volume; for example v = 2, phi =
    // 0.3 and nn = 4 give 0.15 per node.
    const double share = v * phi / nn;
    for (int i = 1; i <= nn; ++i) {
      const int n = a.lnods(i, e);
      flow::RetentionInput in;
      const double pl1 = nodal_unknown(rd, a.unk2, n, q.iordpl);
      const double pg1 = o.ioptpg == 1 ? nodal_unknown(rd, a.unk2, n, q.iordpg) : info.pgcons;
      // With ioptpc 1, the liquid pressure passed to the curve is the stored unknown plus the gas
      // pressure.
      in.pl = o.ioptpc == 1 ? pl1 + pg1 : pl1;
      in.pg = pg1;
      in.t = o.iopttemp == 1 ? nodal_unknown(rd, a.unk2, n, q.iordt) : info.tcons;
      in.phi = phi;
      if (o.ioptxhl > 0 && q.iordxhl > 0) in.salt.w = a.depvn(2, q.iordxhl, n);
      flow::HystSet set;
      if (hyst)
        set = {a.hysnode(1, n, m), a.hysnode(2, n, m), a.hysnode(3, n, m), a.hysnode(4, n, m)};
      const double sr =
          flow::retention_curve(ch, hyst ? 1 : 0, ret.variant, p6, ret.q, in,
                                flow::LawRequest::values(), o.ioptpc == 1 ? 1 : 0,
                                st.laws.retention, hyst ? &set : nullptr)
              .value;
      // Values 2 and 4 of the set returned by the curve are written back, so the next evaluation
      // for this node and material starts from them.
      if (hyst) {
        a.hysnode(2, n, m) = set.s_last;
        a.hysnode(4, n, m) = set.sl_last;
      }
      // This is the element-node saturation stored at iordsl + i - 1; it is 0 when saturations are
      // not stored.
      const double sk = q.iordsl > 0 ? a.depve(q.iordsl + i - 1, e) : 0.0;
      ex.node_sat[2 * (n - 1)] += sk * share;
      ex.node_sat[2 * (n - 1) + 1] += sr * share;
      ex.node_rhol[2 * (n - 1) + 1] += share;
    }
  }
  for (int n = 1; n <= numnp; ++n) {
    // A node without pore volume (of no element, or of elements without porosity or volume)
    // keeps 0 saturations.
    const double pv = ex.node_rhol[2 * (n - 1) + 1];
    if (pv > 0.0) {
      ex.node_sat[2 * (n - 1)] /= pv;
      ex.node_sat[2 * (n - 1) + 1] /= pv;
    }
    // From here on the second slot of node_rhol becomes the end density; the pore volume it held
    // has already been used in the division above.
    const double r1 = q.iordrhol > 0 ? a.depvn(1, q.iordrhol, n) : 0.0;
    const double r2 = q.iordrhol > 0 ? a.depvn(2, q.iordrhol, n) : 0.0;
    set_pair(ex.node_rhol, n, r1, r2);
    // Water fraction of the liquid.
    double x1 = 0.0, x2 = 0.0;
    if (q.iordxhl > 0) {
      x1 += a.depvn(1, q.iordxhl, n);
      x2 += a.depvn(2, q.iordxhl, n);
    }
    if (q.iordxal > 0) {
      x1 += a.depvn(1, q.iordxal, n);
      x2 += a.depvn(2, q.iordxal, n);
    }
    // The water fraction is 1 minus the dissolved salt and air fractions; for example 0.02 and
    // 0.001 give 0.979.
    set_pair(ex.node_water, n, 1.0 - x1, 1.0 - x2);
    // Temperature in kelvin; a constant temperature is written at the first call.
    if (o.iopttemp == 1) {
      set_pair(ex.node_tk, n, nodal_unknown(rd, a.unk, n, q.iordt) + kelvin,
               nodal_unknown(rd, a.unk2, n, q.iordt) + kelvin);
    } else if (rd.ts.ntiter == 0 || !ex.temperatures_set) {
      set_pair(ex.node_tk, n, info.tcons + kelvin, info.tcons + kelvin);
    }
    // Gas pressure.
    if (o.ioptpg == 1)
      set_pair(ex.node_pg, n, nodal_unknown(rd, a.unk, n, q.iordpg), nodal_unknown(rd, a.unk2, n, q.iordpg));
    else
      set_pair(ex.node_pg, n, info.pgcons, info.pgcons);
  }
  ex.temperatures_set = true;
  // The end-of-step saturation needs a positive time weight.
  const double eps = rd.ts.epsilon;
  if (eps < 1e-15) {
    fatal_stop(ch, rd.units.genout_unit,
               {" Stop, cannot continue in ", " subr.  copy_velmora      ",
                " because epsilon=0        "});
  }
  // Element saturations and porosities.
  for (int e = 1; e <= numel; ++e) {
    const int nn = a.nnel(e);
    double sbar = 0.0, s1 = 0.0;
    if (nn >= 1 && q.iordsl > 0) {
      for (int i = 1; i <= nn; ++i) sbar += a.depve(q.iordsl + i - 1, e);
      sbar /= nn;
      const double nw = a.depve(q.iordsl + nn + 1, e);
      // The value stored at iordsl + nn + 1 is taken as (1 - eps) sbar + eps s1 and solved for s1;
      // for example nw = 0.6, sbar = 0.5 and eps = 0.5 give s1 = 0.7.
      s1 = (nw - (1.0 - eps) * sbar) / eps;
    }
    set_pair(ex.elem_sat, e, sbar, s1);
    // The pair is the value at iordpor + 1, then the value at iordpor; without a porosity position
    // the pair is left unchanged.
    if (q.iordpor > 0) set_pair(ex.elem_por, e, a.depve(q.iordpor + 1, e), a.depve(q.iordpor, e));
  }
}

// Boundary values are taken at theta between the start (unk) and end (unk2) levels. Each of a
// node's up to three flux slots assigns the node's four flows, so a node with several slots keeps
// the last slot's flows.
void exchange_bc_flows(Channels& ch, const RunData& rd, const ExchangeArrays& a, ExchangeState& st,
                       ExchangeSet& ex) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const int numnp = rd.dims.numnp;
  std::fill(ex.q_vapour.begin(), ex.q_vapour.end(), 0.0);
  std::fill(ex.q_air.begin(), ex.q_air.end(), 0.0);
  if (o.ioptpl == 1 || o.ioptpg == 1) {
    const double th = info.theta;
    const boundary::AtmContext ctx = boundary::atm_context(rd, a.atmdata);
    for (int n = 1; n <= numnp; ++n) {
      auto at_theta = [&](int p) {
        return th * nodal_unknown(rd, a.unk2, n, p) + (1.0 - th) * nodal_unknown(rd, a.unk, n, p);
      };
      auto depvar = [&](int pos) {
        flow::LawValue v;
        if (pos > 0) v.value = th * a.depvn(2, pos, n) + (1.0 - th) * a.depvn(1, pos, n);
        return v;
      };
      for (int j = 1; j <= 3; ++j) {
        const int t = a.ifluxnode(n, j);
        if (t <= 0) continue;  // an empty slot
        const auto P = [&](int k) { return a.pflux(k, t); };
        const double p20 = P(20);
        // The boundary kind comes from parameter 20, matched within 1e-10. Kind 5 uses the
        // atmospheric model, kinds 2 and 5 are scaled by the node's boundary quantity, and kind -1
        // by its nodal volume.
        const bool kind5 = std::abs(p20 - 5.0) < 1e-10;
        const bool kind2 = std::abs(p20 - 2.0) < 1e-10;
        const bool kindm1 = std::abs(p20 + 1.0) < 1e-10;
        double factor = 1.0;
        if (kind5 || kind2) {
          const double b = a.bcnodq(boundary::flux_column(rd, t), n);
          // A boundary quantity that is not positive leaves the factor at 1.
          factor = b > 0.0 ? b : 1.0;
        }
        // For kind -1 the factor becomes the nodal volume, or 0 when nodvol has no entry for this
        // node.
        if (kindm1) factor *= n <= static_cast<int>(a.nodvol.size()) ? a.nodvol[n - 1] : 0.0;
        const double pg = o.ioptpg == 1 ? at_theta(q.iordpg) : info.pgcons;
        const double xw = depvar(q.iordxwg).value;
        double ql = 0.0, qg = 0.0, xb = 0.0;
        if (kind5) {
          boundary::AtmNodeState s;
          s.pl = o.ioptpl == 1 ? at_theta(q.iordpl) : info.plcons;
          s.pg = pg;
          s.t = o.iopttemp == 1 ? at_theta(q.iordt) : info.tcons;
          s.sl.value = ex.second(ex.node_sat, n);
          s.rhol = depvar(q.iordrhol);
          s.rhog = depvar(q.iordrhog);
          s.omega = depvar(q.iordxwg);
          s.omegaa = depvar(q.iordxal);
          const boundary::AtmFlows fl = boundary::atm_boundary(
              ch, ctx, a.pflux.column(t), rd.ts.time - rd.ts.dtime, rd.ts.dtime, s, st.atm, st.laws.heat);
          ql = -fl.liquid_in;
          qg = fl.gas_out;
          xb = xw;
        } else {
          // The gas flow follows a linear law; for example P(4) = 1e-6, pg - P(3) = 1000 and P(2)
          // = 0 give 1e-3.
          if (o.ioptpg == 1) qg = P(4) * (pg - P(3)) - P(2);
          if (o.ioptpl == 1) {
            const double pl = nodal_unknown(rd, a.unk2, n, q.iordpl);
            // A negative P(11) selects the seepage law, with |P(11)| as coefficient; otherwise the
            // linear law uses P(10) as the outer pressure. Both take the end liquid pressure, not
            // the theta value.
            if (P(11) < 0.0) {
              double h = P(19);
              ql = boundary::seepage_law(P(9), std::abs(P(11)), h, P(10), pl, pl, 1.0).q;
            } else {
              ql = P(11) * (pl - P(10)) - P(9);
            }
          }
          // A negative P(1) scales the node's vapour fraction by |P(1)|; a non-negative P(1) is
          // the boundary's own fraction.
          xb = P(1) < 0.0 ? std::abs(P(1)) * xw : P(1);
        }
        // Gas split into water vapour and air by the vapour fraction of the node (outflow)
        // or of the boundary (inflow).
        const double xv = q.iordxwg != 0 ? (qg > 0.0 ? xw : xb) : 0.0;
        const double vapour = qg * xv, air = qg * (1.0 - xv);
        // For example, 0.02895 kg/s of air plus 0.018 kg/s of vapour give 2 mol/s.
        const double molar = air / air_molar_mass + vapour / water_molar_mass;
        // The negation makes entering flows positive; the atmospheric liquid inflow is therefore
        // negated twice and stays positive.
        ex.q_liquid[n - 1] = -factor * ql;
        ex.q_gas_mol[n - 1] = -factor * molar;
        ex.q_vapour[n - 1] = -factor * vapour;
        ex.q_air[n - 1] = -factor * air;
      }
    }
  }
  // The nodal water and air flows that the gas-phase flows complete (kg/s, entering positive).
  for (int n = 0; n < numnp; ++n) {
    ex.qwnode[n] = ex.q_liquid[n] + ex.q_vapour[n];
    ex.qanode[n] = ex.q_air[n];
  }
}

// Types with an entry return fixed weights whatever np is; for example a two-dimensional type 2
// gives 0.25. Any other type falls back to 1/np.
double gradient_point_weight(int ndim, int ltype, int np) {
  if (ndim == 2) {
    switch (ltype) {
      case 1: case 3: case 8: return 1.0;
      case 4: case 6: return 0.5;
      case 2: case 5: return 0.25;
      default: break;
    }
  } else if (ndim == 3) {
    switch (ltype) {
      case 1: return 1.0;
      case 2: return 0.5;
      case 25: return 0.3333;  // wedges: rounded weights, not 1/3 and 1/6
      case 26: return 0.1666;
      case 3: return 0.125;
      default: break;
    }
  }
  return 1.0 / np;
}

// The gradient is zeroed first, so a pos below 1 leaves zeros. Each element sums, over its points
// and nodes, the shape gradient times the theta-weighted nodal unknown times the point weight.
void exchange_gradient(const RunData& rd, const ExchangeArrays& a, int pos, ExchangeSet& ex) {
  const int ndim = rd.dims.ndim;
  const double th = rd.info.theta;
  std::fill(ex.gradient.begin(), ex.gradient.end(), 0.0);
  if (pos < 1) return;
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const int nn = a.nnel(e);
    // The point count is capped by gradn's second extent, so only points with stored shape
    // gradients take part.
    const int np = std::min<int>(a.nvalel(e), a.gradn.extent(2));
    if (nn < 1 || np < 1) continue;
    const double w = gradient_point_weight(ndim, a.ltype(e), np);
    for (int p = 1; p <= np; ++p)
      for (int k = 1; k <= nn; ++k) {
        const int n = a.lnods(k, e);
        const double u = (1.0 - th) * nodal_unknown(rd, a.unk, n, pos) + th * nodal_unknown(rd, a.unk2, n, pos);
        for (int d = 1; d <= ndim; ++d)
          ex.gradient[static_cast<size_t>(e - 1) * ndim + d - 1] +=
              a.gradn((k - 1) * ndim + d, p, e) * u * w;
      }
  }
}

}  // namespace porvane
