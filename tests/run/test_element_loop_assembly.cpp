// The run's assembly: a failed element state reaches the convergence control as a failed
// assembly, and a node of no element keeps its unknowns (unit diagonal, zero residual).
#include <gtest/gtest.h>

#include "../assembly/assembly_fixture.hpp"
#include "output/flow_tables.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/flow_services.hpp"
#include "run/nr_iteration.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace porvane::testing {
namespace {

TEST(RunAssembly, UndefinedStateFailsTheAssembly) {
  LoopOptions o;
  o.ioptpl = 1;
  o.ioptpc = 2;
  o.plcons = 0.0;
  auto lp = bar_1d(2, 2.0, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3);
  for (int i = 1; i <= 3; ++i) p.u_old(i, 1) = p.u_new(i, 1) = 0.2;
  run::ElementLoopAssembly a(*p.ch, p.rd, p.params, p.models, p.laws, p.atm,
                             run::Services{p.mech, p.chem});
  run::LoopArrays la;
  run::NrState st;
  a.element_loop(*p.ch, p.rd, p.wa, la, st);
  EXPECT_EQ(st.assembly_fail, 0);
  p.u_new(1, 1) = 1.5;  // tanh of a liquid pressure: outside (-1, 1)
  a.element_loop(*p.ch, p.rd, p.wa, la, st);
  EXPECT_EQ(st.assembly_fail, 1);
  EXPECT_EQ(st.mech_fail, 0);
}

TEST(RunAssembly, NodeOfNoElementIsHeld) {
  LoopOptions o;
  o.ioptpl = 1;
  auto lp = bar_1d(2, 2.0, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3);
  std::fill(p.wa.nelnode.begin(), p.wa.nelnode.end(), 1);
  p.wa.nelnode[2] = 0;
  std::fill(p.wa.gmat.begin(), p.wa.gmat.end(), 0.0);
  p.wa.grhs[2] = 5.0;
  run::hold_free_nodes(p.rd, p.wa);
  const SystemSizes s = SystemSizes::from(p.rd.dims);
  const FView<const double, 2> g(p.wa.gmat.data(), s.ldgmat, s.ncgmat);
  EXPECT_EQ(g(s.mbndl + s.mbndh, 3), 1.0);
  EXPECT_EQ(g(s.mbndl + s.mbndh, 2), 0.0);
  EXPECT_EQ(p.wa.grhs[2], 0.0);
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// A column at rest (the same unsaturated state at both time levels): once the step start has
// evaluated the saturations of the element nodes, the storage terms see no change of mass and
// the water residual is 0.  Without them (old saturations 0) the residual is the whole pore
// water over the step.
TEST(RunAssembly, StateAtRestHasNoStorageResidual) {
  LoopOptions o;
  o.ioptpl = 1;
  auto lp = bar_1d(3, 3.0, o);
  LoopProblem& p = *lp;
  p.set_elements(0.0, 0.3);  // no flow: only the storage terms
  p.par(1, 6) = 0.1;  // van Genuchten: P0, sigma0, lambda, Srl, Sls
  p.par(2, 6) = 0.072;
  p.par(3, 6) = 0.3;
  p.par(5, 6) = 1.0;
  for (int i = 1; i <= 4; ++i) p.u_old(i, 1) = p.u_new(i, 1) = -0.4;  // suction 0.5 MPa
  run::RunScalars sc;
  sc.models = flow::MaterialModelSet::read({p.wa.itycl_view(p.rd), p.wa.parcl_view(p.rd)});
  p.rd.ts.nstep = 1;
  auto max_residual = [&] {
    double m = 0.0;
    for (int i = 0; i < p.rd.dims.numnu; ++i) m = std::max(m, std::abs(p.wa.grhs[static_cast<std::size_t>(i)]));
    return m;
  };
  sc.flow_params = flow::FlowParams::from(p.rd);
  // Old-level densities, as at the start of every step.
  run::NodalDepvar depvar(sc.flow_params, sc.models, sc.laws);
  ASSERT_EQ(depvar.update(*p.ch, p.rd, p.wa), 0);
  ASSERT_EQ(p.assemble(), 0);
  const double before = max_residual();
  EXPECT_GT(before, 1.0);
  run::hyst_update_start(*p.ch, p.rd, p.wa, sc);
  const auto dv = p.wa.depve_view(p.rd);
  EXPECT_GT(dv(p.rd.seq.iordsl, 1), 0.0);
  EXPECT_LT(dv(p.rd.seq.iordsl, 1), 1.0);
  ASSERT_EQ(p.assemble(), 0);
  EXPECT_LT(max_residual(), 1e-10 * before);
}

}  // namespace
}  // namespace porvane::testing

