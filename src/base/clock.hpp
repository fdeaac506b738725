// The clocks of the run and the floating-point setting it computes under.
#pragma once

#include <string>

namespace porvane {

// Sets flush-to-zero and denormals-are-zero for the calling thread (the run computes with
// both set): results that would be denormal become 0, denormal operands are read as 0.
// Called first in main, before any computation and before any parallel region; threads of a
// parallel region set it again on entry (set_flush_to_zero is cheap).
void set_flush_to_zero();
bool flush_to_zero_is_set();

// CPU time consumed by the process so far (user plus system), in seconds.
double cputime();
// Wall-clock time in seconds from a fixed but arbitrary origin (a monotonic clock): for
// intervals, which CPU time overstates when several threads share the work.
double walltime();

// The current local date as eight digits, year, month and day, followed by two blanks.
std::string date_string();

}  // namespace porvane
