// The flows of one flux boundary-condition type at one node, from the converged state: the
// prescribed flows, the transfer laws toward the outside pressures and temperature (linear
// or one-way), the split of the phase flows into their species and the energy they carry.
#include <array>
#include <cmath>

#include "base/channels.hpp"
#include "base/fatal.hpp"
#include "boundary/flux_bc.hpp"
#include "output/cont_flux_table.hpp"

namespace porvane {

namespace {

using boundary::seepage_law;

// Value 1 of a nodal dependent variable (0 when it is not stored).
double depvar(const RunData& rd, const ContFluxArrays& a, int pos, int n) {
  (void)rd;
  return pos > 0 ? a.depvn(1, pos, n) : 0.0;
}

// Replaces the parameters given as a time-table reference by the table's value at time tt:
// -999 reads the column of the parameter's own number, a value in [-99999.00001,
// -99900.99999] reads column -(v + 99900) (nearest integer).
void table_values(Channels& ch, const ContFluxArrays& a, std::array<double, 41>& P,
                  std::initializer_list<int> own, std::initializer_list<int> ranged, double tt) {
  for (int k : own)
    if (P[k] == -999.0) P[k] = boundary::bcf_lookup(ch, a.bcf, k, tt);
  for (int k : ranged)
    if (P[k] >= -99999.00001 && P[k] <= -99900.99999)
      P[k] = boundary::bcf_lookup(ch, a.bcf, static_cast<int>(std::lround(-(P[k] + 99900.0))), tt);
}

// One-way law q = gamma s(x - x0) - q0 with the half-width h.
double one_way(double q0, double gamma, double h, double x0, double x) {
  return seepage_law(q0, gamma, h, x0, x, x, 1.0).q;
}

}  // namespace

void bc_node_flows(Channels& ch, const RunData& rd, ContFluxArrays& a, ContFluxState& st,
                   const FlowColumns& fc, int n, double s, int t, double w, FlowTable bflux) {
  const Options& o = rd.opts;
  const StoragePositions& q = rd.seq;
  const GeneralInfo& info = rd.info;
  const TimeState& ts = rd.ts;
  const int ndim = rd.dims.ndim;
  const bool gas = o.ioptpg == 1 || o.ioptpg == 2;
  const int kind = static_cast<int>(std::trunc(a.pflux(20, t)));
  // The node's vertical coordinate (the last one): the reference level and the geostatic
  // and geothermal profile of kind -3, as the flux boundary condition applies them.
  const double z = a.coord(ndim, n);
  // Ramp of the interval and the instant at which the boundary terms are evaluated.
  const double span = ts.timef - ts.timei;
  const double r = span != 0.0 ? (ts.time - ts.timei) / span : 0.0;
  const double tt = ts.time - (1.0 - info.theta) * ts.dtime;

  // Node state.
  const double pl_u = q.iordpl > 0 ? nodal_unknown(rd, a.unk2, n, q.iordpl) : info.plcons;
  const double pg = q.iordpg > 0 && gas ? nodal_unknown(rd, a.unk2, n, q.iordpg) : info.pgcons;
  const double temp = q.iordt > 0 ? nodal_unknown(rd, a.unk2, n, q.iordt) : info.tcons;
  const double c = q.iordxws > 0 ? nodal_unknown(rd, a.unk2, n, q.iordxws) : 0.0;
  const double xw = depvar(rd, a, q.iordxwg, n);
  const double rhog = depvar(rd, a, q.iordrhog, n);
  const double rhol = depvar(rd, a, q.iordrhol, n);
  double xa = depvar(rd, a, q.iordxal, n);
  double xh = o.ioptxhl > 0 ? depvar(rd, a, q.iordxhl, n) : 0.0;
  auto col = [&](int pos) { return pos - fc.ndisp; };
  auto add = [&](int column, double v) {
    if (column >= 1 && column <= fc.nflow) bflux(n, column) += v;
  };

  std::array<double, 41> P{};
  if (o.ioptpl == 1 || gas) {
    // Parameters, with the saturation-dependent gas transfer coefficient.
    for (int k = 1; k <= 40 && k <= a.pflux.extent(1); ++k) P[k] = a.pflux(k, t);
    if (P[25] > 0.0) P[5] = P[25] + P[5] * s * std::exp(std::pow(s, P[26]) - 1.0);
    // Time-table values.
    table_values(ch, a, P, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 36, 18},
                 {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 36, 18}, tt);
    // Outside liquid pressure that follows the node.
    bool follows = false;
    if (P[10] == -998.0) {
      P[10] = q.iordpl > 0 ? nodal_unknown(rd, a.unk, n, q.iordpl) : info.plcons;
      follows = true;
    } else if (P[10] == -997.0) {
      P[10] = n <= static_cast<int>(a.pl_interval.size()) ? a.pl_interval[n - 1] : 0.0;
      follows = true;
    }
    // Ramps over the interval.
    P[15] += P[35] * r;
    P[2] += P[22] * r;
    P[3] += P[23] * r;
    P[9] += P[29] * r;
    P[10] += follows ? (P[30] - P[10]) * r : P[30] * r;
    P[18] += P[39] * r;
    if (r == 1.0 && follows) a.pflux(10, t) = P[30];
    // Below the reference level: hydrostatic liquid pressure, no gas, vapour or heat flow.
    if (std::abs(P[31]) > 1e-10 && z <= P[18]) {
      P[10] = P[10] + P[31] * P[33] * (P[18] - z);
      P[11] = std::abs(P[11]);
      P[13] = P[33];
      P[7] = P[27];
      P[8] = P[28];
      P[15] = P[36];
      P[2] = P[4] = P[5] = P[9] = P[14] = 0.0;
    }
    // Solute of the outside water.
    double c0 = 0.0;
    int water = 0;
    if (o.ioptxws == 2) {
      c0 = P[7];
      P[7] = 0.0;
    } else if (o.ioptxws == 3 || o.ioptxws == 4) {
      water = static_cast<int>(std::lround(P[7]));
      P[7] = 0.0;
    }
    double& xwg0 = P[1];
    double& betag = P[5];
    const double rhog0 = P[6], xal0 = P[8], betal = P[12], rhol0 = P[13];
    // Checks of the parameter set.
    auto refuse = [&](std::string_view line, const std::string& slots) {
      boundary::incomplete_flux_type(ch, rd.units.genout_unit, line, t, n, slots);
    };
    if (std::abs(betag) > 0.0 && std::abs(xwg0) < 1e-20 && o.ioptxws < 3)
      refuse(" ERROR: abs(betag)>0.0 and xwg0=0,stop", "betag = P5, xwg0 = P1");
    if (std::abs(betag) > 0.0 && rhog0 < 1e-20)
      refuse(" ERROR: abs(betag)>0.0 and rhog0=0,stop", "betag = P5, rhog0 = P6");
    if (betal > 0.0 && rhol0 < 1e-20)
      refuse(" ERROR: betal>0.0 and rhol0=0, stop",
             "betal = P12, " + std::string(boundary::rhol0_slot));
    if (betal > 0.0 && xal0 < 1e-20 && gas)
      refuse(" ERROR: betal>0.0 and xal0=0, stop", "betal = P12, xal0 = P8");
    // A negative transfer coefficient selects the one-way law of its phase.
    bool oneway_l = false, oneway_g = false;
    if (P[11] < 0.0) {
      P[11] = std::abs(P[11]);
      oneway_l = true;
    }
    if (P[4] < 0.0) {
      P[4] = std::abs(P[4]);
      oneway_g = true;
    }
    // Gas flow out of the node.
    double qg = 0.0, qv = 0.0, ql = 0.0, qa = 0.0, qs = 0.0;
    if (gas) {
      const double dpg = std::abs(P[3] - pg);
      if (info.dpgmx > 0.0 && dpg > 10.0 * info.dpgmx) P[4] /= dpg / info.dpgmx;
      qg = oneway_g ? one_way(P[2], P[4], P[19], P[3], pg) : P[4] * (pg - P[3]) - P[2];
    }
    // Components carried by the gas.
    const int first_comp = fc.nflow - fc.nc;
    std::vector<double> cn, co;
    if (o.ioptxws == 4 && a.chemistry != nullptr && fc.nc > 0) {
      cn.assign(fc.nc, 0.0);
      co.assign(fc.nc, 0.0);
      a.chemistry->get_com(n, "gas", cn);
      a.chemistry->water_com(water, "gas", co);
      for (int k = 1; k <= fc.nc; ++k) {
        double v = 0.0;
        if (qg > 0.0) {
          if (rhog != 0.0) v += qg * cn[k - 1] / rhog;
        } else if (!oneway_l && rhog0 != 0.0) {
          v += qg * co[k - 1] / rhog0;
        }
        if (!oneway_l) v -= betag * (co[k - 1] - cn[k - 1]);
        add(first_comp + k, w * v);
      }
    }
    // Vapour flow, split off the gas flow.
    if (q.iordxwg != 0) {
      if (xwg0 < 0.0) xwg0 = std::abs(xwg0) * xw;
      if (gas) {
        if (qg <= 0.0) {
          const double f = betag < 0.0 ? xw : xwg0;
          qv = f * qg;
          qg *= 1.0 - f;
        } else {
          qv = xw * qg;
          qg *= 1.0 - xw;
        }
        betag = (betag > 0.0 || xwg0 <= xw) ? std::abs(betag) : 0.0;
        qg -= ((1.0 - xwg0) * rhog0 - (1.0 - xw) * rhog) * betag;
      }
      qv -= (xwg0 * rhog0 - xw * rhog) * betag;
    }
    // Liquid flow out of the node.
    if (o.ioptpl == 1) {
      const double pl = o.ioptpc == 2 ? 0.5 * std::log((1.0 + pl_u) / (1.0 - pl_u)) : pl_u;
      const double pl_test = o.ioptpc == 1 ? pl_u + pg : pl;
      if (kind == -3) {
        P[15] -= 0.04125 * z;
        P[10] -= z * 9.81 * rhol / 1000000.0;
      }
      const double dpl = std::abs(P[10] - pl_test);
      if (info.dplmx > 0.0 && dpl > 10.0 * info.dplmx) P[11] /= dpl / info.dplmx;
      ql = oneway_l ? one_way(P[9], P[11], P[19], P[10], pl) : P[11] * (pl - P[10]) - P[9];
    } else {
      xa = 0.0;
      xh = 0.0;
    }
    // Components carried by the liquid.
    if ((o.ioptxws == 3 || o.ioptxws == 4) && a.chemistry != nullptr && fc.nc > 0) {
      cn.assign(fc.nc, 0.0);
      co.assign(fc.nc, 0.0);
      if (o.ioptxws == 4) {
        a.chemistry->get_com(n, "liq", cn);
        a.chemistry->water_com(water, "liq", co);
      } else {
        const boundary::LegacyChemRecord rn = a.chemistry->legacy_record(n);
        const boundary::LegacyChemRecord rw = a.chemistry->legacy_water(water);
        for (int k = 0; k < fc.nc; ++k) {
          cn[k] = k < static_cast<int>(rn.conc.size()) ? rn.conc[k] : 0.0;
          co[k] = k < static_cast<int>(rw.conc.size()) ? rw.conc[k] : 0.0;
        }
      }
      for (int k = 1; k <= fc.nc; ++k) {
        double v = 0.0;
        if (ql > 0.0) {
          if (rhol != 0.0) v += ql * cn[k - 1] / rhol;
        } else if (!oneway_l && rhol0 != 0.0) {
          v += ql * co[k - 1] / rhol0;
        }
        if (!oneway_l) v -= betal * (co[k - 1] - cn[k - 1]);
        add(first_comp + k, w * v);
      }
    }
    // Dissolved air and salt, split off the liquid flow.
    const bool air = q.iordxal != 0, salt = o.ioptxhl > 0;
    if (air || salt) {
      if (ql <= 0.0 && !oneway_l) {
        if (salt) qs = P[7] * ql;
        if (air) qa = xal0 * ql;
        ql *= 1.0 - P[7] - xal0;
      } else if (ql > 0.0) {
        qs = xh * ql;
        qa = xa * ql;
        ql *= 1.0 - xa - xh;
      }
      if (!oneway_l) {
        if (salt) qs -= (rhol0 * P[7] - rhol * xh) * betal;
        ql -= ((1.0 - P[7] - xal0) * rhol0 - (1.0 - xa - xh) * rhol) * betal;
        if (air) qa -= (xal0 * rhol0 - xa * rhol) * betal;
      }
    }
    // Water and air columns of the table.
    if (o.ioptpl == 1) add(col(q.iordpl), w * (qv + ql));
    if (gas) add(col(q.iordpg), w * (qa + qg));
    // Energy carried by the flows: the node's when a flow leaves, the outside's when it
    // enters.
    if (o.iopttemp == 1) {
      const flow::IceEnergies en = flow::liquid_ice_energy(temp, o.ioptxhl, st.laws.heat);
      const flow::IceEnergies eo = flow::liquid_ice_energy(P[15], o.ioptxhl, st.laws.heat);
      const flow::SharedModels& m1 = a.models->shared();
      const flow::LawParams g17 = m1.gas_density;
      const int v17 = m1.gas_density_variant;
      const flow::GasEnergies gn = flow::gas_energy(v17, g17, pg, temp, true, st.laws.gas);
      const flow::GasEnergies go = flow::gas_energy(v17, g17, pg, P[15], true, st.laws.gas);
      auto up = [](double flow, double node, double out) { return flow > 0.0 ? node : out; };
      const double e = up(qs, en.e2, eo.e2) * qs + up(ql, en.ew, eo.ew) * ql +
                       up(qa, en.e3, eo.e3) * qa + up(qg, gn.hg, go.hg) * qg +
                       up(qv, gn.hv, go.hv) * qv;
      add(col(q.iordt), w * e);
    }
    // Solute flow (ioptxws = 2).
    if (o.ioptxws == 2) {
      const double js = ql > 0.0 ? ql * c - (c0 - c) * betal : ql * c0 - (c0 - c) * betal;
      add(col(q.iordxws), w * js);
    }
  }

