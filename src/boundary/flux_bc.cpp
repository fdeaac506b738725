// Flux boundary conditions of kinds 1, -1, -3 and 2: parameters in time, node weights, the
// liquid, gas and energy terms, the heat term and the solute terms.
#include "boundary/flux_bc.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "boundary/distribute_bc.hpp"

namespace porvane::boundary {

namespace {

using flow::LawValue;

// Column-marker range of a parameter that names a column of the time table (-99903: column 3).
bool column_marker(double p) { return p >= -99999.00001 && p <= -99900.99999; }

// Flux kinds handled here.
bool ordinary_kind(int k) { return k == 1 || k == -1 || k == -3 || k == 2; }

// Ramp fraction of the current interval at t*; 1 for an interval of zero length.
double ramp_fraction(const TimeState& ts, double tstar) {
  return ts.timef == ts.timei ? 1.0 : (tstar - ts.timei) / (ts.timef - ts.timei);
}

// A nodal dependent variable: current value (value 2) and derivatives; 0 where not stored.
LawValue nodal_var(const RunData& rd, FView<const double, 3> depvn, int pos, int n) {
  LawValue v;
  if (pos <= 0) return v;
  const StoragePositions& q = rd.seq;
  v.value = depvn(2, pos, n);
  if (q.idvnpl > 0) v.dpl = depvn(q.idvnpl, pos, n);
  if (q.idvnpg > 0) v.dpg = depvn(q.idvnpg, pos, n);
  if (q.idvnt > 0) v.dt = depvn(q.idvnt, pos, n);
  return v;
}

// The node's rows of the system: R += x is grhs -= x; add(row, col, c1, c2) calls
// assemble_nodal with the coefficients, the liquid-pressure column scaled by dPl/du.
struct NodeRows {
  const RunData& rd;
  const BcArrays& a;
  const ElementBc& el;
  GlobalMatrix& gm;
  int k;       // position of the node in the element's node list
  int n;       // global node
  double e;    // dPl/du (1 unless the liquid pressure is transformed)
  void rhs(int row, double x) const {
    if (row <= 0) return;
    const std::size_t eq = static_cast<std::size_t>(n - 1) * rd.dims.ndf + row - 1;
    if (a.rhs_journal != nullptr)
      a.rhs_journal->add(eq, -x);
    else
      a.grhs[eq] -= x;
  }
  void add(int row, int col, double c1, double c2) const {
    if (row <= 0 || col <= 0) return;
    if (col == rd.seq.iordpl) {
      c1 *= e;
      c2 *= e;
    }
    gm.assemble_nodal(k, el.nnel(), el.nodes, c1, c2, col, row);
  }
};

// Upwinded specific energy of a flow: at the node's temperature when it leaves, at the outside
// temperature (without slope) when it enters, none when it is 0.
struct Upwind {
  double e = 0.0, de = 0.0;
};
Upwind upwind(double j, double e_node, double de_node, double e_out) {
  if (j > 0.0) return {e_node, de_node};
  if (j < 0.0) return {e_out, 0.0};
  return {};
}

// The parameters P1..P40 of a type after their evaluation at t* (P[k] is parameter k).
using Params = std::array<double, 41>;

void heat_term(Channels& ch, const RunData& rd, const BcArrays& a, const NodeRows& rows, int f,
               double w, double tstar, double r) {
  const int n = rows.n;
  Params P{};
  for (int k = 1; k <= 40; ++k) P[k] = a.pflux(k, f);
  for (int k : {14, 15, 16, 17, 18, 36})
    if (P[k] == -999.0) P[k] = bcf_lookup(ch, a.bcf, k, tstar);
  for (int k : {14, 15, 36, 16, 17, 18})
    if (column_marker(P[k])) P[k] = bcf_lookup(ch, a.bcf, -static_cast<int>(std::lround(P[k] + 99900.0)), tstar);
  P[14] += P[34] * r;
  P[15] += P[35] * r;
  P[18] += P[39] * r;
  const double z = a.coord(rd.dims.ndim, n);
  if (std::abs(P[31]) > 1e-10 && z <= P[18]) {
    P[14] = 0.0;
    P[15] = P[36];
  }
  double gamma = P[16];
  bool seepage = false;
  if (P[16] < 0.0) {
    gamma = std::abs(P[16]);
    seepage = true;
  }
  if (std::abs(P[20] + 3.0) < 1e-10) P[15] -= 0.04125 * z;
  // Time factor of the heat flow: exp(-lambda t*) or t*^lambda (from t* > 0 on).
  if (P[17] > 0.0)
    P[14] *= std::exp(-tstar * P[17]);
  else if (P[17] < 0.0 && tstar > 0.0)
    P[14] *= std::pow(tstar, P[17]);
  const int it = rd.seq.iordt;
  const double t = nodal_unknown(rd, a.unk2, n, it), told = nodal_unknown(rd, a.unk, n, it);
  double jh = -P[14] - (P[15] - t) * gamma, djh = gamma;
  if (seepage) {
    const SeepageFlow s = seepage_law(P[14], gamma, P[19], P[15], t, told, 1.0);
    jh = s.q;
    djh = s.dq;
  }
  rows.rhs(it, w * jh);
  rows.add(it, it, w * djh, 0.0);
}

// The chemistry block of the element: nc components, B(nc nnel, nc nnel).
struct ChemBlock {
  int nc = 0;
  FView<double, 2> b;
};

void chemistry_terms(Channels& ch, const RunData& rd, const NodeRows& rows, int f, double w,
                     BoundaryState& st, const ChemBlock& cb, int ib, double jg, double jl,
                     bool seep_l, double betag, double rhog, double rhog0, double rhol,
                     double rhol0, double betal);

// The mass part of one type at one node: the parameters of the type at this time and place,
// their checks, the liquid, gas and energy terms and the solute terms.
void mass_terms(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
                const NodeRows& rows, int f, double w, double tstar, double r, double sl,
                BoundaryState& st, const ChemBlock& cb) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const int n = rows.n;
  const bool gas = o.ioptpg == 1 || o.ioptpg == 2;
  const bool liquid = o.ioptpl == 1;
  const bool temp = o.iopttemp == 1;

