#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/fortran_format.hpp"
#include "law_fixture.hpp"
#include "mechanics/laws/law_steps.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

void expect_zero(const Vec6& v, const char* what) {
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(v(i), 0.0) << what << "(" << i << ")";
}

}  // namespace

// Linear elasticity alone: D = Ce^-1, D Ce = I, no inelastic increment, D symmetric.
TEST(LawDriver, LinearElasticityAlone) {
  Point pt;
  pt.step.ioptpl = pt.step.ioptpg = pt.step.iopttemp = 1;
  pt.sig_law = {-1, -2, -3, 0.5, 0.1, 0.2};
  const LawResult r = pt.evaluate(elastic_material(100.0, 0.3));
  ASSERT_EQ(r.status, LawStatus::ok);
  EXPECT_NEAR(r.dmat(1, 1), 134.615, 5e-4);
  EXPECT_NEAR(r.dmat(1, 2), 57.692, 5e-4);
  EXPECT_NEAR(r.dmat(4, 4), 38.462, 5e-4);  // engineering shear
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      EXPECT_NEAR(r.dce(i, j), i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
      EXPECT_NEAR(r.dmat(i, j), r.dmat(j, i), 1e-12) << i << "," << j;
    }
  EXPECT_NEAR(r.dmat(1, 4), 0.0, 1e-13);
  EXPECT_NEAR(r.dmat(4, 5), 0.0, 1e-13);
  expect_zero(r.deps_in, "deps_in");
  expect_zero(r.deps_pl, "deps_pl");
  expect_zero(r.deps_pg, "deps_pg");
  expect_zero(r.deps_t, "deps_t");
  EXPECT_EQ(r.nonsym, 0);
  EXPECT_DOUBLE_EQ(r.modulus, 100.0);
  EXPECT_DOUBLE_EQ(r.poisson, 0.3);
  EXPECT_FALSE(r.trace.present);
}

// Variants 7 and P1 <= 0 give no elastic compliance: with no other law the sum is singular,
// and so it is for a Poisson's ratio of 0.5, where the bulk compliance vanishes.
TEST(LawDriver, SingularCompliance) {
  struct Case {
    std::string name;
    Material m;
  };
  Material v7 = elastic_material();
  v7.variants()(icl::elasticity) = 7;
  const std::vector<Case> cases = {
      {"no elastic law", Material()},
      {"variant 7", v7},
      {"negative modulus parameter", elastic_material(-5.0)},
      {"incompressible", elastic_material(100.0, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LawResult r = Point().evaluate(c.m);
    EXPECT_EQ(r.status, LawStatus::singular);
    EXPECT_EQ(law_stop_records(r, 12, 3),
              std::vector<std::string>{" Element 12, material 3: the compliance of the mechanical"
                                       " laws is singular (no elastic law, or Poisson's ratio 0.5)"});
  }
  // Just below 0.5 the material is stiff in compression but invertible.
  const LawResult nearly = Point().evaluate(elastic_material(100.0, 0.4999));
  ASSERT_EQ(nearly.status, LawStatus::ok);
  EXPECT_NEAR((nearly.dmat(1, 1) + 2 * nearly.dmat(1, 2)) / 3, 100.0 / (3 * 0.0002), 1e-3);
}

TEST(LawDriver, ModulusNotPositiveStops) {
  Material m;
  m.law(icl::elasticity, 1, {100, 1000, 0.3, 0.5, 0, -1});  // E = max(-1, 100 - 200) < 0
  Point pt;
  pt.in.por = 0.3;
  const LawResult r = pt.evaluate(m);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(r, 1, 1),
            (std::vector<std::string>{" Elastic modulus negative or zero", " Element 1, material 1"}));
}

// A law the material asks for and this build does not have ends the evaluation with its
// name; columns present but switched off are not asked for.
TEST(LawDriver, LawsNotBuiltAreReported) {
  LawResult missing;
  not_available(missing, "ICL 99 (a law of a later build)");
  EXPECT_EQ(law_stop_records(missing, 8, 5),
            (std::vector<std::string>{
                " Element 8, material 5: law ICL 99 (a law of a later build) is not available in this build"}));
  // Columns present but switched off are not asked for.
  Material off = elastic_material();
  off.law(icl::creep, 10, {1e6, 1e6});  // variant 10 does nothing
  off.law(icl::second_creep, 1, {0.0, 5.0});
  off.law(icl::evp, 3, {0.0, 1.0});
  off.law(icl::vp_yield, 1, {-1.0});
  off.law(icl::state_surface, 2, {0, 0, 0, 0, 0, 0, 1, 1, 1});  // internal storage only
  EXPECT_EQ(Point().evaluate(off).status, LawStatus::ok);
}

// History of the inelastic strains: written only when the caller asks for it; without a
// Kelvin law hv(15..20) stay at their start values hv(9..14) whatever the step, at every call.
TEST(LawDriver, HistoryUpdate) {
  Material m = elastic_material();
  m.law(icl::damage, 1, {0.05});
  Point pt;
  for (int k = 1; k <= 14; ++k) pt.h()(k) = 0.01 * k;
  for (int k = 1; k <= 6; ++k) pt.h()(14 + k) = pt.h()(8 + k);  // as after acceptance
  pt.h()(2) = pt.h()(4) = 9.0;
  const std::vector<double> before = pt.hv;
  pt.step.dtime = 1000.0;

  pt.in.hvupd = 0;
  ASSERT_EQ(pt.evaluate(m).status, LawStatus::ok);
  EXPECT_EQ(pt.hv, before);

  pt.in.hvupd = 1;
  for (int call = 0; call < 3; ++call) {
    ASSERT_EQ(pt.evaluate(m).status, LawStatus::ok);
    EXPECT_DOUBLE_EQ(pt.h()(2), pt.h()(1));
    EXPECT_DOUBLE_EQ(pt.h()(4), pt.h()(3));
    for (int k = 1; k <= 6; ++k) EXPECT_DOUBLE_EQ(pt.h()(14 + k), before[static_cast<std::size_t>(14 + k - 1)]);
  }

  // The history update never writes beyond the point's history variables.
  Point short_history(12);
  short_history.in.hvupd = 1;
  const LawResult r = short_history.evaluate(m);
  ASSERT_EQ(r.status, LawStatus::stop);
  EXPECT_EQ(law_stop_records(r, 3, 1)[0], " Error, nhv should be at least equal 20    ");
}

// The driver's steps between the rate laws and the state surface, on an inelastic compliance
// of its own.
TEST(LawDriver, PressureCouplingAndTimeScaling) {
  struct Case {
    std::string name;
    double pl, pg;
    int ioptpl, ioptpg, derflag;
    double to_pl, to_pg;  // row sums expected in the liquid and gas derivatives
  };
  // Normal block of Cvp with row sums 6, 15, 24 (and shear entries that must not enter).
  const std::vector<Case> cases = {
      {"liquid larger", 0.5, 0.1, 1, 1, 1, 1, 0},
      {"equal goes to liquid", 0.2, 0.2, 1, 1, 1, 1, 0},
      {"gas larger", 0.1, 0.5, 1, 1, 1, 0, 1},
      {"gas larger, gas pressure as vapour", 0.1, 0.5, 1, 2, 1, 0, 1},
      {"gas larger, gas not solved", 0.1, 0.5, 1, 0, 1, 0, 0},
      {"no derivatives", 0.5, 0.1, 1, 1, 0, 0, 0},
  };
  const double row_sum[] = {6, 15, 24};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Point pt;
    pt.in.pl_theta = c.pl;
    pt.in.pg_theta = c.pg;
    pt.in.derflag = c.derflag;
    pt.step.ioptpl = c.ioptpl;
    pt.step.ioptpg = c.ioptpg;
    pt.step.dtime = 10.0;
    pt.step.epsilon = 0.5;
    LawResult out;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) out.dmat(i, j) = 3 * (i - 1) + j;
    out.dmat(1, 4) = out.dmat(4, 4) = 100.0;
    out.deps_in(1) = 2e-6;
    LawContext ctx = start_context(Material().columns(), pt.step, pt.point());
    pressure_coupling(pt.point(), ctx, out);
    time_scaling(pt.step, ctx, out);
    for (int r = 1; r <= 3; ++r) {
      EXPECT_DOUBLE_EQ(out.deps_pl(r), c.to_pl * row_sum[r - 1] * 5.0);
      EXPECT_DOUBLE_EQ(out.deps_pg(r), c.to_pg * row_sum[r - 1] * 5.0);
    }
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(out.deps_pl(r) + out.deps_pg(r), 0.0);
    EXPECT_DOUBLE_EQ(out.deps_in(1), 2e-5);
    EXPECT_DOUBLE_EQ(out.dmat(3, 3), 9 * 5.0);
    EXPECT_DOUBLE_EQ(out.dmat(4, 4), 100 * 5.0);
  }
}

