// The element loop behind the run control's assembly interface: the adapter that the run
// control uses, and a failed assembly handed to the convergence control as a failed
// iteration.
#include <gtest/gtest.h>

#include <memory>

#include "run/time_loop.hpp"
#include "assembly_fixture.hpp"
#include "flow/flow_heat_element.hpp"
#include "system/assembly/element_loop.hpp"

namespace porvane::testing {
namespace {

// How the run control plugs the element loop in: one ElementLoop per run, made at the first
// assembly (the general data are known by then), fed from the loop arrays and the pass state;
// a failed assembly fails the iteration, which the convergence control repeats with a halved
// dtime.
class ElementLoopAssembly : public run::Assembly {
 public:
  void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, run::LoopArrays& la,
                    run::NrState& st) override {
    if (!loop_) loop_ = std::make_unique<assembly::ElementLoop>(ch, rd);
    before(ch, rd, wa);
    assembly::LoopInputs in;
    in.nstep0 = rd.ts.nstep_int0;
    in.step_repeat = st.nr_restart;
    in.nodal_work = la.reacnod;
    in.plfix = la.plfix;
    in.nnlpts = la.nnlpts;
    in.inlflag = la.inlflag;
    in.nonlocal_value = la.nl_value;
    ++calls;
    if (loop_->element_loop(ch, rd, wa, in) == assembly::assembly_failed) {
      st.mech_fail = 1;
      ++failures;
    }
  }
  int calls = 0, failures = 0;

 protected:
  // The nodal dependent variables of the current iterate, which the run control's pass
  // computes before the assembly (still a pending service of the run control).
  virtual void before(Channels&, const RunData& rd, WorkArrays& wa) {
    const flow::FlowParams p = flow::FlowParams::from(rd);
    flow::nodal_depvar_start(p, rd.ts.iter, rd.ts.nstep,
                             std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(rd.dims.numnu)),
                             wa.depvn_view(rd), FView<const int, 2>(wa.itycl_view(rd)),
                             FView<const double, 3>(wa.parcl_view(rd)), 0, loop_->flow_work());
  }
  std::unique_ptr<assembly::ElementLoop> loop_;
};

// A failed assembly reaches the convergence control as a failed iteration.
TEST(ElementLoopInTheRun, FailedAssemblyFailsTheIteration) {
  LoopOptions o;
  o.ioptpl = 1;
  o.ioptpc = 2;
  o.plcons = 0.0;
  auto lp = bar_1d(2, 2.0, o);
  LoopProblem& p = *lp;
  p.set_elements(1e-12, 0.3);
  for (int i = 1; i <= 3; ++i) p.u_old(i, 1) = p.u_new(i, 1) = 0.2;
  ElementLoopAssembly a;
  run::LoopArrays la;
  run::NrState st;
  a.element_loop(*p.ch, p.rd, p.wa, la, st);
  EXPECT_EQ(st.mech_fail, 0);
  p.u_new(1, 1) = 1.5;
  a.element_loop(*p.ch, p.rd, p.wa, la, st);
  EXPECT_EQ(st.mech_fail, 1);
}

}  // namespace
}  // namespace porvane::testing