  // The parameters P1 .. P40 of the type as stored.
  Params P{};
  for (int k = 1; k <= 40; ++k) P[k] = a.pflux(k, f);
  // Vapour transfer coefficient growing with the saturation.
  if (P[25] > 0.0) P[5] = P[25] + sl * P[5] * std::exp(std::pow(sl, P[26]) - 1.0);
  // A parameter that holds -999 takes its value from its own column of the time table.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 36})
    if (P[k] == -999.0) P[k] = bcf_lookup(ch, a.bcf, k, tstar);
  // A parameter that holds -999nn takes its value from column nn of the time table.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 18, 36})
    if (column_marker(P[k]))
      P[k] = bcf_lookup(ch, a.bcf, -static_cast<int>(std::lround(P[k] + 99900.0)), tstar);
  // Liquid pressure of the start of the step (-998) or of the interval (-997), moved towards
  // P30 over the interval.
  bool replaced = false;
  if (P[10] == -998.0) {
    P[10] = q.iordpl > 0 ? nodal_unknown(rd, a.unk, n, q.iordpl) : info.plcons;
    replaced = true;
  }
  if (P[10] == -997.0) {
    P[10] = a.pl_interval.empty() ? info.plcons : a.pl_interval[n - 1];
    replaced = true;
  }
  // Ramps: P2, P3, P9, P10, P15 and P18 move by their increments times the elapsed fraction
  // of the interval.
  P[2] += P[22] * r;
  P[3] += P[23] * r;
  P[9] += P[29] * r;
  P[10] += (replaced ? P[30] - P[10] : P[30]) * r;
  P[15] += P[35] * r;
  P[18] += P[39] * r;
  if (r == 1.0 && replaced) {
    // The end of the ramp is reached: later evaluations in this interval read the end value
    // as an ordinary pressure, with no increment left to add to it.
    a.pflux(10, f) = P[30];
    a.pflux(30, f) = 0.0;
  }
  // Below the reference level: hydrostatic liquid pressure, no gas, vapour or heat flow.
  const double z = a.coord(rd.dims.ndim, n);
  bool below = false;
  if (std::abs(P[31]) > 1e-10 && z <= P[18]) {
    below = true;
    P[2] = P[4] = P[5] = P[9] = P[14] = 0.0;
    P[7] = P[27];
    P[8] = P[28];
    P[13] = P[33];
    P[15] = P[36];
    P[10] -= P[31] * P[33] * (z - P[18]);
    P[11] = std::abs(P[11]);
  }
  // Solute concentration of the entering water (ioptxws = 2); chemistry index (3, 4).
  double conc0 = 0.0;
  int ib = 0;
  if (o.ioptxws == 2) {
    conc0 = P[7];
    P[7] = 0.0;
  } else if (o.ioptxws == 3 || o.ioptxws == 4) {
    ib = static_cast<int>(std::lround(P[7]));
    P[7] = 0.0;
  }
  // Checks of the parameter set.
  const int out = rd.units.genout_unit;
  auto incomplete = [&](const char* line, const std::string& slots) {
    incomplete_flux_type(ch, out, line, f, n, slots);
  };
  if (std::abs(P[5]) > 0.0 && std::abs(P[1]) < 1e-20 && conc0 < 1e-20 && o.ioptxws <= 2)
    incomplete(" ERROR: abs(betag)>0.0 and xwg0=0 and            conc0=0,stop",
               "betag = P5, xwg0 = P1, conc0 = P7");
  if (std::abs(P[5]) > 0.0 && P[6] < 1e-20 && conc0 < 1e-20)
    incomplete(" ERROR: abs(betag)>0.0 and rhog0=0 and             conc0=0,stop",
               "betag = P5, rhog0 = P6, conc0 = P7");
  if (P[12] > 0.0 && P[13] < 1e-20)
    incomplete(" ERROR: betal>0.0 and rhol0=0, stop", "betal = P12, " + std::string(rhol0_slot));
  if (P[12] > 0.0 && P[8] < 1e-20 && gas)
    incomplete(" ERROR: betal>0.0 and xal0=0, stop", "betal = P12, xal0 = P8");
  // Modulated liquid pressure, with its trace.
  if (P[37] > 0.0) {
    P[10] *= 1.0 + std::sin(3.141592654 * P[38] * tstar / P[37]);
    ch.claim(ChannelNumbers::pl_trace_unit, "modulated liquid pressure trace");
    ch.write_list(ChannelNumbers::pl_trace_unit, {tstar, P[10]});
  }

