// The flow and heat services of the time loop.
#include "run/flow_services.hpp"

#include <utility>

#include "flow/hysteresis.hpp"
#include "flow/permeability_update.hpp"
#include "output/output_step.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

UpdateThreads update_threads(const RunData& rd) {
  UpdateThreads t;
  t.threads = threads_now(rd);
  return t;
}

void upd_permeability(Channels& ch, const RunData& rd, WorkArrays& wa, const RunScalars& sc) {
  const Dimensions& d = rd.dims;
  flow::PermArrays a;
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  a.models = &sc.models;
  // The stress-point arrays hold nelstr elements (1 without mechanics): only the laws that
  // need the mechanics read them.
  a.hvar = FView<const double, 3>(wa.hvar_view(rd));
  a.stress = FView<const double, 4>(wa.stress_view(rd));
  a.geom = view<3>(std::as_const(wa.shpdat), d.nshp, d.nshpip, d.numel);
  a.depve = wa.depve_view(rd);
  a.elangle = view<2>(wa.orient, d.ndim, d.numel);
  a.elfactor = view<2>(wa.elanis, d.ndim + 3, d.numel);
  a.work = view<2>(wa.wk34, d.ndim, d.ndim);
  flow::upd_permeability(ch, sc.flow_params, a, rd.ts.nstep, rd.ts.nstep_int0);
}

namespace {

// The state arrays have their full extents only with iopthys = 1 (1 x 1 x 1 otherwise: the
// nodal updates then read none of them).
flow::HystArrays hyst_arrays(const RunData& rd, WorkArrays& wa,
                             const flow::MaterialModelSet& models) {
  const Dimensions& d = rd.dims;
  flow::HystArrays a;
  a.lnods = FView<const int, 2>(wa.lnods_view(rd));
  a.nnel = FView<const int, 1>(wa.nnel.data(), d.numel);
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.ihysmat = FView<const int, 1>(wa.matflag.data(), d.nummat);
  a.models = &models;
  a.depve = wa.depve_view(rd);
  a.depvn = FView<const double, 3>(wa.depvn_view(rd));
  a.elfactor = wa.elfactor_view(rd);
  a.hysnode = view<3>(wa.hysnod, d.nhys[0], d.nhys[1], d.nhys[2]);
  a.hyselem = view<2>(wa.hysel, d.nhys[3], d.nhys[4]);
  a.suctelem = view<1>(wa.hysel2, d.nhys[5]);
  return a;
}

std::span<const double> level(const RunData& rd, const std::vector<double>& u) {
  return {u.data(), static_cast<std::size_t>(rd.dims.numnu)};
}

}  // namespace

void init_elem_depvar(const RunData& rd, WorkArrays& wa, const RunScalars& sc) {
  if (rd.opts.iopthys != 1) return;
  // On a restart the restored iterate is the state to start from.
  flow::hyst_state_init(sc.flow_params, hyst_arrays(rd, wa, sc.models),
                        level(rd, rd.files.irestart == 1 ? wa.unk2 : wa.unk));
}

void hyst_update_start(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  // The saturations of the element nodes (depve from iordsl) are the old level of the storage
  // terms, for every retention curve; the hysteresis sets are advanced only with iopthys = 1.
  if (rd.opts.ioptpl == 0 && rd.opts.ioptpg == 0) return;
  flow::hyst_update_start(ch, sc.flow_params, hyst_arrays(rd, wa, sc.models), rd.ts.nstep,
                          level(rd, wa.unk), sc.laws.retention, update_threads(rd));
}

void hyst_update_conv(Channels& ch, const RunData& rd, WorkArrays& wa, RunScalars& sc) {
  if (rd.opts.ioptpl == 0 && rd.opts.ioptpg == 0) return;
  flow::hyst_update_conv(ch, sc.flow_params, hyst_arrays(rd, wa, sc.models), rd.ts.nstep,
                         level(rd, wa.unk), level(rd, wa.unk2), sc.laws.retention,
                         update_threads(rd));
}

void output_step(const RunData& rd, const RunScalars& sc, int& flag) {
  porvane::output_step(rd.ts, sc.output.tlastwr, flag);
}

}  // namespace porvane::run
