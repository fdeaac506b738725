#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/criterion6.hpp"
#include "mechanics/argillite/criterion6_integration.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/return_mapping.hpp"
#include "mechanics/argillite/strength_anisotropy.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using std::numbers::pi;
constexpr double deg = pi / 180.0;

using porvane::mech::test::vec;

// A material of the criterion code with its columns (a card not given stays at variant 0),
// orientation angles and porosity.
struct Rock {
  int icrit = 0;
  std::vector<double> p71 = {100.0, 0.2}, p73, p77;
  int iela = 1, v77 = 1;
  double beta_factor = 0.0;  // P1 of ICL 75 when not 0
  double theta_t = 0.0;      // P1 of ICL 74 (degrees) when not 0
  double alpha = 0.0, beta = 0.0, porosity = 0.2;
  std::vector<double> p74 = {};  // ICL 74 in place of the rounding angle when given
  int ivisc = 0;
  std::vector<double> p78 = {};  // delayed strain and rate law (ICL 78)
};

Records records(const Rock& r, double tol = 1e30) {
  Material m;
  m.law(col::elastic, r.iela, {});
  for (std::size_t k = 0; k < r.p71.size(); ++k) m.set(int(k) + 1, col::elastic, r.p71[k]);
  m.law(col::criterion, r.icrit, {});
  for (std::size_t k = 0; k < r.p73.size(); ++k) m.set(int(k) + 1, col::criterion, r.p73[k]);
  m.law(col::hardening, r.p77.empty() ? 0 : r.v77, {});
  for (std::size_t k = 0; k < r.p77.size(); ++k) m.set(int(k) + 1, col::hardening, r.p77[k]);
  m.law(col::criterion_factor, r.beta_factor != 0.0 ? 1 : 0, {r.beta_factor});
  m.law(col::criterion_shape, 1, {r.theta_t});
  for (std::size_t k = 0; k < r.p74.size(); ++k) m.set(int(k) + 1, col::criterion_shape, r.p74[k]);
  m.law(col::delayed, r.ivisc, {});
  for (std::size_t k = 0; k < r.p78.size(); ++k) m.set(int(k) + 1, col::delayed, r.p78[k]);
  m.law(col::integration, 1, {1e-10});
  PointSetting at;
  at.alpha = r.alpha;
  at.beta = r.beta;
  at.porosity = r.porosity;
  Records rec = argil_control(m.columns(), at);
  rec.tol.local = tol;
  return rec;
}

// Stress of mean p, deviatoric measure J and Lode angle theta (sin 3 theta = -(3 sqrt 3/2)
// J3/J^3), its principal axes turned by the rotation of the three angles.
Vec6 stress(double p, double j, double theta, std::vector<double> turn = {0, 0, 0}) {
  return porvane::mech::test::lode_stress(p, j, theta, turn[0], turn[1], turn[2]);
}

MechanismResult evaluate(const Records& rec, const Vec6& sig, double& kappa, double suction = 0.0,
                         double temperature = 20.0, int mode = 2, int ndim = 3) {
  MechanismPoint at;
  at.sig = sig;
  at.suction = suction;
  at.temperature = temperature;
  at.dt = 1.0;
  at.mode = mode;
  MechanismResult r;
  CriterionMechanism{rec, ndim}(at, kappa, r);
  return r;
}

// The materials of the mechanisms, with a hardening value on a sloped branch of each law, and
// the size of a strain step that takes the point well beyond the surface.
struct Code {
  const char* what;
  Rock rock;
  double kappa, suction, temperature;
  double step;
};

std::vector<Code> codes() {
  Rock mc{1, {100.0, 0.2}, {30, 1.0, 10}, {0.5, 0.01, 0.2, 0.8, 0.02, 0.3}};
  mc.beta_factor = 0.6;
  Rock mc5{5, {100.0, 0.2}, {30, 1.0, 10, 0, 1.3, 0.8}, {0.7, 0.6, 0.05, 0.1, 0.02, 0.05, 0.2}};
  mc5.beta_factor = 0.6;
  mc5.alpha = 0.4;
  mc5.beta = 0.9;
  Rock hb{2, {100.0, 0.2}, {10, 50, 0.5, 0.1, 0, 0, 0.01, 20}, {0.3, 0.01}};
  hb.beta_factor = 0.7;
  Rock cc{3, {0.02, 0.3}, {1.2, 0, 0.7, 0.2, 0.1, 0.5}, {0.2}};
  cc.iela = 3;
  cc.beta_factor = 0.8;
  cc.porosity = 0.375;
  Rock dp{4, {100.0, 0.2}, {30, 1.0}, {40, 0.01, 0.5, 0.02}};
  dp.beta_factor = 0.5;
  Rock mc29 = mc;
  mc29.theta_t = 29.9;
  // Bedding shear criterion: friction 20 -> 30 -> 25 degrees, tension term -0.5, bedding
  // factor 1.3 at 90 and 0.8 at 45 degrees, confinement factor 0.02, peak at 0.01.
  Rock bed{7, {100.0, 0.2}, {20, 30, 25, 1.0, 0.5, 0, 1.3, 0.8, 0.1, 45},
           {0.01, 0.005, 20, 30, 10, 0.5, 0.3, 0.02}};
  bed.beta_factor = 0.7;
  bed.alpha = 0.4;
  bed.beta = 0.9;
  return {{"Mohr-Coulomb on ramps", mc, 0.1, 0.4, 20.0, 0.006},
          {"bedding shear, hardening", bed, 0.004, 0.0, 20.0, 0.006},
          {"bedding shear, softening", bed, 0.02, 0.0, 20.0, 0.006},
          {"Mohr-Coulomb on ramps, rounding at 29.9", mc29, 0.1, 0.4, 20.0, 0.006},
          {"Mohr-Coulomb hardening, bedding axes", mc5, 0.01, 0.4, 20.0, 0.006},
          {"Mohr-Coulomb softening, bedding axes", mc5, 0.1, 0.4, 20.0, 0.006},
          {"Hoek-Brown", hb, 5.0, 0.5, 40.0, 0.06},
          {"Cam-clay", cc, 3.0, 0.3, 20.0, 0.02},
          {"Drucker-Prager", dp, 0.01, 0.0, 20.0, 0.01}};
}

struct State {
  const char* what;
  Vec6 sig;
};

std::vector<State> states() {
  const std::vector<double> turn = {0.3, -0.7, 1.1};
  return {{"pure shear", stress(3.0, 2.0, 0.0)},
          {"theta 10, 3-D shears", stress(3.0, 2.0, 10 * deg, turn)},
          {"theta -20", stress(3.0, 2.0, -20 * deg)},
          {"theta 27, beyond the rounding", stress(3.0, 1.5, 27 * deg, turn)},
          {"theta -29.95, compression meridian", stress(3.0, 2.0, -29.95 * deg, turn)},
          {"theta 29.95, extension meridian", stress(3.0, 2.0, 29.95 * deg)},
          {"general 3-D", vec({4.0, 1.5, 2.5, 0.7, -0.4, 0.9})}};
}