  // Node state.
  double pg = info.pgcons, pgo = info.pgcons;
  if (gas) {
    pg = nodal_unknown(rd, a.unk2, n, q.iordpg);
    pgo = nodal_unknown(rd, a.unk, n, q.iordpg);
  }
  double pl = info.plcons, plo = info.plcons, u = 0.0;
  if (liquid) {
    u = nodal_unknown(rd, a.unk2, n, q.iordpl);
    const double uo = nodal_unknown(rd, a.unk, n, q.iordpl);
    if (o.ioptpc == 2) {
      pl = 0.5 * std::log((1.0 + u) / (1.0 - u));
      plo = 0.5 * std::log((1.0 + uo) / (1.0 - uo));
    } else {
      pl = u;
      plo = uo;
    }
  }
  const double t = temp ? nodal_unknown(rd, a.unk2, n, q.iordt) : info.tcons;
  const LawValue om = nodal_var(rd, a.depvn, q.iordxwg, n);
  const LawValue rhog = nodal_var(rd, a.depvn, q.iordrhog, n);
  const LawValue rhol = nodal_var(rd, a.depvn, q.iordrhol, n);
  const LawValue wa = nodal_var(rd, a.depvn, q.iordxal, n);
  const LawValue wh = o.ioptxhl > 0 ? nodal_var(rd, a.depvn, q.iordxhl, n) : LawValue{};

  // Gas flow (positive = leaves), 1-3.
  double gamma_g = P[4];
  bool seep_g = false;
  if (P[4] < 0.0) {
    gamma_g = std::abs(P[4]);
    seep_g = true;
  }
  double jg = 0.0, djg = 0.0;
  if (gas) {
    if (std::abs(P[3] - pg) > 10.0 * info.dpgmx && info.dpgmx > 0.0)
      gamma_g /= std::abs(P[3] - pg) / info.dpgmx;
    jg = -P[2] - (P[3] - pg) * gamma_g;
    djg = gamma_g;
  }
  if (seep_g) {
    const SeepageFlow s = seepage_law(P[2], gamma_g, P[19], P[3], pg, pgo, 1.0);
    jg = s.q;
    djg = s.dq;
  }

