/*
 * Checks three clock helpers: CPU time is non-negative and never falls across busy work, the date
 * text is eight digits and two blanks, and flush-to-zero, once set, reports itself and zeroes
 * underflow.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>

#include "base/clock.hpp"

using namespace porvane;

TEST(Clock, CputimeNeverDecreases) {
  double a = cputime();
  // Volatile keeps the loop from being dropped, so CPU time passes between the readings.
  volatile double s = 0;
  for (int i = 0; i < 1000000; ++i) s = s + std::sqrt(double(i));
  double b = cputime();
  EXPECT_GE(a, 0.0);
  EXPECT_GE(b, a);
}

TEST(Clock, DateStringIsEightDigitsAndTwoBlanks) {
  std::string d = date_string();
  ASSERT_EQ(d.size(), 10u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(d[i])));
  EXPECT_EQ(d.substr(8), "  ");
}

TEST(Clock, FlushToZeroTurnsDenormalsIntoZero) {
  set_flush_to_zero();
  EXPECT_TRUE(flush_to_zero_is_set());
  volatile double tiny = std::numeric_limits<double>::min();  // smallest normal
  volatile double half = 0.5;
  EXPECT_EQ(tiny * half, 0.0);  // would be denormal under gradual underflow
}
