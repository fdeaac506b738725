// Time-table lookup in both table forms and the seepage law.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "boundary/bc_tables.hpp"
#include "boundary_fixture.hpp"

namespace porvane::boundary::test {

namespace {

// Rows (time, column 1, column 2) of a table in days, stored in both forms.
struct Tables {
  std::vector<double> ordinary, pairs;
  BcfTable ord, pair;
  Tables(const std::vector<std::array<double, 3>>& rows, double facttime) {
    const int n = static_cast<int>(rows.size());
    // Ordinary form: values at 1, 2, time at 3.
    for (const auto& r : rows) ordinary.insert(ordinary.end(), {r[1], r[2], r[0]});
    // Pair form: (time, value) of column 1, then of column 2, in records of ncolbcf + 1 = 5.
    for (const auto& r : rows) pairs.insert(pairs.end(), {r[0], r[1], r[0], r[2], 0.0});
    ord = {true, FView<const double, 2>(ordinary.data(), 3, n), 2, n, facttime, 111};
    pair = {true, FView<const double, 2>(pairs.data(), 5, n), 4, -n, facttime, 111};
  }
};

}  // namespace

using BcfLookup = ScratchChannels;

TEST_F(BcfLookup, InterpolatesInBothFormsAndTakesTheLastRowOutside) {
  Tables t({{{0.0, 10.0, -1.0}}, {{1.0, 20.0, -2.0}}, {{2.0, 40.0, -4.0}}}, 86400.0);
  for (const BcfTable* tb : {&t.ord, &t.pair}) {
    // Between rows 2 and 3: the mean of their values.
    EXPECT_DOUBLE_EQ(bcf_lookup(ch(), *tb, 1, 1.5 * 86400.0), 30.0);
    EXPECT_DOUBLE_EQ(bcf_lookup(ch(), *tb, 2, 0.25 * 86400.0), -1.25);
    // At an inner row's time: that row's value.
    EXPECT_DOUBLE_EQ(bcf_lookup(ch(), *tb, 1, 86400.0), 20.0);
    // Before the first row and after the last: the last row's value.
    EXPECT_DOUBLE_EQ(bcf_lookup(ch(), *tb, 1, -5.0), 40.0);
    EXPECT_DOUBLE_EQ(bcf_lookup(ch(), *tb, 2, 3.0 * 86400.0), -4.0);
  }
}

TEST_F(BcfLookup, EqualTimesGiveTheEarlierRow) {
  Tables t({{{0.0, 1.0, 1.0}}, {{1.0, 2.0, 2.0}}, {{1.0, 5.0, 5.0}}, {{2.0, 7.0, 7.0}}}, 1.0);
  EXPECT_DOUBLE_EQ(bcf_lookup(ch(), t.ord, 1, 1.0), 2.0);
  EXPECT_DOUBLE_EQ(bcf_lookup(ch(), t.pair, 2, 1.5), 6.0);
}

TEST_F(BcfLookup, RefusesAMissingTableAndAColumnOutsideIt) {
  Tables t({{{0.0, 1.0, 1.0}}, {{1.0, 2.0, 2.0}}}, 1.0);
  BcfTable absent = t.ord;
  absent.read = false;
  EXPECT_THROW(bcf_lookup(ch(), absent, 1, 0.5), RunStop);
  EXPECT_EQ(text(111), "  File root_bcf.dat is required \n  and has not been read, stop\n");
  EXPECT_THROW(bcf_lookup(ch(), t.ord, 3, 0.5), RunStop);
  EXPECT_THROW(bcf_lookup(ch(), t.pair, 3, 0.5), RunStop);
}

TEST(SeepageLaw, JoinsWithEqualValueAndSlope) {
  const double gamma = 3.0, p0 = 0.2, q0 = 0.5;
  for (double a0 : {0.01, 0.1}) {
    for (double join : {-a0, a0}) {
      const double eps = 1e-9;
      double a = a0;
      const SeepageFlow lo = seepage_law(q0, gamma, a, p0, p0 + join - eps, 0.0, 1.0);
      const SeepageFlow hi = seepage_law(q0, gamma, a, p0, p0 + join + eps, 0.0, 1.0);
      EXPECT_NEAR(lo.q, hi.q, 1e-8);
      EXPECT_NEAR(lo.dq, hi.dq, 1e-6);
    }
  }
  double a = 0.1;
  const SeepageFlow mid = seepage_law(q0, gamma, a, p0, p0, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(mid.q, gamma * a / 4.0 - q0);
  EXPECT_DOUBLE_EQ(mid.dq, gamma / 2.0);
  EXPECT_DOUBLE_EQ(seepage_law(0.0, gamma, a, p0, p0 - a, 0.0, 1.0).q, 0.0);
  EXPECT_DOUBLE_EQ(seepage_law(0.0, gamma, a, p0, p0 + 0.5, 0.0, 1.0).q, gamma * 0.5);
}

TEST(SeepageLaw, ExponentialFormWeightAndFloor) {
  double a = -2.0;
  const SeepageFlow at = seepage_law(0.0, -1.5, a, 0.3, 0.3, 0.0, 1.0);
  EXPECT_DOUBLE_EQ(at.q, 1.5);
  const SeepageFlow up = seepage_law(0.0, -1.5, a, 0.3, 1.3, 0.0, 1.0);
  EXPECT_NEAR(up.q / at.q, std::exp(2.0), 1e-12);
  EXPECT_DOUBLE_EQ(a, -2.0);
  // The weight mixes the two levels and scales the derivative.
  double b = 0.0;
  const SeepageFlow w = seepage_law(0.0, 2.0, b, 0.0, 1.0, 3.0, 0.25);
  EXPECT_EQ(b, 1e-15);
  EXPECT_DOUBLE_EQ(w.q, 2.0 * 2.5);
  EXPECT_DOUBLE_EQ(w.dq, 2.0 * 0.25);
  // Derivative against a central difference in the quadratic piece.
  for (double p : {-0.05, 0.0, 0.03}) {
    double c = 0.1;
    const double h = 1e-7;
    const double qp = seepage_law(0.1, 2.0, c, 0.0, p + h, 0.0, 1.0).q;
    const double qm = seepage_law(0.1, 2.0, c, 0.0, p - h, 0.0, 1.0).q;
    EXPECT_NEAR(seepage_law(0.1, 2.0, c, 0.0, p, 0.0, 1.0).dq, (qp - qm) / (2 * h), 1e-6);
  }
}

}  // namespace porvane::boundary::test