  // Vapour (jv) and dry air (jag) in the gas, 4-8.
  LawValue jv, jag;
  double betav = P[5];
  const double betag = P[5];  // the gas transfer coefficient before the sign test
  if (q.iordxwg != 0) {
    double w0 = P[1] < 0.0 ? std::abs(P[1]) * om.value : P[1];
    if (!gas) {
      betav = P[5];
      jag.value = jg;
    } else {
      double ws = 0.0;
      if (jg > 0.0) {
        ws = om.value;
        jv = {om.value * jg, jg * om.dpl, om.value * djg + jg * om.dpg, jg * om.dt};
        jag = {(1.0 - om.value) * jg, -jg * om.dpl, djg - jv.dpg, -jg * om.dt};
      } else {
        if (P[5] < 0.0) {
          ws = om.value;
          const double p1 = a.pflux(1, f);
          w0 = p1 < 0.0 ? std::abs(p1) * om.value : p1;
        } else {
          ws = w0;
        }
        jv = {ws * jg, 0.0, ws * djg, 0.0};
        jag = {(1.0 - ws) * jg, 0.0, djg * (1.0 - ws), 0.0};
      }
      betav = (P[5] <= 0.0 && om.value < w0) ? 0.0 : std::abs(P[5]);
    }
    const double rg0 = P[6];
    jv.value += betav * (om.value * rhog.value - w0 * rg0);
    jv.dpl += betav * (rhog.value * om.dpl + om.value * rhog.dpl);
    jv.dt += betav * (rhog.value * om.dt + om.value * rhog.dt);
    if (gas) {
      jv.dpg += betav * (rhog.value * om.dpg + om.value * rhog.dpg);
      jag.value -= betav * ((1.0 - w0) * rg0 - (1.0 - om.value) * rhog.value);
      jag.dpg += betav * ((1.0 - om.value) * rhog.dpg - rhog.value * om.dpg);
      jag.dpl += betav * ((1.0 - om.value) * rhog.dpl - rhog.value * om.dpl);
      jag.dt += betav * ((1.0 - om.value) * rhog.dt - rhog.value * om.dt);
    }
  } else {
    jag.value = jg;
    jag.dpg = djg;
  }

  // Liquid flow (positive = leaves), 9-12.
  double jl = 0.0, djl = 0.0;
  bool seep_l = false;
  if (liquid) {
    double gamma_l = P[11];
    if (P[11] < 0.0 && !below) {
      gamma_l = std::abs(P[11]);
      seep_l = true;
    }
    if (std::abs(P[20] + 3.0) < 1e-10) {  // geostatic and geothermal profile
      P[10] -= z * 9.81 * rhol.value / 1000000.0;
      P[15] -= 0.04125 * z;
    }
    const double pl_star = o.ioptpc == 1 ? u + pg : pl;
    if (std::abs(P[10] - pl_star) > 10.0 * info.dplmx && info.dplmx > 0.0)
      gamma_l /= std::abs(P[10] - pl_star) / info.dplmx;
    jl = -P[9] - (P[10] - pl) * gamma_l;
    djl = gamma_l;
    if (seep_l) {
      const SeepageFlow s = seepage_law(P[9], gamma_l, P[19], P[10], pl, plo, 1.0);
      jl = s.q;
      djl = s.dq;
    }
  }

  // Components carried by the gas and the liquid (chemistry).
  if (cb.nc > 0)
    chemistry_terms(ch, rd, rows, f, w, st, cb, ib, jg, jl, seep_l, betag, rhog.value, P[6],
                    rhol.value, P[13], P[12]);

  // Species of the liquid: water jw, dissolved air ja, salt js, 13-16.
  LawValue jw, ja, js;
  const bool salt = o.ioptxhl > 0;
  const bool air = q.iordxal != 0;
  if (liquid && (air || salt)) {
    if (jl > 0.0) {
      js = {wh.value * jl, wh.value * djl + jl * wh.dpl, 0.0, jl * wh.dt};
      ja = {wa.value * jl, wa.value * djl + jl * wa.dpl, jl * wa.dpg, jl * wa.dt};
      jw = {jl * (1.0 - wa.value - wh.value), djl - js.dpl - ja.dpl, -ja.dpg, -(ja.dt + js.dt)};
    } else if (seep_l) {
      jw = {jl, djl, 0.0, 0.0};
    } else {
      const double p7 = salt ? P[7] : 0.0, p8 = air ? P[8] : 0.0;
      js = {p7 * jl, djl * p7, 0.0, 0.0};
      ja = {p8 * jl, djl * p8, 0.0, 0.0};
      jw = {jl * (1.0 - P[7] - P[8]), djl * (1.0 - P[7] - P[8]), 0.0, 0.0};
    }
    if (!seep_l) {
      const double bl = P[12], rl0 = P[13];
      const double free_water = 1.0 - wa.value - wh.value;
      if (salt) {
        js.value += bl * (rhol.value * wh.value - rl0 * P[7]);
        js.dpl += bl * (rhol.dpl * wh.value + rhol.value * wh.dpl);
        js.dt += bl * (wh.value * rhol.dt + rhol.value * wh.dt);
        jw.dpl -= bl * rhol.value * wh.dpl;
        jw.dt -= bl * rhol.value * wh.dt;
      }
      jw.value += bl * (rhol.value * free_water - rl0 * (1.0 - P[7] - P[8]));
      jw.dpl += bl * free_water * rhol.dpl;
      jw.dpg += bl * free_water * rhol.dpg;
      jw.dt += bl * free_water * rhol.dt;
      if (air) {
        ja.value += bl * (rhol.value * wa.value - rl0 * P[8]);
        ja.dpl += bl * (rhol.value * wa.dpl + wa.value * rhol.dpl);
        ja.dpg += bl * (rhol.value * wa.dpg + wa.value * rhol.dpg);
        ja.dt += bl * (rhol.value * wa.dt + wa.value * rhol.dt);
        jw.dpl -= bl * rhol.value * wa.dpl;
        jw.dpg -= bl * rhol.value * wa.dpg;
        jw.dt -= bl * rhol.value * wa.dt;
      }
    }
  } else if (liquid) {
    jw = {jl, djl, 0.0, 0.0};
  }

