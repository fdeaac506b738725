// The step-size rules, the residual test and the convergence control of single passes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/fortran_format.hpp"
#include "loop_fixture.hpp"
#include "mechanics/mechanics_service.hpp"
#include "chemistry/chemistry_service.hpp"
#include "run/balance_logs.hpp"
#include "run/convergence_control.hpp"

namespace porvane::testing {
namespace {

TEST(StepRules, LastStepsOfAnIntervalLandOnItsEnd) {
  struct Case {
    double time, dtime, timef, want;
    bool last;
  };
  const Case cases[] = {
      {0.0, 10.0, 10.0, 10.0, true},          // rest = one step
      {0.0, 10.0, 10.0001, 10.0001, true},    // rest within 1.00001 steps: one step
      {0.0, 10.0, 10.01, 5.005, false},       // rest within 2.00001 steps: two halves
      {0.0, 10.0, 20.0, 10.0, false},         // rest of two steps: two halves of one step
      {0.0, 10.0, 20.00005, 10.000025, false},
      {0.0, 10.0, 20.01, 10.0, false},        // more than 2.00001 steps: unchanged
      {5.0, 100.0, 7.0, 2.0, true},           // a step larger than the rest
  };
  for (const Case& c : cases) {
    const run::StepSize s = run::interval_step_size(c.time, c.dtime, c.timef, c.timef);
    EXPECT_NEAR(s.dtime, c.want, 1e-12) << c.timef;
    EXPECT_EQ(s.last, c.last) << c.timef;
  }
}

TEST(StepRules, NextStepGrowsByTheFactorAndIsLimitedByDtimecFromTime1) {
  // dt_factor 1.4, dtime 10, time at or after time1.
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, 1.4, 50, 12, 1e6), 12);
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, 1.4, 50, 13.95, 1e6), 14);  // 13.9 < 13.95
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, 1.4, 50, 20, 1e6), 14);
  // Before time1 no limit.
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, 1.4, 150, 12, 1e6), 14);
  // Never beyond the end of the interval.
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, 1.4, 150, 12, 105), 5);
  EXPECT_DOUBLE_EQ(run::next_step_size(100, 10, INFINITY, 150, 12, 130), 30);
  // At the end of an interval an unbounded factor keeps the step.
  EXPECT_DOUBLE_EQ(run::next_step_size(130, 10, INFINITY, 150, 12, 130), 10);
}

// One liquid-pressure unknown per node, three nodes.
struct Pass {
  RunData rd;
  WorkArrays wa;
  run::NrState st;
  std::vector<int> active_flag{0, 0, 0};
  std::vector<double> delta{0, 0, 0};
  Pass() {
    rd.dims.numnp = 3;
    rd.dims.ndf = 1;
    rd.dims.numnu = 3;
    rd.dims.ndim = 2;
    rd.dims.isolve = 3;
    rd.opts.ioptpl = 1;
    rd.seq.iordpl = 1;
    rd.info.delmxpl = 1e-4;
    rd.info.facpl = 0;
    rd.info.dplmx = 1.0;
    rd.info.delqwmx = 1e-3;
    rd.info.itermax = 100;
    rd.info.theta = 1.0;
    rd.ts.dtime = 1.0;
    rd.ts.time = 10.0;
    rd.ts.nstep = 5;
    rd.ts.nstep_int0 = 1;
    wa.unk.assign(9, 0.0);
    wa.unk2.assign(9, 0.0);
    wa.unkaux.assign(6, 0.0);
    wa.node_activity.assign(3, 1000);
  }
  void control(Channels& ch) { run::nr_control(ch, rd, wa, delta, active_flag, st); }
};

TEST(Residuals, AResidualEqualToItsToleranceFails) {
  Pass p;
  Channels ch(::testing::TempDir());
  std::vector<double> grhs = {1e-3, 0.0, -2e-4};
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 0);
  EXPECT_EQ(p.st.resmax[1], 1e-3);
  // Active nodes none of which is flagged: the active-flag test sees 0.
  EXPECT_EQ(p.st.nconv_res_act, 1);
  grhs[0] = std::nextafter(1e-3, 0.0);
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 1);
  // A residual that is not a number never passes.
  grhs[1] = NAN;
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 0);
  // The flagged node alone decides the active-flag count; an excavated node is not examined.
  grhs = {5.0, 0.0, 0.0};
  p.active_flag = {0, 1, 0};
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 0);
  EXPECT_EQ(p.st.nconv_res_act, 1);
  p.wa.node_activity = {-1, 1000, 1000};
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 1);
  // No active node at all: every balance passes with the starting value.
  p.wa.node_activity = {0, -1, 0};
  run::balance_residuals(ch, p.rd, grhs, p.active_flag, p.wa.node_activity, p.st);
  EXPECT_EQ(p.st.nconv_res, 1);
  EXPECT_EQ(p.st.resmax[1], -1e10);
}