double close(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1.0 + std::fabs(b)); }

}  // namespace

// Every derivative a mechanism hands the local Jacobian against central differences of the
// quantity it differentiates, over the codes and stress states inside and beyond the
// rounding angle, near both meridians and with all shears.
TEST(YieldMechanisms, DerivativesAgainstDifferences) {
  const double hs = 1e-6, tol = 2e-5;
  for (const Code& c : codes()) {
    const Records rec = records(c.rock);
    for (const State& s : states()) {
      SCOPED_TRACE(std::string(c.what) + ", " + s.what);
      auto at = [&](const Vec6& sig, double kappa) {
        return evaluate(rec, sig, kappa, c.suction, c.temperature);
      };
      const MechanismResult r = at(s.sig, c.kappa);
      ASSERT_TRUE(std::isfinite(r.f));
      for (int i = 1; i <= 6; ++i) {
        Vec6 up = s.sig, down = s.sig;
        up(i) += hs;
        down(i) -= hs;
        const MechanismResult a = at(up, c.kappa), b = at(down, c.kappa);
        EXPECT_TRUE(close(r.df_dsig(i), (a.f - b.f) / (2 * hs), tol)) << "dF/dsig " << i;
        EXPECT_TRUE(close(r.dh_dsig(i), (a.h - b.h) / (2 * hs), tol)) << "dh/dsig " << i;
        for (int k = 1; k <= 6; ++k)
          EXPECT_TRUE(close(r.d2g_dsig2(k, i), (a.n(k) - b.n(k)) / (2 * hs), tol))
              << "d2G/dsig2 " << k << "," << i;
      }
      const double hk = 1e-6 * std::max(1e-2, std::fabs(c.kappa));
      const MechanismResult a = at(s.sig, c.kappa + hk), b = at(s.sig, c.kappa - hk);
      EXPECT_TRUE(close(r.df_dk, (a.f - b.f) / (2 * hk), tol)) << "dF/dkappa";
      EXPECT_TRUE(close(r.dh_dk, (a.h - b.h) / (2 * hk), tol)) << "dh/dkappa";
      for (int k = 1; k <= 6; ++k)
        EXPECT_TRUE(close(r.d2g_dsig_dk(k), (a.n(k) - b.n(k)) / (2 * hk), tol))
            << "d2G/dsig dkappa " << k;

      // The potential differs from F only in its pressure term (and, for the bedding shear
      // criterion, in the bedding factor): with the factor 1 the flow is the gradient,
      // otherwise only the pressure part of the flow differs.
      if (c.rock.icrit == 7) continue;
      Rock assoc = c.rock;
      assoc.beta_factor = 1.0;
      double ka = c.kappa;
      const MechanismResult ra = evaluate(records(assoc), s.sig, ka, c.suction, c.temperature);
      double trace = 0.0;
      for (int i = 1; i <= 6; ++i) EXPECT_TRUE(close(ra.n(i), ra.df_dsig(i), 1e-12)) << i;
      if (c.rock.alpha == 0.0) {
        for (int i = 1; i <= 3; ++i) trace += r.n(i) - r.df_dsig(i);
        for (int i = 1; i <= 6; ++i)
          EXPECT_TRUE(close(r.n(i) - r.df_dsig(i), i <= 3 ? trace / 3 : 0.0, 1e-12)) << i;
      }
    }
  }
}

// Mode 1 leaves out the second derivatives and the derivatives of h; an elastic trial gives
// F = 0, the viscous factor 1 and nothing else, whatever the code.
TEST(YieldMechanisms, ModeAndElasticPoint) {
  for (const Code& c : codes()) {
    SCOPED_TRACE(c.what);
    const Vec6 sig = stress(3.0, 2.0, 10 * deg);
    double k = c.kappa;
    const MechanismResult all = evaluate(records(c.rock), sig, k, c.suction, c.temperature, 2);
    for (int mode : {1, 0, 3}) {
      k = c.kappa;
      const MechanismResult r = evaluate(records(c.rock), sig, k, c.suction, c.temperature, mode);
      EXPECT_EQ(r.f, all.f);
      EXPECT_EQ(r.h, all.h);
      EXPECT_EQ(r.df_dk, all.df_dk);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(r.n(i), all.n(i));
        EXPECT_EQ(r.dh_dsig(i), mode == 1 ? 0.0 : all.dh_dsig(i));
        EXPECT_EQ(r.d2g_dsig2(i, i), mode == 1 ? 0.0 : all.d2g_dsig2(i, i));
      }
    }
    // Deep inside every surface: a small isotropic stress below the strength.
    const Records tight = records(c.rock, 1e-8);
    k = c.kappa;
    const double p = c.rock.icrit == 3 ? 1.0 : 0.5;
    const MechanismResult e = evaluate(tight, stress(p, 0.01, 0.0), k, c.suction, c.temperature);
    EXPECT_EQ(e.f, 0.0);
    EXPECT_EQ(e.vf, 1.0);
    EXPECT_EQ(e.h, 0.0);
    EXPECT_EQ(e.n(1), 0.0);
  }
}

