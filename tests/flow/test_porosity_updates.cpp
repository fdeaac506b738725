// Per-step porosity updates, the solid-loss source and the mesh coordinate update.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "base/fatal.hpp"
#include "run/mesh_update.hpp"
#include "flow/porosity_updates.hpp"
#include "run/run_control.hpp"

namespace porvane::testing {
namespace {

// A mesh of the tests: the run data and work arrays sized for it.
struct Mesh {
  RunData rd;
  WorkArrays wa;
  Mesh(int ndim, int numnp, int numel, int mnnel, int mnval, int ndf, int ndve) {
    Dimensions& d = rd.dims;
    d.ndim = ndim;
    d.numnp = numnp;
    d.numel = numel;
    d.mnnel = mnnel;
    d.mnval = mnval;
    d.nummat = 2;
    d.ndf = ndf;
    d.numnu = static_cast<long long>(numnp) * ndf;
    d.nstress = 6;
    d.nelstr = numel;
    d.nshp = ndim == 2 ? 21 : (mnval < 2 ? 4 * ndim : 10 * ndim + 10);
    d.nshpip = mnval + (mnval >= 2 ? 1 : 0);
    d.nnpair = mnnel * (mnnel - 1) / 2;
    d.nstrel = ndim == 2 ? 4 : ndim * (ndim + 1) / 2;
    rd.seq.iordpor = 1;
    rd.seq.ndve = ndve;
    rd.ts.epsilon = 1.0;
    auto sz = [](long long n) { return static_cast<std::size_t>(n); };
    wa.coord.assign(sz(ndim * numnp * 2), 0.0);
    wa.lnods.assign(sz(mnnel * numel), 0);
    wa.ltype.assign(sz(numel), 0);
    wa.nnel.assign(sz(numel), 0);
    wa.nvalel.assign(sz(numel), mnval);
    wa.imatel.assign(sz(numel), 1);
    wa.wk06.assign(sz(mnnel), 0);
    wa.wk17.assign(sz(numnp), 0);
    wa.itycl.assign(sz(200 * 2), 0);
    wa.parcl.assign(sz(10 * 200 * 2), 0.0);
    wa.shpdat.assign(sz(d.nshp * d.nshpip * numel), 0.0);
    wa.ipvol.assign(sz(mnval * numel), 0.0);
    wa.nodvol.assign(sz(3 * numnp), 0.0);
    wa.eldir.assign(sz(ndim * numel), 0.0);
    wa.unk.assign(sz(3 * d.numnu), 0.0);
    wa.unk2.assign(sz(3 * d.numnu), 0.0);
    wa.depve.assign(sz(ndve * numel), 0.0);
    wa.depvn.assign(sz(numnp), 0.0);
    wa.stress.assign(sz(6 * mnval * numel * 2), 0.0);
    wa.strwk.assign(sz(6 * mnval * numel), 0.0);
    wa.poresrc.assign(sz(numnp), 0.0);
    wa.porrate.assign(sz(numel), 0.0);
  }
  double& par(int i, int icl, int m) { return wa.parcl_view(rd)(i, icl, m); }
  // The models of the materials as the table holds them now.
  const flow::MaterialModelSet& models() {
    set = flow::MaterialModelSet::read({wa.itycl_view(rd), wa.parcl_view(rd)});
    return set;
  }
  flow::MaterialModelSet set;
  double& dv(int i, int e) { return wa.depve_view(rd)(i, e); }
};

// The unit square as one four-node element with one point (2-D type 3), displacements only.
Mesh unit_square() {
  Mesh m(2, 4, 1, 4, 1, 2, 4);
  m.rd.opts.ioptdispl = 1;
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto coord = m.wa.coord_view(m.rd);
  for (int n = 1; n <= 4; ++n) {
    coord(1, n, 1) = xy[n - 1][0];
    coord(2, n, 1) = xy[n - 1][1];
    m.wa.lnods[static_cast<std::size_t>(n - 1)] = n;
  }
  m.wa.ltype[0] = 3;
  m.wa.nnel[0] = 4;
  return m;
}

// Displacement increment u = (a x, b y) over the step.
void stretch(Mesh& m, double a, double b) {
  auto coord = m.wa.coord_view(m.rd);
  for (int n = 1; n <= 4; ++n) {
    m.wa.unk2[static_cast<std::size_t>(2 * (n - 1))] = a * coord(1, n, 1);
    m.wa.unk2[static_cast<std::size_t>(2 * (n - 1) + 1)] = b * coord(2, n, 1);
  }
}

TEST(PorosityUpdate, StrainWithFullTimeWeightConservesTheSolidVolume) {
  Mesh m = unit_square();
  run::RunScalars sc;
  Channels ch(::testing::TempDir());
  ASSERT_EQ(run_program(ch, [&] { run::compute_element_geometry(ch, m.rd, m.wa, sc); }), 0);
  const double phi0 = 0.3, a = 0.02, b = -0.05;
  m.dv(1, 1) = phi0;
  stretch(m, a, b);
  m.wa.eldir[0] = 0.0;
  flow::PorosityScratch scratch(element_dims(m.rd));
  flow::save_porosity(m.rd, m.wa);
  EXPECT_EQ(m.dv(2, 1), phi0);
  flow::mech_porosity_update(ch, m.rd, m.wa, m.models(), scratch);
  const double vol = a + b;  // volumetric strain of the plane stretch
  const double phi = m.dv(1, 1);
  EXPECT_NEAR((1 - phi) * (1 + vol), 1 - phi0, 1e-14);
  EXPECT_NEAR(m.dv(4, 1), (phi - phi0) / (1 - phi0), 1e-14);
  // Directional strain along the element's direction (angle 0): s = sin(-1.5708),
  // c = cos(-1.5708): o = a c^2 + b s^2.
  const double s = std::sin(-1.5708), c = std::cos(-1.5708);
  EXPECT_NEAR(m.dv(3, 1), a * c * c + b * s * s, 1e-14);

  // A minimum porosity above the result: the porosity holds the minimum, the accumulated
  // change the unbounded value.
  Mesh n = unit_square();
  ASSERT_EQ(run_program(ch, [&] { run::compute_element_geometry(ch, n.rd, n.wa, sc); }), 0);
  n.dv(1, 1) = phi0;
  n.par(5, 7, 1) = 0.5;
  stretch(n, a, b);
  flow::save_porosity(n.rd, n.wa);
  flow::mech_porosity_update(ch, n.rd, n.wa, n.models(), scratch);
  EXPECT_EQ(n.dv(1, 1), 0.5);
  EXPECT_NEAR(n.dv(4, 1), m.dv(4, 1), 1e-15);
}

TEST(PorosityUpdate, StrainAndHeatingConserveTheSolidMass) {
  // Displacements and temperature (third unknown of a node): the solid density follows
  // rho = P2 exp(-3 P3 (T - T0)), so that rho1 (1 - phi1)(1 + m) = rho0 (1 - phi0).
  Mesh m(2, 4, 1, 4, 1, 3, 4);
  m.rd.opts.ioptdispl = 1;
  m.rd.opts.iopttemp = 1;
  m.rd.seq.iordt = 3;
  const double xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  auto coord = m.wa.coord_view(m.rd);
  for (int n = 1; n <= 4; ++n) {
    coord(1, n, 1) = xy[n - 1][0];
    coord(2, n, 1) = xy[n - 1][1];
    m.wa.lnods[static_cast<std::size_t>(n - 1)] = n;
  }
  m.wa.ltype[0] = 3;
  m.wa.nnel[0] = 4;
  m.par(2, 10, 1) = 2700.0;
  m.par(3, 10, 1) = 1e-5;
  m.par(4, 10, 1) = 20.0;
  const double a = 0.01, b = 0.004, t0 = 20.0, t1 = 80.0, phi0 = 0.25;
  for (int n = 1; n <= 4; ++n) {
    const std::size_t i = static_cast<std::size_t>(3 * (n - 1));
    m.wa.unk2[i] = a * xy[n - 1][0];
    m.wa.unk2[i + 1] = b * xy[n - 1][1];
    m.wa.unk[i + 2] = t0;
    m.wa.unk2[i + 2] = t1;
  }
  m.dv(1, 1) = phi0;
  run::RunScalars sc;
  Channels ch(::testing::TempDir());
  ASSERT_EQ(run_program(ch, [&] { run::compute_element_geometry(ch, m.rd, m.wa, sc); }), 0);
  flow::PorosityScratch scratch(element_dims(m.rd));
  flow::save_porosity(m.rd, m.wa);
  flow::mech_porosity_update(ch, m.rd, m.wa, m.models(), scratch);
  const double ratio = std::exp(-3 * 1e-5 * (t1 - t0));  // rho1 / rho0
  EXPECT_NEAR(ratio * (1 - m.dv(1, 1)) * (1 + a + b), 1 - phi0, 1e-14);
}

TEST(PorosityUpdate, FirstStepAddsTheDirectionalStrainOfTheDisplacementsPresent) {
  Mesh m = unit_square();
  run::RunScalars sc;
  Channels ch(::testing::TempDir());
  ASSERT_EQ(run_program(ch, [&] { run::compute_element_geometry(ch, m.rd, m.wa, sc); }), 0);
  // Displacements (0, b y) already present; the element's direction (cos, sin) of the angle
  // less 1.5708: along y for the angle 2 x 1.5708.
  const double b = 0.03;
  for (int n = 1; n <= 4; ++n)
    m.wa.unk[static_cast<std::size_t>(2 * (n - 1) + 1)] = b * m.wa.coord_view(m.rd)(2, n, 1);
  m.wa.eldir[0] = 2 * 1.5708;
  m.dv(3, 1) = 0.001;
  flow::PorosityScratch scratch(element_dims(m.rd));
  flow::first_step_strain(ch, m.rd, m.wa, m.models(), scratch);
  const double sn = std::sin(1.5708);
  EXPECT_NEAR(m.dv(3, 1), 0.001 + b * sn * sn, 1e-15);  // normal strain along the direction
  EXPECT_EQ(m.dv(1, 1), 0.0);                 // the porosity itself is not touched
}

TEST(PorosityUpdate, ExcludedElementsKeepTheirPorosity) {
  for (int lt : {9, 16}) {
    Mesh m = unit_square();
    m.wa.ltype[0] = lt;
    m.dv(1, 1) = 0.3;
    m.dv(3, 1) = 0.01;
    stretch(m, 0.02, 0.02);
    Channels ch(::testing::TempDir());
    flow::PorosityScratch scratch(element_dims(m.rd));
    flow::save_porosity(m.rd, m.wa);
    flow::mech_porosity_update(ch, m.rd, m.wa, m.models(), scratch);
    EXPECT_EQ(m.dv(1, 1), 0.3);
    EXPECT_EQ(m.dv(3, 1), 0.01);
    EXPECT_EQ(m.dv(4, 1), 0.0);
  }
}

// Two bars (1,2) and (2,3) of volumes 2 and 1.
Mesh two_bars(double phi1, double phi2) {
  Mesh m(2, 3, 2, 2, 1, 1, 4);
  m.wa.lnods = {1, 2, 2, 3};
  m.wa.ltype = {8, 8};
  m.wa.nnel = {2, 2};
  m.wa.ipvol = {2.0, 1.0};
  m.dv(1, 1) = phi1;
  m.dv(1, 2) = phi2;
  m.rd.ts.dtime = 10.0;
  return m;
}

TEST(PrecipitationUpdate, NodalRatesAreSharedOutWhole) {
  for (auto phis : {std::pair{0.2, 0.4}, std::pair{0.0, 0.0}}) {
    Mesh m = two_bars(phis.first, phis.second);
    m.wa.poresrc = {-0.01, 0.02, -0.005};
    flow::save_porosity(m.rd, m.wa);
    flow::precip_porosity_update(m.rd, m.wa, m.models());
    // Every nodal rate reaches the elements: the element rates times the volumes add up to
    // the nodal rates.
    const double elements = m.wa.porrate[0] * 2.0 + m.wa.porrate[1] * 1.0;
    EXPECT_NEAR(elements, -0.01 + 0.02 - 0.005, 1e-15) << phis.first;
    for (int e = 1; e <= 2; ++e) {
      EXPECT_TRUE(std::isfinite(m.dv(1, e)));
      EXPECT_NEAR(m.dv(1, e), std::max(0.0, std::min(0.9, m.dv(2, e) + m.wa.porrate[static_cast<std::size_t>(e - 1)] * 10.0)),
                  1e-15);
    }
  }
}

TEST(SolidLoss, PorosityIncrementOfAStep) {
  Mesh m = two_bars(0.3, 0.3);
  const double amp = 2e-3, k = 1e-6, rhos = 2700.0, t = 1e5, dt = 1e4;
  m.par(1, 45, 1) = amp;
  m.par(2, 45, 1) = k;
  m.par(2, 10, 1) = rhos;
  m.wa.imatel = {1, 2};  // material 2 has no source
  m.par(2, 10, 2) = rhos;
  m.rd.ts.time = t;
  m.rd.ts.dtime = dt;
  flow::solid_loss_porosity(m.rd, m.wa, m.models());
  // (to the rounding of the porosity 0.3 it is added to)
  EXPECT_NEAR(m.dv(1, 1) - 0.3, dt * amp * k * std::exp(-k * t) / rhos, 1e-16);
  EXPECT_EQ(m.dv(1, 2), 0.3);
}

TEST(SolidLoss, WaterRowsLoseThePoreWaterOfTheGrowingPores) {
  Mesh m(2, 3, 2, 2, 1, 1, 6);
  m.wa.lnods = {1, 2, 2, 3};
  m.wa.ltype = {8, 8};
  m.wa.nnel = {2, 2};
  m.wa.ipvol = {2.0, 1.0};
  m.wa.imatel = {1, 2};
  m.rd.opts.ioptpl = 1;
  m.rd.seq.iordpl = 1;
  m.rd.seq.iordsl = 5;  // element-node saturations
  m.dv(5, 1) = 0.5;
  m.dv(6, 1) = 0.7;
  const double amp = 1e-3, k = 2e-6, rhos = 2500.0;
  m.par(1, 45, 1) = amp;
  m.par(2, 45, 1) = k;
  m.par(2, 10, 1) = rhos;
  m.rd.ts.time = 5e4;
  m.rd.ts.dtime = 5e4;
  std::vector<double> grhs(3, 0.0);
  flow::solid_loss_terms(m.rd, m.wa, m.models(), grhs);
  const double j = amp * k * std::exp(-k * 1e5) / rhos;
  const double per_node = -1000.0 * 0.6 * j * 2.0 / 2;
  EXPECT_NEAR(grhs[0], per_node, 1e-20);
  EXPECT_NEAR(grhs[1], per_node, 1e-20);
  EXPECT_EQ(grhs[2], 0.0);
}

TEST(MeshUpdate, CoordinatesFollowTheStepAndMidSideNodesStayOnTheEdges) {
  // A six-node triangle (2-D type 12), coordinates updated after the step.
  Mesh m(2, 6, 1, 6, 3, 2, 4);
  m.rd.opts.iupdc = 1;
  m.rd.opts.ioptdispl = 1;
  m.wa.lnods = {1, 2, 3, 4, 5, 6};
  m.wa.ltype = {12};
  m.wa.nnel = {6};
  const double xy[6][2] = {{0, 0}, {2, 0}, {0, 2}, {1, 0}, {1, 1}, {0, 1}};
  auto coord = m.wa.coord_view(m.rd);
  for (int n = 1; n <= 6; ++n)
    for (int k = 1; k <= 2; ++k) coord(k, n, 1) = xy[n - 1][k - 1];
  // Old level 0.1 everywhere; new level moves the corners by (0.2, 0.1) more and node 4 by
  // something else.
  for (int n = 1; n <= 6; ++n)
    for (int k = 1; k <= 2; ++k) {
      const std::size_t i = static_cast<std::size_t>(2 * (n - 1) + k - 1);
      m.wa.unk[i] = 0.1;
      m.wa.unk2[i] = 0.1 + (k == 1 ? 0.2 : 0.1);
    }
  m.wa.unk2[2 * 3] = 0.9;  // node 4, x
  run::update_coords(m.rd, m.wa);
  for (int n : {1, 2, 3}) {
    EXPECT_NEAR(coord(1, n, 1), xy[n - 1][0] + 0.2, 1e-15);
    EXPECT_NEAR(coord(2, n, 1), xy[n - 1][1] + 0.1, 1e-15);
    EXPECT_EQ(coord(1, n, 2), xy[n - 1][0]);  // the reference before the update
  }
  EXPECT_NEAR(coord(1, 4, 1), 0.5 * (coord(1, 1, 1) + coord(1, 2, 1)), 1e-15);
  EXPECT_NEAR(coord(2, 5, 1), 0.5 * (coord(2, 2, 1) + coord(2, 3, 1)), 1e-15);
  EXPECT_NEAR(coord(1, 6, 1), 0.5 * (coord(1, 1, 1) + coord(1, 3, 1)), 1e-15);

  // iupdc = 2: the reference is taken at the first pass of a step only.
  m.rd.opts.iupdc = 2;
  m.wa.coord.resize(2 * 6 * 3);
  auto coord3 = m.wa.coord_view(m.rd);
  m.rd.ts.iter = 3;
  const double before = coord3(1, 1, 2);
  run::update_coords(m.rd, m.wa);
  EXPECT_EQ(coord3(1, 1, 2), before);
}

}  // namespace
}  // namespace porvane::testing
