// The tangents of the rock model against differences of what the stress update computes --
// the plastic tangent with the overstress terms against the local residual of the viscous
// step, the tangent of damage with plasticity with a coupling stiffness against the stress of
// the coupled step -- and the turn of the stress to the bedding axes against invariants and
// axes formed here.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "../laws/law_fixture.hpp"
#include "mechanics/argillite/argil_tangent.hpp"
#include "mechanics/argillite/coupled_integration.hpp"
#include "mechanics/argillite/damage_integration.hpp"
#include "mechanics/argillite/elastic_matrix.hpp"
#include "mechanics/argillite/plastic_integration.hpp"
#include "mechanics/argillite/strength_anisotropy.hpp"
#include "mechanics/argillite/yield_mechanisms.hpp"
#include "vec6_rows.hpp"

using namespace porvane;
using namespace porvane::mechanics::argillite;
using porvane::mech::test::Material;

namespace {

using porvane::mech::test::vec;

// x solving A x = b (n unknowns, A by columns) by elimination with row exchanges.
template <std::size_t N>
std::array<double, N> solved(std::array<double, N * N> a, std::array<double, N> b) {
  auto at = [&](std::size_t i, std::size_t j) -> double& { return a[j * N + i]; };
  for (std::size_t k = 0; k < N; ++k) {
    std::size_t piv = k;
    for (std::size_t i = k + 1; i < N; ++i)
      if (std::fabs(at(i, k)) > std::fabs(at(piv, k))) piv = i;
    for (std::size_t j = 0; j < N; ++j) std::swap(at(k, j), at(piv, j));
    std::swap(b[k], b[piv]);
    for (std::size_t i = k + 1; i < N; ++i) {
      const double l = at(i, k) / at(k, k);
      for (std::size_t j = k; j < N; ++j) at(i, j) -= l * at(k, j);
      b[i] -= l * b[k];
    }
  }
  std::array<double, N> x{};
  for (std::size_t k = N; k-- > 0;) {
    double s = b[k];
    for (std::size_t j = k + 1; j < N; ++j) s -= at(k, j) * x[j];
    x[k] = s / at(k, k);
  }
  return x;
}

double largest_entry(const Mat6& m) {
  double s = 0.0;
  for (double v : m.a) s = std::max(s, std::fabs(v));
  return s;
}

}  // namespace

