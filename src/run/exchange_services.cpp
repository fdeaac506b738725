// The coupling exchange of an output step (iflag2 = -999): node and element state, boundary
// flows of the nodes, the gas-phase part of the nodal water and air flows and the element
// gas-pressure gradients, into the exchange set of the run.
#include <utility>

#include "run/exchange_services.hpp"

namespace porvane::run {

namespace {

// Wraps the work arrays in views with the extents of the run dimensions, and rebuilds them on each
// call. unk and unk2 are numnu x 3. Element arrays have numel entries. bcnodq has nfdtype +
// nfluxtype rows for each of numnp nodes. The hysteresis node set takes the extents nhys[0..2].
ExchangeArrays exchange_arrays(const RunData& rd, WorkArrays& wa, const RunScalars& sc) {
  const Dimensions& d = rd.dims;
  const ElementDims ed = element_dims(rd);
  ExchangeArrays a;
  a.unk = FView<const double, 2>(wa.unk.data(), d.numnu, 3);
  a.unk2 = FView<const double, 2>(wa.unk2.data(), d.numnu, 3);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = FView<const double, 2>(wa.depve_view(rd));
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.ipvol = view<2>(std::as_const(wa.ipvol), d.mnval, d.numel);
  a.models = &sc.models;
  a.elanis = wa.elfactor_view(rd);
  a.ihysmat = std::span<const int>(wa.matflag.data(), static_cast<std::size_t>(d.nummat));
  a.hysnode = view<3>(wa.hysnod, d.nhys[0], d.nhys[1], d.nhys[2]);
  a.ifluxnode = FView<const int, 2>(wa.ifluxnode_view(rd));
  a.pflux = FView<const double, 2>(wa.pflux_view(rd));
  a.bcnodq = FView<const double, 2>(wa.bcnodq.data(), d.nfdtype + d.nfluxtype, d.numnp);
  a.nodvol = std::span<const double>(wa.nodvol.data(), static_cast<std::size_t>(d.numnp));
  a.atmdata = FView<const double, 2>(wa.atmdata_view(rd));
  // The gradient view reads shpdat as ngradn1 x ngradn2 x numel.
  a.gradn = view<3>(std::as_const(wa.shpdat), ed.ngradn1, ed.ngradn2, d.numel);
  return a;
}

// The exchange set is rebuilt only when the node or element count differs from its own. With
// unchanged counts, the same set and its contents carry over between calls and between the
// services below.
ExchangeSet& exchange_set(const RunData& rd, RunScalars& sc) {
  if (sc.exchange.numnp != rd.dims.numnp || sc.exchange.numel != rd.dims.numel)
    sc.exchange = ExchangeSet(rd.dims.numnp, rd.dims.numel, rd.dims.ndim);
  return sc.exchange;
}

}  // namespace

// All four services write into the one set from exchange_set. copy_velmora also shares
// sc.exchange_state with exchange_element_flows.
void copy_velmora(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  porvane::copy_velmora(ch, rd, exchange_arrays(rd, wa, sc), sc.exchange_state, exchange_set(rd, sc));
}

void exchange_element_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  exchange_bc_flows(ch, rd, exchange_arrays(rd, wa, sc), sc.exchange_state, exchange_set(rd, sc));
}

// The gas-phase scratch is made on the first call and kept in sc for later output steps. The views
// are built here rather than by exchange_arrays because this computation also needs gravity, the
// element hysteresis set and the node widths.
void gas_phase_flows(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  const Dimensions& d = rd.dims;
  const ElementDims ed = element_dims(rd);
  if (!sc.gas_phase) sc.gas_phase = std::make_unique<GasPhaseScratch>(ed, sc.laws);
  GasPhaseArrays a;
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.nvalel = FView<const int, 1>(wa.nvalel.data(), d.numel);
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.ihysmat = std::span<const int>(wa.matflag.data(), static_cast<std::size_t>(d.nummat));
  a.models = &sc.models;
  a.ipvol = view<2>(std::as_const(wa.ipvol), d.mnval, d.numel);
  // grav holds 2 * ndim values.
  a.grav = std::span<const double>(wa.grav.data(), static_cast<std::size_t>(2 * d.ndim));
  a.gradn = view<3>(std::as_const(wa.shpdat), ed.ngradn1, ed.ngradn2, d.numel);
  a.unk = FView<const double, 2>(wa.unk.data(), d.numnu, 3);
  a.unk2 = FView<const double, 2>(wa.unk2.data(), d.numnu, 3);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.depve = wa.depve_view(rd);
  a.elanis = wa.elfactor_view(rd);
  a.hysnode = view<3>(wa.hysnod, d.nhys[0], d.nhys[1], d.nhys[2]);
  a.hyselem = view<2>(wa.hysel, d.nhys[3], d.nhys[4]);
  a.nodfac = sc.nodwidth;
  ExchangeSet& ex = exchange_set(rd, sc);
  // The gas-phase parts of the nodal water and air flows are written into the exchange set's
  // qwnode and qanode.
  porvane::gas_phase_flows(ch, rd, sc.flow_params, a, *sc.gas_phase, ex.qwnode, ex.qanode);
}

// The gradient is taken of the unknown at position iordpg, the gas pressure. The channels are not
// used.
void exchange_gas_pressure(Channels&, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  exchange_gradient(rd, exchange_arrays(rd, wa, sc), rd.seq.iordpg, exchange_set(rd, sc));
}

}  // namespace porvane::run