// Peak strengths in triaxial compression (sigma2 = sigma3 = 2 MPa, compression positive,
// friction angle 30 degrees, cohesion 1 MPa), from the closed forms of each surface on the
// compression meridian:
//   Drucker-Prager through the compression meridian, J = a p + b c with J = q/sqrt 3:
//     sigma1 = 2 + (2a + b)/(1/sqrt 3 - a/3) = 9.464102 (that of Mohr-Coulomb itself);
//   Mohr-Coulomb rounded beyond thetaT: K(-30) = K(-thetaT) + B (1 - sin 3 thetaT),
//     sigma1 = 2 + (2 sin phi + cos phi)/(K/sqrt 3 - sin phi/3): 8.941605 at 25 degrees,
//     9.452837 at 29.9 degrees;
//   Hoek-Brown (m = 10, sigma_c = 50, s = 1, so kappa = s sigma_c/m = 5) rounded at 25
//     degrees: the quadratic g2 q^2/3 + (g1/sqrt 3 - m/3) q - m (2 + kappa) = 0 with the
//     rounded g1, g2 gives sigma1 = 54.062154 (61.160798 unrounded).
TEST(YieldMechanisms, PeakStrengthInTriaxialCompression) {
  struct Case {
    const char* what;
    Rock rock;
    double kappa, sigma1;
  };
  Rock dp{4, {100.0, 0.2}, {30, 1.0}, {}};
  Rock mc{1, {100.0, 0.2}, {30, 1.0}, {}};
  Rock mc29 = mc;
  mc29.theta_t = 29.9;
  Rock hb{2, {100.0, 0.2}, {10, 50, 1.0}, {}};
  const std::vector<Case> cases = {{"Drucker-Prager", dp, 0.0, 9.464101615},
                                   {"Mohr-Coulomb, 25 degrees", mc, 0.0, 8.941605353},
                                   {"Mohr-Coulomb, 29.9 degrees", mc29, 0.0, 9.452836676},
                                   {"Hoek-Brown, 25 degrees", hb, 5.0, 54.06215361}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = records(c.rock);
    double k = c.kappa;
    const MechanismResult at = evaluate(rec, vec({c.sigma1, 2, 2, 0, 0, 0}), k);
    EXPECT_NEAR(at.f, 0.0, 1e-8 * c.sigma1 * (c.rock.icrit == 2 ? 10 : 1));
    k = c.kappa;
    EXPECT_LT(evaluate(rec, vec({c.sigma1 * 0.99, 2, 2, 0, 0, 0}), k).f, 0.0);
    k = c.kappa;
    EXPECT_GT(evaluate(rec, vec({2, 2, c.sigma1 * 1.01, 0, 0, 0}), k).f, 0.0);
  }
}

namespace {

// One sub-step of the local integration from sig0 with the strain increment deps.
struct Substep {
  int result = 0, iterations = 0;
  Carried end;
};

Substep integrate(const Records& rec, const Vec6& sig0, double kappa0, const Vec6& deps,
                  double suction = 0.0, double temperature = 20.0) {
  Substep s;
  s.end.sig = sig0;
  s.end.hardening = kappa0;
  s.end.suction = suction;
  s.end.temperature = temperature;
  SubstepIncrements d;
  d.deps = deps;
  d.dtime = 1.0;
  CriterionMechanism mech{rec, 3};
  s.result = argil_plastic(d, s.end, rec, 3, Mechanism(mech), s.iterations, nullptr);
  return s;
}

}  // namespace

// A hardening (or softening) step far beyond the surface: the local Newton iteration of every
// code converges within six passes and ends on the surface.
TEST(YieldMechanisms, LocalNewtonOnAHardeningStep) {
  for (const Code& c : codes()) {
    SCOPED_TRACE(c.what);
    Rock r = c.rock;
    if (r.iela == 1) r.p71 = {1000.0, 0.25};
    const Records rec = records(r, 1e-10);
    const Vec6 sig0 = stress(r.icrit == 3 ? 2.0 : 3.0, 0.2, -10 * deg, {0.3, -0.7, 1.1});
    Vec6 deps = vec({1.0, -0.4, -0.3, 0.2, 0.1, -0.1});
    for (int i = 1; i <= 6; ++i) deps(i) *= c.step;
    const Substep s = integrate(rec, sig0, c.kappa, deps, c.suction, c.temperature);
    ASSERT_EQ(s.result, 1);
    EXPECT_LE(s.iterations, 6);
    EXPECT_NE(s.end.hardening, c.kappa);
    double k = s.end.hardening;
    EXPECT_NEAR(evaluate(records(r), s.end.sig, k, c.suction, c.temperature).f, 0.0, 1e-8);
  }
}

// Isotropic compression of a normally consolidated clay along its compression line: from
// p = 1 MPa, the volumetric strain lambda0/(1 + e) ln 2 = 0.2/1.6 ln 2 = 0.086643 brings the
// mean stress to 2 MPa (swelling index 0.02 with the elastic law of the mean stress).  The
// elastic modulus is taken from the start of each sub-step, an error of first order in the
// sub-step that the extrapolation of two sub-step counts removes.
TEST(YieldMechanisms, CamClayCompressionLine) {
  Rock r{3, {0.02, 0.3}, {1.2}, {0.2}};
  r.iela = 3;
  r.porosity = 0.375;
  const Records rec = records(r, 1e-10);
  auto compress = [&](int nsub) {
    Carried c;
    c.sig = vec({1, 1, 1, 0, 0, 0});
    c.hardening = 1.0;
    const double ev = 0.2 / 1.6 * std::log(2.0);
    SubstepIncrements d;
    for (int i = 1; i <= 3; ++i) d.deps(i) = ev / 3.0 / nsub;
    d.dtime = 1.0;
    CriterionMechanism mech{rec, 3};
    for (int k = 0; k < nsub; ++k) {
      int iterations = 0;
      EXPECT_EQ(argil_plastic(d, c, rec, 3, Mechanism(mech), iterations, nullptr), 1) << k;
    }
    EXPECT_EQ(c.sig(1), c.sig(3));
    EXPECT_NEAR(c.hardening, c.sig(1), 1e-9);  // on the surface, at its tip
    return c.sig(1);
  };
  const double coarse = compress(200), fine = compress(400);
  EXPECT_NEAR(fine, 2.0, 1e-3);
  EXPECT_NEAR(2.0 * fine - coarse, 2.0, 1e-5);
}

// The tangent after a plastic step: with perfect plasticity the stress rate is tangent to the
// surface (n^T D_ep = 0) and the flow direction is a null direction (D_ep m = 0); with and
// without hardening D_ep deps is the stress change of one update from a point on the surface
// for a small loading increment.
TEST(YieldMechanisms, PlasticTangent) {
  struct Case {
    const char* what;
    Rock rock;
    double kappa;
    bool perfect;
  };
  Rock dp{4, {1000.0, 0.25}, {30, 1.0}, {}};
  dp.beta_factor = 0.5;
  Rock dph{4, {1000.0, 0.25}, {30, 1.0}, {40, 0.01, 2.0, 0.02}};
  dph.beta_factor = 0.5;
  Rock mc{1, {1000.0, 0.25}, {30, 1.0, 10}, {0.5, 0.01, 0.2, 0.8, 0.02, 0.3}};
  mc.beta_factor = 0.6;
  const std::vector<Case> cases = {{"Drucker-Prager, perfect", dp, 0.0, true},
                                   {"Drucker-Prager, hardening", dph, 0.01, false},
                                   {"Mohr-Coulomb on ramps", mc, 0.1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = records(c.rock, 1e-13);
    // A point on the surface: the deviatoric measure that makes F = 0 at p = 3.
    const Vec6 unit = stress(0.0, 1.0, 10 * deg, {0.3, -0.7, 1.1});
    double lo = 0.0, hi = 20.0;
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo + hi);
      Vec6 s = unit;
      for (int i = 1; i <= 6; ++i) s(i) = mid * unit(i) + (i <= 3 ? 3.0 : 0.0);
      double k = c.kappa;
      (evaluate(records(c.rock, 1e30), s, k).f < 0.0 ? lo : hi) = mid;
    }
    Vec6 sig = unit;
    for (int i = 1; i <= 6; ++i) sig(i) = lo * unit(i) + (i <= 3 ? 3.0 : 0.0);

    std::array<double, nstate> st{};
    st[0] = c.kappa;
    st[2] = -1.0;  // plastic at the last update
    Mat6 D;
    ASSERT_EQ(argil_tangent(sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, D),
              TangentOutcome::written);
    double k = c.kappa;
    const MechanismResult m = evaluate(rec, sig, k, 0.0, 20.0, 1);
    if (c.perfect) {
      const Vec6 dm = mech::product(D, m.n), nd = mech::transposed_product(D, m.df_dsig);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(dm(i), 0.0, 1e-9) << i;
        EXPECT_NEAR(nd(i), 0.0, 1e-9) << i;
      }
    }
    Vec6 deps = m.n;
    deps(2) += 0.3;
    deps(5) -= 0.2;
    for (int i = 1; i <= 6; ++i) deps(i) *= 1e-7;
    const Substep s = integrate(rec, sig, c.kappa, deps);
    ASSERT_EQ(s.result, 1);
    const Vec6 want = mech::product(D, deps);
    for (int i = 1; i <= 6; ++i)
      EXPECT_NEAR(s.end.sig(i) - sig(i), want(i), 1e-3 * 1e-4) << i;
  }
}

