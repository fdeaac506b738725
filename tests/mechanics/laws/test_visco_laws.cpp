#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "matrix_checks.hpp"
#include "mechanics/laws/creep_laws.hpp"
#include "mechanics/laws/cross_anisotropy.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

Vec6 vec6(std::array<double, 6> v) {
  Vec6 out;
  out.a = v;
  return out;
}

// One call of visco_laws on outputs that start as given.
struct Visco {
  int variant;
  std::vector<double> p;  // P1, P2, ...
  int ndim;
  double alpha, beta;
  double dt;
  Vec6 eps_k;  // Kelvin strain at the start of the step, hv(9..14)

  Visco(int v, std::vector<double> par, int dims = 3, double a = 0.0, double b = 0.0, double step = 1.0)
      : variant(v), p(std::move(par)), ndim(dims), alpha(a), beta(b), dt(step) {}

  Vec6 rate, kelvin;
  Mat6 compliance;

  Visco& run(const Vec6& sig) {
    std::vector<double> par(10, 0.0), hv(20, 0.0);
    for (std::size_t k = 0; k < p.size(); ++k) par[k] = p[k];
    for (int k = 1; k <= 6; ++k) hv[static_cast<std::size_t>(7 + k)] = eps_k(k);
    visco_laws(variant, {par.data(), 10}, {sig.a.data(), 6}, rate, compliance, dt, kelvin,
               {hv.data(), 20}, alpha, beta, ndim);
    return *this;
  }
};

void expect_vec(const Vec6& got, std::array<double, 6> want, double tol, const std::string& what) {
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(got(k), want[static_cast<std::size_t>(k - 1)], tol) << what << "(" << k << ")";
}

}  // namespace

// The cross-anisotropic Kelvin element of variant 14, worked by hand: spring (10, 5, 0.25,
// 0.2, 3), dashpot (100, 50, 30), dt = 2, no Kelvin strain, sigma_z = -1.
TEST(ViscoLaws, CrossAnisotropicKelvinWorkedExample) {
  Visco v{14, {10, 5, 0.25, 0.2, 3, 100, 50, 30}};
  v.dt = 2.0;
  v.run(vec6({0, 0, -1, 0, 0, 0}));
  expect_vec(v.rate, {0.004, 0.004, -0.02, 0, 0, 0}, 1e-17, "rate");
  expect_vec(v.kelvin, {0.004, 0.004, -0.02, 0, 0, 0}, 1e-17, "Kelvin rate");
  Mat6 want;
  want(1, 1) = want(2, 2) = 1.0 / 120;
  want(1, 2) = want(2, 1) = -0.25 / 120;
  want(3, 3) = 1.0 / 60;
  want(1, 3) = want(2, 3) = want(3, 1) = want(3, 2) = -0.2 / 60;
  want(4, 4) = 2.5 / 120;
  want(5, 5) = want(6, 6) = 1.0 / 36;
  expect_close(v.compliance, want, 1e-15);
}

