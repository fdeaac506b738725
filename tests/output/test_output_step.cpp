/*
 * Checks the rule that decides whether a time step writes output, through `is_output_step` and its
 * flag-setting form `output_step`, against a table of step states. Each case sets the step
 * counter, current time, run bounds, step length, time-unit factor and time of the last write.
 * Both functions must agree: the boolean result, and a flag of 1 or 0. A second test shows that
 * `output_step` only raises the flag and never lowers one that is already set.
 */
#include <gtest/gtest.h>

#include "output/output_step.hpp"

namespace porvane {
namespace {

// A positive `inter` counts steps. A negative one spaces writes by |inter| units of `facttime`:
// the -2 cases with a factor of 86400 write every two days.
struct StepCase {
  const char* what;
  int inter;
  int nstep;
  double time, timei, timef, dtime, facttime, tlastwr;
  bool expected;
};

TEST(OutputStep, RuleTable) {
  // Tolerance examples: at 100.00001 with a write at 100, the step is treated as already written,
  // but 100.1 is not. Near the end at 100 with `dtime` 10, the band is 1e-4·10 = 0.001, so 99.9995
  // counts as the end and 99.99 does not.
  const StepCase cases[] = {
      {"first step always", 5, 1, 10, 0, 100, 10, 1, 0, true},
      {"step 5 of inter 5", 5, 5, 50, 0, 100, 10, 1, 40, true},
      {"step 6 of inter 5", 5, 6, 60, 0, 100, 10, 1, 50, false},
      {"step 10 already written at this time", 5, 10, 100.00001, 50, 200, 10, 1, 100, false},
      {"step 10 beyond tol of the last write", 5, 10, 100.1, 50, 200, 10, 1, 100, true},
      {"end of interval", 5, 7, 100, 0, 100, 10, 1, 60, true},
      {"just inside 1e-4 dtime below the end", 5, 7, 99.9995, 0, 100, 10, 1, 60, true},
      {"more than 1e-4 dtime below the end", 5, 7, 99.99, 0, 100, 10, 1, 60, false},
      {"inter -2 days: 1.5 days", -2, 3, 1.5 * 86400, 0, 1e7, 3600, 86400, 86400, false},
      {"inter -2 days: reaches 2 days", -2, 4, 2.0 * 86400, 0, 1e7, 3600, 86400, 86400, true},
      {"inter -2 days: 3 days after a write at 2", -2, 5, 3.0 * 86400, 0, 1e7, 3600, 86400,
       2.0 * 86400, false},
      {"inter -2 days: jump over 4 and 6 days", -2, 6, 6.5 * 86400, 0, 1e7, 3600, 86400,
       3.0 * 86400, true},
      {"inter -2 with negative time", -2, 2, -5.0 * 86400, -1e7, 1e7, 3600, 86400, -1e7, false},
      {"first step of an interval after a write at its start", 5, 15, 110, 100, 200, 10, 1, 100,
       true},
      {"zero inter: no periodic output", 0, 4, 40, 0, 100, 10, 1, 30, false},
      {"zero inter: first step", 0, 1, 10, 0, 100, 10, 1, 0, true},
      {"zero inter: interval end", 0, 10, 100, 0, 100, 10, 1, 90, true},
  };
  for (const StepCase& c : cases) {
    TimeState ts;
    ts.inter = c.inter;
    ts.nstep = c.nstep;
    ts.time = c.time;
    ts.timei = c.timei;
    ts.timef = c.timef;
    ts.dtime = c.dtime;
    ts.facttime = c.facttime;
    EXPECT_EQ(is_output_step(ts, c.tlastwr), c.expected) << c.what;
    int flag = 0;
    // The flag starts at 0 here, so an expected false means `output_step` left it untouched.
    output_step(ts, c.tlastwr, flag);
    EXPECT_EQ(flag, c.expected ? 1 : 0) << c.what;
  }
}

// Step 6 of `inter` 5 is not an output step in the table, yet a flag already at 1 stays at 1.
TEST(OutputStep, FlagIsNeverCleared) {
  TimeState ts;
  ts.inter = 5;
  ts.nstep = 6;
  ts.time = 60;
  ts.timef = 100;
  ts.dtime = 10;
  int flag = 1;
  output_step(ts, 50, flag);
  EXPECT_EQ(flag, 1);
}

}  // namespace
}  // namespace porvane

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/channels.hpp"
#include "base/fatal.hpp"

namespace porvane {
namespace {


}  // namespace
}  // namespace porvane