// The plastic tangent after a viscous step (P4 of ICL 79 = -1, Drucker-Prager with friction
// and cohesion hardening, beta 0.5, bedding-turned anisotropic elasticity), with the rate
// factor o and the rate term c of the overstress equation at the multiplier of the step and
// the time increment handed in, is the derivative of the stress by the strain increment that
// the local equations of the step give with the flow direction and the hardening modulus held
// at the end (a continuum tangent): dx/deps = -(dr/dx)^-1 dr/deps, both by central differences
// of the residual of the run.  With N = 0 the rate term is -eta/dt.
TEST(TangentChecks, ViscousPlasticTangentAgainstTheResidual) {
  for (double n_exp : {1.5, 0.0}) {
    SCOPED_TRACE("N = " + std::to_string(n_exp));
    Material mat;
    mat.law(col::elastic, 1, {1000.0, 0.25, 0, 0, 0, 1.6, 0.2, 300.0});
    mat.law(col::coupling, 0, {});
    mat.law(col::criterion, 4, {30, 1.0});
    mat.law(col::hardening, 1, {40, 0.01, 2.0, 0.02});
    mat.law(col::criterion_factor, 1, {0.5});
    mat.law(col::delayed, 5, {0.0, 1000.0, 0, 0, 0, 0, n_exp});
    mat.law(col::integration, 1, {1e-13, 0, 0, -1});
    PointSetting setting;
    setting.alpha = 0.4;
    setting.beta = 0.9;
    setting.porosity = 0.2;
    const Records rec = argil_control(mat.columns(), setting);

    const Vec6 sig0 = vec({3.0, 2.5, 2.0, 0.3, -0.2, 0.4});
    const Vec6 deps = vec({0.012, -0.006, -0.003, 0.009, 0.003, -0.006});
    const double kappa0 = 0.01, dt = 2.0;
    Carried c;
    c.sig = sig0;
    c.hardening = kappa0;
    SubstepIncrements d;
    d.deps = deps;
    d.dtime = dt;
    CriterionMechanism mechanism{rec, 3};
    int iterations = 0;
    ASSERT_EQ(argil_plastic(d, c, rec, 3, Mechanism(mechanism), iterations, nullptr), 1);
    ASSERT_GT(c.plastic_multiplier, 0.0);

    std::array<double, nstate> st{};
    st[0] = c.hardening;
    st[2] = -1.0;  // plastic at the last update
    TangentStep step;
    step.dt = dt;
    step.dlambda = c.plastic_multiplier;
    Mat6 tangent;
    ASSERT_EQ(argil_tangent(c.sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, tangent, step),
              TangentOutcome::written);

    // The local equations with the flow direction and the hardening modulus of the end.
    Mat6 D;
    double n = 1.6, nu = 0.25, nu2 = 0.2, g2 = 300.0, beta = 0.9;
    argil_elastic_matrix(3, D, 1000.0, n, nu, nu2, g2, 0.4, beta);
    auto mechanism_at = [&](const Vec6& dsig, double kappa) {
      MechanismPoint at;
      for (int i = 1; i <= 6; ++i) at.sig(i) = sig0(i) + dsig(i);
      at.dt = dt;
      MechanismResult m;
      mechanism(at, kappa, m);
      return m;
    };
    PlasticUnknowns x;
    for (int i = 1; i <= 6; ++i) x.dsig(i) = c.sig(i) - sig0(i);
    x.hardening = c.hardening;
    x.dlambda = c.plastic_multiplier;
    const MechanismResult end = mechanism_at(x.dsig, x.hardening);
    ASSERT_GT(end.f, 1e-3);  // above the surface: the overstress acts
    auto residual = [&](const PlasticUnknowns& y, const Vec6& e) {
      MechanismResult m = mechanism_at(y.dsig, y.hardening);
      m.n = end.n;
      m.h = end.h;
      return plastic_residual(D, e, kappa0, rec.par, dt, y, m);
    };
    std::array<double, 64> drdx{};
    const double h = 1e-7;
    for (int j = 0; j < 8; ++j) {
      PlasticUnknowns up = x, down = x;
      auto bump = [&](PlasticUnknowns& y, double s) {
        if (j < 6) y.dsig(j + 1) += s;
        if (j == 6) y.hardening += s;
        if (j == 7) y.dlambda += s;
      };
      bump(up, h);
      bump(down, -h);
      const auto a = residual(up, deps), b = residual(down, deps);
      for (int i = 0; i < 8; ++i) drdx[j * 8 + i] = (a[i] - b[i]) / (2 * h);
    }
    Mat6 want;
    for (int j = 1; j <= 6; ++j) {
      Vec6 up = deps, down = deps;
      up(j) += h;
      down(j) -= h;
      const auto a = residual(x, up), b = residual(x, down);
      std::array<double, 8> rhs{};
      for (int i = 0; i < 8; ++i) rhs[i] = -(a[i] - b[i]) / (2 * h);
      const std::array<double, 8> dx = solved<8>(drdx, rhs);
      for (int i = 1; i <= 6; ++i) want(i, j) = dx[i - 1];
    }
    const double scale = largest_entry(want);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(tangent(i, j), want(i, j), 1e-6 * scale) << i << "," << j;
    // The overstress correction is a sizeable part of the tangent.
    double off = 0.0;
    for (int k = 0; k < 36; ++k) off = std::max(off, std::fabs(tangent.a[k] - D.a[k]));
    EXPECT_GT(off, 1e-2 * scale);
  }
}