// The driver integrates a material with a criterion through its mechanism: a step far beyond
// the Drucker-Prager cone is cut into sub-steps that end on the hardened surface, with the
// hardening value, the plastic multiplier and the plastic status in the state.
TEST(YieldMechanisms, DriverStepOfACriterion) {
  Rock dp{4, {1000.0, 0.25}, {30, 1.0}, {40, 0.01, 2.0, 0.02}};
  Records rec = records(dp, 1e-10);
  rec.ctrl.ihvopt = -1;
  std::array<double, nstate> st{};
  FView<double, 1> state(st.data(), nstate);
  DriverInput in;
  in.deps = vec({0.02, -0.004, -0.004, 0.002, 0.0, 0.001});
  in.dtime = 1.0;
  in.sig_start = vec({2, 2, 2, 0, 0, 0});
  const DriverResult r = argil_driver(in, rec, 3, state, nullptr);
  ASSERT_EQ(r.status, 1);
  EXPECT_GT(state(1), 0.0);
  EXPECT_GT(state(4), 0.0);
  EXPECT_EQ(state(3), -1.0);
  Vec6 sig;
  for (int i = 1; i <= 6; ++i) sig(i) = in.sig_start(i) + r.dsig(i);
  double k = state(1);
  EXPECT_NEAR(evaluate(records(dp), sig, k).f, 0.0, 1e-8);
}

namespace {

// Materials of the bedding shear criterion (code 6): friction 20 -> 30 -> 25 degrees, cohesion
// 1, tension term -0.5, peak of the plastic strain norm at 0.01.
Rock bedding_rock(bool confinement_and_bedding) {
  Rock r{6, {1000.0, 0.25}, {20, 30, 25, 1.0, 0.5}, {0.01, 0.005, 20, 30, 10, 0.5, 0.3}};
  if (confinement_and_bedding) {
    r.p73 = {20, 30, 25, 1.0, 0.5, 0, 1.3, 0.8, 0.1, 45};
    r.p77.push_back(0.02);  // confinement factor
    r.beta_factor = 0.7;    // dilatancy factor
    r.alpha = 0.4;
    r.beta = 0.9;
  }
  return r;
}

C6Result crit_c6(const Records& rec, const Vec6& sig, const Vec6& eps_p, NonLocal nl = {},
                 int mode = 2) {
  C6Result r;
  argil_crit_c6(sig, eps_p, rec, 3, mode, nl, r);
  return r;
}

Vec6 scaled_vec(double s, std::vector<double> v) {
  Vec6 x = vec(v);
  for (int i = 1; i <= 6; ++i) x(i) *= s;
  return x;
}

// Plastic strains before the peak (norm 0.0036) and past it (0.018).
const std::vector<double> plastic_shape = {1.0, -0.4, -0.3, 0.5, 0.2, -0.3};

// The isotropic elastic matrix of E and nu.
Mat6 isotropic(double e, double nu) {
  Mat6 d;
  const double l = e * nu / ((1 + nu) * (1 - 2 * nu)), g = e / (2 * (1 + nu));
  for (int i = 1; i <= 3; ++i) {
    for (int k = 1; k <= 3; ++k) d(i, k) = l;
    d(i, i) = l + 2 * g;
    d(i + 3, i + 3) = g;
  }
  return d;
}

// One sub-step of the criterion-6 integration.
Substep integrate_c6(const Records& rec, const Vec6& sig0, const Vec6& eps_p0, const Vec6& deps,
                     double dt = 1.0, NonLocal nl = {}) {
  Substep s;
  s.end.sig = sig0;
  s.end.eps_plastic = eps_p0;
  s.end.hardening = strain_norm(eps_p0);
  SubstepIncrements d;
  d.deps = deps;
  d.dtime = dt;
  s.result = argil_plastic_c6(d, s.end, rec, 3, nl, s.iterations, nullptr);
  return s;
}

// The deviatoric size at which the surface is met at mean stress p along the unit deviator.
Vec6 yield_point(const std::function<double(const Vec6&)>& f, const Vec6& unit, double p) {
  double lo = 0.0, hi = 50.0;
  auto at = [&](double t) {
    Vec6 s;
    for (int i = 1; i <= 6; ++i) s(i) = t * unit(i) + (i <= 3 ? p : 0.0);
    return s;
  };
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (f(at(mid)) < 0.0 ? lo : hi) = mid;
  }
  return at(lo);
}

}  // namespace