  const int ipl = q.iordpl, ipg = q.iordpg, it = q.iordt, is = q.iordxws;
  const SaltCoupling& cp = el.coupling;
  const double wjs = rd.ts.epsilon * w * js.value / el.nnel();

  // Water row: liquid, vapour and the water share of the salt flow.
  if (liquid) {
    rows.rhs(ipl, w * (cp.fw * js.value + jv.value + jw.value));
    rows.add(ipl, ipl, w * (jv.dpl + jw.dpl + cp.fw * js.dpl), cp.dfw[0] * wjs);
    if (gas) rows.add(ipl, ipg, w * (jw.dpg + jv.dpg), cp.dfw[1] * wjs);
    if (temp) rows.add(ipl, it, w * (jw.dt + jv.dt + cp.fw * js.dt), cp.dfw[2] * wjs);
    if (o.ioptxws == 1) rows.add(ipl, is, 0.0, cp.dfw[3] * wjs);
  }
  // Salt brought to the node, summed for the porosity update.
  if (o.ioptxhl == 1 && o.iupdpor == 1 && !a.salt_flow.empty()) {
    if (a.shared_writes != nullptr)
      a.shared_writes->add(a.salt_flow[n - 1], w * cp.fr * js.value);
    else
      a.salt_flow[n - 1] += w * cp.fr * js.value;
  }
  // Air row: air in the gas, air dissolved in the liquid and the air share of the salt flow.
  if (gas) {
    rows.rhs(ipg, w * (ja.value + jag.value + cp.fa * js.value));
    rows.add(ipg, ipg, w * (ja.dpg + jag.dpg), cp.dfa[1] * wjs);
    if (liquid) rows.add(ipg, ipl, w * (ja.dpl + jag.dpl + cp.fa * js.dpl), cp.dfa[0] * wjs);
    if (temp) rows.add(ipg, it, w * (ja.dt + jag.dt + cp.fa * js.dt), cp.dfa[2] * wjs);
    if (o.ioptxws == 1) rows.add(ipg, is, 0.0, cp.dfa[3] * wjs);
  }
  // Energy carried by the mass flows, into the energy row.
  if (temp) {
    const flow::IceEnergies li = flow::liquid_ice_energy(t, o.ioptxhl, st.laws.heat);
    const flow::IceEnergies li0 = flow::liquid_ice_energy(P[15], o.ioptxhl, st.laws.heat);
    const flow::SharedModels& m1 = a.shared();
    const flow::GasEnergies ge =
        flow::gas_energy(m1.gas_density_variant, m1.gas_density, pg, t, false, st.laws.gas);
    const flow::GasEnergies ge0 =
        flow::gas_energy(m1.gas_density_variant, m1.gas_density, pg, P[15], true, st.laws.gas);
    const Upwind es = upwind(js.value, li.e2, li.de2_dt, li0.e2);
    const Upwind ew = upwind(jw.value, li.ew, li.dew_dt, li0.ew);
    const Upwind eal = upwind(ja.value, li.e3, li.de3_dt, li0.e3);
    const Upwind eag = upwind(jag.value, ge.hg, ge.dhg_dt, ge0.hg);
    const Upwind ev = upwind(jv.value, ge.hv, ge.dhv_dt, ge0.hv);
    const double deag_dpg = jag.value > 0.0 ? ge.dhg_dpg : 0.0;
    rows.rhs(it, w * (ja.value * eal.e + jag.value * eag.e + jv.value * ev.e +
                      js.value * (es.e + cp.fe) + jw.value * ew.e));
    rows.add(it, it,
             w * (js.value * es.de + ja.value * eal.de + jag.value * eag.de + jv.value * ev.de +
                  jw.value * ew.de + jw.dt * ew.e + ja.dt * eal.e + jag.dt * eag.e + jv.dt * ev.e +
                  (es.e + cp.fe) * js.dt),
             cp.dfe[2] * wjs);
    if (liquid)
      rows.add(it, ipl,
               w * ((es.e + cp.fe) * js.dpl + ew.e * jw.dpl + eal.e * ja.dpl + eag.e * jag.dpl +
                    ev.e * jv.dpl),
               cp.dfe[0] * wjs);
    if (gas)
      rows.add(it, ipg,
               w * (jag.value * deag_dpg + ew.e * jw.dpg + eal.e * ja.dpg + eag.e * jag.dpg +
                    ev.e * jv.dpg),
               cp.dfe[1] * wjs);
    if (o.ioptxws == 1) rows.add(it, is, 0.0, cp.dfe[3] * wjs);
  }

