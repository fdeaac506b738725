#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "mechanics/argillite/argil_driver.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;

namespace {

// A step of unit time; the fake routines below add the time increment to the first stress
// component, so a step integrated whole ends at sig(1) = 1 + 1.
SubstepIncrements unit_step() {
  SubstepIncrements s;
  s.dtime = 1.0;
  s.deps(1) = 1e-3;
  return s;
}

Carried start() {
  Carried c;
  c.sig(1) = 1.0;
  return c;
}

Control control(int nsub, int maxred, int iter = 1) {
  Control c;
  c.nsub = nsub;
  c.maxred = maxred;
  c.iter = iter;
  c.ihvopt = 1;
  return c;
}

// Records the sizes of the one-step calls (every call when nsub = 0; with nsub > 0 a call
// is one of the fine parts when it follows a successful one-step call).
struct Fake {
  int nsub = 0;
  std::vector<double> one_step_sizes;
  int calls = 0;
  int fine_parts_due = 0;
  // Result of a one-step call of this size (also applies to its fine parts).
  std::function<int(double h)> result = [](double) { return 0; };
  // Relative error to build into the one-step call of this size.
  std::function<double(double h)> error = [](double) { return 0.0; };
  std::function<double(double h)> stress_factor = [](double) { return 1.0; };

  int operator()(const SubstepIncrements& d, Carried& c) {
    const bool one = fine_parts_due == 0;
    if (!one) --fine_parts_due;
    ++calls;
    const double h = one ? d.dtime : d.dtime * nsub;
    if (one) one_step_sizes.push_back(h);
    const int r = result(h);
    if (r < 0) return r;
    const double fine_end = c.sig(1) + h;
    c.sig(1) += d.dtime * stress_factor(h);
    if (one && nsub > 0) c.sig(1) += 3.0 * error(h) * fine_end;  // (nsub^2 - 1) = 3
    if (one && std::isfinite(c.sig(1))) fine_parts_due = nsub;
    if (!std::isfinite(c.sig(1))) fine_parts_due = 0;
    return r;
  }
};

void expect_sizes(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-12) << k;
}

}  // namespace

// Sub-step sizes: one call when all goes well; a failure halves; the error estimate refuses
// (new size at least a tenth) and accepts (growth 0.8 sqrt(tol/err), at most 2, and never
// beyond the end of the step).
TEST(ArgilDriver, SubstepSizes) {
  Tolerances tol{1e-8, 1e-3};
  {
    Fake f;
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(0, 500), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.calls, 1);
    EXPECT_DOUBLE_EQ(c.sig(1), 2.0);
  }
  {
    Fake f;
    f.result = [](double h) { return h > 0.75 ? -1 : 2; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(0, 500), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.reductions, 1);
    EXPECT_EQ(o.last_result, 2);
    expect_sizes(f.one_step_sizes, {1.0, 0.5, 0.5});
    EXPECT_DOUBLE_EQ(c.sig(1), 2.0);
  }
  {
    Fake f;
    f.nsub = 2;
    f.error = [&](double h) { return h == 1.0 ? 100 * tol.substep : tol.substep / 4; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(2, 500), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.reductions, 1);
    expect_sizes(f.one_step_sizes, {1.0, 0.1, 0.16, 0.256, 0.4096, 1.0 - 0.9256});
    // The fine trials are kept: the one-step stresses never enter.
    EXPECT_NEAR(c.sig(1), 2.0, 1e-12);
  }
}

