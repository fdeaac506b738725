// How many threads the run's parallel loops (the element loop, the solver, the stress-point
// loop) use at the moment.  Every count gives the same results bit for bit, so the run may
// change it from one Newton-Raphson pass to the next (run/thread_governor.hpp).
#pragma once

#include <string_view>
#include <vector>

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

// The processors of the affinity mask that other processes leave free, measured over the time
// between readings: the busy time the kernel counts for each processor of the mask
// (/proc/stat), less this process's own CPU time, divided by the wall-clock time.  With more
// threads than free processors a parallel loop waits for threads that are not running; a run
// that keeps its threads within the free processors shares the machine instead.
class ProcessorLoad {
 public:
  // The first reading; `shortest` is the least wall-clock time between two readings compared
  // (the kernel counts in ticks of 10 ms: a shorter time would mostly measure the ticks).
  explicit ProcessorLoad(double shortest = 0.5);

  // The processors free of other processes since the reading before (a whole number from 1
  // to the processors of the mask), updated when `shortest` seconds have passed; 0 where the
  // system does not tell (no /proc/stat).
  int free_processors();

  // The busy and the whole time, in ticks, of the processors listed in `cpus` in a text of
  // the form of /proc/stat ("cpuN user nice system idle iowait irq softirq steal ...").
  struct Ticks {
    long long busy = 0;
    long long total = 0;
  };
  static Ticks ticks_of(std::string_view stat, const std::vector<int>& cpus);
  // Free processors: `processors` less those kept busy by others (their busy seconds over the
  // wall-clock seconds), rounded to the nearest whole number, at least 1.
  static int free_of(int processors, double others_busy_seconds, double wall_seconds);

 private:
  bool read(Ticks& t, double& own, double& wall) const;

  std::vector<int> cpus_;  // the processors of the mask
  double shortest_;
  long long tick_ = 100;   // ticks per second
  Ticks last_;
  double last_own_ = 0, last_wall_ = 0;
  int free_ = 0;            // the last measure (at first every processor of the mask)
  bool known_ = false;
};

}  // namespace porvane