// Every derivative of the criterion-6 mechanism against central differences of F and of the
// flow direction, over the stress states, before and past the peak, with and without the
// confinement, the bedding factor and the dilatancy factor, and with the non-local value.
TEST(Criterion6, DerivativesAgainstDifferences) {
  struct Case {
    const char* what;
    Rock rock;
    double strain;  // size of the plastic strain
    NonLocal nl;
  };
  const std::vector<Case> cases = {
      {"hardening", bedding_rock(false), 0.003, {}},
      {"softening", bedding_rock(false), 0.015, {}},
      {"hardening, confinement, bedding, dilatancy", bedding_rock(true), 0.003, {}},
      {"softening, confinement, bedding, dilatancy", bedding_rock(true), 0.015, {}},
      {"non-local value past the peak", bedding_rock(true), 0.015, {1, 0.03}},
  };
  const double hs = 1e-6, he = 1e-8, tol = 2e-5;
  for (const Case& c : cases) {
    const Records rec = records(c.rock);
    const Vec6 eps = scaled_vec(c.strain, plastic_shape);
    for (const State& s : states()) {
      SCOPED_TRACE(std::string(c.what) + ", " + s.what);
      const C6Result r = crit_c6(rec, s.sig, eps, c.nl);
      ASSERT_TRUE(std::isfinite(r.f));
      for (int i = 1; i <= 6; ++i) {
        Vec6 up = s.sig, down = s.sig;
        up(i) += hs;
        down(i) -= hs;
        const C6Result a = crit_c6(rec, up, eps, c.nl), b = crit_c6(rec, down, eps, c.nl);
        EXPECT_TRUE(close(r.df_dsig(i), (a.f - b.f) / (2 * hs), tol)) << "dF/dsig " << i;
        for (int k = 1; k <= 6; ++k)
          EXPECT_TRUE(close(r.dm_dsig(k, i), (a.m(k) - b.m(k)) / (2 * hs), tol))
              << "dm/dsig " << k << "," << i;
        Vec6 eu = eps, ed = eps;
        eu(i) += he;
        ed(i) -= he;
        const C6Result ea = crit_c6(rec, s.sig, eu, c.nl), eb = crit_c6(rec, s.sig, ed, c.nl);
        EXPECT_TRUE(close(r.df_deps(i), (ea.f - eb.f) / (2 * he), tol)) << "dF/deps " << i;
        for (int k = 1; k <= 6; ++k)
          EXPECT_TRUE(close(r.dm_deps(k, i), (ea.m(k) - eb.m(k)) / (2 * he), tol))
              << "dm/deps " << k << "," << i;
      }
      if (c.nl.flag == 1) {
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.df_deps(i), 0.0) << "non-local: no local measure";
      }
      // Without the bedding factor and with the dilatancy factor 1 the flow is the gradient.
      if (c.rock.beta_factor == 0.0) {
        for (int i = 1; i <= 6; ++i) EXPECT_TRUE(close(r.m(i), r.df_dsig(i), 1e-12)) << i;
      }
    }
  }
}

// The non-local value stands in for the local measure only once the confinement-reduced
// local measure has reached the peak; mode 1 leaves the matrices out; a point inside the
// surface gives nothing.
TEST(Criterion6, NonLocalModeAndElasticPoint) {
  const Records rec = records(bedding_rock(true));
  const Vec6 sig = stress(3.0, 2.0, 10 * deg, {0.3, -0.7, 1.1});
  const Vec6 before = scaled_vec(0.003, plastic_shape), past = scaled_vec(0.015, plastic_shape);
  EXPECT_EQ(crit_c6(rec, sig, before, {1, 0.03}).f, crit_c6(rec, sig, before).f);
  EXPECT_NE(crit_c6(rec, sig, past, {1, 0.03}).f, crit_c6(rec, sig, past).f);
  EXPECT_NEAR(crit_c6(rec, sig, past, {1, 0.03}).f,
              crit_c6(rec, sig, scaled_vec(0.03 / 1.2, plastic_shape)).f, 1e-12);

  const C6Result all = crit_c6(rec, sig, before), one = crit_c6(rec, sig, before, {}, 1);
  EXPECT_EQ(one.f, all.f);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(one.m(i), all.m(i));
    EXPECT_EQ(one.df_deps(i), all.df_deps(i));
    EXPECT_EQ(one.dm_dsig(i, i), 0.0);
    EXPECT_EQ(one.dm_deps(i, i), 0.0);
  }
  const C6Result e = crit_c6(records(bedding_rock(true), 1e-8), stress(0.5, 0.01, 0.0), before);
  EXPECT_EQ(e.f, 0.0);
  EXPECT_EQ(e.m(1), 0.0);
  EXPECT_EQ(e.df_dsig(1), 0.0);
}

// The friction law's limits: kh = 0 is a step to the peak friction at once (the right-hand
// limit at xi = 0 too), as is tp = t0; the confinement leaves xi = S under tension (p <= 0).
TEST(Criterion6, FrictionLawLimits) {
  const Vec6 sig = stress(3.0, 2.0, 10 * deg, {0.3, -0.7, 1.1});
  const Vec6 none, before = scaled_vec(0.003, plastic_shape);
  Rock step = bedding_rock(false);
  step.p77[1] = 0.0;  // kh
  Rock flat = bedding_rock(false);
  flat.p73[0] = flat.p73[1];  // phi0 = phip
  for (const Vec6* eps : {&none, &before}) {
    const C6Result a = crit_c6(records(step), sig, *eps), b = crit_c6(records(flat), sig, *eps);
    ASSERT_TRUE(std::isfinite(a.f));
    EXPECT_NEAR(a.f, b.f, 1e-14);
    for (int i = 1; i <= 6; ++i) {
      EXPECT_NEAR(a.df_dsig(i), b.df_dsig(i), 1e-13) << i;
      EXPECT_EQ(a.df_deps(i), 0.0) << i;
    }
  }
  const Vec6 tension = stress(-0.3, 2.0, 10 * deg);
  Rock free = bedding_rock(false), confined = bedding_rock(false);
  confined.p77.push_back(0.5);
  EXPECT_EQ(crit_c6(records(confined), tension, before).f, crit_c6(records(free), tension, before).f);
  EXPECT_NE(crit_c6(records(confined), sig, before).f, crit_c6(records(free), sig, before).f);
}

// Peak strength in triaxial compression (sigma3 = 2 MPa) with friction 30 degrees, cohesion 1,
// no tension term and the default Lode shape as = 0.912, bs = 0.85 sqrt(as), ns = -0.229.  On
// the compression meridian sin 3 theta = -1, so Y = as (1 - bs)^ns = 1.3368253; F = 0 gives
// J^2/Y = (D p + c h)^2 - (c h)^2 with J = q/sqrt 3, p = 2 + q/3, D = tan 30:
//   q^2 (1/(3Y) - D^2/9) - q (4 D^2/3 + 2 D c h/3) - (4 D^2 + 4 D c h) = 0,
// q = 6.5327100 with the bedding factor h = 1 (the bedding normal along sigma1) and
// q = 7.2621335 with h = 1.3 (the normal across it, h(90) = a7 = 1.3).  The same surface
// driven by kappa (code 7) has the same peak.
TEST(Criterion6, PeakStrengthInTriaxialCompression) {
  struct Case {
    const char* what;
    int icrit;
    double beta;  // second orientation angle: 0 puts the bedding normal along z
    double q;
  };
  const std::vector<Case> cases = {{"code 6, normal along sigma1", 6, 0.0, 6.532709961},
                                   {"code 6, normal across sigma1", 6, pi / 2, 7.262133506},
                                   {"code 7, normal along sigma1", 7, 0.0, 6.532709961},
                                   {"code 7, normal across sigma1", 7, pi / 2, 7.262133506}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rock r{c.icrit, {1000.0, 0.25}, {30, 30, 30, 1.0, 0, 0, 1.3, 0.8, 0.1, 45}, {0.01, 0.005, 20}};
    r.beta = c.beta;
    const Records rec = records(r);
    auto f = [&](double sigma1) {
      const Vec6 sig = vec({2, 2, sigma1, 0, 0, 0});
      if (c.icrit == 6) return crit_c6(rec, sig, scaled_vec(0.01, {1, 0, 0, 0, 0, 0})).f;
      double k = 0.01;
      return evaluate(rec, sig, k).f;
    };
    EXPECT_NEAR(f(2 + c.q), 0.0, 1e-8);
    EXPECT_LT(f(2 + 0.99 * c.q), 0.0);
    EXPECT_GT(f(2 + 1.01 * c.q), 0.0);
  }
}

