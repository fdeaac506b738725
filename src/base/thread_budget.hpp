// How many threads the run's parallel loops (the element loop, the solver, the stress-point
// loop) use at the moment.  Every count gives the same results bit for bit, so the run may
// change it from one Newton-Raphson pass to the next (run/thread_governor.hpp).
#pragma once

namespace porvane {

// The processors this process may run on (its affinity mask, as set by taskset or a cpuset),
// at least 1.
int process_processors();

struct ThreadBudget {
  // The count the run chose for the current pass; 0 while none is chosen (the whole limit).
  int chosen = 0;

  // The most threads a loop may use: the general data's nthreads (at least 1), never more
  // than the processors the process may run on.
  static int limit(int nthreads);
  // The threads a loop uses now: the chosen count within the limit, or the limit.
  int now(int nthreads) const;
};

}  // namespace porvane