TEST(ConvergenceRule, CriterionSwitchAndUnconvergedStressPoints) {
  struct Case {
    int iflag1, corr, res, corr_act, res_act, noconv;
    bool converged;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0, 0, true},  {0, 0, 1, 0, 0, 0, true},  {0, 0, 0, 1, 1, 0, false},
      {1, 1, 0, 1, 1, 0, false}, {1, 1, 1, 0, 0, 0, true},  {2, 1, 0, 1, 0, 0, false},
      {2, 0, 1, 1, 1, 0, true},  {3, 1, 1, 1, 1, 0, false}, {0, 1, 1, 1, 1, 1, false},
      {1, 1, 1, 1, 1, 2, false},
  };
  for (const Case& c : cases) {
    RunData rd;
    rd.dims.ndf = 1;
    rd.opts.iflag1 = c.iflag1;
    run::NrState st;
    st.nconv_corr = c.corr;
    st.nconv_res = c.res;
    st.nconv_corr_act = c.corr_act;
    st.nconv_res_act = c.res_act;
    st.argil_flag = c.noconv;
    EXPECT_EQ(run::step_converged(rd, st), c.converged)
        << c.iflag1 << c.corr << c.res << c.corr_act << c.res_act << c.noconv;
  }
}

TEST(ConvergenceControl, GrowthFactorRules) {
  struct Case {
    int itime, iter;
    double time, dsig_max, want;
  };
  const Case cases[] = {
      {0, 3, 10.0, 0.0, 1.4},
      {0, 3, 0.0, 0.0, std::pow(4.0 / 3, 0.25)},  // time <= 0: max(0.5, (4/iter)^0.25)
      {1, 8, 10.0, 0.0, std::pow(0.5, 0.25)},
      {1, 100, 10.0, 0.0, 0.5},
      {2, 2, 10.0, 0.0, std::pow(1.5, 0.25)},
      {-3, 4, 10.0, 0.0, std::pow(0.5, 0.25)},
      {4, 3, 10.0, 0.0, 1.05 * std::pow(1.0 / 3, 0.125)},
      {41, 2, 10.0, 0.1 / 4, 1.4},           // 0.8 sqrt(0.1/0.025) = 1.6, capped
      {-41, 2, 10.0, 0.1 / 4, 1.6},          // no cap for negative itime
      {43, 2, 10.0, 1.0, 0.1},               // floor
      {42, 2, 10.0, 0.0, 1.4},               // zero error: unbounded, capped
      {40, 2, 10.0, 0.0, 1.0},               // no rule: the factor of the step's first pass
  };
  for (const Case& c : cases) {
    Pass p;
    Channels ch(::testing::TempDir());
    p.rd.ts.itime = c.itime;
    p.rd.ts.iter = c.iter;
    p.rd.ts.time = c.time;
    p.st.dsig_max = c.dsig_max;
    p.st.dt_factor = 1.0;
    p.control(ch);
    EXPECT_NEAR(p.st.dt_factor, c.want, 1e-14) << c.itime << " " << c.iter;
  }
}

TEST(ConvergenceControl, ErrorEstimationWithZeroToleranceAndZeroErrorGivesTheFloor) {
  Pass p;
  Channels ch(::testing::TempDir());
  p.rd.ts.itime = 30;  // tolerance 0
  p.rd.ts.iter = 2;
  p.control(ch);
  EXPECT_EQ(p.st.dt_factor, 0.1);
  // Tolerance 0.01 (itime 36) with zero error: unbounded, capped at 1.4.
  Pass q;
  q.rd.ts.itime = 36;
  q.rd.ts.iter = 2;
  q.control(ch);
  EXPECT_EQ(q.st.dt_factor, 1.4);
  // On the first step of an interval the factor is 1.
  Pass r;
  r.rd.ts.itime = 36;
  r.rd.ts.iter = 2;
  r.rd.ts.nstep = r.rd.ts.nstep_int0;
  r.control(ch);
  EXPECT_EQ(r.st.dt_factor, 1.0);
}

