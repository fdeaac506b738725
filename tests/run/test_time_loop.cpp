// Whole runs through the time loop with corrections chosen by the test: the sequence of
// steps against an independent computation of the step-size rules, the interval ends and
// the end of the run, the iteration logs and the convergence table, and the tables of a
// converged step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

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
  // Each summary is followed, after its blank line, by the two wall-clock times: the solver's
  // part of the run so far, not more than the run's.
  int wall = 0;
  for (std::size_t k = 0; k + 3 < listing.size(); ++k) {
    if (listing[k].rfind(" Ratio iterations per time step", 0) != 0) continue;
    ++wall;
    EXPECT_EQ(listing[k + 1], "");
    ASSERT_EQ(listing[k + 2].substr(0, 28), " Wall-clock time total    : ");
    ASSERT_EQ(listing[k + 3].substr(0, 28), " Wall-clock time solver   : ");
    const double total = std::stod(listing[k + 2].substr(28)), solver = std::stod(listing[k + 3].substr(28));
    EXPECT_GE(solver, 0.0);
    EXPECT_LE(solver, total);
  }
  EXPECT_EQ(wall, 3);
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
// correction of twice dplmx, so the first step of 1 s is halved at each of them: 33 halvings
// leave 1.16e-10 s and the run goes on to its end; the 34th leaves 5.8e-11 s and stops the run
// at once with the time and the step, whether the step would have converged after it or never
// (every solve asking for the same correction; without the floor it would be cut 100 times,
// to 7.9e-31 s).  The message goes to the listing and to standard error.
TEST(TimeLoop, StepCutBelowTheFloorStopsTheRun) {
  constexpr int never = std::numeric_limits<int>::max();
  for (const int cuts : {33, 34, never}) {
    SCOPED_TRACE(cuts);
    ProblemDir dir;
    DiagonalAssembly assembly([cuts](const RunData&, int call, std::span<double> r) {
      if (call <= cuts) r[0] = 1.0;
    });
    const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 100)});
    ::testing::internal::CaptureStderr();
    const int status = run_loop(dir, gen, assembly);
    const std::string console = ::testing::internal::GetCapturedStderr();
    const auto listing = split_lines(dir.read("case_gen.out"));
    if (cuts == 33) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(count_prefix(listing, " Error: the time step has fallen below its floor"), 0);
      continue;
    }
    EXPECT_EQ(status, exit_stopped);
    EXPECT_EQ(count_prefix(listing, " Time step is reduced to:     "), 34);
    EXPECT_EQ(assembly.calls, 34);
    const std::string where =
        fio::format_records("(' Time:',E15.6,'  Dtime:',E15.6,'  Floor:',E15.6)",
                            {0.0, std::pow(0.5, 34), 1e-10});
    const std::vector<std::string> stop = {" Error: the time step has fallen below its floor, stop",
                                           where.substr(0, where.size() - 1)};
    ASSERT_GE(listing.size(), stop.size() + 2);
    EXPECT_EQ(std::vector<std::string>(listing.end() - 4, listing.end() - 2), stop);
    EXPECT_NE(console.find("porvane: case_gen.out: Error: the time step has fallen below its floor, stop\n"
                           "porvane: case_gen.out: " +
                           where.substr(1, where.size() - 2)),
              std::string::npos)
        << console;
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

TEST(TimeLoop, WriteVectorWritesOneRecordPerRow) {
  // a(i, j) = i + j/100, stored column after column.
  auto array = [](int rows, int columns) {
    std::vector<double> a(static_cast<std::size_t>(std::max(rows, 1) * columns));
    for (int j = 1; j <= columns; ++j)
      for (int i = 1; i <= rows; ++i) a[static_cast<std::size_t>((j - 1) * rows + (i - 1))] = i + j / 100.0;
    return a;
  };
  auto row = [](int i, int columns) {
    std::vector<double> r;
    for (int j = 1; j <= columns; ++j) r.push_back(i + j / 100.0);
    return fio::format_records("(10(1X,E9.3))", {std::span<const double>(r)});
  };
  struct Case {
    int rows, columns;
    std::string text;
  };
  const std::vector<Case> cases = {
      {3, 1, " 0.101E+01\n 0.201E+01\n 0.301E+01\n"},
      // Twelve values of a row: ten on its first record, two on a second.
      {2, 12, row(1, 12) + row(2, 12)},
      {0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    ProblemDir dir;
    const std::vector<double> a = array(c.rows, c.columns);
    {
      Channels ch(dir.path());
      ch.claim(22, "salt balance");
      run::write_vector(ch, 22, c.rows, c.columns, a);
      ch.close_all();
    }
    EXPECT_EQ(dir.exists("fort.22") ? dir.read("fort.22") : "", c.text);
  }
}

TEST(TimeLoop, SaltBalanceTableHoldsOneRecordPerNode) {
  ProblemDir dir;
  DiagonalAssembly zero;
  auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 2)});
  gen[iflags_line] = "    0    0    0    0    1";
  ASSERT_EQ(run_loop(dir, gen, zero), 0);
  const auto table = split_lines(dir.read("fort.22"));
  // Two output steps of the four nodes of the base problem.
  ASSERT_EQ(table.size(), 2u * 5u);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(table[5 * s].rfind("  ** salt balance at time:", 0), 0u) << table[5 * s];
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(table[5 * s + n], " 0.000E+00");
  }
}

