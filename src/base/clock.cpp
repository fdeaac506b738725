/*
 * Reads and sets the SSE control register's flush-to-zero and denormals-are-zero bits, measures
 * CPU time (user plus system, from getrusage) and monotonic wall time in seconds, and formats
 * today's local date.
 */
#include "base/clock.hpp"

#include <sys/resource.h>
#include <xmmintrin.h>

#include <ctime>

namespace porvane {

namespace {
constexpr unsigned flush_to_zero_bit = 0x8000;       // MXCSR FTZ
constexpr unsigned denormals_are_zero_bit = 0x0040;  // MXCSR DAZ
}  // namespace

void set_flush_to_zero() { _mm_setcsr(_mm_getcsr() | flush_to_zero_bit | denormals_are_zero_bit); }

bool flush_to_zero_is_set() {
  const unsigned both = flush_to_zero_bit | denormals_are_zero_bit;
  // True only when both bits are set; one bit alone reports false.
  return (_mm_getcsr() & both) == both;
}

double cputime() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // tv_usec is in microseconds, so it is scaled by 1e-6; 2 s and 500000 µs give 2.5.
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + 1e-6 * double(t.tv_usec); };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

double walltime() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

std::string date_string() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  // "%Y%m%d" yields eight digits plus the terminator, well within the 16 bytes.
  std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return std::string(buf) + "  ";
}

}  // namespace porvane
