// The threads of a parallel phase of each Newton-Raphson pass (the element loop, the
// solution), chosen from the measured time of the passes.
//
// The phase costs about the same from one pass to the next, and every thread count gives the
// same results bit for bit.  With more threads than free processors (other processes on the
// machine) its loops wait for threads that are not running, and fewer threads are faster.
// The governor takes the wall-clock time of the phase in every pass at its current count and
// now and then tries the next count down (halving) or up for a few passes, keeping the count
// whose median time is clearly lower; it tries again after a number of passes that doubles
// while the current count holds, and sooner when the current count's time changes (the load
// of the machine changed).  A cap set from the processors other processes leave free
// (ProcessorLoad) bounds the count: a busy machine is not oversubscribed.
#pragma once

#include <vector>

namespace porvane::run {

class ThreadGovernor {
 public:
  enum class Mode {
    adaptive,  // the count measured fastest
    fixed,     // always the limit
    cycle,     // a different count every pass (to show that results do not depend on it)
  };

  // Samples per count compared; a count is taken when its median is below (1 - margin) times
  // the current count's; a count tried whose first pass takes more than (1 + abandon) times
  // the current median is given up at once.  A trial follows every `first_wait` passes at
  // first, up to every `longest_wait` passes while the current count holds; a median of the
  // current count that moves by more than the factor `drift` from the one it was chosen with
  // brings the next trial forward.  The first `warmup` passes of the run (memory touched for
  // the first time, the largest corrections) are not compared, nor is the first pass after
  // every change of the count (threads started, their scratch brought into their caches).
  struct Settings {
    int warmup = 2;
    int samples = 3;
    double margin = 0.1;
    double abandon = 0.25;
    int first_wait = 8;
    int longest_wait = 128;
    double drift = 1.5;
  };

  // limit: the most threads (ThreadBudget::limit of the general data's nthreads).
  explicit ThreadGovernor(int limit, Mode mode = Mode::adaptive);
  ThreadGovernor(int limit, Mode mode, Settings s);

  // The mode of the environment variable PORVANE_THREAD_GOVERNOR: "off" fixed, "cycle" cycle,
  // anything else (or unset) adaptive.
  static Mode mode_from_environment();

  // The threads of the phase in the next pass.
  int threads() const;
  // The wall-clock time of the phase in a pass run with threads().
  void measured(double seconds);
  // The most threads while the machine's load stays as it is (0: no cap).  Only the adaptive
  // mode heeds it: the fixed and cycling counts are the user's and the tests'.
  void cap(int most) { cap_ = most; }

  // The counts it chooses from, largest first: the limit, then the powers of two below it.
  const std::vector<int>& counts() const { return counts_; }

 private:
  int capped(std::size_t index) const;
  void start_trial();
  void end_trial();
  double current_median() const;

  Mode mode_;
  Settings set_;
  std::vector<int> counts_;
  std::size_t current_ = 0;         // index in counts_
  std::size_t trial_ = 0;           // index in counts_ of the count tried, when trying
  bool trying_ = false;
  bool down_next_ = true;           // the next trial goes down (else up)
  std::vector<double> at_current_;  // the last passes at the current count
  std::vector<double> at_trial_;    // the passes of the count tried
  double reference_ = 0;            // the current count's median when it was chosen or confirmed
  int wait_ = 0;                    // passes at the current count before the next trial
  int interval_ = 0;                // the wait after the current count held
  int step_ = 0;                    // passes so far
  int last_ = 0;                    // the threads of the pass before
  int cap_ = 0;                     // the most threads the load leaves (0: none)
};

}  // namespace porvane::run
