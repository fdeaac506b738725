#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "evp_fixture.hpp"
#include "law_fixture.hpp"
#include "mechanics/laws/evp_mechanisms.hpp"

using namespace porvane;
using namespace porvane::mech;
using namespace porvane::mech::test;

namespace {

using std::numbers::pi;
constexpr double rad_short = 3.141592653 / 180.0;
constexpr double rad = pi / 180.0;
constexpr double theta_25_short = 0.4363323129166667;
constexpr double theta_25 = 0.4363323129985824;

struct Row {
  std::string name;
  int variant;
  std::vector<double> p;  // P1 .. P10
  MechanismPoint pt;
  double theta_t;  // transition angle (0: the surfaces do not depend on theta)
};

MechanismPoint at(double kappa) {
  MechanismPoint m;
  m.kappa = kappa;
  return m;
}
MechanismPoint oriented(double a, double b, int ndim) {
  MechanismPoint m;
  m.alpha_o = a;
  m.beta_o = b;
  m.ndim = ndim;
  return m;
}
MechanismPoint wet(double por, double pg, double pl, double phi_ref = 0.0) {
  MechanismPoint m;
  m.por = por;
  m.pg_start = pg;
  m.pl_start = pl;
  m.phi_ref = phi_ref;
  return m;
}

Material material(const Row& r) {
  Material m;
  m.law(icl::evp, r.variant, {});
  for (std::size_t k = 0; k < r.p.size(); ++k) m.set(static_cast<int>(k) + 1, icl::evp, r.p[k]);
  return m;
}

MechanismSurfaces surfaces(const Material& m, const Vec6& s, const MechanismPoint& pt) {
  const MaterialColumns c = m.columns();
  return c.variant(icl::evp) < 20 ? mohr_coulomb_surfaces(c, s.view(), pt, true)
                                  : hoek_brown_surfaces(c, s.view(), pt, true);
}

// Every variant that acts, with strength parameters that move (hardening variants in the
// middle or beyond their range), non-associated flow and oriented bedding planes.
std::vector<Row> rows() {
  return {
      {"11", 11, {1, 1, 0, 0, 0.1, 30, 20, 0.3, 0.9, 10}, {}, 20 * rad_short},
      {"11 defaults", 11, {1, 1, 0, 0, 0.2, 35}, {}, theta_25_short},
      {"12 hardening", 12, {1, 1, 0, 0.01, 0.1, 30, 0.05, 25, 1, 5}, at(0.004), theta_25_short},
      {"12 beyond", 12, {1, 1, 0, 0.01, 0.1, 30, 0.05, 25, 1, 5}, at(0.02), theta_25_short},
      {"13", 13, {1, 1, 0, 0, 0.1, 30, 0.8, 15}, {}, 0},
      {"14", 14, {1, 1, 0, 0.01, 0.1, 30, 0.2, 35}, at(0.006), 0},
      {"15 3-D", 15, {1, 1, 0, 0, 0.1, 30, 1.3, 0.8, 1.2}, oriented(0.3, 0.5, 3), 0},
      {"15 2-D", 15, {1, 1, 0, 0, 0.1, 30, 1.3, 0.8, 0.9}, oriented(0.3, 0.5, 2), 0},
      {"15 isotropic", 15, {1, 1, 0, 0, 0.1, 30, 1, 1, 1.2}, oriented(0.3, 0.5, 3), 0.4886921905584123},
      {"16", 16, {1, 1, 0, 0.05, 0.1, 30, 22, 0.2, 2, 0.5}, wet(0.3, 0.9, 0.1), 22 * rad_short},
      {"20", 20, {1, 1, 0, 0, 5, 0.5, 10, 20, 0.8, 10}, {}, 20 * rad},
      {"21", 21, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 12}, at(0.004), theta_25_short},
      {"22", 22, {1, 1, 0, 0, 5, 0.5, 10, 0, 0.7}, {}, theta_25},
      {"23", 23, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 0.6}, at(0.005), theta_25_short},
      {"24", 24, {1, 1, 0, 0, 5, 0.5, 10, 0.5}, {}, 0},
      {"25", 25, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 0.8}, at(0.003), 0},
      {"26", 26, {1, 1, 0, 0, 5, 0.5, 10, 0.9}, {}, theta_25},
      {"27", 27, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10}, at(0.007), theta_25},
      {"28", 28, {1, 1, 0, 0, 5, 0.5, 10, 0.8, 10}, {}, theta_25},
      {"29", 29, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 15}, at(0.002), theta_25},
  };
}

}  // namespace

