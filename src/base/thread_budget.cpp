// The threads of the run's parallel loops.
#include "base/thread_budget.hpp"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace porvane {

int process_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int ThreadBudget::limit(int nthreads) {
  if (nthreads <= 1) return 1;
  return std::min(nthreads, process_processors());
}

int ThreadBudget::now(int nthreads) const {
  const int most = limit(nthreads);
  return chosen > 0 ? std::min(chosen, most) : most;
}

}  // namespace porvane
