// The threads of the per-node and per-element updates of the run (the nodal dependent
// variables, the saturations of the element nodes, the clearing of the global system): a
// loop of independent nodes or elements is shared among the run's threads when it is long
// enough to pay for its parallel region.
#pragma once

namespace porvane {

struct UpdateThreads {
  // Fewer nodes or elements than this stay on one thread: below it a loop holds less work
  // than its threads' wait at the start and the end of a parallel region on a busy machine.
  static constexpr long long default_min_items = 4096;

  int threads = 1;                          // the run's threads
  long long min_items = default_min_items;  // shortest loop shared among them

  // The threads of a loop over `items` nodes or elements.
  int team(long long items) const { return threads > 1 && items >= min_items ? threads : 1; }
};

}  // namespace porvane