// n_F, n_G and H of every variant against central differences of F, G and n_G, at states
// with J3 = 0, with theta just inside and outside the transition angle on both meridian
// sides, in tension and compression, and with yz and zx shears that differ.
TEST(EvpMechanisms, DerivativesAgainstDifferences) {
  for (const Row& r : rows()) {
    const Material m = material(r);
    const double tt = r.theta_t > 0.0 ? r.theta_t : 0.4;
    const std::vector<Vec6> states = {
        stress_at(-2.0, 1.5, 0.0, 0.3, 0.7, -0.4),
        stress_at(-1.0, 0.8, tt + 0.02, 0.2, -0.5, 0.6),
        stress_at(-1.0, 0.8, tt - 0.02, 0.2, -0.5, 0.6),
        stress_at(-3.0, 2.0, -tt + 0.02, -0.8, 0.1, 0.3),
        stress_at(-3.0, 2.0, -tt - 0.02, -0.8, 0.1, 0.3),
        stress_at(0.5, 1.0, -0.3, 0.4, 0.4, 0.4),
        stress_at(-0.7, 0.3, 0.45, 1.0, 0.0, 0.5),
        {{-1, -2, -3, 0.5, 0.2, 0.1}},
        {{-1, -2, -3, 0.0, 0.8, 0.1}},
    };
    for (std::size_t k = 0; k < states.size(); ++k) {
      SCOPED_TRACE(r.name + ", state " + std::to_string(k));
      const Vec6& s = states[k];
      const MechanismSurfaces sf = surfaces(m, s, r.pt);
      ASSERT_TRUE(sf.acts);
      const Vec6 fd_f = fd_gradient([&](const Vec6& x) { return surfaces(m, x, r.pt).f; }, s);
      const Vec6 fd_g = fd_gradient([&](const Vec6& x) { return surfaces(m, x, r.pt).g; }, s);
      const Mat6 fd_h = fd_jacobian([&](const Vec6& x) { return surfaces(m, x, r.pt).ng; }, s);
      EXPECT_LT(rel_diff(sf.nf, fd_f), 1e-7) << "n_F";
      EXPECT_LT(rel_diff(sf.ng, fd_g), 1e-7) << "n_G";
      EXPECT_LT(rel_diff(sf.h, fd_h), 1e-6) << "H";
    }
  }
}

// The surfaces are continuous across +-theta_T, with their gradients.
TEST(EvpMechanisms, ContinuousAcrossTransitionAngle) {
  for (const Row& r : rows()) {
    if (r.theta_t == 0.0) continue;
    const Material m = material(r);
    for (double side : {1.0, -1.0}) {
      SCOPED_TRACE(r.name + (side > 0 ? ", +theta_T" : ", -theta_T"));
      const double t = side * r.theta_t;
      const MechanismSurfaces in = surfaces(m, stress_at(-1.5, 1.2, t * (1 - 1e-10), 0.3, 0.2, 0.1), r.pt);
      const MechanismSurfaces out = surfaces(m, stress_at(-1.5, 1.2, t * (1 + 1e-10), 0.3, 0.2, 0.1), r.pt);
      EXPECT_NEAR(in.f, out.f, 1e-8);
      EXPECT_NEAR(in.g, out.g, 1e-8);
      EXPECT_LT(rel_diff(in.nf, out.nf), 1e-6);
      EXPECT_LT(rel_diff(in.ng, out.ng), 1e-6);
    }
  }
}