// The Jacobian of the fourteen equations against central differences of their residual in
// every unknown, at a plastic point with and without the creep and the overstress law (the
// creep direction nc held, as the Jacobian takes it).
TEST(Criterion6, LocalJacobianAgainstDifferences) {
  struct Case {
    const char* what;
    Rock rock;
  };
  Rock creep = bedding_rock(true);
  creep.ivisc = 3;
  creep.p78 = {0, 0, 0, 1e-3, 10, 0.5};
  Rock rate = creep;
  rate.p78 = {0, 10, 0, 1e-3, 10, 0.5, 2};
  const std::vector<Case> cases = {{"rate-independent, no creep", bedding_rock(true)},
                                   {"creep", creep},
                                   {"creep and overstress", rate}};
  const Mat6 D = isotropic(1000.0, 0.25);
  const Vec6 sig0 = stress(3.0, 4.0, 10 * deg, {0.3, -0.7, 1.1});
  const Vec6 eps0 = scaled_vec(0.003, plastic_shape);
  const double kc0 = 0.002, dt = 2.0;
  const Vec6 deps_e = scaled_vec(1e-3, {1.0, -0.3, -0.2, 0.4, 0.1, -0.2});
  C6Unknowns x;
  x.dsig = scaled_vec(0.05, {1.0, 0.5, -0.3, 0.2, -0.1, 0.3});
  x.deps_p = scaled_vec(1e-4, {1.0, -0.5, -0.3, 0.4, 0.2, 0.1});
  x.dkc = 1e-4;
  x.dlambda = 2e-4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = records(c.rock);
    const bool with_creep = c.rock.ivisc == 3;
    CreepRate held;
    auto residual = [&](const C6Unknowns& u, C6Result& m, CreepRate& cr) {
      Vec6 sig, eps;
      for (int i = 1; i <= 6; ++i) {
        sig(i) = sig0(i) + u.dsig(i);
        eps(i) = eps0(i) + u.deps_p(i);
      }
      m = crit_c6(rec, sig, eps);
      cr = with_creep ? argil_creep_c6(sig, eps, kc0 + u.dkc, rec.par, dt) : CreepRate{};
      if (held.nc(1) != 0.0) cr.nc = held.nc;
      return plastic_residual_c6(D, deps_e, rec.par, dt, u, m, cr);
    };
    C6Result m;
    residual(x, m, held);
    ASSERT_GT(m.f, 0.0);
    std::array<double, nlocal_c6 * nlocal_c6> jac{};
    FView<double, 2> J(jac.data(), nlocal_c6, nlocal_c6);
    argil_jacobian_c6(J, D, rec.par, m, held, x.dlambda, dt);
    for (int k = 1; k <= nlocal_c6; ++k) {
      const double h = k <= 6 ? 1e-6 : 1e-9;
      auto shifted = [&](double by) {
        C6Unknowns u = x;
        if (k <= 6) u.dsig(k) += by;
        else if (k <= 12) u.deps_p(k - 6) += by;
        else if (k == 13) u.dkc += by;
        else u.dlambda += by;
        C6Result mm;
        CreepRate cc;
        return residual(u, mm, cc);
      };
      const auto a = shifted(h), b = shifted(-h);
      for (int i = 1; i <= nlocal_c6; ++i) {
        const double fd = -(a[i - 1] - b[i - 1]) / (2 * h);
        EXPECT_NEAR(J(i, k), fd, 2e-5 * (1.0 + std::fabs(fd))) << "J(" << i << "," << k << ")";
      }
    }
  }
}