  // Solute rows, one transported unknown (ioptxws = 1), 11-15.
  if (o.ioptxws == 1) {
    rows.rhs(is, w * cp.fs * js.value);
    rows.add(is, is, 0.0, cp.dfs[3] * wjs);
    if (liquid) rows.add(is, ipl, w * cp.fs * js.dpl, cp.dfs[0] * wjs);
    if (gas) rows.add(is, ipg, 0.0, cp.dfs[1] * wjs);
    if (temp) rows.add(is, it, w * cp.fs * js.dt, cp.dfs[2] * wjs);
  }
  // Solute carried by the water and the gas (ioptxws = 2), 16-17.
  if (o.ioptxws == 2) {
    const double sv = nodal_unknown(rd, a.unk2, n, is);
    if (liquid) {
      const double bl = P[12];
      double qv = 0.0, dq = 0.0, cstar = 0.0;
      if (jw.value > 0.0) {
        qv = jw.value * sv + bl * (sv - conc0);
        dq = jw.value + bl;
        cstar = sv;
      } else {
        qv = jw.value * conc0 + bl * (sv - conc0);
        dq = bl;
        cstar = conc0;
      }
      rows.rhs(is, w * qv);
      rows.add(is, is, w * dq, 0.0);
      rows.add(is, ipl, w * jw.dpl * cstar, 0.0);
      // The water flow's other derivatives complete the row.
      if (gas) rows.add(is, ipg, w * jw.dpg * cstar, 0.0);
      if (temp) rows.add(is, it, w * jw.dt * cstar, 0.0);
    }
    if (gas) {
      // Partition of the solute into the gas: Henry's constant of the gas-density law.
      const double henry = a.material(el.imat).gas_density.solute_henry;
      const double pgs = q.iordpg > 0 ? nodal_unknown(rd, a.unk, n, q.iordpg) : info.pgcons;
      const double kk = (henry > 0.0 && pgs != 0.0) ? henry * 0.018 / (pgs * 0.02895) : 0.0;
      const double cg = kk * sv, c0g = kk * conc0;
      double qv = 0.0, dq = 0.0, cstar = 0.0;
      if (jag.value > 0.0) {
        qv = jag.value * cg + betav * (cg - c0g);
        dq = (jag.value + betav) * kk;
        cstar = cg;
      } else {
        qv = jag.value * c0g + betav * (cg - c0g);
        dq = betav * kk;
        cstar = c0g;
      }
      rows.rhs(is, w * qv);
      rows.add(is, is, w * dq, 0.0);
      rows.add(is, ipg, w * jag.dpg * cstar, 0.0);
      // The dry-air flow depends on Pl and T through the vapour fraction and gas density.
      if (liquid) rows.add(is, ipl, w * jag.dpl * cstar, 0.0);
      if (temp) rows.add(is, it, w * jag.dt * cstar, 0.0);
    }
  }
}

}  // namespace

