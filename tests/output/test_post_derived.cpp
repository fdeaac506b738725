// Stress and strain invariants, effective stresses and the piezometric head.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "output/piezometric_head.hpp"
#include "elements/strains.hpp"
#include "output/post_derived.hpp"
#include "output_fixture.hpp"

namespace porvane {
namespace {

// The Lode angles expected below are ±pi/6.
constexpr double pi = 3.14159265358979323846;

// Components are xx, yy, zz followed by the three shears. `p`, `j` and `theta` are the expected
// mean stress (compression positive), J and Lode angle.
struct LodeCase {
  const char* what;
  double s[6];
  double p, j, theta;
};

TEST(StressInvariantsLode, TextbookStates) {
  const double r3 = std::sqrt(3.0);
  // Uniaxial compression -1 gives p = 1/3 and the deviator (-2/3, 1/3, 1/3). J2 = (4/9 + 1/9 +
  // 1/9)/2 = 1/3, so J = 1/√3. A J as small as 1e-6/√3 is expected as zero, with theta 0.
  const LodeCase cases[] = {
      {"uniaxial compression", {-1, 0, 0, 0, 0, 0}, 1.0 / 3, 1 / r3, -pi / 6},
      {"uniaxial tension", {1, 0, 0, 0, 0, 0}, -1.0 / 3, 1 / r3, pi / 6},
      {"hydrostatic compression", {-1, -1, -1, 0, 0, 0}, 1, 0, 0},
      {"two shears", {0, 0, 0, 1, 1, 0}, 0, std::sqrt(2.0), 0},
      {"tension with zx shear", {1, 0, 0, 0, 0, 1}, -1.0 / 3, 2 / r3, -pi / 6},
      {"below the J threshold", {1e-6, 0, 0, 0, 0, 0}, -1e-6 / 3, 0, 0},
  };
  for (const LodeCase& c : cases) {
    // Two elements, two point slots; the second element has one point only.
    std::vector<double> st(6 * 2 * 2, 0.0), out(3 * 2 * 2, -7.0);
    for (int i = 0; i < 6; ++i) st[i] = c.s[i];
    // Offset 12 = 6 components × 2 slots, which is point 1 of element 2.
    for (int i = 0; i < 6; ++i) st[12 + i] = c.s[i];
    std::vector<int> nvalel = {1, 1};
    stress_invariants_lode(FView<const double, 3>(st.data(), 6, 2, 2),
                           FView<const int, 1>(nvalel.data(), 2), 2,
                           FView<double, 3>(out.data(), 3, 2, 2));
    FView<double, 3> o(out.data(), 3, 2, 2);
    for (int e = 1; e <= 2; ++e) {
      EXPECT_NEAR(o(1, 1, e), c.p, 1e-12) << c.what;
      EXPECT_NEAR(o(2, 1, e), c.j, 1e-12) << c.what;
      EXPECT_NEAR(o(3, 1, e), c.theta, 1e-7) << c.what;
      // Slot 2 lies beyond `nvalel`'s one point and still comes out zero, not the -7 it started
      // with.
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(o(k, 2, e), 0.0) << "slot beyond nvalel";
    }
  }
}

TEST(StressInvariants, VolumetricAndDeviatoricStrain) {
  std::vector<double> eps(6, 0.0), out(2, 0.0);
  // A compressive strain of -0.01 in xx is expected as a positive volumetric strain of 0.01.
  eps[0] = -0.01;
  std::vector<int> nvalel = {1};
  stress_invariants(FView<const double, 3>(eps.data(), 6, 1, 1), FView<const int, 1>(nvalel.data(), 1),
                    FView<double, 3>(out.data(), 2, 1, 1));
  EXPECT_NEAR(out[0], 0.01, 1e-15);
  EXPECT_NEAR(out[1], std::sqrt(2.0 / 3.0 * 2 * 1e-4), 1e-15);
}

// One triangle of three nodes whose pressures give element means pl and pg.
struct EffCase {
  const char* what;
  int ioptpg;
  double pl, pg, sat;
  int itycl21, itycl70, itycl6;
  double p27_10, p72_2, p22_6, p6_10;
  double expected_xx;  // of sigma_xx = -2
};

TEST(EffectiveStresses, SaturatedBishopNetAndFrozen) {
  // Worked: with the Bishop switch 1.5 the result is -2 + pg - Sl·(pg - pl) = -2 + 0.1 - 0.6·0.6.
  // Switch 0.5 keeps only the net stress -2 + pg. With pg not solved, `pgcons` 0.1 stands in for
  // pg and pl is ignored.
  const EffCase cases[] = {
      {"saturated, b = 1", 1, 0.3, 0.1, 1.0, 0, 0, 0, 0, 0, 0, 0, -2 + 0.3},
      {"BBM with Bishop switch 1.5", 1, -0.5, 0.1, 0.6, 1, 0, 0, 1.5, 0, 0, 0,
       -2 + 0.1 - 0.6 * (0.1 + 0.5)},
      {"BBM with switch 0.5: net stress", 1, -0.5, 0.1, 0.6, 1, 0, 0, 0.5, 0, 0, 0, -2 + 0.1},
      {"ARGILLITE b = 0.6", 1, 0.3, 0.1, 1, 0, 1, 0, 0, 0.6, 0, 0, -2 + 0.6 * 0.3},
      {"ARGILLITE b = 1.2 keeps P6 of ICL 22", 1, 0.3, 0.1, 1, 0, 1, 0, 0, 1.2, 0.8, 0,
       -2 + 0.8 * 0.3},
      {"gas pressure not solved: pgcons", 0, -0.2, 0.0, 0.5, 0, 0, 0, 0, 0, 0, 0, -2 + 0.1},
      {"frozen at 0 degrees: Pl >= Pi", 1, 0.2, 0.1, 0.95, 0, 0, 18, 0, 0, 0.7, 0, -2 + 0.2},
  };
  for (const EffCase& c : cases) {
    testing::Model m(2, 3, 1, 3, 1);
    m.lnods = {1, 2, 3};
    m.set_unknowns(3, 1);
    m.rd.opts.ioptpl = 1;
    m.rd.opts.ioptpg = c.ioptpg;
    m.rd.opts.iopttemp = 1;
    m.rd.seq.iordpl = 1;
    m.rd.seq.iordpg = 2;
    m.rd.seq.iordt = 3;
    m.rd.info.pgcons = 0.1;
    for (int n = 1; n <= 3; ++n) {
      // Nodal values whose mean is the case's value.
      m.unknown(n, 1) = c.pl + (n - 2) * 0.05;
      m.unknown(n, 2) = c.pg + (n - 2) * 0.01;
      m.unknown(n, 3) = 0.0;
    }
    m.depve_v()(m.rd.seq.iordsl + 3 + 1, 1) = c.sat;
    m.itycl_v()(21, 1) = c.itycl21;
    m.itycl_v()(70, 1) = c.itycl70;
    m.itycl_v()(6, 1) = c.itycl6;
    m.parcl_v()(10, 27, 1) = c.p27_10;
    m.parcl_v()(2, 72, 1) = c.p72_2;
    m.parcl_v()(6, 22, 1) = c.p22_6;
    m.parcl_v()(10, 6, 1) = c.p6_10;
    // yy stays 0, so `eff[1] - eff[0]` = 2 shows xx and yy receive the same pressure term.
    m.stress_v()(1, 1, 1) = -2.0;
    m.stress_v()(4, 1, 1) = 0.7;
    std::vector<double> eff(6, -9.0);
    const PostArrays a = m.arrays();
    const EffectiveStressInput in{a.stress_ip, a.unk2, a.depvn, a.depve, a.mesh.lnods,
                                  a.mesh.nnel, a.nvalel, a.mesh.imatel, a.models};
    effective_stresses(m.rd, in, FView<double, 3>(eff.data(), 6, 1, 1));
    EXPECT_NEAR(eff[0], c.expected_xx, 1e-12) << c.what;
    EXPECT_NEAR(eff[1] - eff[0], 2.0, 1e-12) << c.what << ": yy gets the same pressure";
    EXPECT_EQ(eff[3], 0.7) << c.what << ": shear copied";
  }
}

// A hydrostatic column: p = rho g (h0 - y) gives the head h0 at every node, with gravity
// along -y (scaled by 1e-6 as the run keeps it) and in a rotated frame.
TEST(PiezometricHead, HydrostaticColumnHasEqualHead) {
  // The head is height + p/(rho·g). With p = rho·g·(h0 - height), every node gives h0.
  const double rho = 1000.0, g = 9.81e-6, h0 = 12.5;
  for (const double angle : {0.0, 0.6}) {
    testing::Model m(2, 5, 1, 3, 1);
    m.set_unknowns(1, 1);
    m.rd.opts.ioptpl = 1;
    m.rd.seq.iordpl = 1;
    m.rd.seq.iordrhol = 1;
    // Each node moves by `height` along up and by `lateral` across it. The lateral offset must
    // leave the head unchanged in both frames.
    const double up[2] = {-std::sin(angle), std::cos(angle)};  // opposite to gravity
    m.grav = {-g * up[0], -g * up[1], 0, 0};
    for (int n = 1; n <= 5; ++n) {
      const double height = 2.0 * n, lateral = 0.3 * n * n;
      m.coord_v()(1, n) = height * up[0] + lateral * up[1];
      m.coord_v()(2, n) = height * up[1] - lateral * up[0];
      m.unknown(n, 1) = rho * g * (h0 - height);
      m.depvn_v()(2, 1, n) = rho;
    }
    const PostArrays a = m.arrays();
    for (int n = 1; n <= 5; ++n)
      EXPECT_NEAR(piezometric_head(m.rd, a.unk2, a.depvn, a.grav, a.mesh.coord, n), h0, 1e-9)
          << "angle " << angle << " node " << n;
  }
}

TEST(PiezometricHead, NoGravityCapillaryAndZeroDensity) {
  testing::Model m(2, 1, 1, 3, 1);
  m.set_unknowns(1, 1);
  m.rd.opts.ioptpl = 1;
  m.rd.opts.ioptpc = 1;  // the unknown holds pl - pg
  m.rd.info.pgcons = 0.1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordrhol = 1;
  m.coord = {3, 4};
  m.unknown(1, 1) = 0.0881;
  m.depvn_v()(2, 1, 1) = 1000;
  PostArrays a = m.arrays();
  // No gravity is set on the fixture, yet the head is pl/(9.8e-6·rho) with pl = 0.0881 + `pgcons`
  // 0.1. The coordinates (3, 4) add no elevation term.
  EXPECT_NEAR(piezometric_head(m.rd, a.unk2, a.depvn, a.grav, a.mesh.coord, 1),
              (0.0881 + 0.1) / (9.8e-6 * 1000), 1e-9);
  // A zero liquid density yields a head of exactly 0 instead of a division by zero.
  m.depvn_v()(2, 1, 1) = 0.0;
  a = m.arrays();
  EXPECT_EQ(piezometric_head(m.rd, a.unk2, a.depvn, a.grav, a.mesh.coord, 1), 0.0);
}

}  // namespace
}  // namespace porvane
