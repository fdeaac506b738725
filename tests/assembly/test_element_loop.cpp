// The element loop: the system it assembles in both storages, excavated elements, the working
// gravity, failed elements, and its own laws (construction law, ice pressure, choice of the
// mechanical routine).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assembly_fixture.hpp"
#include "base/fortran_format.hpp"
#include "system/band_solvers.hpp"
#include "elements/flow_kernels.hpp"
#include "assembly/element_loop.hpp"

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

TEST(IcePressure, FreezingLawReplacesTheGasValues) {
  // At 0 degrees the ice pressure is 0.91 Pl at both levels.
  auto g = assembly::ice_pressure(0.3, 0.5, 0.45, 0.0, 0.0, 0.75, 0.5, false);
  EXPECT_DOUBLE_EQ(g.old_, 0.91 * 0.3);
  EXPECT_DOUBLE_EQ(g.new_, 0.91 * 0.5);
  EXPECT_DOUBLE_EQ(g.th, 0.75 * 0.91 * 0.5 + 0.25 * 0.91 * 0.3);
  // Below zero, with the saturation blend: Sl = 1 gives the liquid pressure, Sl = 0.91 the
  // ice pressure.
  const double pi_new = 0.91 * 0.5 - 306.0 * -2.0 / (-2.0 + 273.0);
  g = assembly::ice_pressure(0.3, 0.5, 0.45, -1.0, -2.0, 1.0, 1.0, true);
  EXPECT_NEAR(g.new_, 0.5, 1e-14);
  EXPECT_NEAR(g.old_, 0.3, 1e-14);
  EXPECT_NEAR(g.th, 0.45, 1e-14);
  g = assembly::ice_pressure(0.3, 0.5, 0.45, -1.0, -2.0, 1.0, 0.91, true);
  EXPECT_DOUBLE_EQ(g.new_, pi_new);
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
  const auto strwk = view<3>(p.wa.strwk, 6, rd.dims.mnval, rd.dims.nelstr);
  for (int e = 1; e <= rd.dims.numel; ++e)
    for (int pt = 1; pt <= 4; ++pt)
      for (int c = 1; c <= 6; ++c) {
        const double s0 = -c - 0.1 * pt;
        EXPECT_EQ(stress(c, pt, e, 2), s0);
        EXPECT_DOUBLE_EQ(stress(c, pt, e, 1), 0.9 * s0);
        EXPECT_DOUBLE_EQ(strwk(c, pt, e), 0.9 * s0);
      }
  EXPECT_DOUBLE_EQ(p.loop->state().gfactor, 0.9);
  EXPECT_EQ(p.wa.grav[1], -8.0);  // the working gravity of the step, restored
  for (double r : p.wa.grhs) EXPECT_EQ(r, 0.0);
  for (double a : p.wa.gmat) EXPECT_EQ(a, 0.0);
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
