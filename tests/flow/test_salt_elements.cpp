#include <gtest/gtest.h>

#include <vector>

#include "flow/salt_elements.hpp"

using namespace porvane;
using namespace porvane::flow;

// Two elements over three nodes; quantity A at X(1..6), B at X(7..12), two levels per node.
TEST(SaltElements, TimeWeightedNodeMeans) {
  std::vector<int> lnods{1, 2, 3, 0}, nnel{2, 1};
  std::vector<int> desc(30, 0);
  desc[7] = 2;        // desc(8) = k = 2
  desc[2 + 17 - 1] = 1;  // desc(k + 17): A starts at 1
  desc[2 + 18 - 1] = 7;  // desc(k + 18): B starts at 7
  std::vector<double> x{1, 2, 3, 4, 5, 6, 10, 20, 30, 40, 50, 60};
  std::vector<double> depve(4 * 2, -1.0);
  auto run = [&](double eps, int ioptxhl = 2) {
    salt_elem_accum(SaltElemParams{ioptxhl, 2, eps}, view<2>(lnods, 2, 2), view<1>(nnel, 2),
                    view<2>(depve, 4, 2), x, desc);
  };
  run(1.0);  // second level only
  EXPECT_EQ(depve[1], (20.0 + 40.0) / 2);  // depve(2, 1): B
  EXPECT_EQ(depve[2], (2.0 + 4.0) / 2);    // depve(3, 1): A
  EXPECT_EQ(depve[5], 60.0);               // single-node element 2 takes its node's value
  run(0.0);  // first level only
  EXPECT_EQ(depve[1], (10.0 + 30.0) / 2);
  EXPECT_EQ(depve[6], 5.0);
  run(0.25);
  EXPECT_EQ(depve[5], 0.75 * 50.0 + 0.25 * 60.0);
  depve.assign(8, -1.0);
  run(1.0, 1);
  EXPECT_EQ(depve[1], -1.0);  // only with the chemistry's salt
}
