// The element loop: the system it assembles in both storages, excavated elements, the working
// gravity, failed elements, and its own laws (construction law, ice pressure, choice of the
// mechanical routine).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "assembly_fixture.hpp"
#include "../mechanics/elastic_test_model.hpp"
#include "base/fatal.hpp"
#include "base/fortran_format.hpp"
#include "base/lapack.hpp"
#include "system/band_solvers.hpp"
#include "elements/flow_kernels.hpp"
#include "assembly/element_loop.hpp"
#include "mechanics/advanced_models.hpp"

namespace porvane::testing {
namespace {

using assembly::assembly_failed;
using assembly::assembly_ok;

// ---------------------------------------------------------------------------------------------
// A heat-conducting bar: the loop assembles A = K + M/dt and grhs = -(K T_new + M (T_new -
// T_old)/dt), K the conductance of the bar (lam/h per element), M the lumped heat capacity
// rho c h/2 per element and node.  The conductance is checked against the formula and against
// the element library's conductance matrix of each element.
TEST(ElementLoopHeatBar, AssemblesConductanceAndStorageOfTheFormula) {
  const int n = 4;
  const double len = 2.0, h = len / n, lam = 2.0, rho = 2700.0, cs = 1000.0, dt = 1.0e4;
  LoopOptions o;
  o.iopttemp = 1;
  o.dtime = dt;
  auto lp = bar_1d(n, len, o);
  LoopProblem& p = *lp;
  p.par(3, 10) = 0.0;
  p.par(7, 10) = 0.0;
  p.par(1, 10) = cs;
  p.par(2, 10) = rho;
  p.set_elements(0.0, 0.0, lam, lam);
  const int dof = p.rd.seq.iordt;
  std::vector<double> told(n + 1), tnew(n + 1);
  for (int i = 1; i <= n + 1; ++i) {
    told[i - 1] = p.u_old(i, dof) = 10.0 + i;
    tnew[i - 1] = p.u_new(i, dof) = 10.0 + i + 0.1 * i * i;
  }
  ASSERT_EQ(p.assemble(), assembly_ok);

  // The same conductance from the element library: products of the element's single point,
  // then the conductance matrix with the identity tensor.
  const ElementDims ed = element_dims(p.rd);
  std::vector<double> kdense((n + 1) * (n + 1), 0.0), gp(std::max(ed.npairs, 1)), m(4);
  for (int e = 1; e <= n; ++e) {
    std::fill(gp.begin(), gp.end(), 0.0);
    const auto gradn = view<3>(std::as_const(p.wa.shpdat), ed.ngradn1, ed.ngradn2, p.rd.dims.numel);
    const auto volgp = view<2>(std::as_const(p.wa.ipvol), ed.mnval, p.rd.dims.numel);
    point_gradient_products(1, 2, gradn_column(element_gradn(gradn, e), 1), volgp(1, e), 1,
                            FView<double, 2>(gp.data(), 1, ed.npairs));
    conductance_matrix_pre(1, 2, FView<const double, 2>(gp.data(), 1, ed.npairs), FView<double, 2>(m.data(), 2, 2));
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) kdense[(e - 1 + a) * (n + 1) + (e - 1 + b)] += lam * m[b * 2 + a];
  }

