// The time loop: time intervals and time steps, the Newton-Raphson iterations of every step,
// the work after a converged step and the end of the run.
#pragma once

#include <array>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "base/work_arrays.hpp"
#include "run/activity.hpp"
#include "run/run_control.hpp"

namespace porvane::run {

// Arrays the time loop allocates at its start and keeps for the run.
struct LoopArrays {
  NodeElemIncidence ielnode;       // ielnode(mxelnode, numnp)
  std::vector<int> active_flag;    // 1 for a node on the boundary of the active region
  std::vector<double> plfix;       // liquid pressure kept for flux types with P10 = -997
  std::vector<double> zelem;       // mean vertical coordinate of every element (nelstr)
  std::vector<double> qrootn;      // root flow of every node at the last output
  std::array<int, mxltype> nfaces{};
  std::vector<int> saved_activity;  // activity value of every material before a new interval
  std::span<const double> nodwidth;  // node widths of the run (RunScalars::nodwidth)

  void allocate(const RunData& rd);
};

// The counters, failure flags and values that the Newton-Raphson passes of a step share
// with the convergence control, the residual evaluation and the logs.
struct NrState {
  int nconv_corr = 0, nconv_corr_act = 0;  // unknowns per node whose correction passed
  int nconv_res = 0, nconv_res_act = 0;    // unknowns per node whose residual passed
  int nhalve = 0;      // halvings of dtime in the current step
  int nreduce = 0;     // other reductions of dtime in the current step
  int nr_restart = 0;  // 1 when the last call of nr_control restarted the step
  int mech_fail = 0;   // stress integration: 1 failed, 2 slow (copied from the mechanics)
  int solver_fail = 0; // linear solver: 1 failed, 2 slow
  int chem_fail = 0;   // speciation: 1 failed (copied from the chemistry)
  int assembly_fail = 0;  // element assembly or nodal state: 1 an undefined state was met
  int argil_flag = 0;         // non-zero while a stress point is not converged
  double dsig_max = 0;        // largest stress change of the last stress integration
  int iel_dsig_max = 0;       // its element
  double dt_factor = 1.0;     // growth factor proposed for the next step
  double planned_dtime = 0;   // the size the step started with (0: not known, no floor test)
  std::array<double, 5> corrmax{};  // largest corrections: u, pl, pg, T, concentration
  std::array<double, 5> corrprev{}; // reference of the divergence test
  std::array<double, 5> resmax{};   // largest residuals: force, water, air, energy, solute
  std::vector<double> errest;       // relative error estimate per unknown position (ndf)
  double err_tolerance = 0;         // tolerance of the error-estimation rules, kept
  std::array<int, 2> divhist{};     // diverging fields of the previous and the current call
  bool last = false;                // the step ends the current interval
  double cpustart = 0, cpusolver = 0, cputotal = 0;
  double wallstart = 0, wallsolver = 0;  // the same intervals in wall-clock time
  int nc = 0;                       // chemical components
};

// The assembly of the Newton-Raphson system.  The time loop zeroes gmat and grhs, then calls
// element_loop, which adds the system of one pass over all elements (gmat from row
// mbndoff + 1 in band storage).  The element loop of the global system is
// ElementLoopAssembly (run/element_loop_assembly.hpp).
class Assembly {
 public:
  virtual ~Assembly() = default;
  virtual void element_loop(Channels& ch, const RunData& rd, WorkArrays& wa, LoopArrays& la,
                            NrState& st) = 0;
  // 1 once the boundary terms have met a vegetated boundary (flux kind 6) in the run.
  virtual int root_uptake_flag() const { return 0; }
};


// ---- step-size rules ------------------------------------------------------------------

struct StepSize {
  double dtime = 0;
  bool last = false;
};
// Step size at a step start: the last step of an interval lands on timef (a rest of at
// most 1.00001 steps in one step, of at most 2.00001 steps in two equal halves), and no
// step goes beyond timeflast.
StepSize interval_step_size(double time, double dtime, double timef, double timeflast);
// Size of the next step after a converged step (time already advanced): dtime times the
// growth factor, limited by dtimec from time1 on, and never longer than the rest of the
// current interval.
double next_step_size(double time, double dtime, double dt_factor, double time1, double dtimec,
                      double timef);
// The smallest step the run goes on with: 1e-12 of the current interval's length, and never
// less than 1e-15 of the time itself (below that a step no longer moves the time).  A step
// that the convergence control reduces below the floor (at the cut, whether or not the step
// converges afterwards), or a step size that keeps shrinking below it, stops the run with a
// message naming the time and the step.
inline constexpr double step_floor_fraction = 1e-12;
double step_floor(const TimeState& ts);
// A step cut from the size it started with (planned) to below the floor.  A planned size
// already below the floor (the short rest that ends an interval) may be used, not cut.
bool cut_below_floor(const TimeState& ts, double planned);
// Stops the run: the step dtime at this time has fallen below the floor.
[[noreturn]] void step_below_floor(Channels& ch, const RunData& rd, double time, double dtime);

// ---- the loop -------------------------------------------------------------------------

// Runs every time interval and step after the preparation; returns when the list of time
// cards ends or a converged step reaches the final time of the last card.
// Owner name of the salt-balance table (channel 22).
inline constexpr std::string_view salt_balance_owner = "salt balance";

void time_loop(Channels& ch, RunData& rd, WorkArrays& wa, RunScalars& sc, Assembly& assembly,
               Services services);

// copy_pl_column: plfix(n) := liquid pressure of node n in the first column of unk.
void copy_pl_column(const RunData& rd, std::span<const double> unk, std::span<double> plfix);
// zero_disp: the displacements of every node in the first column of unk and unk2 := 0.
void zero_disp(const RunData& rd, std::span<double> unk, std::span<double> unk2);
// write_vector: row i of the rows x columns array a (stored column after column) as one
// formatted write with the layout 10(1X,E9.3), for i = 1 to rows; nothing when rows <= 0.
void write_vector(Channels& ch, int unit, int rows, int columns, std::span<const double> a);

}  // namespace porvane::run