// A point whose input or history holds a value that is not finite fails (the step is cut).
TEST(LawDriver, NonFiniteValuesFailThePoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    std::function<void(Point&)> spoil;
  };
  const std::vector<Case> cases = {
      {"stress at the end", [&](Point& p) { p.sig_end[2] = nan; }},
      {"stress at the start", [&](Point& p) { p.sig_start[5] = inf; }},
      {"law stress", [&](Point& p) { p.sig_law[0] = nan; }},
      {"strain", [&](Point& p) { p.eps[3] = -inf; }},
      {"history", [&](Point& p) { p.h()(17) = nan; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Point pt;
    c.spoil(pt);
    EXPECT_EQ(pt.evaluate(elastic_material()).status, LawStatus::failed);
  }
}

// Variant 22 leaves one trace record per evaluation: element, eps(1), E, list-directed on
// channel 42.
TEST(LawDriver, TraceOfVariant22) {
  Material m;
  m.law(icl::elasticity, 22, {100, 40, 0.3, 0.01});
  Point pt;
  pt.in.iel = 7;
  pt.eps[0] = 0.02;
  const LawResult r = pt.evaluate(m);
  ASSERT_EQ(r.status, LawStatus::ok);
  ASSERT_TRUE(r.trace.present);
  EXPECT_EQ(r.trace.iel, 7);
  EXPECT_DOUBLE_EQ(r.trace.eps1, 0.02);
  EXPECT_DOUBLE_EQ(r.trace.modulus, 40.0);

  const auto dir = std::filesystem::temp_directory_path() / "mechlaws_trace";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    Channels ch(dir.string());
    write_elastic_trace(ch, r.trace);
    write_elastic_trace(ch, ElasticTrace{});  // no record
    write_elastic_trace(ch, r.trace);
    ch.close_all();
  }
  std::ifstream f(dir / "fort.42");
  const std::string record = fio::list_record({7, 0.02, 40.0});
  std::string line;
  for (int k = 0; k < 2; ++k) {
    ASSERT_TRUE(std::getline(f, line));
    EXPECT_EQ(line, record);
  }
  EXPECT_FALSE(std::getline(f, line));
}
