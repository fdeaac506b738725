#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mechanics/argillite/local_solve.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;

namespace {

// Equations given row by row, as the solver stores them.
std::vector<double> by_equations(const std::vector<std::vector<double>>& rows) {
  std::vector<double> a;
  for (const auto& r : rows) a.insert(a.end(), r.begin(), r.end());
  return a;
}

}  // namespace

// Regular systems, with and without the exchange of equations on a null pivot, and the
// systems whose elimination meets a null pivot (result: the equation number).
TEST(AlgSolvns, Systems) {
  std::vector<std::vector<double>> identity8(8, std::vector<double>(8, 0.0));
  for (int i = 0; i < 8; ++i) identity8[i][i] = 1.0;
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
    std::vector<double> b;
    double result;
    std::vector<double> x;  // checked on success only
  };
  const std::vector<Case> cases = {
      {"identity", identity8, {1, -2, 3, -4, 5, -6, 7, -8}, -1.0, {1, -2, 3, -4, 5, -6, 7, -8}},
      {"first pivot null, one exchange", {{0, 1}, {1, 0}}, {2, 3}, -1.0, {3, 2}},
      // Both later equations qualify: the last one ends as the pivot equation; the solution
      // is the same.
      {"first pivot null, two exchanges", {{0, 1, 1}, {2, 1, 0}, {1, 0, 1}}, {5, 4, 4}, -1.0,
       {1, 2, 3}},
      {"regular, no exchange", {{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 1, 6, 1}, {2, 0, 1, 7}},
       {4 + 1 + 0 + 2 * -1, 1 + 5 + 2 + 0, 0 + 1 + 12 - 1, 2 + 0 + 2 - 7}, -1.0, {1, 1, 2, -1}},
      {"zero column 2", {{1, 0, 2}, {3, 0, 1}, {1, 0, 5}}, {1, 2, 3}, 2.0, {}},
      {"zero last pivot", {{1, 2, 3}, {2, 5, 7}, {3, 7, 10}}, {1, 2, 3}, 3.0, {}},
      {"singular 2 x 2", {{1, 2}, {2, 4}}, {1, 1}, 2.0, {}},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.b.size());
    std::vector<double> a = by_equations(c.rows), b = c.b;
    EXPECT_EQ(alg_solvns(a, b, n, n, nullptr), c.result) << c.what;
    if (c.result != -1.0) continue;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], c.x[i], 1e-13) << c.what << " x" << i + 1;
  }
}

// The null-pivot line: the note holds only the latest message; without a note the result is
// the same.
TEST(AlgSolvns, NullPivotLine) {
  PivotNote note;
  std::vector<double> a = by_equations({{1, 0, 2}, {3, 0, 1}, {1, 0, 5}}), b = {1, 2, 3};
  EXPECT_EQ(alg_solvns(a, b, 3, 3, &note), 2.0);
  EXPECT_EQ(note.line, "Null pivot at line  2, error in subroutine alg_solvns");

  a = by_equations({{1, 2}, {2, 4}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &note), 2.0);
  a = by_equations({{0, 0}, {0, 1}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &note), 1.0);
  EXPECT_EQ(note.line, "Null pivot at line  1, error in subroutine alg_solvns");

  a = by_equations({{1, 0}, {1, 0}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, nullptr), 2.0);
  // A solved system leaves the note as it was.
  a = by_equations({{2, 0}, {0, 4}});
  b = {2, 4};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &note), -1.0);
  EXPECT_EQ(note.line, "Null pivot at line  1, error in subroutine alg_solvns");
}