// A 3 x 3 patch of quadrilaterals (16 nodes numbered row by row, inner nodes 6, 7, 10, 11)
// whose flux type 1, of the atmospheric kind, is given to the outer corner node 1 and to the
// inner nodes 6 and 7; the boundary distribution is dumped (iflag3 = 9) and the boundary flow
// table written at every step (iwrflux = 2).
void patch_problem(ProblemDir& dir, std::vector<std::string>& gen) {
  gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 1)});
  gen[d1_line] = "   16    9    2    0    1    0";
  gen[d2_line] = "    5   11    0    1    4    3";
  gen[iflags_line] = "    0    0    9";
  // Flux type 1: kind 5 with a finite aerodynamic length ratio and measured radiation.
  gen[flux_type_line + 4] = param_card("P4", "2");
  gen[flux_type_line + 5] = param_card("P5", "1");
  gen[flux_type_line + 19] = param_card("P19", "3");
  gen[flux_type_line + 20] = param_card("P20", "5");
  std::vector<std::string> grid = {"    0    0"};
  char buf[80];
  for (int n = 1; n <= 16; ++n) {
    const int flux = (n == 1 || n == 6 || n == 7) ? 1 : 0;
    std::snprintf(buf, sizeof buf, "%5d%10.1f%10.1f  0  0  0%3d  0  0", n, ((n - 1) % 4) * 1.0,
                  ((n - 1) / 4) * 1.0, flux);
    grid.push_back(buf);
  }
  for (int r = 0, e = 1; r < 3; ++r)
    for (int c = 0; c < 3; ++c, ++e) {
      const int n1 = r * 4 + c + 1;
      std::snprintf(buf, sizeof buf, "%5d%5d%5d%5d%5d%5d%5d", e, 1, 2, n1, n1 + 1, n1 + 5, n1 + 4);
      grid.push_back(buf);
    }
  grid.insert(grid.end(), {"    1            0.0", "   16            0.0", "    1            0.3",
                           "    9            0.3",
                           "    0    0    0    0    0    0    0    0    0    0    0    0", "",
                           "    0    0", "    2    0",
                           "    0    0    0    0    0    0    0    0    0    0    0    0", ""});
  dir.write_lines("case_gri.dat", grid);
  // An atmospheric table of 6 rows and 14 columns, every variable given as a constant 0.
  std::string atm = "6 14\n";
  for (int r = 0; r < 6; ++r) atm += "0 0 0 0 0 0 0\n0 0 0 0 0 0 0\n";
  dir.write("case_atm.dat", atm);
}

// Records "node values..." of a list-directed table whose first number is the node.
std::vector<std::vector<double>> node_records(const std::string& text, int node) {
  std::vector<std::vector<double>> out;
  for (const std::string& l : split_lines(text)) {
    std::istringstream in(l);
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    if (v.size() >= 2 && v[0] == node) out.push_back(v);
  }
  return out;
}

// Nodes inside the active region (inner nodes of the patch) are not on its boundary: the
// edge between two of them counts half its length for a flux type, and the boundary flow
// table passes them over.
TEST(TimeLoop, NodesInsideTheActiveRegion) {
  ProblemDir dir;
  std::vector<std::string> gen;
  patch_problem(dir, gen);
  DiagonalAssembly zero;
  ASSERT_EQ(run_loop(dir, gen, zero), 0) << dir.read("case_gen.out");
  // Distribution: the edge 6-7 (length 1) is shared by two elements, each giving its nodes
  // 0.5 x 1/2; the corner node 1 has no neighbour of its type.
  const std::string dump = dir.read("fort.99");
  for (int n : {6, 7}) {
    const auto rows = node_records(dump, n);
    ASSERT_FALSE(rows.empty()) << dump;
    for (const auto& v : rows) EXPECT_DOUBLE_EQ(v[1], 0.5) << "node " << n;
  }
  for (const auto& v : node_records(dump, 1)) EXPECT_EQ(v[1], 0.0);
  // Boundary flows: a row for the corner node at each step, none for the inner nodes.
  std::vector<int> nodes;
  for (const std::string& l : split_lines(dir.read("fort.701"))) {
    std::istringstream in(l);
    int n = 0;
    if (l.size() > 5 && l.find("FLOWS") == std::string::npos && in >> n) nodes.push_back(n);
  }
  EXPECT_EQ(nodes, (std::vector<int>{1})) << dir.read("fort.701");
}

// The Water_uptake block of the post-processing results follows the boundary terms' own flag:
// written only once a vegetated boundary has been met.
class VegetatedAssembly : public DiagonalAssembly {
 public:
  int root_uptake_flag() const override { return 1; }
};

TEST(TimeLoop, WaterUptakeOnlyWithAVegetatedBoundary) {
  struct Case {
    const char* name;
    run::Assembly* assembly;  // nullptr: the element loop of the run
    bool block;
  };
  DiagonalAssembly plain;
  VegetatedAssembly vegetated;
  for (const Case& c : {Case{"no vegetated boundary", &plain, false},
                        Case{"vegetated boundary met", &vegetated, true},
                        Case{"element loop of the run", nullptr, false}}) {
    SCOPED_TRACE(c.name);
    ProblemDir dir;
    const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 1)});
    int status = 0;
    if (c.assembly) {
      status = run_loop(dir, gen, *c.assembly);
    } else {
      dir.write("root.dat", "case\n");
      dir.write_lines("case_gen.dat", gen);
      dir.write_lines("case_gri.dat", base_grid_lines());
      Channels ch(dir.path());
      status = run_program(ch, [&] { run::main_program(ch); });
    }
    ASSERT_EQ(status, 0);
    const std::string res = dir.read("case.post.res");
    EXPECT_EQ(res.find("Water_uptake") != std::string::npos, c.block);
  }
}

}  // namespace
}  // namespace porvane::testing