// The corner branches meet the inner functions as the published roundings do: Sloan and
// Booker's A and B of the Mohr-Coulomb yield function, the curvature-matching coefficients of
// the potential, the Hoek-Brown coefficients and those of the parabolic potential.
TEST(EvpMechanisms, CornerBranchesMatchPublishedCoefficients) {
  const double tt = theta_25_short, s3 = std::sqrt(3.0);
  const double phi = 30 * rad;
  for (double S : {1.0, -1.0}) {
    SCOPED_TRACE(S);
    const double t0 = S * tt, sp = std::sin(phi) / s3;
    // Mohr-Coulomb yield: K = A - B sin 3 theta.
    const CornerBranch k = match_corner(t0, std::cos(t0) - sp * std::sin(t0), -std::sin(t0) - sp * std::cos(t0));
    const double af = std::cos(tt) / 3 * (3 + std::tan(tt) * std::tan(3 * tt) + S * (std::tan(3 * tt) - 3 * std::tan(tt)) * sp);
    const double bf = (S * std::sin(tt) + sp * std::cos(tt)) / (3 * std::cos(3 * tt));
    EXPECT_NEAR(k.a, af, 1e-14);
    EXPECT_NEAR(k.b, -bf, 1e-14);
    // Potential: value, slope and curvature.
    const double fv = std::cos(t0) - sp * std::sin(t0);
    const CornerBranch kg = match_corner(t0, fv, -std::sin(t0) - sp * std::cos(t0), -fv);
    const double d = 18 * std::pow(std::cos(3 * tt), 3);
    const double fn = std::cos(tt) - sp * S * std::sin(tt), w = sp * std::cos(tt) + S * std::sin(tt);
    const double cg = (-std::cos(3 * tt) * fn - 3 * S * std::sin(3 * tt) * w) / d;
    const double bg = (S * std::sin(6 * tt) * fn - 6 * std::cos(6 * tt) * w) / d;
    EXPECT_NEAR(kg.c, cg, 1e-14);
    EXPECT_NEAR(kg.b, bg, 1e-14);
    EXPECT_NEAR(kg.a, std::cos(tt) - sp * S * std::sin(tt) - S * bg * std::sin(3 * tt) - cg * std::pow(std::sin(3 * tt), 2), 1e-14);
    // Hoek-Brown: the part of A proportional to m.
    const CornerBranch hb = match_corner(t0, std::cos(t0) - std::sin(t0) / s3, -std::sin(t0) - std::cos(t0) / s3);
    EXPECT_NEAR(hb.a, S > 0 ? 1.8389939192721638 : 1.0251102036672142, 1e-13);
  }
  // Parabolic potential, theta >= theta_T.
  const double t = theta_25;
  const double f = std::sin(t) / s3;
  const CornerBranch lg = match_corner(t, f, std::cos(t) / s3, -f);
  const double d = 15.588457268119894 * std::pow(2 * std::cos(2 * t) - 1, 3);
  EXPECT_NEAR(lg.a, -4 * std::pow(std::sin(t), 3) * (15 - 28 * std::cos(2 * t) + 10 * std::cos(4 * t)) / d, 1e-13);
  EXPECT_NEAR(lg.c, 4 * std::sin(t) / d, 1e-13);
  EXPECT_NEAR(lg.b, (6 * std::cos(t) * std::cos(6 * t) + std::sin(t) * std::sin(6 * t)) / (31.17691453623979 * std::pow(std::cos(3 * t), 3)), 1e-13);
}

