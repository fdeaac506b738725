// The assembly of the run and the nodal dependent variables of the Newton-Raphson passes.
#include "run/element_loop_assembly.hpp"

#include <array>

#include "run/flow_services.hpp"
#include "run/nr_iteration.hpp"
#include "system/global_matrix.hpp"

namespace porvane::run {

// Every argument goes straight to the ElementLoop member, and the class adds no state of its own.
ElementLoopAssembly::ElementLoopAssembly(Channels& ch, const RunData& rd,
                                         const flow::FlowParams& params,
                                         const flow::MaterialModelSet& models,
                                         flow::LawMemory& laws, boundary::AtmModelState& atm,
                                         Services services)
    : loop_(ch, rd, params, models, laws, atm, services) {}

void ElementLoopAssembly::element_loop(Channels& ch, const RunData& rd, WorkArrays& wa,
                                       LoopArrays& la, NrState& st) {
  // The loop inputs are the step number at the start of the interval, the restart flag of the
  // current Newton-Raphson pass (st.nr_restart), and the node widths and fixed-pressure data of
  // the loop arrays.
  assembly::LoopInputs in;
  in.nstep0 = rd.ts.nstep_int0;
  in.step_repeat = st.nr_restart;
  in.nodwidth = la.nodwidth;
  in.plfix = la.plfix;
  if (loop_.element_loop(ch, rd, wa, in) == assembly::assembly_failed) st.assembly_fail = 1;
  // This runs after the element loop, even when the assembly failed, so nodes outside every
  // element still get a regular row before any solve.
  hold_free_nodes(rd, wa);
}

// A node with nelnode > 0 is skipped. Otherwise its diagonal block becomes unit and its residual
// zero. With ndf = 3, node 4 clears grhs entries 9 to 11 (0-based).
void hold_free_nodes(const RunData& rd, WorkArrays& wa) {
  const Dimensions& d = rd.dims;
  GlobalMatrix gm(SystemSizes::from(rd.dims), wa.gmat, wa.emat, wa.iasp, wa.jasp);
  const bool sparse = d.isolve == isolve_cgs_sparse;
  for (int n = 1; n <= d.numnp; ++n) {
    if (wa.nelnode[static_cast<std::size_t>(n - 1)] > 0) continue;
    const std::array<int, 1> node{n};
    // The sparse path builds the block in emat and then scatters it. emat is zeroed first so that
    // no earlier element matrix leaks into the scatter.
    if (sparse) gm.zero_emat();
    gm.assemble_unit_diagonal(1, node);
    if (sparse) gm.scatter_emat_sparse(node, 1);
    for (int f = 1; f <= d.ndf; ++f)
      wa.grhs[static_cast<std::size_t>(static_cast<long long>(n - 1) * d.ndf + f - 1)] = 0.0;
  }
}

// The flow work storage is created on the first call and reused by every later update and start of
// this object.
flow::FlowWork& NodalDepvar::work(Channels& ch) {
  if (!work_) work_ = std::make_unique<flow::FlowWork>(params_, ch, laws_);
  return *work_;
}

int NodalDepvar::update(Channels& ch, const RunData& rd, WorkArrays& wa) {
  return flow::nodal_depvar_upd(params_,
                                std::span<const double>(wa.unk.data(), static_cast<std::size_t>(rd.dims.numnu)),
                                wa.depvn_view(rd), models_.shared(), work(ch), update_threads(rd));
}

int NodalDepvar::start(Channels& ch, const RunData& rd, WorkArrays& wa) {
  return flow::nodal_depvar_start(params_, rd.ts.iter, rd.ts.nstep,
                                  std::span<const double>(wa.unk2.data(), static_cast<std::size_t>(rd.dims.numnu)),
                                  wa.depvn_view(rd), models_.shared(), 0, work(ch),
                                  update_threads(rd));
}

}  // namespace porvane::run
