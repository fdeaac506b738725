#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/fatal.hpp"
#include "channels_fixture.hpp"
#include "flow/law_frame.hpp"
#include "flow/permeability_update.hpp"

using namespace porvane;
using namespace porvane::flow;
using namespace porvane::flow::test;

namespace {

// One-material mesh of numel elements with all the arrays the update reads.
struct Mesh {
  int ndim, numel, mnval = 2, nhv = 16;
  std::vector<int> imatel, ltype, itycl;
  std::vector<double> parcl, hvar, stress, geom, depve, elangle, elfactor, work;
  FlowParams prm;
  MaterialModelSet models;
  TempChannels tc;

  Mesh(int nd, int ne) : ndim(nd), numel(ne) {
    imatel.assign(ne, 1);
    ltype.assign(ne, 1);
    itycl.assign(nicl, 0);
    parcl.assign(mpar * nicl, 0.0);
    hvar.assign(nhv * mnval * ne, 0.0);
    stress.assign(6 * mnval * ne * 2, 0.0);
    geom.assign(8 * mnval * ne, 0.0);
    depve.assign(20 * ne, 0.0);
    elangle.assign(nd * ne, 0.0);
    elfactor.assign((nd + 3) * ne, 0.0);
    for (int e = 0; e < ne; ++e)
      for (int k = 0; k < nd; ++k) elfactor[e * (nd + 3) + k] = 1.0;
    work.assign(nd * nd, 0.0);
    prm.ndim = nd;
    prm.ed.mnval = mnval;
    prm.ioptpl = 1;
    prm.iordpor = 1;
    prm.iordperm = 5;
    prm.iordtherm = 11;
  }
  FView<double, 3> P() { return view<3>(parcl, mpar, nicl, 1); }
  FView<double, 2> D() { return view<2>(depve, 20, numel); }
  void law(int v, std::vector<double> p7) {
    itycl[icl::intrinsic_perm - 1] = v;
    for (std::size_t k = 0; k < p7.size(); ++k) P()(static_cast<int>(k + 1), 7, 1) = p7[k];
  }
  PermArrays arrays() {
    PermArrays a;
    a.imatel = view<1>(imatel, numel);
    a.ltype = view<1>(ltype, numel);
    models = MaterialModelSet::read({view<2>(std::as_const(itycl), nicl, 1),
                                     view<3>(std::as_const(parcl), mpar, nicl, 1)});
    a.models = &models;
    a.hvar = view<3>(hvar, nhv, mnval, numel);
    a.stress = view<4>(stress, 6, mnval, numel, 2);
    a.geom = view<3>(geom, 8, mnval, numel);
    a.depve = view<2>(depve, 20, numel);
    a.elangle = view<2>(elangle, ndim, numel);
    a.elfactor = view<2>(elfactor, ndim + 3, numel);
    a.work = view<2>(work, ndim, ndim);
    return a;
  }
  void run(int nstep = 1, int nstepint = 1) { upd_permeability(tc.ch(), prm, arrays(), nstep, nstepint); }
  double k(int pos, int el = 1) { return D()(prm.iordperm + pos - 1, el); }
};

}  // namespace

TEST(PermeabilityUpdate, PorosityLaws) {
  Mesh m(2, 1);
  m.D()(1, 1) = 0.3;
  // phi0 = 0: the base permeabilities times the element multipliers.
  m.law(1, {1e-18, 2e-18, 0, 0.0});
  m.elfactor[0] = 3.0;
  m.run();
  EXPECT_NEAR(m.k(1), 3e-18, 1e-30);
  EXPECT_EQ(m.k(3), 2e-18);
  m.elfactor[0] = 1.0;
  // Kozeny at phi = phi0: factor 1; at another porosity the Kozeny-Carman ratio.
  m.law(1, {1e-18, 2e-18, 0, 0.3});
  m.run();
  EXPECT_NEAR(m.k(1), 1e-18, 1e-30);
  m.D()(1, 1) = 0.4;
  m.run();
  EXPECT_NEAR(m.k(1), 1e-18 * std::pow(0.4 / 0.3, 3) * std::pow(0.7 / 0.6, 2), 1e-30);
  // Exponential law.
  m.law(2, {1e-18, 2e-18, 0, 0.3, 0, 10.0});
  m.run();
  EXPECT_NEAR(m.k(3), 2e-18 * std::exp(1.0), 1e-30);
  // Variant 3 at phi0 takes the exponential branch and sets the retention factor 1.
  m.D()(1, 1) = 0.3;
  m.law(3, {1e-18, 2e-18, 0, 0.3, 0, 10.0});
  m.run();
  EXPECT_NEAR(m.k(1), 1e-18, 1e-30);
  EXPECT_EQ(m.elfactor[2], 1.0);
  // Volumetric-strain law below its threshold: no permeability.
  m.law(7, {1e-18, 2e-18, 0.01, 0.3});
  m.D()(4, 1) = -0.005;  // ev = 0.005 <= P3
  m.run();
  EXPECT_EQ(m.k(1), 0.0);
  EXPECT_EQ(m.k(3), 0.0);
}

