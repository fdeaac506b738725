#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_update.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using porvane::mech::test::vec;

Records rock(double b, int ieff) {
  Material m;
  m.law(col::elastic, 1, {100.0, 0.2, 0, 0, 0, 1.6, 0.25, 30.0});
  m.law(col::coupling, 0, {0, b, 0, 0, static_cast<double>(ieff)});
  PointSetting at;
  at.alpha = 0.3;
  at.beta = 0.5;
  at.porosity = 0.2;
  return argil_control(m.columns(), at);
}

}  // namespace

// An elastic step between two levels of pore pressure, in each form of the effective stress:
// the model works on the stored stress plus c of the start level and hands back its end
// stress less c of the end level.  The end values of the pairs take the end state; the
// start values and the pairs beyond the model's stay.
TEST(ArgilUpdate, ElasticStepBetweenPressureLevels) {
  struct Case {
    int ieff;
    double pl_start, pl_end, pg, sl_start, sl_end;
    double c_start, c_end;
  };
  const double b = 0.6;
  const std::vector<Case> cases = {
      {0, 0.5, 0.8, 0.1, 1.0, 1.0, 0.4 * 0.5, 0.4 * 0.8},
      {0, 0.05, 0.8, 0.1, 0.9, 1.0, 0.0, 0.4 * 0.8},  // Pl below Pg at the start
      {1, 0.05, 0.8, 0.1, 0.5, 0.9, 0.4 * 0.5 * -0.05, 0.4 * 0.9 * 0.7},
  };
  Mat6 D;
  double n = 1.6, nu = 0.2, nu2 = 0.25, g2 = 30.0, beta = 0.5;
  argil_elastic_matrix(3, D, 100.0, n, nu, nu2, g2, 0.3, beta);
  for (const Case& c : cases) {
    const Records rec = rock(b, c.ieff);
    PointStep in;
    in.deps = vec({1e-3, 2e-4, -1e-4, 3e-4, 0, 1e-4});
    in.sig_start = vec({1, 1, 2, 0.1, 0, 0});
    in.pl_start = c.pl_start;
    in.pl_end = c.pl_end;
    in.pg_start = in.pg_end = c.pg;
    in.sl_start = c.sl_start;
    in.sl_end = c.sl_end;
    in.dtime = 1.0;
    std::vector<double> h(84, 0.0);
    for (std::size_t k = 0; k < h.size(); k += 2) h[k] = 0.01 * static_cast<double>(k);
    h[83] = 5.0;  // end value of a pair beyond the model's
    h[82] = 4.0;
    FView<double, 1> hv(h.data(), 84);
    const UpdateResult r = upd_stress_argil(in, rec, 3, hv, nullptr);
    ASSERT_FALSE(r.failed);
    // With the suction falling from Pg - Pl to 0 the suction strain of the elastic law
    // (C = 1e9) enters.
    const double dsuction = -std::max(c.pg - c.pl_start, 0.0);
    Vec6 e = in.deps;
    for (int i = 1; i <= 3; ++i) e(i) -= dsuction / 3e9;
    const Vec6 ds = mech::product(D, e);
    for (int i = 1; i <= 6; ++i) {
      const double shift = i <= 3 ? c.c_start - c.c_end : 0.0;
      EXPECT_NEAR(r.sig_end(i), in.sig_start(i) + ds(i) + shift, 1e-14) << c.ieff << " " << i;
      EXPECT_NEAR(hv(2 * (17 + i)), hv(2 * (17 + i) - 1) + in.deps(i), 1e-15);  // total strain
    }
    EXPECT_EQ(hv(6), 1.0);       // status
    EXPECT_EQ(hv(1), 0.0);       // start values stay
    EXPECT_EQ(hv(3), 0.02);
    EXPECT_EQ(hv(2), 0.0);       // hardening: start value 0, elastic step
    EXPECT_EQ(hv(2 * 12), hv(2 * 12 - 1));  // reference vector
    EXPECT_EQ(hv(84), 4.0);      // the pair beyond the model's restarts from its start value
  }
}

// A failed update changes nothing but the end values of the pairs, which hold the start
// values.
TEST(ArgilUpdate, FailedUpdate) {
  Records rec = rock(1.0, 0);
  rec.ctrl.icrit = 21;  // no mechanism in this build: the routine reports an error
  PointStep in;
  in.deps(1) = 1e-3;
  in.dtime = 1.0;
  std::vector<double> h(82, 0.0);
  for (std::size_t k = 0; k < h.size(); ++k) h[k] = static_cast<double>(k);
  FView<double, 1> hv(h.data(), 82);
  const UpdateResult r = upd_stress_argil(in, rec, 3, hv, nullptr);
  EXPECT_TRUE(r.failed);
  for (int i = 1; i <= 41; ++i) {
    EXPECT_EQ(hv(2 * i), hv(2 * i - 1)) << i;
    EXPECT_EQ(hv(2 * i - 1), 2.0 * i - 2.0) << i;
  }
}