// Drucker-Prager passes through the compression corners of Mohr-Coulomb: at the triaxial
// compression strength sigma1 = sigma3 N - 2 c sqrt(N), N = (1 + sin phi)/(1 - sin phi),
// F = 0 (tension positive, sigma1 the most compressive stress).
TEST(EvpMechanisms, DruckerPragerThroughCompressionCorners) {
  for (double phi_deg : {20.0, 30.0, 40.0})
    for (double s3 : {0.0, -0.1, -1.0}) {
      const double c = 0.1, sp = std::sin(phi_deg * rad_short);
      const double nphi = (1 + sp) / (1 - sp);
      const double s1 = s3 * nphi - 2 * c * std::sqrt(nphi);
      Material m;
      m.law(icl::evp, 13, {1, 1, 0, 0, c, phi_deg});
      const MechanismSurfaces sf = mohr_coulomb_surfaces(m.columns(), Vec6{{s1, s3, s3, 0, 0, 0}}.view(), {}, false);
      EXPECT_NEAR(sf.f, 0.0, 1e-14) << phi_deg << " " << s3;
    }
  // phi = 30, c = 0.1, sigma3 = -0.1: |sigma1| = 0.64642.
  EXPECT_NEAR(0.1 * 3 + 2 * 0.1 * std::sqrt(3.0), 0.64642, 1e-5);
}

// What sets the strength: hardening ranges, suction and porosity of variant 16, defaults.
TEST(EvpMechanisms, StrengthValues) {
  struct Case {
    std::string name;
    Row a, b;  // the two give the same surfaces
  };
  const Vec6 s = stress_at(-1.0, 1.2, 0.2, 0.3, 0.1, -0.2);
  const std::vector<Case> cases = {
      {"12 beyond kappa_h uses c1, phi1",
       {"", 12, {1, 1, 0, 0.01, 0.1, 30, 0.05, 25, 1, 30}, at(0.02), 0},
       {"", 11, {1, 1, 0, 0, 0.05, 25, 25, 0.25, 1, 30}, {}, 0}},
      {"12 at kappa 0 uses c0, phi0",
       {"", 12, {1, 1, 0, 0.01, 0.1, 30, 0.05, 25, 1, 30}, at(1e-10), 0},
       {"", 11, {1, 1, 0, 0, 0.1, 30, 25, 0.25, 1, 30}, {}, 0}},
      {"12 without a range keeps c0, phi0",
       {"", 12, {1, 1, 0, 0, 0.1, 30, 0.05, 25, 1, 30}, at(0.5), 0},
       {"", 11, {1, 1, 0, 0, 0.1, 30, 25, 0.25, 1, 30}, {}, 0}},
      {"14 halfway",
       {"", 14, {1, 1, 0, 0.01, 0.1, 30, 0.2, 40}, at(0.005), 0},
       {"", 13, {1, 1, 0, 0, 0.15, 35, 0, 30}, {}, 0}},
      {"16 at the critical porosity has no cohesion",
       {"", 16, {1, 1, 0, 0.05, 0.1, 30, 0, 0, 2, 0.3}, wet(0.3, 0.9, 0.1), 0},
       {"", 16, {1, 1, 0, 0, 0, 30, 0, 0, 2, 0.3}, wet(0.1, 0, 0), 0}},
      {"16 takes the reference porosity for P10 = 0",
       {"", 16, {1, 1, 0, 0, 0.1, 30, 0, 0, 1, 0}, wet(0.1, 0, 0, 0.4), 0},
       {"", 16, {1, 1, 0, 0, 0.075, 30, 0, 0, 1, 0.7}, wet(0, 0, 0), 0}},
      {"16 without suction when Pl > Pg",
       {"", 16, {1, 1, 0, 0.05, 0.1, 30, 0, 0, 2, 0.5}, wet(0, 0.1, 0.9), 0},
       {"", 16, {1, 1, 0, 0, 0.1, 30, 0, 0, 2, 0.5}, wet(0, 0, 0), 0}},
      {"16 with suction",
       {"", 16, {1, 1, 0, 0.05, 0.1, 30, 0, 0, 2, 0.5}, wet(0, 0.9, 0.1), 0},
       {"", 16, {1, 1, 0, 0, 0.14, 30, 0, 0, 2, 0.5}, wet(0, 0, 0), 0}},
      {"21 at kappa 0", {"", 21, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 12}, at(0), 0},
       {"", 20, {1, 1, 0, 0, 5, 0.5, 10, 25.0 * rad_short / rad, 1, 12}, {}, 0}},
      {"21 at kappa_h", {"", 21, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 12}, at(0.01), 0},
       {"", 20, {1, 1, 0, 0, 3, 0.2, 10, 25.0 * rad_short / rad, 1, 12}, {}, 0}},
      {"23 keeps m0, s0 up to 1e-6", {"", 23, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 1}, at(9e-7), 0},
       {"", 22, {1, 1, 0, 0, 5, 0.5, 10, 25.0 * rad_short / rad, 1}, {}, 0}},
      {"23 halfway", {"", 23, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 1}, at(0.005), 0},
       {"", 22, {1, 1, 0, 0, 4, 0.35, 10, 25.0 * rad_short / rad, 1}, {}, 0}},
      {"25 beyond", {"", 25, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 0.4}, at(1.0), 0},
       {"", 24, {1, 1, 0, 0, 3, 0.2, 10, 0.4}, {}, 0}},
      {"27 without a range", {"", 27, {1, 1, 0, 0, 5, 0.5, 3, 0.2, 10, 0.4}, at(1.0), 0},
       {"", 26, {1, 1, 0, 0, 5, 0.5, 10, 0.4}, {}, 0}},
      {"29 halfway", {"", 29, {1, 1, 0, 0.01, 5, 0.5, 3, 0.2, 10, 12}, at(0.005), 0},
       {"", 28, {1, 1, 0, 0, 4, 0.35, 10, 1, 12}, {}, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MechanismSurfaces a = surfaces(material(c.a), s, c.a.pt);
    const MechanismSurfaces b = surfaces(material(c.b), s, c.b.pt);
    EXPECT_NEAR(a.f, b.f, 1e-12);
    EXPECT_NEAR(a.g, b.g, 1e-12);
    EXPECT_LT(rel_diff(a.nf, b.nf), 1e-12);
    EXPECT_LT(rel_diff(a.ng, b.ng), 1e-12);
  }
}