// Rotation keeps trace and determinant; a quarter turn swaps the principal values.
TEST(PermeabilityUpdate, RotationInvariants) {
  Mesh m(2, 1);
  m.law(1, {1e-18, 4e-18});
  m.elangle[0] = std::numbers::pi / 2;
  m.run();
  EXPECT_NEAR(m.k(1), 4e-18, 1e-30);
  EXPECT_NEAR(m.k(3), 1e-18, 1e-30);
  EXPECT_NEAR(m.k(2), 0.0, 1e-30);
  m.elangle[0] = 0.7;
  m.run();
  EXPECT_NEAR(m.k(1) + m.k(3), 5e-18, 1e-30);
  EXPECT_NEAR(m.k(1) * m.k(3) - m.k(2) * m.k(2), 4e-36, 1e-48);
  EXPECT_EQ(m.work[2], m.k(2));  // the work matrix holds the last tensor (upper triangle)

  Mesh c(3, 1);
  c.law(1, {1e-18, 3e-18, 5e-18});
  c.elangle = {0.3, -0.8, 1.1};
  c.run();
  const double k11 = c.k(1), k12 = c.k(2), k22 = c.k(3), k13 = c.k(4), k23 = c.k(5), k33 = c.k(6);
  EXPECT_NEAR(k11 + k22 + k33, 9e-18, 1e-30);
  const double det = k11 * (k22 * k33 - k23 * k23) - k12 * (k12 * k33 - k23 * k13) + k13 * (k12 * k23 - k22 * k13);
  EXPECT_NEAR(det, 15e-54, 1e-66);
  // alpha = pi/2 about z alone swaps k1 and k2.
  c.elangle = {std::numbers::pi / 2, 0.0, 0.0};
  c.run();
  EXPECT_NEAR(c.k(1), 3e-18, 1e-30);
  EXPECT_NEAR(c.k(3), 1e-18, 1e-30);
  EXPECT_NEAR(c.k(6), 5e-18, 1e-30);
}

TEST(PermeabilityUpdate, LaterStepsKeepUnchangedElements) {
  Mesh m(2, 2);
  m.law(2, {1e-18, 1e-18, 0, 0.3, 0, 10.0});
  m.D()(1, 1) = m.D()(1, 2) = 0.3;
  m.run();
  m.D()(2, 1) = 0.3;
  m.D()(1, 1) = 0.3 + 1e-16;  // change too small
  m.D()(2, 2) = 0.3;
  m.D()(1, 2) = 0.35;
  m.D()(m.prm.iordperm, 1) = -1.0;  // marks whether element 1 was recomputed
  m.prm.iupdpor = 1;
  m.run(5, 1);
  EXPECT_EQ(m.k(1, 1), -1.0);
  EXPECT_NEAR(m.k(1, 2), 1e-18 * std::exp(0.5), 1e-30);
  // Without porosity updates or mechanics nothing is recomputed after the first step.
  m.prm.iupdpor = 0;
  m.D()(1, 2) = 0.4;
  const double before = m.k(1, 2);
  m.run(5, 1);
  EXPECT_EQ(m.k(1, 2), before);
  // The first step of an interval recomputes all.
  m.run(5, 5);
  EXPECT_NEAR(m.k(1, 2), 1e-18 * std::exp(1.0), 1e-30);
}

