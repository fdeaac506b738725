#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "../laws/matrix_checks.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using porvane::mech::test::vec;

Records records(int v71, std::vector<double> p71, std::vector<double> p72 = {}, double z = 0.0) {
  Material m;
  m.law(col::elastic, v71, {});
  for (std::size_t k = 0; k < p71.size(); ++k) m.set(static_cast<int>(k) + 1, col::elastic, p71[k]);
  m.law(col::coupling, 0, {});
  for (std::size_t k = 0; k < p72.size(); ++k) m.set(static_cast<int>(k) + 1, col::coupling, p72[k]);
  PointSetting at;
  at.alpha = 0.4;
  at.beta = 0.8;
  at.porosity = 0.2;
  at.z = z;
  return argil_control(m.columns(), at);
}

Mat6 elastic(int ndim, double e, double n, double nu, double nu2, double g2) {
  Mat6 d;
  double beta = 0.8;
  argil_elastic_matrix(ndim, d, e, n, nu, nu2, g2, 0.4, beta);
  return d;
}

Mat6 marked() {
  Mat6 d;
  for (double& x : d.a) x = 7.0;
  return d;
}

}  // namespace

// Which form the switches choose; where none applies, or the form is not in this build, the
// matrix is left as it was.
TEST(ArgilTangent, FormBySwitches) {
  struct Case {
    const char* what;
    int iela, idam, iint, icrit;
    double status;
    TangentOutcome outcome;
  };
  using O = TangentOutcome;
  const std::vector<Case> cases = {
      {"no damage, no elastic law", 0, 0, 1, 0, 1, O::untouched},
      {"damage only", 0, 1, 1, 0, 1, O::written},
      {"negative elastic law", -1, 0, 1, 0, 1, O::untouched},
      {"negative damage switch", 1, -1, 1, 0, 1, O::untouched},
      {"damage with plasticity", 1, 2, 1, 1, 1, O::written},
      {"option 2", 1, 0, 2, 1, 1, O::written},
      {"option 0", 1, 0, 0, 1, 1, O::untouched},
      {"elastic step of criterion 6", 1, 0, 1, 6, 1, O::written},
      {"elastic step", 1, 0, 1, 4, 1, O::written},
      {"plastic step of criterion 21", 1, 0, 1, 21, -1, O::not_available},
      {"no criterion", 1, 0, 1, 0, -1, O::written},
  };
  Records rec = records(1, {100, 0.2});
  for (const Case& c : cases) {
    rec.ctrl.iela = c.iela;
    rec.ctrl.idam = c.idam;
    rec.ctrl.iint = c.iint;
    rec.ctrl.icrit = c.icrit;
    std::array<double, nstate> st{};
    st[2] = c.status;
    Mat6 d = marked();
    EXPECT_EQ(argil_tangent(vec({1, 1, 1, 0, 0, 0}), 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, d),
              c.outcome)
        << c.what;
    if (c.outcome != O::written) mech::test::expect_close(d, marked(), 0.0, c.what);
  }
}

// The elastic matrix of each elastic law at the current stress, suction and total strain.
TEST(ArgilTangent, ElasticMatrixOfTheCurrentState) {
  struct Case {
    const char* what;
    Records rec;
    Vec6 sig;
    double suction;
    double ev;  // volumetric total strain, state 18..20
    int ndim;
    Mat6 want;
  };
  const Vec6 p2 = vec({2, 2, 2, 0.3, 0, 0});
  const std::vector<Case> cases = {
      {"code 1, modulus growing with p", records(1, {100, 0.2, 0, 10, 0, 1.6, 0.25, 30, 40, 50}), p2, 0.5, 0.0, 3,
       elastic(3, 50 + 40 * 2.0 + 5, 1.6, 0.2, 0.25, 30)},
      {"code 1 with the height", records(1, {100, 0.2, 0, 0, 0, 1.6, 0.25, 30, -2, 0}, {}, 3.0), p2, 0.0, 0.0, 2,
       elastic(2, 94, 1.6, 0.2, 0.25, 30)},
      {"code 3 in tension: bulk minimum", records(3, {0.01, 0.25, 0.02, 0, 0, 1.6, 0.25, 30}),
       vec({-1, 0, 0, 0, 0, 0}), 0.0, 0.0, 3, elastic(3, 3 * 1e-19 * 0.5, 1.6, 0.25, 0.25, 30)},
      {"code 8, second range, isotropic", records(8, {100, 0.2, 0, 4, 300, 600, 0.01, 0.02}), p2, 1.0, 0.015, 3,
       elastic(3, 304, 1, 0.2, 0, 0)},
  };
  for (const Case& c : cases) {
    std::array<double, nstate> st{};
    st[2] = 1.0;
    st[17] = st[18] = st[19] = c.ev / 3.0;
    Mat6 d;
    ASSERT_EQ(argil_tangent(c.sig, c.suction, c.rec, FView<const double, 1>(st.data(), nstate), c.ndim, d),
              TangentOutcome::written)
        << c.what;
    mech::test::expect_close(d, c.want, 1e-14, c.what);
  }
}