// Reductions used up: a later iteration fails; the first one accepts the rest of the step
// and says so.  With the error estimate the rest goes in one sub-step.  Without a limit the
// step fails once the sub-step is below 1e-12 of the step.
TEST(ArgilDriver, ReductionsUsedUp) {
  Tolerances tol{1e-8, 1e-3};
  for (int iter : {1, 0}) {
    Fake f;
    f.result = [](double) { return -1; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(0, 3, iter), tol, c, f);
    EXPECT_EQ(o.status, iter > 0 ? -1 : 1) << iter;
    EXPECT_EQ(o.forced, iter == 0) << iter;
    EXPECT_EQ(o.calls, 3);
    EXPECT_EQ(c.sig(1), 1.0);
  }
  {
    Fake f;
    f.nsub = 2;
    f.error = [&](double) { return 100 * tol.substep; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(2, 3, 0), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.forced);
    expect_sizes(f.one_step_sizes, {1.0, 0.1, 0.01});
    // The last fine trial (of the sub-step 0.001 not integrated: 0.01) is accepted.
    EXPECT_NEAR(c.sig(1), 1.01, 1e-12);
  }
  {
    Fake f;
    f.result = [](double) { return -1; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(0, -1), tol, c, f);
    EXPECT_EQ(o.status, -1);
    EXPECT_EQ(o.calls, 40);  // 2^-40 < 1e-12 < 2^-39
  }
}

// An error of a routine ends the step; a non-finite stress reported as success is a failure
// and halves the sub-step; so does a non-finite error estimate.
TEST(ArgilDriver, ErrorsAndNonFiniteValues) {
  Tolerances tol{1e-8, 1e-3};
  {
    Fake f;
    f.result = [](double h) { return h < 1.0 ? -2 : -1; };
    Carried c = start();
    EXPECT_EQ(argil_substeps(unit_step(), control(0, 500), tol, c, f).status, -1);
    EXPECT_EQ(f.calls, 2);
    EXPECT_EQ(c.sig(1), 1.0);
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int nsub : {0, 2}) {
    Fake f;
    f.nsub = nsub;
    f.stress_factor = [&](double h) { return h == 1.0 ? nan : 1.0; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(nsub, 500), tol, c, f);
    EXPECT_EQ(o.status, 1) << nsub;
    EXPECT_EQ(o.reductions, 1) << nsub;
    EXPECT_NEAR(c.sig(1), 2.0, 1e-12) << nsub;
  }
  {
    Fake f;
    f.nsub = 2;
    f.error = [&](double h) { return h == 1.0 ? nan : 0.0; };
    Carried c = start();
    const SubstepOutcome o = argil_substeps(unit_step(), control(2, 500), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.reductions, 1);
  }
  // An all-zero fine stress: the error estimate is the floor, and the sub-step is accepted.
  {
    Fake f;
    f.nsub = 2;
    Carried c;
    c.sig(1) = -1.0;
    const SubstepOutcome o = argil_substeps(unit_step(), control(2, 500), tol, c, f);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.calls, 3);
    EXPECT_EQ(c.sig(1), 0.0);
  }
}

// The status value by the last result and the history option, and the state values carried
// through the sub-steps: everything but the reference vector, which stays.
TEST(ArgilDriver, StatusAndState) {
  struct Case {
    int r, ihvopt;
    double status;
  };
  for (const Case& c : std::vector<Case>{{0, -2, 1}, {2, -2, -5}, {2, -1, -2}, {1, 1, 1}, {3, 0, 1}})
    EXPECT_EQ(argil_status(c.r, c.ihvopt), c.status) << c.r << " " << c.ihvopt;

  std::array<double, nstate> st{};
  for (int k = 0; k < nstate; ++k) st[k] = 0.5 * (k + 1);
  FView<double, 1> state(st.data(), nstate);
  DriverInput in;
  in.sig_start(2) = 3.0;
  in.suction = 0.2;
  Carried c = carried_from_state(in, state);
  EXPECT_EQ(c.sig(2), 3.0);
  EXPECT_EQ(c.suction, 0.2);
  EXPECT_EQ(c.hardening, 0.5);
  EXPECT_EQ(c.eps_damage(1), 3.0 - 6.0);  // state 6 less state 12
  EXPECT_EQ(c.eps_delayed(6), 20.5);
  c.eps_damage(1) += 1.0;
  c.plastic_multiplier = 9.0;
  const std::array<double, nstate> before = st;
  state_from_carried(c, 2, -1, state);
  EXPECT_EQ(state(3), -2.0);
  EXPECT_EQ(state(4), 9.0);
  EXPECT_EQ(state(6), before[5] + 1.0);
  for (int k = 12; k <= 41; ++k) EXPECT_EQ(state(k), before[k - 1]) << k;
}
