// The element relative permeabilities, the anisotropic conduction, the vapour diffusion, the
// phase flux vectors, the water exchange with an internal storage and the nodal dependent
// variables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "base/fatal.hpp"
#include "flow_problem.hpp"

namespace porvane::flow::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Relative permeabilities of an element from four nodal saturations with krl = Sl (law 14
// variant 2, Sr = 0, Ss = 1): dSl/dPl of the nodes 1, 2, 3, 4.
struct RelPermCase {
  int ioptpc;
  std::array<double, 4> sl;
  double krl, dkrl;
  const char* name;
};
class RelPermElem : public ::testing::TestWithParam<RelPermCase> {};

TEST_P(RelPermElem, CombinesTheNodalValues) {
  const RelPermCase c = GetParam();
  FlowParams p;
  p.ioptpl = 1;
  p.ioptpc = c.ioptpc;
  std::vector<int> itycl(200, 1);
  std::vector<double> parcl(2000, 0.0);
  itycl[13] = 2;
  parcl[10 * 13 + 4] = 1.0;  // p5 of law 14
  std::array<double, 16> nsl{};
  std::array<double, 8> np{};
  for (int k = 0; k < 4; ++k) {
    nsl[static_cast<std::size_t>(k)] = c.sl[static_cast<std::size_t>(k)];
    nsl[static_cast<std::size_t>(4 + k)] = k + 1.0;
  }
  LawValue krl, krg;
  const LawValue sl_e{0.45, 7.0, 0.0, 0.0};
  const MaterialTable t{FView<const int, 2>(itycl.data(), 200, 1),
                        FView<const double, 3>(parcl.data(), 10, 200, 1)};
  rel_perm_elem(p, LiquidRelPermModel::read(t, 1), GasRelPermModel::read(t, 1), 4, sl_e, nsl, np,
                krl, krg);
  EXPECT_DOUBLE_EQ(krl.value, c.krl);
  EXPECT_DOUBLE_EQ(krl.dpl, c.dkrl);
  EXPECT_EQ(krg.value, 0.0);  // no gas pressure solved
}

INSTANTIATE_TEST_SUITE_P(
    Options, RelPermElem,
    ::testing::Values(RelPermCase{0, {0.2, 0.5, 0.0, 0.8}, 0.45, 7.0, "element"},
                      // the transformed liquid unknowns take the element evaluation
                      RelPermCase{1, {0.2, 0.5, 0.0, 0.8}, 0.45, 7.0, "suction_unknown"},
                      RelPermCase{2, {0.2, 0.5, 0.0, 0.8}, 0.45, 7.0, "tanh_unknown"},
                      RelPermCase{-2, {0.2, 0.5, 0.0, 0.8}, 0.5, 7.0, "mean_positive_element_slope"},
                      RelPermCase{-3, {0.2, 0.5, 0.0, 0.8}, 0.5, 2.5, "mean_positive_all_slopes"},
                      RelPermCase{-4, {0.2, 0.5, 0.0, 0.8}, 0.8, 4.0, "largest"},
                      RelPermCase{-4, {0.0, 0.0, 0.0, 0.0}, 0.0, 0.0, "largest_all_dry"},
                      RelPermCase{-5, {0.2, 0.5, 0.0, 0.8}, 0.0, 3.0, "smallest"},
                      RelPermCase{-5, {1.0, 1.0, 1.0, 1.0}, 1.0, 0.0, "smallest_all_wet"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// The quadrilateral patch of the element tests with a temperature field.
FlowProblem heat_patch(const FlowOptions& o) {
  const std::vector<std::vector<double>> nodes{{0.0, 0.0}, {1.0, 0.0},  {2.0, 0.0},
                                               {0.0, 1.1}, {1.27, 0.83}, {2.1, 1.0},
                                               {0.0, 2.0}, {0.9, 2.2},  {2.0, 2.0}};
  std::vector<std::pair<int, std::vector<int>>> els{
      {2, {1, 2, 5, 4}}, {2, {2, 3, 6, 5}}, {2, {4, 5, 8, 7}}, {2, {5, 6, 9, 8}}};
  FlowProblem fp(2, nodes, els, o);
  return fp;
}

std::vector<double> conduction_residual(double lam_iso, double l1, double l2, double angle) {
  FlowOptions o;
  o.iopttemp = 1;
  FlowProblem fp = heat_patch(o);
  fp.par(6, 20) = l1;
  fp.par(7, 20) = l2;
  fp.geometry();
  fp.set_elements(0.0, 0.0, lam_iso, lam_iso);
  for (int e = 1; e <= 4; ++e) fp.elfactor[static_cast<std::size_t>((e - 1) * 5)] = angle;
  for (int i = 1; i <= 9; ++i) {
    const double t = 20.0 + 3.0 * fp.coord_of(i, 1) - fp.coord_of(i, 2) * fp.coord_of(i, 1);
    fp.u_old(i, 1) = fp.u_new(i, 1) = t;
  }
  fp.start_of_step();
  EXPECT_EQ(fp.assemble(), 0);
  return fp.grhs;
}

TEST(AnisotropicConduction, EqualPrincipalValuesActAsIsotropicConduction) {
  const double tiny = 1e-300;
  const auto iso = conduction_residual(1.7, 0.0, 0.0, 0.0);
  const auto aniso = conduction_residual(tiny, 1.7, 1.7, 0.4);
  for (std::size_t i = 0; i < iso.size(); ++i) EXPECT_NEAR(aniso[i], iso[i], 1e-12 * std::abs(iso[i]) + 1e-14);
}

TEST(AnisotropicConduction, QuarterTurnSwapsThePrincipalValues) {
  const double tiny = 1e-300;
  const auto a = conduction_residual(tiny, 2.0, 0.5, std::numbers::pi / 2);
  const auto b = conduction_residual(tiny, 0.5, 2.0, 0.0);
  double scale = 0.0;
  for (double v : b) scale = std::max(scale, std::abs(v));
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * scale);
}

// ---------------------------------------------------------------------------------------------
// Vapour diffusion: with a suction gradient the vapour mass fraction varies; the terms of
// the vapour flux (the difference of two assemblies with and without the diffusion law) give
// the air row minus the water row, and the energy row (ev - ea_g) times it, at every node.
TEST(VapourDiffusion, AirMovesOppositeToTheVapourWithTheirEnergies) {
  FlowOptions o;
  o.ioptpl = o.ioptpg = o.iopttemp = 1;
  o.ioptxwg = 0;  // vapour in the gas
  auto residual = [&](double d0) {
    FlowProblem fp = heat_patch(o);
    fp.par(1, 6) = 0.1;
    fp.par(3, 6) = 0.4;
    fp.par(5, 6) = 1.0;
    fp.par(1, 11) = d0;
    fp.geometry();
    fp.set_elements(0.0, 0.3, 0.5, 1.5);  // no Darcy flow
    const FlowParams p = fp.params();
    for (int i = 1; i <= 9; ++i) {
      // a uniform temperature gives every element the same energies ev and ea_g
      fp.u_old(i, p.iordpl) = fp.u_new(i, p.iordpl) = -0.5 - 20.0 * fp.coord_of(i, 2) - 5.0 * fp.coord_of(i, 1);
      fp.u_old(i, p.iordpg) = fp.u_new(i, p.iordpg) = 0.1;
      fp.u_old(i, p.iordt) = fp.u_new(i, p.iordt) = 40.0;
    }
    fp.start_of_step();
    EXPECT_EQ(fp.assemble(), 0);
    std::array<double, 2> ev{fp.work->val.ev, fp.work->val.eag};
    return std::make_pair(fp.grhs, ev);
  };
  const auto [with, ev] = residual(5.9e-6);
  const auto [without, ev0] = residual(1e-300);
  const FlowParams p = heat_patch(o).params();
  double scale = 0.0;
  for (int i = 1; i <= 9; ++i) scale = std::max(scale, std::abs(with[static_cast<std::size_t>((i - 1) * 3 + p.iordpl - 1)] - without[static_cast<std::size_t>((i - 1) * 3 + p.iordpl - 1)]));
  ASSERT_GT(scale, 0.0);
  for (int i = 1; i <= 9; ++i) {
    auto d = [&](int dof) {
      const auto q = static_cast<std::size_t>((i - 1) * 3 + dof - 1);
      return with[q] - without[q];
    };
    EXPECT_NEAR(d(p.iordpg), -d(p.iordpl), 1e-9 * scale) << "node " << i;
    EXPECT_NEAR(d(p.iordt), (ev[0] - ev[1]) * d(p.iordpl), 1e-9 * scale * ev[0]) << "node " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Phase flux vectors of the chemistry options: an element whose liquid does not flow leaves a
// zero liquid flux, not the flux of the element before it.
TEST(PhaseFluxes, ElementWithoutFlowLeavesZeroFlux) {
  FlowOptions o;
  o.ioptpl = 1;
  o.ioptxws = 3;
  std::vector<std::vector<double>> nodes{{0.0}, {1.0}, {2.0}};
  std::vector<std::pair<int, std::vector<int>>> els{{1, {1, 2}}, {1, {2, 3}}};
  FlowProblem fp(1, nodes, els, o);
  fp.par(1, 6) = 0.1;
  fp.par(3, 6) = 0.4;
  fp.par(5, 6) = 1.0;
  fp.itycl[13] = 8;  // krl = 0 below the effective saturation p1
  fp.par(1, 14) = 0.5;
  fp.par(2, 14) = 1.0;
  fp.par(3, 14) = 1.0;
  fp.par(5, 14) = 1.0;
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  const std::array<double, 3> pl{0.2, 0.1, -20.0};
  for (int i = 1; i <= 3; ++i) fp.u_old(i, 1) = fp.u_new(i, 1) = pl[static_cast<std::size_t>(i - 1)];
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  EXPECT_EQ(fp.work->val.krl.value, 0.0);  // the last element is dry
  EXPECT_EQ(fp.work->out.ql[0], 0.0);
  // The first element alone forms its flux.
  FlowProblem one(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  one.parcl = fp.parcl;
  one.itycl = fp.itycl;
  one.geometry();
  one.set_elements(1e-12, 0.3);
  one.u_old(1, 1) = one.u_new(1, 1) = 0.2;
  one.u_old(2, 1) = one.u_new(2, 1) = 0.1;
  one.start_of_step();
  one.assemble();
  EXPECT_GT(one.work->out.ql[0], 0.0);
}

// ---------------------------------------------------------------------------------------------
// The liquid unknown Pl - Pg (ioptpc = 1): how the gas pressure enters the liquid potential.
// One bar element whose laws let the liquid flow; the liquid unknown is uniform.
FlowProblem suction_bar(const FlowOptions& o) {
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  fp.par(1, 6) = 0.1;
  fp.par(3, 6) = 0.4;
  fp.par(5, 6) = 1.0;
  fp.itycl[13] = 6;
  fp.par(2, 14) = 1.0;
  fp.par(3, 14) = 3.0;
  fp.par(5, 14) = 1.0;
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  const FlowParams p = fp.params();
  for (int i = 1; i <= 2; ++i) fp.u_old(i, p.iordpl) = fp.u_new(i, p.iordpl) = -0.2;
  if (p.iopttemp == 1)
    for (int i = 1; i <= 2; ++i) fp.u_old(i, p.iordt) = fp.u_new(i, p.iordt) = 20.0;
  return fp;
}

// A gas pressure that differs from node to node, the same at both levels: with the gas unknown
// solved as such it drives the liquid; above the vapour pressure (ioptpg = 2) the potential is
// the liquid unknown alone, and a uniform one moves no water.
TEST(SuctionUnknown, GasPressureInTheLiquidPotential) {
  for (const int ioptpg : {1, 2}) {
    SCOPED_TRACE(ioptpg);
    FlowOptions o;
    o.ioptpl = 1;
    o.ioptpg = ioptpg;
    o.ioptpc = 1;
    FlowProblem fp = suction_bar(o);
    const int pg = fp.rd.seq.iordpg;
    fp.u_old(1, pg) = fp.u_new(1, pg) = 0.1;
    fp.u_old(2, pg) = fp.u_new(2, pg) = 0.2;
    fp.start_of_step();
    ASSERT_EQ(fp.assemble(), 0);
    ASSERT_GT(fp.work->val.krl.value, 0.0);
    const double r1 = fp.grhs[static_cast<std::size_t>(fp.eq(1, fp.rd.seq.iordpl) - 1)];
    const double r2 = fp.grhs[static_cast<std::size_t>(fp.eq(2, fp.rd.seq.iordpl) - 1)];
    if (ioptpg == 2) {
      EXPECT_EQ(r1, 0.0);
      EXPECT_EQ(r2, 0.0);
    } else {
      EXPECT_NE(r1, 0.0);
      EXPECT_NEAR(r1 + r2, 0.0, 1e-12 * std::abs(r1));  // what leaves one node enters the other
    }
  }
}

// The liquid flux of the dispersion terms takes the gas part of the potential at the time level
// epsilon, the liquid unknown at theta.  The unknown Pl - Pg runs without temperature, vapour and
// dissolved air (the reader refuses them with it), so the flux that disperses is the one of the
// salt in the liquid.  The gas pressure has the same element mean at both levels (so the element
// state does not depend on epsilon) and a gradient at the old level only.
TEST(SuctionUnknown, DispersionFluxWeightsTheGasPressureWithEpsilon) {
  auto flux = [&](double theta, double epsilon) {
    FlowOptions o;
    o.ioptpl = 1;
    o.ioptpg = 1;
    o.ioptpc = 1;
    o.ioptxhl = 1;
    o.iopttemp = 0;
    o.ioptxwg = 1;  // no vapour
    o.ioptxal = 1;  // no dissolved air
    o.theta = theta;
    o.epsilon = epsilon;
    FlowProblem fp = suction_bar(o);
    fp.par(1, 8) = 0.5;  // longitudinal dispersivity of the liquid
    const int pg = fp.rd.seq.iordpg;
    fp.u_old(1, pg) = 0.2;
    fp.u_old(2, pg) = 0.0;
    fp.u_new(1, pg) = fp.u_new(2, pg) = 0.1;
    fp.start_of_step();
    EXPECT_EQ(fp.assemble(), 0);
    return fp.work->out.ql[0];
  };
  EXPECT_EQ(flux(0.5, 1.0), 0.0);
  const double half = flux(1.0, 0.5);
  EXPECT_GT(half, 0.0);  // the old gas pressure falls toward node 2
  EXPECT_NEAR(flux(1.0, 0.25), 1.5 * half, 1e-12 * half);
}

// ---------------------------------------------------------------------------------------------
// Water exchange with an internal storage.
struct StorageSetup {
  FlowProblem fp;
  FlowParams p;
  InternalStorageElement e;
  explicit StorageSetup(FlowOptions o = [] {
    FlowOptions x;
    x.ioptpl = 1;
    x.dtime = 10.0;
    return x;
  }())
      : fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o) {
    fp.geometry();
    p = fp.params();
    fp.work = std::make_unique<FlowWork>(p, fp.tc->ch(), *fp.memp);
    e.iel = 1;
    e.ltype = 1;
    e.imat = 1;
    e.n = 2;
    e.npts = 1;
    e.ve = 1.0;
    e.nodes = std::span<const int>(fp.lnods.data(), 2);
    e.rhol = 1000.0;
    e.xwl = 1.0;
    e.por = 0.4;
    e.hvar_e = FView<double, 2>(fp.hvar.data(), fp.rd.dims.nhv, fp.ed.mnval);
  }
  void run2() {
    GlobalMatrix gm(fp.ss, fp.gmat, fp.emat);
    flow_elem_hv_term2(p, fp.arrays(), gm, e, *fp.work);
  }
};

TEST(InternalStorage, StorageInBalanceAddsOnlyTheMatrixTerms) {
  StorageSetup s;
  s.fp.par(7, 4) = 2.0;  // l
  s.fp.par(8, 4) = 4.0;  // o
  s.fp.par(9, 4) = 1e-3; // k
  s.e.pl = -1.0;
  s.e.pg = 0.1;
  const double suction = 1.1;
  s.fp.hvar[6] = s.fp.hvar[7] = suction;  // start and previous suction of the storage (7, 8)
  s.run2();
  EXPECT_EQ(s.fp.work->failed, 0);
  EXPECT_NEAR(s.fp.grhs[0], 0.0, 1e-15);
  EXPECT_NEAR(s.fp.hvar[6], suction, 1e-14);
  // R = G/(G - h S'(s)), h = (p6 = 0 -> 1) (1 - por), S' = -l S x^(l-1)/o.
  const double g = 10.0 * 1e-3, h = 1.0 * 0.6, sx = std::exp(-suction * suction / 4.0);
  const double r = g / (g - h * (-2.0 * sx * suction / 4.0));
  EXPECT_NEAR(s.fp.hvar[8], r, 1e-12 * r);
  const double ge = 1000.0 * 1e-3 * 0.5;
  // d(residual of node 1)/dPl = -(R - 1) Ge/n over both nodes, through assemble_nodal rows.
  EXPECT_NEAR(s.fp.entry(1, 1), -(r - 1.0) * ge / 2.0, 1e-12);
  EXPECT_NEAR(s.fp.entry(1, 2), -(r - 1.0) * ge / 2.0, 1e-12);
}

TEST(InternalStorage, UndefinedStatesFailTheIterationWithoutNaN) {
  // A negative suction raised to a non-integer power.
  StorageSetup s;
  s.fp.par(7, 4) = 1.5;
  s.fp.par(8, 4) = 4.0;
  s.fp.par(9, 4) = 1e-3;
  s.e.pl = 0.3;
  s.e.pg = 0.1;
  s.fp.hvar[6] = s.fp.hvar[7] = -0.2;
  s.run2();
  EXPECT_EQ(s.fp.work->failed, 1);
  for (double v : s.fp.grhs) EXPECT_TRUE(std::isfinite(v));
}

// Without leakage (k = P9 = 0) the exchange coefficient is 0: the exchanges add nothing and
// never fail the iteration, also where the divisors of R or of the storage's Newton updates
// vanish (a = b = k = 0 in the first exchange; a flat storage curve in the second, whose s_m
// then keeps its value).  s_m does not follow the suction (R = 0); with a sloped curve the
// storage still settles its own balance S(s_m) = S(s_prev).
TEST(InternalStorage, WithoutLeakageNothingIsExchanged) {
  auto nothing_added = [](StorageSetup& s) {
    EXPECT_EQ(s.fp.work->failed, 0);
    for (double v : s.fp.grhs) EXPECT_EQ(v, 0.0);
    for (double v : s.fp.gmat) EXPECT_EQ(v, 0.0);
  };
  {
    SCOPED_TRACE("first exchange, a = b = k = 0");
    StorageSetup s;
    s.fp.itycl[3] = 2;
    s.e.pl = -0.9;
    s.e.pg = 0.1;
    std::vector<double> stress(6, -0.2);
    s.e.stress_e = FView<const double, 2>(stress.data(), 6, 1);
    GlobalMatrix gm(s.fp.ss, s.fp.gmat, s.fp.emat);
    flow_elem_hv_term1(s.p, s.fp.arrays(), gm, s.e, *s.fp.work);
    nothing_added(s);
  }
  {
    SCOPED_TRACE("second exchange, flat storage curve");
    StorageSetup s;
    s.fp.par(7, 4) = 2.0;
    s.fp.par(8, 4) = 4.0;
    s.e.pl = 0.1;
    s.e.pg = 0.1;
    s.run2();
    nothing_added(s);
    EXPECT_EQ(s.fp.hvar[6], 0.0);
    EXPECT_EQ(s.fp.hvar[8], 0.0);
  }
  {
    SCOPED_TRACE("second exchange, sloped storage curve");
    StorageSetup s;
    s.fp.par(7, 4) = 2.0;
    s.fp.par(8, 4) = 4.0;
    s.e.pl = -2.0;
    s.e.pg = 0.1;
    s.fp.hvar[6] = 1.0;  // start
    s.fp.hvar[7] = 0.9;  // previous
    s.run2();
    nothing_added(s);
    EXPECT_NEAR(s.fp.hvar[6], 0.9, 1e-6);
    EXPECT_EQ(s.fp.hvar[8], 0.0);
  }
}

// The highest history variable each exchange writes (the model set refuses a material that
// needs more than nhv).
TEST(InternalStorage, HistoryVariablesTheExchangesWrite) {
  const struct {
    int v4, v86, need;
  } cases[] = {{0, 0, 0},
               {2, 0, 2},   // law 4 variant 2 writes history variable 2
               {3, 0, 2},
               {4, 0, 9},   // law 4 variant 4 writes history variables 7 and 9
               {4, 1, 79},  // law 86 writes 78 and 79
               {0, 1, 79}};
  for (const auto& c : cases)
    EXPECT_EQ(internal_storage_nhv_needed(c.v4, c.v86), c.need) << c.v4 << " " << c.v86;
}

// ---------------------------------------------------------------------------------------------
// Nodal dependent variables: liquid density of the nodes (law 15 of material 1).
TEST(NodalDepvar, StartKeepsTheLastValueAtANewStepOnly) {
  FlowOptions o;
  o.ioptpl = 1;
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  const FlowParams p = fp.params();
  FlowWork w(p, fp.tc->ch(), *fp.memp);
  auto dv = fp.depvn_v();
  const int r = p.iordrhol;
  ASSERT_GT(r, 0);
  fp.u_new(1, 1) = 0.5;
  fp.u_new(2, 1) = 1.5;
  const LawValue rho = liquid_density(fp.tc->ch(), 1, LawParams{fp.parcl_v().column(15, 1)}, 20.0, 0.5, {},
                                      LawRequest::all());
  dv(2, r, 1) = 999.0;
  nodal_depvar_start(p, 1, 1, fp.unk2, dv, fp.read_models().shared(), 0, w);
  EXPECT_EQ(dv(1, r, 1), 0.0);  // first step: no copy
  EXPECT_DOUBLE_EQ(dv(2, r, 1), rho.value);
  EXPECT_DOUBLE_EQ(dv(3, r, 1), rho.dpl);
  dv(2, r, 1) = 999.0;
  nodal_depvar_start(p, 1, 2, fp.unk2, dv, fp.read_models().shared(), 0, w);
  EXPECT_EQ(dv(1, r, 1), 999.0);
  EXPECT_DOUBLE_EQ(dv(2, r, 1), rho.value);
  // The start-of-step values: value 1 only.
  fp.u_old(1, 1) = 0.5;
  dv(2, r, 1) = 7.0;
  nodal_depvar_upd(p, fp.unk, dv, fp.read_models().shared(), w);
  EXPECT_DOUBLE_EQ(dv(1, r, 1), rho.value);
  EXPECT_EQ(dv(2, r, 1), 7.0);
}

TEST(NodalDepvar, TanhUnknownOutsideItsRangeIsReportedNotStored) {
  FlowOptions o;
  o.ioptpl = 1;
  o.ioptpc = 2;
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  const FlowParams p = fp.params();
  FlowWork w(p, fp.tc->ch(), *fp.memp);
  auto dv = fp.depvn_v();
  const int r = p.iordrhol;
  fp.u_new(1, 1) = 0.0;  // Pl = 0
  fp.u_new(2, 1) = 1.0;  // outside (-1, 1)
  EXPECT_EQ(nodal_depvar_start(p, 2, 2, fp.unk2, dv, fp.read_models().shared(), 0, w),
            1);
  const double rho0 = liquid_density(fp.tc->ch(), 1, LawParams{fp.parcl_v().column(15, 1)}, 20.0, 0.0, {},
                                     LawRequest::values())
                          .value;
  EXPECT_DOUBLE_EQ(dv(2, r, 1), rho0);
  EXPECT_EQ(dv(2, r, 2), 0.0);
  // The element refuses the same state: the iteration fails and nothing is added.
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  fp.u_old(1, 1) = 0.0;
  fp.u_old(2, 1) = 0.2;
  EXPECT_EQ(fp.assemble(), 1);
  for (double v : fp.grhs) EXPECT_EQ(v, 0.0);
}

TEST(NodalDepvar, NothingTrackedLeavesTheArrayAlone) {
  FlowOptions o;
  o.iopttemp = 1;
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  const FlowParams p = fp.params();
  FlowWork w(p, fp.tc->ch(), *fp.memp);
  std::fill(fp.depvn.begin(), fp.depvn.end(), 3.0);
  nodal_depvar_start(p, 1, 5, fp.unk2, fp.depvn_v(), fp.read_models().shared(), 0, w);
  nodal_depvar_upd(p, fp.unk, fp.depvn_v(), fp.read_models().shared(), w);
  for (double v : fp.depvn) EXPECT_EQ(v, 3.0);
}

// The nodes shared among threads (whatever their count): the variables of every node, the
// report of a liquid unknown outside its range and the gas-law memory are the same bit for bit
// on 1, 2, 4 and 8 threads, with the gas laws of the vapour and the dissolved air.
struct DepvarThreadCase {
  const char* name;
  int ioptpc;
  int gas_variant;  // 3: the gas laws put their parameters into the law memory
  int bad_node;     // a transformed liquid unknown outside (-1, 1) there (0: none)
};

class NodalDepvarThreads : public ::testing::TestWithParam<DepvarThreadCase> {};

TEST_P(NodalDepvarThreads, SameVariablesBitForBitOnAnyThreadCount) {
  const DepvarThreadCase c = GetParam();
  const int numnp = 301;
  std::vector<std::vector<double>> nodes;
  std::vector<std::pair<int, std::vector<int>>> elements;
  for (int n = 0; n < numnp; ++n) nodes.push_back({0.01 * n});
  for (int e = 1; e < numnp; ++e) elements.push_back({1, {e, e + 1}});
  struct Result {
    std::vector<double> depvn;
    int failed = 0;
    GasLawMemory gas;
  };
  auto run = [&](int threads) {
    FlowOptions o;
    o.ioptpl = o.ioptpg = o.iopttemp = 1;
    o.ioptpc = c.ioptpc;
    o.ioptxwg = 0;  // vapour in the gas
    o.ioptxal = 0;  // dissolved air in the liquid
    FlowProblem fp(1, nodes, elements, o);
    fp.itycl_v()(17, 1) = c.gas_variant;
    if (c.gas_variant == 3) {
      fp.par(1, 17) = 0.032;
      fp.par(2, 17) = 5000.0;
    }
    const FlowParams p = fp.params();
    for (int n = 1; n <= numnp; ++n) {
      const double x = static_cast<double>(n) / numnp;
      const double pl = c.ioptpc == 2 ? -0.9 + 1.5 * x : -2.0 + 2.5 * x;
      fp.u_old(n, p.iordpl) = pl * 0.9;
      fp.u_new(n, p.iordpl) = n == c.bad_node ? 1.0 : pl;
      fp.u_old(n, p.iordpg) = 0.1 + 0.01 * x;
      fp.u_new(n, p.iordpg) = 0.1 + 0.02 * x * x;
      fp.u_old(n, p.iordt) = 20.0 + 30.0 * x;
      fp.u_new(n, p.iordt) = 20.0 + 60.0 * x * (1.0 - x);
    }
    const SharedModels m1 = fp.read_models().shared();
    FlowWork w(p, fp.tc->ch(), *fp.memp);
    const UpdateThreads team{threads, 1};
    for (double& v : fp.depvn) v = 0.5;
    Result r;
    r.failed = nodal_depvar_start(p, 1, 2, fp.unk2, fp.depvn_v(), m1, 0, w, team);
    r.failed += 2 * nodal_depvar_upd(p, fp.unk, fp.depvn_v(), m1, w, team);
    r.depvn = fp.depvn;
    r.gas = fp.memp->gas;
    return r;
  };
  const Result one = run(1);
  EXPECT_EQ(one.failed, c.bad_node > 0 ? 1 : 0);
  if (c.gas_variant == 3) { EXPECT_EQ(one.gas.ma, 0.032); }
  for (int nt : {2, 4, 8}) {
    const Result r = run(nt);
    EXPECT_EQ(r.failed, one.failed) << nt << " threads";
    ASSERT_EQ(r.depvn.size(), one.depvn.size());
    EXPECT_EQ(std::memcmp(r.depvn.data(), one.depvn.data(), r.depvn.size() * sizeof(double)), 0)
        << nt << " threads";
    EXPECT_EQ(std::memcmp(&r.gas, &one.gas, sizeof(GasLawMemory)), 0) << nt << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Laws, NodalDepvarThreads,
    ::testing::Values(DepvarThreadCase{"ideal_gas", 0, 1, 0},
                      DepvarThreadCase{"gas_law_memory", 0, 3, 0},
                      DepvarThreadCase{"tanh_unknown_outside_at_node_1", 2, 3, 1},
                      DepvarThreadCase{"tanh_unknown_outside_inside_the_mesh", 2, 1, 150}),
    [](const ::testing::TestParamInfo<DepvarThreadCase>& i) { return std::string(i.param.name); });

TEST(NodalDepvar, SaltFromTheElementTablesInterpolatesOverTheIncrement) {
  FlowParams p;
  p.ioptxhl = 2;
  p.iordxhl = 1;
  p.numnp = 2;
  TimeState ts;
  ts.dtime = 2.0;
  p.ts = &ts;
  std::vector<double> d(2 * 2 * 2, 0.0);
  FView<double, 3> dv(d.data(), 2, 2, 2);
  // Index table: entry 8 is k = 1; entry k + 17 = 18 gives the second value's pairs at 5,
  // entry k + 18 = 19 the salt pairs at 1.
  std::vector<int> desc(20, 0);
  desc[7] = 1;
  desc[17] = 5;
  desc[18] = 1;
  const std::vector<double> x{0.1, 0.3, 0.2, 0.2, 0.9, 0.5, 1.0, 0.0};
  nodal_salt_from_elem(p, dv, desc, x, 4.0);
  EXPECT_DOUBLE_EQ(dv(1, 1, 1), 0.1);
  EXPECT_DOUBLE_EQ(dv(2, 1, 1), 0.1 + 0.2 * 0.5);
  EXPECT_DOUBLE_EQ(dv(1, 1, 2), 0.2);
  EXPECT_DOUBLE_EQ(dv(2, 1, 2), 0.2);
  EXPECT_DOUBLE_EQ(dv(1, 2, 1), 0.9);
  EXPECT_DOUBLE_EQ(dv(2, 2, 1), 0.9 - 0.4 * 0.5);
  EXPECT_DOUBLE_EQ(dv(2, 2, 2), 1.0 - 0.5);
}

}  // namespace
}  // namespace porvane::flow::test

namespace porvane::flow::test {
namespace {

// ---------------------------------------------------------------------------------------------
// Element preparation: what the property table holds in the limiting cases.
TEST(ElementPreparation, WithoutLiquidPressureSaturationAndLiquidDensityAreZero) {
  FlowOptions o;
  o.ioptpg = 1;  // gas only, plcons = -1e20
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  const FlowParams p = fp.params();
  FlowWork w(p, fp.tc->ch(), *fp.memp);
  fp.u_new(1, 1) = fp.u_new(2, 1) = 0.2;
  FlowElement e = fp.element(1, p);
  flow_elem_prep(p, fp.arrays(), e, w);
  const auto ep = w.elprop();
  for (int c = 1; c <= 4; ++c) {
    EXPECT_EQ(ep(8, c), 0.0);
    EXPECT_EQ(ep(2, c), 0.0);
  }
  // A dry gas: no vapour, the gas density is that of the air.
  EXPECT_EQ(ep(3, 1), 0.0);
  EXPECT_EQ(ep(5, 1), 0.0);
  EXPECT_GT(ep(4, 1), 0.0);
  EXPECT_EQ(ep(6, 1), ep(4, 1));
}

TEST(ElementPreparation, DissolvedSoluteIsTheSaltOfTheLiquidNotOfTheSolid) {
  FlowOptions o;
  o.ioptpl = 1;
  o.ioptxws = 2;
  FlowProblem fp(1, {{0.0}, {1.0}}, {{1, {1, 2}}}, o);
  fp.geometry();
  fp.set_elements(1e-12, 0.3);
  const FlowParams p = fp.params();
  FlowWork w(p, fp.tc->ch(), *fp.memp);
  for (int i = 1; i <= 2; ++i) {
    fp.u_old(i, p.iordxws) = fp.u_new(i, p.iordxws) = 0.05;
    fp.u_old(i, p.iordpl) = fp.u_new(i, p.iordpl) = 0.2;
  }
  FlowElement e = fp.element(1, p);
  flow_elem_prep(p, fp.arrays(), e, w);
  EXPECT_DOUBLE_EQ(w.elprop()(1, 1), 0.05);
  EXPECT_EQ(e.xws_solid, 0.0);
  EXPECT_DOUBLE_EQ(e.xws_th, 0.05);
  const SolidDensity sd = solid_density(LawParams{fp.parcl_v().column(10, 1)}, SolidInput{20.0, 0.0, 0.0, 0.1, 0.2, 0.3},
                                        SolidRequest{});
  EXPECT_DOUBLE_EQ(w.elprop()(9, 1), sd.rho);
}

// ---------------------------------------------------------------------------------------------
// Storage of a two-node bar of unit section: the second-order scheme doubles the storage after
// the first step of an interval and keeps the storage rate of every node.
struct SchemeCase {
  int itime, nstep;
  double factor, rate;  // storage multiple in grhs, rate kept (in units of F R)
  const char* name;
};
class StorageScheme : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(StorageScheme, FactorAndRates) {
  const SchemeCase c = GetParam();
  FlowOptions o;
  o.iopttemp = 1;
  o.dtime = 100.0;
  FlowProblem fp(1, {{0.0}, {2.0}}, {{1, {1, 2}}}, o);
  fp.par(3, 10) = 0.0;
  fp.par(7, 10) = 0.0;
  fp.geometry();
  fp.set_elements(0.0, 0.0, 1e-300, 1e-300);
  fp.rd.ts.itime = c.itime;
  fp.rd.ts.nstep = c.nstep;
  for (int i = 1; i <= 2; ++i) {
    fp.u_old(i, 1) = 10.0;
    fp.u_new(i, 1) = 12.0;
  }
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  // F R = Ve/(n dt) rho_s c_s dT = 2/(2 100) 2700 1000 2 per node.
  const double fr = 1.0 / 100.0 * 2700.0 * 1000.0 * 2.0;
  for (int i = 1; i <= 2; ++i) {
    EXPECT_NEAR(fp.grhs[static_cast<std::size_t>(i - 1)], -c.factor * fr, 1e-9 * fr);
    EXPECT_NEAR(fp.unkinc[static_cast<std::size_t>(2 + i - 1)], c.rate * fr, 1e-9 * fr);
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, StorageScheme,
                         ::testing::Values(SchemeCase{0, 2, 1.0, 0.0, "first_order"},
                                           SchemeCase{15, 1, 1.0, 1.0, "second_order_first_step"},
                                           SchemeCase{-36, 2, 2.0, 1.0, "second_order_later_step"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(StorageScheme, JointLineElementsOfTheVolumeListingStoreNothing) {
  FlowOptions o;
  o.iopttemp = 1;
  FlowProblem fp(2, {{0.0, 0.0}, {1.0, 0.0}}, {{8, {1, 2}}}, o);
  fp.rd.opts.iflag2 = 3;
  fp.geometry();
  fp.set_elements(0.0, 0.0, 1e-300, 1e-300);
  fp.u_old(1, 1) = fp.u_old(2, 1) = 10.0;
  fp.u_new(1, 1) = fp.u_new(2, 1) = 12.0;
  fp.start_of_step();
  ASSERT_EQ(fp.assemble(), 0);
  for (double v : fp.grhs) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace porvane::flow::test