namespace {

void chemistry_terms(Channels& ch, const RunData& rd, const NodeRows& rows, int f, double w,
                     BoundaryState& st, const ChemBlock& cb, int ib, double jg, double jl,
                     bool seep_l, double betag, double rhog, double rhog0, double rhol,
                     double rhol0, double betal) {
  BoundaryChemistry& chem = *st.chemistry;
  const int nc = cb.nc, n = rows.n, k = rows.k;
  const int first = rd.dims.ndf - nc;  // the component unknowns follow the first ndf - nc
  const FView<double, 1> c(st.chem_c.data(), nc), c0(st.chem_c0.data(), nc);
  const FView<double, 2> dm(st.chem_d.data(), nc, nc);
  auto node_block = [&](double factor) {
    for (int j = 1; j <= nc; ++j)
      for (int i = 1; i <= nc; ++i) cb.b((k - 1) * nc + i, (k - 1) * nc + j) += factor * dm(i, j);
  };
  // An entering flow needs the outside density it is divided by.
  auto outside = [&](double flow, double rho0, const char* what) {
    if (flow < 0.0 && rho0 == 0.0)
      fatal_stop(ch, rd.units.genout_unit,
                 {" Flux boundary condition " + std::to_string(f) + ": " + what +
                      " enters but its density is 0, stop"});
    return flow < 0.0;
  };
  if (rd.opts.ioptxws == 4) {
    for (const bool gas : {true, false}) {
      const std::string_view group = gas ? "gas" : "liq";
      const double flow = gas ? jg : jl, rho = gas ? rhog : rhol, rho0 = gas ? rhog0 : rhol0;
      const double beta = gas ? betag : betal;
      chem.get_com(n, group, st.chem_c);
      chem.get_der_com(n, group, st.chem_d);
      chem.water_com(ib, group, st.chem_c0);
      if (flow > 0.0) {
        for (int i = 1; i <= nc; ++i) rows.rhs(first + i, w * flow * c(i) / rho);
        node_block(w * flow / rho);
      } else if (!seep_l && outside(flow, rho0, gas ? "gas" : "water")) {
        for (int i = 1; i <= nc; ++i) rows.rhs(first + i, w * flow * c0(i) / rho0);
      }
      if (!seep_l) {
        for (int i = 1; i <= nc; ++i) rows.rhs(first + i, w * beta * (c(i) - c0(i)));
        node_block(w * beta);
      }
    }
    return;
  }
  // Older chemistry: the liquid only, species summed through the component matrix.
  const LegacyChemRecord node = chem.legacy_record(n);
  const LegacyChemRecord water = chem.legacy_water(ib);
  const int ns = static_cast<int>(node.conc.size());
  // Sum over the flagged species of U(i, j) (x c(j) - y c0(j)).
  auto sum = [&](int i, double x, double y) {
    double s = 0.0;
    for (int j = 1; j <= ns; ++j)
      if (node.flag[j - 1] == 1) s += node.u(i, j) * (x * node.conc[j - 1] - y * water.conc[j - 1]);
    return s;
  };
  // The derivatives of the node's liquid totals with respect to its component unknowns, the
  // primary species and through them the secondary ones.
  chem.get_der_com(n, "liq", st.chem_d);
  const double a = w * jl;
  if (jl > 0.0) {
    for (int i = 1; i <= nc; ++i) rows.rhs(first + i, a * sum(i, 1.0, 0.0));
    node_block(a);
  } else if (!seep_l) {
    for (int i = 1; i <= nc; ++i) rows.rhs(first + i, -a * sum(i, 0.0, 1.0));
  }
  if (!seep_l) {
    for (int i = 1; i <= nc; ++i) rows.rhs(first + i, w * betal * sum(i, rhol, rhol0));
    node_block(w * betal * rhol);
  }
}

}  // namespace

BcArrays make_bc_arrays(const RunData& rd, WorkArrays& wa, const flow::MaterialModelSet& models,
                        std::span<const double> pl_interval, std::span<double> salt_flow) {
  BcArrays a;
  a.ifluxnode = wa.ifluxnode_view(rd);
  a.coord = FView<const double, 2>(wa.coord.data(), rd.dims.ndim, rd.dims.numnp);
  a.pflux = wa.pflux_view(rd);
  a.bcf.read = rd.units.bcf_unit != 0;
  a.bcf.tbcf = wa.tbcf_view(rd);
  a.bcf.ncolbcf = rd.dims.ncolbcf;
  a.bcf.nrowbcf = rd.dims.nrowbcf;
  a.bcf.facttime = rd.ts.facttime;
  a.bcf.listing_unit = rd.units.genout_unit;
  a.depvn = wa.depvn_view(rd);
  a.depve = wa.depve_view(rd);
  a.elfactor = wa.elfactor_view(rd);
  a.nodvol = std::span<const double>(wa.nodvol).first(
      std::min<std::size_t>(wa.nodvol.size(), static_cast<std::size_t>(rd.dims.numnp)));
  a.unk = wa.unk_view(rd);
  a.unk2 = wa.unk2_view(rd);
  a.pl_interval = pl_interval;
  a.salt_flow = salt_flow;
  a.grhs = wa.grhs;
  a.dist = FView<const double, 2>(wa.bcnodq.data(), rd.dims.nfdtype + rd.dims.nfluxtype,
                                  rd.dims.numnp);
  a.models = &models;
  a.ihysmat = wa.matflag;
  if (rd.opts.iopthys == 1)
    a.hysnode = FView<double, 3>(wa.hysnod.data(), 4, rd.dims.numnp, rd.dims.nummat);
  a.atmdata = wa.atmdata_view(rd);
  a.atm_read = rd.units.atm_unit != 0;
  return a;
}