// The tangent of the damage-only rock after a damaging step is the derivative of the damage
// step's stress by its strain increment (central differences about the increment), for every
// hardening law of the threshold, with the damage viscosity, a suction in the threshold and
// the hardening, a bedded rock turned by both angles, and a model stress that differs from
// the stress of the damage law by a reference stress.  The step's stress is
// exp(-dd) (B_start + D deps) at the end of an exact solve, so its derivative is exact as
// well: within the differences' error, 1e-6 of the largest entry.  So is that of the coupled
// rock (k1 = 0.5, k4 = 1.2) whose plastic branch stays elastic, for the damage branch's
// stiffness exp(-d) L/(1 + b) with L = k1 exp(-k3 d) at the end of the step: its share of the
// step's own strain falls with the damage faster than exp(-d) for k3 > 0.  The tangent is that
// of the point's entry, which reads the start and the end of the step from the pairs.
TEST(TangentChecks, DamageTangentAgainstTheDamageStep) {
  struct Row {
    const char* what;
    int variant;
    bool coupled;
    double k3;
  };
  const std::vector<Row> rows = {{"variant 1", 1, false, 0.0},
                                 {"variant 2", 2, false, 0.0},
                                 {"variant 3", 3, false, 0.0},
                                 {"coupled rock, variant 1, k3 0.5", 1, true, 0.5},
                                 {"coupled rock, variant 3, k3 2", 3, true, 2.0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Material mat;
    mat.law(col::elastic, 0, {});
    mat.law(col::damage, row.variant, {4000, 0.2, 0.01, 0.001, 0.004, 2, 0.3, 1000});
    if (row.coupled) {
      mat.law(col::elastic, 1, {1000, 0.25});
      mat.law(col::coupling, 1, {0.5, 0, row.k3, 1.2});
      mat.law(col::criterion, 4, {30, 100.0});  // a cohesion out of reach: no plastic flow
    }
    mat.law(col::delayed, 1, {0.02});
    mat.law(col::integration, 1, {1e-14, 0, 0, -1});
    PointSetting setting;
    setting.alpha = 0.4;
    setting.beta = 0.9;
    setting.porosity = 0.2;
    const Records rec = argil_control(mat.columns(), setting);
    const double dt = 2.0, suction = 0.3, d0 = 0.2;
    const double b0 = row.coupled ? 1.2 * 0.5 * std::exp(-row.k3 * d0) : 0.0;
    const Vec6 reference = vec({2.0, 2.5, 3.0, 0.1, 0.0, -0.2});

    // A damaged start on the path from the reference state, below its threshold (the strain
    // exp(d) C0 B of the damage-law stress B is the total strain here); with the coupling the
    // model stress is (1 + b) sigma_p + b B with the plastic-branch stress sigma_p =
    // reference/(1 + b).
    Carried start;
    start.eps_total = vec({3e-4, -1e-4, 6e-4, 2e-4, -1e-4, 1e-4});
    start.damage_b = d0;
    start.eps_damage = mech::product(damaged_stiffness(3, rec.par, std::exp(-d0)), start.eps_total);
    for (int i = 1; i <= 6; ++i)
      start.sig(i) = reference(i) + (row.coupled ? b0 : 1.0) * start.eps_damage(i);
    start.damage_a = 0.8 * damage_energy(start.eps_damage, start.eps_total);
    start.suction = suction;
    const Vec6 deps = vec({1e-4, -2e-5, 2e-4, 1e-4, 5e-5, -3e-5});
    auto step_from = [&](const Vec6& e) {
      Carried c = start;
      SubstepIncrements d;
      d.deps = e;
      d.dtime = dt;
      int iterations = 0;
      const int r = row.coupled
                        ? argil_damage_plastic_step(d, c, rec, 3, NonLocal{}, iterations, nullptr)
                        : argil_damage_step(d, c, rec, 3, iterations, nullptr);
      return std::make_pair(r, c);
    };
    const auto [r, end] = step_from(deps);
    ASSERT_EQ(r, 1);

    // The pairs of the point: the start and the end of the step.
    std::array<double, 2 * nstate> pairs{};
    auto put = [&](const Carried& c, int result, int at) {
      std::array<double, nstate> st{};
      FView<double, 1> state(st.data(), nstate);
      for (int i = 1; i <= 6; ++i) state(11 + i) = 0.7 * reference(i);  // any reference vector
      state_from_carried(c, result, rec.ctrl.ihvopt, state);
      for (int i = 0; i < nstate; ++i) pairs[2 * i + at] = st[i];
    };
    put(start, 0, 0);
    put(end, r, 1);
    const PointTangent tangent =
        tangent_argil(end.sig, 0.0, suction, 1.0, rec, FView<const double, 1>(pairs.data(), 2 * nstate),
                      3, 0.0, dt);
    ASSERT_EQ(tangent.outcome, TangentOutcome::written);
    Mat6 want;
    const double h = 1e-8;
    for (int j = 1; j <= 6; ++j) {
      Vec6 up = deps, down = deps;
      up(j) += h;
      down(j) -= h;
      const auto [ru, eu] = step_from(up);
      const auto [rd, ed] = step_from(down);
      ASSERT_EQ(ru, 1);
      ASSERT_EQ(rd, 1);
      for (int i = 1; i <= 6; ++i) want(i, j) = (eu.sig(i) - ed.sig(i)) / (2 * h);
    }
    const double scale = largest_entry(want);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i)
        EXPECT_NEAR(tangent.D(i, j), want(i, j), 1e-6 * scale) << i << "," << j;
  }
}