// Every pass asks for a correction of twice dplmx: each call cuts the step by
// max(0.05, min(0.6, 0.5)) = 0.5 and restarts it.  With the size the step started with, the
// cut below the floor (1e-10 s of the interval 0 to 100 s: the 34th) stops the run; without
// it (a step size not known, no floor), the 100th cut does.  Both messages are
// handed over whole, for standard error.
TEST(ConvergenceControl, CutsStopAtTheFloorOrAfterTheHundredth) {
  for (const double planned : {1.0, 0.0}) {
    SCOPED_TRACE(planned);
    Pass p;
    Channels ch(::testing::TempDir());
    p.rd.ts.timei = 0.0;
    p.rd.ts.timef = 100.0;
    p.rd.ts.time = 0.0;
    p.st.planned_dtime = planned;
    int cuts = 0;
    std::vector<std::string> lines;
    try {
      for (; cuts <= 100; ++cuts) {
        p.rd.ts.iter = 3;
        p.delta = {2.0, 2.0, 2.0};
        p.control(ch);
      }
    } catch (const RunStop& stop) {
      lines = stop.lines();
    }
    if (planned > 0.0) {
      EXPECT_EQ(cuts, 33);  // the 34th cut stops
      EXPECT_EQ(p.rd.ts.dtime, std::pow(0.5, 34));
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(lines[1], " Error: the time step has fallen below its floor, stop");
    } else {
      EXPECT_EQ(cuts, 99);  // the 100th cut stops
      EXPECT_EQ(p.st.nreduce, 100);
      EXPECT_EQ(lines, (std::vector<std::string>{"", " Convergence is not possible, dtime ",
                                                  " has been reduced 100 times because ",
                                                  " inadmissible corrections or ",
                                                  " large error estimation, Stop"}));
    }
  }
}

TEST(ConvergenceControl, FailedStressIntegrationRestartsFromTheOldLevel) {
  Pass p;
  Channels ch(::testing::TempDir());
  p.rd.ts.iter = 3;
  p.wa.unk = {1.0, 2.0, 3.0, 0.5, 0.5, 0.5, 0.0, 0.0, 0.0};  // values, rates, increments
  p.wa.unk2 = {1.4, 2.4, 3.4, 0.0, 0.0, 0.0, 0.4, 0.4, 0.4};
  p.delta = {1e-9, 1e-9, 1e-9};
  p.st.mech_fail = 1;
  p.control(ch);
  EXPECT_EQ(p.rd.ts.dtime, 0.5);
  EXPECT_EQ(p.st.nreduce, 1);
  EXPECT_EQ(p.st.nr_restart, 1);
  EXPECT_EQ(p.rd.ts.iter, 2);
  EXPECT_EQ(p.st.dt_factor, 1.0);
  EXPECT_EQ(p.st.nconv_corr, 0);
  const auto unk2 = p.wa.unk2_view(p.rd);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(unk2(n, 1), static_cast<double>(n));
    EXPECT_EQ(unk2(n, 3), 0.0);
  }
}

TEST(ConvergenceControl, ExcavatedNodesKeepTheirUnknowns) {
  Pass p;
  Channels ch(::testing::TempDir());
  p.rd.ts.iter = 1;
  p.wa.node_activity = {1000, -1, 1000};
  p.wa.unk2 = {1.0, 2.0, 3.0, 0, 0, 0, 0, 0, 0};
  p.delta = {1e-5, 0.5, 1e-5};
  p.control(ch);
  EXPECT_EQ(p.delta[1], 0.0);
  const auto unk2 = p.wa.unk2_view(p.rd);
  EXPECT_EQ(unk2(2, 1), 2.0);
  EXPECT_EQ(unk2(2, 3), 0.0);
  EXPECT_DOUBLE_EQ(unk2(1, 1), 1.0 + 1e-5);
  EXPECT_EQ(p.st.nconv_corr, 1);
}

