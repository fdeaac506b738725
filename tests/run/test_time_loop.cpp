// Whole runs through the time loop with corrections chosen by the test: the sequence of
// steps against an independent computation of the step-size rules, the interval ends and
// the end of the run, the iteration logs and the convergence table.
#include <gtest/gtest.h>

#include <cmath>

#include "base/fortran_format.hpp"
#include "loop_fixture.hpp"

namespace porvane::testing {
namespace {

struct Interval {
  double timei, timef, dtime;  // dtime 0: the step the previous interval proposed
};

struct StepLine {
  int nstep;
  double time, dtime;
};

// The step-size rules, written out for a run whose every step converges at the second pass
// with itime = 0: growth factor max(0.5, (4/1)^0.25) for a step that starts at time <= 0 and
// 1.4 otherwise, dtimec = the interval length from time1 = timei on, and the last step of an
// interval landing on its end (one step for a rest of at most 1.00001 steps, two equal ones
// for at most 2.00001).
std::vector<StepLine> expected_steps(const std::vector<Interval>& intervals) {
  std::vector<StepLine> out;
  double d = 0.0;
  int n = 0;
  for (const Interval& iv : intervals) {
    double t = iv.timei;
    if (iv.dtime > 0) d = iv.dtime;
    const double dtimec = iv.timef - iv.timei, time1 = iv.timei;
    while (std::fabs(iv.timef - t) >= 1e-10) {
      if (t + 1.00001 * d >= iv.timef)
        d = iv.timef - t;
      else if (t + 2.00001 * d >= iv.timef)
        d = (iv.timef - t) * 0.5;
      out.push_back({++n, t + d, d});
      const double f = t <= 0.0 ? std::max(0.5, std::pow(4.0, 0.25)) : 1.4;
      t += d;
      if (time1 > t)
        d *= f;
      else if (dtimec <= (f - 0.01) * d)
        d = dtimec;
      else
        d *= f;
    }
  }
  return out;
}

std::vector<std::string> step_lines(const std::vector<std::string>& listing) {
  std::vector<std::string> s;
  for (const auto& l : listing)
    if (l.rfind(" **Time step#", 0) == 0) s.push_back(l);
  return s;
}

std::string step_record(const StepLine& s) {
  return fio::format_records("(' **Time step#',I15,' Time:',E15.6,' Dtime:',E15.6)",
                             {s.nstep, s.time, s.dtime});
}

TEST(TimeLoop, StepSequenceFollowsTheStepSizeRules) {
  ProblemDir dir;
  DiagonalAssembly zero;
  const std::vector<Interval> iv = {{0.0, 100.0, 1.0}, {100.0, 130.0, 0.0}, {130.0, 131.0, 5.0}};
  const auto gen = loop_gen_lines(convergence_card(1),
                                  {time_card(0, 1, 100), time_card(100, 0, 130), time_card(130, 5, 131)});
  ASSERT_EQ(run_loop(dir, gen, zero), 0);
  const auto listing = split_lines(dir.read("case_gen.out"));
  const auto got = step_lines(listing);
  const auto want = expected_steps(iv);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i] + "\n", step_record(want[i])) << i;

  // Every step converged at its second pass: one iteration each.
  const auto last_iter = std::find_if(listing.rbegin(), listing.rend(), [](const std::string& l) {
    return l.rfind(" Newton-Raphson Iterations (iter,ntiter):", 0) == 0;
  });
  ASSERT_NE(last_iter, listing.rend());
  EXPECT_EQ(*last_iter + "\n",
            fio::format_records("(' Newton-Raphson Iterations (iter,ntiter):',I4,I15)",
                                {1, static_cast<int>(want.size())}));
  // The CPU summary closes every interval; the card list's end adds none.
  EXPECT_EQ(count_prefix(listing, " Total accumulated cputime: "), 3);
  // One row of the convergence table per step, under one header.
  const auto table = split_lines(dir.read("fort.396"));
  ASSERT_EQ(table.size(), want.size() + 1);
  EXPECT_EQ(table[0].substr(0, 22), "           Time       ");
  EXPECT_EQ(table[1].substr(0, 36),
            fio::format_records("(2E18.6)", {want[0].time, want[0].dtime}).substr(0, 36));
  EXPECT_EQ(table.back().substr(0, 18), fio::edit_e(131.0, 18, 6));
}

