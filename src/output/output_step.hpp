// The output-step rule: whether a converged step is an output step.  Every writer of results
// (listing, post-processing files, boundary tables, head contours) asks the same rule, each
// right before it decides to write; the writers that actually write set tlastwr = time.
#pragma once

#include "base/general_data.hpp"
#include "output/output_state.hpp"

namespace porvane {

class Channels;

// True when the step is an output step:
//  - inter > 0: nstep divisible by inter and the time differs from the last write by more
//    than tol = 1e-4 (tlastwr - timei);
//  - inter < 0: the count of |inter| output time units reached by the absolute time has
//    grown since the last write (and is at least 1);
//  - always at nstep = 1 and at the end of the time interval (time >= timef - 1e-4 dtime).
// A zero writing frequency gives no periodic output (only the first step and the interval
// ends); the time-card reader refuses it.
bool is_output_step(const TimeState& ts, double tlastwr);

// The rule with the caller's flag: sets it to 1 on an output step and otherwise leaves it
// as the caller set it (every caller clears its flag first).
inline void output_step(const TimeState& ts, double tlastwr, int& flag) {
  if (is_output_step(ts, tlastwr)) flag = 1;
}

// A run that continues from a restart file takes over the writers' memory of the run that
// wrote it: that run wrote its results at the time of the file (every output rule selects the
// end of an interval), and the writers that keep the time of their last write (the listing,
// the flavia and the post-processing results: every results option but 1) kept that time.
// So the continued run writes its next results when the uninterrupted run would have.
void carry_on_output_state(const RunData& rd, OutputState& st);

}  // namespace porvane