// Damage with plasticity and a coupling stiffness (k1 = 0.5, k3 = 0.5, k4 = 1.2; d = 0.1): the
// point's stress is (1 + b) times the plastic-branch stress plus b times the damage-branch
// stress, b = k4 k1 exp(-k3 d).  From a plastic-branch stress on its hardening Drucker-Prager
// surface (or inside it) and a damage branch below its threshold (or on it), small increments
// are plastic in the plastic branch alone (status -2), damaging in the damage branch alone
// (-1), both (-3) or elastic (1); the tangent is then the derivative of the coupled step's
// stress by the strain increment, by central differences about that increment, within 1e-3
// of its largest entry (the plastic correction is that of the continuum).  The damage
// correction alone -- the tangent less that of the same step without the damage (status 1 or
// -2) -- is exact, with the stress that the step's strain gave the damage branch handed in:
// it is held against the differences less the same within 1e-5 of its own largest entry
// where the damage acts alone, within 1e-3 where the plastic branch flows as well (the
// differences then keep the continuum error of the plastic correction).
TEST(TangentChecks, CoupledTangentWithACouplingStiffness) {
  Material mat;
  mat.law(col::damage, 1, {4000, 0.2, 0.01, 0, 0, 2, 0.3, 1000});
  mat.law(col::elastic, 1, {1000, 0.25});
  mat.law(col::coupling, 1, {0.5, 0, 0.5, 1.2});
  mat.law(col::criterion, 4, {30, 1.0});
  mat.law(col::hardening, 1, {40, 0.01, 2.0, 0.02});
  mat.law(col::integration, 1, {1e-14, 0, 0, -1});
  PointSetting setting;
  setting.porosity = 0.2;
  const Records rec = argil_control(mat.columns(), setting);
  const double dmg = 0.1, b = 1.2 * 0.5 * std::exp(-0.5 * dmg), kappa0 = 0.01;
  const Vec6 b_start = vec({0.5, 0.4, 1.0, 0.1, -0.05, 0.02});

  // The plastic-branch stress on its surface: p = 3 with the deviator scaled.
  const Vec6 dev = vec({0.8, -0.3, -0.5, 0.4, 0.2, -0.3});
  auto branch_f = [&](double mu) {
    MechanismPoint at;
    for (int i = 1; i <= 6; ++i) at.sig(i) = mu * dev(i) + (i <= 3 ? 3.0 : 0.0);
    at.dt = 1.0;
    at.elastic_cut = false;
    double k = kappa0;
    MechanismResult m;
    CriterionMechanism{rec, 3}(at, k, m);
    return m;
  };
  double lo = 0.0, hi = 20.0;
  for (int it = 0; it < 200; ++it) {
    const double mid = 0.5 * (lo + hi);
    (branch_f(mid).f < 0.0 ? lo : hi) = mid;
  }
  // The energy release of the damage branch at the strain exp(d) C0 B of its stress, and its
  // derivative by the strain through the branch (the damage grows along it).
  Vec6 eps_b = mech::product(undamaged_compliance(3, rec.par), b_start);
  for (double& e : eps_b.a) e *= std::exp(dmg);
  const double y_start = damage_energy(b_start, eps_b);
  const Vec6 dy = mech::product(damaged_stiffness(3, rec.par, std::exp(-dmg)), energy_weighted(eps_b));
  Vec6 grows;
  for (int i = 1; i <= 6; ++i) grows(i) = dy(i) + energy_weighted(b_start)(i);

  auto start_at = [&](double mu, double threshold) {
    Carried c;
    for (int i = 1; i <= 6; ++i)
      c.sig(i) = (1.0 + b) * (mu * dev(i) + (i <= 3 ? 3.0 : 0.0)) + b * b_start(i);
    c.eps_damage = b_start;
    c.damage_a = threshold;
    c.damage_b = dmg;
    c.hardening = kappa0;
    return c;
  };
  auto step_from = [&](const Carried& start, const Vec6& deps) {
    Carried c = start;
    SubstepIncrements d;
    d.deps = deps;
    d.dtime = 1.0;
    int iterations = 0;
    const int r = argil_damage_plastic_step(d, c, rec, 3, NonLocal{}, iterations, nullptr);
    return std::make_pair(r, c);
  };
  auto tangent_at = [&](const Carried& start, const Carried& end, double status) {
    std::array<double, nstate> st{};
    st[0] = end.hardening;
    st[1] = end.damage_a;
    st[2] = status;
    st[4] = end.damage_b;
    for (int i = 1; i <= 6; ++i) st[4 + i] = end.eps_damage(i);
    // The branch stress of the end less the start's share of it, exp(-dd) B_start.
    TangentStep step;
    const double shrink = std::exp(start.damage_b - end.damage_b);
    for (int i = 1; i <= 6; ++i)
      step.damage_strained(i) = end.eps_damage(i) - shrink * start.eps_damage(i);
    Mat6 tangent;
    EXPECT_EQ(argil_tangent(end.sig, 0.0, rec, FView<const double, 1>(st.data(), nstate), 3, tangent,
                            step),
              TangentOutcome::written);
    return tangent;
  };
  const MechanismResult on = branch_f(lo);
  auto direction = [](const Vec6& a, const Vec6& c, double size) {
    const double na = mech::norm(a), nc = mech::norm(c);
    Vec6 v;
    for (int i = 1; i <= 6; ++i) v(i) = size * (a(i) / na + (nc > 0.0 ? c(i) / nc : 0.0));
    return v;
  };
  struct Case {
    const char* what;
    double mu, threshold;
    Vec6 deps;
    int result;
  };
  const Vec6 none;
  Vec6 unloading = direction(on.n, none, -1e-7);
  // Loading both: the yield value grows along the elastic stress of the plastic branch Dp n,
  // the energy release along `grows`; each part of the increment is normal to the other's
  // gradient.
  Mat6 Dp;
  {
    double n = 0, nu = 0.25, nu2 = 0, g2 = 0, beta = 0;
    argil_elastic_matrix(3, Dp, 1000, n, nu, nu2, g2, 0.0, beta);
  }
  auto normal_part = [](const Vec6& a, const Vec6& c) {
    const double f = mech::dot(a, c) / mech::dot(c, c);
    Vec6 v;
    for (int i = 1; i <= 6; ++i) v(i) = a(i) - f * c(i);
    return v;
  };
  const Vec6 yields = mech::product(Dp, on.df_dsig);
  const Vec6 both = direction(normal_part(yields, grows), normal_part(grows, yields), 1e-7);
  const std::vector<Case> cases = {
      {"plastic branch yielding", lo, 1.0, direction(on.n, none, 1e-7), 2},
      {"elastic", lo, 1.0, unloading, 0},
      {"damage branch damaging", 0.5 * lo, y_start, direction(grows, none, 1e-7), 1},
      {"both", lo, y_start, both, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Carried start = start_at(k.mu, k.threshold);
    const auto [r, end] = step_from(start, k.deps);
    ASSERT_EQ(r, k.result);
    if (r % 2 == 0) {
      EXPECT_EQ(end.damage_b, dmg);
    }
    const Mat6 tangent = tangent_at(start, end, r == 0 ? 1.0 : -r);
    Mat6 want;
    const double h = 1e-9;
    for (int j = 1; j <= 6; ++j) {
      Vec6 up = k.deps, down = k.deps;
      up(j) += h;
      down(j) -= h;
      const auto [ru, eu] = step_from(start, up);
      const auto [rd, ed] = step_from(start, down);
      ASSERT_EQ(ru, k.result);
      ASSERT_EQ(rd, k.result);
      for (int i = 1; i <= 6; ++i) want(i, j) = (eu.sig(i) - ed.sig(i)) / (2 * h);
    }
    const double scale = largest_entry(want);
    for (int j = 1; j <= 6; ++j)
      for (int i = 1; i <= 6; ++i) EXPECT_NEAR(tangent(i, j), want(i, j), 1e-3 * scale) << i << "," << j;
    if (r % 2 == 1) {
      const Mat6 without = tangent_at(start, end, r == 1 ? 1.0 : -2.0);
      Mat6 correction, differences;
      for (int q = 0; q < 36; ++q) {
        correction.a[q] = tangent.a[q] - without.a[q];
        differences.a[q] = want.a[q] - without.a[q];
      }
      const double size = largest_entry(differences);
      EXPECT_GT(size, 1e-3 * scale);
      for (int j = 1; j <= 6; ++j)
        for (int i = 1; i <= 6; ++i)
          EXPECT_NEAR(correction(i, j), differences(i, j), (r == 1 ? 1e-5 : 1e-3) * size)
              << "correction " << i << "," << j;
    }
  }
}

// The turn of aniso_stress at general angles: the stress turned to the material axes (the
// scale undone with the factors returned) keeps the invariants of the stress -- trace, J2 and
// the determinant of its tensor -- and a uniaxial stress along a material axis m_k, or a shear
// in the plane of two of them, becomes that component in the material axes, with
// m1 = (cos a cos b, sin a cos b, -sin b), m2 = (-sin a, cos a, 0), m3 = (cos a sin b,
// sin a sin b, cos b) (b = 0 in two dimensions).
TEST(BeddingTurn, AtAGeneralAngleKeepsTheInvariantsAndAxes) {
  auto tensor_of = [](const Vec6& s) {
    return std::array<std::array<double, 3>, 3>{
        {{s(1), s(4), s(6)}, {s(4), s(2), s(5)}, {s(6), s(5), s(3)}}};
  };
  auto invariants = [&](const Vec6& s) {
    const auto t = tensor_of(s);
    const double i1 = t[0][0] + t[1][1] + t[2][2];
    double j2 = 0.0;
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) {
        const double d = t[i][k] - (i == k ? i1 / 3.0 : 0.0);
        j2 += 0.5 * d * d;
      }
    const double det = t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
                       t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
                       t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0]);
    return std::array<double, 3>{i1, j2, det};
  };
  // The stress of the dyad u v^T + v u^T, times tau (u = v: a uniaxial stress 2 tau).
  auto dyad = [](const std::array<double, 3>& u, const std::array<double, 3>& v, double tau) {
    double t[3][3];
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) t[i][k] = tau * (u[i] * v[k] + v[i] * u[k]);
    return vec({t[0][0], t[1][1], t[2][2], t[0][1], t[1][2], t[0][2]});
  };
  const double a1 = 1.7, a2 = 0.6;
  for (int ndim : {3, 2}) {
    for (auto [alpha, beta] : std::vector<std::pair<double, double>>{{0.7, -1.1}, {2.3, 0.45}}) {
      SCOPED_TRACE(std::to_string(ndim) + "-D, alpha " + std::to_string(alpha));
      const double bb = ndim == 3 ? beta : 0.0;
      const std::array<std::array<double, 3>, 3> m = {
          {{std::cos(alpha) * std::cos(bb), std::sin(alpha) * std::cos(bb), -std::sin(bb)},
           {-std::sin(alpha), std::cos(alpha), 0.0},
           {std::cos(alpha) * std::sin(bb), std::sin(alpha) * std::sin(bb), std::cos(bb)}}};
      const Vec6 sig = vec({3.0, 1.5, 2.2, 0.4, -0.7, 0.9});
      Vec6 turned = sig, f;
      aniso_stress(turned, a1, a2, alpha, beta, ndim, f);
      for (int i = 1; i <= 6; ++i) turned(i) /= f(i);
      const auto want = invariants(sig), got = invariants(turned);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * (1.0 + std::fabs(want[k]))) << k;

      // Axis pairs (k, l) and the component of the material axes they are (system order).
      const int pairs[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {0, 2}};
      for (int q = 0; q < 6; ++q) {
        Vec6 s = dyad(m[pairs[q][0]], m[pairs[q][1]], 0.5 * 1.3);
        Vec6 g;
        aniso_stress(s, a1, a2, alpha, beta, ndim, g);
        const double component = q < 3 ? 1.3 : 0.65;
        for (int i = 1; i <= 6; ++i)
          EXPECT_NEAR(s(i), i == q + 1 ? component * g(i) : 0.0, 1e-12) << q << ": " << i;
      }
    }
  }
}
