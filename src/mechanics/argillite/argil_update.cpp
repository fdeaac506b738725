/*
 * Updates one point's stress for one iteration: the history end values are reset to their start
 * values and the first nstate are copied into a local state, the start shift c turns the stored
 * stress into the model's, argil_driver integrates the step, and on success the end shift is taken
 * back off and the end state is written to the pairs.
 */
#include "mechanics/argillite/argil_update.hpp"

#include <algorithm>
#include <array>

namespace porvane::mechanics::argillite {

UpdateResult upd_stress_argil(const PointStep& in, const Records& rec, int ndim,
                              FView<double, 1> hv, PivotNote* messages) {
  UpdateResult out;
  const int npairs = static_cast<int>(hv.extent(1)) / 2;

  // The end values restart from the start values at every iteration.
  std::array<double, nstate> buf{};
  FView<double, 1> state(buf.data(), nstate);
  // hv(2i - 1) is the start and hv(2i) the end value of pair i; every end value is reset here,
  // including those past nstate, and only the first nstate feed the model.
  for (int i = 1; i <= npairs; ++i) {
    hv(2 * i) = hv(2 * i - 1);
    if (i <= nstate) state(i) = hv(2 * i - 1);
  }
  // A critical-state criterion takes a preconsolidation pressure not above 0 as its initial
  // value pc.
  if (rec.ctrl.iela >= 1 && rec.ctrl.icrit == 3 && state(1) <= 0.0) state(1) = rec.par(18);

  const double c_start = effective_shift(rec, in.pl_start, in.pg_start, in.sl_start);
  const double c_end = effective_shift(rec, in.pl_end, in.pg_end, in.sl_end);
  DriverInput d;
  d.deps = in.deps;
  d.sig_start = in.sig_start;
  for (int i = 1; i <= mech::nnormal; ++i) d.sig_start(i) += c_start;
  // The suction is clamped at 0: with Pg = 0.1 and Pl = 0.3 it is 0, not -0.2.
  const double s_start = std::max(in.pg_start - in.pl_start, 0.0);
  const double s_end = std::max(in.pg_end - in.pl_end, 0.0);
  d.suction = s_start;
  d.dsuction = s_end - s_start;
  d.temperature = in.t_start;
  d.dtemperature = in.t_end - in.t_start;
  d.dtime = in.dtime;
  d.time = in.time;
  d.nonlocal_flag = in.nonlocal_flag;
  d.nonlocal_value = in.nonlocal_value;

  const DriverResult r = argil_driver(d, rec, ndim, state, messages);
  out.forced = r.forced;
  out.reductions = r.reductions;
  out.calls = r.calls;
  // On failure both slots of every pair hold the start values and sig_end is left as constructed.
  if (r.status != 1) {
    out.failed = true;
    return out;
  }
  for (int i = 1; i <= mech::nstress; ++i) {
    out.sig_end(i) = d.sig_start(i) + r.dsig(i);
    if (i <= mech::nnormal) out.sig_end(i) -= c_end;
  }
  for (int i = 1; i <= std::min(npairs, nstate); ++i) hv(2 * i) = state(i);
  return out;
}

}  // namespace porvane::mechanics::argillite