// The local Newton iteration of criterion 6: a hardening step and a softening step far beyond
// the surface converge within six passes and end on the surface with the hardening variable
// the norm of the plastic strain; with the overstress law the multiplier is
// (dt/eta) F (F/pref)^N; the pass limit returns -1 with nothing changed.
TEST(Criterion6, LocalNewton) {
  const Vec6 sig0 = stress(3.0, 0.2, -10 * deg, {0.3, -0.7, 1.1});
  const Vec6 deps = scaled_vec(0.006, {1.0, -0.4, -0.3, 0.2, 0.1, -0.1});
  struct Case {
    const char* what;
    Rock rock;
    double strain0;
  };
  Rock rate = bedding_rock(true);
  rate.ivisc = 1;  // with no delayed strain (P4 = 0): the rate law alone
  rate.p78 = {0, 50, 0, 0, 0, 0, 2};
  const std::vector<Case> cases = {{"hardening", bedding_rock(true), 0.003},
                                   {"softening", bedding_rock(true), 0.012},
                                   {"kp = 0, no bedding", bedding_rock(false), 0.003},
                                   {"overstress", rate, 0.003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = records(c.rock, 1e-10);
    const Vec6 eps0 = scaled_vec(c.strain0, plastic_shape);
    const Substep s = integrate_c6(rec, sig0, eps0, deps);
    ASSERT_EQ(s.result, 1);
    // The overstress equation is far from linear in the multiplier: more passes.
    EXPECT_LE(s.iterations, c.rock.p78.empty() ? 6 : 12);
    EXPECT_DOUBLE_EQ(s.end.hardening, strain_norm(s.end.eps_plastic));
    EXPECT_GT(s.end.plastic_multiplier, 0.0);
    const double f = crit_c6(records(c.rock), s.end.sig, s.end.eps_plastic).f;
    if (c.rock.p78.empty()) {
      EXPECT_NEAR(f, 0.0, 1e-8);
    } else {
      EXPECT_GT(f, 0.0);
      EXPECT_NEAR(s.end.plastic_multiplier, 1.0 / 50 * f * std::pow(f / 0.1, 2), 1e-8);
    }
  }
  Records few = records(bedding_rock(true), 1e-10);
  few.ctrl.maxit = 2;
  Substep s = integrate_c6(few, sig0, scaled_vec(0.003, plastic_shape), deps);
  EXPECT_EQ(s.result, -1);
  EXPECT_EQ(s.end.sig.a, sig0.a);
  EXPECT_EQ(s.end.plastic_multiplier, 0.0);
}

// Creep of the delayed-strain switch 3 at a point inside the surface, with no strain: the
// implicit creep rate b (s_i + n2 p) relaxes the stress of an isotropic material to
// s = s0/(1 + 2 G b dt) and p = p0/(1 + 3 K b n2 dt); the plastic and delayed strains grow by
// the creep strain and the creep measure by its norm.  Without the rate coefficient nothing
// moves.
TEST(Criterion6, CreepRelaxation) {
  Rock r = bedding_rock(false);
  r.p73 = {30, 30, 30, 20.0};  // strong: the point stays inside
  r.ivisc = 3;
  r.p78 = {0, 0, 0, 1e-3, 0, 0.5};
  const Records rec = records(r, 1e-12);
  const Vec6 sig0 = vec({3.0, 2.0, 1.0, 0.4, -0.2, 0.3});
  const double dt = 0.5, b = 1e-3, g = 400.0, k = 1000.0 / (3 * (1 - 2 * 0.25));
  Substep s = integrate_c6(rec, sig0, Vec6{}, Vec6{}, dt);
  ASSERT_EQ(s.result, 0);
  const double p0 = 2.0, p = p0 / (1 + 3 * k * b * 0.5 * dt);
  Vec6 dev;
  for (int i = 1; i <= 6; ++i) {
    const double want = (i <= 3 ? sig0(i) - p0 : sig0(i)) / (1 + 2 * g * b * dt) + (i <= 3 ? p : 0.0);
    EXPECT_NEAR(s.end.sig(i), want, 1e-10) << i;
    EXPECT_NEAR(s.end.eps_plastic(i), s.end.eps_delayed(i), 1e-12) << i;
    dev(i) = dt * b * (i <= 3 ? want - p + 0.5 * p : 2 * want);
    EXPECT_NEAR(s.end.eps_plastic(i), dev(i), 1e-9) << i;
  }
  EXPECT_NEAR(s.end.damage_a, strain_norm(dev), 1e-9);
  EXPECT_EQ(s.end.plastic_multiplier, 0.0);

  Rock off = r;
  off.p78 = {0, 0, 0, 0, 0, 0.5};
  s = integrate_c6(records(off, 1e-12), sig0, Vec6{}, Vec6{}, dt);
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.end.sig.a, sig0.a);
  EXPECT_EQ(s.end.damage_a, 0.0);
  EXPECT_EQ(s.end.eps_plastic.a, Vec6{}.a);
}

// The criterion-6 tangent after a plastic step: with perfect plasticity n^T D_ep = 0 and
// D_ep m = 0; with hardening and softening D_ep deps is the stress change of one update from a
// point on the surface for a small loading increment.
TEST(Criterion6, PlasticTangent) {
  struct Case {
    const char* what;
    Rock rock;
    double strain0;
    bool perfect;
  };
  Rock perfect{6, {1000.0, 0.25}, {30, 30, 30, 1.0, 0.5}, {0.01}};
  perfect.beta_factor = 0.6;
  const std::vector<Case> cases = {{"perfect", perfect, 0.003, true},
                                   {"hardening", bedding_rock(true), 0.003, false},
                                   {"softening", bedding_rock(true), 0.012, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Records rec = records(c.rock, 1e-13);
    const Records open = records(c.rock);
    const Vec6 eps0 = scaled_vec(c.strain0, plastic_shape);
    const Vec6 sig = yield_point([&](const Vec6& s) { return crit_c6(open, s, eps0).f; },
                                 stress(0.0, 1.0, 10 * deg, {0.3, -0.7, 1.1}), 3.0);
    std::array<double, nstate> st{};
    st[2] = -1.0;  // plastic at the last update
    for (int i = 1; i <= 6; ++i) st[22 + i] = eps0(i);
    Mat6 D;
    ASSERT_EQ(argil_tangent(sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, D),
              TangentOutcome::written);
    const C6Result m = crit_c6(rec, sig, eps0, {}, 1);
    if (c.perfect) {
      const Vec6 dm = mech::product(D, m.m), nd = mech::transposed_product(D, m.df_dsig);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(dm(i), 0.0, 1e-9) << i;
        EXPECT_NEAR(nd(i), 0.0, 1e-9) << i;
      }
    }
    Vec6 deps = m.m;
    deps(2) += 0.3;
    deps(5) -= 0.2;
    for (int i = 1; i <= 6; ++i) deps(i) *= 1e-7;
    const Substep s = integrate_c6(rec, sig, eps0, deps);
    ASSERT_EQ(s.result, 1);
    const Vec6 want = mech::product(D, deps);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(s.end.sig(i) - sig(i), want(i), 1e-3 * 1e-4) << i;
  }
}

// The driver integrates criterion 6 by its own iteration: a step far beyond the surface ends
// on it, with the norm of the plastic strain as the hardening value and the plastic status.
TEST(Criterion6, DriverStep) {
  Records rec = records(bedding_rock(true), 1e-10);
  rec.ctrl.ihvopt = -1;
  std::array<double, nstate> st{};
  FView<double, 1> state(st.data(), nstate);
  DriverInput in;
  in.deps = vec({0.02, -0.004, -0.004, 0.002, 0.0, 0.001});
  in.dtime = 1.0;
  in.sig_start = vec({2, 2, 2, 0, 0, 0});
  const DriverResult r = argil_driver(in, rec, 3, state, nullptr);
  ASSERT_EQ(r.status, 1);
  Vec6 sig, eps;
  for (int i = 1; i <= 6; ++i) {
    sig(i) = in.sig_start(i) + r.dsig(i);
    eps(i) = state(23 + i);
  }
  EXPECT_GT(state(1), 0.0);
  EXPECT_DOUBLE_EQ(state(1), strain_norm(eps));
  EXPECT_GT(state(4), 0.0);
  EXPECT_EQ(state(3), -1.0);
  EXPECT_NEAR(crit_c6(records(bedding_rock(true)), sig, eps).f, 0.0, 1e-8);
}

