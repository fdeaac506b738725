#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chemistry/legacy/activity.hpp"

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
  calc_activity_global(d, conc, r.acti, r.gamma, w, r.dlga_p, r.dlga_s);
  return r;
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
    const double h = 1e-6 * c0[static_cast<std::size_t>(col - 1)];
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

}  // namespace