// The flow is non-associated where G differs from F in its mean-stress slope or M < 1.
TEST(EvpMechanisms, NonAssociatedFlag) {
  struct Case {
    std::string name;
    Row r;
    bool nonsym;
  };
  const std::vector<Case> cases = {
      {"11 associated", {"", 11, {1, 1, 0, 0, 0.1, 30, 0, 0, 1, 30}, {}, 0}, false},
      {"11 with M = 0.9", {"", 11, {1, 1, 0, 0, 0.1, 30, 0, 0, 0.9, 30}, {}, 0}, true},
      {"11 with psi < phi", {"", 11, {1, 1, 0, 0, 0.1, 30, 0, 0, 1, 20}, {}, 0}, true},
      {"13 associated", {"", 13, {1, 1, 0, 0, 0.1, 30}, {}, 0}, false},
      {"15 nearly non-dilatant", {"", 15, {1, 1, 0, 0, 0.1, 30, 1, 1, 1}, {}, 0}, true},
      {"16 nearly non-dilatant", {"", 16, {1, 1, 0, 0, 0.1, 30}, {}, 0}, true},
      {"22 associated", {"", 22, {1, 1, 0, 0, 5, 0.5, 10}, {}, 0}, false},
      {"24 without M", {"", 24, {1, 1, 0, 0, 5, 0.5, 10}, {}, 0}, true},
      {"26 associated", {"", 26, {1, 1, 0, 0, 5, 0.5, 10}, {}, 0}, false},
      {"28 with psi", {"", 28, {1, 1, 0, 0, 5, 0.5, 10, 1, 20}, {}, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(surfaces(material(c.r), stress_at(-1.0, 1.0, 0.1), c.r.pt).nonsym, c.nonsym);
  }
}

// Bedding planes (variant 15): the criterion follows the planes.  A stress given in the
// bedding frame and turned with the planes to the element's axes has the same yield value as
// in the frame itself; isotropic scales ignore the orientation, and in two dimensions only the
// angle about z counts.
TEST(EvpMechanisms, BeddingPlanesFollowOrientation) {
  Material m;
  m.law(icl::evp, 15, {1, 1, 0, 0, 0.1, 30, 1.4, 0.7, 1});
  const Vec6 local = {{-1.0, -2.0, -3.0, 0.3, 0.5, -0.2}};
  for (auto [a, b] : {std::pair{0.3, 0.0}, std::pair{0.0, 0.6}, std::pair{0.4, -0.7}}) {
    SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
    // sigma = R sigma_loc R^T, R = Rz(a) Ry(b); tensor [[s1, s4, s6], [s4, s2, s5], [s6, s5, s3]].
    const double r[3][3] = {{std::cos(a) * std::cos(b), -std::sin(a), std::cos(a) * std::sin(b)},
                            {std::sin(a) * std::cos(b), std::cos(a), std::sin(a) * std::sin(b)},
                            {-std::sin(b), 0, std::cos(b)}};
    const double t[3][3] = {{local(1), local(4), local(6)}, {local(4), local(2), local(5)}, {local(6), local(5), local(3)}};
    double g[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k)
        for (int x = 0; x < 3; ++x)
          for (int y = 0; y < 3; ++y) g[i][k] += r[i][x] * t[x][y] * r[k][y];
    const Vec6 global = {{g[0][0], g[1][1], g[2][2], g[0][1], g[1][2], g[0][2]}};
    const double f_local = mohr_coulomb_surfaces(m.columns(), local.view(), oriented(0, 0, 3), false).f;
    EXPECT_NEAR(mohr_coulomb_surfaces(m.columns(), global.view(), oriented(a, b, 3), false).f, f_local, 1e-13);
  }
  // Isotropic scales: the orientation does not matter.
  Material iso;
  iso.law(icl::evp, 15, {1, 1, 0, 0, 0.1, 30, 1, 1, 1});
  const Vec6 s = {{-1.0, -2.0, -3.0, 0.3, 0.5, -0.2}};
  EXPECT_EQ(mohr_coulomb_surfaces(iso.columns(), s.view(), oriented(0.7, 0.3, 3), false).f,
            mohr_coulomb_surfaces(iso.columns(), s.view(), oriented(0, 0, 3), false).f);
  // Two dimensions: the second angle is not read.
  EXPECT_EQ(mohr_coulomb_surfaces(m.columns(), s.view(), oriented(0.7, 0.3, 2), false).f,
            mohr_coulomb_surfaces(m.columns(), s.view(), oriented(0.7, 0.0, 2), false).f);
}

// The parabolic surfaces without a Lode angle (24, 25) guard their coefficients within
// 0.01 MPa: where |p| <= 0.01 dF/dp and dG/dp are 0.01, where q = sqrt 3 J <= 0.01 dF/dJ and
// dG/dJ are 2; beyond, and for the other variants down to 1e-10, the derivatives of F and G.
// Read from n_F and n_G: the sum of their normal components is the p coefficient (dJ/dsigma
// and dtheta/dsigma have none), and for 24 and 25 (no Lode angle) the rest of a normal
// component is the J coefficient times dJ/dsigma_i = s_i/(2 J).
TEST(EvpMechanisms, ParabolicGuardsWithinOneHundredthMPa) {
  const double m = 5.0, sigc = 10.0, root3_2 = std::sqrt(3.0) / 2.0;
  auto fj = [&](double j) { return root3_2 * m + 6.0 * j / sigc; };
  struct Case {
    std::string name;
    int variant;
    std::vector<double> p;
    double mean, j;
    double fp, gp, fj, gj;  // expected coefficients; a negative fj: not read (Lode term)
  };
  const std::vector<double> v24 = {1, 1, 0, 0, m, 0.5, sigc, 0.5};
  const std::vector<double> v25 = {1, 1, 0, 0.01, m, 0.5, 3, 0.2, sigc, 0.8};
  const std::vector<double> v26 = {1, 1, 0, 0, m, 0.5, sigc, 0.9};
  const std::vector<Case> cases = {
      {"24, |p| = 0.005", 24, v24, -0.005, 1.0, 0.01, 0.01, fj(1.0), fj(1.0)},
      {"24, p = 0.009", 24, v24, 0.009, 1.0, 0.01, 0.01, fj(1.0), fj(1.0)},
      {"24, |p| = 0.02", 24, v24, -0.02, 1.0, m, 0.5 * m, fj(1.0), fj(1.0)},
      {"25, |p| = 0.008", 25, v25, -0.008, 1.0, 0.01, 0.01, fj(1.0), fj(1.0)},
      {"25, |p| = 0.5", 25, v25, -0.5, 1.0, m, 0.8 * m, fj(1.0), fj(1.0)},
      {"24, q = 0.0087", 24, v24, -1.0, 0.005, m, 0.5 * m, 2.0, 2.0},
      {"24, q = 0.0104", 24, v24, -1.0, 0.006, m, 0.5 * m, fj(0.006), fj(0.006)},
      {"26, |p| = 0.005", 26, v26, -0.005, 1.0, m, 0.9 * m, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Material mat;
    mat.law(icl::evp, c.variant, {});
    for (std::size_t k = 0; k < c.p.size(); ++k) mat.set(static_cast<int>(k) + 1, icl::evp, c.p[k]);
    const Vec6 s = stress_at(c.mean, c.j, 0.2);
    const MechanismSurfaces sf = surfaces(mat, s, {});
    EXPECT_NEAR(sf.nf(1) + sf.nf(2) + sf.nf(3), c.fp, 1e-12 * c.fp);
    EXPECT_NEAR(sf.ng(1) + sf.ng(2) + sf.ng(3), c.gp, 1e-12 * c.gp);
    if (c.fj < 0.0) continue;
    for (int i = 1; i <= 3; ++i) {
      const double djdi = (s(i) - c.mean) / (2.0 * c.j);
      EXPECT_NEAR(sf.nf(i) - c.fp / 3.0, c.fj * djdi, 1e-12 * c.fj) << i;
      EXPECT_NEAR(sf.ng(i) - c.gp / 3.0, c.gj * djdi, 1e-12 * c.gj) << i;
    }
  }
}

// Variants 17 to 19 are accepted and add nothing; the isotropic state keeps finite
// coefficients.
TEST(EvpMechanisms, InertVariantsAndApex) {
  for (int v : {17, 18, 19}) {
    Material m;
    m.law(icl::evp, v, {1, 1, 0, 0, 0.1, 30});
    EXPECT_FALSE(mohr_coulomb_surfaces(m.columns(), Vec6{{5, 5, 5, 1, 1, 1}}.view(), {}, true).acts);
  }
  for (int v : {11, 13, 20, 24, 26}) {
    SCOPED_TRACE(v);
    Material m;
    m.law(icl::evp, v, v < 20 ? std::initializer_list<double>{1, 1, 0, 0, 0.1, 30}
                              : std::initializer_list<double>{1, 1, 0, 0, 5, 0.5, 10});
    const MechanismSurfaces sf = surfaces(m, Vec6{{2, 2, 2, 0, 0, 0}}, {});
    EXPECT_GT(sf.f, 0.0);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(sf.nf(i), i <= 3 ? sf.nf(1) : 0.0, 1e-15);
      EXPECT_TRUE(std::isfinite(sf.ng(i)));
    }
    EXPECT_GT(sf.nf(1), 0.0);
    for (double x : sf.h.a) EXPECT_TRUE(std::isfinite(x));
  }
}
