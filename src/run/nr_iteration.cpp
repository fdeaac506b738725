// The Newton-Raphson iteration sequence of one time step.
#include "run/nr_iteration.hpp"

#include <algorithm>

#include "base/clock.hpp"
#include "base/lapack.hpp"
#include "run/balance_logs.hpp"
#include "run/convergence_control.hpp"
#include "run/flow_services.hpp"
#include "run/mesh_update.hpp"
#include "system/band_solvers.hpp"
#include "system/cgs_solver.hpp"

namespace porvane::run {

LoopContext::LoopContext(Channels& c, RunData& r, WorkArrays& w, RunScalars& s, Assembly& a,
                         Services v)
    : ch(c),
      rd(r),
      wa(w),
      sc(s),
      assembly(a),
      svc(v),
      ps(element_dims(r)),
      sizes(SystemSizes::from(r.dims)),
      depvar(s.flow_params, s.models, s.laws),
      out(r, v, s.flow_params, s.laws, s.atm),
      assembly_threads(ThreadBudget::limit(r.info.nthreads), ThreadGovernor::mode_from_environment()),
      solver_threads(ThreadBudget::limit(r.info.nthreads), ThreadGovernor::mode_from_environment()) {
  // The run's threads are its own loops': the library's stay ended.
  lapack::serial_library();
  if (ThreadBudget::limit(r.info.nthreads) > 1 &&
      ThreadGovernor::mode_from_environment() == ThreadGovernor::Mode::adaptive)
    load.emplace();
}

void zero_rhs(std::span<double> a, long long rows, long long columns) {
  if (rows <= 0 || columns <= 0) return;
  std::fill_n(a.begin(), std::min<long long>(rows * columns, static_cast<long long>(a.size())), 0.0);
}

void zero_matrix(std::span<double> a, long long rows, long long columns,
                 const UpdateThreads& threads) {
  if (rows <= 0 || columns <= 0) return;
  const long long n = std::min<long long>(rows * columns, static_cast<long long>(a.size()));
  // Slices of 128 entries count as one item of the threshold: clearing fewer than about half
  // a million entries is shorter than a parallel region's start.
  constexpr long long slice = 128;
  const int team = threads.team(n / slice);
  if (team <= 1) {
    std::fill_n(a.begin(), n, 0.0);
    return;
  }
  const long long per = (n + team - 1) / team;
#pragma omp parallel for schedule(static) num_threads(team)
  for (int t = 0; t < team; ++t) {
    const long long b = std::min(n, t * per), e = std::min(n, b + per);
    std::fill(a.begin() + b, a.begin() + e, 0.0);
  }
}

int solve_system(LoopContext& c) {
  const RunData& rd = c.rd;
  WorkArrays& wa = c.wa;
  const std::span<double> grhs(wa.grhs.data(), static_cast<std::size_t>(rd.dims.numnu));
  c.solver_iterations = 0;
  // A x = 0 has the solution x = 0 whatever A is: nothing to solve.
  if (std::all_of(grhs.begin(), grhs.end(), [](double x) { return x == 0.0; })) return 0;
  if (rd.dims.isolve == isolve_cgs_sparse) {
    const CgsSettings set = CgsSettings::from(rd);
    CgsVectors v = CgsVectors::slices(wa.wk88, c.sizes);
    std::fill(v.x.begin(), v.x.end(), 0.0);
    int status = cgs_converged;
    const FView<const double, 2> gmat(wa.gmat.data(), c.sizes.ldgmat, c.sizes.ncgmat);
    c.solver_iterations = CGS_SPARSE(c.sizes, set, gmat, grhs, v, wa.iasp, wa.jasp, status, c.ch).iterations;
    std::copy(v.x.begin(), v.x.end(), grhs.begin());
    return status == cgs_converged ? 0 : 1;
  }
  return band_lu_solve(c.sizes, wa.gmat, grhs, wa.wk14) == 0 ? 0 : 1;
}

void newton_raphson(LoopContext& c) {
  Channels& ch = c.ch;
  RunData& rd = c.rd;
  WorkArrays& wa = c.wa;
  NrState& st = c.st;
  TimeState& ts = rd.ts;
  const Options& o = rd.opts;
  const std::span<double> grhs(wa.grhs.data(), static_cast<std::size_t>(rd.dims.numnu));
  mechanics::MechanicsService& mech = c.svc.mechanics;
  chemistry::ChemistryService& chem = c.svc.chemistry;

  for (;;) {
    // The threads of the pass's parallel loops, within the processors other processes leave.
    if (c.load) {
      const int free = c.load->free_processors();
      c.assembly_threads.cap(free);
      c.solver_threads.cap(free);
    }
    rd.threads.chosen = c.assembly_threads.threads();
    // Convergence control: prediction, or the correction of the last solve.
    nr_control(ch, rd, wa, grhs, c.la.active_flag, st);
    // Coordinates that follow the displacements in every pass.
    if (o.iupdc == 2 && o.ioptdispl == 1) mesh_update(ch, rd, wa, c.sc, c.la, mech);
    // Failure flags cleared; a restarted pass keeps its iteration count.
    st.mech_fail = 0;
    st.assembly_fail = 0;
    if (st.nr_restart == 1) {
      st.nconv_res = 0;
      st.nconv_res_act = 0;
      st.last = false;
    } else {
      ++ts.iter;
    }
    // First pass of a step: the old nodal state and the saved chemistry.
    if (ts.iter == 1) {
      if (ts.nstep == ts.nstep_int0) {
        if (c.depvar.update(ch, rd, wa) != 0) st.assembly_fail = 1;
        hyst_update_start(ch, rd, wa, c.sc);
      }
      if (o.ioptxws == 3) chem.chem_save_old_text(rd);
      if (o.ioptxws == 4 && st.chem_fail == 0) chem.ChemSaveOld(rd);
    }
    // Chemical unknowns into the node chemistries.
    if (o.ioptxws == 4 && (st.chem_fail == 1 || ts.iter == 1)) chem.ChemGetUnknowns(rd, wa, st.nc);
    // Ionic strength of the text-format chemistry.
    if (o.ioptxws == 3 && o.ioptdispl == 1) chem.ionic_strength(rd, wa);
    // Stresses at the current iterate; a failed integration restarts the step.
    if (o.ioptdispl == 1) {
      const mechanics::StressStatus s = mech.stress_update_loop(ch, rd, wa, {st.nr_restart});
      st.mech_fail = s.ifail;
      st.argil_flag = s.argil_flag;
      st.dsig_max = s.dsig_max;
      st.iel_dsig_max = s.iel_dsig_max;
      if (mech.nonlocal().npoints > 0) mech.nonlocal_average(rd, wa);
      if (st.mech_fail == 1) continue;
    }
    // Nodal state at the current iterate; an undefined one restarts the step.
    if (c.depvar.start(ch, rd, wa) != 0) st.assembly_fail = 1;
    if (st.assembly_fail == 1) continue;
    // Speciation; a failed one restarts the step.
    if (st.chem_fail == 0) {
      if (o.ioptxws == 3) chem.scatter_primaries(rd, wa);
      if (o.ioptxws == 4) {
        st.chem_fail = chem.nodal_speciation(ch, rd, wa).fail;
        if (st.chem_fail == 1) continue;
      }
    }
    st.chem_fail = 0;
    // The state at the start of the first step.
    if (ts.nstep == 1 && ts.iter == 1) c.out.write_results(ch, rd, wa, c.sc);
    // Converged: the step ends.
    if (step_converged(rd, st)) return;
    // Clear the right-hand sides and the matrix.
    if (o.iupdpor == 1) zero_rhs(wa.poresrc, rd.dims.numnp, 1);
    zero_rhs(grhs, rd.dims.numnu, 1);
    zero_matrix(wa.gmat, rd.dims.ldgmat, rd.dims.ncgmat, update_threads(rd));
    // Assembly, prescribed mechanical values, solid-loss source.
    const double wa0 = walltime();
    c.assembly.element_loop(ch, rd, wa, c.la, st);
    if (st.assembly_fail == 1) continue;
    c.assembly_threads.measured(walltime() - wa0);
    if (o.ioptdispl == 1) mech.mech_bc_time(ch, rd, wa);
    if (o.iflag5 == 444) flow::solid_loss_terms(rd, wa, c.sc.models, grhs);
    // Residual balance and convergence counts.
    balance_residuals(ch, rd, grhs, c.la.active_flag, wa.node_activity, st);
    // Solution; the correction stays in grhs for the next pass.
    rd.threads.chosen = c.solver_threads.threads();
    const double t0 = cputime(), w0 = walltime();
    st.solver_fail = 0;
    st.solver_fail = solve_system(c);
    st.cpusolver += cputime() - t0;
    const double solver_wall = walltime() - w0;
    st.wallsolver += solver_wall;
    // The solver's time per iteration: the iterations differ from pass to pass.
    if (c.solver_iterations > 0) c.solver_threads.measured(solver_wall / c.solver_iterations);
  }
}

}  // namespace porvane::run
