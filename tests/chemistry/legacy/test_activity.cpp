#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "chemistry/legacy/activity.hpp"
#include "legacy_fixture.hpp"

using namespace porvane;
using namespace porvane::chem::legacy;

namespace {

struct Sp {
  double a = 0, b = 0, z = 0;
};

// A definition of the given phases (model, species); primaries are species 1..nc, the
// secondaries the rest.
chem_def def_of(const std::vector<std::pair<int, std::vector<Sp>>>& phases, int nc) {
  chem_def d;
  int next = 1;
  for (const auto& [model, species] : phases) {
    phase_record p;
    p.name_phase_2 = model;
    p.ns_phase = static_cast<int>(species.size());
    p.ind_conc = next;
    next += p.ns_phase;
    for (const Sp& s : species) p.species.push_back({s.a, s.b, s.z, "s"});
    d.phases.push_back(p);
  }
  d.nphases = static_cast<int>(d.phases.size());
  d.ns_total = next - 1;
  d.nc = nc;
  d.nrequi = d.ns_total - nc;
  d.nsecond = std::max(1, d.nrequi);
  d.ind_prim = FArray<int, 1>(nc);
  for (int j = 1; j <= nc; ++j) d.ind_prim(j) = j;
  d.ind_second = FArray<int, 1>(d.nsecond);
  for (int k = 1; k <= d.nrequi; ++k) d.ind_second(k) = nc + k;
  return d;
}

struct Activities {
  FArray<double, 1> acti, gamma;
  FArray<double, 2> dlga_p, dlga_s;
};

Activities activities(const chem_def& d, const FArray<double, 1>& conc) {
  Activities r{FArray<double, 1>(d.ns_total, -9.0), FArray<double, 1>(d.ns_total, -9.0),
               FArray<double, 2>(d.ns_total, d.nc), FArray<double, 2>(d.ns_total, d.nrequi)};
  ActivityWork w(d);
  Channels ch;
  calc_activity_global(ch, d, conc, r.acti, r.gamma, w, r.dlga_p, r.dlga_s);
  return r;
}

// A matrix of the given extents, every value v.
FArray<double, 2> filled(int rows, int cols, double v) {
  FArray<double, 2> m(rows, cols);
  std::fill(m.values().begin(), m.values().end(), v);
  return m;
}

FArray<double, 1> conc_of(const std::vector<double>& v) {
  FArray<double, 1> c(static_cast<idx_t>(v.size()));
  c.values() = v;
  return c;
}

TEST(LegacyActivity, DebyeHuckelAndDaviesValues) {
  constexpr double A = 0.5092, B = 0.3283;
  struct Case {
    const char* what;
    Sp s;
    double ionic;
    double lgamma;
  };
  const double r = std::sqrt(0.01);
  const std::vector<Case> table = {
      {"limiting law, z = 1", {0, 0, 1}, 0.01, -A * 0.1},
      {"limiting law, z = -2", {0, 0, -2}, 0.01, -4 * A * 0.1},
      {"neutral species", {4, 0.1, 0}, 0.2, 0.1 * 0.2},
      {"extended law", {9, 0, 1}, 0.01, -A * r / (1 + B * 9 * r)},
      {"Truesdell-Jones", {5.4, 0.05, -2}, 0.3,
       -4 * A * std::sqrt(0.3) / (1 + B * 5.4 * std::sqrt(0.3)) + 0.05 * 0.3},
      // Davies: B a = 1 and b = 0.3 A z^2.
      {"Davies, z = 2", {1 / B, 0.3 * A * 4, 2}, 0.1,
       -A * 4 * (std::sqrt(0.1) / (1 + std::sqrt(0.1)) - 0.3 * 0.1)},
      {"pure water", {4, 0.1, 2}, 0.0, 0.0},
      {"below the floor", {4, 0.1, 2}, 1e-21, 0.0},
  };
  for (const Case& c : table) {
    const TjCoefficient tj = tj_coefficients({c.s.a, c.s.b, c.s.z, "s"}, c.ionic);
    EXPECT_NEAR(tj.lgamma, c.lgamma, 1e-14) << c.what;
    EXPECT_NEAR(tj.gamma, std::pow(10.0, c.lgamma), 1e-14) << c.what;
    // d log10 gamma / d I against a central difference (none at I = 0).
    if (c.ionic > 1e-6) {
      const double h = 1e-6 * c.ionic;
      const double num = (tj_coefficients({c.s.a, c.s.b, c.s.z, "s"}, c.ionic + h).lgamma -
                          tj_coefficients({c.s.a, c.s.b, c.s.z, "s"}, c.ionic - h).lgamma) /
                         (2 * h);
      EXPECT_NEAR(tj.dlgamma_di, num, 1e-6 * std::abs(num) + 1e-10) << c.what;
    } else {
      EXPECT_EQ(tj.dlgamma_di, 0.0) << c.what;
    }
  }
}

TEST(LegacyActivity, MonovalentPairAtOneHundredthHasIonicStrengthOneHundredth) {
  const chem_def d = def_of({{1, {{0, 0, 1}, {0, 0, -1}}}}, 1);
  const Activities r = activities(d, conc_of({0.01, 0.01}));
  for (int g = 1; g <= 2; ++g) {
    EXPECT_NEAR(std::log10(r.gamma(g)), -0.5092 * 0.1, 1e-14);
    EXPECT_NEAR(r.acti(g), r.gamma(g) * 0.01, 1e-16);
  }
}

TEST(LegacyActivity, WaterOfNeutralSpeciesHasNoIonicStrength) {
  // I = 0: coefficients 1 and only the logarithms of the concentrations in the derivatives.
  const chem_def d = def_of({{1, {{4, 0.1, 0}, {4, 0.1, 0}}}}, 1);
  const Activities r = activities(d, conc_of({0.5, 0.25}));
  EXPECT_EQ(r.gamma(1), 1.0);
  EXPECT_EQ(r.acti(2), 0.25);
  EXPECT_NEAR(r.dlga_p(1, 1), 1 / (0.5 * std::log(10.0)), 1e-14);
  EXPECT_EQ(r.dlga_p(2, 1), 0.0);
  EXPECT_NEAR(r.dlga_s(2, 1), 1 / (0.25 * std::log(10.0)), 1e-14);
  EXPECT_TRUE(std::isfinite(r.dlga_s(1, 1)));
}

TEST(LegacyActivity, IdealAndPurePhases) {
  // Phase 1 pure (species 1, primary), phase 2 ideal (species 2 primary, 3 secondary).
  const chem_def d = def_of({{3, {{0, 0, 0}}}, {2, {{0, 0, 1}, {0, 0, 0}}}}, 2);
  const Activities r = activities(d, conc_of({7.0, 0.2, 0.4}));
  EXPECT_EQ(r.acti(1), 1.0);
  EXPECT_EQ(r.gamma(1), 0.0);
  EXPECT_EQ(r.dlga_p(1, 1), 0.0);
  EXPECT_EQ(r.dlga_s(1, 1), 0.0);
  EXPECT_EQ(r.acti(2), 0.2);
  EXPECT_EQ(r.gamma(2), 1.0);
  const double l = 1 / std::log(10.0);
  EXPECT_NEAR(r.dlga_p(2, 2), l / 0.2, 1e-14);
  EXPECT_EQ(r.dlga_p(2, 1), 0.0);
  EXPECT_EQ(r.dlga_s(2, 1), 0.0);
  EXPECT_NEAR(r.dlga_s(3, 1), l / 0.4, 1e-14);
  EXPECT_EQ(r.dlga_p(3, 2), 0.0);
}

TEST(LegacyActivity, DerivativesOfLogActivitiesAgainstCentralDifferences) {
  // An ideal phase before the water: the water's species are matched by their global
  // numbers 2..5 (species 1 and 2 primary with 3, secondaries 4 and 5).
  const chem_def d = def_of(
      {{2, {{0, 0, 0}}}, {1, {{9, 0, 1}, {5.4, 0.05, -2}, {3.5, 0.1, -1}, {4, 0, 2}}}}, 3);
  const std::vector<double> c0 = {0.3, 2e-3, 1e-3, 4e-4, 5e-3};
  const Activities r = activities(d, conc_of(c0));
  for (int col = 1; col <= d.ns_total; ++col) {
    std::vector<double> up = c0, down = c0;
    // A step of 1e-4 of the concentration: the truncation (h/c)^2 stays near 1e-8 relative,
    // and the rounding of the logarithms (a few 1e-16 over 2h) near 1e-8 too.
    const double h = 1e-4 * c0[static_cast<std::size_t>(col - 1)];
    up[static_cast<std::size_t>(col - 1)] += h;
    down[static_cast<std::size_t>(col - 1)] -= h;
    const Activities ru = activities(d, conc_of(up)), rd = activities(d, conc_of(down));
    for (int g = 1; g <= d.ns_total; ++g) {
      const double num = (std::log10(ru.acti(g)) - std::log10(rd.acti(g))) / (2 * h);
      const double ana = col <= d.nc ? r.dlga_p(g, col) : r.dlga_s(g, col - d.nc);
      EXPECT_NEAR(ana, num, 1e-6 * std::abs(num) + 1e-8) << "species " << g << ", conc " << col;
    }
  }
}

// The operations of one phase write the rows of their phase's species as the global routine
// does, and nothing else: a pure phase (species 1), an ideal one (2, 3) and the water (4 to 6),
// with the primaries 1 to 4 and the secondaries 5 and 6.
TEST(LegacyActivity, OperationsOfOnePhase) {
  const chem_def d = def_of(
      {{3, {{0, 0, 0}}}, {2, {{0, 0, 1}, {0, 0, 0}}}, {1, {{9, 0, 1}, {5.4, 0.05, -2}, {4, 0, 1}}}},
      4);
  const FArray<double, 1> conc = conc_of({7.0, 0.2, 0.4, 2e-3, 1e-3, 4e-4});
  const Activities all = activities(d, conc);
  using Operation = std::function<void(const phase_record&, Activities&, ActivityWork&)>;
  const std::vector<std::pair<int, Operation>> table = {
      {0, [&](const phase_record& p, Activities& r, ActivityWork&) {
         activity_pure_phase(d, p, r.acti, r.gamma, r.dlga_p, r.dlga_s);
       }},
      {1, [&](const phase_record& p, Activities& r, ActivityWork&) {
         activity_ideal_phase(d, p, conc, r.acti, r.gamma, r.dlga_p, r.dlga_s);
       }},
      {2, [&](const phase_record& p, Activities& r, ActivityWork& w) {
         activity_tj_phase(d, p, conc, r.acti, r.gamma, w, r.dlga_p, r.dlga_s);
       }},
  };
  for (const auto& [index, operation] : table) {
    const phase_record& p = d.phases[static_cast<std::size_t>(index)];
    Activities r{FArray<double, 1>(d.ns_total, -9.0), FArray<double, 1>(d.ns_total, -9.0),
                 filled(d.ns_total, d.nc, -9.0), filled(d.ns_total, d.nrequi, -9.0)};
    ActivityWork w(d);
    operation(p, r, w);
    for (int g = 1; g <= d.ns_total; ++g) {
      const bool own = p.holds(g);
      EXPECT_EQ(r.acti(g), own ? all.acti(g) : -9.0) << "phase " << index << ", species " << g;
      EXPECT_EQ(r.gamma(g), own ? all.gamma(g) : -9.0) << "phase " << index << ", species " << g;
      for (int j = 1; j <= d.nc; ++j)
        EXPECT_EQ(r.dlga_p(g, j), own ? all.dlga_p(g, j) : -9.0) << index << " " << g << " " << j;
      for (int k = 1; k <= d.nrequi; ++k)
        EXPECT_EQ(r.dlga_s(g, k), own ? all.dlga_s(g, k) : -9.0) << index << " " << g << " " << k;
    }
  }
  // dI/dc: 1/2 z^2 of the listed species of the phase, 0 for those of other phases.
  FArray<double, 1> di_p(d.nc), di_s(d.nrequi);
  ionic_strength_derivs(d, d.phases[2], di_p, di_s);
  EXPECT_EQ(std::vector<double>(di_p.values().begin(), di_p.values().end()),
            (std::vector<double>{0, 0, 0, 0.5}));
  EXPECT_EQ(std::vector<double>(di_s.values().begin(), di_s.values().end()),
            (std::vector<double>{2, 0.5}));
  ionic_strength_derivs(d, d.phases[1], di_p, di_s);
  EXPECT_EQ(std::vector<double>(di_p.values().begin(), di_p.values().end()),
            (std::vector<double>{0, 0.5, 0, 0}));
  EXPECT_EQ(std::vector<double>(di_s.values().begin(), di_s.values().end()),
            (std::vector<double>{0, 0}));
}

// Without secondary species there are no activities to compute: one line on the echo channel
// of the definition, and nothing written.
TEST(LegacyActivity, NothingToComputeWithoutSecondarySpecies) {
  const chem_def d = def_of({{1, {{9, 0, 1}, {4, 0, -1}}}}, 2);
  test::LegacyFiles f;
  Activities r{FArray<double, 1>(2, -9.0), FArray<double, 1>(2, -9.0), filled(2, 2, -9.0),
               FArray<double, 2>(2, 0)};
  ActivityWork w(d);
  calc_activity_global(f.ch(), d, conc_of({1e-3, 1e-3}), r.acti, r.gamma, w, r.dlga_p, r.dlga_s);
  EXPECT_EQ(f.read("fort.902"),
            " It is not necessary to    calculate activities (calc_activity_global), return\n");
  for (double v : r.acti.values()) EXPECT_EQ(v, -9.0);
  for (double v : r.dlga_p.values()) EXPECT_EQ(v, -9.0);
}

}  // namespace