// A mechanics whose first stress integration fails: the run copies the status into its pass
// state, and the step is repeated with half the step size.
class FailingOnce final : public mechanics::MechanicsService {
 public:
  void start(const RunData&) override {}
  bool element_terms() const override { return false; }
  mechanics::StressStatus stress_update_loop(Channels&, const RunData&, WorkArrays&,
                                             const mechanics::StressLoopInputs&) override {
    ++calls;
    return {calls == 1 ? 1 : 0, 0, 0.0, 0};
  }
  void nonlocal_select(const RunData&, WorkArrays&) override {}
  void nonlocal_points(const RunData&, WorkArrays&) override {}
  void nonlocal_weights(const RunData&, WorkArrays&) override {}
  void nonlocal_average(const RunData&, WorkArrays&) override {}
  mechanics::NonlocalValues nonlocal() const override { return {}; }
  std::span<double> reactions() override { return {}; }
  void mech_elem(Channels&, const RunData&, const mechanics::MechArrays&,
                 const mechanics::MechPoint&, GlobalMatrix&) override {}
  void mech_elem_tangent_el(Channels&, const RunData&, const mechanics::MechArrays&,
                            const mechanics::MechPoint&, GlobalMatrix&) override {}
  void mech_elem_tangent(Channels&, const RunData&, const mechanics::MechArrays&,
                         const mechanics::MechPoint&, GlobalMatrix&) override {}
  int calls = 0;
};

TEST(ConvergenceControl, FailedStressIntegrationOfTheServiceReducesTheStep) {
  // The fixed-format case: displacements and liquid pressure, one interval of 86400 s.
  ProblemDir dir;
  const std::string data = std::string(PORVANE_TEST_DATA) + "/../cases/porvane/fixed_format/";
  for (const char* f : {"root.dat", "fixed_gen.dat", "fixed_gri.dat"}) {
    std::ifstream in(data + f, std::ios::binary);
    std::stringstream t;
    t << in.rdbuf();
    ASSERT_FALSE(t.str().empty()) << f;
    dir.write(f, t.str());
  }
  DiagonalAssembly assembly;
  FailingOnce mech;
  chemistry::NoChemistry chem;
  Channels ch(dir.path());
  ASSERT_EQ(run_program(ch, [&] { run::main_program(ch, assembly, run::Services{mech, chem}); }), 0);
  EXPECT_GE(mech.calls, 2);
  const auto listing = split_lines(dir.read("fixed_gen.out"));
  EXPECT_EQ(count_prefix(listing, " Time step will be reduced to:"), 1);
  const auto at = std::find_if(listing.begin(), listing.end(), [](const std::string& l) {
    return l.rfind(" Time step will be reduced to:", 0) == 0;
  });
  ASSERT_NE(at, listing.end());
  EXPECT_EQ(*(at + 1), " due to problems with mechanical model");
  // The prescribed mechanical values wait for the element terms, said once.
  EXPECT_EQ(count_prefix(listing, "  Displacements held at their values"), 1);
}

TEST(ConvergenceControl, SingularBandMatrixReducesTheStep) {
  // The first assembly leaves the matrix without its diagonal: the band factorisation fails,
  // the step is halved and restarted, then the run goes on.
  ProblemDir dir;
  DiagonalAssembly assembly([](const RunData&, int, std::span<double> r) { r[0] = 1e-6; });
  struct Singular : run::Assembly {
    DiagonalAssembly& inner;
    explicit Singular(DiagonalAssembly& a) : inner(a) {}
    void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, run::LoopArrays& la,
                      run::NrState& st) override {
      inner.element_loop(ch, rd, wa, la, st);
      if (inner.calls == 1) std::fill(wa.gmat.begin(), wa.gmat.end(), 0.0);
    }
  } singular(assembly);
  const auto gen = loop_gen_lines(convergence_card(1), {time_card(0, 1, 3)});
  ASSERT_EQ(run_loop(dir, gen, singular), 0);
  const auto listing = split_lines(dir.read("case_gen.out"));
  const std::string reduced =
      fio::format_records("(' Time step will be reduced to:     ',E10.3)", {0.5});
  const auto at = std::find(listing.begin(), listing.end(), reduced.substr(0, reduced.size() - 1));
  ASSERT_NE(at, listing.end());
  EXPECT_EQ(*(at + 1), " due to a singular matrix ");
  const auto table = split_lines(dir.read("fort.396"));
  ASSERT_GE(table.size(), 2u);
  EXPECT_EQ(table[1].substr(0, 36), fio::format_records("(2E18.6)", {0.5, 0.5}).substr(0, 36));
}

}  // namespace
}  // namespace porvane::testing