TEST(TimeLoop, UnboundedGrowthFactorDoesNotEndTheRunBeforeTheLastInterval) {
  // itime = -5 (the time cards keep it): error estimation, which finds no error with zero
  // corrections: the factor is unbounded from the second step of an interval on, and
  // before time1 no dtimec limits it.
  ProblemDir dir;
  DiagonalAssembly zero;
  const auto gen = loop_gen_lines(convergence_card(1, 10, 0, -5), {time_card(0, 1, 100, -1, 1000), time_card(100, 0, 130, -1, 1000)});
  ASSERT_EQ(run_loop(dir, gen, zero), 0);
  const auto steps = step_lines(split_lines(dir.read("case_gen.out")));
  ASSERT_FALSE(steps.empty());
  EXPECT_NE(steps.back().find(fio::edit_e(130.0, 15, 6)), std::string::npos) << steps.back();
}

// A first solve of step 1 whose correction exceeds dplmx (0.5), then zero corrections.
DiagonalAssembly one_restart() {
  return DiagonalAssembly([](const RunData&, int call, std::span<double> r) {
    if (call == 1) r[0] = 1.0;
  });
}

TEST(TimeLoop, IowitOneLogsOnlyTheFirstPassesOfARestartedStep) {
  ProblemDir dir;
  DiagonalAssembly assembly = one_restart();
  const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 5)});
  ASSERT_EQ(run_loop(dir, gen, assembly), 0);
  const auto listing = split_lines(dir.read("case_gen.out"));
  // The residual of the pass that restarted the step, the correction of the pass after it.
  EXPECT_EQ(count_prefix(listing, " Water balance   :"), 1);
  EXPECT_EQ(count_prefix(listing, " Liquid pressure :"), 1);
  EXPECT_EQ(count_prefix(listing, " Time step is reduced to:     "), 1);
  EXPECT_EQ(count_prefix(listing, " ITERATION INFORMATION, PATTERN:"), 1);
}

TEST(TimeLoop, IowitTwoLogsEveryPass) {
  ProblemDir dir;
  DiagonalAssembly assembly = one_restart();
  const auto gen = loop_gen_lines(convergence_card(2), {time_card(0, 1, 5)});
  ASSERT_EQ(run_loop(dir, gen, assembly), 0);
  const auto listing = split_lines(dir.read("case_gen.out"));
  // Every assembly has its residual line; every pass after the first of a step its
  // correction line, except the one that restarted (its field test stopped at the maximum
  // after writing the line).
  EXPECT_EQ(count_prefix(listing, " Water balance   :"), assembly.calls);
  EXPECT_EQ(count_prefix(listing, " Liquid pressure :"), assembly.calls);
}

TEST(TimeLoop, RunStopsAfterTheHundredthReduction) {
  ProblemDir dir;
  // Every solve asks for a correction of twice dplmx.
  DiagonalAssembly assembly([](const RunData&, int, std::span<double> r) { r[0] = 1.0; });
  const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 100)});
  EXPECT_EQ(run_loop(dir, gen, assembly), exit_stopped);
  const auto listing = split_lines(dir.read("case_gen.out"));
  // 100 reductions, each by max(0.05, min(0.6, 0.5/1)) = 0.5; the 100th stops the run.
  EXPECT_EQ(count_prefix(listing, " Time step is reduced to:     "), 100);
  const std::string last_reduction =
      fio::format_records("(' Time step is reduced to:     ',E10.3)", {std::pow(0.5, 100)});
  const std::vector<std::string> stop = {"",
                                         " Convergence is not possible, dtime ",
                                         " has been reduced 100 times because ",
                                         " inadmissible corrections or ",
                                         " large error estimation, Stop"};
  ASSERT_GE(listing.size(), stop.size());
  EXPECT_EQ(std::vector<std::string>(listing.end() - static_cast<long>(stop.size()), listing.end()), stop);
  EXPECT_NE(std::find(listing.begin(), listing.end(), last_reduction.substr(0, last_reduction.size() - 1)),
            listing.end());
}

