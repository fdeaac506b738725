// The heterogeneous porosity field: distance, covariance, factorisation, generator, field.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "base/fatal.hpp"
#include "grid_fixture.hpp"
#include "input/het_porosity.hpp"

namespace porvane::input {
namespace {

using testing::GridFixture;

TEST(HetPorosity, IsotropicLagIsTheEuclideanDistance) {
  HetRecord r{};
  r[8] = r[9] = 1.0;
  const auto rot = het_rotation(r);
  const double d3[3] = {1.0, -2.0, 2.0};
  EXPECT_NEAR(aniso_distance(rot, 3, d3), 3.0, 1e-14);
  const double d2[3] = {3.0, 4.0, 0.0};
  EXPECT_NEAR(aniso_distance(rot, 2, d2), 5.0, 1e-14);
}

TEST(HetPorosity, AnisotropyRatioStretchesTheSecondAxis) {
  HetRecord r{};
  r[8] = 0.5;  // second axis: distances along y count double
  r[9] = 1.0;
  const double dy[3] = {0.0, 1.0, 0.0};
  EXPECT_NEAR(aniso_distance(het_rotation(r), 2, dy), 2.0, 1e-14);
  // Rotated by 90 degrees (alpha) the stretch applies to x.
  r[5] = 90.0;
  const double dx[3] = {1.0, 0.0, 0.0};
  EXPECT_NEAR(aniso_distance(het_rotation(r), 2, dx), 2.0, 1e-9);
}

TEST(HetPorosity, SphericalCovariance) {
  EXPECT_DOUBLE_EQ(spherical_covariance(0.0, 0.1, 1.0, 10.0), 1.1);
  EXPECT_DOUBLE_EQ(spherical_covariance(5.0, 0.1, 1.0, 10.0), 1.0 - (1.5 - 0.5 * 0.25) * 0.5);
  EXPECT_DOUBLE_EQ(spherical_covariance(10.0, 0.1, 1.0, 10.0), 0.0);
}

TEST(HetPorosity, CholeskyOfAKnownMatrix) {
  // A = L L^T with L = [[2,0,0],[1,3,0],[-1,2,4]].
  const double lref[3][3] = {{2, 0, 0}, {1, 3, 0}, {-1, 2, 4}};
  std::vector<double> a(9), l(9, 7.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += lref[i][k] * lref[j][k];
      a[i + 3 * j] = s;
    }
  EXPECT_EQ(chol(3, a, l), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(l[i + 3 * j], lref[i][j], 1e-14) << i << j;
}

TEST(HetPorosity, CholeskyWarnsAndLeavesAZeroColumn) {
  // Singular: two equal rows (two elements at the same centroid without nugget).
  std::vector<double> a = {1, 1, 1, 1}, l(4, 5.0);
  GridFixture f("chol");
  f.open("");
  EXPECT_EQ(chol(2, a, l, f.ch.get(), f.rd.units.genout_unit), 1);
  EXPECT_EQ(l[0], 1.0);
  EXPECT_EQ(l[1], 1.0);
  EXPECT_EQ(l[2], 0.0);
  EXPECT_EQ(l[3], 0.0);
  EXPECT_EQ(f.listing(), "WARNING: chol - not positive definite\n");
}

TEST(HetPorosity, GeneratorIsReproducibleAndOpen) {
  const auto s1 = het_seed_array(1234), s2 = het_seed_array(1234), s3 = het_seed_array(1235);
  EXPECT_EQ(s1, s2);
  EXPECT_NE(s1, s3);
  UniformGenerator a, b;
  a.seed(s1);
  b.seed(s2);
  for (int i = 0; i < 1000; ++i) {
    const double u = a.next();
    EXPECT_EQ(u, b.next());
    EXPECT_GT(u, 0.0);
    EXPECT_LT(u, 1.0);
  }
}

// A line of 21 two-node elements in one dimension (centroids 0.5 ... 20.5) with porosity 0.3
// and flag 2; range 10, so that every distance class of 2 holds pairs.
void line_problem(GridFixture& f, const std::string& het) {
  f.rd.dims.ndim = 1;
  f.rd.dims.numnp = 22;
  f.rd.dims.numel = 21;
  f.rd.dims.mnnel = 2;
  f.rd.dims.mnval = 1;
  f.rd.readmode = 1;
  f.file("het.dat", het);
  f.open(
      "0 0\n"
      "1 0.0 0 0 0 0 0 0\n22 21.0 0 0 0 0 0 0\n"
      "1 1 1 1 2\n21 1 1 21 22\n"
      "1 0.1\n22 0.1\n"
      "1 0.3 1 0 0 0 0 0 2\n21 0.3 1 0 0 0 0 0 2\n"
      "0 0 0 0 0 0 0 0 0 0 0 0\n\n0 0\n0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n\n"
      "0 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "0 0 0 0 0 0 0 0 0 0 0 0\n");
}

TEST(HetPorosity, SameInputGivesTheSameField) {
  const std::string het = "1\n0.3 0.0001 0.0004 10.0 77 0 0 0 1 1\n";
  std::string first_por, first_gamma;
  for (int run = 0; run < 2; ++run) {
    GridFixture f("het_run" + std::to_string(run));
    line_problem(f, het);
    f.read();
    const std::string por = f.out("porosity_output.dat");
    const std::string gamma = f.out("gamma_output.dat");
    if (run == 0) {
      first_por = por;
      first_gamma = gamma;
      // 21 lines of four F16.10 fields; the porosities moved, the copy kept the value read.
      EXPECT_EQ(std::count(por.begin(), por.end(), '\n'), 21);
      EXPECT_EQ(por.substr(0, 48), "    0.5000000000    0.0000000000    0.0000000000");
      EXPECT_EQ(std::count(gamma.begin(), gamma.end(), '\n'), 10);
      EXPECT_NE(f.wa.depve[0], 0.3);
      EXPECT_EQ(f.wa.depve[1], 0.3);
      EXPECT_NE(f.listing().find(" Generating heterogeneity field"), std::string::npos);
    } else {
      EXPECT_EQ(por, first_por);
      EXPECT_EQ(gamma, first_gamma);
    }
  }
}

// Distance classes without pairs: the line holds the class centre alone and the run goes on.
TEST(HetPorosity, EmptyDistanceClassesAreWrittenWithoutValue) {
  struct Case {
    const char* name;
    const char* het;
    double range;
    int members;  // lines of porosity_output.dat
    int valued;   // leading classes that hold pairs
  };
  const Case cases[] = {
      // A range of 200 puts every pair in the first class.
      {"het_far_range", "1\n0.3 0.0 0.0004 200.0 77 0 0 0 1 1\n", 200.0, 21, 1},
      // A zone whose mean porosity matches no element.
      {"het_no_member", "1\n0.45 0.0 0.0004 10.0 77 0 0 0 1 1\n", 10.0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridFixture f(c.name);
    line_problem(f, c.het);
    ASSERT_NO_THROW(f.read());
    const std::string por = f.out("porosity_output.dat");
    EXPECT_EQ(std::count(por.begin(), por.end(), '\n'), c.members);
    EXPECT_EQ(f.wa.depve[0] != 0.3, c.members > 0);
    std::istringstream gamma(f.out("gamma_output.dat"));
    std::string line;
    int k = 0;
    while (std::getline(gamma, line)) {
      ++k;
      std::istringstream fields(line);
      std::vector<double> v;
      for (double x; fields >> x;) v.push_back(x);
      ASSERT_FALSE(v.empty()) << line;
      EXPECT_NEAR(v[0], (k - 0.5) * 0.2 * c.range, 1e-12) << line;
      EXPECT_EQ(v.size(), k <= c.valued ? 2u : 1u) << line;
    }
    EXPECT_EQ(k, 10);
  }
}

TEST(HetPorosity, RestartGeneratesNoField) {
  GridFixture f("het_restart");
  f.rd.files.irestart = 1;
  line_problem(f, "1\n0.3 0.0001 0.0004 10.0 77 0 0 0 1 1\n");
  f.read();
  EXPECT_EQ(f.wa.depve[0], 0.3);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "porosity_output.dat"));
  EXPECT_EQ(f.listing().find("Generating"), std::string::npos);
}

TEST(HetPorosity, MissingFileChangesNothing) {
  GridFixture f("het_missing");
  line_problem(f, "");
  std::filesystem::remove(f.dir / "het.dat");
  f.read();
  EXPECT_EQ(f.wa.depve[0], 0.3);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "gamma_output.dat"));
}

}  // namespace
}  // namespace porvane::input