void incomplete_flux_type(Channels& ch, int unit, std::string_view line, int type, int node,
                          std::string_view slots) {
  fatal_stop(ch, unit,
             {line, " boundary condition is not complet",
              " (flux boundary-condition type " + std::to_string(type) + " at node " +
                  std::to_string(node) + ": " + std::string(slots) + ")"});
}

void flux_bc(Channels& ch, const RunData& rd, const BcArrays& a, const ElementBc& el,
             GlobalMatrix& gm, BoundaryState& st) {
  const int nn = el.nnel();
  // Nothing to do for an element without flux types (a type of 0 or less is an empty slot).
  int sum = 0;
  for (int n : el.nodes)
    for (int s = 1; s <= 3; ++s) sum += a.ifluxnode(n, s) > 0 ? 1 : 0;
  if (sum == 0) return;

  // Kind -1: the last such type of the element's nodes and how many slots hold it.
  int last = 0;
  for (int n : el.nodes)
    for (int s = 1; s <= 3; ++s) {
      const int f = a.ifluxnode(n, s);
      if (f >= 1 && f <= a.pflux.extent(2) && std::lround(a.pflux(20, f)) == -1) last = f;
    }
  int count = 0;
  if (last != 0)
    for (int n : el.nodes)
      for (int s = 1; s <= 3; ++s) count += a.ifluxnode(n, s) == last ? 1 : 0;

  const Options& o = rd.opts;
  const double tstar = rd.ts.time + rd.info.theta * rd.ts.dtime;
  const double r = ramp_fraction(rd.ts, tstar);
  const bool mass = o.ioptpl == 1 || o.ioptpg == 1 || o.ioptpg == 2;

  // The chemistry block of the element, cleared, and the scratch of its node terms.
  ChemBlock cb;
  if ((o.ioptxws == 3 || o.ioptxws == 4) && st.chemistry != nullptr) {
    cb.nc = st.chemistry->num_components();
    const std::size_t m = static_cast<std::size_t>(cb.nc) * nn;
    if (st.chem_block.size() < m * m) st.chem_block.resize(m * m);
    std::fill_n(st.chem_block.begin(), m * m, 0.0);
    cb.b = FView<double, 2>(st.chem_block.data(), cb.nc * nn, cb.nc * nn);
    const std::size_t nc = static_cast<std::size_t>(cb.nc);
    if (st.chem_c.size() < nc) st.chem_c.resize(nc);
    if (st.chem_c0.size() < nc) st.chem_c0.resize(nc);
    if (st.chem_d.size() < nc * nc) st.chem_d.resize(nc * nc);
  }

  for (int k = 1; k <= nn; ++k) {
    const int n = el.nodes[k - 1];
    const double vn = a.nodvol[n - 1];
    for (int s = 1; s <= 3; ++s) {
      const int f = a.ifluxnode(n, s);
      if (f < 1 || f > a.pflux.extent(2)) continue;
      const int kind = static_cast<int>(std::lround(a.pflux(20, f)));
      if (!ordinary_kind(kind)) continue;
      // Weight of the node: kind -1 shares the element volume evenly when every slot of the
      // element holds the type; the other kinds take the element's share of the node volume
      // (kind 2 times the node's share of the type's boundary measure).
      double w = 0.0;
      if (std::abs(a.pflux(20, f) + 1.0) < 1e-10) {
        w = count == nn ? el.volume / nn : 0.0;
      } else {
        if (vn <= 0.0) continue;  // every element of the node is excluded from its volume
        w = el.volume / nn / vn;
        if (kind == 2) {
          const double dv = a.dist(flux_column(rd, f), n);
          if (dv > 0.0) w *= dv;
        }
      }
      const double e = (o.ioptpc == 2 && o.ioptpl == 1 && rd.seq.iordpl > 0)
                           ? [&] {
                               const double u = nodal_unknown(rd, a.unk2, n, rd.seq.iordpl);
                               return 1.0 / ((1.0 + u) * (1.0 - u));
                             }()
                           : 1.0;
      const NodeRows rows{rd, a, el, gm, k, n, e};
      const double sl = el.sl.empty() ? 0.0 : el.sl[k - 1];
      if (mass) mass_terms(ch, rd, a, el, rows, f, w, tstar, r, sl, st, cb);
      if (o.iopttemp == 1) heat_term(ch, rd, a, rows, f, w, tstar, r);
    }
  }
  // The chemistry block into the rows of the component unknowns of the element's nodes.
  if (cb.nc > 0)
    gm.assemble_bc_node(cb.nc, rd.dims.ndf - cb.nc, nn, el.nodes, FView<const double, 2>(cb.b));
}

}  // namespace porvane::boundary
