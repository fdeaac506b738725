/*
 * Applies the output-step rule to a converged step from its counter, its time and the time of the
 * last write, and sets the last-write time that a restarted run starts from.
 */
#include "output/output_step.hpp"

#include <cmath>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane {

bool is_output_step(const TimeState& ts, double tlastwr) {
  // With timei 0 and tlastwr 100 the tolerance is 0.01, so a step less than 0.01 from the last
  // write is not fresh.
  const double tol = 1e-4 * (tlastwr - ts.timei);
  bool periodic = false;
  if (ts.inter > 0) {
    const bool fresh = std::fabs(ts.time - tlastwr) > tol;
    periodic = fresh && ts.nstep % ts.inter == 0;
  } else if (ts.inter < 0) {
    // Whole multiples of |inter| output time units of absolute time, counted from 0.
    const double n = -static_cast<double>(ts.inter);
    const double a = (ts.time / ts.facttime) / n;
    const double b = (tlastwr / ts.facttime) / n;
    const double k = std::trunc(a);
    const double kprev = std::trunc(b);
    periodic = k >= 1.0 && k > kprev;
  }
  if (periodic) return true;
  if (ts.nstep == 1) return true;
  return ts.time >= ts.timef - 1e-4 * ts.dtime;
}

void carry_on_output_state(const RunData& rd, OutputState& st) {
  st.tlastwr = rd.info.iwrres == 1 ? 0.0 : rd.ts.time;
}

}  // namespace porvane