// The tangent entry: the model stress from the stored one, the end values of the pairs, the
// thermal vector, and the pressure columns of the run's stress on the net path: saturated,
// the coefficient b of the liquid pressure (the rest of it is the model's shift); unsaturated,
// the gas pressure itself and the suction strain -ds/(3 C) (C = P3 of ICL 71) turned into
// stress.  (The element test of the tangent holds every path against the residual.)
TEST(ArgilTangent, PointEntryAndCouplingVectors) {
  const double ap = 2e-5, an = 5e-5;
  for (int ieff : {0, 1}) {
    const Records rec = records(1, {100, 0.2, 50, 0, 0, 1.6, 0.25, 30, 40, 50},
                                {0, 0.6, 0, 0, static_cast<double>(ieff), 0, 0, 0, ap, an});
    std::vector<double> h(82, 0.0);
    h[4] = -3.0;  // status at the start: not read
    h[5] = 1.0;   // status at the end of the iteration
    const double pl = 0.5, pg = 0.1, sl = 0.8;
    const Vec6 stored = vec({1.5, 1.5, 1.5, 0, 0, 0});
    const PointTangent t = tangent_argil(stored, pl, pg, sl, rec, FView<const double, 1>(h.data(), 82), 3);
    ASSERT_EQ(t.outcome, TangentOutcome::written);
    const double c = ieff == 1 ? 0.4 * sl * (pl - pg) : 0.4 * pl;
    const Mat6 want = elastic(3, 50 + 40 * (1.5 + c), 1.6, 0.2, 0.25, 30);
    mech::test::expect_close(t.D, want, 1e-14, "D");
    const Vec6 th = mech::product(want, thermal_expansion(rec.par, 3));
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(t.thermal(i), th(i), 1e-18) << i;
    EXPECT_NE(t.thermal(4), 0.0);  // the bedding is turned: shear coupling
  }
  const Records rec = records(1, {100, 0.2, 50, 0, 0, 1.6, 0.25, 30, 40, 50}, {0, 0.6});
  std::vector<double> h(82, 0.0);
  h[5] = 1.0;
  const Vec6 stored = vec({1.5, 1.5, 1.5, 0, 0, 0});
  const PointTangent sat = tangent_argil(stored, 0.5, 0.1, 1.0, rec, FView<const double, 1>(h.data(), 82), 3);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(sat.liquid(i), i > 3 ? 0.0 : 0.6, 1e-15) << i;
    EXPECT_EQ(sat.gas(i), 0.0) << i;
  }
  const PointTangent uns = tangent_argil(stored, -0.2, 0.1, 0.7, rec, FView<const double, 1>(h.data(), 82), 3);
  const Mat6 d = elastic(3, 50 + 40 * 1.5, 1.6, 0.2, 0.25, 30);
  const Vec6 strain = mech::product(d, vec({1.0 / 150, 1.0 / 150, 1.0 / 150, 0, 0, 0}));
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(uns.liquid(i), strain(i), 1e-14) << i;
    EXPECT_NEAR(uns.gas(i), (i > 3 ? 0.0 : 1.0) - strain(i), 1e-14) << i;
  }
}
