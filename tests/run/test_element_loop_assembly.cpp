// The run's assembly: a failed element state reaches the convergence control as a failed
// assembly, and a node of no element keeps its unknowns (unit diagonal, zero residual).
#include <gtest/gtest.h>

#include "../system/assembly_fixture.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/nr_iteration.hpp"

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
  run::ElementLoopAssembly a;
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
  const SystemSizes s = run::system_sizes(p.rd);
  const FView<const double, 2> g(p.wa.gmat.data(), s.ldgmat, s.ncgmat);
  EXPECT_EQ(g(s.mbndl + s.mbndh, 3), 1.0);
  EXPECT_EQ(g(s.mbndl + s.mbndh, 2), 0.0);
  EXPECT_EQ(p.wa.grhs[2], 0.0);
}

}  // namespace
}  // namespace porvane::testing
