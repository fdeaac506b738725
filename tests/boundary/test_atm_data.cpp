// Step means of the atmospheric variables: harmonic pairs, time series, the daily flag and the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "boundary/atm_data.hpp"
#include "boundary_fixture.hpp"

namespace porvane::boundary::test {

namespace {

// A table of nrow rows and ncol columns, every pair harmonic with mean 10 k unless set.
struct Table {
  int nrow, ncol;
  std::vector<double> v;
  Table(int rows, int cols) : nrow(rows), ncol(cols), v(rows * cols, 0.0) {
    for (int k = 1; k <= cols / 2; ++k) at(2, 2 * k) = 10.0 * k;
  }
  double& at(int r, int c) { return v[(c - 1) * nrow + (r - 1)]; }
  // Pair k tabulated from row 8: times and values.
  void series(int k, const std::vector<double>& t, const std::vector<double>& val) {
    at(1, 2 * k - 1) = 1.0;
    for (std::size_t j = 0; j < t.size(); ++j) {
      at(8 + static_cast<int>(j), 2 * k - 1) = t[j];
      at(8 + static_cast<int>(j), 2 * k) = val[j];
    }
  }
  FView<const double, 2> view() const { return {v.data(), nrow, ncol}; }
};

}  // namespace

using AtmData = ScratchChannels;

TEST_F(AtmData, HarmonicPairsGiveTheExactStepMean) {
  Table t(8, 14);
  AtmVariables vars{};
  vars.fill(-7.0);
  GET_ATM_DATA(ch(), 111, 14, 3600.0, 5000.0, t.view(), vars, nullptr);
  for (int k = 1; k <= 7; ++k) EXPECT_DOUBLE_EQ(vars[k - 1], 10.0 * k);
  EXPECT_EQ(vars[atm_longwave], -7.0);  // no pair 8 in 14 columns
  // Daily amplitude 5 with phase 0: the mean of 5 sin(2 pi tau / D) over [t, t + dt], by a
  // fine midpoint rule, and the value at t for a zero step.
  t.at(5, 2) = 5.0;
  const double t0 = 10000.0, dt = 7200.0;
  double mean = 0.0;
  const int n = 20000;
  for (int i = 0; i < n; ++i)
    mean += 5.0 * std::sin(2 * std::numbers::pi * (t0 + (i + 0.5) * dt / n) / atm_day) / n;
  GET_ATM_DATA(ch(), 111, 14, dt, t0, t.view(), vars, nullptr);
  EXPECT_NEAR(vars[0], 10.0 + mean, 1e-9);
  GET_ATM_DATA(ch(), 111, 14, 0.0, t0, t.view(), vars, nullptr);
  EXPECT_NEAR(vars[0], 10.0 + 5.0 * std::sin(2 * std::numbers::pi * t0 / atm_day), 1e-12);
}

TEST_F(AtmData, SeriesMeansInsideOneIntervalAndAcrossRows) {
  Table t(14, 14);
  const std::vector<double> times{0, 100, 200, 300, 400, 500, 600};
  const std::vector<double> vals{0, 10, 30, 30, 0, 5, 5};
  t.series(1, times, vals);
  AtmVariables vars{};
  // Inside one interval: the interpolation at the step's midpoint.
  GET_ATM_DATA(ch(), 111, 14, 40.0, 120.0, t.view(), vars, nullptr);
  EXPECT_DOUBLE_EQ(vars[0], 10.0 + 20.0 * 0.4);
  // Across rows 50..450: the trapezoidal mean.
  const double area = 50 * (5 + 10) / 2.0 + 100 * (10 + 30) / 2.0 + 100 * 30 + 100 * (30 + 0) / 2.0 +
                      50 * (0 + 2.5) / 2.0;
  GET_ATM_DATA(ch(), 111, 14, 400.0, 50.0, t.view(), vars, nullptr);
  EXPECT_NEAR(vars[0], area / 400.0, 1e-12);
  // Starting exactly at the first time; a zero step gives the value at t.
  GET_ATM_DATA(ch(), 111, 14, 100.0, 0.0, t.view(), vars, nullptr);
  EXPECT_DOUBLE_EQ(vars[0], 5.0);
  GET_ATM_DATA(ch(), 111, 14, 0.0, 250.0, t.view(), vars, nullptr);
  EXPECT_DOUBLE_EQ(vars[0], 30.0);
  // Every start time of a long table: the search finds the same sums as a walk from row 8.
  for (double t0 = 0.0; t0 < 590.0; t0 += 7.0) {
    const double dt = std::min(37.0, 599.0 - t0);
    double sum = 0.0;
    for (std::size_t j = 0; j + 1 < times.size(); ++j) {
      const double a = std::max(times[j], t0), b = std::min(times[j + 1], t0 + dt);
      if (b <= a) continue;
      auto f = [&](double x) {
        return vals[j] + (x - times[j]) * (vals[j + 1] - vals[j]) / (times[j + 1] - times[j]);
      };
      sum += (b - a) * (f(a) + f(b)) / 2.0;
    }
    GET_ATM_DATA(ch(), 111, 14, dt, t0, t.view(), vars, nullptr);
    EXPECT_NEAR(vars[0], sum / dt, 1e-12) << t0;
  }
}

TEST_F(AtmData, DailyFlagNeedsTenRowsSpacedOneDay) {
  Table t(10, 18);
  t.series(2, {0.0, 86400.0, 172800.0}, {0.1, 0.1, 0.1});
  // Column 1 is read whatever pair is tabulated, even when pair 1 is harmonic.
  t.at(9, 1) = 1000.0;
  t.at(10, 1) = 87400.0;
  AtmVariables vars{};
  double daily = 0.0;
  GET_ATM_DATA(ch(), 111, 18, 3600.0, 1000.0, t.view(), vars, &daily);
  EXPECT_EQ(daily, 1.0);
  t.at(10, 1) = 3600.0;
  GET_ATM_DATA(ch(), 111, 18, 3600.0, 1000.0, t.view(), vars, &daily);
  EXPECT_EQ(daily, 0.0);
  // A table of nine rows is not daily, whatever lies beyond it.
  Table s(9, 18);
  s.series(2, {0.0, 86400.0}, {0.1, 0.1});
  daily = 1.0;
  GET_ATM_DATA(ch(), 111, 18, 3600.0, 1000.0, s.view(), vars, &daily);
  EXPECT_EQ(daily, 0.0);
}

TEST_F(AtmData, RefusesStepsOutsideTheSeriesAndWiderTables) {
  Table t(10, 14);
  t.series(3, {100.0, 200.0, 300.0}, {0.5, 0.6, 0.7});
  AtmVariables vars{};
  // Ending exactly at the last time, starting before the first.
  EXPECT_THROW(GET_ATM_DATA(ch(), 111, 14, 100.0, 200.0, t.view(), vars, nullptr), RunStop);
  EXPECT_THROW(GET_ATM_DATA(ch(), 111, 14, 10.0, 50.0, t.view(), vars, nullptr), RunStop);
  EXPECT_EQ(text(111).substr(0, 41), " ***ERROR in subroutine GET_ATM_DATA ***\n");
  EXPECT_NE(text(111).find(" No data for time = 0.20000E+03\n"), std::string::npos);
  Table few(8, 14);
  few.series(1, {0.0}, {1.0});
  EXPECT_THROW(GET_ATM_DATA(ch(), 111, 14, 1.0, 0.0, few.view(), vars, nullptr), RunStop);
  Table wide(8, 16);
  EXPECT_THROW(GET_ATM_DATA(ch(), 112, 14, 1.0, 0.0, wide.view(), vars, nullptr), RunStop);
  EXPECT_EQ(text(112),
            " ***ERROR in subroutine GET_ATM_DATA ***\n"
            " Number of variables does not match dimensions\n");
}

}  // namespace porvane::boundary::test
