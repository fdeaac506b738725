// The atmospheric boundary model: the daily integral of the ISUN 1 radiation, the seepage
// quadratic, derivatives against central differences, the refusals and the node listing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "boundary/atm_boundary.hpp"
#include "boundary_fixture.hpp"

namespace porvane::boundary::test {

namespace {

using std::numbers::pi;

// A harmonic table of constant variables: Ta 20, Pga 0.1, RH 0.6, Rm 300, n 0.5, rain r,
// wind u, long-wave 350, transmissivity 0.7.
struct AtmTable {
  int nrow = 8, ncol;
  std::vector<double> v;
  explicit AtmTable(int cols, double rain = 1e-5, double wind = 2.0) : ncol(cols), v(8 * cols, 0.0) {
    const double mean[9] = {20.0, 0.1, 0.6, 300.0, 0.5, rain, wind, 350.0, 0.7};
    for (int k = 1; k <= cols / 2; ++k) v[(2 * k - 1) * nrow + 1] = mean[k - 1];
  }
  FView<const double, 2> view() const { return {v.data(), nrow, ncol}; }
};

// Kind-5 parameters: latitude 0.7, heights 2 and 0.01, gas density 1.2, albedos 0.3 and 0.1,
// transfer coefficients, factors 1.
std::vector<double> kind5(int isun, double p11 = 1e-6) {
  std::vector<double> p(40, 0.0);
  p[0] = 0.7;
  p[3] = 2.0;
  p[4] = 0.01;
  p[5] = 1.0;
  p[6] = 1.2;
  p[7] = 0.3;
  p[8] = 0.1;
  p[9] = 1e-3;
  p[10] = p11;
  p[11] = 1.0;
  p[12] = 1.0;
  p[13] = 1.0;
  p[18] = isun;
  p[19] = 5.0;
  p[20] = 0.01;
  return p;
}

// A node state whose saturation, gas density and vapour fraction depend smoothly on the
// unknowns, with consistent derivatives.
AtmNodeState state(double pl, double pg, double t) {
  AtmNodeState s;
  s.pl = pl;
  s.pg = pg;
  s.t = t;
  s.sl = {0.5 + 0.3 * std::tanh(pl), 0.3 / std::cosh(pl) / std::cosh(pl), 0.0, 0.0};
  s.rhog = {1.2 + 5.0 * (pg - 0.1) - 0.002 * t, 0.0, 5.0, -0.002};
  s.omega = {0.01 + 0.0005 * t + 0.002 * pl, 0.002, 0.0, 0.0005};
  return s;
}

AtmContext context(const AtmTable& t) {
  AtmContext c;
  c.atmdata = t.view();
  c.rootname = "col";
  return c;
}

}  // namespace

using AtmBoundary = ScratchChannels;

TEST(AtmRadiation, HourlyIsun1StepsIntegrateToTheDailyTotal) {
  // Around a solstice the declination is stationary, so the daily total changes by less than
  // 1e-3 within the day.
  const double p2 = 0.0, phi = 0.7, sunshine = 0.4;
  const double noon = atm_year / 4.0 + 0.3 * 86400.0;
  const double p3 = noon;
  const double delta = -0.4059635840139 * std::sin(2 * pi * (noon - p2) / atm_year);
  const double n_day = std::acos(-std::tan(phi) * std::tan(delta)) * 86400.0 / pi;
  const double gam = 2 * pi * (noon - 8812800.0 - p2) / atm_year;
  const double es = 1.00011 + 0.034221 * std::cos(gam) + 0.00128 * std::sin(gam) +
                    0.000719 * std::cos(2 * gam) + 7.7e-5 * std::sin(2 * gam);
  const double a = std::abs(std::sin(phi - delta));
  const double g = 683.5 * n_day * (0.52 * sunshine + 0.29 * std::cos(phi)) * es * (1 + a);
  double total = 0.0;
  for (int h = -12; h < 12; ++h) {
    const double t = noon + h * 3600.0 + 1.0;
    const double rs = sun_radiation_isun1(t, 3600.0, phi, p2, p3, sunshine);
    EXPECT_GE(rs, 0.0);
    if (h * 3600.0 + 3601.0 < -n_day / 2 || h * 3600.0 + 1.0 > n_day / 2) {
      EXPECT_EQ(rs, 0.0) << h;
    }
    total += rs * 3600.0;
  }
  EXPECT_NEAR(total / g, 1.0, 1e-3);
  // A step longer than a day spreads the total evenly; at a polar night nothing shines.
  EXPECT_NEAR(sun_radiation_isun1(noon, 2 * 86400.0, phi, p2, p3, sunshine) * 86400.0 / g, 1.0, 1e-3);
  EXPECT_EQ(sun_radiation_isun1(noon, 3600.0, 1.5, p2, p3, sunshine), 0.0);
  // The argument of the day length is clamped: the midnight sun shines all day.
  const double midnight_sun = sun_radiation_isun1(noon + 43000.0, 3600.0, -1.5, p2, p3, sunshine);
  EXPECT_TRUE(std::isfinite(midnight_sun));
  EXPECT_GT(midnight_sun, 0.0);
}

TEST_F(AtmBoundary, SeepageQuadraticJoinsTheRainAndTheLinearOutflow) {
  AtmTable t(14);
  AtmModelState st;
  flow::HeatLawMemory heat;
  const std::vector<double> p = kind5(2, -2e-3);
  const double h = 0.01, pga = 0.1;
  auto jl = [&](double pl) {
    return -atm_boundary(ch(), context(t), p, 0.0, 3600.0, state(pl, 0.1, 15.0), st, heat).liquid_in;
  };
  const double rain = 1e-5;
  EXPECT_NEAR(jl(pga - h - 0.05), -rain, 1e-18);
  EXPECT_NEAR(jl(pga + h + 0.05), 2e-3 * (h + 0.05) - rain, 1e-15);
  const double e = 1e-9;
  for (double join : {pga - h, pga + h}) {
    EXPECT_NEAR(jl(join - e), jl(join + e), 1e-11);
    const double slope_lo = (jl(join - e) - jl(join - 3 * e)) / (2 * e);
    const double slope_hi = (jl(join + 3 * e) - jl(join + e)) / (2 * e);
    EXPECT_NEAR(slope_lo, slope_hi, 1e-6);
  }
}

TEST_F(AtmBoundary, DerivativesAgreeWithCentralDifferences) {
  struct Case {
    int ncol, isun;
    double slope;
  };
  for (const Case c : {Case{14, 2, 0.0}, Case{16, 4, 0.0}, Case{18, 0, 0.0}, Case{18, 1, 0.3}}) {
    AtmTable t(c.ncol);
    std::vector<double> p = kind5(c.isun);
    p[14] = c.slope;
    flow::HeatLawMemory heat;
    AtmModelState st;
    const double x0[3] = {0.05, 0.12, 18.0};
    auto flows = [&](const double* x) {
      return atm_boundary(ch(), context(t), p, 2.0e6, 3600.0, state(x[0], x[1], x[2]), st, heat);
    };
    const AtmFlows f0 = flows(x0);
    for (int k = 0; k < 3; ++k) {
      const double h = k == 2 ? 1e-4 : 1e-6;
      double xp[3] = {x0[0], x0[1], x0[2]}, xm[3] = {x0[0], x0[1], x0[2]};
      xp[k] += h;
      xm[k] -= h;
      const AtmFlows fp = flows(xp), fm = flows(xm);
      auto d = [&](const flow::LawValue& v) { return k == 0 ? v.dpl : k == 1 ? v.dpg : v.dt; };
      auto check = [&](const flow::LawValue& v0, double vp, double vm, const char* what) {
        const double fd = (vp - vm) / (2 * h);
        EXPECT_NEAR(d(v0), fd, 1e-6 * (1.0 + std::abs(fd))) << what << " k=" << k << " isun=" << c.isun;
      };
      check(f0.water, fp.water.value, fm.water.value, "water");
      check(f0.air, fp.air.value, fm.air.value, "air");
      check(f0.energy, fp.energy.value, fm.energy.value, "energy");
    }
  }
}

TEST_F(AtmBoundary, RefusesSunAndSlopeWithoutTheEighteenColumnTable) {
  AtmTable t(14);
  AtmModelState st;
  flow::HeatLawMemory heat;
  for (int isun : {0, 1, 5}) {
    EXPECT_THROW(atm_boundary(ch(), context(t), kind5(isun), 0.0, 60.0, state(0, 0.1, 15), st, heat),
                 RunStop);
  }
  std::vector<double> p = kind5(2);
  p[14] = 0.2;
  EXPECT_THROW(atm_boundary(ch(), context(t), p, 0.0, 60.0, state(0, 0.1, 15), st, heat), RunStop);
  EXPECT_EQ(text(111), std::string(4, ' ').substr(0, 0) +
                           " file ATM must have 18 columns\n file ATM must have 18 columns\n"
                           " file ATM must have 18 columns\n file ATM must have 18 columns\n");
  AtmTable t18(18);
  EXPECT_THROW(atm_boundary(ch(), context(t18), kind5(6), 0.0, 60.0, state(0, 0.1, 15), st, heat),
               RunStop);
}

TEST_F(AtmBoundary, NodeListingGoesToAFileOfItsOwn) {
  AtmTable t(14);
  AtmModelState st;
  flow::HeatLawMemory heat;
  AtmContext c = context(t);
  c.listing_node = 301;
  c.nstep = 1;
  c.facttime = 60.0;
  const AtmFlows f = atm_boundary(ch(), c, kind5(3), 0.0, 120.0, state(0, 0.1, 15), st, heat);
  c.nstep = 2;
  atm_boundary(ch(), c, kind5(3), 120.0, 120.0, state(0, 0.1, 15), st, heat);
  EXPECT_EQ(atm_listing_file("col", 301), "col_atm_flux_301.out");
  const std::string s = file("col_atm_flux_301.out");
  const std::string header = "Atmosferic boundary fluxes (positive=enters) for node:  301\n" +
                             std::string(14, ' ') + "Time" + std::string(85, ' ') + "Water" +
                             std::string(15, ' ') + "Gas" + std::string(66, ' ') + "Energy\n";
  ASSERT_EQ(s.substr(0, header.size()), header);
  // Three header records, then one record of 14 values per call; the first value is the
  // step's end in output units, the sixth the water flow.
  std::vector<std::string> lines;
  for (std::size_t a = 0, b; (b = s.find('\n', a)) != std::string::npos; a = b + 1)
    lines.push_back(s.substr(a, b - a));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].size(), 14u * 18u);
  EXPECT_DOUBLE_EQ(std::stod(lines[3].substr(0, 18)), 2.0);
  EXPECT_NEAR(std::stod(lines[3].substr(5 * 18, 18)), f.water.value, 1e-9 * std::abs(f.water.value));
  EXPECT_DOUBLE_EQ(std::stod(lines[4].substr(0, 18)), 4.0);
  EXPECT_EQ(text(501), "");
}

