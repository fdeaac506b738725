// The threads of the run's parallel loops.
#include "base/thread_budget.hpp"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/clock.hpp"

namespace porvane {

// Counts the processors in this process's affinity mask. If sched_getaffinity fails it falls back
// to std::thread::hardware_concurrency, which may report 0. Both paths are raised to at least 1.
int process_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int ThreadBudget::limit(int nthreads) {
  // An nthreads of 0 or below gives 1, so a loop always has one thread.
  if (nthreads <= 1) return 1;
  return std::min(nthreads, process_processors());
}

int ThreadBudget::now(int nthreads) const {
  const int most = limit(nthreads);
  // A chosen count of 0 means none is chosen. For example, with a limit of 4, chosen 6 gives 4 and
  // chosen 0 gives 4.
  return chosen > 0 ? std::min(chosen, most) : most;
}

ProcessorLoad::ProcessorLoad(double shortest) : shortest_(shortest) {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    // Scans every slot of the set, so cpus_ holds the processor numbers in increasing order.
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus_.push_back(c);
  }
  // If sysconf fails, tick_ keeps its default of 100.
  if (const long t = sysconf(_SC_CLK_TCK); t > 0) tick_ = t;
  // known_ stays false if the mask is empty or /proc/stat gives no ticks. free_processors then
  // returns 0 on every call.
  known_ = !cpus_.empty() && read(last_, last_own_, last_wall_);
  // Until the first interval of `shortest_` has passed, the measure is the whole mask.
  free_ = static_cast<int>(cpus_.size());
}

bool ProcessorLoad::read(Ticks& t, double& own, double& wall) const {
  std::ifstream in("/proc/stat");
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  // The own CPU time and the wall time are taken right after the file is read, so all three
  // readings describe nearly the same moment.
  own = cputime();
  wall = walltime();
  t = ticks_of(text.str(), cpus_);
  return t.total > 0;
}

int ProcessorLoad::free_processors() {
  if (!known_) return 0;
  // A call that comes too soon returns the cached value and keeps the old readings, so the next
  // interval keeps growing from them.
  if (walltime() - last_wall_ < shortest_) return free_;
  Ticks t;
  double own = 0, wall = 0;
  if (!read(t, own, wall)) return free_;
  // Busy ticks summed over the processors of the mask, divided by ticks per second, give busy
  // seconds. This can exceed the wall time, because each processor counts separately.
  const double busy = static_cast<double>(t.busy - last_.busy) / static_cast<double>(tick_);
  // This process's own CPU time is subtracted, leaving the others' load. For example, 4 processors
  // with 1.6 other-busy seconds over 1 s gives 4 - 1.6 = 2.4, which rounds to 2.
  free_ = free_of(static_cast<int>(cpus_.size()), busy - (own - last_own_), wall - last_wall_);
  last_ = t;
  last_own_ = own;
  last_wall_ = wall;
  return free_;
}

ProcessorLoad::Ticks ProcessorLoad::ticks_of(std::string_view stat, const std::vector<int>& cpus) {
  Ticks sum;
  while (!stat.empty()) {
    // find returns npos for a last line with no newline; the min turns that into the end of the
    // text.
    const std::size_t eol = std::min(stat.find('\n'), stat.size());
    std::string_view line = stat.substr(0, eol);
    stat.remove_prefix(std::min(eol + 1, stat.size()));
    // "cpuN": one processor ("cpu " alone is the whole machine).
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') continue;
    line.remove_prefix(3);
    int cpu = -1;
    auto r = std::from_chars(line.data(), line.data() + line.size(), cpu);
    // Lines that do not parse, and processors outside the mask, add nothing.
    if (r.ec != std::errc() || std::find(cpus.begin(), cpus.end(), cpu) == cpus.end()) continue;
    line.remove_prefix(static_cast<std::size_t>(r.ptr - line.data()));
    // user nice system idle iowait irq softirq steal: the idle and iowait ticks are free, the
    // others busy (steal: taken by other guests of the host).  guest and guest_nice are
    // counted in user and nice already.
    long long f[8] = {};
    int n = 0;
    // Reads up to 8 fields. A line with at least 4 is used, and fields it lacks stay 0.
    while (n < 8) {
      while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
      r = std::from_chars(line.data(), line.data() + line.size(), f[n]);
      if (r.ec != std::errc()) break;
      line.remove_prefix(static_cast<std::size_t>(r.ptr - line.data()));
      ++n;
    }
    if (n < 4) continue;
    long long total = 0;
    for (int k = 0; k < n; ++k) total += f[k];
    sum.total += total;
    // Busy time excludes idle (f[3]) and iowait (f[4]). With only 4 fields, f[4] is the 0 it was
    // initialised to.
    sum.busy += total - f[3] - f[4];
  }
  return sum;
}

int ProcessorLoad::free_of(int processors, double others_busy_seconds, double wall_seconds) {
  // One processor, or no elapsed time, gives no measure: the result is the processor count, at
  // least 1.
  if (processors <= 1 || wall_seconds <= 0.0) return std::max(1, processors);
  // This clamp covers own time exceeding the kernel's busy count, which would otherwise add free
  // processors.
  const double others = std::max(0.0, others_busy_seconds / wall_seconds);
  const double free = static_cast<double>(processors) - others;
  // For example, 8 processors with 7.6 busy elsewhere gives 0.4, which rounds to 0 and is clamped
  // to 1.
  return std::clamp(static_cast<int>(std::lround(free)), 1, processors);
}

}  // namespace porvane