  for (int i = 1; i <= n + 1; ++i) {
    const double cap = rho * cs * h / 2.0 * ((i == 1 || i == n + 1) ? 1.0 : 2.0);
    double r = cap * (tnew[i - 1] - told[i - 1]) / dt;
    for (int j = 1; j <= n + 1; ++j) {
      double kij = 0.0;
      if (i == j) kij = (i == 1 || i == n + 1 ? 1.0 : 2.0) * lam / h;
      else if (std::abs(i - j) == 1) kij = -lam / h;
      EXPECT_NEAR(kdense[(i - 1) * (n + 1) + (j - 1)], kij, 1e-12 * lam / h) << i << "," << j;
      const double aij = kij + (i == j ? cap / dt : 0.0);
      EXPECT_NEAR(p.entry(p.eq(i, dof), p.eq(j, dof)), aij, 1e-10 * (lam / h + cap / dt)) << i << "," << j;
      r += kij * tnew[j - 1];
    }
    EXPECT_NEAR(p.wa.grhs[i - 1], -r, 1e-10 * std::abs(r) + 1e-9) << "node " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// The same problem gives the same matrix and right-hand side in band and in block-sparse
// storage.
struct StorageCase {
  const char* name;
  int ioptpl, iopttemp;
};
class ElementLoopStorage : public ::testing::TestWithParam<StorageCase> {};

std::unique_ptr<LoopProblem> storage_problem(const StorageCase& c, int isolve) {
  LoopOptions o;
  o.ioptpl = c.ioptpl;
  o.iopttemp = c.iopttemp;
  o.isolve = isolve;
  o.dtime = 1.0e3;
  o.epsilon = o.theta = 0.5;
  auto lp = quads_2d(3, 2, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3, 0.6, 1.8);
  p.wa.grav[1] = p.wa.grav[3] = -10.0;
  for (int i = 1; i <= p.rd.dims.numnp; ++i) {
    if (c.ioptpl == 1) {
      p.u_old(i, p.rd.seq.iordpl) = 0.1 - 0.01 * i;
      p.u_new(i, p.rd.seq.iordpl) = 0.1 - 0.012 * i;
    }
    if (c.iopttemp == 1) {
      p.u_old(i, p.rd.seq.iordt) = 20.0 + 0.5 * i;
      p.u_new(i, p.rd.seq.iordt) = 20.0 + 0.7 * i;
    }
  }
  return lp;
}

TEST_P(ElementLoopStorage, BandAndBlockSparseGiveTheSameSystem) {
  auto band = storage_problem(GetParam(), isolve_band_lu);
  auto sparse = storage_problem(GetParam(), isolve_cgs_sparse);
  ASSERT_EQ(band->assemble(), assembly_ok);
  ASSERT_EQ(sparse->assemble(), assembly_ok);
  const auto a = band->dense(), b = sparse->dense();
  double amax = 0.0;
  for (double x : a) amax = std::max(amax, std::abs(x));
  ASSERT_GT(amax, 0.0);
  for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1e-12 * amax) << "entry " << k;
  for (std::size_t k = 0; k < band->wa.grhs.size(); ++k)
    EXPECT_NEAR(band->wa.grhs[k], sparse->wa.grhs[k], 1e-12 * (1.0 + std::abs(band->wa.grhs[k])));
}

INSTANTIATE_TEST_SUITE_P(Problems, ElementLoopStorage,
                         ::testing::Values(StorageCase{"heat", 0, 1}, StorageCase{"liquid_and_heat", 1, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Excavated elements (construction law mode -1) add a unit diagonal for every unknown of each
// of their inactive nodes, in both storages: a node of two excavated elements receives 2.
class ElementLoopExcavation : public ::testing::TestWithParam<int> {};

TEST_P(ElementLoopExcavation, InactiveNodesGetUnitDiagonalsInBothStorages) {
  LoopOptions o;
  o.iopttemp = 1;
  o.nummat = 2;
  o.isolve = GetParam();
  o.dtime = 1.0e4;
  // Elements 2 and 3 (nodes 2-3 and 3-4) are excavated.
  auto lp = bar_1d(3, 3.0, o, {1, 2, 2});
  LoopProblem& p = *lp;
  p.par(1, 50, 2) = -1.0;
  p.set_elements(0.0, 0.0, 2.0, 2.0);
  auto& act = p.wa.node_activity;
  act[0] = 1000;
  act[1] = 1000 - 1;
  act[2] = -2;
  act[3] = -1;
  ASSERT_EQ(p.assemble(), assembly_ok);
  const int t = p.rd.seq.iordt;
  EXPECT_EQ(p.entry(p.eq(3, t), p.eq(3, t)), 2.0);
  EXPECT_EQ(p.entry(p.eq(4, t), p.eq(4, t)), 1.0);
  EXPECT_EQ(p.entry(p.eq(3, t), p.eq(4, t)), 0.0);
  EXPECT_EQ(p.entry(p.eq(2, t), p.eq(3, t)), 0.0);
  // Node 2 keeps the terms of the active element only: conductance 2/1 and its storage.
  EXPECT_NEAR(p.entry(p.eq(2, t), p.eq(2, t)), p.entry(p.eq(1, t), p.eq(1, t)), 1e-12);
  EXPECT_EQ(p.wa.grhs[2], 0.0);
  EXPECT_EQ(p.wa.grhs[3], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Storages, ElementLoopExcavation,
                         ::testing::Values(isolve_band_lu, isolve_cgs_sparse),
                         [](const auto& i) { return i.param == isolve_band_lu ? "band" : "block_sparse"; });

// ---------------------------------------------------------------------------------------------
// The working gravity that the time loop sets (ramped over a loading interval) reaches the
// element terms, the construction law scales it per element, and the loop leaves it as it
// found it.
std::unique_ptr<LoopProblem> column(double working, double reference, int mode) {
  LoopOptions o;
  o.ioptpl = 1;
  o.dtime = 1.0;
  auto lp = bar_1d(3, 3.0, o);
  LoopProblem& p = *lp;
  p.rd.ts.timei = 0.0;
  p.rd.ts.timef = 2.0;  // the step ends half-way through the interval
  p.par(1, 50) = mode;
  p.par(3, 50) = 1.0;
  p.set_elements(1e-12, 0.3);
  p.wa.grav[0] = working;
  p.wa.grav[1] = reference;
  for (int i = 1; i <= 4; ++i) p.u_old(i, 1) = p.u_new(i, 1) = 0.1;
  return lp;
}

TEST(ElementLoopGravity, WorkingGravityReachesTheTermsAndIsRestored) {
  auto ramped = column(-5.0, -10.0, 0);
  ASSERT_EQ(ramped->assemble(), assembly_ok);
  EXPECT_EQ(ramped->wa.grav[0], -5.0);
  EXPECT_EQ(ramped->wa.grav[1], -10.0);
  double rmax = 0.0;
  for (double r : ramped->wa.grhs) rmax = std::max(rmax, std::abs(r));
  ASSERT_GT(rmax, 0.0);  // uniform pressure under gravity: the liquid flows

  // The same working gravity with another reference gives the same system.
  auto same = column(-5.0, -5.0, 0);
  ASSERT_EQ(same->assemble(), assembly_ok);
  EXPECT_EQ(same->wa.grhs, ramped->wa.grhs);
  EXPECT_EQ(same->dense(), ramped->dense());

  // The full gravity gives another one.
  auto full = column(-10.0, -10.0, 0);
  ASSERT_EQ(full->assemble(), assembly_ok);
  EXPECT_NE(full->wa.grhs, ramped->wa.grhs);

  // Gradual gravity (mode 1, exponent 1) at half the interval: half the working gravity.
  auto gradual = column(-10.0, -10.0, 1);
  ASSERT_EQ(gradual->assemble(), assembly_ok);
  EXPECT_EQ(gradual->wa.grhs, ramped->wa.grhs);
  EXPECT_EQ(gradual->loop->state().gfactor, 0.5);
  EXPECT_EQ(gradual->wa.grav[0], -10.0);

  // Gradual gravity on top of the ramp of the time loop: the two factors multiply.
  auto both = column(-5.0, -10.0, 1);
  ASSERT_EQ(both->assemble(), assembly_ok);
  auto quarter = column(-2.5, -10.0, 0);
  ASSERT_EQ(quarter->assemble(), assembly_ok);
  EXPECT_EQ(both->wa.grhs, quarter->wa.grhs);
  EXPECT_EQ(both->wa.grav[0], -5.0);
}

// ---------------------------------------------------------------------------------------------
// With the liquid unknown tanh(Pl), an element whose time-weighted mean or one of whose nodal
// values leaves (-1, 1) cannot be assembled: the loop reports a failed iteration and adds
// nothing undefined.
struct TanhCase {
  const char* name;
  double u1, u2;  // new values of the two nodes of element 1
  int expected;
};
class ElementLoopFailure : public ::testing::TestWithParam<TanhCase> {};

TEST_P(ElementLoopFailure, TanhUnknownOutsideItsRangeFailsTheIteration) {
  const TanhCase c = GetParam();
  LoopOptions o;
  o.ioptpl = 1;
  o.ioptpc = 2;
  o.plcons = 0.0;
  auto lp = bar_1d(3, 3.0, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3);
  for (int i = 1; i <= 4; ++i) p.u_old(i, 1) = p.u_new(i, 1) = 0.2;
  p.u_new(1, 1) = c.u1;
  p.u_new(2, 1) = c.u2;
  EXPECT_EQ(p.assemble(), c.expected);
  for (double r : p.wa.grhs) EXPECT_TRUE(std::isfinite(r));
  for (double a : p.wa.gmat) EXPECT_TRUE(std::isfinite(a));
  // The next assembly starts afresh.
  p.u_new(1, 1) = p.u_new(2, 1) = 0.2;
  EXPECT_EQ(p.assemble(), assembly_ok);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementLoopFailure,
    ::testing::Values(TanhCase{"inside", 0.5, -0.5, assembly_ok},
                      TanhCase{"element_mean_outside", 1.2, 1.1, assembly_failed},
                      TanhCase{"element_mean_at_one", 1.0, 1.0, assembly_failed},
                      TanhCase{"one_node_outside", 1.0, 0.2, assembly_failed}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Laws of the element loop.
struct FactorCase {
  int mode;
  double p3, p4, p5, trel, f;
};
TEST(ConstructionLaw, FactorOfEveryMode) {
  const FactorCase cases[] = {
      {1, 0.0, 0.0, 0.0, 0.25, 0.25},    // exponent <= 1e-10 taken as 1: linear growth
      {1, 2.0, 0.0, 0.0, 0.5, 0.25},
      {1, 2.0, 0.0, 0.0, 0.0, 0.0},      // nothing before the interval
      {1, 1.0, 0.0, 0.0, 1.0, 1.0},      // full gravity at the end
      {2, 0.0, 0.0, 0.0, 0.25, 0.75},    // all three taken as 1: 1 - trel
      {2, 0.0, 0.0, 0.0, 1.0, 0.0},      // stresses released at the end
      {2, 1.0, 0.8, 0.4, 0.5, 0.6},
      {2, 1.0, 0.8, 0.4, -0.1, 1.0},
      {0, 3.0, 3.0, 3.0, 0.5, 1.0},
      {3, 3.0, 3.0, 3.0, 0.5, 1.0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(assembly::construction_factor(c.mode, c.p3, c.p4, c.p5, c.trel), c.f)
        << "mode " << c.mode << " trel " << c.trel;
  EXPECT_EQ(assembly::construction_mode(-1.7), -1);
  EXPECT_EQ(assembly::construction_mode(-0.5), 0);
  EXPECT_EQ(assembly::construction_mode(2.9), 2);
}

TEST(MechanicalChoice, AdvancedAndTangentRoutines) {
  std::vector<int> ity(200, 0);
  std::vector<double> par(2000, 0.0);
  const FView<const int, 2> itycl(ity.data(), 200, 1);
  const FView<const double, 3> parcl(par.data(), 10, 200, 1);
  auto choice = [&](int repeat) { return assembly::mech_choice(itycl, parcl, 1, repeat); };
  auto c = choice(0);
  EXPECT_FALSE(c.advanced);
  EXPECT_FALSE(c.elastic);
  par[0] = 1.0;  // parcl(1, 1): elastic parameters given
  EXPECT_TRUE(choice(0).elastic);
  for (int k : {70, 71, 81, 90}) {
    std::fill(ity.begin(), ity.end(), 0);
    ity[k - 1] = 1;
    c = choice(1);
    EXPECT_TRUE(c.advanced) << k;
    EXPECT_TRUE(c.tangent) << k;
  }
  // Column 21 alone: the tangent routine only with parcl(5, 27) < 0 and the step not repeated.
  std::fill(ity.begin(), ity.end(), 0);
  ity[20] = 1;
  EXPECT_TRUE(choice(0).advanced);
  EXPECT_FALSE(choice(0).tangent);
  par[(27 - 1) * 10 + 4] = -1.0;
  EXPECT_TRUE(choice(0).tangent);
  EXPECT_FALSE(choice(1).tangent);
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// With displacements: the element means of the strain invariants from the old displacements,
// the nodal velocities of the displacement unknowns, and the gradual release of stresses
// (construction law mode 2) with the gravity falling with them.  No flow equation is solved:
// the flow gate lets no flow or boundary term run.
TEST(ElementLoopMechanics, StrainMeansVelocitiesAndStressRelease) {
  LoopOptions o;
  o.ioptdispl = 1;
  o.dtime = 2.0;
  auto lp = quads_2d(2, 1, o);
  LoopProblem& p = *lp;
  const RunData& rd = p.rd;
  p.par(1, 50) = 2.0;  // p3, p4, p5 = 0, taken as 1: f = 1 - trel
  p.rd.ts.iter = 1;
  p.rd.ts.nstep = 1;
  p.wa.grav = {0.0, -8.0, 0.0, -10.0};
  const double exx = 0.01;
  for (int i = 1; i <= rd.dims.numnp; ++i) {
    const double x = p.wa.coord[static_cast<std::size_t>(2 * (i - 1))];
    p.u_old(i, 1) = exx * x;
    p.u_new(i, 1) = exx * x + 0.002 * i;
    p.u_new(i, 2) = -0.004 * i;
  }
  p.wa.node_activity[2] = -1;  // node 3 is inactive
  auto stress = p.wa.stress_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= 4; ++pt)
      for (int c = 1; c <= 6; ++c) stress(c, pt, e, 1) = -c - 0.1 * pt;
  p.mech.start(rd);
  const std::span<double> reactions = p.mech.reactions();
  ASSERT_EQ(reactions.size(), static_cast<std::size_t>(rd.dims.numnu));
  std::fill(reactions.begin(), reactions.end(), 7.0);
  ASSERT_EQ(p.assemble(), assembly_ok);

  // Uniform extension: invariants -exx and sqrt(2/3 (exx^2 + exx^2)) at every point.
  for (int e = 0; e < rd.dims.numel; ++e) {
    EXPECT_NEAR(p.loop->epsvel()[e], -exx, 1e-14);
    EXPECT_NEAR(p.loop->epsqel()[e], std::sqrt(4.0 / 3.0) * exx, 1e-14);
  }
  const std::size_t nu = static_cast<std::size_t>(rd.dims.numnu);
  for (int i = 1; i <= rd.dims.numnp; ++i) {
    const std::size_t ex = nu + static_cast<std::size_t>(p.eq(i, 1) - 1);
    const std::size_t ey = nu + static_cast<std::size_t>(p.eq(i, 2) - 1);
    EXPECT_NEAR(p.wa.unkaux[ex], i == 3 ? 0.0 : 0.002 * i / 2.0, 1e-15) << i;
    EXPECT_NEAR(p.wa.unkaux[ey], i == 3 ? 0.0 : -0.004 * i / 2.0, 1e-15) << i;
  }
  for (double w : reactions) EXPECT_EQ(w, 0.0);
  // trel = (0 + 2 - 0)/20 = 0.1: the stresses of the interval start times 0.9.
  const auto stress_new = view<3>(p.wa.stress_new, 6, rd.dims.mnval, rd.dims.nelstr);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= 4; ++pt)
      for (int c = 1; c <= 6; ++c) {
        const double s0 = -c - 0.1 * pt;
        EXPECT_EQ(stress(c, pt, e, 2), s0);
        EXPECT_DOUBLE_EQ(stress(c, pt, e, 1), 0.9 * s0);
        EXPECT_DOUBLE_EQ(stress_new(c, pt, e), 0.9 * s0);
      }
  EXPECT_DOUBLE_EQ(p.loop->state().gfactor, 0.9);
  EXPECT_EQ(p.wa.grav[1], -8.0);  // the working gravity of the step, restored
  for (double r : p.wa.grhs) EXPECT_EQ(r, 0.0);
  for (double a : p.wa.gmat) EXPECT_EQ(a, 0.0);
}

// ---------------------------------------------------------------------------------------------
// The mechanical element terms against the stress update.  With the stresses of the current
// iterate from the stress update, the out-of-balance force that the terms put into every
// displacement row must be f_ext - sum B^T stress_new w (no external force here): every strain
// that the stress update holds (the free strains of law column 5, the deviatoric term, the Biot
// term) must be in the residual too, or a converged step would leave the reported stresses out
// of equilibrium.  The nodal reactions receive the same forces with the opposite sign.
struct MechCase {
  const char* name;
  double biot;                 // P7 of elasticity
  double p1, p2, p3, p4;       // suction, pressure, thermal and deviatoric coefficients
};

void PrintTo(const MechCase& c, std::ostream* os) { *os << c.name; }

class MechanicalResidual : public ::testing::TestWithParam<MechCase> {};

// A mechanical problem with liquid pressure and temperature, elastic material E = 100 MPa,
// nu = 0.3 and the coefficients of law column 5.
LoopOptions hm_options() {
  LoopOptions o;
  o.ioptdispl = 1;
  o.ioptpl = 1;
  o.iopttemp = 1;
  o.element_terms = true;
  o.pgcons = 0.1;
  return o;
}
void elastic_material(LoopProblem& p, const MechCase& c) {
  p.par(1, 1) = 100.0;
  p.par(3, 1) = 0.3;
  p.par(7, 1) = c.biot;
  p.par(1, 5) = c.p1;
  p.par(2, 5) = c.p2;
  p.par(3, 5) = c.p3;
  p.par(4, 5) = c.p4;
  p.par(1, 6) = 0.1;  // retention curve: van Genuchten P0, shape 0.5
  p.par(3, 6) = 0.5;
  p.set_elements(1e-18, 0.3);
}
// Integrates the stresses of every point at the current iterate, repeated so that the
// deviatoric term, which reads the stresses of the iterate, settles.
void integrate(LoopProblem& p) {
  std::fill(p.wa.grhs.begin(), p.wa.grhs.end(), 0.0);
  for (int k = 0; k < 60; ++k) {
    const mechanics::StressStatus s = p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {});
    ASSERT_EQ(s.ifail, 0);
  }
}

TEST_P(MechanicalResidual, HoldsEveryStrainOfTheStressUpdate) {
  const MechCase& c = GetParam();
  // Distorted triangles (pressure and temperature change from node to node) and a distorted
  // quadrilateral of the stored strain-displacement form.
  std::vector<std::vector<double>> nodes = {{0.0, 0.0}, {1.1, 0.1}, {1.0, 0.9}, {-0.1, 1.2},
                                            {2.1, 0.4}, {2.3, 1.5}};
  std::vector<LoopProblem::Element> els = {{1, {1, 2, 3}}, {1, {1, 3, 4}}, {2, {2, 5, 6, 3}}};
  LoopProblem p(2, nodes, els, hm_options());
  elastic_material(p, c);
  const RunData& rd = p.rd;
  const int ndim = 2, pl = rd.seq.iordpl, t = rd.seq.iordt;
  for (int i = 1; i <= rd.dims.numnp; ++i) {
    const double x = nodes[static_cast<std::size_t>(i - 1)][0], y = nodes[static_cast<std::size_t>(i - 1)][1];
    p.u_old(i, 1) = 1e-3 * x - 2e-4 * y;
    p.u_old(i, 2) = 5e-4 * y;
    p.u_new(i, 1) = p.u_old(i, 1) + 2e-3 * x * y + 1e-4 * i;
    p.u_new(i, 2) = p.u_old(i, 2) - 3e-3 * x + 4e-4 * y * y;
    // The quadrilateral's nodes (2, 3, 5, 6) share one pressure and temperature change, so
    // that its element means and its nodal values agree.
    const bool quad = i == 2 || i == 3 || i == 5 || i == 6;
    p.u_old(i, pl) = -0.5;
    p.u_new(i, pl) = quad ? -0.62 : -0.5 - 0.03 * i;
    p.u_old(i, t) = 20.0;
    p.u_new(i, t) = quad ? 27.0 : 20.0 + 2.0 * i;
  }
  auto stress = p.wa.stress_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= rd.dims.mnval; ++pt)
      for (int k = 1; k <= 6; ++k) stress(k, pt, e, 1) = -0.3 * k + 0.05 * pt + 0.1 * e;
  integrate(p);
  ASSERT_EQ(p.assemble(), assembly_ok);

  // sum B^T stress_new w from the shape-function derivatives of every point.
  const ElementDims ed = element_dims(rd);
  const auto gradn = view<3>(std::as_const(p.wa.shpdat), ed.ngradn1, ed.ngradn2, rd.dims.numel);
  const auto volgp = view<2>(std::as_const(p.wa.ipvol), ed.mnval, rd.dims.numel);
  const auto stress_new = view<3>(std::as_const(p.wa.stress_new), 6, rd.dims.mnval, rd.dims.nelstr);
  std::vector<double> fint(static_cast<std::size_t>(rd.dims.numnp * ndim), 0.0);
  double scale = 0.0;
  for (int e = 1; e <= rd.dims.numel; ++e) {
    const auto& en = els[static_cast<std::size_t>(e - 1)].nodes;
    for (int pt = 1; pt <= p.wa.nvalel[static_cast<std::size_t>(e - 1)]; ++pt) {
      const double w = volgp(pt, e), sxx = stress_new(1, pt, e), syy = stress_new(2, pt, e),
                   sxy = stress_new(4, pt, e);
      for (std::size_t k = 0; k < en.size(); ++k) {
        const double nx = gradn(static_cast<idx_t>(2 * k + 1), pt, e), ny = gradn(static_cast<idx_t>(2 * k + 2), pt, e);
        const std::size_t r = static_cast<std::size_t>((en[k] - 1) * ndim);
        fint[r] += w * (sxx * nx + sxy * ny);
        fint[r + 1] += w * (sxy * nx + syy * ny);
        scale = std::max(scale, std::abs(w * sxx * nx));
      }
    }
  }
  const FView<const double, 2> reac(p.stress_points->reactions().data(), rd.dims.numnp, rd.dims.ndf);
  for (int i = 1; i <= rd.dims.numnp; ++i)
    for (int a = 1; a <= ndim; ++a) {
      const double r = p.wa.grhs[static_cast<std::size_t>(p.eq(i, a) - 1)];
      const double f = fint[static_cast<std::size_t>((i - 1) * ndim + a - 1)];
      EXPECT_NEAR(r, -f, 1e-11 * scale) << c.name << ": node " << i << " component " << a;
      EXPECT_NEAR(reac(i, a), f, 1e-11 * scale) << c.name << ": node " << i << " component " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(
    LawColumn5, MechanicalResidual,
    ::testing::Values(MechCase{"elastic", 0.0, 0, 0, 0, 0}, MechCase{"biot", 0.8, 0, 0, 0, 0},
                      MechCase{"suction", 0.0, 0.02, 0, 0, 0},
                      MechCase{"liquid pressure", 0.0, 0, 0.015, 0, 0},
                      MechCase{"negative P2", 0.0, 0, -0.015, 0, 0},
                      MechCase{"thermal", 0.0, 0, 0, 1e-4, 0},
                      MechCase{"deviatoric", 0.0, 0, 0, 0, 2e-3},
                      MechCase{"all together", 0.7, 0.02, 0.015, 1e-4, 2e-3}),
    [](const ::testing::TestParamInfo<MechCase>& i) {
      std::string n = i.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      return n;
    });

// The element terms of an advanced material against a central difference of the residual they
// assemble: for every displacement row, the stiffness and the coupling blocks of liquid
// pressure, gas pressure and temperature are minus the change of the row per unit change of
// each unknown, the stresses integrated again by the dispatcher at every perturbed iterate.
// Each block (the displacement columns, and those of each other unknown) within tol of the
// largest entry of that block in the displacement rows.
void expect_tangent_of_residual(LoopProblem& p, double tol) {
  const RunData& rd = p.rd;
  const int ndim = rd.dims.ndim;
  auto residual = [&] {
    for (int k = 0; k < 2; ++k) {
      const mechanics::StressStatus s = p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {});
      EXPECT_EQ(s.ifail, 0);
    }
    EXPECT_EQ(p.assemble(), assembly_ok);
    return p.wa.grhs;
  };
  residual();
  const std::vector<double> a = p.dense();
  const int nu = static_cast<int>(rd.dims.numnu), ndf = rd.dims.ndf;
  auto dof_of = [&](int j) { return (j - 1) % ndf + 1; };
  auto block = [&](int dof) { return static_cast<std::size_t>(dof <= ndim ? 0 : dof); };
  std::vector<double> scale(static_cast<std::size_t>(ndf) + 1, 0.0);
  for (int n = 1; n <= rd.dims.numnp; ++n)  // the displacement rows only
    for (int d = 1; d <= ndim; ++d)
      for (int j = 1; j <= nu; ++j) {
        double& sc = scale[block(dof_of(j))];
        sc = std::max(sc, std::abs(a[static_cast<std::size_t>((p.eq(n, d) - 1) * nu + j - 1)]));
      }
  for (int j = 1; j <= nu; ++j) {
    const int node = (j - 1) / ndf + 1, dof = dof_of(j);
    const double h = dof <= ndim ? 1e-6 : 1e-5;
    const double sc = scale[block(dof)];
    const double x0 = p.u_new(node, dof);
    p.u_new(node, dof) = x0 + h;
    const std::vector<double> rp = residual();
    p.u_new(node, dof) = x0 - h;
    const std::vector<double> rm = residual();
    p.u_new(node, dof) = x0;
    for (int n = 1; n <= rd.dims.numnp; ++n)
      for (int d = 1; d <= ndim; ++d) {
        const int i = p.eq(n, d);
        const double fd = -(rp[static_cast<std::size_t>(i - 1)] - rm[static_cast<std::size_t>(i - 1)]) / (2 * h);
        EXPECT_NEAR(a[static_cast<std::size_t>((i - 1) * nu + j - 1)], fd, tol * sc)
            << "row " << i << " column " << j << " (unknown " << dof << ")";
      }
  }
}

struct TangentCase {
  const char* name;
  double pl;         // liquid pressure about which the nodes vary (gas pressure 0.1)
  bool effective;    // the equivalent pressure of the degree of saturation
  // The time weight of the flow terms: the stress integration converts the point with the
  // degree of saturation at the end of the step whatever it is.
  double epsilon = 1.0;
};

void PrintTo(const TangentCase& c, std::ostream* os) { *os << c.name; }

class AdvancedTangent : public ::testing::TestWithParam<TangentCase> {};

// The problem of the advanced tangent: four triangles of one point (the element means of the
// pressures that the stress update takes are the point values of the coupling blocks), liquid
// pressure and temperature solved, a material served by the elastic test model in the CASM
// slot.
const std::vector<std::vector<double>> advanced_nodes = {{0.0, 0.0}, {1.1, 0.1}, {1.0, 0.9},
                                                         {-0.1, 1.2}, {2.1, 0.4}, {2.3, 1.5}};
const std::vector<LoopProblem::Element> advanced_elements = {
    {1, {1, 2, 3}}, {1, {1, 3, 4}}, {1, {2, 5, 6}}, {1, {2, 6, 3}}};

LoopOptions advanced_options(mechanics::test::ElasticTestModel& model, double epsilon) {
  LoopOptions o = hm_options();
  o.nhv = 30;
  o.models.table[3] = &model;
  o.epsilon = epsilon;
  return o;
}

// The material, the nodal unknowns about c.pl and the start stresses of the problem.
void advanced_state(LoopProblem& p, const TangentCase& c) {
  auto itycl = p.wa.itycl_view(p.rd);
  itycl(mech::icl::casm, 1) = 1;
  p.par(1, mech::icl::casm) = 100.0;  // E, nu, suction and thermal coefficients
  p.par(2, mech::icl::casm) = 0.3;
  p.par(3, mech::icl::casm) = 0.05;
  p.par(4, mech::icl::casm) = 0.01;
  p.par(1, 6) = 0.1;  // retention curve: van Genuchten P0, shape 0.5
  p.par(3, 6) = 0.5;
  if (c.effective) {
    p.par(5, 72) = 1.0;
    p.par(5, 6) = 1.0;  // Sls: the material desaturates
  }
  p.set_elements(1e-18, 0.3);
  const RunData& rd = p.rd;
  const int ipl = rd.seq.iordpl, it = rd.seq.iordt;
  for (int i = 1; i <= rd.dims.numnp; ++i) {
    const double x = advanced_nodes[static_cast<std::size_t>(i - 1)][0];
    const double y = advanced_nodes[static_cast<std::size_t>(i - 1)][1];
    p.u_new(i, 1) = 2e-3 * x * y + 1e-4 * i;
    p.u_new(i, 2) = -3e-3 * x + 4e-4 * y * y;
    p.u_old(i, ipl) = c.pl;
    p.u_new(i, ipl) = c.pl - 0.02 * i;
    p.u_old(i, it) = 20.0;
    p.u_new(i, it) = 20.0 + 2.0 * i;
  }
  auto stress = p.wa.stress_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= rd.dims.mnval; ++pt)
      for (int k = 1; k <= 6; ++k) stress(k, pt, e, 1) = -0.3 * k + 0.05 * pt + 0.1 * e;
}

TEST_P(AdvancedTangent, IsMinusTheDerivativeOfTheAssembledResidual) {
  const TangentCase& c = GetParam();
  mechanics::test::ElasticTestModel model(mech::icl::casm);
  LoopProblem p(2, advanced_nodes, advanced_elements, advanced_options(model, c.epsilon));
  advanced_state(p, c);
  expect_tangent_of_residual(p, 1e-7);
}

// The retention factors of the element data (values ndim + 1 .. ndim + 3, which multiply P1,
// P3 and P4 of the retention curve when the first is positive) reach the stress integration
// and the element terms of an advanced material as they reach the flow: on the path of the
// saturation-weighted effective stress, P1 = 0.05 MPa with the factors (2, 1, 1) on every
// element gives the residual and the matrix of P1 = 0.1 MPa without factors, bit for bit
// (0.05 x 2 is 0.1 to the last bit: the same computation).  P1 = 0.05 MPa without factors
// changes both (the comparison sees the degree of saturation).
TEST(AdvancedRetentionFactors, TheElementTermsTakeTheElementsOwnRetentionCurve) {
  mechanics::test::ElasticTestModel model(mech::icl::casm);
  auto terms = [&](double p1, double factor) {
    LoopProblem p(2, advanced_nodes, advanced_elements, advanced_options(model, 1.0));
    advanced_state(p, TangentCase{"effective", -0.3, true});
    p.par(1, 6) = p1;
    const int ndim = p.rd.dims.ndim;
    auto f = view<2>(p.wa.elanis, ndim + 3, p.rd.dims.numel);
    for (int e = 1; e <= p.rd.dims.numel; ++e) {
      f(ndim + 1, e) = factor;
      f(ndim + 2, e) = f(ndim + 3, e) = factor > 0.0 ? 1.0 : 0.0;
    }
    for (int k = 0; k < 2; ++k)
      EXPECT_EQ(p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {}).ifail, 0);
    EXPECT_EQ(p.assemble(), assembly_ok);
    return std::pair{p.wa.grhs, p.dense()};
  };
  const auto plain = terms(0.1, 0.0), scaled = terms(0.05, 2.0), other = terms(0.05, 0.0);
  EXPECT_TRUE(scaled.first == plain.first) << "residual";
  EXPECT_TRUE(scaled.second == plain.second) << "matrix";
  EXPECT_FALSE(other.first == plain.first);
  EXPECT_FALSE(other.second == plain.second);
}

INSTANTIATE_TEST_SUITE_P(
    TestModel, AdvancedTangent,
    ::testing::Values(TangentCase{"saturated", 0.5, false}, TangentCase{"unsaturated", -0.3, false},
                      TangentCase{"effective", -0.3, true},
                      TangentCase{"effective_half_time_weight", -0.3, true, 0.5}),
    [](const ::testing::TestParamInfo<TangentCase>& i) { return std::string(i.param.name); });

// The rock model ARGILLITE of the build: its tangent and its own coupling columns against the
// residual, with liquid and gas pressure and temperature solved.  The rock is transversely
// isotropic with its bedding turned (0.3 rad), has a suction strain (modulus P3 of ICL 71) and
// a thermal expansion, b = 0.6; every point is loaded in shear from the same start stress.
// Elastic states (no criterion) on the net path, saturated and unsaturated, and on the path of
// the saturation-weighted effective stress, and of the return mapping (ICL 79 variant 2, its
// isotropic predictor with its own suction and thermal strains), and of a freezing soil (the
// ice pressure of the liquid pressure and the temperature in place of the gas pressure); plastic states of perfectly plastic rocks whose
// start stress lies on their surface, Drucker-Prager and Mohr-Coulomb whose cohesion grows with
// the suction (the tangent carries the plastic correction, P4 of ICL 79 = -1, and the suction
// columns the change of the surface): the continuum tangent differs from the derivative of the
// integrated step by terms of the plastic strain of the step, below 1e-3 of each block here
// (an elastic tangent misses by 1e-1, the suction columns without the surface's change by 3e-1).
struct RockTangentCase {
  const char* name;
  double pl;        // start liquid pressure (gas pressure 0.1)
  bool effective;   // P5 of ICL 72: the saturation-weighted effective stress
  int criterion;    // 0 none (elastic), 4 Drucker-Prager, 1 Mohr-Coulomb with suction
  double tol;
  int integration = 1;  // 2: the return mapping (an elastic state of a Mohr-Coulomb rock)
  bool freezing = false;  // the freezing retention law: the ice pressure in place of Pg
  double epsilon = 1.0;   // time weight of the flow terms
};

void PrintTo(const RockTangentCase& c, std::ostream* os) { *os << c.name; }

class ArgilliteTangent : public ::testing::TestWithParam<RockTangentCase> {};

TEST_P(ArgilliteTangent, IsMinusTheDerivativeOfTheAssembledResidual) {
  const RockTangentCase& c = GetParam();
  LoopOptions o = hm_options();
  o.ioptpg = 1;
  o.nhv = 82;
  o.models = mechanics::product_models();
  o.epsilon = c.epsilon;
  std::vector<std::vector<double>> nodes = {{0.0, 0.0}, {1.1, 0.1}, {1.0, 0.9}, {-0.1, 1.2},
                                            {2.1, 0.4}, {2.3, 1.5}};
  std::vector<LoopProblem::Element> els = {{1, {1, 2, 3}}, {1, {1, 3, 4}}, {1, {2, 5, 6}}, {1, {2, 6, 3}}};
  LoopProblem p(2, nodes, els, o);
  auto itycl = p.wa.itycl_view(p.rd);
  constexpr int elastic = 71, coupling = 72, criterion = 73, integration = 79;
  itycl(elastic, 1) = 1;  // E, nu, suction modulus, -, -, n, nu', G'
  const double law[] = {100.0, 0.3, 50.0, 0.0, 0.0, 1.6, 0.25, 30.0};
  for (int k = 1; k <= 8; ++k) p.par(k, elastic) = law[k - 1];
  p.par(2, coupling) = 0.6;
  p.par(5, coupling) = c.effective ? 1.0 : 0.0;
  p.par(9, coupling) = 1e-5;  // thermal expansion in the bedding and normal to it
  p.par(10, coupling) = 2e-5;
  itycl(integration, 1) = c.integration;
  p.par(1, integration) = 1e-12;
  p.par(4, integration) = -1.0;
  p.par(1, 6) = 0.1;  // retention curve: van Genuchten P0, shape 0.5
  p.par(3, 6) = 0.5;
  if (c.effective) p.par(5, 6) = 1.0;  // Sls: the material desaturates
  if (c.freezing) itycl(6, 1) = 18;
  p.set_elements(1e-18, 0.3);
  const RunData& rd = p.rd;
  for (int e = 1; e <= rd.dims.numel; ++e) p.wa.orient[static_cast<std::size_t>(2 * (e - 1))] = 0.3;

  // Start stress of the rock (compression positive): p0 = 1 MPa and the shear tau0 = 0.5 MPa,
  // loaded by a growing shear strain; the system stress holds the pore pressure of the start.
  const double p0 = 1.0, tau0 = 0.5, pg = 0.1;
  // phi 10 degrees and the cohesion that puts the start stress on the surface.
  const bool plastic = c.criterion != 0 && c.integration == 1;
  const double deg = std::acos(-1.0) / 180.0, sp = std::sin(10.0 * deg), cp = std::cos(10.0 * deg);
  itycl(criterion, 1) = c.criterion;
  p.par(1, criterion) = 10.0;
  if (c.criterion == 4) {
    // Drucker-Prager through the compression meridian: J - a p - b c.
    const double a = 6.0 * sp / (std::sqrt(3.0) * (3.0 - sp)), b = 6.0 * cp / (std::sqrt(3.0) * (3.0 - sp));
    p.par(2, criterion) = (tau0 - a * p0) / b;
  }
  if (c.criterion == 1) {
    // Mohr-Coulomb, in pure shear (Lode angle 0): J - p sin(phi) - (c + s tan(phi_b)) cos(phi),
    // phi_b 20 degrees, s the start suction.
    p.par(3, criterion) = 20.0;
    p.par(2, criterion) = (tau0 - p0 * sp) / cp - (pg - c.pl) * std::tan(20.0 * deg);
    if (!plastic) p.par(2, criterion) = 10.0;
  }
  const int ipl = rd.seq.iordpl, ipg = rd.seq.iordpg, it = rd.seq.iordt;
  const double scale = plastic ? 0.01 : 1.0;  // the loading of the step
  for (int i = 1; i <= rd.dims.numnp; ++i) {
    const double x = nodes[static_cast<std::size_t>(i - 1)][0], y = nodes[static_cast<std::size_t>(i - 1)][1];
    p.u_new(i, 1) = scale * (2e-3 * y + 1e-4 * x * y);
    p.u_new(i, 2) = scale * (1e-4 * x - 2e-4 * y * y);
    p.u_old(i, ipl) = c.pl;
    p.u_new(i, ipl) = c.pl - scale * 0.02 * i;
    p.u_old(i, ipg) = pg;
    p.u_new(i, ipg) = pg + scale * 0.01 * i;
    const double t0 = c.freezing ? -5.0 : 20.0;
    p.u_old(i, it) = t0;
    p.u_new(i, it) = t0 + scale * (c.freezing ? -0.2 : 2.0) * i;
  }
  // The pore pressure of the start on the net path (the plastic case is unsaturated).
  const double pore = std::max(pg, c.pl);
  auto stress = p.wa.stress_view(rd);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= rd.dims.mnval; ++pt) {
      for (int k = 1; k <= 3; ++k) stress(k, pt, e, 1) = -p0 - pore - (plastic ? 0.0 : 0.05 * k);
      stress(4, pt, e, 1) = tau0;
    }
  expect_tangent_of_residual(p, c.tol);
}

INSTANTIATE_TEST_SUITE_P(
    ProductModel, ArgilliteTangent,
    ::testing::Values(RockTangentCase{"saturated", 0.5, false, 0, 1e-7},
                      RockTangentCase{"unsaturated", -0.3, false, 0, 1e-7},
                      RockTangentCase{"effective", -0.3, true, 0, 1e-7},
                      RockTangentCase{"effective_half_time_weight", -0.3, true, 0, 1e-7, 1, false, 0.5},
                      RockTangentCase{"drucker_prager_unsaturated", -0.3, false, 4, 1e-3},
                      RockTangentCase{"mohr_coulomb_suction", -0.3, false, 1, 1e-3},
                      RockTangentCase{"return_mapping_unsaturated", -0.3, false, 1, 1e-7, 2},
                      RockTangentCase{"freezing", -0.3, false, 0, 1e-7, 1, true}),
    [](const ::testing::TestParamInfo<RockTangentCase>& i) { return std::string(i.param.name); });

// A model tangent that cannot be combined with the laws of the material fails the point: one
// line naming element and material, and the next pass of the stress integration fails.  A
// model that refuses its tangent with a stop ends the run.
TEST(AdvancedTangent, ATangentThatCannotBeFormedFailsThePassOrStops) {
  mechanics::test::ElasticTestModel model(mech::icl::casm);
  LoopOptions o = hm_options();
  o.nhv = 30;
  o.models.table[3] = &model;
  LoopProblem p(2, {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}, {{1, {1, 2, 3}}}, o);
  p.wa.itycl_view(p.rd)(mech::icl::casm, 1) = 1;
  p.par(1, 1) = 100.0;  // elastic law in series with a model whose tangent is zero
  p.par(3, 1) = 0.3;
  p.par(1, 6) = 0.1;
  p.par(3, 6) = 0.5;
  p.set_elements(1e-18, 0.3);
  for (int i = 1; i <= 3; ++i) p.u_old(i, p.rd.seq.iordpl) = p.u_new(i, p.rd.seq.iordpl) = -0.3;
  EXPECT_EQ(p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {}).ifail, 0);
  EXPECT_EQ(p.assemble(), assembly_ok);
  EXPECT_NE(p.text(111).find(" Element 1, material 1: the tangent of the model and the mechanical laws in series is singular"),
            std::string::npos)
      << p.text(111);
  EXPECT_EQ(p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {}).ifail, 1);
  EXPECT_EQ(p.stress_points->stress_update_loop(*p.ch, p.rd, p.wa, {}).ifail, 0);
  // A model that refuses its tangent outright (BExM's singular tangent) stops the run.
  model.tangent_stop = true;
  p.par(1, 1) = 0.0;
  EXPECT_EQ(run_program(*p.ch, [&] { p.assemble(); }), exit_stopped);
  EXPECT_NE(p.text(111).find(" test model: tangent refused at element 1"), std::string::npos);
}

// Input that the laws of a point cannot evaluate stops the run in the element terms too, with
// the laws' message first: rock-salt creep of ICL 3 in its third form whose porosity measure,
// lowered to emaxv = 0.2, still exceeds emaxd = 0.05.  The element terms are assembled before
// the stress integration of the step's first iteration; the point must not be left out of
// the system in silence, which would end in a singular matrix and a cut step.
TEST(MechanicalLawStop, TheElementTermsStopTheRunWithTheLawsMessage) {
  LoopOptions o = hm_options();
  LoopProblem p(2, {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}, {{1, {1, 2, 3}}}, o);
  elastic_material(p, MechCase{"salt", 0.0, 0, 0, 0, 0});
  p.wa.itycl_view(p.rd)(3, 1) = 1;
  p.par(1, 3) = 1e-6;  // A0, Q, n; P10 = 0: the third form
  p.par(2, 3) = 50000.0;
  p.par(3, 3) = 4.0;
  p.par(7, 3) = 0.2;   // emaxv, emaxd (e = 0.3/0.7 at the porosity 0.3)
  p.par(8, 3) = 0.05;
  EXPECT_EQ(run_program(*p.ch, [&] { p.assemble(); }), exit_stopped);
  const std::string listing = p.text(111);
  const std::size_t fatal = listing.find(" FATAL ERROR ");
  ASSERT_NE(fatal, std::string::npos) << listing;
  const std::size_t lesser = listing.find(" emaxv, emaxd or enat is lesser than e", fatal);
  ASSERT_NE(lesser, std::string::npos) << listing;
  EXPECT_NE(listing.find(" Element 1, material 1", lesser), std::string::npos) << listing;
}

// An unconstrained tetrahedron under a change of suction, liquid pressure and temperature:
// one Newton-Raphson correction of the displacements (only the rigid-body motions held) gives
// the free strain of law column 5 and no stress.
TEST(MechanicalResidual, FreeElementStrainsWithoutStress) {
  const MechCase c{"free", 0.0, 0.02, 0.015, 1e-4, 0.0};
  const std::vector<std::vector<double>> nodes = {{0, 0, 0}, {1, 0, 0}, {0.2, 1.1, 0}, {0.1, 0.3, 0.9}};
  LoopProblem p(3, nodes, {{1, {1, 2, 3, 4}}}, hm_options());
  elastic_material(p, c);
  const RunData& rd = p.rd;
  const int pl = rd.seq.iordpl, t = rd.seq.iordt;
  for (int i = 1; i <= 4; ++i) {
    p.u_old(i, pl) = p.u_new(i, pl) = -0.5;
    p.u_new(i, pl) = -0.8;  // suction up by 0.3 MPa (the gas pressure stays at 0.1)
    p.u_old(i, t) = 20.0;
    p.u_new(i, t) = 55.0;
  }
  // The free strain: P3 dT + (c + P1) dPl, c = -P2 (an expansion when positive).
  const double free = c.p3 * 35.0 + (-c.p2 + c.p1) * (-0.3);
  integrate(p);
  ASSERT_EQ(p.assemble(), assembly_ok);
  // The displacement rows without the rigid-body motions: node 1 held, node 2 (on the x axis)
  // free along x, node 3 (in the x-y plane) free along x and y.
  std::vector<int> dofs;
  for (int i = 1; i <= 4; ++i)
    for (int a = 1; a <= 3; ++a)
      if (!(i == 1 || (i == 2 && a > 1) || (i == 3 && a == 3))) dofs.push_back(p.eq(i, a));
  const int n = static_cast<int>(dofs.size()), nu = static_cast<int>(rd.dims.numnu);
  const std::vector<double> A = p.dense();
  std::vector<double> m(static_cast<std::size_t>(n * n)), b(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    b[static_cast<std::size_t>(r)] = p.wa.grhs[static_cast<std::size_t>(dofs[static_cast<std::size_t>(r)] - 1)];
    for (int k = 0; k < n; ++k)
      m[static_cast<std::size_t>(k * n + r)] =
          A[static_cast<std::size_t>((dofs[static_cast<std::size_t>(r)] - 1) * nu + dofs[static_cast<std::size_t>(k)] - 1)];
  }
  std::vector<int> ipiv(static_cast<std::size_t>(n));
  ASSERT_EQ(lapack::dgetrf(n, n, m.data(), n, ipiv.data()), 0);
  ASSERT_EQ(lapack::dgetrs('N', n, 1, m.data(), n, ipiv.data(), b.data(), n), 0);
  for (int r = 0; r < n; ++r) p.wa.unk2[static_cast<std::size_t>(dofs[static_cast<std::size_t>(r)] - 1)] += b[static_cast<std::size_t>(r)];
  integrate(p);
  for (int i = 1; i <= 4; ++i)
    for (int a = 1; a <= 3; ++a)
      EXPECT_NEAR(p.u_new(i, a), free * nodes[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(a - 1)], 1e-12)
          << "node " << i << " component " << a;
  const auto stress_new = view<3>(std::as_const(p.wa.stress_new), 6, rd.dims.mnval, rd.dims.nelstr);
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(stress_new(k, 1, 1), 0.0, 1e-10) << "component " << k;
  EXPECT_GT(std::abs(free), 1e-3);
}

// The tangent of the displacement rows of a thermo-hydro-mechanical problem (displacements,
// liquid and gas pressure, temperature) against central differences of the assembled
// residual, after the stress update of every perturbed state: the stiffness, the Biot term,
// the free strains of law column 5 and their placement in the global matrix, on distorted
// triangles and a quadrilateral, plane and axisymmetric.  (Without gravity: the body force
// follows the density of the liquid and the saturation, which the tangent leaves out.)
TEST(MechanicalTangent, DisplacementRowsMatchCentralDifferencesOfTheResidual) {
  const MechCase c{"thm", 0.7, 0.02, 0.015, 1e-4, 0.0};
  const std::vector<std::vector<double>> nodes = {{1.0, 0.0}, {2.1, 0.1}, {2.0, 0.9}, {0.9, 1.2},
                                                  {3.1, 0.4}, {3.3, 1.5}};
  const std::vector<LoopProblem::Element> els = {{1, {1, 2, 3}}, {1, {1, 3, 4}}, {2, {2, 5, 6, 3}}};
  for (int iaxisym : {0, 1}) {
    LoopOptions o = hm_options();
    o.ioptpg = 1;
    o.iaxisym = iaxisym;
    LoopProblem p(2, nodes, els, o);
    elastic_material(p, c);
    const RunData& rd = p.rd;
    const int pl = rd.seq.iordpl, pg = rd.seq.iordpg, t = rd.seq.iordt;
    for (int i = 1; i <= rd.dims.numnp; ++i) {
      const double x = nodes[static_cast<std::size_t>(i - 1)][0], y = nodes[static_cast<std::size_t>(i - 1)][1];
      p.u_new(i, 1) = 2e-3 * x * y + 1e-4 * i;
      p.u_new(i, 2) = -3e-3 * x + 4e-4 * y * y;
      p.u_old(i, pl) = -0.5;
      p.u_new(i, pl) = -0.5 - 0.03 * i;
      p.u_old(i, pg) = 0.1;
      p.u_new(i, pg) = 0.1 + 0.002 * i;
      p.u_old(i, t) = 20.0;
      p.u_new(i, t) = 20.0 + 2.0 * i;
    }
    const int nu = static_cast<int>(rd.dims.numnu);
    auto residual = [&]() {
      integrate(p);
      EXPECT_EQ(p.assemble(), assembly_ok);
      return p.wa.grhs;
    };
    residual();
    const std::vector<double> A = p.dense();
    // The largest entry of the displacement rows.
    double scale = 0.0;
    for (int i = 1; i <= rd.dims.numnp; ++i)
      for (int a = 1; a <= 2; ++a)
        for (int j = 1; j <= nu; ++j)
          scale = std::max(scale, std::abs(A[static_cast<std::size_t>((p.eq(i, a) - 1) * nu + j - 1)]));
    for (int j = 1; j <= nu; ++j) {
      const double h = (j - 1) % rd.dims.ndf < 2 ? 1e-6 : 1e-5;
      double& u = p.wa.unk2[static_cast<std::size_t>(j - 1)];
      const double u0 = u;
      u = u0 + h;
      const std::vector<double> plus = residual();
      u = u0 - h;
      const std::vector<double> minus = residual();
      u = u0;
      for (int i = 1; i <= rd.dims.numnp; ++i)
        for (int a = 1; a <= 2; ++a) {
          const int r = p.eq(i, a);
          // grhs holds minus the residual.
          const double fd = -(plus[static_cast<std::size_t>(r - 1)] - minus[static_cast<std::size_t>(r - 1)]) / (2 * h);
          EXPECT_NEAR(A[static_cast<std::size_t>((r - 1) * nu + j - 1)], fd, 1e-8 * scale)
              << "iaxisym " << iaxisym << ": row of node " << i << " component " << a << ", unknown "
              << (j - 1) % rd.dims.ndf + 1 << " of node " << (j - 1) / rd.dims.ndf + 1;
        }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Second-order time scheme after the first step of an interval: the run control's first half
// of unkinc enters grhs at the flow unknowns of the active nodes.
TEST(ElementLoopSecondOrder, StoredIncrementsEnterTheActiveRows) {
  auto run = [](bool with_increments) {
    LoopOptions o;
    o.iopttemp = 1;
    auto lp = bar_1d(3, 3.0, o);
    LoopProblem& p = *lp;
    p.set_elements(0.0, 0.0, 2.0, 2.0);
    p.rd.ts.itime = -15;
    p.rd.ts.nstep = 3;
    p.wa.node_activity[3] = -1;
    for (int i = 1; i <= 4; ++i) {
      p.u_old(i, 1) = 10.0 + i;
      p.u_new(i, 1) = 10.5 + i;
      if (with_increments) p.wa.unkaux[static_cast<std::size_t>(i - 1)] = 100.0 * i;
    }
    assembly::LoopInputs in;
    in.nstep0 = 1;
    EXPECT_EQ(p.assemble(in), assembly_ok);
    return p.wa.grhs;
  };
  const auto a = run(false), b = run(true);
  for (int i = 1; i <= 4; ++i)
    EXPECT_NEAR(b[i - 1] - a[i - 1], i == 4 ? 0.0 : 100.0 * i, 1e-9) << i;
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// With iflag4 = 77 every assembly writes the time of the step start on channel 777.
TEST(ElementLoopTrace, TimeOfEveryAssemblyOnChannel777) {
  for (int flag : {0, 77}) {
    LoopOptions o;
    o.iopttemp = 1;
    auto lp = bar_1d(2, 2.0, o);
    LoopProblem& p = *lp;
    p.rd.opts.iflag4 = flag;
    p.rd.ts.time = 2.5;
    ASSERT_EQ(p.assemble(), assembly_ok);
    p.rd.ts.time = 3.5;
    ASSERT_EQ(p.assemble(), assembly_ok);
    const std::string want =
        flag == 77 ? fio::list_record({2.5}) + "\n" + fio::list_record({3.5}) + "\n" : "";
    EXPECT_EQ(p.text(777), want) << "iflag4 " << flag;
  }
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// The boundary terms reach the system through the loop: a bar whose end temperatures are held
// by large transfer coefficients solves, in one step long enough for steady state, to the
// linear profile between them.  With iflag2 = 3 the boundary terms of line elements (ltype 8)
// are left out, so their nodes keep no held value.
TEST(ElementLoopBoundary, HeldEndTemperaturesGiveTheSteadyProfile) {
  const int n = 5;
  const double len = 2.0, h = len / n, t1 = 10.0, t2 = 30.0;
  LoopOptions o;
  o.iopttemp = 1;
  o.nfluxtype = 2;
  o.dtime = 1.0e20;
  auto lp = bar_1d(n, len, o);
  LoopProblem& p = *lp;
  p.set_elements(0.0, 0.0, 2.0, 2.0);
  auto pflux = p.wa.pflux_view(p.rd);
  auto ifl = p.wa.ifluxnode_view(p.rd);
  ifl(1, 1) = 1;
  ifl(n + 1, 1) = 2;
  for (int f : {1, 2}) {
    pflux(15, f) = f == 1 ? t1 : t2;
    pflux(16, f) = 1e12;
    pflux(20, f) = 1.0;
  }
  for (int i = 1; i <= n + 1; ++i) p.wa.nodvol[static_cast<std::size_t>(i - 1)] = (i == 1 || i == n + 1) ? h / 2 : h;
  for (int i = 1; i <= n + 1; ++i) p.u_old(i, 1) = p.u_new(i, 1) = 0.0;
  ASSERT_EQ(p.assemble(), assembly_ok);
  std::vector<int> ipiv(static_cast<std::size_t>(p.rd.dims.numnu));
  ASSERT_EQ(band_lu_solve(p.ss, p.wa.gmat, p.wa.grhs, ipiv), 0);
  for (int i = 1; i <= n + 1; ++i)
    EXPECT_NEAR(p.wa.grhs[static_cast<std::size_t>(i - 1)], t1 + (t2 - t1) * (i - 1) / n, 1e-6) << i;

  // Line elements of the volume listing: no boundary terms.
  p.rd.opts.iflag2 = 3;
  for (int e = 0; e < n; ++e) p.wa.ltype[static_cast<std::size_t>(e)] = 8;
  ASSERT_EQ(p.assemble(), assembly_ok);
  for (double r : p.wa.grhs) EXPECT_EQ(r, 0.0);
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// ---------------------------------------------------------------------------------------------
// The elements shared among threads: the matrix, the right-hand side, the element values, the
// state of the last element and the messages of the elements are the same bit for bit on 1, 2,
// 4 and 8 threads.  The cases go through the paths of a shared assembly: every element on its
// own; a material that reads the value another leaves in the law memory; materials that
// change it at every element (the threads then leave the rest of the loop to one); elements with a message (a boundary node with a modulated pressure writes its
// trace), done again in their turn; an element whose terms are undefined.  And the terms
// that write into storage shared by the elements of a node (kept per element, written in
// element order) or rewrite the element's history: hysteretic retention, the salt
// accumulators of the porosity update, the storage rates of the second-order scheme, an
// internal storage in an element that is assembled again for its message, the mechanical
// terms (plain elastic and advanced materials) with their nodal reactions.  And the nodal
// laws kept per node over three passes (two materials of different porosity and solid at
// every node, an iteration that keeps the start of the step, a step done again from another
// start with a material changed), the same as evaluated by every element of every pass.  And a
// mesh of four elements on up to eight threads (threads without an element, threads owning
// no row), with a law memory change and messages; and the mesh in blocks of 50 elements (the
// rows split anew for every block, blocks cut by a law memory change and by messages).  On every mesh the threads add the
// elements' matrices into the rows they own, so the elements along the borders of their
// ranges of rows are added by several threads.
enum class Shared { none, hysteresis, salt_porosity, second_order, internal_storage, displacements };
struct ThreadCase {
  const char* name;
  int memories;       // alternate materials: 1 one setting the retention memory, one reading
                      // it; 2 both setting it (every element changes it)
  bool messages;      // modulated boundary pressure on a row of nodes (trace records)
  bool undefined;     // one element with a transformed liquid pressure outside (-1, 1)
  bool passes = false;  // the nodal laws over three passes
  Shared shared = Shared::none;
  int side = 0;  // elements along each side of the mesh when not the default
  int block = 0;  // elements of a block of the shared loop when not the default
};
class ElementLoopThreads : public ::testing::TestWithParam<ThreadCase> {};

struct ThreadRun {
  int status = 0;
  bool shared = false;
  std::vector<double> gmat, grhs, depve;
  int last_iel = 0;
  double last_sl = 0.0;
  std::string trace;
  flow::LawMemory laws;  // as the assembly leaves it
  // Storage written by the elements besides the system: salt accumulators, storage rates,
  // hysteresis states, history variables.
  std::vector<std::vector<double>> written;
  long long nodal_reused = 0;  // nodal law values the run's own lane took from its cache
};

// Elements along each side of the square mesh: a smaller one for the displacements, whose
// system is the largest, and for the three passes (the smallest mesh the threads share).
int thread_mesh_side(const ThreadCase& c) {
  if (c.side > 0) return c.side;
  return c.passes || c.shared == Shared::displacements ? 16 : 24;
}

// nodal_cache false: every element evaluates its nodal laws (the reference, on one thread).
ThreadRun thread_run(const ThreadCase& c, int nthreads, bool nodal_cache = true) {
  const int nx = thread_mesh_side(c), ny = nx;
  LoopOptions o;
  o.ioptpl = 1;
  o.iopttemp = 1;
  o.ioptpc = c.undefined ? 2 : 0;
  o.plcons = 0.0;
  o.isolve = isolve_cgs_sparse;
  o.nummat = c.memories > 0 || c.passes || c.shared == Shared::internal_storage ? 2 : 1;
  if (c.shared == Shared::hysteresis) o.iopthys = 1;
  if (c.shared == Shared::salt_porosity) o.ioptxhl = 1;
  if (c.shared == Shared::internal_storage) o.nhv = 9;
  static const mechanics::test::ElasticTestModel model(mech::icl::casm);
  if (c.shared == Shared::displacements) {
    o.ioptdispl = 1;
    o.element_terms = true;
    o.nhv = 30;
    o.models.table[3] = &model;
    o.nummat = 2;
  }
  o.nfluxtype = 2;
  o.dtime = 1.0e3;
  o.epsilon = o.theta = 0.5;
  // With law memories the materials alternate like the squares of a chessboard.
  // The internal storage is in the first element only (without displacements the history
  // variables are kept for one element).
  const auto problem = quads_2d(nx, ny, o, [&](int i, int j) {
    if (c.shared == Shared::internal_storage) return i == 0 && j == 0 ? 2 : 1;
    return c.memories > 0 || c.passes || c.shared == Shared::displacements ? 1 + (i + j) % 2 : 1;
  });
  LoopProblem& p = *problem;
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  p.rd.info.nthreads = nthreads;
  p.loop->set_min_parallel_elements(std::min(256, nx * ny));
  if (c.block > 0) p.loop->set_block_elements(c.block);
  p.set_elements(1e-12, 0.3, 0.6, 1.8);
  p.wa.grav[1] = p.wa.grav[3] = -10.0;
  p.loop->flow_work().nodal_laws.set_enabled(nodal_cache);
  if (c.passes) {
    // Both materials: van Genuchten with the air-entry pressure scaled by the porosity and the
    // surface tension; material 2 with a denser solid, and a lower porosity in the lower half.
    for (int m : {1, 2}) {
      p.par(1, 6, m) = 0.5;
      p.par(2, 6, m) = 0.072;
      p.par(3, 6, m) = 0.3;
      p.par(4, 6, m) = 0.0;
      p.par(5, 6, m) = 1.0;
      p.par(6, 6, m) = 2.0;
      p.par(9, 6, m) = 0.4;
    }
    for (int m : {1, 2}) p.par(3, 10, m) = 2e-5;  // thermal expansion of the solid
    p.par(2, 10, 2) = 1.1 * p.par(2, 10, 1);
    auto dv = p.wa.depve_view(p.rd);
    for (int e = 1; e <= p.rd.dims.numel; ++e)
      if (p.wa.imatel[static_cast<std::size_t>(e - 1)] == 2 && (e - 1) / nx < ny / 2)
        dv(p.rd.seq.iordpor, e) = 0.25;
  }
  if (c.memories > 0)
    for (int m : {1, 2}) {
      p.wa.itycl_view(p.rd)(6, m) = 4;
      p.par(1, 6, m) = 1.0;
      p.par(3, 6, m) = 0.3;
      p.par(5, 6, m) = 1.0;
      // Material 2 has no value of its own: it takes the one the last element of material 1
      // left in the law memory.
      p.par(2, 6, m) = m == 1 ? 0.5 : c.memories == 2 ? 0.8 : 0.0;
    }
  if (c.shared == Shared::hysteresis) {
    // Hysteretic retention with reversal points spread over the nodes and elements, so that
    // some of them dry and some wet.
    for (int k = 1; k <= 10; ++k) p.par(k, 6) = std::array{0.5, 0.0, 0.3, 0.0, 1.0, 0.1, 1.5, 0.2, 0.8, 2.0}[k - 1];
    p.wa.itycl_view(p.rd)(6, 1) = 20;
    p.wa.matflag[0] = 1;
    for (std::size_t k = 0; k < p.wa.hysnod.size(); k += 4) {
      p.wa.hysnod[k] = 0.3 + 0.4 * static_cast<double>(k % 28) / 28.0;
      p.wa.hysnod[k + 2] = 0.7;
    }
    for (std::size_t k = 0; k < p.wa.hysel.size(); k += 4) {
      p.wa.hysel[k] = 0.3 + 0.4 * static_cast<double>(k % 36) / 36.0;
      p.wa.hysel[k + 2] = 0.7;
    }
    // Element factors of the air-entry pressure: the elements of a node leave different
    // latest states in it, and the last element's is kept.
    for (std::size_t e = 0; e < static_cast<std::size_t>(nx * ny); ++e) {
      p.wa.elanis[e * 5 + 2] = 1.0 + 0.1 * static_cast<double>(e % 7);
      p.wa.elanis[e * 5 + 3] = p.wa.elanis[e * 5 + 4] = 1.0;
    }
  }
  if (c.shared == Shared::salt_porosity) p.rd.opts.iupdpor = 1;
  if (c.shared == Shared::second_order) p.rd.ts.itime = 15;
  if (c.shared == Shared::displacements) {
    // Material 1 linear elastic (the plain terms), material 2 the test model (the advanced
    // terms and their tangent).
    p.par(1, 1, 1) = 100.0;
    p.par(3, 1, 1) = 0.3;
    p.wa.itycl_view(p.rd)(mech::icl::casm, 2) = 1;
    for (int k = 1; k <= 4; ++k) p.par(k, mech::icl::casm, 2) = std::array{100.0, 0.3, 0.05, 0.01}[k - 1];
    auto stress = p.wa.stress_view(p.rd);
    for (int e = 1; e <= p.rd.dims.numel; ++e)
      for (int pt = 1; pt <= p.rd.dims.mnval; ++pt)
        for (int k = 1; k <= 6; ++k) {
          stress(k, pt, e, 1) = -0.3 * k + 0.05 * pt + 0.001 * e;
          p.wa.stress_new[static_cast<std::size_t>(((e - 1) * p.rd.dims.mnval + pt - 1) * p.rd.dims.nstress + k - 1)] =
              stress(k, pt, e, 1) - 0.01 * k;
        }
  }
  if (c.shared == Shared::internal_storage) {
    p.wa.itycl_view(p.rd)(4, 2) = 4;
    p.par(6, 4, 2) = 1.0;
    p.par(7, 4, 2) = 1.0;
    p.par(8, 4, 2) = 1.0;
    p.par(9, 4, 2) = 1e-3;
  }
  // Flux type 1: held temperature at the left side; type 2: the liquid pressure at the right
  // side, modulated in time when the case asks for messages.
  auto pflux = p.wa.pflux_view(p.rd);
  auto ifl = p.wa.ifluxnode_view(p.rd);
  pflux(15, 1) = 40.0;
  pflux(16, 1) = 1e3;
  pflux(20, 1) = 1.0;
  pflux(10, 2) = c.undefined ? 0.1 : -0.05;
  pflux(11, 2) = 1e-3;
  pflux(20, 2) = 1.0;
  if (c.messages) {
    pflux(37, 2) = 1e4;
    pflux(38, 2) = 1.0;
  }
  for (int j = 0; j <= ny; ++j) {
    ifl(id(0, j), 1) = 1;
    ifl(id(nx, j), 1) = 2;
    p.wa.nodvol[static_cast<std::size_t>(id(0, j) - 1)] = p.wa.nodvol[static_cast<std::size_t>(id(nx, j) - 1)] = 1.0 / ny;
  }
  for (int i = 1; i <= p.rd.dims.numnp; ++i) {
    const double x = 1.0 * ((i - 1) % (nx + 1)) / nx, y = 1.0 * ((i - 1) / (nx + 1)) / ny;
    const double pl_old = c.undefined ? 0.1 + 0.2 * x : -0.5 + 0.3 * x - 0.1 * y;
    const double pl_new = c.undefined ? 0.12 + 0.2 * x * y : pl_old - 0.05 * x * y;
    p.u_old(i, p.rd.seq.iordpl) = pl_old;
    p.u_new(i, p.rd.seq.iordpl) = pl_new;
    p.u_old(i, p.rd.seq.iordt) = 20.0 + 5.0 * x;
    p.u_new(i, p.rd.seq.iordt) = 20.0 + 5.0 * x + 2.0 * y * y;
    if (c.shared == Shared::displacements) {
      p.u_new(i, 1) = 2e-3 * x * y + 1e-4 * x;
      p.u_new(i, 2) = -3e-3 * x + 4e-4 * y * y;
    }
  }
  // One node beyond the range of the transformed unknown, in an element of the middle.
  if (c.undefined) p.u_new(id(nx / 2, ny / 2), p.rd.seq.iordpl) = 1.5;
  // The element with the internal storage also has a message: it is assembled again in its
  // turn, from the history variables it started with.
  if (c.shared == Shared::internal_storage) ifl(id(0, 0), 1) = 2;
  ThreadRun r;
  r.shared = p.loop->shares_elements(p.rd, p.wa);
  r.status = p.assemble();
  r.gmat = p.wa.gmat;
  r.grhs = p.wa.grhs;
  r.depve = p.wa.depve;
  if (c.passes) {
    auto keep = [&] {
      r.gmat.insert(r.gmat.end(), p.wa.gmat.begin(), p.wa.gmat.end());
      r.grhs.insert(r.grhs.end(), p.wa.grhs.begin(), p.wa.grhs.end());
      r.depve.insert(r.depve.end(), p.wa.depve.begin(), p.wa.depve.end());
    };
    // The next iteration of the step: the start of the step as it was.
    for (int i = 1; i <= p.rd.dims.numnp; ++i) {
      if (i % 2 == 0) p.u_new(i, p.rd.seq.iordpl) -= 0.02 * ((i % 3) + 1);
      if (i % 3 == 0) p.u_new(i, p.rd.seq.iordt) += 0.5;
    }
    EXPECT_EQ(p.assemble(), assembly_ok);
    keep();
    // The step done again from another start (as after a failed pass), with the air-entry
    // pressure of material 2 read anew.
    for (int i = 1; i <= p.rd.dims.numnp; ++i) {
      if (i % 2 == 1) p.u_old(i, p.rd.seq.iordpl) -= 0.1;
      if (i % 3 == 1) p.u_old(i, p.rd.seq.iordt) += 1.0;
    }
    p.par(1, 6, 2) = 0.6;
    EXPECT_EQ(p.assemble(), assembly_ok);
    keep();
  }
  r.nodal_reused = p.loop->flow_work().nodal_laws.counts().reused;
  r.last_iel = p.loop->state().iel;
  r.last_sl = p.loop->state().sl;
  r.trace = p.text(ChannelNumbers::pl_trace_unit);
  r.laws = p.laws;
  mechanics::MechanicsService& mech =
      p.stress_points ? *p.stress_points : static_cast<mechanics::MechanicsService&>(p.mech);
  const std::span<const double> reactions = mech.reactions();
  r.written = {p.wa.poresrc, p.wa.unkaux, p.wa.hysnod, p.wa.hysel, p.wa.hvar,
               std::vector<double>(reactions.begin(), reactions.end())};
  return r;
}

TEST_P(ElementLoopThreads, SameSystemBitForBitOnAnyThreadCount) {
  const ThreadCase c = GetParam();
  const ThreadRun one = thread_run(c, 1);
  EXPECT_FALSE(one.shared);
  EXPECT_EQ(one.status, c.undefined ? assembly_failed : assembly_ok);
  EXPECT_EQ(one.last_iel, thread_mesh_side(c) * thread_mesh_side(c));
  EXPECT_EQ(one.trace.empty(), !c.messages);
  if (c.shared != Shared::none) {
    // The storage the case is about was written.
    const int k = std::array{-1, 2, 0, 1, 4, 5}[static_cast<std::size_t>(c.shared)];
    const std::vector<double>& w = one.written[static_cast<std::size_t>(k)];
    EXPECT_TRUE(std::any_of(w.begin(), w.end(), [](double x) { return x != 0.0; }));
  }
  if (c.passes) {
    // What the nodes kept is what every element would have evaluated.
    const ThreadRun each = thread_run(c, 1, false);
    EXPECT_EQ(each.nodal_reused, 0);
    EXPECT_GT(one.nodal_reused, 0);
    ASSERT_EQ(each.gmat.size(), one.gmat.size());
    EXPECT_EQ(std::memcmp(each.gmat.data(), one.gmat.data(), one.gmat.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(each.grhs.data(), one.grhs.data(), one.grhs.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(each.depve.data(), one.depve.data(), one.depve.size() * sizeof(double)), 0);
  }
  for (int nt : {2, 4, 8}) {
    SCOPED_TRACE("threads " + std::to_string(nt));
    const ThreadRun r = thread_run(c, nt);
    EXPECT_TRUE(r.shared);
    EXPECT_EQ(r.status, one.status);
    ASSERT_EQ(r.gmat.size(), one.gmat.size());
    EXPECT_EQ(std::memcmp(r.gmat.data(), one.gmat.data(), r.gmat.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(r.grhs.data(), one.grhs.data(), r.grhs.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(r.depve.data(), one.depve.data(), r.depve.size() * sizeof(double)), 0);
    EXPECT_EQ(r.last_iel, one.last_iel);
    EXPECT_EQ(r.last_sl, one.last_sl);
    EXPECT_EQ(r.trace, one.trace);
    EXPECT_EQ(std::memcmp(&r.laws, &one.laws, sizeof r.laws), 0);
    for (std::size_t k = 0; k < r.written.size(); ++k) {
      const std::vector<double>&a = r.written[k], &b = one.written[k];
      ASSERT_EQ(a.size(), b.size());
      if (!a.empty()) {
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementLoopThreads,
    ::testing::Values(ThreadCase{"plain", 0, false, false},
                      ThreadCase{"law_memory_changes", 1, false, false},
                      ThreadCase{"law_memory_changes_at_every_element", 2, false, false},
                      ThreadCase{"messages", 0, true, false},
                      ThreadCase{"undefined_element", 0, false, true},
                      ThreadCase{"hysteresis", 0, false, false, false, Shared::hysteresis},
                      ThreadCase{"salt_porosity", 0, false, false, false, Shared::salt_porosity},
                      ThreadCase{"second_order", 0, false, false, false, Shared::second_order},
                      ThreadCase{"internal_storage", 0, true, false, false, Shared::internal_storage},
                      ThreadCase{"displacements", 0, true, false, false, Shared::displacements},
                      ThreadCase{"nodal_laws_over_passes", 0, false, false, true},
                      ThreadCase{"more_threads_than_elements", 1, true, false, false, Shared::none, 2},
                      ThreadCase{"blocks_of_50_elements", 1, true, false, false, Shared::none, 0, 50}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace porvane::testing
