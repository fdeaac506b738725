#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "base/fview.hpp"
#include "mechanics/laws/stress_measures.hpp"

using namespace porvane;
using namespace porvane::mech;

namespace {

using V6 = std::array<double, 6>;
FView<const double, 1> view_of(const V6& v) { return {v.data(), 6}; }

struct MeasureCase {
  std::string name;
  V6 v;
  double j2;     // calc_j2
  double mean;   // vec_sum(3, v)
  double equiv;  // equiv_stress
};

}  // namespace

// Invariants of known states: hydrostatic, uniaxial, and each shear component alone (every
// component must be read, the mean must not read the shears).
TEST(StressMeasures, KnownStates) {
  const double g = 0.4;
  const std::vector<MeasureCase> cases = {
      {"hydrostatic", {-2, -2, -2, 0, 0, 0}, 0.0, -2.0, 0.0},
      {"uniaxial", {1, 0, 0, 0, 0, 0}, 1.0 / 3.0, 1.0 / 3.0, 1.0},
      {"three normals", {1, 2, 3, 0, 0, 0}, 1.0, 2.0, std::sqrt(1.5 * 2.0)},
      {"shear xy", {0, 0, 0, g, 0, 0}, g * g, 0.0, std::sqrt(3.0 / 8.0) * g},
      {"shear yz", {0, 0, 0, 0, 1, 0}, 1.0, 0.0, std::sqrt(3.0 / 8.0)},
      {"shear zx", {0, 0, 0, 0, 0, -g}, g * g, 0.0, std::sqrt(3.0 / 8.0) * g},
      {"shears not in the mean", {-3, -6, -9, 5, 5, 5}, 9.0 + 75.0, -6.0,
       std::sqrt(1.5 * (18.0 + 0.25 * 75.0))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(calc_j2(view_of(c.v)), c.j2, 1e-14);
    EXPECT_NEAR(vec_sum(3, view_of(c.v)), c.mean, 1e-14);
    EXPECT_NEAR(equiv_stress(view_of(c.v)), c.equiv, 1e-14);
  }
}

TEST(StressMeasures, MeanOfTheFirstNValues) {
  const V6 v = {2, 4, 6, 8, 10, 12};
  EXPECT_DOUBLE_EQ(vec_sum(1, view_of(v)), 2.0);
  EXPECT_DOUBLE_EQ(vec_sum(6, view_of(v)), 7.0);
}

// The general measure: the mean always from v1..v3, deviations over 1..nn, weighted squares
// over nn+1..n.
TEST(StressMeasures, EquivalentMeasureOfNComponents) {
  const V6 v = {1.0, -0.5, 2.0, 0.3, -0.7, 1.1};
  EXPECT_DOUBLE_EQ(equiv_stress_n(6, 3, view_of(v)), equiv_stress(view_of(v)));
  // n = nn = 3: no shear enters.
  const double m = (1.0 - 0.5 + 2.0) / 3.0;
  const double normal = (1.0 - m) * (1.0 - m) + (-0.5 - m) * (-0.5 - m) + (2.0 - m) * (2.0 - m);
  EXPECT_DOUBLE_EQ(equiv_stress_n(3, 3, view_of(v)), std::sqrt(1.5 * normal));
  // nn = 2: v3 is in the mean and among the weighted squares, not among the deviations.
  const V6 w = {1, 0, 2, 0, 0, 0};
  EXPECT_DOUBLE_EQ(equiv_stress_n(3, 2, view_of(w)), std::sqrt(1.5 * (0.0 + 1.0 + 0.25 * 4.0)));
}

TEST(StressMeasures, MatrixProduct) {
  // A = [1 2 3; 4 5 6; 7 8 10], B = [1 0 2; 0 1 -1; 1 1 0] by columns.
  const std::vector<double> a = {1, 4, 7, 2, 5, 8, 3, 6, 10};
  const std::vector<double> b = {1, 0, 1, 0, 1, 1, 2, -1, 0};
  const std::vector<double> expected = {4, 10, 17, 5, 11, 18, 0, 3, 6};
  std::vector<double> c(9, 99.0);  // overwritten, not added to
  mat_mult_tail(3, FView<const double, 2>(a.data(), 3, 3), FView<const double, 2>(b.data(), 3, 3), 3,
                FView<double, 2>(c.data(), 3, 3));
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_DOUBLE_EQ(c[i], expected[i]) << "entry " << i;

  // One column: the identity gives the vector back.
  const std::vector<double> eye = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::vector<double> x = {3, -1, 2};
  std::vector<double> y(3, 99.0);
  mat_mult_tail(3, FView<const double, 2>(eye.data(), 3, 3), FView<const double, 1>(x.data(), 3),
                FView<double, 1>(y.data(), 3));
  EXPECT_EQ(y, x);

  // No rows or no columns: the result is left alone.
  std::vector<double> untouched(9, 7.0);
  mat_mult_tail(0, FView<const double, 2>(a.data(), 3, 3), FView<const double, 2>(b.data(), 3, 3), 3,
                FView<double, 2>(untouched.data(), 3, 3));
  mat_mult_tail(3, FView<const double, 2>(a.data(), 3, 3), FView<const double, 2>(b.data(), 3, 3), 0,
                FView<double, 2>(untouched.data(), 3, 3));
  EXPECT_EQ(untouched, std::vector<double>(9, 7.0));
}