// The isotropic Kelvin and Burgers variants on the stress states whose rates follow by hand:
// a hydrostatic stress loads the bulk dashpots, a shear stress the shear dashpots.
TEST(ViscoLaws, IsotropicRatesByHand) {
  struct Case {
    std::string name;
    int variant;
    std::vector<double> p;
    std::array<double, 6> sig;
    std::array<double, 6> kelvin, rate;
  };
  const double p = -3.0, tau = 0.6;
  const std::vector<double> burgers = {7e6, 5e6, 1e3, 0.3, 2e5, 4e5};
  const std::vector<Case> cases = {
      {"12 hydrostatic", 12, burgers, {p, p, p, 0, 0, 0},
       {p / 6e5, p / 6e5, p / 6e5, 0, 0, 0}, {p / 6e5 + p / 21e6, p / 6e5 + p / 21e6, p / 6e5 + p / 21e6, 0, 0, 0}},
      {"12 shear", 12, burgers, {0, 0, 0, tau, 0, 0}, {0, 0, 0, tau / 4e5, 0, 0}, {0, 0, 0, tau / 4e5 + tau / 5e6, 0, 0}},
      {"16 shear", 16, {7e6, 5e6, 1, 1, 2e5, 4e5}, {0, 0, 0, 0, tau, 0}, {0, 0, 0, 0, tau / 4e5, 0},
       {0, 0, 0, 0, tau / 4e5 + tau / 5e6, 0}},
      {"11 hydrostatic", 11, {1e3, 0.3, 2e5, 4e5}, {p, p, p, 0, 0, 0}, {p / 6e5, p / 6e5, p / 6e5, 0, 0, 0},
       {p / 6e5, p / 6e5, p / 6e5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Visco v{c.variant, c.p};
    v.run(vec6(c.sig));
    expect_vec(v.kelvin, c.kelvin, 1e-20, c.name + " Kelvin");
    expect_vec(v.rate, c.rate, 1e-20, c.name + " rate");
  }
}

// The compliance of every Kelvin element is the implicit one, (D(dashpot) + dt D(spring))^-1
// in global axes, and is symmetric; the Maxwell dashpots add their own compliance.  With
// dt = 0 it is the dashpot's compliance alone.
TEST(ViscoLaws, KelvinComplianceIsImplicit) {
  struct Case {
    int variant;
    std::vector<double> p;
    int ndim;
    double alpha, beta, dt;
  };
  const std::vector<Case> cases = {
      {11, {1e3, 0.3, 2e5, 4e5}, 3, 0, 0, 50.0},
      {12, {7e6, 5e6, 1e3, 0.3, 2e5, 4e5}, 3, 0, 0, 50.0},
      {16, {7e6, 5e6, 10, 1, 2e5, 4e5, 0.5, 1, 2, 3}, 3, 0, 0, 50.0},
      {14, {10, 5, 0.25, 0.2, 3, 100, 20, 70}, 3, 0.3, 0.7, 2.0},
      {14, {10, 5, 0.25, 0.2, 3, 100, 20, 70}, 2, 0.3, 0.7, 2.0},
      {14, {10, 5, 0.25, 0.2, 3, 100, 20, 70}, 3, 0.3, 0.7, 0.0},
      {15, {300, 100, 90, 10, 5, 3, 100, 20, 70}, 3, -0.8, 1.9, 5.0},
      {15, {300, 200, 90, 10, 9, 3, 100, 80, 70}, 2, -0.8, 1.9, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant) + " ndim " + std::to_string(c.ndim) + " dt " +
                 std::to_string(c.dt));
    Visco v{c.variant, c.p, c.ndim, c.alpha, c.beta, c.dt};
    v.run(Vec6{});
    auto p = [&](int k) { return c.p[static_cast<std::size_t>(k - 1)]; };
    Mat6 spring, dashpot, maxwell;
    switch (c.variant) {
      case 11:
      case 12:
      case 16: {
        const int s = c.variant == 11 ? 1 : 3;  // first parameter of the Kelvin element
        double e = p(s);
        double nu = c.variant == 16 ? 0.49 : p(s + 1);
        if (c.variant == 16) e = std::max(p(4), p(3) * (p(9) + std::exp(p(8))));
        spring = isotropic_stiffness_kg(e / (3 * (1 - 2 * nu)), e / (2 * (1 + nu)));
        dashpot = isotropic_stiffness_kg(p(s + 2), p(s + 3));
        if (c.variant != 11) maxwell = isotropic_compliance_kg(p(1), p(2));
        break;
      }
      case 14:
        xaniso_stiffness(c.ndim, {p(1), p(2), p(3), p(4), p(5)}, c.alpha, c.beta, spring);
        xaniso_stiffness(c.ndim, {p(6), p(7), p(3), p(4), p(8)}, c.alpha, c.beta, dashpot);
        break;
      case 15: {
        const double nu = visco15_poisson(c.ndim);
        xaniso_compliance(c.ndim, {p(1), p(2), nu, nu, p(3)}, c.alpha, c.beta, maxwell);
        xaniso_stiffness(c.ndim, {p(4), p(5), nu, nu, p(6)}, c.alpha, c.beta, spring);
        xaniso_stiffness(c.ndim, {p(7), p(8), nu, nu, p(9)}, c.alpha, c.beta, dashpot);
        break;
      }
    }
    expect_close(v.compliance, sum(inverse(sum(dashpot, spring, c.dt)), maxwell), 1e-12);
    expect_symmetric(v.compliance, 1e-14);
  }
}

// A Kelvin spring that carries the whole stress stops the Kelvin element; the Maxwell
// dashpot goes on.
TEST(ViscoLaws, SpringCarryingTheStress) {
  const Vec6 sig = vec6({-1.0, -2.0, -0.5, 0.3, 0.1, -0.2});
  struct Case {
    int variant;
    std::vector<double> p;
    int ndim;
    Mat6 spring, maxwell;
  };
  std::vector<Case> cases = {
      {12, {7e6, 5e6, 1e3, 0.3, 2e5, 4e5}, 3, isotropic_stiffness_kg(1e3 / 1.2, 1e3 / 2.6),
       isotropic_compliance_kg(7e6, 5e6)},
      {14, {10, 5, 0.25, 0.2, 3, 100, 20, 70}, 3, {}, {}},
      {15, {300, 100, 90, 10, 5, 3, 100, 20, 70}, 2, {}, {}},
  };
  xaniso_stiffness(3, {10, 5, 0.25, 0.2, 3}, 0.3, 0.7, cases[1].spring);
  xaniso_stiffness(2, {10, 5, 0.49, 0.49, 3}, 0.3, 0.7, cases[2].spring);
  xaniso_compliance(2, {300, 100, 0.49, 0.49, 90}, 0.3, 0.7, cases[2].maxwell);
  for (const Case& c : cases) {
    SCOPED_TRACE("variant " + std::to_string(c.variant));
    Visco v{c.variant, c.p, c.ndim, 0.3, 0.7, 10.0};
    v.eps_k = product(inverse(c.spring), sig);
    v.run(sig);
    const Vec6 maxwell_rate = product(c.maxwell, sig);
    for (int k = 1; k <= 6; ++k) {
      EXPECT_NEAR(v.kelvin(k), 0.0, 1e-15) << k;
      EXPECT_NEAR(v.rate(k), maxwell_rate(k), 1e-15 + 1e-12 * std::fabs(maxwell_rate(k))) << k;
    }
    EXPECT_GT(largest(v.compliance), 0.0);
  }
}

// The cross-anisotropic dashpot of variant 13: with its axis along z the rate of a vertical
// stress follows by hand and the compliance is the local one whatever alpha; with isotropic
// values it is isotropic for every orientation; it has no Kelvin element.
TEST(ViscoLaws, CrossAnisotropicDashpot) {
  const std::vector<double> p = {1e5, 4e4, 0.3, 0.2, 2e4};
  Visco v{13, p, 3, 0.8, 0.0};
  v.kelvin = vec6({1, 1, 1, 1, 1, 1});
  v.run(vec6({0, 0, -2.0, 0, 0, 0}));
  expect_vec(v.rate, {0.2 * 2 / 4e4, 0.2 * 2 / 4e4, -2 / 4e4, 0, 0, 0}, 1e-20, "rate");
  expect_vec(v.kelvin, {0, 0, 0, 0, 0, 0}, 0.0, "Kelvin rate");
  Mat6 s;
  xaniso_local_compliance(3, {1e5, 4e4, 0.3, 0.2, 2e4}, s);
  expect_close(v.compliance, s, 1e-14);

  const double eta = 1e6, nu = 0.3;
  for (int ndim : {2, 3})
    for (double angle : {0.0, 0.4, 2.2}) {
      Visco iso{13, {eta, eta, nu, nu, eta / (2 * (1 + nu))}, ndim, angle, 1.1 - angle};
      iso.run(Vec6{});
      expect_close(iso.compliance, isotropic_compliance_kg(eta / (3 * (1 - 2 * nu)), eta / (2 * (1 + nu))), 1e-14);
    }
}

// Variant 16: the Kelvin modulus max(P4, P3 (P9 + exp(P8 + P7 q/qref))) with qref = P10 or
// 1, read back from the Kelvin rate of a unit engineering shear strain of the spring,
// r_xy = -G/etaG with G = E/2.98.
TEST(ViscoLaws, StressDependentKelvinModulus) {
  auto modulus = [](std::vector<double> p, const Vec6& sig) {
    Visco v{16, p};
    v.eps_k(4) = 1.0;
    v.run(sig);
    return -(v.kelvin(4) - sig(4) / p[5]) * p[5] * 2.98;
  };
  const Vec6 none;
  const Vec6 uniaxial = vec6({-3.0, 0, 0, 0, 0, 0});  // q = 3
  const std::vector<double> base = {1e7, 1e7, 10, 1, 2e5, 4e5, 0.5, 1.0, 2.0, 0.0};
  EXPECT_NEAR(modulus(base, none), 10 * (2 + std::exp(1.0)), 1e-9);
  EXPECT_NEAR(modulus(base, uniaxial), 10 * (2 + std::exp(1.0 + 0.5 * 3)), 1e-9);
  std::vector<double> ref1 = base;
  ref1[9] = 1.0;
  EXPECT_EQ(modulus(ref1, uniaxial), modulus(base, uniaxial));  // qref 0 is 1
  std::vector<double> ref6 = base;
  ref6[9] = 6.0;
  EXPECT_NEAR(modulus(ref6, uniaxial), 10 * (2 + std::exp(1.0 + 0.5 * 0.5)), 1e-9);
  std::vector<double> floor = base;
  floor[3] = 500.0;
  EXPECT_NEAR(modulus(floor, uniaxial), 500.0, 1e-9);
}

// Variant 15 has no Poisson's ratio of its own: 0.049 in three dimensions, 0.49 in two, read
// back from the lateral rate of a stress along the axis.
TEST(ViscoLaws, FixedPoissonRatioByDimension) {
  const std::vector<double> p = {300, 100, 90, 10, 5, 3, 100, 20, 70};
  for (int ndim : {3, 2}) {
    Visco v{15, p, ndim};
    Vec6 sig;
    sig(ndim == 3 ? 3 : 2) = -1.0;  // along the axis of symmetry
    v.run(sig);
    EXPECT_NEAR(v.rate(1) / (1.0 / 100 + 1.0 / 20), ndim == 3 ? 0.049 : 0.49, 1e-15) << ndim;
  }
}

// In two dimensions the out-of-plane shears stay zero (to round-off) for any orientation.
TEST(ViscoLaws, TwoDimensionsKeepOutOfPlaneShearsZero) {
  for (int variant : {13, 14, 15}) {
    Visco v{variant, {300, 100, 0.2, 0.1, 90, 100, 20, 70, 30}, 2, 0.9, 1.3};
    v.eps_k = vec6({1e-3, -2e-3, 5e-4, 1e-3, 0, 0});
    v.run(vec6({-1, -2, -1.5, 0.4, 0, 0}));
    double rate = 0.0;
    for (int k = 1; k <= 4; ++k) rate = std::max(rate, std::fabs(v.rate(k)));
    for (int k : {5, 6}) {
      EXPECT_NEAR(v.rate(k), 0.0, 1e-14 * rate) << variant;
      EXPECT_NEAR(v.kelvin(k), 0.0, 1e-14 * rate) << variant;
      for (int j : {1, 2, 3, 4}) EXPECT_NEAR(v.compliance(k, j), 0.0, 1e-14 * largest(v.compliance)) << variant;
    }
  }
}

// Variants without a viscoelastic law leave every output as it was.
TEST(ViscoLaws, OtherVariantsLeaveTheOutputsAlone) {
  for (int variant : {17, 10, 0, -1}) {
    Visco v{variant, {1, 2, 0.3, 0.2, 5, 6, 7, 8, 9}};
    v.rate = vec6({1, 2, 3, 4, 5, 6});
    v.kelvin = vec6({6, 5, 4, 3, 2, 1});
    v.compliance(2, 5) = 7.0;
    v.run(vec6({-1, -1, -1, 1, 1, 1}));
    expect_vec(v.rate, {1, 2, 3, 4, 5, 6}, 0.0, "rate");
    expect_vec(v.kelvin, {6, 5, 4, 3, 2, 1}, 0.0, "Kelvin rate");
    Mat6 want;
    want(2, 5) = 7.0;
    expect_close(v.compliance, want, 0.0);
  }
}