TEST_F(AtmBoundary, VegetationReadsEveryTableWidthAndStaysFiniteWithoutWind) {
  std::vector<double> p(40, 0.0);
  p[0] = 2.0;   // P1, P2: heights
  p[1] = 0.1;
  p[2] = 1.0;   // P3
  p[3] = 100.0; // P4..P7: radiation factor
  p[4] = 1.0;
  p[5] = 50.0;
  p[6] = 500.0;
  p[8] = 0.2;   // breakpoints K, L, C
  p[9] = 0.4;
  p[10] = 0.9;
  p[13] = 1.0;
  p[14] = 0.5;
  p[15] = 0.001;
  p[16] = 1.0;
  p[17] = 1.0;
  for (int cols : {14, 16, 18}) {
    AtmTable t(cols);
    AtmModelState st;
    const AtmExtFlows f = atm_boundary_ext(ch(), context(t), p, 0.0, 60.0, state(0.0, 0.1, 20.0), st);
    EXPECT_NE(f.transpiration, 0.0) << cols;
    EXPECT_DOUBLE_EQ(f.water.value, -f.transpiration);
    EXPECT_DOUBLE_EQ(st.vars[atm_wind], 2.0);
    // Derivative with respect to Pl against a central difference (saturation 0.5 lies in the
    // flat part of the stress factor).
    const double h = 1e-6;
    const double fp = atm_boundary_ext(ch(), context(t), p, 0.0, 60.0, state(h, 0.1, 20.0), st).water.value;
    const double fm = atm_boundary_ext(ch(), context(t), p, 0.0, 60.0, state(-h, 0.1, 20.0), st).water.value;
    EXPECT_NEAR(f.water.dpl, (fp - fm) / (2 * h), 1e-6 * std::abs(f.water.dpl) + 1e-18);
  }
  AtmTable calm(14, 1e-5, 0.0);
  AtmModelState st;
  const AtmExtFlows f = atm_boundary_ext(ch(), context(calm), p, 0.0, 60.0, state(0.0, 0.1, 20.0), st);
  EXPECT_EQ(f.transpiration, 0.0);
  EXPECT_TRUE(std::isfinite(f.energy.value));
  EXPECT_DOUBLE_EQ(f.rain, 1e-5);
}

}  // namespace porvane::boundary::test