TEST(PermeabilityUpdate, JointAndFractureLaws) {
  Mesh m(2, 1);
  m.law(16, {1.0, 1.0, 0, 0.0, 0, 4.0});
  m.geom[4] = 1e-4;     // initial mechanical aperture, fifth value of the first point
  m.hvar[1] = 0.5e-4;   // current aperture below it
  m.elangle[0] = 0.4;
  m.run();
  const double e = 0.5e-4 * 0.5e-4 / std::pow(4.0, 2.5);
  EXPECT_NEAR(m.k(1), e * e / 12.0, 1e-30);
  EXPECT_EQ(m.elangle[0], 0.0);
  m.hvar[1] = 3e-4;  // opened: e0 + (E - E0)
  m.run();
  const double e2 = 1e-8 / 32.0 + 2e-4;
  EXPECT_NEAR(m.k(1), e2 * e2 / 12.0, 1e-22);

  FractureInput f;
  f.b0 = 1e-6, f.a = 0.1, f.eps0 = 1e-3, f.bmax = 1e-3;
  f.p1 = 1e-18, f.p2 = 2e-18, f.p3 = 3e-18;
  f.phi0 = 0.2, f.phi = 0.2, f.b = 5.0, f.variant = 5, f.ndim = 2;
  f.eps = 5e-4;
  EXPECT_EQ(perm_fracture(f).fa, 1.0);
  f.eps = 2e-3;
  const double w = 1e-6 + 1e-3 * 0.1, u = w * w * w / 12.0 / 0.1;
  EXPECT_NEAR(perm_fracture(f).fa, 1.0 + u / 1e-18, 1e-9 * (u / 1e-18));
  EXPECT_NEAR(perm_fracture(f).fb, 1.0 + u / 2e-18, 1e-9 * (u / 2e-18));
  f.variant = 4;
  EXPECT_EQ(perm_fracture(f).fb, 1.0);
  f.eps = 1.0;  // the aperture is limited to bmax
  EXPECT_NEAR(perm_fracture(f).fa, 1.0 + 1e-9 / 12.0 / 0.1 / 1e-18, 1e-3);
}

TEST(PermeabilityUpdate, StressLawAndItsStop) {
  Mesh m(3, 1);
  m.law(6, {1e-18, 1e-18, 1e-18, 0.3, 0, 0.5, 0.001, 0, 2.0});
  m.prm.ioptdispl = 1;
  m.D()(4, 1) = -0.002;  // ev = 0.002 > P7
  // Only the first of two slots holds a stress: the mean divides by both.
  m.stress[0] = -2.0;
  m.stress[1] = -4.0;
  m.stress[2] = -6.0;
  m.run();
  const double s1 = -1.0;
  const double fa = 1.0 + 2.0 * std::exp(-0.5 * s1) * (1.0 - std::exp((0.002 - 0.001) / -0.001)) / 1e-18;
  EXPECT_NEAR(m.k(1), 1e-18 * fa, 1e-9 * 1e-18 * fa);
  m.prm.ioptdispl = 0;
  EXPECT_THROW(m.run(), RunStop);
}

TEST(PermeabilityUpdate, ThermalRefreshAndFaults) {
  Mesh m(2, 1);
  m.prm.ioptpl = 0;
  m.prm.iopttemp = 1;
  m.P()(3, 9, 1) = 2.0;
  m.P()(4, 9, 1) = 0.03;
  m.P()(5, 9, 1) = 0.6;
  m.D()(1, 1) = 0.4;
  m.run();
  EXPECT_NEAR(m.D()(11, 1), std::pow(2.0, 0.6) * std::pow(0.03, 0.4), 1e-14);
  EXPECT_NEAR(m.D()(12, 1), std::pow(2.0, 0.6) * std::pow(0.6, 0.4), 1e-14);
  // A Kozeny law at porosity 1 is refused instead of dividing by zero.
  Mesh k(2, 1);
  k.law(1, {1e-18, 1e-18, 0, 0.3});
  k.D()(1, 1) = 1.0;
  EXPECT_THROW(k.run(), RunStop);
}