TEST(TimeLoop, IterationLimitRestartIsNotTakenForConvergence) {
  // itermax = 2: the pass with iter = 2 finds the halving due although its correction passes;
  // the restarted values must be solved for again before the step can converge.
  ProblemDir dir;
  DiagonalAssembly assembly([](const RunData&, int call, std::span<double> r) {
    if (call == 1) r[0] = 0.25;  // above the tolerance, below dplmx
  });
  const auto gen = loop_gen_lines(convergence_card(1, 2), {time_card(0, 1, 3)});
  ASSERT_EQ(run_loop(dir, gen, assembly), 0);
  const auto listing = split_lines(dir.read("case_gen.out"));
  EXPECT_EQ(count_prefix(listing, " Time step is reduced to:     "), 1);
  // The restarted step of size 0.5 was assembled and solved again before it converged at
  // the fourth pass (iter = 3).
  const auto first = std::find_if(listing.begin(), listing.end(), [](const std::string& l) {
    return l.rfind(" Newton-Raphson Iterations (iter,ntiter):", 0) == 0;
  });
  ASSERT_NE(first, listing.end());
  EXPECT_EQ(*first + "\n", fio::format_records("(' Newton-Raphson Iterations (iter,ntiter):',I4,I15)", {2, 2}));
  const auto table = split_lines(dir.read("fort.396"));
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table[1].substr(0, 36), fio::format_records("(2E18.6)", {0.5, 0.5}).substr(0, 36));
}

// The step floor of the interval 0 to 100 s is 1e-10 s.  The first `cuts` solves ask for a
// correction of twice dplmx, so the first step of 1 s is halved `cuts` times before it
// converges: 33 halvings leave 1.16e-10 s and the run goes on to its end, 34 leave 5.8e-11 s
// and the run stops with the time and the step.
TEST(TimeLoop, StepCutBelowTheFloorStopsTheRun) {
  for (const int cuts : {33, 34}) {
    SCOPED_TRACE(cuts);
    ProblemDir dir;
    DiagonalAssembly assembly([cuts](const RunData&, int call, std::span<double> r) {
      if (call <= cuts) r[0] = 1.0;
    });
    const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 100)});
    const int status = run_loop(dir, gen, assembly);
    const auto listing = split_lines(dir.read("case_gen.out"));
    if (cuts == 33) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(count_prefix(listing, " Error: the time step has fallen below its floor"), 0);
      continue;
    }
    EXPECT_EQ(status, exit_stopped);
    const std::string where =
        fio::format_records("(' Time:',E15.6,'  Dtime:',E15.6,'  Floor:',E15.6)",
                            {0.0, std::pow(0.5, 34), 1e-10});
    const std::vector<std::string> stop = {" Error: the time step has fallen below its floor, stop",
                                           where.substr(0, where.size() - 1)};
    ASSERT_GE(listing.size(), stop.size() + 2);
    EXPECT_EQ(std::vector<std::string>(listing.end() - 4, listing.end() - 2), stop);
  }
}

// A first step far below the floor, given on the time card, is not refused: it only grows.
TEST(TimeLoop, SmallFirstStepOfTheCardGrowsPastTheFloor) {
  ProblemDir dir;
  DiagonalAssembly assembly;
  const auto gen = loop_gen_lines(
      convergence_card(1),
      {"       0.0   1.0E-14       0.0       0.0     100.0       1.0       0.0       1.0       1.0"});
  EXPECT_EQ(run_loop(dir, gen, assembly), 0) << dir.read("case_gen.out");
}

}  // namespace
}  // namespace porvane::testing
