// The assembly of the run: the element loop of the global system behind the run control's
// assembly interface, and the nodal dependent variables that the Newton-Raphson passes need
// before every assembly.
#pragma once

#include <memory>

#include "flow/flow_heat_element.hpp"
#include "run/time_loop.hpp"
#include "assembly/element_loop.hpp"

namespace porvane::run {

// The ElementLoop of the run, made once the general data are known, fed from the loop
// arrays and the pass state.  A failed assembly sets st.assembly_fail, which the convergence
// control answers by repeating the step with a halved dtime.
class ElementLoopAssembly : public Assembly {
 public:
  ElementLoopAssembly(Channels& ch, const RunData& rd, const flow::FlowParams& params,
                      const flow::MaterialModelSet& models, flow::LawMemory& laws,
                      boundary::AtmModelState& atm, Services services);
  void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la,
                    NrState& st) override;
  int root_uptake_flag() const override { return loop_.boundary_state().root_uptake_flag; }
  assembly::ElementLoop& loop() { return loop_; }

 private:
  assembly::ElementLoop loop_;
};

// A node that belongs to no element has no equation: its unknowns are held at their values
// (unit diagonal, zero residual) so that the system stays regular.
void hold_free_nodes(const RunData& rd, WorkArrays& wa);

// The nodal dependent variables (vapour and air mass fractions, densities, salt) of every
// node, with the working storage of the laws they use and the run's law memory; one per run.
// Nodes have no material: the laws are those every element takes from material 1.
class NodalDepvar {
 public:
  NodalDepvar(const flow::FlowParams& params, const flow::MaterialModelSet& models,
              flow::LawMemory& laws)
      : params_(params), models_(models), laws_(laws) {}
  // At the old time level, from the start-of-step unknowns unk.  Returns 1 when a node's
  // state is undefined (the step is then reduced), else 0.
  int update(Channels& ch, const RunData& rd, WorkArrays& wa);
  // At the current iterate unk2 (value 1 <- value 2 first at iter = 1 of a step > 1).
  int start(Channels& ch, const RunData& rd, WorkArrays& wa);

 private:
  flow::FlowWork& work(Channels& ch);
  const flow::FlowParams& params_;
  const flow::MaterialModelSet& models_;
  flow::LawMemory& laws_;
  std::unique_ptr<flow::FlowWork> work_;
};

}  // namespace porvane::run