namespace {

// One sub-step of the return mapping of option 2.
Substep return2(const Records& rec, const Vec6& sig0, double kappa0, const Vec6& deps,
                double dt = 1.0) {
  Substep s;
  s.end.sig = sig0;
  s.end.hardening = kappa0;
  SubstepIncrements d;
  d.deps = deps;
  d.dtime = dt;
  s.result = argil_return2(d, s.end, rec, 3, s.iterations);
  return s;
}

// The option-2 criterion at a point.
MechanismResult opt2(const Records& rec, const Vec6& sig, double kappa) {
  MechanismPoint at;
  at.sig = sig;
  at.dt = 1.0;
  at.elastic_cut = false;
  MechanismResult r;
  return2_criterion(at, kappa, rec, 3, r);
  return r;
}

// Option-2 materials: Mohr-Coulomb on ramps with a modulus growing with p, Hoek-Brown and
// Cam-clay.
struct Opt2 {
  const char* what;
  Rock rock;
  double kappa;
};
std::vector<Opt2> opt2_codes() {
  Rock mc{1, {1000.0, 0.25, 0, 0, 0, 0, 0, 0, 100.0, 2.0}, {30, 1.0, 10}, {0.5, 0.01, 0.2, 0.8, 0.02, 0.3}};
  Rock hb{2, {1000.0, 0.25}, {10, 50, 0.5, 0.1, 0, 0, 0.01, 20}, {0.3, 0.01}};
  Rock cc{3, {0.02, 0.3}, {1.2, 0, 0.7, 0.2, 0.1, 0.5}, {0.2}};
  cc.porosity = 0.375;
  return {{"Mohr-Coulomb", mc, 0.1}, {"Hoek-Brown", hb, 5.0}, {"Cam-clay", cc, 3.0}};
}

Records opt2_records(const Rock& r, double tol = 1e-10) {
  Records rec = records(r, tol);
  rec.ctrl.iint = 2;
  return rec;
}

}  // namespace

// The return of option 2: a step beyond the surface returns to it, hardening kappa by h
// dlambda; a step inside stays elastic with the predictor's modulus; one pass is not enough;
// with the overstress term the iteration stops once |F| - dlambda eta/dt is within the
// tolerance.
TEST(Return2, ReturnToTheSurface) {
  const Vec6 sig0 = stress(3.0, 0.5, -10 * deg, {0.3, -0.7, 1.1});
  for (const Opt2& c : opt2_codes()) {
    SCOPED_TRACE(c.what);
    const Records rec = opt2_records(c.rock);
    const Vec6 deps = scaled_vec(c.rock.icrit == 2 ? 0.04 : 0.01, {1.0, -0.4, -0.3, 0.2, 0.1, -0.1});
    const Substep s = return2(rec, sig0, c.kappa, deps);
    ASSERT_EQ(s.result, 1);
    EXPECT_GT(s.end.plastic_multiplier, 0.0);
    EXPECT_NE(s.end.hardening, c.kappa);
    EXPECT_LE(std::fabs(opt2(rec, s.end.sig, s.end.hardening).f), 1e-10);

    Records one = rec;
    one.ctrl.maxit = 1;
    EXPECT_EQ(return2(one, sig0, c.kappa, deps).result, -1);

    const Vec6 tiny = scaled_vec(1e-7, {1.0, 1.0, 1.0, 0, 0, 0});
    const double pe = c.rock.icrit == 3 ? 1.5 : 3.0;  // inside every surface
    const Vec6 iso = vec({pe, pe, pe, 0, 0, 0});
    const Substep e = return2(rec, iso, c.kappa, tiny);
    ASSERT_EQ(e.result, 0);
    const Vec6 want = mech::product(isotropic_matrix(return2_modulus(rec, iso), rec.par(2)), tiny);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(e.end.sig(i) - iso(i), want(i), 1e-12) << i;
    EXPECT_EQ(e.end.hardening, c.kappa);
    EXPECT_EQ(e.end.plastic_multiplier, 0.0);
  }
  // Overstress: eta = 1000 MPa s over dt = 2 s.
  Rock visc = opt2_codes()[0].rock;
  visc.ivisc = 1;
  visc.p78 = {0, 1000};
  const Records rec = opt2_records(visc);
  const Substep s = return2(rec, sig0, 0.1, scaled_vec(0.01, {1.0, -0.4, -0.3, 0.2, 0.1, -0.1}), 2.0);
  ASSERT_EQ(s.result, 1);
  EXPECT_LE(std::fabs(opt2(rec, s.end.sig, s.end.hardening).f) - s.end.plastic_multiplier * 500.0,
            1e-10);
  EXPECT_GT(opt2(rec, s.end.sig, s.end.hardening).f, 1e-3);
}

// The moduli of the predictor and the tangent of option 2: elastic after an elastic step;
// after a plastic one the rank-one form with n^T D_ep = 0 and D_ep m = 0 for a perfect
// surface, and D_ep deps the stress change of one return from a point on the surface.
TEST(Return2, ModulusAndTangent) {
  Rock mc{1, {1000.0, 0.25, 0, 0, 0, 0, 0, 0, 100.0, 2.0}, {30, 1.0}, {}};
  const Records rmc = opt2_records(mc, 1e-13);
  EXPECT_DOUBLE_EQ(return2_modulus(rmc, vec({5, 5, 5, 0, 0, 0})), 1000.0);
  EXPECT_DOUBLE_EQ(return2_modulus(rmc, vec({9, 9, 9, 1, 0, 0})), 1100.0);
  Rock cc = opt2_codes()[2].rock;
  const Records rcc = opt2_records(cc);
  EXPECT_DOUBLE_EQ(return2_modulus(rcc, vec({2, 2, 2, 0, 0, 0})), 1.6 * 2 / 0.02);
  EXPECT_DOUBLE_EQ(return2_modulus(rcc, vec({-1, 0, 0, 0, 0, 0})), 1e-19);

  const Vec6 sig = yield_point([&](const Vec6& s) { return opt2(rmc, s, 0.0).f; },
                               stress(0.0, 1.0, 10 * deg, {0.3, -0.7, 1.1}), 3.0);
  EXPECT_EQ(argil_tangent2(sig, 0, 20, 0.0, rmc, 3, 1, 1.0).a,
            isotropic_matrix(return2_modulus(rmc, sig), 0.25).a);
  const Mat6 D = argil_tangent2(sig, 0, 20, 0.0, rmc, 3, -1, 1.0);
  const MechanismResult m = opt2(rmc, sig, 0.0);
  const Vec6 dm = mech::product(D, m.n), nd = mech::transposed_product(D, m.df_dsig);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(dm(i), 0.0, 1e-9) << i;
    EXPECT_NEAR(nd(i), 0.0, 1e-9) << i;
  }
  Vec6 deps = m.n;
  deps(2) += 0.3;
  for (int i = 1; i <= 6; ++i) deps(i) *= 1e-7;
  const Substep s = return2(rmc, sig, 0.0, deps);
  ASSERT_EQ(s.result, 1);
  const Vec6 want = mech::product(D, deps);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(s.end.sig(i) - sig(i), want(i), 1e-3 * 1e-4) << i;
}