namespace porvane::testing {
namespace {

// Salt in the liquid and an atmospheric boundary at node 1: the atmospheric model evaluates the
// liquid's energy without salt, which sets the specific heat of the liquid to 4184 in the run's
// one law memory.  The element terms of the next assembly then store the liquid's energy with
// 4184 (before the first atmospheric call, 3144), and so does the boundary-flow table, which
// reads the same memory.
TEST(RunAssembly, OneLawMemoryForTheElementTermsAndTheBoundaryFlowTable) {
  LoopOptions o;
  o.ioptpl = 1;
  o.iopttemp = 1;
  o.ioptxhl = 1;
  o.nfluxtype = 1;
  o.atm_rows = 8;
  o.dtime = 100.0;
  auto lp = bar_1d(2, 2.0, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3, 1.0, 1.0);
  std::fill(p.wa.nelnode.begin(), p.wa.nelnode.end(), 1);
  for (int i = 1; i <= 3; ++i) {
    p.u_old(i, 1) = p.u_new(i, 1) = -0.05;
    p.u_old(i, 2) = 20.0;
    p.u_new(i, 2) = 25.0;
  }
  // A table of constant atmospheric variables (harmonic columns with their means only).
  const double mean[7] = {20.0, 0.1, 0.6, 300.0, 0.5, 1e-5, 2.0};
  auto atm = p.wa.atmdata_view(p.rd);
  for (int k = 1; k <= 7; ++k) atm(2, 2 * k) = mean[k - 1];
  // Node 1, with a nodal volume, on a boundary of kind 5 (the atmosphere).
  p.wa.ifluxnode_view(p.rd)(1, 1) = 1;
  p.wa.nodvol[0] = 1.0;
  const double prm[22] = {0.7, 0, 0, 2.0, 0.01, 1.0, 1.2, 0.3, 0.1, 1e-3, 1e-6,
                          1.0, 1.0, 1.0, 0,   0, 0,   0,   2.0, 5.0, 0,    0.0};
  auto pflux = p.wa.pflux_view(p.rd);
  for (int k = 1; k <= 22; ++k) pflux(k, 1) = prm[k - 1];

  run::RunScalars sc;
  sc.flow_params = flow::FlowParams::from(p.rd);
  sc.models = flow::MaterialModelSet::read({p.wa.itycl_view(p.rd), p.wa.parcl_view(p.rd)});
  run::ElementLoopAssembly a(*p.ch, p.rd, sc.flow_params, sc.models, sc.laws, sc.atm,
                             run::Services{p.mech, p.chem});
  const FlowTablesState tables(sc.laws, sc.atm);
  run::LoopArrays la;
  la.plfix.assign(3, 0.0);
  run::NrState st;
  auto energy_row = [&](int node) { return p.wa.grhs[static_cast<std::size_t>(p.eq(node, 2) - 1)]; };
  auto assemble = [&] {
    std::fill(p.wa.grhs.begin(), p.wa.grhs.end(), 0.0);
    std::fill(p.wa.gmat.begin(), p.wa.gmat.end(), 0.0);
    a.element_loop(*p.ch, p.rd, p.wa, la, st);
    return std::array<double, 2>{energy_row(2), energy_row(3)};
  };
  ASSERT_EQ(p.assemble(), 0);  // the nodal dependent variables of the iterate
  EXPECT_EQ(tables.laws.heat.liquid_c, 3144.0);
  // First assembly: element 1 stores with 3144, its boundary node 1 calls the atmosphere,
  // element 2 then stores with 4184.
  const auto first = assemble();
  ASSERT_EQ(st.assembly_fail, 0);
  EXPECT_EQ(sc.laws.heat.liquid_c, 4184.0);
  EXPECT_EQ(tables.laws.heat.liquid_c, 4184.0);
  // Second assembly: both elements store with 4184.  Node 3 (element 2 only) is unchanged,
  // node 2 (both elements) is not.
  const auto second = assemble();
  EXPECT_EQ(first[1], second[1]);
  EXPECT_NE(first[0], second[0]);
}

}  // namespace

// The matrix cleared before an assembly, in slices shared among the threads when it is large:
// every entry of the rows x columns array is zero and nothing beyond it is touched, whatever
// the thread count and wherever the slices end.
TEST(RunAssembly, MatrixClearedInSlicesUpToItsEnd) {
  const struct {
    long long rows, columns;
  } sizes[] = {{0, 5}, {3, 7}, {1000, 1}, {128 * 37 + 5, 3}};
  for (const auto& s : sizes)
    for (int threads : {1, 2, 4, 8}) {
      const std::size_t n = static_cast<std::size_t>(s.rows * s.columns);
      std::vector<double> a(n + 3, 1.5);
      run::zero_matrix(a, s.rows, s.columns, UpdateThreads{threads, 1});
      EXPECT_EQ(std::count(a.begin(), a.begin() + static_cast<long>(n), 0.0), static_cast<long>(n))
          << s.rows << " x " << s.columns << ", " << threads << " threads";
      EXPECT_EQ(std::count(a.begin() + static_cast<long>(n), a.end(), 1.5), 3);
    }
}

}  // namespace porvane::testing
