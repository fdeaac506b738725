/*
 * Tests FView's column-major, one-based indexing, its own lower bounds, a const view over the same
 * array, and, when bounds checking is on, aborting on an index outside the extents.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/fview.hpp"

using namespace porvane;

TEST(FView, ColumnMajorFromOne) {
  std::vector<int> v(2 * 3 * 4);
  for (int i = 0; i < 24; ++i) v[i] = i;
  // Element (i, j, k) is at v[(i-1) + 2(j-1) + 6(k-1)], so (2, 3, 4) is at 1 + 4 + 18 = 23;
  // column(3, 4) starts at 22, so its element [1] is 23.
  auto a = view<3>(v, 2, 3, 4);
  EXPECT_EQ(a(1, 1, 1), 0);
  EXPECT_EQ(a(2, 1, 1), 1);
  EXPECT_EQ(a(1, 2, 1), 2);
  EXPECT_EQ(a(1, 1, 2), 6);
  EXPECT_EQ(a(2, 3, 4), 23);
  EXPECT_EQ(a.extent(2), 3);
  EXPECT_EQ(a.column(3, 4)[1], 23);
}

TEST(FView, LowerBounds) {
  std::vector<double> v(6);
  // With lower bounds 0 and -1 and extents 3 and 2, (2, 0) is at offset 2 + 3 * 1 = 5.
  FView<double, 2> a(v.data(), {0, -1}, {3, 2});
  a(0, -1) = 1;
  a(2, 0) = 2;
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[5], 2);
}

TEST(FView, ConstViewOfSameArray) {
  std::vector<double> v = {1, 2, 3, 4};
  FView<double, 2> a(v.data(), 2, 2);
  FView<const double, 2> c = a;
  EXPECT_EQ(c(2, 2), 4);
}

#ifdef PORVANE_BOUNDS_CHECK
TEST(FViewDeathTest, IndexOutsideExtentAborts) {
  std::vector<double> v(6);
  auto a = view<2>(v, 2, 3);
  // The first index 3 is past the extent 2, and the second index 0 is below its lower bound 1.
  EXPECT_DEATH(a(3, 1), "out of bounds");
  EXPECT_DEATH(a(1, 0), "out of bounds");
}
#endif
