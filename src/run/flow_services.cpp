// The flow and heat services of the time loop.
#include "run/flow_services.hpp"

#include <utility>

#include "flow/permeability_update.hpp"
#include "output/output_step.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

void upd_permeability(Channels& ch, const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  flow::PermParams prm;
  prm.ndim = d.ndim;
  prm.mnval = d.mnval;
  prm.ioptpl = rd.opts.ioptpl;
  prm.ioptpg = rd.opts.ioptpg;
  prm.iopttemp = rd.opts.iopttemp;
  prm.ioptdispl = rd.opts.ioptdispl;
  prm.iupdpor = rd.opts.iupdpor;
  prm.iordpor = rd.seq.iordpor;
  prm.iordperm = rd.seq.iordperm;
  prm.iordtherm = rd.seq.iordtherm;
  flow::PermArrays a;
  a.imatel = FView<const int, 1>(wa.imatel.data(), d.numel);
  a.ltype = FView<const int, 1>(wa.ltype.data(), d.numel);
  a.itycl = FView<const int, 2>(wa.itycl_view(rd));
  a.parcl = FView<const double, 3>(wa.parcl_view(rd));
  // The stress-point arrays hold nelstr elements (1 without mechanics): only the laws that
  // need the mechanics read them.
  a.hvar = FView<const double, 3>(wa.hvar_view(rd));
  a.stress = FView<const double, 4>(wa.stress_view(rd));
  a.geom = view<3>(std::as_const(wa.shpdat), d.nshp, d.nshpip, d.numel);
  a.depve = wa.depve_view(rd);
  a.elangle = view<2>(wa.eldir, d.ndim, d.numel);
  a.elfactor = view<2>(wa.elanis, d.ndim + 3, d.numel);
  a.work = view<2>(wa.wk34, d.ndim, d.ndim);
  flow::upd_permeability(ch, prm, a, rd.ts.nstep, rd.ts.nstep_int0);
}

void output_step(const RunData& rd, const RunScalars& sc, int& flag) {
  porvane::output_step(rd.ts, sc.output.tlastwr, flag);
}

}  // namespace porvane::run
