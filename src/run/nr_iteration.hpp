// The Newton-Raphson passes of one time step and what the time loop shares with them.
#pragma once

#include <optional>
#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/thread_budget.hpp"
#include "base/update_threads.hpp"
#include "base/work_arrays.hpp"
#include "run/element_loop_assembly.hpp"
#include "run/output_services.hpp"
#include "run/thread_governor.hpp"
#include "flow/porosity_updates.hpp"
#include "run/time_loop.hpp"
#include "system/system_sizes.hpp"

namespace porvane::run {

// Everything the passes of the time loop work on.
struct LoopContext {
  LoopContext(Channels& c, RunData& r, WorkArrays& w, RunScalars& s, Assembly& a, Services v);
  Channels& ch;
  RunData& rd;
  WorkArrays& wa;
  RunScalars& sc;
  Assembly& assembly;
  Services svc;
  LoopArrays la;
  NrState st;
  flow::PorosityScratch ps;
  SystemSizes sizes;
  NodalDepvar depvar;
  RunOutput out;
  // The threads of each pass (rd.threads), from the measured time of the passes: of the
  // element loop (and the stress points), and of the solver, whose best counts differ on a
  // busy machine.
  ThreadGovernor assembly_threads;
  ThreadGovernor solver_threads;
  // The processors other processes leave free: the governors' cap (adaptive runs of more
  // than one thread only).
  std::optional<ProcessorLoad> load;
  int solver_iterations = 0;  // of the last solution (0: none, or the band solver)
};


// zero_rhs / zero_matrix: every element of a rows x columns array := 0 (a large matrix in
// slices shared among the threads).
void zero_rhs(std::span<double> a, long long rows, long long columns);
void zero_matrix(std::span<double> a, long long rows, long long columns,
                 const UpdateThreads& threads = {});

// Solves gmat x = grhs with the solver chosen by isolve, leaving x in grhs; returns 1 when
// the solver failed (a singular band matrix, or the iterative solver at its limit).
int solve_system(LoopContext& c);

// Runs the passes of the current step until it converges (nr_control may restart it with a
// smaller dtime, or stop the run).
void newton_raphson(LoopContext& c);

}  // namespace porvane::run
