// The threads of each Newton-Raphson pass, chosen from the measured time of the passes.
#include "run/thread_governor.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace porvane::run {

namespace {

double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace

ThreadGovernor::ThreadGovernor(int limit, Mode mode) : ThreadGovernor(limit, mode, Settings{}) {}

ThreadGovernor::ThreadGovernor(int limit, Mode mode, Settings s) : mode_(mode), set_(s) {
  set_.samples = std::max(1, set_.samples);
  set_.first_wait = std::max(1, set_.first_wait);
  set_.longest_wait = std::max(set_.first_wait, set_.longest_wait);
  const int top = std::max(1, limit);
  counts_.push_back(top);
  int p = 1;
  while (2 * p < top) p *= 2;
  for (int c = top > 1 ? p : 0; c >= 1; c /= 2) counts_.push_back(c);
  interval_ = set_.first_wait;
  wait_ = 1;  // the first trial right after the first samples
}

ThreadGovernor::Mode ThreadGovernor::mode_from_environment() {
  const char* v = std::getenv("PORVANE_THREAD_GOVERNOR");
  if (v == nullptr) return Mode::adaptive;
  if (std::strcmp(v, "off") == 0) return Mode::fixed;
  if (std::strcmp(v, "cycle") == 0) return Mode::cycle;
  return Mode::adaptive;
}

int ThreadGovernor::threads() const {
  switch (mode_) {
    case Mode::fixed:
      return counts_.front();
    case Mode::cycle: {
      // Down the counts and up again: 8, 4, 2, 1, 2, 4, 8, 4, ...
      const int n = static_cast<int>(counts_.size());
      if (n == 1) return counts_.front();
      const int period = 2 * (n - 1), k = step_ % period;  // step_: passes so far
      return counts_[static_cast<std::size_t>(k < n ? k : period - k)];
    }
    case Mode::adaptive:
      break;
  }
  return capped(trying_ ? trial_ : current_);
}

int ThreadGovernor::capped(std::size_t index) const {
  return cap_ > 0 ? std::min(counts_[index], cap_) : counts_[index];
}

double ThreadGovernor::current_median() const { return median_of(at_current_); }

void ThreadGovernor::start_trial() {
  // The next count down or up that runs other threads than the current count under the cap.
  std::size_t down = current_ + 1;
  while (down < counts_.size() && capped(down) == capped(current_)) ++down;
  const bool can_down = down < counts_.size();
  const bool can_up = current_ > 0 && capped(current_ - 1) != capped(current_);
  if (!can_down && !can_up) {
    wait_ = interval_;  // nothing to compare until the load changes
    return;
  }
  trial_ = (down_next_ && can_down) || !can_up ? down : current_ - 1;
  trying_ = true;
  at_trial_.clear();
}

void ThreadGovernor::end_trial() {
  trying_ = false;
  const double mc = current_median();
  const bool enough = at_trial_.size() >= static_cast<std::size_t>(set_.samples);
  const double mt = enough ? median_of(at_trial_) : 0.0;
  if (enough && mt < (1.0 - set_.margin) * mc) {
    // The count tried is faster: it becomes the current count, and the next count in the
    // same direction is tried right away.
    down_next_ = trial_ > current_;
    current_ = trial_;
    at_current_ = at_trial_;
    reference_ = mt;
    interval_ = set_.first_wait;
    wait_ = 1;
    return;
  }
  // The current count holds: the next trial waits twice as long, in the other direction
  // where there is one.
  down_next_ = !down_next_;
  interval_ = std::min(2 * interval_, set_.longest_wait);
  wait_ = interval_;
  reference_ = mc;
}

void ThreadGovernor::measured(double seconds) {
  const int used = threads();
  const bool settled = used == last_;
  last_ = used;
  ++step_;
  if (mode_ != Mode::adaptive || counts_.size() == 1 || step_ <= set_.warmup || !settled) return;
  const std::size_t n = static_cast<std::size_t>(set_.samples);
  if (trying_) {
    at_trial_.push_back(seconds);
    // A first pass far slower than the current count's median: given up at once.
    if ((at_trial_.size() == 1 && seconds > (1.0 + set_.abandon) * current_median()) ||
        at_trial_.size() >= n)
      end_trial();
    return;
  }
  at_current_.push_back(seconds);
  if (at_current_.size() > n) at_current_.erase(at_current_.begin());
  if (at_current_.size() < n) return;
  const double m = current_median();
  if (reference_ <= 0.0) {
    reference_ = m;
  } else if (m > set_.drift * reference_ || set_.drift * m < reference_) {
    // The load changed: try again now, and soon after.
    reference_ = m;
    interval_ = set_.first_wait;
    wait_ = 1;
  }
  if (--wait_ <= 0) start_trial();
}

}  // namespace porvane::run
