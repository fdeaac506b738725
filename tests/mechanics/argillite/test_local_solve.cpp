#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mechanics/argillite/local_solve.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;

namespace {

std::filesystem::path scratch() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() /
             ("porvane-argillite-" + std::string(info->test_suite_name()) + "-" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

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
    EXPECT_EQ(alg_solvns(a, b, n, n, nullptr, 0), c.result) << c.what;
    if (c.result != -1.0) continue;
    for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], c.x[i], 1e-13) << c.what << " x" << i + 1;
  }
}

// The null-pivot line on its channel: the file holds only the latest message; with unit 0
// nothing is written and the result is the same.
TEST(AlgSolvns, NullPivotLine) {
  const auto dir = scratch();
  Channels ch(dir.string());
  std::vector<double> a = by_equations({{1, 0, 2}, {3, 0, 1}, {1, 0, 5}}), b = {1, 2, 3};
  EXPECT_EQ(alg_solvns(a, b, 3, 3, &ch, null_pivot_unit), 2.0);
  ch.flush_all();
  EXPECT_EQ(slurp(dir / "fort.995"), "Null pivot at line  2, error in subroutine alg_solvns\n");

  a = by_equations({{1, 2}, {2, 4}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &ch, null_pivot_unit), 2.0);
  a = by_equations({{0, 0}, {0, 1}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &ch, null_pivot_unit), 1.0);
  ch.flush_all();
  EXPECT_EQ(slurp(dir / "fort.995"), "Null pivot at line  1, error in subroutine alg_solvns\n");

  const auto quiet = scratch();
  Channels silent(quiet.string());
  a = by_equations({{1, 0}, {1, 0}});
  b = {1, 1};
  EXPECT_EQ(alg_solvns(a, b, 2, 2, &silent, 0), 2.0);
  silent.flush_all();
  EXPECT_TRUE(std::filesystem::is_empty(quiet));
}