  // Heat part.
  if (o.iopttemp == 1) {
    for (int k : {14, 15, 16, 17, 18, 31, 36, 19, 34, 35, 39})
      P[k] = k <= a.pflux.extent(1) ? a.pflux(k, t) : 0.0;
    table_values(ch, a, P, {14, 15, 36, 16, 17, 18}, {14, 15, 36, 16, 17, 18}, tt);
    P[14] += P[34] * r;
    P[15] += P[35] * r;
    P[18] += P[39] * r;
    if (std::abs(P[31]) > 1e-10 && z <= P[18]) {
      P[14] = 0.0;
      P[15] = P[36];
    }
    bool oneway = false;
    if (P[16] < 0.0) {
      P[16] = std::abs(P[16]);
      oneway = true;
    }
    if (kind == -3) P[15] -= 0.04125 * z;
    // The prescribed heat flow at the same instant as the flow part.
    const double t2 = tt;
    double qh = P[14];
    if (P[17] > 0.0) qh = P[14] * std::exp(-P[17] * t2);
    else if (P[17] < 0.0) qh = P[14] * std::pow(t2, P[17]);
    const double qt = oneway ? one_way(qh, P[16], P[19], P[15], temp) : P[16] * (temp - P[15]) - qh;
    add(col(q.iordt), w * qt);
  }
}

}  // namespace porvane
