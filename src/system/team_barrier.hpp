// The wait of the threads of one parallel region for one another, for work that stays in one
// region over many steps (the iterations of a solve, the blocks of an element loop).
#pragma once

#include <atomic>

namespace porvane {

// The wait of the threads of a team (a solve, a shared element loop) for one another.  A
// thread that arrives early spins for a short while (the others are normally a few
// microseconds behind) and then sleeps until the last one arrives, so that on a machine whose cores are busy with other work the waiting
// threads give their cores to the threads still at work, which the spinning waits of the
// runtime's own barrier do not.
class TeamBarrier {
 public:
  // Every thread of a team of `team` threads calls it; all return once all have called it.
  // What a thread wrote before the call is seen by every thread after it.
  void wait(int team) {
    if (team == 1) return;
    const unsigned gen = generation_.load(std::memory_order_acquire);
    if (arrived_.fetch_add(1, std::memory_order_acq_rel) == team - 1) {
      arrived_.store(0, std::memory_order_relaxed);
      generation_.fetch_add(1, std::memory_order_acq_rel);
      generation_.notify_all();
      return;
    }
    for (int spin = 0; spin < spin_limit; ++spin) {
      if (generation_.load(std::memory_order_acquire) != gen) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    while (generation_.load(std::memory_order_acquire) == gen)
      generation_.wait(gen, std::memory_order_acquire);
  }

 private:
  static constexpr int spin_limit = 2000;
  alignas(64) std::atomic<int> arrived_{0};
  alignas(64) std::atomic<unsigned> generation_{0};
};

}  // namespace porvane
