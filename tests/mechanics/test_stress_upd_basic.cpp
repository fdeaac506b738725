// The basic stress update of one point with no displacement: the stress follows the change of
// pore pressure (with the Biot coefficient of the elastic law) and the free strains of law
// column 5; a material of the advanced models and the law-only mode leave the stress.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "../elements/kernel_fixture.hpp"
#include "laws/law_fixture.hpp"
#include "mechanics/stress_upd_basic.hpp"

namespace porvane::mechanics {
namespace {

using mech::test::Material;
namespace icl = mech::icl;
constexpr int strain_terms = 5;  // law column 5

// One scenario: a material change, a change of the point's inputs, and the normal stresses
// expected after an update that starts from zero stress.
struct Case {
  const char* name;
  std::function<void(Material&)> set;
  std::function<void(ElementInputs&)> state;
  double normal;  // the three normal stresses after the update (the shears stay 0)
  double first;   // the first normal stress when it differs (NaN: as the others)
  // Nonzero runs the update in law-only mode, where the expected stress stays 0.
  int law_only = 0;
};

TEST(BasicStressUpdate, PorePressureAndFreeStrainsOfColumnFive) {
  // With E = 100 and nu = 0.25, 3K = E/(1 - 2 nu) = 200. The P2 = 0.1 gas case therefore expects
  // -1 - 20 = -21, and the thermal case (10 degrees at P3 = 1e-3) expects -0.01 * 200 = -2.
  const double e = 100.0, nu = 0.25, k3 = 3.0 * e / (3.0 * (1.0 - 2.0 * nu));  // 3K
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto liquid_rise = [](ElementInputs& s) { s.pl_end = s.pl_theta = 1.0; };
  auto gas_rise = [](ElementInputs& s) { s.pg_end = s.pg_theta = 1.0; };
  auto both_rise = [](ElementInputs& s) {
    s.pl_end = s.pl_theta = 1.0;
    s.pg_end = s.pg_theta = 1.0;
  };
  const std::vector<Case> cases = {
      {"Biot coefficient of variant 1", [](Material& m) { m.set(7, icl::elasticity, 0.8); },
       liquid_rise, -0.8, nan},
      {"variant 2 takes 1 whatever P7",
       [](Material& m) {
         m.variants()(icl::elasticity) = 2;
         m.set(2, icl::elasticity, 100.0).set(7, icl::elasticity, 0.8);
       },
       liquid_rise, -1.0, nan},
      {"a coefficient not positive is 1", [](Material& m) { m.set(7, icl::elasticity, -0.5); },
       liquid_rise, -1.0, nan},
      {"the larger pressure acts: gas", [](Material&) {}, gas_rise, -1.0, nan},
      {"suction strain P2 > 0 on the gas change", [](Material& m) { m.set(2, strain_terms, 0.1); },
       gas_rise, -1.0 - 0.1 * k3, nan},
      {"P2 > 0 on gas and liquid changes alike", [](Material& m) { m.set(2, strain_terms, 0.1); },
       both_rise, -1.0, nan},
      {"P2 < 0 on the gas change only", [](Material& m) { m.set(2, strain_terms, -0.1); },
       both_rise, -1.0 + 0.1 * k3, nan},
      {"thermal strain P3",
       [](Material& m) { m.set(3, strain_terms, 1e-3); },
       [](ElementInputs& s) { s.temp_end = s.temp_theta = 30.0; }, -1e-2 * k3, nan},
      {"creep term of column 5 on the first component only",
       [](Material& m) {
         // With E = 100 and nu = 0.25, lambda = mu = 40. The strain (-1e-3, 0, 0) gives a first
         // stress of (lambda + 2 mu) * -1e-3 = -0.12 and lambda * -1e-3 = -0.04 on the other two.
         m.set(5, strain_terms, 1.0).set(6, strain_terms, 2.0).set(7, strain_terms, 1e-3);
       },
       // strain (-1e-3, 0, 0): lambda = 2 mu = 40
       [](ElementInputs&) {}, -40.0 * 1e-3, -120.0 * 1e-3},
      {"law-only mode leaves the stress", [](Material&) {}, liquid_rise, 0.0, nan, 1},
  };
  // A four-node patch. The shape functions at point 1 must be filled before the gradient column
  // and B matrix of that point are taken from it below.
  porvane::test::KernelMesh km(porvane::test::quad_patch(4));
  shape_ni_over_r(km.d, km.ch, km.n(1), km.npts(1), km.ge(1), km.ltype[0], km.bm());
  // Eight zero displacements (four nodes, two dimensions) serve as both start and increment, so no
  // strain comes from the nodes.
  const std::vector<double> zero_u(8, 0.0), orient(2, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh elastic material per case, so parameters set by one case never reach the next.
    Material mat = mech::test::elastic_material(e, nu);
    c.set(mat);
    std::vector<double> stress_new(6, 0.0), stress(6, 0.0);
    BasicStep s;
    s.law.dtime = 1.0;
    s.law.ndim = 2;
    s.iter = 2;
    s.nstep = 3;
    BasicPoint p;
    p.ltype = km.ltype[0];
    p.nnode = km.n(1);
    p.mat = mat.columns();
    p.stress_new = FView<double, 1>(stress_new.data(), 6);
    p.stress = FView<const double, 1>(stress.data(), 6);
    p.column = gradn_column(km.ge(1), 1);
    p.b_point = bmat_point(FView<const double, 3>(km.bm()), 1);
    p.ue_start = FView<const double, 1>(zero_u.data(), 8);
    p.ue_inc = FView<const double, 1>(zero_u.data(), 8);
    p.orient = FView<const double, 1>(orient.data(), 2);
    p.law_only = c.law_only;
    ElementInputs in;
    // All three temperatures sit at 20, so only the case that raises end and theta to 30 has a
    // change of 10 degrees.
    in.temp_start = in.temp_end = in.temp_theta = 20.0;
    c.state(in);
    BasicResult r;
    stress_upd_basic(km.d, s, p, in, r);
    EXPECT_EQ(r.ifail, 0);
    EXPECT_EQ(r.npass, 1);
    for (int k = 1; k <= 3; ++k) {
      double want = c.normal;
      // A NaN in first means the first component expects the same value as the other two.
      if (k == 1 && !std::isnan(c.first)) want = c.first;
      EXPECT_NEAR(stress_new[static_cast<std::size_t>(k - 1)], want, 1e-12) << "component " << k;
    }
    for (int k = 4; k <= 6; ++k) EXPECT_EQ(stress_new[static_cast<std::size_t>(k - 1)], 0.0);
  }
}

}  // namespace
}  // namespace porvane::mechanics
